// Share links ("https://www.reddit.com/r/sub/s/AbCdEf") open their post on
// the post screen: Reddit's web host answers the link with the post's
// address, from which the post is fetched. Over real HTTP against loopback
// servers: a scripted one and one serving recorded Reddit traffic.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/recorders.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/link_menu.h"
#include "tools/fake-reddit/fixture.h"

namespace {

using fake_reddit::Request;

std::string post_listing(const std::string& id) {
    return R"({"kind":"Listing","data":{"after":null,"before":null,"children":[{"kind":"t3","data":{"id":")" + id +
           R"(","name":"t3_)" + id + R"(","title":"Post","author":"ann","subreddit":"sub","num_comments":0}}]}})";
}

std::shared_ptr<reddit::Session> session_on(const fake_reddit::Fixture& f) {
    reddit::Settings st;
    st.client_id = "cid";
    st.user_agent = "share-test/1.0";
    st.www_base = st.oauth_base = f.base_url();
    st.timeout_ms = 10000;
    return reddit::Session::create(st, "refresh");
}

struct Opened {
    std::vector<std::string> shown;
    platform::RecordingShell* shell = &platform::install_recording_shell();
    text::LinkServices services(const std::shared_ptr<reddit::Session>& s) {
        return text::session_link_services(s, [this](const std::shared_ptr<const reddit::Submission>& p) {
            shown.push_back(p->id);
            return true;
        });
    }
};

TEST(ShareLinks, OpenThePostTheyLeadTo) {
    fake_reddit::Fixture f;
    f.route("POST", "/api/v1/access_token",
            fake_reddit::json(R"({"access_token":"t","token_type":"bearer","expires_in":3600,"scope":"*"})"));
    f.route("GET", "/r/sub/s/AbCdEf", [](const Request&) {
        fake_reddit::Response r = fake_reddit::html(301, "<a href=\"...\">moved</a>");
        r.header("Location", "https://www.reddit.com/r/sub/comments/abc123/a_title/?share_id=x&utm_source=share");
        return r;
    });
    f.route("GET", "/r/sub/s/Gone", fake_reddit::not_found());
    f.route("GET", "/api/info", [](const Request&) {
        return fake_reddit::json(post_listing("abc123"));
    });
    auto session = session_on(f);
    Opened o;
    auto services = o.services(session);

    struct Case {
        std::string link;
        text::LinkOpened how;
    };
    const Case cases[] = {
        // On Reddit's host (asked through the session's web host) and on the session's own host.
        {"https://www.reddit.com/r/sub/s/AbCdEf", text::LinkOpened::InProgram},
        {f.base_url() + "/r/sub/s/AbCdEf?utm_medium=ios_app", text::LinkOpened::InProgram},
        {"/r/sub/s/AbCdEf", text::LinkOpened::InProgram},
        // A share link that leads nowhere, or is not Reddit's, goes to the browser.
        {"https://www.reddit.com/r/sub/s/Gone", text::LinkOpened::InBrowser},
        {"https://example.com/r/sub/s/AbCdEf", text::LinkOpened::InBrowser},
    };
    for (const auto& c : cases) EXPECT_EQ(text::open_link(c.link, services), c.how) << c.link;
    EXPECT_EQ(o.shown, (std::vector<std::string>{"abc123", "abc123", "abc123"}));
    // Read from the fixture's record: its handlers run on threads of their own.
    std::vector<std::string> asked;
    for (const auto& r : f.requests("GET", "/api/info")) asked.push_back(r.query_param("id"));
    EXPECT_EQ(asked, (std::vector<std::string>{"t3_abc123", "t3_abc123", "t3_abc123"}))
        << "the share id is never taken for a post id";
    EXPECT_EQ(o.shell->links(),
              (std::vector<std::string>{"https://www.reddit.com/r/sub/s/Gone", "https://example.com/r/sub/s/AbCdEf"}));
    EXPECT_EQ(f.count("GET", "/r/sub/s/AbCdEf"), 3u) << "the other host was not asked";
    for (const auto& r : f.requests("GET", "/r/sub/s/AbCdEf"))
        EXPECT_FALSE(r.has_header("authorization")) << "no token goes with a web address";
    platform::http::close_connections();
}

TEST(ShareLinks, RecordedAnswersOfReddit) {
    const std::string dir = fake_reddit::Cassette::directory(QUELMO_CASSETTES_DIR);
    if (dir.empty()) GTEST_SKIP() << "recorded traffic not present";
    fake_reddit::Fixture f;
    auto recorded = fake_reddit::Cassette::load(dir + "/TestSubmission.test_resolve_from_share_url.json");
    recorded.add(fake_reddit::Cassette::load(dir + "/TestSubmission.test_resolve_from_share_url__invalid_url.json"));
    recorded.add(fake_reddit::Cassette::load(dir + "/TestComment.test_resolve_from_share_url.json"));
    recorded.serve(f);
    auto session = session_on(f);

    // A share link of a post and one of a comment: both lead to the post.
    EXPECT_EQ(text::resolve_share_link(*session, "https://www.reddit.com/r/redditdev/s/WNauetbiNG"), "2gmzqe");
    EXPECT_EQ(text::resolve_share_link(*session, "https://www.reddit.com/r/redditdev/s/nGnQE1QkLC"), "2gmzqe");
    // Without a share id the answer leads to the same kind of address: no post.
    EXPECT_EQ(text::resolve_share_link(*session, "https://reddit.com/r/space/s/"), std::nullopt);
    platform::http::close_connections();
}

}  // namespace
