// The failure box for what the Reddit client met on real HTTP, against a
// loopback stand-in for the service.
#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/http.h"
#include "reddit/session.h"
#include "test_support.h"

namespace {

class ServerFailureBox : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        core::install_random_index([](int) { return 0; });
        core::install_error_reporter([this](const std::string& r) { reports.push_back(r); });
        core::g.log_ok = true;
        core::g.log_asked = true;
        core::g.msp = false;
        server.Post("/api/v1/access_token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token": "access-token-0042", "expires_in": 3600, "scope": "*"})",
                            "application/json");
        });
        server.Post("/api/submit", [](const httplib::Request&, httplib::Response& res) {
            res.status = 400;
            res.set_content(R"({"json": {"errors": [["SUBREDDIT_NOEXIST", "that subreddit doesn't exist", "sr"]]}})",
                            "application/json");
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { server.listen_after_bind(); });
        // The socket listens from bind_to_any_port on: a request made before
        // the thread accepts it waits in the queue.
    }
    void TearDown() override {
        server.stop();
        serving.join();
        platform::http::close_connections();
        CoreTest::TearDown();
    }

    httplib::Server server;
    std::thread serving;
    int port = 0;
    std::vector<std::string> reports;
};

// A refusal's explanation reaches the box through the client's own path,
// and the access token the session used never does.
TEST_F(ServerFailureBox, ShowsTheRefusalsOwnWords) {
    reddit::Settings s;
    s.client_id = "cid";
    s.user_agent = "quelmo-test/1.0";
    s.www_base = s.oauth_base = "http://127.0.0.1:" + std::to_string(port);
    auto session = reddit::Session::create(s, "refresh-token-0042");
    core::remember_secret("access-token-0042");
    try {
        session->post_raw("/api/submit", {{"sr", "nosuchplace"}, {"title", "t"}});
        FAIL() << "the refusal was taken for success";
    } catch (...) {
        core::send_error2(std::current_exception(), "Could not post.");
    }
    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, std::string("Could not post. Extra information: Bad request. Bad Request(400)"
                                            "(that subreddit doesn't exist)") +
                                    core::kSentSentence);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("that subreddit doesn't exist"), std::string::npos);
    for (const auto& text : {shown[0].message, reports[0]}) {
        EXPECT_EQ(text.find("access-token-0042"), std::string::npos);
        EXPECT_EQ(text.find("refresh-token-0042"), std::string::npos);
    }
}

}  // namespace
