// The HTTP client against a loopback server.
#include <gtest/gtest.h>

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/http.h"
#include "tests/reddit/client/loopback.h"
#include "tools/fake-reddit/fixture.h"

namespace http = platform::http;
using fake_reddit::Fixture;
using fake_reddit::Request;
using fake_reddit::Response;

TEST(Http, GetPostFormHeadersAndBasicAuth) {
    Fixture f;
    // The handlers echo what reached them, so a single body comparison checks the sent headers and
    // the decoded parameters together. The %20 in the query must arrive as a space.
    f.route("GET", "/hello", [](const Request& r) {
        Response a = fake_reddit::text(200, "hi " + r.header("x-test") + " " + r.query_param("q"));
        a.header("X-Answer", "yes");
        return a;
    });
    f.route("POST", "/form", [](const Request& r) {
        return fake_reddit::text(201, r.form_param("a") + "|" + r.form_param("b") + "|" + r.header("authorization") +
                                          "|" + r.header("user-agent"));
    });
    auto r = http::get(f.base_url() + "/hello?q=x%20y", {{"X-Test", "abc"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.reason, "OK");
    EXPECT_EQ(r.body, "hi abc x y");
    EXPECT_EQ(r.header("x-answer"), "yes");  // case-insensitive
    EXPECT_TRUE(r.has_header("X-ANSWER"));
    // A missing header reads as an empty string; has_header() is the way to ask whether it was
    // there.
    EXPECT_EQ(r.header("missing"), "");

    http::Request req;
    req.method = "POST";
    req.url = f.base_url() + "/form";
    // The values hold characters that have a meaning in a form body. Sent unescaped, "1 & 2" would
    // be cut at the ampersand and "é=ü" would carry a second equals sign.
    req.form = {{"a", "1 & 2"}, {"b", "é=ü"}};
    req.basic_auth = std::make_pair(std::string("id"), std::string("secret"));
    req.user_agent = "agent/1";
    auto p = http::perform(req);
    EXPECT_EQ(p.status, 201);
    EXPECT_EQ(p.reason, "Created");
    // "id:secret" in base64
    EXPECT_EQ(p.body, "1 & 2|é=ü|Basic aWQ6c2VjcmV0|agent/1");
    http::close_connections();
}

TEST(Http, MultipartFormCarriesFieldsAndFileBytes) {
    httplib::Server server;
    // The answer has one letter per check: m for the multipart type, f for the text field, b for
    // the file. A dash in its place shows which part went wrong, so "m-b" would point at the
    // field.
    server.Post("/upload", [&](const httplib::Request& r, httplib::Response& res) {
        std::string out = r.is_multipart_form_data() ? "m" : "-";
        out += r.has_file("note") && r.get_file_value("note").content == "hello" ? "f" : "-";
        // The length is given to std::string because the bytes begin with a NUL; built from the
        // bare literal, the string would be empty and the comparison would test nothing.
        bool file = r.has_file("image") && r.get_file_value("image").filename == "a.jpg" &&
                    r.get_file_value("image").content == std::string("\x00\xff\x10", 3) &&
                    r.get_file_value("image").content_type == "image/jpeg";
        out += file ? "b" : "-";
        res.set_content(out, "text/plain");
    });
    // Binding before the thread starts makes the port known here, and the wait below keeps the
    // request and the later stop() from coming before the server runs.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http::Request req;
    req.method = "POST";
    req.url = "http://127.0.0.1:" + std::to_string(port) + "/upload";
    req.form = {{"note", "hello"}};
    req.files.push_back({"image", "a.jpg", "image/jpeg", std::string("\x00\xff\x10", 3)});
    EXPECT_EQ(http::perform(req).body, "mfb");
    // The client lets go of its connections first: an httplib worker may otherwise sit on a
    // kept-alive one, and the join below returns only when the listening call has ended.
    http::close_connections();
    server.stop();
    t.join();
    http::close_connections();
}

TEST(Http, RedirectsAreFollowedAndStatusesAreAnswers) {
    Fixture f;
    f.route("GET", "/old", [](const Request&) {
        Response r = fake_reddit::text(302, "");
        r.header("Location", "/new");
        return r;
    });
    f.route("GET", "/new", fake_reddit::text(200, "here"));
    auto r = http::get(f.base_url() + "/old");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "here");
    // The answer carries the final address, with the relative Location resolved against the URL
    // that was asked.
    EXPECT_EQ(r.url, f.base_url() + "/new");
    // A 404 comes back as an ordinary answer; perform and get throw only when there is no usable
    // answer, as the next test shows.
    EXPECT_EQ(http::get(f.base_url() + "/nothing").status, 404);
    http::close_connections();
}

TEST(Http, NoAnswerIsAFailureOfTheRightKind) {
    Fixture f;
    f.route("GET", "/slow", fake_reddit::delayed(fake_reddit::text(200, "late"), std::chrono::milliseconds(3000)));
    f.route("GET", "/drop", fake_reddit::dropped());
    http::Request req;
    req.url = f.base_url() + "/slow";
    // A tenth of the server's delay of 3,000 ms, so the timeout comes well before the late answer
    // on a slow machine too.
    req.timeout_ms = 300;
    try {
        http::perform(req);
        // FAIL() records the failure and returns from the test instead of throwing, so the catch
        // below cannot swallow it.
        FAIL() << "no failure";
    } catch (const http::Failure& e) {
        EXPECT_EQ(e.kind(), http::Error::Timeout);
    }
    try {
        http::get(f.base_url() + "/drop");
        FAIL() << "no failure";
    } catch (const http::Failure& e) {
        EXPECT_EQ(e.kind(), http::Error::Network);
    }
    // TLS spoken to a plain HTTP server fails in the handshake.
    std::string tls_url = "https://127.0.0.1:" + std::to_string(f.port()) + "/x";
    try {
        http::get(tls_url);
        FAIL() << "no failure";
    } catch (const http::Failure& e) {
        EXPECT_EQ(e.kind(), http::Error::Tls);
    }
    http::close_connections();
}

TEST(Http, StreamedGetDeliversMegabyteChunksAndCanBeCancelled) {
    // Before the fixture: its threads read it until the fixture has stopped.
    std::string big(2 * http::kChunkSize + 12345, 'x');
    // Marks every 997th byte with a changing letter (i = 0 gives 'a', i = 997 gives 'j'), so
    // chunks lost, repeated or swapped would show in the comparison with big.
    for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + (i % 26));
    Fixture f;
    f.route("GET", "/file", [&](const Request&) { return fake_reddit::text(200, big, "application/octet-stream"); });
    http::Request req;
    req.url = f.base_url() + "/file";
    std::string got;
    std::vector<size_t> sizes;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    auto r = http::stream_get(
        req,
        [&](std::string_view c) {
            got.append(c);
            sizes.push_back(c.size());
            return true;
        },
        [&](uint64_t total, uint64_t done) {
            progress.emplace_back(total, done);
            return true;
        });
    EXPECT_EQ(r.status, 200);
    // The bytes went to the chunk callback; a streamed answer leaves its body empty.
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(got, big);
    // Two full chunks and the remaining 12,345 bytes: the client collects network reads into whole
    // chunks, and only the last one may be shorter.
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], http::kChunkSize);
    EXPECT_EQ(sizes[1], http::kChunkSize);
    EXPECT_EQ(sizes[2], 12345u);
    // Progress is reported once per chunk here, and the last report has total and done both equal
    // to the full size.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.back().first, big.size());
    EXPECT_EQ(progress.back().second, big.size());

    int calls = 0;
    try {
        // The first progress call makes calls 1, and 1 < 1 is false, so the transfer is refused at
        // once. The count checked below shows that a refusal is not followed by another question.
        http::stream_get(req, [](std::string_view) { return true; }, [&](uint64_t, uint64_t) { return ++calls < 1; });
        FAIL() << "not cancelled";
    } catch (const http::Failure& e) {
        EXPECT_EQ(e.kind(), http::Error::Cancelled);
    }
    EXPECT_EQ(calls, 1);
    http::close_connections();
}

TEST(Http, EncodingKeepsUnreservedCharacters) {
    // A space becomes %20 rather than a plus, and é is escaped as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(http::url_encode("a-b_c.d~e f/g?&=é"), "a-b_c.d~e%20f%2Fg%3F%26%3D%C3%A9");
    // The plus inside a value turns into %2B, since a form reader would take a bare one for a
    // space. An empty value keeps its equals sign.
    EXPECT_EQ(http::form_encode({{"a b", "1+1"}, {"c", ""}}), "a%20b=1%2B1&c=");
}

// ---------------------------------------------------------------------------
// Answers that misbehave.

namespace {

// Runs a request that must fail, and gives the failure's kind.
http::Error failure_kind(const std::function<void()>& request) {
    // Only http::Failure is caught; any other exception travels on to the test framework and fails
    // the test there.
    try {
        request();
    } catch (const http::Failure& f) {
        return f.kind();
    }
    // ADD_FAILURE() instead of FAIL(), because the latter returns without a value. The kind
    // returned next is just a filler, as the test has failed by then.
    ADD_FAILURE() << "no failure";
    return http::Error::Invalid;
}

}  // namespace

TEST(HttpRedirects, FollowedOnlyToTheSameHostAndSchemeAndNeverWithASecret) {
    Fixture f;
    Fixture other;  // another host: reached as "localhost" instead of "127.0.0.1"
    // Answers any path, so a redirect wrongly followed would show twice: as status 200 in the
    // caller's answer and in this fixture's request count.
    other.fallback([](const Request&) { return fake_reddit::text(200, "stolen"); });
    loopback::RawServer ftp;  // only notes whether anybody connects
    auto to = [&](int status, std::string where) {
        Response r = fake_reddit::text(status, "moved");
        r.header("Location", std::move(where));
        return r;
    };
    const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/x";
    f.route("GET", "/same", to(302, "/here"));
    // Takes any method and echoes it with the body, which tells a repeated POST ("POST b=1") from
    // one turned into a GET ("GET " with nothing after it).
    f.route("*", "/here", [](const Request& r) { return fake_reddit::text(200, r.method + " " + r.body); });
    f.route("GET", "/cross", to(302, elsewhere));
    f.route("POST", "/cross307", to(307, elsewhere));
    f.route("GET", "/ftp", to(302, "ftp://127.0.0.1:" + std::to_string(ftp.port) + "/file"));
    // Host and port stay the same and only the scheme differs, so this case tests the scheme rule
    // alone.
    f.route("GET", "/tls", to(302, "https://127.0.0.1:" + std::to_string(f.port()) + "/here"));
    f.route("POST", "/keep", to(307, "/here"));
    f.route("POST", "/see", to(303, "/here"));

    struct Case {
        std::string what;
        http::Request req;
        int status;        // of the answer the caller gets
        std::string body;  // of that answer
    };
    auto make = [&](std::string method, std::string path, std::string body = {}) {
        http::Request r;
        r.method = std::move(method);
        r.url = f.base_url() + path;
        r.body = std::move(body);
        if (!r.body.empty()) r.content_type = "text/plain";
        return r;
    };
    std::vector<Case> cases = {
        {"same host", make("GET", "/same"), 200, "GET "},
        {"307 keeps the method and body", make("POST", "/keep", "b=1"), 200, "POST b=1"},
        {"303 turns into a GET", make("POST", "/see", "b=1"), 200, "GET "},
        {"another host", make("GET", "/cross"), 302, ""},
        {"another host, 307 with a body", make("POST", "/cross307", "code=secret"), 307, ""},
        {"ftp", make("GET", "/ftp"), 302, ""},
        {"http to https", make("GET", "/tls"), 302, ""},
    };
    // The first case follows the same path without a header and gets 200. The Authorization header
    // is the sole difference, so it is what must stop the redirect here.
    Case bearer{"bearer token", make("GET", "/same"), 302, ""};
    bearer.req.headers = {{"Authorization", "bearer tok"}};
    cases.push_back(bearer);
    // The same pairing for a login: /keep is followed with a plain body above, but with basic auth
    // the 307 itself must come back.
    Case basic{"basic auth", make("POST", "/keep", "refresh_token=r"), 307, ""};
    basic.req.basic_auth = std::make_pair(std::string("id"), std::string("secret"));
    cases.push_back(basic);
    for (const auto& c : cases) {
        auto r = http::perform(c.req);
        EXPECT_EQ(r.status, c.status) << c.what;
        // Bodies are compared only for followed redirects. An unfollowed one still carries the
        // fixture's "moved", which the empty body in the table does not describe.
        if (c.status == 200) {
            EXPECT_EQ(r.body, c.body) << c.what;
        }
    }
    // Checked from the receiving side as well: a request sent there would be counted even if the
    // client had thrown its answer away.
    EXPECT_EQ(other.request_count(), 0u);
    EXPECT_FALSE(ftp.anybody_came());
    http::close_connections();
}

TEST(HttpLimits, AnswerBodiesAreCappedStreamedOrNot) {
    loopback::StreamServer s;
    // 3 MiB with the length known up front, whereas /endless is chunked and never says how long it
    // is. The cap has to hold for both.
    s.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(3u << 20, 'x'), "application/octet-stream");  // announced with its length
    });
    http::Request req;
    req.url = s.url("/endless");
    req.max_body_bytes = 1u << 20;
    EXPECT_EQ(failure_kind([&] { http::perform(req); }), http::Error::TooLarge);
    std::uint64_t streamed = 0;
    EXPECT_EQ(failure_kind([&] {
                  // The callback accepts every chunk, so nothing but the cap can end the transfer.
                  http::stream_get(req, [&](std::string_view c) {
                      streamed += c.size();
                      return true;
                  });
              }),
              http::Error::TooLarge);
    // The limit covers what is handed on, not just the final verdict: the callback must not see
    // bytes beyond the cap before the failure is raised.
    EXPECT_LE(streamed, req.max_body_bytes);
    req.url = s.url("/big");
    EXPECT_EQ(failure_kind([&] { http::perform(req); }), http::Error::TooLarge);
    // An answer within the cap is whole.
    req.max_body_bytes = 4u << 20;
    EXPECT_EQ(http::perform(req).body.size(), 3u << 20);
    http::close_connections();
}

TEST(HttpLimits, ATricklingAnswerStallsOrIsCancelledWhileNoChunkArrives) {
    loopback::StreamServer s;
    // 10 bytes a second against a floor of 100 bytes a second for one second.
    http::Request slow;
    slow.url = s.url("/trickle");
    slow.timeout_ms = 0;
    slow.low_speed_bytes = 100;
    slow.low_speed_seconds = 1;
    // Left to itself the body would take 1,000 times 100 ms, about 100 seconds. The low-speed
    // floor has to end it, and that counts as a timeout.
    EXPECT_EQ(failure_kind([&] { http::stream_get(slow, [](std::string_view) { return true; }); }),
              http::Error::Timeout);

    // Cancelled at the third time it is asked, long before a chunk is full.
    http::Request cancel;
    cancel.url = s.url("/trickle");
    cancel.timeout_ms = 0;
    int asked = 0;
    // Says no twice and yes from the third call on. Reaching three proves that the client keeps
    // asking while data merely trickles in.
    cancel.cancelled = [&] { return ++asked >= 3; };
    bool chunk = false;
    EXPECT_EQ(failure_kind([&] {
                  http::stream_get(cancel, [&](std::string_view) {
                      chunk = true;
                      return true;
                  });
              }),
              http::Error::Cancelled);
    // Still false, so the cancellation came from the polling itself and not from a chunk being
    // delivered; the few bytes received are not handed over.
    EXPECT_FALSE(chunk);
    http::close_connections();
}
