// The three jobs over the Reddit client against the fake Reddit server on a
// loopback port: first batches, then the items the server makes as its
// clock moves on.
#include "tests/home/logic/stream_fixture.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/http.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

namespace {

class ServerStreams : public hometest::StreamJobTest {
protected:
    void SetUp() override {
        StreamJobTest::SetUp();
        home::install_live_title_lookup({});  // the session names the threads
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        st.www_base = st.oauth_base = server.base_url();
        st.max_stream_wait = std::chrono::milliseconds(50);
        session = reddit::Session::create(st, server.refresh_token());
        g.reddit = session;
    }
    void TearDown() override {
        g.reddit.reset();
        session.reset();
        platform::http::close_connections();
        StreamJobTest::TearDown();
    }
    static std::size_t count_prefix(const std::vector<std::string>& l, const std::string& prefix) {
        std::size_t n = 0;
        for (const auto& s : l) n += s.rfind(prefix, 0) == 0;
        return n;
    }

    // The world's clock is moved by hand: with new items only every hour of
    // wall-clock time, a slow run (a sanitizer build on a busy machine) sees
    // no more items than the test makes.
    fake_reddit::Server server{[] {
        fake_reddit::ServerOptions o;
        o.interval_seconds = 3600;
        return o;
    }()};
    std::shared_ptr<reddit::Session> session;
};

TEST_F(ServerStreams, FirstBatchesThenNewItemsWithTheirSoundsAndToasts) {
    auto& world = server.world();
    const auto live_ids = world.live_thread_ids();
    ASSERT_FALSE(live_ids.empty());
    g.livethreads = {live_ids[0]};
    g.streamthreads = {std::shared_ptr<reddit::Stream>(session->live_stream(live_ids[0], -1, true))};

    auto feed = core::JobArgs::stream_pair(
        std::shared_ptr<reddit::Stream>(session->multireddit_stream(world.options().username, world.feed_multi_name())));
    auto inbox = core::JobArgs::stream_pair(std::shared_ptr<reddit::Stream>(session->inbox_stream()));
    auto friends = core::JobArgs::stream_pair(std::shared_ptr<reddit::Stream>(session->subreddit_stream("friends")));
    int recounts = 0;

    feed = home::run_stream(feed);
    inbox = home::run_inbox(inbox, [&] { ++recounts; });
    friends = home::run_friends_stream(friends);
    const std::size_t first = waiting().size();
    EXPECT_GT(first, 0u);
    for (int f : flags()) EXPECT_EQ(f, 0);
    EXPECT_EQ(count_prefix(lines(), "Comment on thread "), 0u) << "update streams skip what exists";
    EXPECT_EQ(recounts, 1);

    core::boxes[1].clear();
    audio->clear();
    notes->clear();
    world.advance(std::chrono::seconds(world.options().interval_seconds));

    feed = home::run_stream(feed);
    inbox = home::run_inbox(inbox, [&] { ++recounts; });
    friends = home::run_friends_stream(friends);

    const auto l = lines();
    // One new feed post, one friend's post, one inbox item, one live update.
    EXPECT_EQ(l.size(), 4u) << ::testing::PrintToString(l);
    EXPECT_EQ(count_prefix(l, "Comment on thread "), 1u);
    // The update is named by its thread's title, as the service gives it
    // from /live/{id}/about, never by the thread's id.
    const auto about = world.live_about(live_ids[0]);
    ASSERT_TRUE(about);
    const std::string live_title = nlohmann::json::parse(*about).at("data").at("title").get<std::string>();
    ASSERT_FALSE(live_title.empty());
    ASSERT_NE(live_title, live_ids[0]);
    EXPECT_EQ(count_prefix(l, "Comment on thread " + live_title + ": "), 1u) << ::testing::PrintToString(l);
    EXPECT_EQ(count_prefix(l, "quelmo4reddit, "), 1u);
    EXPECT_EQ(count_prefix(l, "accessibility, "), 1u);
    EXPECT_EQ(count_prefix(l, "Message from ") + count_prefix(l, "Comment on ") - 1, 1u);
    for (int f : flags()) EXPECT_EQ(f, 1);
    EXPECT_EQ(recounts, 2);

    std::vector<std::string> titles;
    for (const auto& n : notes->notes()) titles.push_back(n.title);
    EXPECT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], "New comment");  // the live update, before the feed
    EXPECT_EQ(titles[1], "New Post");
    EXPECT_TRUE(titles[2] == "New Message" || titles[2] == "New comment") << titles[2];
    EXPECT_EQ(titles[3], "New Post by a friend");
    EXPECT_EQ(sounds().size(), 4u);

    // Nothing more until the clock moves again.
    core::boxes[1].clear();
    feed = home::run_stream(feed);
    inbox = home::run_inbox(inbox, {});
    friends = home::run_friends_stream(friends);
    EXPECT_TRUE(waiting().empty()) << ::testing::PrintToString(lines());
}

}  // namespace
