// End to end: the scheduler runs the three stream jobs against the fake
// Reddit server, and what its streams make appears in the stream list,
// spoken, with sounds and toasts, and the inbox row counted.
#include "tests/home/gui/home_fixture.h"

#include <chrono>

#include "core/wxg.h"
#include "tools/fake-reddit/data.h"

namespace {

std::size_t starting_with(const std::vector<std::string>& l, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& s : l) n += s.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(HomeGuiTest, NewItemsOfTheFakeServersStreamsReachTheStreamList) {
    auto& world = server->world();
    const auto live = world.live_thread_ids();
    ASSERT_FALSE(live.empty());
    g.livethreads = {live[0]};
    g.streamthreads = {std::shared_ptr<reddit::Stream>(session->live_stream(live[0], -1, true))};
    g.speaksome = 2;
    g.streamorder = 1;

    Mywin* w = open_home();
    activate(w);
    core::JobTable table;
    std::atomic<int> stop{0};
    double clock = 1000;
    queue_stream_jobs(table, clock);
    int handed = 0;
    core::Scheduler scheduler(table, core::boxes[1], stop,
                              {[&] { return clock; }, [](double) {},
                               [](std::function<void()> f) { wxTheApp->CallAfter(std::move(f)); },
                               [w, &handed] {
                                   ++handed;
                                   w->handle_stream();
                               }});

    // The first cycle: each stream's first batch, shown but not spoken.
    ASSERT_TRUE(scheduler.run_cycle());
    ASSERT_TRUE(guitest::pump_until([&] { return handed == 1; }));
    const long first = w->stream->GetItemCount();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(speech->texts().empty()) << "first batches are silent in speech mode 2";
    EXPECT_EQ(core::boxes[1].size(), 0u);
    const std::string inbox_row = "Inbox, " + std::to_string(std::min(world.unread_count(), 100));
    ASSERT_TRUE(guitest::pump_until([&] { return w->homelist->GetItemText(1) == inbox_row; }))
        << w->homelist->GetItemText(1);

    // The server's clock moves on: one new item in each stream.
    audio->clear();
    notes->clear();
    world.advance(std::chrono::seconds(world.options().interval_seconds));
    clock += 30;
    ASSERT_TRUE(scheduler.run_cycle());
    ASSERT_TRUE(guitest::pump_until([&] { return handed == 2; }));
    EXPECT_EQ(w->stream->GetItemCount(), first + 4);

    const auto spoken = speech->texts();
    EXPECT_EQ(spoken.size(), 4u) << ::testing::PrintToString(spoken);
    EXPECT_EQ(starting_with(spoken, "Comment on thread "), 1u);
    EXPECT_EQ(starting_with(spoken, "quelmo4reddit, "), 1u);
    EXPECT_EQ(starting_with(spoken, "accessibility, "), 1u);

    // Every spoken line is a row, and the rows run oldest to newest.
    const auto r = rows(w->stream);
    for (const auto& s : spoken) EXPECT_NE(std::find(r.begin(), r.end(), s), r.end()) << s;
    for (std::size_t i = 1; i < w->stream_times.size(); ++i)
        EXPECT_LE(w->stream_times[i - 1], w->stream_times[i]) << "row " << i;

    std::vector<std::string> played;
    for (const auto& f : audio->files()) played.push_back(f.substr(f.rfind('/') + 1));
    EXPECT_EQ(played.size(), 4u) << ::testing::PrintToString(played);
    EXPECT_EQ(played.front(), "new_comment.ogg");
    EXPECT_EQ(played.back(), "new_submission.ogg");
    EXPECT_EQ(notes->notes().size(), 4u);
    EXPECT_EQ(notes->notes().back().title, "New Post by a friend");
}

}  // namespace
