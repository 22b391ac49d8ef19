// The moderation panel's requests over real HTTP against the fake Reddit
// server: every category's fetch, the settings update, relations, moves and
// the modmail and moderator actions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/wxg.h"
#include "moderation/panel/modpanel_logic.h"
#include "moderation/panel/modpanel_requests.h"
#include "platform/http.h"
#include "reddit/errors.h"
#include "reddit/session.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

using namespace modpanel;

namespace {

// The tests send the panel's request functions through a real session to a fake server, then judge
// the outcome by fetching the category again or by reading the requests and world state the server
// kept. Records from one fetch feed the later calls, so the ids, full names and list orders that
// are sent mostly come from an earlier answer. The fixture builds a new server and session for
// each test.
const std::string kSub = fake_reddit::World::kModSub;

class ModRequests : public ::testing::Test {
protected:
    // Both base addresses point at the fake server, so sign-in and API calls go to it. The server
    // must exist first, since the settings need its address and the session its refresh token.
    void SetUp() override {
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
    }
    // The order matters: the session goes first, then the connections the HTTP layer holds open,
    // and the server last, so neither outlives the server it talks to.
    void TearDown() override {
        session.reset();
        platform::http::close_connections();
        server.reset();
    }
    std::unique_ptr<fake_reddit::Server> server;
    SessionPtr session;
};

}  // namespace

TEST_F(ModRequests, EveryCategoryFetchesItsElements) {
    for (const auto& c : categories()) {
        std::vector<reddit::ThingPtr> items;
        ASSERT_NO_THROW(items = fetch_category(session, kSub, c.name)) << c.name;
        // The fake world starts without wiki contributors, so an empty list is right there; the
        // other categories must bring something.
        if (c.name != "Wiki Contributors") EXPECT_FALSE(items.empty()) << c.name;
    }
    // The queues mix posts and comments, each readable as a row.
    auto queue = fetch_category(session, kSub, "Reports.");
    bool post = false, comment = false;
    for (const auto& i : queue) {
        // The cast gives null for another type, so each flag turns true once an item of its kind
        // is seen.
        post |= reddit::as<reddit::Submission>(i) != nullptr;
        comment |= reddit::as<reddit::Comment>(i) != nullptr;
        EXPECT_NO_THROW(item_row(*i, [this](const reddit::Comment& c) { return post_title_of(session, c); }));
    }
    EXPECT_TRUE(post && comment);
    // Moderators, then the invited ones.
    auto mods = fetch_category(session, kSub, "Moderators, including invites.");
    EXPECT_EQ(user_name(*mods.back()), "night_owl_reader");
    auto bans = fetch_category(session, kSub, "Bans");
    ASSERT_EQ(bans.size(), 2u);
    // A ban without a number of days is permanent; the two entries cover both kinds.
    EXPECT_EQ(days_left(*bans[0]), std::nullopt);
    EXPECT_EQ(days_left(*bans[1]), 3);
    // An unknown name has its own exception type, apart from the Failure of a refused request.
    EXPECT_THROW(fetch_category(session, kSub, "Nothing"), std::invalid_argument);
    // A subreddit the user does not moderate is refused.
    EXPECT_THROW(fetch_category(session, "python", "Queue."), reddit::Failure);
}

TEST_F(ModRequests, ChangingOneSettingKeepsEveryOther) {
    const std::string before = fetch_settings(session, kSub);
    // The value is JSON text, so a string carries its own quotes inside the raw literal.
    update_setting(session, before, "wikimode", R"("modonly")");
    auto now = nlohmann::json::parse(fetch_settings(session, kSub))["data"];
    auto was = nlohmann::json::parse(before)["data"];
    EXPECT_EQ(now["wikimode"], "modonly");
    // The service resets what an update leaves out; nothing was left out.
    for (const auto& [k, v] : was.items())
        if (k != "wikimode") EXPECT_EQ(now[k], v) << k;
    // An update for a subreddit the record does not name is refused.
    EXPECT_THROW(update_setting(session, R"({"data": {"subreddit_id": "t5_none"}})", "x", "1"), reddit::Failure);
}

TEST_F(ModRequests, RelationsAreAddedRemovedAndRefusedForStrangers) {
    add_relation(session, kSub, "night_owl_reader", "wikicontributor");
    auto wiki = fetch_category(session, kSub, "Wiki Contributors");
    // The list was empty before, so the single entry is the one just added.
    ASSERT_EQ(wiki.size(), 1u);
    EXPECT_EQ(user_name(*wiki[0]), "night_owl_reader");
    EXPECT_THROW(add_relation(session, kSub, "no_such_person_here", "contributor"), reddit::ApiError);
    remove_relation(session, kSub, "rude_visitor", "banned");
    EXPECT_EQ(fetch_category(session, kSub, "Bans").size(), 1u);
    const auto sent = server->fixture().requests("POST", "/r/" + kSub + "/api/unfriend");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("type"), "banned");
}

TEST_F(ModRequests, MovesSendTheWholeOrder) {
    auto flairs = fetch_category(session, kSub, "user flairs");
    ASSERT_EQ(flairs.size(), 2u);
    swap_at(flairs, 0, 1);
    flair_order(session, kSub, "USER_FLAIR", flairs);
    // Read straight after the move, because the next fetch would become the last request.
    auto patch = server->fixture().last_request();
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.query_param("flair_type"), "USER_FLAIR");
    EXPECT_EQ(patch.query_param("subreddit"), kSub);
    EXPECT_EQ(patch.body, flair_order_body(flairs));

    auto rules = fetch_category(session, kSub, "Rules");
    ASSERT_GE(rules.size(), 2u);
    swap_at(rules, 0, 1);
    // Two overloads share this name: with a session it sends the order, with the list alone it
    // returns the text, which the last check compares with what was sent.
    modpanel::rule_order(session, kSub, rules);
    auto post = server->fixture().last_request();
    EXPECT_EQ(post.path, "/api/reorder_subreddit_rules");
    EXPECT_EQ(post.param("r"), kSub);
    EXPECT_EQ(post.param("new_rule_order"), modpanel::rule_order(rules));
}

TEST_F(ModRequests, ModmailIsReadAnsweredAndArchived) {
    auto convs = fetch_category(session, kSub, "Conversations.");
    ASSERT_EQ(convs.size(), 2u);
    const std::string id = record_text(*convs[0], "id");
    auto lines = conversation_lines(read_conversation(session, id));
    EXPECT_EQ(lines.front(), record_text(*convs[0], "subject"));
    // Reading a conversation also marks it as read, with one separate POST.
    EXPECT_EQ(server->fixture().count("POST", "/api/mod/conversations/read"), 1u);
    reply_conversation(session, id, "Thanks for asking.");
    EXPECT_EQ(server->world().modpanel_replies().back(), std::make_pair(id, std::string("Thanks for asking.")));
    archive_conversation(session, id);
    EXPECT_EQ(fetch_category(session, kSub, "Conversations.").size(), 1u);
    EXPECT_THROW(archive_conversation(session, "nope"), reddit::Failure);
}

TEST_F(ModRequests, ApprovedItemsLeaveTheQueue) {
    auto reports = fetch_category(session, kSub, "Reports.");
    auto p = reddit::as<reddit::Submission>(reports.at(0));
    // Stops the test if the first report is not a post, since p is dereferenced next.
    ASSERT_TRUE(p);
    mod_action(session, "approve", p->name);
    EXPECT_TRUE(server->world().modpanel_approved(p->name));
    EXPECT_EQ(fetch_category(session, kSub, "Reports.").size(), reports.size() - 1);
    EXPECT_THROW(mod_action(session, "approve", "t3_nosuchpost"), reddit::Failure);
}
