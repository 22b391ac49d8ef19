// The Reddit session over real HTTP against a loopback fake server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/http.h"
#include "tests/reddit/client/loopback.h"
#include "reddit/session.h"
#include "tools/fake-reddit/fixture.h"

using namespace reddit;
using namespace std::chrono_literals;
using fake_reddit::Fixture;
using fake_reddit::Request;
using fake_reddit::Response;

namespace {

// The id is spliced in unescaped, so it has to be plain text that needs no JSON escaping. The name
// and the title derive from it: "abc" gives t3_abc and "Post abc", the values that the paging,
// pinned-post and stream tests compare with.
std::string post_json(const std::string& id, double created = 0) {
    return R"({"kind":"t3","data":{"id":")" + id + R"(","name":"t3_)" + id + R"(","title":"Post )" + id +
           R"(","author":"ann","subreddit":"test","created_utc":)" + std::to_string(created) + "}}";
}

// The items are finished JSON objects, such as those of post_json, joined as they are. An empty
// cursor turns into a JSON null, which tells the client that this page is the last; any other
// cursor is quoted and comes back in the next request's "after".
std::string listing_json(const std::vector<std::string>& items, const std::string& after) {
    std::string s = R"({"kind":"Listing","data":{"after":)" + (after.empty() ? std::string("null") : "\"" + after + "\"") +
                    R"(,"before":null,"children":[)";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
    return s + "]}}";
}

// The fake server answers on its own threads, and the answer reaches the test
// through a socket, which orders nothing for the memory model: what a handler
// shares with the test is atomic or behind a lock, and declared before the
// fixture, so that it outlives the server's threads. The requests a handler
// saw are read back through the fixture's record, which has its own lock.
struct Env {
    // Counts the answers of the token route and numbers the tokens: the first is tok1, the second
    // tok2. A test can so read from an authorization header which renewal a request used, and from
    // the count how many renewals took place.
    std::atomic<int> tokens{0};
    Fixture f;
    std::shared_ptr<Session> s;
    Settings st;

    // The token route and the settings, which need the fixture's address, are in place before the
    // session is created. Creating it asks for no token yet, so a test may still put its own token
    // route in the place of this one.
    Env() {
        // The handler keeps a pointer to this Env, so the Env has to stay where it was built for
        // as long as the server runs.
        f.route("POST", "/api/v1/access_token", [this](const Request&) {
            int n = ++tokens;
            return fake_reddit::json(200, R"({"access_token":"tok)" + std::to_string(n) +
                                              R"(","token_type":"bearer","expires_in":3600,"scope":"*"})");
        });
        st.client_id = "cid";
        st.client_secret = "sec";
        st.user_agent = "test-agent/1.0";
        st.redirect_uri = "https://maker.example/redirect";
        st.www_base = f.base_url();
        st.oauth_base = f.base_url();
        // Short waits keep the tests quick and still measurable: the rate-limit tests announce
        // resets of 30 seconds and far more, and expect a pause of at least 250 ms, which this cap
        // of 300 ms brings about.
        st.max_rate_wait = 300ms;
        st.max_stream_wait = 100ms;
        st.timeout_ms = 10000;
        s = Session::create(st, "refresh-secret-1");
    }
    // Lets the server end at once instead of waiting out kept-alive connections.
    ~Env() { platform::http::close_connections(); }
};

// The client secret is just "sec", which also occurs in ordinary words such as "second". It
// therefore counts as leaked only at the very start of a text or after a colon, as in "cid:sec";
// the longer secrets are looked for anywhere.
bool leaks_secret(const std::string& text) {
    return text.find("tok1") != std::string::npos || text.find("refresh-secret") != std::string::npos ||
           text.find("sec") == 0 || text.find(":sec") != std::string::npos;
}

}  // namespace

// The server's pages are chained by cursor: no cursor gives posts 1 and 2, t3_2 gives 3 and 4,
// t3_4 gives 5 and a null cursor. The same three pages then serve a full read, a limited read and
// a continued one.
TEST(Session, ListingPagesAcrossThreePagesWithTheHouseRules) {
    Env e;
    e.f.route("GET", "/r/python/new", [](const Request& r) {
        std::string after = r.query_param("after");
        if (after.empty()) return fake_reddit::json(listing_json({post_json("1"), post_json("2")}, "t3_2"));
        if (after == "t3_2") return fake_reddit::json(listing_json({post_json("3"), post_json("4")}, "t3_4"));
        if (after == "t3_4") return fake_reddit::json(listing_json({post_json("5")}, ""));
        // A cursor that no page handed out is refused, so a client that builds its own "after"
        // fails here instead of reading some page twice.
        return fake_reddit::json(400, "{}");
    });
    // Without a limit the listing reads on until the cursor is null, asking for 100 items at a
    // time.
    Listing l = e.s->subreddit_listing("python", Sort{"new", ""}, std::nullopt);
    std::vector<std::string> ids;
    while (auto t = l.next()) ids.push_back(as<Submission>(t)->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    auto reqs = e.f.requests("GET", "/r/python/new");
    ASSERT_EQ(reqs.size(), 3u);
    for (const auto& r : reqs) {
        EXPECT_EQ(r.query_param("raw_json"), "1");
        EXPECT_EQ(r.query_param("limit"), "100");
        EXPECT_EQ(r.header("user-agent"), "test-agent/1.0");
        EXPECT_EQ(r.header("authorization"), "bearer tok1");
    }
    // Three pages went out under one token, so a token is kept between requests and not fetched
    // for each.
    EXPECT_EQ(e.tokens.load(), 1);
    // The token request: refresh grant, basic auth with the client's id and secret.
    const auto token_requests = e.f.requests("POST", "/api/v1/access_token");
    ASSERT_EQ(token_requests.size(), 1u);
    EXPECT_EQ(token_requests[0].form_param("grant_type"), "refresh_token");
    EXPECT_EQ(token_requests[0].form_param("refresh_token"), "refresh-secret-1");
    EXPECT_EQ(token_requests[0].header("authorization"), "Basic Y2lkOnNlYw==");
    EXPECT_EQ(token_requests[0].header("user-agent"), "test-agent/1.0");

    // A limit stops early and asks only for what it still needs.
    e.f.clear_requests();
    Listing three = e.s->subreddit_listing("python", Sort{"new", ""}, 3);
    // The handler ignores the limit and sends two posts a page. The first request asks for 3 and
    // gets 2, so the second asks for 1 and gets 2 more; the listing still has to stop at 3 and
    // drop the surplus post.
    EXPECT_EQ(three.all().size(), 3u);
    reqs = e.f.requests("GET", "/r/python/new");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].query_param("limit"), "3");
    EXPECT_EQ(reqs[1].query_param("limit"), "1");

    // "Load More.": a listing continued after a given fullname.
    e.f.clear_requests();
    Listing more = e.s->subreddit_listing("python", Sort{"new", ""}, 100);
    // The cursor is set before the first read, so the first request already carries t3_4 and gets
    // the last page, with post 5 alone.
    more.set_after("t3_4");
    auto rest = more.all();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(as<Submission>(rest[0])->id, "5");
}

// Where the sort goes depends on the listing. The front page, subreddits and multireddits put it
// in the path, while a user's posts and comments and a search send it as a parameter.
TEST(Session, SortsAndPathsOfListings) {
    Env e;
    // An empty page with a null cursor ends any listing after one request, so the fixture's last
    // request is the one under test.
    e.f.fallback([](const Request&) { return fake_reddit::json(listing_json({}, "")); });
    struct Case {
        // The listing is made inside the loop, after the record of requests has been cleared. An
        // empty path parameter in a case below means that the request carries no value for it:
        // "top" of a subreddit without a time gets "all", while "hot" gets nothing.
        std::function<Listing()> make;
        std::string path;
        std::string t;
        std::string sort;
    };
    std::vector<Case> cases = {
        {[&] { return e.s->front_page(Sort{"hot", ""}); }, "/hot", "", ""},
        {[&] { return e.s->subreddit_listing("all", Sort{"top", ""}); }, "/r/all/top", "all", ""},
        {[&] { return e.s->subreddit_listing("pics", Sort{"controversial", "week"}); }, "/r/pics/controversial", "week", ""},
        {[&] { return e.s->redditor_submissions("bob", Sort{"top", "day"}); }, "/user/bob/submitted", "day", "top"},
        {[&] { return e.s->redditor_comments("bob", Sort{"new", ""}); }, "/user/bob/comments", "", "new"},
        {[&] { return e.s->multireddit_listing("me", "feed", Sort{"rising", ""}); }, "/user/me/m/feed/rising", "", ""},
        {[&] { return e.s->search("pics", "cats & dogs", Sort{"relevance", "month"}); }, "/r/pics/search", "month", "relevance"},
        {[&] { return e.s->inbox("mentions"); }, "/message/mentions", "", ""},
    };
    for (auto& c : cases) {
        e.f.clear_requests();
        c.make().all();
        auto r = e.f.last_request();
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.query_param("t"), c.t) << c.path;
        EXPECT_EQ(r.query_param("sort"), c.sort) << c.path;
    }
    // The last case was the inbox, so no search text may have strayed into its request.
    EXPECT_EQ(e.f.last_request().query_param("q"), "");
    // An empty subreddit name searches the whole site, so the path has no /r/ part. The ampersand
    // must be escaped on the way, or the server would read "cats " as the whole text and the rest
    // as another parameter.
    e.s->search("", "cats & dogs", Sort{"new", ""}).all();
    EXPECT_EQ(e.f.last_request().path, "/search");
    EXPECT_EQ(e.f.last_request().query_param("q"), "cats & dogs");
    // The slash is escaped too, so a name put into a path stays one segment and cannot change
    // which endpoint is asked.
    EXPECT_EQ(Session::enc("a b/c?d"), "a%20b%2Fc%3Fd");
}

// Runs one table of broken answers through the parsed request call. Each has to end in the failure
// kind that callers branch on, with the HTTP status kept beside it.
TEST(Session, EachStatusRaisesItsFailureKind) {
    Env e;
    e.f.route("GET", "/status/{code}", [](const Request& r) {
        int code = std::stoi(r.path_params.at("code"));
        Response a = fake_reddit::json(code, R"({"message":"x","error":)" + std::to_string(code) + "}");
        // A redirect to the subreddit search is how Reddit answers for a subreddit that does not
        // exist. The session reports it as NotFound but keeps the status 302.
        if (code == 302) a.header("Location", "/subreddits/search");
        return a;
    });
    // A missing scope is told in two places: here only the header names it, in the next route only
    // the body does. Both are 403, so without a look at these the failure would pass for a plain
    // Forbidden.
    e.f.route("GET", "/scope/header", [](const Request&) {
        Response a = fake_reddit::json(403, R"({"message":"Forbidden"})");
        a.header("WWW-Authenticate", "Bearer realm=\"reddit\", error=\"insufficient_scope\"");
        return a;
    });
    e.f.route("GET", "/scope/body", fake_reddit::json(403, R"({"message":"Forbidden","error":"insufficient_scope"})"));
    e.f.route("GET", "/notjson", fake_reddit::invalid_json(200));
    // The status is 200 here, so only the error list in the body makes this a failure, and the
    // failure keeps the 200.
    e.f.route("GET", "/apierror", fake_reddit::json(R"({"json":{"errors":[["BAD","it is bad","x"]]}})"));
    e.f.route("GET", "/drop", fake_reddit::dropped());
    struct Case {
        std::string path;
        FailureKind kind;
        int status;
    };
    const Case cases[] = {
        {"/status/400", FailureKind::BadRequest, 400},
        {"/status/403", FailureKind::Forbidden, 403},
        {"/scope/header", FailureKind::InsufficientScope, 403},
        {"/scope/body", FailureKind::InsufficientScope, 403},
        {"/status/404", FailureKind::NotFound, 404},
        {"/status/409", FailureKind::ClientError, 409},
        {"/status/413", FailureKind::TooLarge, 413},
        {"/status/414", FailureKind::UriTooLong, 414},
        {"/status/451", FailureKind::UnavailableForLegalReasons, 451},
        {"/status/500", FailureKind::ServerError, 500},
        {"/status/503", FailureKind::ServerError, 503},
        {"/status/302", FailureKind::NotFound, 302},
        {"/notjson", FailureKind::BadJson, 200},
        {"/apierror", FailureKind::ApiError, 200},
        {"/drop", FailureKind::RequestFailed, 0},
    };
    for (const auto& c : cases) {
        try {
            e.s->get(c.path);
            ADD_FAILURE() << "no failure for " << c.path;
        } catch (const Failure& f) {
            // The kinds are compared by name so that a mismatch prints readable words instead of
            // enumerator numbers.
            EXPECT_EQ(kind_name(f.kind()), std::string(kind_name(c.kind))) << c.path;
            // A zero in the table leaves the status unchecked; the dropped connection uses it, as
            // no status ever arrived.
            if (c.status) {
                EXPECT_EQ(f.status(), c.status) << c.path;
            }
            EXPECT_FALSE(leaks_secret(f.what())) << f.what();
        }
    }
    try {
        e.s->get("/status/404");
    } catch (const NotFound& f) {
        // The reason is the phrase that belongs to the status; the body's own message, "x" here,
        // does not take its place.
        EXPECT_EQ(f.reason(), "Not Found");
    }
    // The API error list in a success answer fails raw requests too.
    EXPECT_THROW(e.s->get_raw("/apierror"), ApiError);
}

// The route takes tok2 alone, so the first request, sent with tok1, is refused. The session then
// fetches a new token and repeats the request by itself: two token requests and two calls, with
// the caller seeing just the result.
TEST(Session, AccessTokenIsRenewedOnceAfter401) {
    std::atomic<int> calls{0};
    Env e;
    e.f.route("GET", "/api/v1/me", [&](const Request& r) {
        ++calls;
        if (r.header("authorization") != "bearer tok2") return fake_reddit::json(401, R"({"message":"Unauthorized"})");
        return fake_reddit::json(R"({"name":"me_user","id":"u1","link_karma":3,"inbox_count":2})");
    });
    auto me = e.s->me();
    EXPECT_EQ(me->name, "me_user");
    EXPECT_EQ(me->fullname(), "t2_u1");
    EXPECT_EQ(e.tokens.load(), 2);
    EXPECT_EQ(calls.load(), 2);
    // Kept: no further request.
    EXPECT_EQ(e.s->me().get(), me.get());
    EXPECT_EQ(calls.load(), 2);

    // A 401 that survives the renewal is InvalidToken, after exactly one renewal.
    e.f.route("GET", "/always401", fake_reddit::json(401, R"({"message":"Unauthorized"})"));
    // The count is compared with its value before the call, because the first half of the test has
    // already used up tokens.
    int before = e.tokens.load();
    EXPECT_THROW(e.s->get_raw("/always401"), InvalidToken);
    EXPECT_EQ(e.tokens.load(), before + 1);
    // The request and its one repeat, and then the session gives up. Without that bound a refusal
    // that lasts would loop for ever between renewal and request.
    EXPECT_EQ(e.f.count("GET", "/always401"), 2u);
}

TEST(Session, ExpiredAccessTokenIsRenewedBeforeUse) {
    Env e;
    // Takes the place of the route set up by Env but goes on counting with the same counter, so
    // the tokens keep their tok1, tok2 numbering.
    e.f.route("POST", "/api/v1/access_token", [&](const Request&) {
        int n = ++e.tokens;
        // A token that lives 40 ms: renewed at half its life.
        return fake_reddit::json(R"({"access_token":"tok)" + std::to_string(n) + R"(","expires_in":0.04})");
    });
    e.f.route("GET", "/api/v1/me/prefs", fake_reddit::json("{}"));
    e.s->preferences();
    EXPECT_EQ(e.tokens.load(), 1);
    std::this_thread::sleep_for(50ms);  // let the token expire
    e.s->preferences();
    EXPECT_EQ(e.tokens.load(), 2);
    // The prefs route accepts any token, so no 401 forced this change: the session went by the
    // token's lifetime and renewed it before sending.
    EXPECT_EQ(e.f.last_request().header("authorization"), "bearer tok2");
}

// Two ways for a renewal to fail are kept apart: a refusal by the server is an OAuth failure,
// while a connection that drops at the same endpoint is RequestFailed, since a lost connection
// says nothing about whether the sign-in still holds.
TEST(Session, RefusedRefreshTokenIsAnOAuthFailureWithoutTheToken) {
    Env e;
    e.f.route("POST", "/api/v1/access_token", fake_reddit::json(400, R"({"error":"invalid_grant"})"));
    try {
        e.s->get_raw("/api/v1/me");
        FAIL();
    } catch (const OAuth& f) {
        EXPECT_EQ(f.reason(), "invalid_grant");
        EXPECT_FALSE(leaks_secret(f.what()));
    }
    e.f.route("POST", "/api/v1/access_token", fake_reddit::dropped());
    EXPECT_THROW(e.s->get_raw("/api/v1/me"), RequestFailed);
}

TEST(Session, TlsFailureIsACertificateFailure) {
    Env e;
    Settings st = e.st;
    // TLS spoken to a plain HTTP server fails in the handshake.
    st.www_base = "https://127.0.0.1:" + std::to_string(e.f.port());
    // Both bases are moved, so the token request, which comes first, already meets the handshake
    // failure.
    st.oauth_base = st.www_base;
    auto s = Session::create(st, "refresh-secret-1");
    EXPECT_THROW(s->me(), Certificate);
    EXPECT_THROW(exchange_code(st, "code"), Certificate);
    // Anywhere but at sign-in it is told like any lost connection: the
    // request-failure kind, caught as such.
    for (auto call : std::vector<std::function<void()>>{[&] { s->me(); }, [&] { exchange_code(st, "code"); }}) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const RequestFailed& f) {
            // A Certificate is caught here through its base type and reports the base's kind. Code
            // that looks at kind() sees an ordinary lost connection; telling the two apart takes a
            // handler that names Certificate itself, placed before the one for RequestFailed.
            EXPECT_EQ(f.kind(), FailureKind::RequestFailed);
            EXPECT_EQ(f.status(), 0);
        }
    }
}

// Follows a sign-in from the address the user opens to the exchange of the returned code for a
// refresh token, which is the one value that exchange_code gives back.
TEST(Session, CodeFlow) {
    Env e;
    std::string url = authorization_url(e.st, "12345");
    EXPECT_EQ(url, e.f.base_url() +
                       "/api/v1/authorize?client_id=cid&response_type=code&state=12345&redirect_uri=https%3A%2F%2Fmaker."
                       "example%2Fredirect&duration=permanent&scope=%2A");
    // The route grants tokens only when the grant type, the code, the redirect address and the
    // basic auth all match, so the success below proves all four at once.
    e.f.route("POST", "/api/v1/access_token", [](const Request& r) {
        if (r.form_param("grant_type") != "authorization_code" || r.form_param("code") != "the-code" ||
            r.form_param("redirect_uri") != "https://maker.example/redirect" ||
            r.header("authorization") != "Basic Y2lkOnNlYw==")
            return fake_reddit::json(400, R"({"error":"invalid_grant"})");
        return fake_reddit::json(R"({"access_token":"a","refresh_token":"r-new","expires_in":3600,"scope":"*"})");
    });
    EXPECT_EQ(exchange_code(e.st, "the-code"), "r-new");
    try {
        exchange_code(e.st, "wrong-code");
        FAIL();
    } catch (const OAuth& f) {
        // The code is a credential, so the failure's text, which may be shown or logged, must not
        // repeat it.
        EXPECT_EQ(std::string(f.what()).find("wrong-code"), std::string::npos);
    }
    // An empty code ends in the same failure type as a refused one, so callers need no case of
    // their own for it.
    EXPECT_THROW(exchange_code(e.st, ""), OAuth);
}

TEST(Session, TooManyRequestsIsRetriedOnceAfterTheWait) {
    Env e;
    // The answers are served in order: the first request is told to slow down, the repeat gets the
    // preferences. The caller sees only the second answer.
    e.f.route_sequence("GET", "/api/v1/me/prefs",
                       {fake_reddit::rate_limited(0, 0.0, 0), fake_reddit::json(R"({"over_18":true})")});
    EXPECT_EQ(e.s->preferences(), R"({"over_18":true})");
    EXPECT_EQ(e.f.count("GET", "/api/v1/me/prefs"), 2u);

    // This route refuses every time, so the one repeat is spent and the refusal reaches the caller
    // after exactly two requests.
    e.f.route("GET", "/limited", fake_reddit::rate_limited(0, 0.0, 0));
    EXPECT_THROW(e.s->get_raw("/limited"), TooManyRequests);
    EXPECT_EQ(e.f.count("GET", "/limited"), 2u);
}

TEST(Session, ExhaustedRateLimitWaitsBeforeTheNextRequest) {
    Env e;
    e.f.route("GET", "/first", [](const Request&) {
        Response r = fake_reddit::json("{}");
        // No requests are left and the reset is 30 seconds away. The answer itself is a success,
        // so nothing fails; the session has to remember the headers and hold back the request
        // after this one.
        fake_reddit::with_ratelimit(r, 0.0, 30, 600);
        return r;
    });
    e.f.route("GET", "/second", fake_reddit::json("{}"));
    e.s->get_raw("/first");
    // The clock starts once the first answer is in, so a little of the 300 ms may already have
    // gone by; the bound of 250 ms leaves room for that.
    auto t0 = std::chrono::steady_clock::now();
    e.s->get_raw("/second");
    // Waited for the reset, capped by the session's setting (300 ms here).
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
}

TEST(Session, ApiErrorsInASuccessAnswerAreFailures) {
    Env e;
    e.f.route("POST", "/api/comment",
              fake_reddit::json(R"({"json":{"errors":[["TOO_OLD","that's a piece of history now","parent"]]}})"));
    // This entry has a code and a text but no field name as third element, and it still has to be
    // read as an error.
    e.f.route("POST", "/api/vote", fake_reddit::json(R"({"json":{"errors":[["USER_REQUIRED","please login"]]}})"));
    try {
        e.s->reply("t3_abc", "hello");
        FAIL();
    } catch (const ApiError& f) {
        EXPECT_EQ(f.reason(), "that's a piece of history now");
    }
    // A vote has no result for the caller to look at, so an error list in its answer must be
    // raised or it would go unnoticed.
    EXPECT_THROW(e.s->vote("t3_abc", Vote::Up), ApiError);
}

// Every check reads the fixture's last request, so it has to follow its action directly. The token
// is fetched before the first action is sent, which keeps the action the last one recorded.
TEST(Session, ActionsSendTheirRequests) {
    Env e;
    e.f.fallback([](const Request&) { return fake_reddit::json("{}"); });
    e.f.route("POST", "/api/comment", fake_reddit::json(R"({"json":{"errors":[],"data":{"things":[
        {"kind":"t1","data":{"id":"new1","parent_id":"t3_abc","body":"hello","author":"me_user"}}]}}})"));
    e.s->vote("t3_a", Vote::Up);
    EXPECT_EQ(e.f.last_request().form_param("dir"), "1");
    e.s->vote("t3_a", Vote::Down);
    EXPECT_EQ(e.f.last_request().form_param("dir"), "-1");
    e.s->vote("t1_b", Vote::None);
    EXPECT_EQ(e.f.last_request().form_param("dir"), "0");
    EXPECT_EQ(e.f.last_request().form_param("id"), "t1_b");
    e.s->save("t3_a");
    EXPECT_EQ(e.f.last_request().path, "/api/save");
    e.s->unsave("t3_a");
    EXPECT_EQ(e.f.last_request().path, "/api/unsave");
    e.s->hide("t3_a");
    EXPECT_EQ(e.f.last_request().path, "/api/hide");
    auto c = e.s->reply("t3_abc", "hello");
    // The answer above carries no "name", so the fullname is put together from the kind t1 and the
    // id new1.
    EXPECT_EQ(c->name, "t1_new1");
    EXPECT_EQ(e.f.last_request().form_param("thing_id"), "t3_abc");
    EXPECT_EQ(e.f.last_request().form_param("text"), "hello");
    e.s->multireddit_add("me_user", "QuelmoForRedditFeed", "quelmo4reddit");
    EXPECT_EQ(e.f.last_request().method, "PUT");
    EXPECT_EQ(e.f.last_request().path, "/api/multi/user/me_user/m/QuelmoForRedditFeed/r/quelmo4reddit");
    // The subreddit stands both in the path and in a JSON model sent as a form field; the removal
    // below sends the same model with its DELETE.
    EXPECT_EQ(e.f.last_request().form_param("model"), R"({"name":"quelmo4reddit"})");
    e.s->multireddit_remove("me_user", "QuelmoForRedditFeed", "quelmo4reddit");
    EXPECT_EQ(e.f.last_request().method, "DELETE");
    EXPECT_EQ(e.f.last_request().form_param("model"), R"({"name":"quelmo4reddit"})");
    e.s->update_preferences(R"({"over_18":false})");
    EXPECT_EQ(e.f.last_request().method, "PATCH");
    // The caller's JSON goes out unchanged as the whole body, with a JSON content type, unlike the
    // form fields of the other actions.
    EXPECT_EQ(e.f.last_request().body, R"({"over_18":false})");
    EXPECT_EQ(e.f.last_request().header("content-type"), "application/json");
}

TEST(Session, PinnedPostsFollowTheRedirectUntilNotFound) {
    Env e;
    e.f.route("GET", "/r/test/about/sticky", [](const Request& r) {
        if (r.query_param("num") == "1") {
            // The redirect names Reddit's own host, not the test server. The session takes the id
            // abc from the path and loads the post through /api/info, so the target itself need
            // not be reachable.
            Response a = fake_reddit::json(302, "");
            a.header("Location", "https://oauth.reddit.com/r/test/comments/abc/a_title/.json");
            return a;
        }
        return fake_reddit::not_found();
    });
    e.f.route("GET", "/api/info", [](const Request& r) {
        // An unknown id gets a successful but empty listing, as the lookup has no 404 of its own.
        // The session has to turn that emptiness into NotFound, which the id zzz below checks.
        if (r.query_param("id") != "t3_abc") return fake_reddit::json(listing_json({}, ""));
        return fake_reddit::json(listing_json({post_json("abc")}, ""));
    });
    auto p = e.s->sticky("test", 1);
    EXPECT_EQ(p->id, "abc");
    EXPECT_THROW(e.s->sticky("test", 2), NotFound);

    // This is a handle that knows just the id; no request goes out before fetch(), so a post that
    // does not exist is noticed there and not here.
    auto lazy = e.s->submission("abc");
    EXPECT_FALSE(lazy.fetched());
    EXPECT_EQ(lazy.fetch()->title, "Post abc");
    EXPECT_TRUE(lazy.fetched());
    EXPECT_THROW(e.s->submission("zzz").fetch(), NotFound);
}

TEST(Session, StreamYieldsEachNewItemOnceOldestFirstThenTheMarker) {
    // Guards both the list of posts and honour_before, which the test changes while the server's
    // threads may be reading them.
    std::mutex m;
    std::vector<std::string> posts = {"1", "2", "3"};  // oldest first
    bool honour_before = true;
    Env e;
    e.f.route("GET", "/r/test/new", [&](const Request& r) {
        std::lock_guard<std::mutex> lock(m);
        std::vector<std::string> out;
        std::string before = honour_before ? r.query_param("before") : "";
        size_t limit = std::stoul(r.query_param("limit"));
        // Walks from the newest post back, as Reddit lists them, and stops at the limit or at the
        // post named by "before". With posts 1 to 5 and before=t3_3 it sends 5 and 4.
        for (auto it = posts.rbegin(); it != posts.rend() && out.size() < limit; ++it) {
            if (!before.empty() && "t3_" + *it == before) break;
            out.push_back(post_json(*it));
        }
        return fake_reddit::json(listing_json(out, ""));
    });
    auto stream = e.s->subreddit_stream("test", -1);
    // Reads up to the null marker, which the stream gives after the items of a poll, or at once if
    // the poll brought nothing. Without the marker this loop would have no end, since a stream has
    // no last item.
    auto take = [&] {
        std::vector<std::string> ids;
        while (auto t = stream->next()) ids.push_back(as<Submission>(t)->id);
        return ids;
    };
    // The page arrives as 3, 2, 1, so the stream has turned it round.
    EXPECT_EQ(take(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(take(), std::vector<std::string>{});
    // The poll after new items asks only for what came after the newest.
    EXPECT_EQ(e.f.last_request().query_param("before"), "t3_3");
    {
        std::lock_guard<std::mutex> lock(m);
        posts.push_back("4");
        posts.push_back("5");
    }
    EXPECT_EQ(take(), (std::vector<std::string>{"4", "5"}));
    // A server that ignores `before` still gives nothing twice.
    {
        std::lock_guard<std::mutex> lock(m);
        // From here on the server sends the whole list, 6 down to 1, on each poll. Just 6 may come
        // out, so the stream has to remember what it gave and cannot rely on the cursor alone.
        honour_before = false;
        posts.push_back("6");
    }
    EXPECT_EQ(take(), (std::vector<std::string>{"6"}));
    EXPECT_EQ(take(), std::vector<std::string>{});

    // skip_existing: only what arrives later; pause_after 0: the marker after one empty poll.
    auto fresh = e.s->subreddit_stream("test", 0, true);
    // Posts 1 to 6 are on the server already; the first poll notes them as seen without giving
    // them out, so it counts as empty and the marker follows.
    EXPECT_EQ(fresh->next(), nullptr);
    {
        std::lock_guard<std::mutex> lock(m);
        posts.push_back("7");
    }
    auto t = fresh->next();
    ASSERT_TRUE(t);
    EXPECT_EQ(as<Submission>(t)->id, "7");
    EXPECT_EQ(fresh->next(), nullptr);
}

TEST(Session, LiveStreamSkipsExistingUpdatesAndNamesItsThread) {
    std::mutex m;
    std::vector<std::string> updates = {"u1"};
    Env e;
    e.f.route("GET", "/live/th1", [&](const Request&) {
        std::lock_guard<std::mutex> lock(m);
        std::vector<std::string> out;
        for (auto it = updates.rbegin(); it != updates.rend(); ++it)
            out.push_back(R"({"kind":"LiveUpdate","data":{"id":")" + *it + R"(","name":"LiveUpdate_)" + *it +
                          R"(","body":"b )" + *it + R"("}})");
        return fake_reddit::json(listing_json(out, ""));
    });
    auto stream = e.s->live_stream("th1");
    // The update u1 was there before the stream began and is passed over, though no argument asks
    // for that: a live stream skips what exists by default.
    EXPECT_EQ(stream->next(), nullptr);
    {
        std::lock_guard<std::mutex> lock(m);
        updates.push_back("u2");
    }
    auto u = as<LiveUpdate>(stream->next());
    ASSERT_TRUE(u);
    EXPECT_EQ(u->body, "b u2");
    // The update's JSON does not say which thread it belongs to, so the stream fills it in; a
    // reader following several threads depends on it.
    EXPECT_EQ(u->thread_id, "th1");
    EXPECT_EQ(stream->next(), nullptr);
}

// Eight threads make 160 requests through one session, twice: once while no token has been fetched
// yet, and once after the shared token has stopped working.
TEST(Session, ManyThreadsShareOneSession) {
    // The number of the one token the server accepts at the moment; raising it to 2 makes tok1
    // stale for all threads together.
    std::atomic<int> valid{1};
    Env e;
    // The answer echoes the name from the path, and each request uses its own name, such as s3_17.
    // An answer handed to the wrong thread therefore shows as a mismatch.
    e.f.route("GET", "/r/{sub}/about", [&](const Request& r) {
        if (r.header("authorization") != "bearer tok" + std::to_string(valid.load()))
            return fake_reddit::json(401, R"({"message":"Unauthorized"})");
        return fake_reddit::json(R"({"kind":"t5","data":{"display_name":")" + r.path_params.at("sub") +
                                 R"(","subscribers":7}})");
    });
    constexpr int kThreads = 8, kEach = 20;
    std::atomic<int> ok{0};
    auto work = [&](int t) {
        for (int i = 0; i < kEach; ++i) {
            std::string name = "s" + std::to_string(t) + "_" + std::to_string(i);
            auto sub = e.s->subreddit(name).fetch();
            if (sub->display_name == name && sub->subscribers == 7) ++ok;
        }
    };
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
        for (auto& th : threads) th.join();
    }
    EXPECT_EQ(ok.load(), kThreads * kEach);
    EXPECT_EQ(e.tokens.load(), 1);  // one token for all

    // The token goes bad under everyone at once: one renewal serves them all.
    valid = 2;
    ok = 0;
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
        for (auto& th : threads) th.join();
    }
    EXPECT_EQ(ok.load(), kThreads * kEach);
    EXPECT_EQ(e.tokens.load(), 2);
}

// ---------------------------------------------------------------------------
// Answers that misbehave.

namespace {

// Strict UTF-8 check of the test's own (no overlong forms, no surrogates).
bool is_utf8(const std::string& s) {
    std::mbstate_t st{};
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 shifted right by 5 is 6, so two bytes; 0xE2 by 4 is
        // 14, so three; 0xF0 by 3 is 30, so four. A stray continuation byte such as 0x80 fits none
        // and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length is checked against the end of the string before any further byte is read, so
        // a character cut short is rejected without reading past it.
        if (n == 0 || i + n > s.size()) return false;
        // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and
        // 0x07 for four. For C3 A9 that leaves 3, and the loop makes (3 << 6) | 0x29, which is
        // 0xE9.
        unsigned cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // The smallest code point that needs each length, indexed by that length. C0 AF decodes to
        // 0x2F, which is below 0x80 and fits in one byte, so it is overlong and refused.
        static const unsigned min_of[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_of[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    (void)st;
    return true;
}

}  // namespace

TEST(Failures, TextsBecomeValidUtf8) {
    // U+FFFD, the replacement character, written out as its three UTF-8 bytes.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    // The number of replacements follows from how far the bytes could still have become a
    // character. E2 82 is a sound beginning and gives one; ED A0 can begin nothing valid, so ED,
    // A0 and 80 each give their own.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"cut \xC3", "cut " + r},                      // cut inside a character
        {"cut \xE2\x82", "cut " + r},                  // one replacement for one broken character
        {"\xE2\x82x", r + "x"},
        {"\xC0\xAF", r + r},                          // overlong
        {"\xED\xA0\x80", r + r + r},                  // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},          // above U+10FFFF
        {"\x80lone", r + "lone"},
        {std::string("a\0b", 3), "a" + r + "b"},       // NUL would end a C string
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
        // Checked with the test's own decoder as well, so the result does not rest on the expected
        // texts alone.
        EXPECT_TRUE(is_utf8(valid_utf8(c.in))) << c.in;
    }
    // A failure keeps its texts valid and its message never empty.
    NotFound f(404, "Not \xC3", "", "gone \xE2\x82");
    EXPECT_TRUE(is_utf8(f.what()));
    EXPECT_TRUE(is_utf8(f.reason()));
    EXPECT_TRUE(is_utf8(f.explanation()));
    EXPECT_NE(std::string(f.what()), "");
    // With no status, reason or explanation to quote, the failure still has to say something,
    // since its text may be all a user gets to see.
    EXPECT_NE(std::string(RequestFailed(0, "", "").what()), "");
}

TEST(SessionHostile, FailureTextsFromBrokenAnswersAreValidUtf8AndNeverEmpty) {
    Env e;
    // 59 bytes, then a two-byte character: the failure quotes the first 60.
    std::string head(59, 'a');
    e.f.route("GET", "/page", fake_reddit::html(200, head + "\xC3\xA9 and more"));
    try {
        e.s->get("/page");
        FAIL() << "no failure";
    } catch (const BadJson& f) {
        EXPECT_TRUE(is_utf8(f.what())) << f.what();
        EXPECT_NE(std::string(f.what()), "");
    }
    // Status lines written by hand: a reason phrase cut inside a character,
    // and none at all for a status without a standard one.
    const std::string cut_body = "{\"explanation\":\"caf\xC3\"}";
    const std::string answers[] = {
        "HTTP/1.1 400 Bad \xC3\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(cut_body.size()) + "\r\nConnection: close\r\n\r\n" + cut_body,
        "HTTP/1.1 499\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    };
    for (const auto& answer : answers) {
        loopback::RawServer raw(answer);
        Settings st = e.st;
        // Only the API base moves to the raw server; the token still comes from the fixture, so
        // the handwritten answer meets the request itself.
        st.oauth_base = "http://127.0.0.1:" + std::to_string(raw.port);
        auto s = Session::create(st, "refresh-secret-1");
        try {
            s->get_raw("/x");
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_GE(f.status(), 400) << f.what();
            EXPECT_TRUE(is_utf8(f.what())) << f.what();
            EXPECT_TRUE(is_utf8(f.reason())) << f.reason();
            EXPECT_TRUE(is_utf8(f.explanation())) << f.explanation();
            EXPECT_NE(std::string(f.what()), "");
        }
        // Drops the kept connections while this raw server still exists; the next round starts
        // another one.
        platform::http::close_connections();
    }
}

// The table fixes which part of a refusal is told: "explanation" before "reason", "reason" before
// "message". A message that merely repeats the status phrase, such as "Not Found" for 404, adds
// nothing and is left out, while "That name is taken" is kept. Several API errors are joined with
// a semicolon, and an HTML page gives no explanation.
TEST(SessionHostile, RefusalsKeepTheAnswersOwnExplanation) {
    Env e;
    struct Case {
        int status;
        std::string body;
        std::string explanation;
    };
    // Bodies as Reddit sends them.
    const Case cases[] = {
        {400, R"j({"fields": ["title"], "explanation": "this is too long (max: 50)", "message": "Bad Request", "reason": "TOO_LONG"})j",
         "this is too long (max: 50)"},
        {400, R"({"reason": "INVALID_PAGE_NAME", "message": "Bad Request"})", "INVALID_PAGE_NAME"},
        {403, R"({"reason": "private", "message": "Forbidden"})", "private"},
        {409, R"({"message": "That name is taken", "error": 409})", "That name is taken"},
        {400, R"({"json": {"errors": [["SUBREDDIT_NOEXIST", "that subreddit doesn't exist", "sr"], ["RATELIMIT", "you are doing that too much", "ratelimit"]]}})",
         "that subreddit doesn't exist; you are doing that too much"},
        {404, R"({"message": "Not Found", "error": 404})", ""},
        {400, "<html><body><h1>400 Bad request</h1></body></html>", ""},
    };
    for (const auto& c : cases) {
        e.f.route("POST", "/api/submit", fake_reddit::json(c.status, c.body));
        try {
            e.s->post_raw("/api/submit", {{"title", "t"}});
            ADD_FAILURE() << "no failure for " << c.body;
        } catch (const Failure& f) {
            EXPECT_EQ(f.status(), c.status);
            EXPECT_EQ(f.explanation(), c.explanation) << c.body;
            if (!c.explanation.empty()) {
                // The explanation must also be part of what(), so code that shows just the general
                // text still tells the user why.
                EXPECT_NE(std::string(f.what()).find(c.explanation), std::string::npos) << f.what();
            }
        }
    }
}

TEST(SessionHostile, TokenRequestsFollowNoRedirect) {
    Env e;
    Fixture other;  // another host: "localhost" instead of "127.0.0.1"
    // This host would hand out working tokens, so a client that followed the redirect would
    // succeed and the expected OAuth failure would not come.
    other.fallback([](const Request&) {
        return fake_reddit::json(R"({"access_token":"stolen","refresh_token":"stolen","expires_in":3600})");
    });
    loopback::RawServer ftp;
    const std::string targets[] = {
        "http://localhost:" + std::to_string(other.port()) + "/api/v1/access_token",
        "ftp://127.0.0.1:" + std::to_string(ftp.port) + "/token",
        "/api/v1/access_token/again",  // even on the same host: the form holds a secret
    };
    e.f.route("POST", "/api/v1/access_token/again", fake_reddit::json(R"({"access_token":"a","refresh_token":"r"})"));
    for (const auto& where : targets) {
        e.f.route("POST", "/api/v1/access_token", [where](const Request&) {
            // A 307 asks the client to send the same method and body again, so following it would
            // pass on the form with the code or the refresh token.
            Response r = fake_reddit::json(307, "{}");
            r.header("Location", where);
            return r;
        });
        EXPECT_THROW(exchange_code(e.st, "the-code"), OAuth) << where;
        // A fresh session for each target holds no token yet, so its first request has to go to
        // the redirecting token endpoint.
        auto s = Session::create(e.st, "refresh-secret-1");
        EXPECT_THROW(s->get_raw("/api/v1/me"), OAuth) << where;
    }
    // The thrown failures alone would not show whether something was sent first; these counts show
    // that none of the three targets received a request.
    EXPECT_EQ(other.request_count(), 0u);
    EXPECT_EQ(e.f.count("POST", "/api/v1/access_token/again"), 0u);
    EXPECT_FALSE(ftp.anybody_came());
}

TEST(SessionHostile, AnEndlessAnswerIsTooLarge) {
    Env e;
    loopback::StreamServer endless;
    Settings st = e.st;
    st.oauth_base = "http://127.0.0.1:" + std::to_string(endless.port);
    // The server would send a gigabyte.
    st.max_answer_bytes = 1u << 20;
    auto s = Session::create(st, "refresh-secret-1");
    try {
        s->get("/endless");
        FAIL() << "no failure";
    } catch (const TooLarge& f) {
        EXPECT_EQ(f.kind(), FailureKind::TooLarge);
        // The kind is the same as for a 413 answer, but the status is 0, because the session broke
        // off the answer itself and no server refused anything.
        EXPECT_EQ(f.status(), 0);
    }
    EXPECT_THROW(s->get_raw("/endless"), TooLarge);
    // The token endpoint is capped too.
    st.www_base = st.oauth_base;
    // Sends blocks of 65536 spaces until 16 MiB are out, 256 blocks and sixteen times the cap.
    // Returning false ends the sending, also when the client has gone and a write fails.
    endless.server.Post("/api/v1/access_token", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
            static const std::string block(65536, ' ');
            return offset < (16u << 20) && sink.write(block.data(), block.size());
        });
    });
    EXPECT_THROW(exchange_code(st, "code"), TooLarge);
}

TEST(SessionHostile, HostileRateLimitHeadersWaitAtMostTheLongestWait) {
    Env e;  // the longest wait is 300 ms here
    // A Retry-After far beyond what a clock can count: one retry after the longest wait.
    Response huge = fake_reddit::json(429, "{}");
    // That many seconds is over three thousand years. It has to be cut to the cap before it is
    // added to a clock's time, where it could overflow.
    huge.header("Retry-After", "99999999999");
    e.f.route_sequence("GET", "/retry", {huge, fake_reddit::json("{}")});
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(e.s->get_raw("/retry"), "{}");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
    EXPECT_EQ(e.f.count("GET", "/retry"), 2u);

    // An exhausted limit with a reset of 1e300 seconds: the next request waits the longest wait.
    for (const char* reset : {"1e300", "inf", "nan", "-5"}) {
        e.f.route("GET", "/first", [reset](const Request&) {
            Response r = fake_reddit::json("{}");
            r.header("x-ratelimit-remaining", "0");
            r.header("x-ratelimit-reset", reset);
            r.header("x-ratelimit-used", "600");
            return r;
        });
        e.f.route("GET", "/second", fake_reddit::json("{}"));
        e.s->get_raw("/first");
        t0 = std::chrono::steady_clock::now();
        e.s->get_raw("/second");
        auto waited = std::chrono::steady_clock::now() - t0;
        if (std::string(reset) == "1e300" || std::string(reset) == "inf") {
            EXPECT_GE(waited, 250ms) << reset;
        }
    }
}

// Calls whose result is thrown away or handed on as raw text still check that the answer is JSON.
// A block page sent with status 200 would otherwise pass for a vote that was counted.
TEST(SessionHostile, RawCallsRefuseAPageThatIsNotJsonAndPostTakesAnEmptyAnswer) {
    Env e;
    const std::string page = "<html><head><title>Blocked</title></head><body>whoa there, pardner!</body></html>";
    e.f.route("POST", "/api/vote", fake_reddit::html(200, page));
    e.f.route("GET", "/api/v1/me/prefs", fake_reddit::html(200, page));
    // Even a friendly "OK" is refused: it is neither JSON nor empty, and those are the two forms a
    // successful answer may take.
    e.f.route("DELETE", "/api/multi/user/me/m/feed/r/pics", fake_reddit::text(200, "OK"));
    EXPECT_THROW(e.s->vote("t3_abc", Vote::Up), BadJson);
    EXPECT_THROW(e.s->preferences(), BadJson);
    EXPECT_THROW(e.s->multireddit_remove("me", "feed", "pics"), BadJson);

    // Nothing to say is fine: 204, or a 200 with an empty body.
    e.f.route("POST", "/api/hide", fake_reddit::text(204, ""));
    e.f.route("POST", "/api/read_message", fake_reddit::json(200, ""));
    e.f.route("DELETE", "/api/multi/user/me/m/feed/r/pics", fake_reddit::text(204, ""));
    e.f.route("POST", "/api/morechildren", fake_reddit::text(204, ""));
    EXPECT_NO_THROW(e.s->hide("t3_abc"));
    EXPECT_NO_THROW(e.s->mark_read({"t4_a"}));
    EXPECT_NO_THROW(e.s->multireddit_remove("me", "feed", "pics"));
    // The parsed form of an empty answer is an empty list and not a failure, so callers can loop
    // over it without a special case.
    EXPECT_TRUE(e.s->post("/api/morechildren", {{"children", "a"}}).empty());
    EXPECT_TRUE(e.s->post("/api/hide", {{"id", "t3_abc"}}).empty());
}
