// A stream the scheduler rebuilds after a failed run starts with a first
// batch again; what the stream list already got is not handed over (nor
// announced) a second time.
#include "tests/home/logic/stream_fixture.h"

#include <atomic>

#include "text/dates.h"
#include "text/templates.h"

namespace {

using hometest::message;
using hometest::post;
using hometest::reply;
using hometest::Script;
using Note = platform::RecordingNotifier::Note;

struct RebuildCase {
    const char* name;
    core::JobOperation op;
    std::vector<reddit::ThingPtr> before;  // the first stream's batch
    std::vector<reddit::ThingPtr> after;   // the rebuilt stream's first batch
    std::vector<std::string> new_lines;    // what the rebuilt stream hands over
    std::vector<std::string> sounds;
    std::vector<Note> notes;
};

class RebuiltStream : public hometest::StreamJobTest {};

TEST_F(RebuiltStream, OnlyWhatWasNotHandedOverComesAgain) {
    const auto m1 = message("m1", 100, "alice"), m2 = message("m2", 120, "bob");
    const auto c1 = reply("c1", 110, "My post");
    const auto f1 = post("f1", 100, "u_friend"), f2 = post("f2", 120, "u_friend");
    const auto a1 = post("a1", 100), a2 = post("a2", 120);
    const std::string m2_line = "Message from bob, - " + text::current_time(120);
    const RebuildCase cases[] = {
        {"inbox", [](core::JobArgs a) { return home::run_inbox(std::move(a), {}); }, {m1, c1}, {m1, c1, m2},
         {m2_line}, {"new_message.ogg"}, {{"New Message", m2_line}}},
        {"friends", [](core::JobArgs a) { return home::run_friends_stream(std::move(a)); }, {f1}, {f1, f2},
         {text::post_name(*f2, "1")}, {"new_submission.ogg"}, {{"New Post by a friend", text::post_name(*f2, "1")}}},
        {"feed", [](core::JobArgs a) { return home::run_stream(std::move(a)); }, {a1}, {a1, a2},
         {text::post_name(*a2, "1")}, {"new_submission.ogg"}, {{"New Post", text::post_name(*a2, "1")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script first, fresh;
        first.batch(c.before);
        first.fail();  // the second run fails: the scheduler rebuilds the stream
        fresh.batch(c.after);
        int rebuilt = 0;

        core::JobTable table;
        std::atomic<int> stop{0};
        double clock = 1000;
        table.append(core::stream_job(c.op, first.stream(),
                                      [&](int) {
                                          ++rebuilt;
                                          return std::any(fresh.stream());
                                      },
                                      clock, 30));
        core::Scheduler scheduler(table, core::boxes[1], stop,
                                  {[&] { return clock; }, [](double) {}, [](std::function<void()> f) { f(); }, {}});

        ASSERT_TRUE(scheduler.run_cycle());
        EXPECT_EQ(waiting().size(), c.before.size());
        core::boxes[1].clear();  // the stream list took them
        clock += 30;
        ASSERT_TRUE(scheduler.run_cycle());
        EXPECT_EQ(rebuilt, 1);
        EXPECT_TRUE(waiting().empty());
        audio->clear();
        notes->clear();
        clock += 30;
        ASSERT_TRUE(scheduler.run_cycle());

        EXPECT_EQ(lines(), c.new_lines);
        EXPECT_EQ(sounds(), c.sounds);
        EXPECT_EQ(notes->notes(), c.notes);
        core::boxes[1].clear();
    }
}

}  // namespace
