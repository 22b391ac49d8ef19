// The fake-reddit program's server, started in-process on a free port and
// spoken to over HTTP: the OAuth code flow, listings, comments, streams.
#include "tools/fake-reddit/server.h"
#include "tools/fake-reddit/data.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>

using namespace fake_reddit;
using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own server,
// world and token. Votes, posts or clock changes made in one test cannot reach another.
class FakeRedditServer : public ::testing::Test {
protected:
    // The client takes its port from the server, so the server must be built first. Members are
    // built in the order they are declared below, not in the order of this list.
    FakeRedditServer() : client("127.0.0.1", server.port()) {
        client.set_read_timeout(10, 0);
        // Targets go out as the tests wrote them. Where a query value needs percent-encoding, the
        // test does it itself, as the OAuth test does with its redirect address.
        client.set_url_encode(false);
    }

    // GET with a valid token; fails the test on a non-200 answer.
    Json get(const std::string& target) {
        auto r = client.Get(target, {{"Authorization", "bearer " + token()}});
        EXPECT_TRUE(r) << target;
        // EXPECT_TRUE records the failure but does not leave the function, so this guard keeps the
        // lines below from reading a response that never came. The caller then gets a null Json.
        if (!r) return {};
        EXPECT_EQ(r->status, 200) << target << ": " << r->body;
        // With exceptions switched off, a body that is not JSON gives a discarded value instead of
        // throwing out of the helper.
        return Json::parse(r->body, nullptr, false);
    }
    // The form is sent as it is, so the caller must percent-encode its values. An answer other
    // than 200 counts as a failure here, so tests that expect a 201 or a 403 use the client
    // directly. The API's own error lists arrive with 200 and can be read through this helper.
    Json post(const std::string& target, const std::string& form) {
        auto r = client.Post(target, {{"Authorization", "bearer " + token()}}, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(r) << target;
        if (!r) return {};
        EXPECT_EQ(r->status, 200) << target << ": " << r->body;
        return Json::parse(r->body, nullptr, false);
    }
    // The token is asked for on first use and then kept for the rest of the test. It is not
    // renewed, so a test that moves the clock past its lifetime can no longer use get() and
    // post().
    std::string token() {
        if (access.empty()) access = server.access_token();
        return access;
    }
    // Gives the full names, such as "t3_...", in the order of the listing. The listing is const,
    // and nlohmann's const operator[] requires the key to exist, so pass only answers that have
    // data.children.
    static std::vector<std::string> names(const Json& listing) {
        std::vector<std::string> out;
        for (const Json& c : listing["data"]["children"]) out.push_back(c["data"]["name"]);
        return out;
    }

    // Keep the server above the client: it is then built before the client needs its port and
    // destroyed after the client is gone.
    Server server;
    httplib::Client client;
    std::string access;
};

httplib::Headers basic(const std::string& client_id) {
    // base64 of "<client_id>:" (an installed app has no secret)
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string in = client_id + ":", out;
    // bits is the number of bits not yet written, minus 6, so a value of 0 or more means that a
    // whole base64 digit is ready. For "q4r:" the first byte brings it to 2: one digit is taken
    // from val >> 2 and bits falls to -4. After three bytes it is back at -6 with four digits out,
    // "cTRy".
    int val = 0, bits = -6;
    for (unsigned char c : in) {
        val = (val << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out += t[(val >> bits) & 0x3F];
            bits -= 6;
        }
    }
    // Bits left over are filled up with zeros on the right. In "q4r:" the last byte leaves the two
    // bits 10, which become 100000, or 32, the letter g. The text is then "cTRyOg" and gets two
    // "=" to reach a length of 8.
    if (bits > -6) out += t[((val << 8) >> (bits + 8)) & 0x3F];
    while (out.size() % 4) out += '=';
    return {{"Authorization", "Basic " + out}};
}

}  // namespace

TEST_F(FakeRedditServer, CodeFlowGivesTokensAndTheApiChecksThem) {
    // The redirect address lies on the fake server itself, so the same client can fetch the
    // landing page further down.
    const std::string redirect = server.base_url() + "/products/software/quelmoreddit-r.php";
    auto page = client.Get("/api/v1/authorize?client_id=q4r&response_type=code&state=54321&redirect_uri=" +
                           url_encode(redirect) + "&duration=permanent&scope=*");
    // ASSERT is used where the next line reads the response: it ends the test, while EXPECT would
    // go on and dereference an empty result.
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("Your code is: ([a-z0-9]+)"))) << page->body;
    const std::string code = m[1];
    // The form target must be the redirect address in plain form, decoded from the percent-encoded
    // query value.
    EXPECT_NE(page->body.find("action=\"" + redirect + "\""), std::string::npos);

    // The redirect page shows the code the browser brought along.
    auto landing = client.Get("/products/software/quelmoreddit-r.php?state=54321&code=" + code);
    ASSERT_TRUE(landing);
    EXPECT_NE(landing->body.find("Your code is: " + code), std::string::npos);

    const std::string exchange = "grant_type=authorization_code&code=" + code + "&redirect_uri=" + url_encode(redirect);
    // This refused try must not use up the code, because the very same exchange succeeds right
    // after it with the client's header added. Keep it before that exchange.
    EXPECT_EQ(client.Post("/api/v1/access_token", exchange, "application/x-www-form-urlencoded")->status, 401)
        << "the client must identify itself";
    auto tokens = client.Post("/api/v1/access_token", basic("q4r"), exchange, "application/x-www-form-urlencoded");
    ASSERT_TRUE(tokens);
    ASSERT_EQ(tokens->status, 200) << tokens->body;
    Json t = Json::parse(tokens->body);
    EXPECT_EQ(t["token_type"], "bearer");
    EXPECT_EQ(t["refresh_token"], server.refresh_token());
    // Kept for the checks below: it has to work now and be refused once the server expires its
    // tokens.
    const std::string first_access = t["access_token"];

    // A code is good once; a wrong refresh token is refused the same way.
    auto again = client.Post("/api/v1/access_token", basic("q4r"), exchange, "application/x-www-form-urlencoded");
    // The request is the same as the one that worked, so the spent code is the sole reason for the
    // 400. A missing client header would give 401 instead.
    EXPECT_EQ(again->status, 400);
    EXPECT_EQ(Json::parse(again->body)["error"], "invalid_grant");
    auto bad_refresh = client.Post("/api/v1/access_token", basic("q4r"), "grant_type=refresh_token&refresh_token=nope",
                                   "application/x-www-form-urlencoded");
    EXPECT_EQ(bad_refresh->status, 400);
    EXPECT_EQ(Json::parse(bad_refresh->body)["error"], "invalid_grant");

    // The header is written out here because get() would use the fixture's own token, not the one
    // that came from the exchange.
    auto me = client.Get("/api/v1/me", {{"Authorization", "bearer " + first_access}});
    ASSERT_EQ(me->status, 200);
    EXPECT_EQ(Json::parse(me->body)["name"], "quelmo_tester");
    auto bad = client.Get("/api/v1/me", {{"Authorization", "bearer not-a-token"}});
    EXPECT_EQ(bad->status, 401);
    // The header tells a client that the token is bad, which is its cue to use the refresh token.
    EXPECT_NE(bad->get_header_value("www-authenticate").find("invalid_token"), std::string::npos);
    EXPECT_EQ(client.Get("/api/v1/me")->status, 401);

    // Tokens run out; the refresh token brings a new one.
    server.expire_access_tokens();
    // The token is refused although the clock has not been moved. The refresh token outlives it,
    // as the next request shows.
    EXPECT_EQ(client.Get("/api/v1/me", {{"Authorization", "bearer " + first_access}})->status, 401);
    auto renewed = client.Post("/api/v1/access_token", basic("q4r"),
                               "grant_type=refresh_token&refresh_token=" + server.refresh_token(),
                               "application/x-www-form-urlencoded");
    ASSERT_EQ(renewed->status, 200);
    std::string second = Json::parse(renewed->body)["access_token"];
    EXPECT_EQ(client.Get("/api/v1/me", {{"Authorization", "bearer " + second}})->status, 200);
    server.advance(2h);  // past the token's lifetime
    EXPECT_EQ(client.Get("/api/v1/me", {{"Authorization", "bearer " + second}})->status, 401);
}

TEST_F(FakeRedditServer, AuthorizePageRefusesWhatItCannotServe) {
    EXPECT_EQ(client.Get("/api/v1/authorize?response_type=code")->status, 400);  // no client id
    // A redirect address that is not a web address never becomes a form target.
    auto r = client.Get("/api/v1/authorize?client_id=x&response_type=code&redirect_uri=javascript:alert(1)");
    // A bad redirect address does not turn the request down: the page still comes with 200 and a
    // code, and just leaves the address out. A missing client id, in contrast, gives 400.
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->body.find("javascript"), std::string::npos);
    EXPECT_NE(r->body.find("Your code is: "), std::string::npos);
}

TEST_F(FakeRedditServer, ListingsPageWithAfterAndBeforeInEverySort) {
    for (const std::string sort : {"hot", "new", "top", "controversial", "rising"}) {
        std::vector<std::string> all;
        std::string after;
        // Ten pages of 100 is a ceiling, so that a listing whose "after" never becomes null fails
        // the checks below instead of looping for ever.
        for (int pages = 0; pages < 10; ++pages) {
            // The first request has no "after"; later ones pass the name the previous page gave.
            // t=all widens the time range of the sorts that have one, such as top.
            Json page = get("/r/python/" + sort + "?limit=100&t=all" + (after.empty() ? "" : "&after=" + after));
            for (const std::string& n : names(page)) all.push_back(n);
            if (page["data"]["after"].is_null()) break;
            after = page["data"]["after"];
        }
        // 150 is more than one page of 100 can hold, so this also proves that "after" led on to a
        // further page.
        EXPECT_GE(all.size(), 150u) << sort;
        // A set drops repeats, so the two sizes agree only if no post came twice, for example at
        // the seam between two pages.
        EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << sort << ": no post twice";
    }
    // "new" is newest first; "before" gives the posts just newer than a post.
    Json first = get("/r/python/new?limit=10");
    // Larger than any timestamp, so the first post passes. The comparison below allows equal
    // times.
    double prev = 1e300;
    for (const Json& c : first["data"]["children"]) {
        EXPECT_LE(c["data"]["created_utc"].get<double>(), prev);
        prev = c["data"]["created_utc"];
    }
    std::vector<std::string> ten = names(first);
    Json before = get("/r/python/new?limit=3&before=" + ten[5]);
    // With ten[5] as the mark and a limit of 3, the answer must be ten[2], ten[3] and ten[4]: the
    // nearest newer posts, still newest first. Taking the newest three of the whole list would
    // give ten[0] to ten[2].
    EXPECT_EQ(names(before), std::vector<std::string>(ten.begin() + 2, ten.begin() + 5));

    // Hot lists the pinned posts first, slot 1 first, as the sticky lookup names them.
    Json hot = get("/r/python/hot?limit=5");
    EXPECT_TRUE(hot["data"]["children"][0]["data"]["stickied"]);
    EXPECT_TRUE(hot["data"]["children"][1]["data"]["stickied"]);
    auto sticky = client.Get("/r/python/about/sticky?num=1", {{"Authorization", "bearer " + token()}});
    // httplib does not follow redirects unless told to, so the 302 and its location can be checked
    // here.
    ASSERT_EQ(sticky->status, 302);
    // The location carries the bare id without "t3_". The slashes on both sides keep the id from
    // matching as part of a longer one.
    EXPECT_NE(sticky->get_header_value("location").find("/comments/" + hot["data"]["children"][0]["data"]["id"].get<std::string>() + "/"),
              std::string::npos);
    EXPECT_EQ(client.Get("/r/python/about/sticky?num=3", {{"Authorization", "bearer " + token()}})->status, 404);

    EXPECT_EQ(get("/?limit=7")["data"]["children"].size(), 7u);
    EXPECT_EQ(get("/r/all/new.json?limit=2")["data"]["children"].size(), 2u);
    EXPECT_EQ(get("/r/python/about")["data"]["display_name"], "python");
    EXPECT_EQ(client.Get("/r/no_such_place/hot", {{"Authorization", "bearer " + token()}})->status, 404);
    Json found = get("/search?q=keyboard&limit=5");
    for (const Json& c : found["data"]["children"]) {
        std::string text = c["data"]["title"].get<std::string>() + c["data"]["selftext"].get<std::string>();
        // std::tolower is undefined for negative values, and a char of non-ASCII text may be
        // negative, hence the cast to unsigned char first.
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(text.find("keyboard"), std::string::npos);
    }
}

TEST_F(FakeRedditServer, CommentTreesLoadMoreAndTheBigThread) {
    const std::string big = server.world().big_post_id();
    Json page = get("/comments/" + big + "?limit=2048&sort=confidence&raw_json=1");
    ASSERT_TRUE(page.is_array());
    EXPECT_EQ(page[0]["data"]["children"][0]["data"]["num_comments"], 10000);
    const Json& top = page[1]["data"]["children"];
    int shown = 0, deepest = 0;
    // The lambda calls itself, which needs a named std::function captured by reference. Depth
    // starts at 0 for top-level comments and must agree with the depth the server reports.
    std::function<void(const Json&, int)> walk = [&](const Json& items, int depth) {
        for (const Json& it : items) {
            if (it["kind"] != "t1") continue;
            ++shown;
            deepest = std::max(deepest, depth);
            EXPECT_EQ(it["data"]["depth"], depth);
            // A comment without replies does not carry a listing here, so the type is checked
            // before going down a level.
            if (it["data"]["replies"].is_object()) walk(it["data"]["replies"]["data"]["children"], depth + 1);
        }
    };
    walk(top, 0);
    EXPECT_EQ(shown, 500);  // Reddit's cap on one page
    EXPECT_EQ(deepest, 2);  // three levels
    // The entry that stands for the comments not shown comes last at the top level. Its children
    // are bare ids, without "t1_".
    const Json& more = top.back();
    ASSERT_EQ(more["kind"], "more");
    EXPECT_GT(more["data"]["children"].size(), 1000u);

    std::vector<std::string> asked;
    for (int i = 0; i < 5; ++i) asked.push_back(more["data"]["children"][i]);
    // The ids are joined with commas and stay bare, while link_id takes the full name with "t3_".
    std::string list;
    for (const std::string& id : asked) list += (list.empty() ? "" : ",") + id;
    Json answer = post("/api/morechildren?raw_json=1", "api_type=json&link_id=t3_" + big + "&children=" + list);
    std::set<std::string> got;
    for (const Json& t : answer["json"]["data"]["things"])
        if (t["kind"] == "t1") got.insert(t["data"]["id"]);
    // The check is that each id asked for is there, not that the sets are equal, so further
    // comments in the answer do no harm.
    for (const std::string& id : asked) EXPECT_TRUE(got.count(id)) << id;

    // A reply joins the tree and comes back as the new comment.
    Json reply = post("/api/comment", "api_type=json&thing_id=t1_" + asked[0] + "&text=Thanks%20%26%20hello");
    ASSERT_TRUE(reply["json"]["errors"].empty());
    // This is a reference into reply, so reply has to stay alive as long as c is used. The text
    // was sent with %26 because a bare "&" would have ended the form field; it comes back as
    // "Thanks & hello".
    const Json& c = reply["json"]["data"]["things"][0]["data"];
    EXPECT_EQ(c["body"], "Thanks & hello");
    EXPECT_EQ(c["parent_id"], "t1_" + asked[0]);
    EXPECT_EQ(get("/api/info?id=t1_" + c["id"].get<std::string>())["data"]["children"].size(), 1u);
    Json empty = post("/api/comment", "api_type=json&thing_id=t3_" + big + "&text=");
    // The refusal still has status 200. Each entry of the error list is itself a list with the
    // code in first place.
    EXPECT_EQ(empty["json"]["errors"][0][0], "NO_TEXT");
}

TEST_F(FakeRedditServer, VotesSavesAndHidesShowInLaterAnswers) {
    // The post is copied out of the temporary answer before that is destroyed. It also fixes the
    // score before the vote, which the check below needs.
    Json first = get("/r/worldnews/new?limit=1")["data"]["children"][0]["data"];
    const std::string fn = first["name"];
    post("/api/vote", "id=" + fn + "&dir=1");
    post("/api/save", "id=" + fn);
    Json after = get("/api/info?id=" + fn)["data"]["children"][0]["data"];
    EXPECT_EQ(after["likes"], true);
    EXPECT_EQ(after["saved"], true);
    EXPECT_EQ(after["score"], first["score"].get<int>() + 1);
    EXPECT_EQ(names(get("/user/quelmo_tester/saved?limit=100"))[0], fn);
    post("/api/unsave", "id=" + fn);
    EXPECT_EQ(get("/api/info?id=" + fn)["data"]["children"][0]["data"]["saved"], false);
    post("/api/hide", "id=" + fn);
    // With a limit of 1 the hidden post must make room for the next one, so another name comes
    // first.
    EXPECT_NE(names(get("/r/worldnews/new?limit=1"))[0], fn);
    EXPECT_EQ(names(get("/user/quelmo_tester/hidden"))[0], fn);
}

TEST_F(FakeRedditServer, StreamsGrowWithTheClock) {
    Json feed = get("/user/quelmo_tester/m/QuelmoForRedditFeed/new?limit=100");
    // These values mark where each stream stands before the clock moves. The checks after
    // advance() count from them.
    const std::string newest = feed["data"]["children"][0]["data"]["name"];
    EXPECT_TRUE(get("/user/quelmo_tester/m/QuelmoForRedditFeed/new?limit=100&before=" + newest)["data"]["children"].empty());
    const std::string live = server.world().live_thread_ids()[0];
    const std::string last_update = get("/live/" + live + "?limit=1")["data"]["children"][0]["data"]["name"];
    const std::size_t unread = get("/message/unread?limit=100")["data"]["children"].size();
    const std::size_t friends = get("/r/friends/new?limit=100")["data"]["children"].size();
    const int inbox_count = get("/api/v1/me")["inbox_count"];

    // An interval is 20 seconds, so 40 seconds bring two new entries to each stream. That is short
    // enough for the fixture's token to stay valid.
    server.advance(std::chrono::seconds(2 * 20));  // two intervals

    Json fresh = get("/user/quelmo_tester/m/QuelmoForRedditFeed/new?limit=100&before=" + newest);
    EXPECT_EQ(fresh["data"]["children"].size(), 2u);
    EXPECT_EQ(get("/live/" + live + "?limit=100&before=" + last_update)["data"]["children"].size(), 2u);
    EXPECT_EQ(get("/message/unread?limit=100")["data"]["children"].size(), unread + 2);
    EXPECT_EQ(get("/api/v1/me")["inbox_count"], inbox_count + 2);
    // The request asks for at most 100 posts, so the growth is capped there: from 99 the answer
    // would be 100, not 101.
    EXPECT_EQ(get("/r/friends/new?limit=100")["data"]["children"].size(), std::min<std::size_t>(friends + 2, 100));

    // Reading with mark=true, or marking by id, empties the unread list.
    Json unread_now = get("/message/unread?limit=100");
    std::string ids;
    for (const std::string& n : names(unread_now)) ids += (ids.empty() ? "" : ",") + n;
    post("/api/read_message", "id=" + ids);
    EXPECT_TRUE(get("/message/unread")["data"]["children"].empty());
}

TEST_F(FakeRedditServer, MultiredditsListAndTakeNewSubreddits) {
    Json mine = get("/api/multi/mine");
    ASSERT_TRUE(mine.is_array());
    bool feed = false;
    // The "or" keeps an earlier match, since the multireddit may stand anywhere in the list.
    for (const Json& m : mine) feed = feed || m["data"]["name"] == "QuelmoForRedditFeed";
    EXPECT_TRUE(feed);
    // The fixture has no helper for PUT. The body is one form field, model, holding the
    // percent-encoded JSON {"name":"blind"}.
    auto put = client.Put("/api/multi/user/quelmo_tester/m/QuelmoForRedditFeed/r/blind",
                          {{"Authorization", "bearer " + token()}}, "model=%7B%22name%22%3A%22blind%22%7D",
                          "application/x-www-form-urlencoded");
    ASSERT_EQ(put->status, 201);
    Json multi = get("/api/multi/user/quelmo_tester/m/QuelmoForRedditFeed");
    EXPECT_EQ(multi["data"]["subreddits"].back()["name"], "blind");
    std::set<std::string> subs;
    // The answer is kept in a variable because a range-for over get(...)["data"]["children"] would
    // walk a reference into a temporary that is already gone.
    const Json listing = get("/user/quelmo_tester/m/QuelmoForRedditFeed/new?limit=100");
    for (const Json& c : listing["data"]["children"])
        subs.insert(c["data"]["subreddit"].get<std::string>());
    EXPECT_TRUE(subs.count("blind")) << ::testing::PrintToString(subs);
}

TEST_F(FakeRedditServer, PostsTheUserWritesCanBeEditedAndDeleted) {
    Json made = post("/api/submit", "api_type=json&kind=self&sr=blind&title=My%20first%20post&text=Hello");
    ASSERT_TRUE(made["json"]["errors"].empty()) << made.dump();
    const std::string fn = made["json"]["data"]["name"];
    Json newest = get("/r/blind/new?limit=1")["data"]["children"][0]["data"];
    EXPECT_EQ(newest["name"], fn);
    EXPECT_EQ(newest["author"], "quelmo_tester");
    EXPECT_EQ(newest["selftext"], "Hello");

    Json edited = post("/api/editusertext", "api_type=json&thing_id=" + fn + "&text=Hello%20again");
    EXPECT_EQ(edited["json"]["data"]["things"][0]["data"]["selftext"], "Hello again");
    post("/api/del", "id=" + fn);
    // Deleting does not remove the post from lookups by name: it is still found, with its author
    // replaced.
    EXPECT_EQ(get("/api/info?id=" + fn)["data"]["children"][0]["data"]["author"], "[deleted]");

    // Refusals come as the API's error list, field by field.
    struct Case {
        std::string form, code;
    } cases[] = {
        {"kind=self&sr=no_such_sub&title=x", "SUBREDDIT_NOEXIST"},
        {"kind=self&sr=blind&title=", "NO_TEXT"},
        {"kind=link&sr=blind&title=x&url=javascript%3Aalert(1)", "BAD_URL"},
    };
    for (const Case& c : cases) {
        Json refused = post("/api/submit", "api_type=json&" + c.form);
        // This has to be an ASSERT, as the next line reads the first error and there must be one.
        ASSERT_FALSE(refused["json"]["errors"].empty()) << c.form;
        EXPECT_EQ(refused["json"]["errors"][0][0], c.code) << c.form;
    }
    // Someone else's post cannot be deleted.
    const std::string other = get("/r/python/new?limit=1")["data"]["children"][0]["data"]["name"];
    // Sent through the client directly, because post() would count the expected 403 as a failure.
    auto r = client.Post("/api/del", {{"Authorization", "bearer " + token()}}, "id=" + other,
                         "application/x-www-form-urlencoded");
    EXPECT_EQ(r->status, 403);

    // Leaving a subreddit takes it off the front page.
    post("/api/subscribe", "action=unsub&sr_name=worldnews");
    const Json front = get("/?limit=100");
    for (const Json& c : front["data"]["children"]) EXPECT_NE(c["data"]["subreddit"], "worldnews");
    EXPECT_EQ(get("/r/python/api/link_flair_v2").size(), 4u);
}
