// The live-stream jobs over scripted streams: entries, first-batch flags,
// sounds and toasts, failures, and the end of a session.
#include "tests/home/logic/stream_fixture.h"

#include <atomic>

#include "text/templates.h"

using hometest::message;
using hometest::post;
using hometest::reply;
using hometest::Script;
using hometest::update;
using Note = platform::RecordingNotifier::Note;

namespace {

// The feed job run by hand: a test scripts the polls, wraps the stream in job args, calls the job
// and reads the waiting box, the recorded sounds and toasts, and the first-run flags. Calling a
// job directly leaves its entries in the box, so a test with two runs clears it in between. The
// args a run returns are the ones for the next run.
class FeedJob : public hometest::StreamJobTest {};

TEST_F(FeedJob, FirstBatchThenLaterPosts) {
    Script feed;
    auto a = post("a", 100), b = post("b", 200, "dogs");
    feed.batch({a, b});
    auto args = args_of(feed.stream());

    args = home::run_stream(args);
    EXPECT_EQ(lines(), (std::vector<std::string>{text::post_name(*a, "1"), text::post_name(*b, "1")}));
    EXPECT_EQ(lines()[1].rfind("dogs, ", 0), 0u) << lines()[1];
    EXPECT_EQ(flags(), (std::vector<int>{0, 0}));
    EXPECT_EQ(waiting()[1].created_utc, 200);
    // One sound and one toast stand for the whole run, however many posts it brought; the toast
    // carries the last line, here b's.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"new_submission.ogg"}));
    EXPECT_EQ(notes->notes(), (std::vector<Note>{{"New Post", text::post_name(*b, "1")}}));
    // The feed job ends the first batch for two flags, threads and other; the inbox and friends
    // jobs each have their own.
    EXPECT_EQ(core::first_run.threads.load(), 1);
    EXPECT_EQ(core::first_run.other.load(), 1);

    core::boxes[1].clear();
    feed.batch({post("c", 300)});
    // The first run has ended without failing, so what this one brings is flagged 1.
    args = home::run_stream(args);
    EXPECT_EQ(flags(), (std::vector<int>{1}));
    EXPECT_EQ(sounds().size(), 2u);
}

// A run without posts still counts as the first run, so the next post is news and not part of a
// first batch.
TEST_F(FeedJob, EmptyRunMakesNothingButEndsTheFirstBatch) {
    Script feed;
    home::run_stream(args_of(feed.stream()));
    EXPECT_TRUE(waiting().empty());
    EXPECT_TRUE(audio->files().empty());
    EXPECT_TRUE(notes->notes().empty());
    EXPECT_EQ(core::first_run.threads.load(), 1);
    EXPECT_EQ(feed.polled, 1);  // one request that brings nothing new ends the run
}

TEST_F(FeedJob, SeenPostsAreSkippedAndTheListKeepsTheLast150) {
    Script feed;
    auto args = args_of(feed.stream());
    // The feed remembers bare ids, unlike the inbox, which remembers full names such as "t4_m1".
    args.seen()->push_back("a");
    feed.batch({post("a", 100)});
    args = home::run_stream(args);
    EXPECT_TRUE(waiting().empty());
    EXPECT_TRUE(audio->files().empty()) << "a skipped post does not count for the sound";

    std::vector<reddit::ThingPtr> many;
    for (int i = 0; i < 151; ++i) many.push_back(post("p" + std::to_string(i), 1000 + i));
    feed.batch(many);
    args = home::run_stream(args);
    EXPECT_EQ(waiting().size(), 151u);
    // The limit cuts what is remembered, not what is shown. "a" and the 151 new ids are two too
    // many for 150 places, so the oldest, "a" and "p0", fall out and "p1" leads.
    ASSERT_EQ(args.seen()->size(), home::kSeenMax);
    EXPECT_EQ(args.seen()->front(), "p1");
    EXPECT_EQ(args.seen()->back(), "p150");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"new_submission.ogg"}));  // one sound per run
}

TEST_F(FeedJob, NoSoundsAndNoToastsOnlyAppend) {
    // This pack name turns the sounds off; the toasts have their own switch, and the entry is
    // appended regardless of both.
    g.pack = "No sounds.";
    g.show_windows_notes = false;
    Script feed;
    feed.batch({post("a", 1)});
    home::run_stream(args_of(feed.stream()));
    EXPECT_EQ(waiting().size(), 1u);
    EXPECT_TRUE(audio->files().empty());
    EXPECT_TRUE(notes->notes().empty());
}

// The live threads are read before the feed, so their update and its sound are already out when
// the feed throws. The flags change only after a feed read that succeeds, so the repeated run
// still counts as the first.
TEST_F(FeedJob, AFailedFeedKeepsWhatWasHandedOverAndTheFirstBatchOpen) {
    g.livethreads = {"L1"};
    Script live;
    live.batch({update("u1", 50, "L1", "Breaking.")});
    g.streamthreads.push_back(live.stream());
    Script feed;
    feed.fail();
    EXPECT_THROW(home::run_stream(args_of(feed.stream())), std::runtime_error);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Comment on thread Thread L1: Breaking."}));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"new_comment.ogg"}));
    EXPECT_EQ(core::first_run.threads.load(), 0);
    EXPECT_EQ(core::first_run.other.load(), 0);
}

class LiveThreads : public hometest::StreamJobTest {};

// L2 has a stream but is not in g.livethreads: both its updates are left out and its stream is
// removed. L3's failure stays inside the job, which goes on to the feed and does not throw.
TEST_F(LiveThreads, UpdatesOfFollowedThreadsUnfollowedDropAFailingOneDoesNotStopTheFeed) {
    g.livethreads = {"L1", "L3"};
    Script l1, l2, l3;
    l1.batch({update("u1", 10, "L1", "First."), update("u2", 20, "L1", "Second.")});
    l2.batch({update("v1", 15, "L2", "Not followed."), update("v2", 16, "L2", "Nor this.")});
    l3.fail("live thread unavailable");
    auto s1 = l1.stream(), s2 = l2.stream(), s3 = l3.stream();
    g.streamthreads = {s1, s2, s3};
    Script feed;
    feed.batch({post("a", 30)});

    home::run_stream(args_of(feed.stream()));

    EXPECT_EQ(lines(), (std::vector<std::string>{"Comment on thread Thread L1: First.",
                                                 "Comment on thread Thread L1: Second.",
                                                 text::post_name(*post("a", 30), "1")}));
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(g.streamthreads.size(), 2u) << "the unfollowed thread's stream is dropped";
    // The list holds std::any, and any_cast needs the exact stored type, so streams must be put in
    // as shared_ptr<reddit::Stream>.
    EXPECT_EQ(std::any_cast<std::shared_ptr<reddit::Stream>>(g.streamthreads[0]), s1);
    EXPECT_EQ(std::any_cast<std::shared_ptr<reddit::Stream>>(g.streamthreads[1]), s3)
        << "a failing stream stays to be read again";
    // Live updates and feed posts each get one sound per run: two updates and one post make two
    // sounds. The update toast carries the last update, "Second.".
    EXPECT_EQ(sounds(), (std::vector<std::string>{"new_comment.ogg", "new_submission.ogg"}));
    EXPECT_EQ(notes->notes()[0], (Note{"New comment", "Comment on thread Thread L1: Second."}));
    EXPECT_EQ(notes->notes()[1].title, "New Post");

    // After the first run live updates count as news (speech mode 2).
    core::boxes[1].clear();
    l1.batch({update("u3", 40, "L1", "Third.")});
    // L3's scripted failure was used up in the first run, so its next poll gets this batch.
    l3.batch({update("w1", 41, "L3", "Back.")});
    home::run_stream(args_of(feed.stream()));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Comment on thread Thread L1: Third.",
                                                 "Comment on thread Thread L3: Back."}));
    // The flag belongs to the job and not to the thread: L3 brings its first update ever here, and
    // it still counts as news.
    EXPECT_EQ(flags(), (std::vector<int>{1, 1}));
}

// A title lookup that throws must not cost the update: the thread's id takes the title's place in
// the line.
TEST_F(LiveThreads, AnUnknownTitleStillShowsTheUpdate) {
    home::install_live_title_lookup([](const std::string&) -> std::string { throw std::runtime_error("404"); });
    g.livethreads = {"L9"};
    Script l9;
    l9.batch({update("u1", 10, "L9", "Text.")});
    g.streamthreads = {l9.stream()};
    Script feed;
    home::run_stream(args_of(feed.stream()));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Comment on thread L9: Text."}));
}

class InboxJob : public hometest::StreamJobTest {};

// The recount callback runs once at the end of each run that could read the inbox, whether or not
// it brought items.
TEST_F(InboxJob, MessagesThenCommentReplyTwoSoundsBothToastsCarryTheLastLine) {
    Script inbox;
    inbox.batch({message("m1", 100, "alice"), message("m2", 110, "bob"), reply("c1", 120, "My post")});
    int refreshed = 0;
    auto args = home::run_inbox(args_of(inbox.stream()), [&] { ++refreshed; });

    const auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "Message from alice, - " + text::current_time(100));
    EXPECT_EQ(l[1], "Message from bob, - " + text::current_time(110));
    EXPECT_EQ(l[2], "Comment on My post, - " + text::current_time(120));
    // One sound for each kind of item, not for each item: the two messages share one.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"new_message.ogg", "new_comment.ogg"}));
    // Both toasts show the last line of the whole run, so the message toast carries the comment
    // reply's line.
    EXPECT_EQ(notes->notes(), (std::vector<Note>{{"New Message", l[2]}, {"New comment", l[2]}}));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(core::first_run.inbox.load(), 1);
    EXPECT_EQ(*args.seen(), (std::vector<std::string>{"t4_m1", "t4_m2", "t1_c1"})) << "what was handed over";

    core::boxes[1].clear();
    home::run_inbox(args, [&] { ++refreshed; });  // nothing new: still recounts
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(refreshed, 2);
}

// The failed read leaves the job as an exception, which tells the scheduler to rebuild the stream.
// The recount and the end of the first batch come after the read, so neither happens.
TEST_F(InboxJob, AFailedReadSkipsTheRecount) {
    Script inbox;
    inbox.fail();
    int refreshed = 0;
    EXPECT_THROW(home::run_inbox(args_of(inbox.stream()), [&] { ++refreshed; }), std::runtime_error);
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(core::first_run.inbox.load(), 0);
}

// An exception from the recount is swallowed. Let through, it would look like a failed read, and
// the scheduler would replace a stream that works.
TEST_F(InboxJob, AFailedCountKeepsTheStreamAndEndsTheFirstBatch) {
    Script inbox;
    inbox.batch({message("m1", 100, "alice")});
    auto args = args_of(inbox.stream());
    EXPECT_NO_THROW(args = home::run_inbox(args, [] { throw std::runtime_error("503"); }));
    EXPECT_EQ(waiting().size(), 1u);
    EXPECT_EQ(core::first_run.inbox.load(), 1);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"new_message.ogg"}));
}

class FriendsJob : public hometest::StreamJobTest {};

// Friends' posts have the feed's line and sound; only the toast title and the first-run flag are
// their own.
TEST_F(FriendsJob, PostsOfFriends) {
    Script friends;
    auto p = post("f1", 10, "u_friend");
    friends.batch({p});
    home::run_friends_stream(args_of(friends.stream()));
    EXPECT_EQ(lines(), (std::vector<std::string>{text::post_name(*p, "1")}));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"new_submission.ogg"}));
    EXPECT_EQ(notes->notes(), (std::vector<Note>{{"New Post by a friend", text::post_name(*p, "1")}}));
    EXPECT_EQ(core::first_run.friends.load(), 1);
}

class StreamSession : public hometest::StreamJobTest {};

TEST_F(StreamSession, NothingOfAnEndedSessionReachesTheNext) {
    Script feed;
    feed.batch({post("a", 1)});
    auto old_args = home::run_stream(args_of(feed.stream()));
    ASSERT_EQ(waiting().size(), 1u);
    // Copied before the session ends, because ending it empties the box.
    const auto old_entry = waiting()[0];

    // Logout: the waiting entry goes, the flags start over.
    home::end_stream_session();
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(core::first_run.threads.load(), 0);
    EXPECT_FALSE(home::entry_is_current(old_entry));

    // A run of the old session's job that was already under way.
    feed.batch({post("b", 2)});
    // The script does hold a new post, but the args date from before the logout, so the job hands
    // nothing over and leaves the new session's flags alone.
    home::run_stream(old_args);
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(core::first_run.threads.load(), 0) << "the old job does not end the new first batch";

    // The next sign-in's job.
    Script next;
    next.batch({post("c", 3)});
    // Args made after the logout belong to the new session, whose first batch starts again at flag
    // 0.
    home::run_stream(args_of(next.stream()));
    ASSERT_EQ(waiting().size(), 1u);
    EXPECT_TRUE(home::entry_is_current(waiting()[0]));
    EXPECT_EQ(waiting()[0].first_batch, 0);
}

// With break_thread set the post is dropped and the first batch stays open, so a stopped run does
// not turn later first posts into news.
TEST_F(StreamSession, AJobStartingWhileTheSchedulerStopsHandsNothingOver) {
    core::break_thread = 1;
    Script friends;
    friends.batch({post("a", 1)});
    home::run_friends_stream(args_of(friends.stream()));
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(core::first_run.friends.load(), 0);
}

// Covers the path around the jobs: the scheduler runs what is due, asks for a new stream when a
// job throws, and sorts the results into the waiting box.
TEST_F(StreamSession, TheSchedulerRunsTheThreeJobsAndOrdersWhatTheyFound) {
    core::JobTable table;
    std::atomic<int> stop{0};
    Script feed, inbox, friends, fresh;
    feed.batch({post("a", 300)});
    inbox.fail();  // its first read fails: the scheduler rebuilds the stream
    fresh.batch({message("m1", 100, "alice")});
    friends.batch({post("f", 200)});
    int rebuilt = 0, handed = 0;

    const double now = 1000;
    // The feed's stream does not fail here, so its rebuild callback can return an empty std::any.
    table.append(core::stream_job([](core::JobArgs a) { return home::run_stream(std::move(a)); }, feed.stream(),
                                  [&](int) { return std::any(); }, now));
    // An empty recount callback is allowed; the job then skips the count.
    table.append(core::stream_job([](core::JobArgs a) { return home::run_inbox(std::move(a), {}); }, inbox.stream(),
                                  [&](int pause) {
                                      EXPECT_EQ(pause, -1);
                                      ++rebuilt;
                                      return std::any(fresh.stream());
                                  },
                                  now));
    table.append(core::stream_job([](core::JobArgs a) { return home::run_friends_stream(std::move(a)); },
                                  friends.stream(), [&](int) { return std::any(); }, now));

    double clock = now;
    // The clock is a local variable, the second hook returns at once instead of waiting and the
    // third runs its function on the spot, so the test moves time by hand.
    core::Scheduler scheduler(table, core::boxes[1], stop,
                              {[&] { return clock; }, [](double) {}, [](std::function<void()> f) { f(); },
                               [&] { ++handed; }});
    ASSERT_TRUE(scheduler.run_cycle());
    EXPECT_EQ(rebuilt, 1);
    // One call for the cycle, although two jobs brought something.
    EXPECT_EQ(handed, 1);
    // The feed comes first in the table, yet its post of time 300 lands below the friend's post of
    // time 200.
    EXPECT_EQ(lines(), (std::vector<std::string>{text::post_name(*post("f", 200), "1"),
                                                 text::post_name(*post("a", 300), "1")}))
        << "sorted by creation time";

    // Far enough on for the jobs to be due again. The box is not cleared, so the message of time
    // 100 has to be sorted in above the two entries still waiting, at 200 and 300.
    clock += 30;
    ASSERT_TRUE(scheduler.run_cycle());
    ASSERT_EQ(waiting().size(), 3u);
    EXPECT_EQ(waiting()[0].line.rfind("Message from alice", 0), 0u);
    // Each job ends its own first batch: the feed and friends jobs finished theirs in the first
    // cycle, the inbox only with this read.
    EXPECT_EQ(waiting()[0].first_batch, 0) << "the inbox's first run had failed";
}

}  // namespace
