// Opening post links and reading comments quickly through a real Reddit
// session over HTTP against the loopback fake server.
#include <gtest/gtest.h>

#include <memory>

#include "core/wxg.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "tests/text/views/manual_timer.h"
#include "text/link_menu.h"
#include "text/quick_comments.h"
#include "tools/fake-reddit/fixture.h"

namespace {

using fake_reddit::Request;

// Runs the link opening and quick comment code on a real session whose HTTP requests go to a local
// fake server. The helpers at the top build the JSON replies, Server connects a session to the
// fixture, and each test adds the routes it needs before it acts. Results are checked at both
// ends: what was shown, spoken or sent to the browser, and which requests the server received.
std::string post_json(const std::string& id) {
    return R"({"kind":"t3","data":{"id":")" + id + R"(","name":"t3_)" + id +
           R"(","title":"Post","author":"ann","subreddit":"test","num_comments":2}})";
}
// The children are pasted in as ready JSON, so several must already be joined by commas; an empty
// string gives a listing with no entries.
std::string listing(const std::string& children) {
    return R"({"kind":"Listing","data":{"after":null,"before":null,"children":[)" + children + "]}}";
}
std::string comment_json(const std::string& id, const std::string& author) {
    return R"({"kind":"t1","data":{"id":")" + id + R"(","name":"t1_)" + id + R"(","author":")" + author +
           R"(","body":"hello from )" + author + R"(","subreddit":"test","parent_id":"t3_abc123","replies":""}})";
}

struct Server {
    // Declared before session, so the session is destroyed first and the server outlives it.
    fake_reddit::Fixture f;
    std::shared_ptr<reddit::Session> session;
    Server() {
        f.route("POST", "/api/v1/access_token",
                fake_reddit::json(R"({"access_token":"t","token_type":"bearer","expires_in":3600,"scope":"*"})"));
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "views-test/1.0";
        // Both bases point at the fixture, so token requests and API calls reach the same fake
        // server.
        st.www_base = f.base_url();
        st.oauth_base = f.base_url();
        st.timeout_ms = 10000;
        session = reddit::Session::create(st, "refresh");
    }
    // The destructor body runs before the members are destroyed, so the connections are closed
    // while the fixture still exists.
    ~Server() { platform::http::close_connections(); }
};

// The fake server answers on threads of its own: what its handlers saw is read
// back from the fixture's record of requests, which has its own lock.
std::vector<std::string> ids_asked(const fake_reddit::Fixture& f) {
    std::vector<std::string> out;
    for (const auto& r : f.requests("GET", "/api/info")) out.push_back(r.query_param("id"));
    return out;
}

TEST(RedditServices, PostLinksAreLookedUpByFullname) {
    Server s;
    s.f.route("GET", "/api/info", [](const Request& r) {
        if (r.query_param("id") == "t3_abc123") return fake_reddit::json(listing(post_json("abc123")));
        // An unknown id gets a successful reply with an empty listing, not an error; the lookup
        // must treat that as no post.
        return fake_reddit::json(listing(""));
    });
    auto& shell = platform::install_recording_shell();
    // The callback below holds this list by reference, so it must outlive services.
    std::vector<std::string> shown;
    auto services = text::session_link_services(s.session, [&](const std::shared_ptr<const reddit::Submission>& p) {
        shown.push_back(p->id);
        return true;
    });
    EXPECT_EQ(text::open_link("https://www.reddit.com/r/test/comments/abc123/t/?ctx=1", services),
              text::LinkOpened::InProgram);
    EXPECT_EQ(shown, std::vector<std::string>{"abc123"});
    EXPECT_EQ(text::open_link("https://redd.it/zzz999", services), text::LinkOpened::InBrowser);
    // The id taken from the link is sent with "t3_" in front, in one request for each link.
    EXPECT_EQ(ids_asked(s.f), (std::vector<std::string>{"t3_abc123", "t3_zzz999"}));
    EXPECT_EQ(shell.links(), std::vector<std::string>{"https://redd.it/zzz999"});

    // A failing service still ends in the browser.
    s.f.route("GET", "/api/info", fake_reddit::json(500, "{}"));
    // This id opened in the program earlier, so the browser result also shows that the first
    // answer is not reused.
    EXPECT_EQ(text::open_link("https://redd.it/abc123", services), text::LinkOpened::InBrowser);
}

TEST(RedditServices, QuickCommentsReadThePostsComments) {
    Server s;
    s.f.route("GET", "/comments/abc123", [](const Request&) {
        // The reply is an array of two listings, the post first and its comments second; the view
        // must read its comments from the second.
        return fake_reddit::json("[" + listing(post_json("abc123")) + "," +
                                 listing(comment_json("c1", "bob") + "," + comment_json("c2", "cy")) + "]");
    });
    auto& speech = platform::install_recording_speech();
    core::g.doomscroll = true;
    auto post = std::make_shared<reddit::Submission>();
    post->id = "abc123";
    text::ScrollingMode::Hooks hooks;
    hooks.get_sub = [&]() -> text::ScrollingMode::Post { return post; };
    text::ScrollingMode scrolling(std::make_unique<ManualTimer>(std::make_shared<ManualTimerState>()), hooks);
    text::QuickComments view(scrolling, text::QuickComments::session_fetch(s.session));
    EXPECT_FALSE(view.commentviews(text::Arrow::Right, true));
    EXPECT_TRUE(view.commentviews(text::Arrow::Down, true));
    EXPECT_EQ(speech.texts(), (std::vector<std::string>{"bob - hello from bob", "cy - hello from cy"}));
    // Two moves but one request: Down uses the comments that Right has read.
    EXPECT_EQ(s.f.count("GET", "/comments/abc123"), 1u);
    // There is no fixture here to reset the global flag, so the test does it for those that
    // follow.
    core::g.doomscroll = false;
}

}  // namespace
