// The scriptable fake server: routes, recorded requests, faults and cassettes.
#include "tools/fake-reddit/fixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

using namespace fake_reddit;
using namespace std::chrono_literals;

namespace {

// Talks to a Fixture over loopback HTTP and checks both ends: the answer the client receives and
// the request the fixture recorded. A test registers its routes or serves a cassette first, then
// sends requests and reads the record. client() leaves targets unencoded, so each test decides
// which escapes reach the server. The cassette tests replay recorded traffic and are skipped when
// its directory is not there.
httplib::Client client(const Fixture& f) {
    httplib::Client c("127.0.0.1", f.port());
    c.set_read_timeout(5, 0);
    c.set_connection_timeout(2, 0);
    c.set_url_encode(false);  // send targets exactly as written
    return c;
}

}  // namespace

TEST(FakeRedditFixture, ServesScriptedRoutesAndRecordsRequests) {
    Fixture f;
    ASSERT_GT(f.port(), 0);
    EXPECT_EQ(f.base_url(), "http://127.0.0.1:" + std::to_string(f.port()));

    // The later route wins, so this catch-all comes first and the "about" route after it takes its
    // own path away from it.
    f.route("GET", "/r/*", json(R"({"any": true})"));
    f.route("GET", "/r/{sub}/about", [](const Request& r) {
        return json(R"({"kind": "t5", "data": {"display_name": ")" + r.path_params.at("sub") + R"("}})");
    });
    f.route("POST", "/api/vote", [](const Request& r) {
        Response res = json("{}");
        // The handler's parsed value is echoed in a header, so the client side can check it.
        res.header("x-seen-dir", r.form_param("dir"));
        return res;
    });

    auto c = client(f);
    httplib::Headers h{{"Authorization", "bearer tok"}, {"User-Agent", "test-agent/1"}};
    // The query mixes both escapes for a space: "a%20b+c" must be read back as "a b c". The
    // trailing '/' must not keep the route from matching.
    auto r1 = c.Get("/r/python/about/?raw_json=1&limit=5&q=a%20b+c", h);
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->status, 200);
    EXPECT_NE(r1->body.find("\"python\""), std::string::npos);
    EXPECT_EQ(r1->get_header_value("Content-Type"), "application/json; charset=UTF-8");

    auto r2 = c.Post("/api/vote", h, "id=t3_abc&dir=-1&note=a+b%26c", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->get_header_value("x-seen-dir"), "-1");

    auto r3 = c.Get("/r/python/hot", h);  // falls to the "/r/*" route
    ASSERT_TRUE(r3);
    EXPECT_EQ(r3->body, R"({"any": true})");
    auto r4 = c.Get("/nowhere", h);
    ASSERT_TRUE(r4);
    EXPECT_EQ(r4->status, 404);

    // The record keeps the order of arrival and includes "/nowhere", which no route answered.
    auto all = f.requests();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].method, "GET");
    EXPECT_EQ(all[0].path, "/r/python/about/");
    EXPECT_EQ(all[0].query_param("limit"), "5");
    EXPECT_EQ(all[0].query_param("q"), "a b c");
    EXPECT_EQ(all[0].header("authorization"), "bearer tok");
    EXPECT_EQ(all[0].header("USER-AGENT"), "test-agent/1");
    EXPECT_EQ(all[1].form_param("note"), "a b&c");
    EXPECT_EQ(all[1].param("id"), "t3_abc");
    // The raw body is kept as sent, next to the decoded fields.
    EXPECT_EQ(all[1].body, "id=t3_abc&dir=-1&note=a+b%26c");
    EXPECT_EQ(f.count("POST", "/api/vote"), 1u);
    EXPECT_EQ(f.count("GET", "/r/python/about"), 1u);  // trailing '/' ignored
    EXPECT_EQ(f.last_request().path, "/nowhere");
    f.clear_requests();
    EXPECT_EQ(f.request_count(), 0u);
}

TEST(FakeRedditFixture, TakesLargeFormBodies) {
    // "Load more" of a big thread names thousands of ids in one form.
    Fixture f;
    f.route("POST", "/api/morechildren", json("{}"));
    std::string ids;
    for (int i = 0; i < 3000; ++i) ids += (i ? "%2Cc" : "c") + std::to_string(100000 + i);
    auto r = client(f).Post("/api/morechildren", "api_type=json&children=" + ids, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Each id is "c" and six digits, 7 characters, and 2999 commas join them: 21000 + 2999 = 23999
    // once each "%2C" is decoded.
    EXPECT_EQ(f.last_request().form_param("children").size(), 3000u * 7 + 2999);
}

TEST(FakeRedditFixture, LaterRouteWinsAndSequencesRepeatTheLast) {
    Fixture f;
    f.route("GET", "/api/v1/me", json(R"({"name": "first"})"));
    f.route("GET", "/api/v1/me", json(R"({"name": "second"})"));
    f.route_sequence("GET", "/message/unread", {server_error(), json(R"({"n": 1})")});
    auto c = client(f);
    EXPECT_EQ(c.Get("/api/v1/me")->body, R"({"name": "second"})");
    EXPECT_EQ(c.Get("/message/unread")->status, 500);
    EXPECT_EQ(c.Get("/message/unread")->body, R"({"n": 1})");
    EXPECT_EQ(c.Get("/message/unread")->body, R"({"n": 1})");
}

TEST(FakeRedditFixture, ProducesEachFault) {
    Fixture f;
    f.route("GET", "/500", server_error());
    // The arguments come back in the headers checked below: 7 in Retry-After, then 0.0 remaining,
    // 42 to the reset and 600 used.
    f.route("GET", "/429", rate_limited(7, 0.0, 42, 600));
    f.route("GET", "/bad-json", invalid_json());
    f.route("GET", "/slow", delayed(json("{}"), 3s));
    f.route("GET", "/drop", dropped());
    auto c = client(f);

    auto r500 = c.Get("/500");
    ASSERT_TRUE(r500);
    EXPECT_EQ(r500->status, 500);

    auto r429 = c.Get("/429");
    ASSERT_TRUE(r429);
    EXPECT_EQ(r429->status, 429);
    EXPECT_EQ(r429->get_header_value("Retry-After"), "7");
    EXPECT_EQ(r429->get_header_value("x-ratelimit-remaining"), "0.0");
    EXPECT_EQ(r429->get_header_value("x-ratelimit-reset"), "42");
    EXPECT_EQ(r429->get_header_value("x-ratelimit-used"), "600");

    auto bad = c.Get("/bad-json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 200);
    EXPECT_EQ(bad->body.find('}'), std::string::npos);  // never closes

    httplib::Client quick("127.0.0.1", f.port());
    // The second argument is in microseconds, so the limit is 200 ms, well under the route's 3 s
    // delay. client() waits 5 s and would get the answer.
    quick.set_read_timeout(0, 200 * 1000);
    auto slow = quick.Get("/slow");
    EXPECT_FALSE(slow);
    EXPECT_EQ(slow.error(), httplib::Error::Read);

    // A new client without the 200 ms limit, so that the failure comes from the drop and not from
    // a timeout.
    httplib::Client other("127.0.0.1", f.port());
    auto drop = other.Get("/drop");
    EXPECT_FALSE(drop);
    // Every request arrived and was recorded, even those that got no answer.
    EXPECT_TRUE(f.wait_for_requests(5, 2s));
    EXPECT_EQ(f.count("GET", "/drop"), 1u);

    // The server still answers after a dropped connection.
    auto after = client(f).Get("/500");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 500);
}

TEST(FakeRedditFixture, StopsPromptlyWhileAHandlerWaits) {
    // The clock starts outside the block, so the time also covers the fixture's destructor.
    auto start = std::chrono::steady_clock::now();
    {
        Fixture f;
        f.route("GET", "/slow", delayed(json("{}"), 60s));
        // The port is copied, so the thread never touches the fixture while it is being stopped.
        std::thread t([port = f.port()] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(30, 0);
            (void)c.Get("/slow");
        });
        // The request must have arrived before stop(), or no handler would be waiting yet.
        ASSERT_TRUE(f.wait_for_requests(1, 5s));
        // Stopping comes before the join, because the thread sits in Get() until the server lets
        // go or its 30 s limit ends.
        f.stop();
        t.join();
    }
    // 20 s is less than the client's 30 s and the handler's 60 s, so waiting for either to run out
    // fails the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(FakeRedditFixture, ServesACassetteInRecordedOrder) {
    std::string dir = Cassette::directory(QUELMO_CASSETTES_DIR);
    if (dir.empty()) GTEST_SKIP() << "no cassettes";
    Cassette cas = Cassette::load(dir + "/TestInbox.test_mark_read.json");
    ASSERT_FALSE(cas.interactions().empty());
    Fixture f;
    cas.serve(f);
    f.route("GET", "/api/v1/me", json(R"({"name": "override"})"));  // routes win over the cassette
    auto c = client(f);
    // This recording reads the unread list twice with different answers:
    // each request gets the next recorded answer, the last one repeating.
    std::string last_get, last_body;
    for (const Interaction& x : cas.interactions()) {
        std::string target = x.path;
        std::string sep = "?";
        // The target is encoded again here, because the client sends it exactly as given.
        for (const auto& [k, v] : x.query) {
            target += sep + url_encode(k) + "=" + url_encode(v);
            sep = "&";
        }
        httplib::Result r = x.method == "POST"
                                ? c.Post(target, x.body, "application/x-www-form-urlencoded")
                                : c.Get(target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, x.status) << target;
        EXPECT_EQ(r->body, x.response_body) << target;
        // The overridden path is left out, since its answer comes from the route and not from the
        // recording.
        if (x.method == "GET" && x.path != "/api/v1/me") last_get = target, last_body = x.response_body;
    }
    ASSERT_FALSE(last_get.empty());
    EXPECT_EQ(c.Get(last_get)->body, last_body);
    auto miss = c.Get("/not/recorded?x=1");
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->status, 404);
    // The 404 names the path that had no recording.
    EXPECT_NE(miss->body.find("/not/recorded"), std::string::npos);
    EXPECT_EQ(c.Get("/api/v1/me")->body, R"({"name": "override"})");
}

TEST(FakeRedditFixture, CassetteTellsRecordingsApartByTheirForm) {
    std::string dir = Cassette::directory(QUELMO_CASSETTES_DIR);
    if (dir.empty()) GTEST_SKIP() << "no cassettes";
    // Two hundred "load more" requests share one path and query and differ in their form.
    Cassette cas = Cassette::load(dir + "/TestCommentForest.test_replace__all_large.json");
    // Points into the cassette's own list, so `cas` must stay alive and unchanged while it is
    // used.
    const Interaction* pick = nullptr;
    for (const Interaction& x : cas.interactions())
        if (x.method == "POST" && x.path == "/api/morechildren" && x.form.size() >= 3) pick = &x;
    ASSERT_NE(pick, nullptr);
    Fixture f;
    cas.serve(f);
    auto c = client(f);
    // The same fields in another order still match.
    std::string form;
    // Walks the fields backwards; with at least three of them the order surely differs from the
    // recorded one.
    for (auto it = pick->form.rbegin(); it != pick->form.rend(); ++it)
        form += (form.empty() ? "" : "&") + url_encode(it->first) + "=" + url_encode(it->second);
    auto r = c.Post("/api/morechildren/?raw_json=1", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, pick->response_body);
    auto none = c.Post("/api/morechildren/?raw_json=1", "api_type=json&children=nothing", "application/x-www-form-urlencoded");
    // Path and query match many recordings but this form matches none, so the answer is 404 and
    // not some other recording's.
    EXPECT_EQ(none->status, 404);
}
