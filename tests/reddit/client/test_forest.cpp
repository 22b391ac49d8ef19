// A large recorded comment forest, served from the loopback server, expanded
// completely: every more-comments node replaced, every comment once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/http.h"
#include "reddit/session.h"
#include "tools/fake-reddit/fixture.h"

using namespace reddit;
using fake_reddit::Fixture;
using fake_reddit::Request;
using json = nlohmann::json;

namespace {

// Every comment the recording holds, by fullname, with its children in the
// order first seen: the fake server answers any expansion from it.
struct Store {
    // Each entry's "replies" is emptied before it is stored, so the tree shape lives in children
    // alone and nested() or flat() rebuilds it on demand.
    std::map<std::string, json> data;  // fullname -> comment data without replies
    // Parent fullname -> child fullnames. The post's own fullname is a key here too, though it has
    // no entry in data.
    std::map<std::string, std::vector<std::string>> children;
    json post_listing;

    // Can be fed overlapping pages: the first copy of a comment wins. Replies are entered before
    // the comment they hang on, and "more" items are dropped because their kind is not "t1".
    void add_things(const json& things) {
        for (const auto& t : things) {
            if (t.value("kind", "") != "t1") continue;
            json d = t["data"];
            std::string name = d["name"];
            if (d.contains("replies") && d["replies"].is_object())
                add_things(d["replies"]["data"]["children"]);
            d["replies"] = "";
            // emplace reports false for a name already held, so a comment seen in several recorded
            // answers is linked to its parent once. A second link would make reachable() count it
            // twice and nested() repeat it.
            if (data.emplace(name, d).second) children[d["parent_id"].get<std::string>()].push_back(name);
        }
    }
    // The comment with its whole subtree as nested listings.
    json nested(const std::string& name) const {
        // at() throws for an unknown name. The route checks data first, and the names in children
        // were added together with their data, so the recursion finds each one.
        json d = data.at(name);
        auto it = children.find(name);
        if (it != children.end()) {
            json kids = json::array();
            for (const auto& c : it->second) kids.push_back(nested(c));
            d["replies"] = {{"kind", "Listing"}, {"data", {{"children", kids}, {"after", nullptr}}}};
        }
        return {{"kind", "t1"}, {"data", d}};
    }
    // Preorder walk: a comment goes out before its descendants, each as a separate item tied to
    // the others by parent_id only. The caller shares one sent set across all ids of a request, so
    // a comment asked for both by itself and through an ancestor is sent once.
    void flat(const std::string& name, json& out, std::set<std::string>& sent) const {
        if (!data.count(name) || !sent.insert(name).second) return;
        out.push_back({{"kind", "t1"}, {"data", data.at(name)}});
        auto it = children.find(name);
        if (it != children.end())
            for (const auto& c : it->second) flat(c, out, sent);
    }
    // Counts the descendants of root without root itself. Recorded comments whose chain of parents
    // does not lead to root are left out, since no expansion could attach them.
    size_t reachable(const std::string& root) const {
        size_t n = 0;
        std::vector<std::string> stack{root};
        while (!stack.empty()) {
            auto it = children.find(stack.back());
            stack.pop_back();
            if (it == children.end()) continue;
            for (const auto& c : it->second) {
                ++n;
                stack.push_back(c);
            }
        }
        return n;
    }
};

// Adds to the counters it is given, so callers start them at zero. The names set spans the whole
// recursion and catches a repeat at any depth. Only the outermost call has top set: there a parent
// other than the post means the comment never found its place, while deeper levels are compared
// with the comment holding them.
void count(const std::vector<ThingPtr>& forest, size_t& comments, size_t& mores, std::set<std::string>& names,
           std::set<std::string>& parents_missing, const std::string& link, bool top = true) {
    for (const auto& t : forest) {
        if (auto c = as<Comment>(t)) {
            ++comments;
            EXPECT_TRUE(names.insert(c->name).second) << "twice: " << c->name;
            for (const auto& r : c->replies)
                if (auto rc = as<Comment>(r)) {
                    EXPECT_EQ(rc->parent_id, c->name);
                }
            if (top && c->parent_id != link) parents_missing.insert(c->parent_id);
            count(c->replies, comments, mores, names, parents_missing, link, false);
        } else if (as<MoreComments>(t)) {
            ++mores;
        }
    }
}

}  // namespace

TEST(Forest, LargeRecordedThreadExpandsCompletely) {
    std::string dir = fake_reddit::Cassette::directory(QUELMO_CASSETTES_DIR);
    if (dir.empty()) GTEST_SKIP() << "recorded traffic not present";
    auto cassette = fake_reddit::Cassette::load(dir + "/TestCommentForest.test_replace__all_large.json");
    Store store;
    std::string first_page;
    for (const auto& i : cassette.interactions()) {
        if (i.method == "GET" && i.path == "/comments/n49rw") {
            first_page = i.response_body;
            json b = json::parse(i.response_body);
            // The answer is an array of two listings, the post and its comments. The post's
            // listing is kept to head the answers to continue-thread requests below.
            store.post_listing = b[0];
            store.add_things(b[1]["data"]["children"]);
        } else if (i.method == "GET" && i.path.rfind("/comments/n49rw/_/", 0) == 0) {
            store.add_things(json::parse(i.response_body)[1]["data"]["children"]);
        } else if (i.path == "/api/morechildren") {
            store.add_things(json::parse(i.response_body)["json"]["data"]["things"]);
        }
    }
    ASSERT_FALSE(first_page.empty());
    size_t expected = store.reachable("t3_n49rw");
    // Without this floor, a recording that yielded almost nothing would make the later comparison
    // of totals meaningless.
    ASSERT_GT(expected, 1000u);

    Fixture f;
    f.route("POST", "/api/v1/access_token",
            fake_reddit::json(R"({"access_token":"t","token_type":"bearer","expires_in":3600,"scope":"*"})"));
    f.route("GET", "/comments/n49rw", fake_reddit::json(first_page));
    // The path carries the bare id, while the store is keyed by fullname. The answer nests the
    // complete subtree without "more" nodes, so one request settles a continue-thread node.
    f.route("GET", "/comments/n49rw/_/{parent}", [&](const Request& r) {
        std::string name = "t1_" + r.path_params.at("parent");
        if (!store.data.count(name)) return fake_reddit::not_found();
        json listing = {{"kind", "Listing"}, {"data", {{"children", json::array({store.nested(name)})}}}};
        return fake_reddit::json(json::array({store.post_listing, listing}).dump());
    });
    // Atomic because the handler counts on a server thread while the test reads the total on its
    // own.
    std::atomic<int> expansions{0};
    f.route("POST", "/api/morechildren", [&](const Request& r) {
        ++expansions;
        EXPECT_EQ(r.form_param("link_id"), "t3_n49rw");
        EXPECT_EQ(r.form_param("sort"), "confidence");
        json things = json::array();
        std::set<std::string> sent;
        std::string ids = r.form_param("children");
        size_t start = 0;
        // Splits the comma-separated ids. For "a,b" start goes 0, 2, 4 and the loop ends as 4
        // exceeds the length 3. Empty pieces are passed over by the end > start check.
        while (start <= ids.size()) {
            size_t end = ids.find(',', start);
            if (end == std::string::npos) end = ids.size();
            if (end > start) store.flat("t1_" + ids.substr(start, end - start), things, sent);
            start = end + 1;
        }
        return fake_reddit::json(json{{"json", {{"errors", json::array()}, {"data", {{"things", things}}}}}}.dump());
    });

    Settings st;
    st.user_agent = "forest-test/1";
    st.www_base = st.oauth_base = f.base_url();
    auto session = Session::create(st, "r");
    auto page = session->comments("n49rw", "confidence", 2048);
    ASSERT_TRUE(page.submission);
    EXPECT_EQ(page.submission->id, "n49rw");

    // Used twice: to show that there is something to expand, and after the expansion to show that
    // the input did not change.
    size_t before_comments = 0, before_mores = 0;
    {
        std::set<std::string> names, missing;
        count(page.comments, before_comments, before_mores, names, missing, "t3_n49rw");
    }
    ASSERT_GT(before_mores, 0u);

    auto forest = session->replace_more(page.submission->name, page.comments, "confidence");
    size_t comments = 0, mores = 0;
    std::set<std::string> names, missing;
    count(forest, comments, mores, names, missing, "t3_n49rw");
    EXPECT_EQ(mores, 0u);
    // count() has already rejected repeated names, so an equal total means that no comment was
    // lost on the way.
    EXPECT_EQ(comments, expected);
    EXPECT_TRUE(missing.empty());
    // Shows that id lists were really expanded, not just continue-thread pages fetched.
    EXPECT_GT(expansions.load(), 0);
    // The forest given in stays as it was: it may be shown elsewhere meanwhile.
    size_t again_comments = 0, again_mores = 0;
    std::set<std::string> n2, m2;
    count(page.comments, again_comments, again_mores, n2, m2, "t3_n49rw");
    EXPECT_EQ(again_comments, before_comments);
    EXPECT_EQ(again_mores, before_mores);

    // One node at a time, as the post screen does: the items come back in
    // the order received, the first level being the node's own depth.
    std::shared_ptr<const MoreComments> node;
    // There is no break, so the last fitting node of the top level is taken. Continue-thread nodes
    // are passed over because they carry no child ids to ask for.
    for (const auto& t : page.comments)
        if (auto m = as<MoreComments>(t); m && !m->is_continue_thread()) node = m;
    ASSERT_TRUE(node);
    auto result = session->more_comments(page.submission->name, *node);
    ASSERT_FALSE(result.top.empty());
    for (const auto& t : result.top)
        if (auto c = as<Comment>(t)) {
            EXPECT_EQ(c->depth, node->depth);
        }
    EXPECT_GE(result.items.size(), result.top.size());
    platform::http::close_connections();
}
