/*
 * Tests the loop that runs queued jobs: one-shot jobs, which leave the table after their run, and
 * stream jobs, whose result becomes the arguments of a run 30 later on the clock. Rig drives
 * run_cycle by hand with a movable clock and a sleep that does nothing, so many tests need neither
 * threads nor waiting. The others run real threads that share a job table and an atomic stop flag
 * with the test. Failures in jobs, in their handlers and in stream rebuilds have to stay inside
 * the cycle. The last tests work on the program's own table, thread_pool.main, and empty it first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/errors_report.h"
#include "core/scheduler.h"
#include "core/wxg.h"
#include "test_support.h"

using namespace core;

namespace {

// A scheduler over its own table with a clock the test moves.
struct Rig {
    JobTable table;
    HandOffList boxes;
    std::atomic<int> stop{0};
    double clock = 1000.0;
    int handoffs = 0;
    std::vector<std::function<void()>> gui_queue;
    // Declared last, so the table, list and flag it works on are built before it and destroyed
    // after it. The hooks capture this, so a Rig must stay where it was made. They are, in order:
    // clock, sleep, posting to the GUI, and the hand-off.
    Scheduler sched{table, boxes, stop,
                    Scheduler::Hooks{[this] { return clock; }, [](double) {},
                                     [this](std::function<void()> f) { gui_queue.push_back(std::move(f)); },
                                     [this] { ++handoffs; }}};
    void pump_gui() {
        // The queue is moved out before anything runs, so a function that posts another one does
        // not change the list being walked; the new one waits for the next pump.
        auto q = std::move(gui_queue);
        gui_queue.clear();
        for (auto& f : q) f();
    }
};

TEST(Scheduler, OneShotJobsRunOnceInOrderAndAreRemoved) {
    Rig r;
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i)
        add_thread(r.table, [&ran, i](JobArgs a) { EXPECT_TRUE(a.none()); ran.push_back(i); return JobArgs{}; },
                   {}, r.clock, {});
    ASSERT_TRUE(r.sched.run_cycle());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(r.table.size(), 0u);
    // Moving the clock shows that the jobs are really gone and not just waiting to come due again.
    r.clock += 5;
    ASSERT_TRUE(r.sched.run_cycle());
    EXPECT_EQ(ran.size(), 3u);
    // A hand-off is queued every cycle, also with nothing to hand over.
    r.pump_gui();
    EXPECT_EQ(r.handoffs, 2);
}

TEST(Scheduler, AJobAddedDuringACycleWaitsForTheNext) {
    Rig r;
    int inner = 0;
    // Both jobs are due at the same clock value, so only the cycle boundary can hold the inner one
    // back.
    add_thread(r.table, [&](JobArgs) {
        add_thread(r.table, [&](JobArgs) { ++inner; return JobArgs{}; }, {}, r.clock, {});
        return JobArgs{};
    }, {}, r.clock, {});
    r.sched.run_cycle();
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(r.table.size(), 1u);  // the first is removed, the new one waits
    r.sched.run_cycle();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(r.table.size(), 0u);
}

TEST(Scheduler, RepeatingResultBecomesTheNextArguments) {
    Rig r;
    int calls = 0;
    // Adds one id per run and returns its arguments, so ids from earlier runs are there only if
    // the result was stored.
    auto op = [&](JobArgs a) {
        ++calls;
        a.seen()->push_back("id" + std::to_string(calls));
        return a;
    };
    // With the clock at 1000 the first run sets the due time to 1030: nothing happens at 1010, the
    // second run comes at 1030, and the job is then due at 1060.
    r.table.append(stream_job(op, std::string("stream"), [](int) { return std::any(std::string("fresh")); }, r.clock));
    r.sched.run_cycle();
    r.clock += 10;  // not due yet: rescheduled to start + 30
    r.sched.run_cycle();
    EXPECT_EQ(calls, 1);
    r.clock += 20;
    r.sched.run_cycle();
    EXPECT_EQ(calls, 2);
    const auto jobs = r.table.snapshot();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(*jobs[0].args.seen(), (std::vector<std::string>{"id1", "id2"}));
    EXPECT_DOUBLE_EQ(jobs[0].due, r.clock + 30);
    EXPECT_EQ(std::any_cast<std::string>(*jobs[0].args.stream()), "stream");
}

TEST(Scheduler, AFailedStreamIsRebuiltAndKeepsItsSeenIds) {
    Rig r;
    std::vector<std::string> streams_read;
    int pause_seen = 0;
    auto op = [&](JobArgs a) {
        const auto s = std::any_cast<std::string>(*a.stream());
        streams_read.push_back(s);
        // The id is recorded before the throw. "p2" is expected in the table later although the
        // failed call returned nothing, so the list has to be shared with the stored job.
        a.seen()->push_back("p" + std::to_string(streams_read.size()));
        if (s == "broken") throw reddit::ServerError(503, "Service Unavailable", "received 503 HTTP response");
        return a;
    };
    auto job = stream_job(op, std::string("first"), [&](int pause_after) {
        pause_seen = pause_after;
        return std::any(std::string("fresh"));
    }, r.clock);
    r.table.append(std::move(job));
    r.sched.run_cycle();  // reads "first", seen = [p1]
    // The stream breaks: the next run fails.
    auto jobs = r.table.snapshot();
    // The snapshot is a copy, so the edited jobs only take effect through replace. The stream is
    // the first of the argument values.
    jobs[0].args.values[0] = std::string("broken");
    const double failed_start = r.clock + 30;
    r.table.replace(jobs);
    r.clock = failed_start;
    r.sched.run_cycle();  // fails; rebuilt with pause_after -1
    jobs = r.table.snapshot();
    EXPECT_EQ(pause_seen, -1);
    EXPECT_EQ(std::any_cast<std::string>(*jobs[0].args.stream()), "fresh");
    // Ids recorded before the failure stay seen, so the fresh stream does
    // not announce those items again.
    EXPECT_EQ(*jobs[0].args.seen(), (std::vector<std::string>{"p1", "p2"}));
    // A failed run is rescheduled like a good one: it started at 1030, so the next is due at 1060.
    EXPECT_DOUBLE_EQ(jobs[0].due, failed_start + 30);
    r.clock = failed_start + 30;
    r.sched.run_cycle();
    EXPECT_EQ(streams_read, (std::vector<std::string>{"first", "broken", "fresh"}));
}

TEST(Scheduler, FailingHandlersAndRebuildsDoNotStopIt) {
    Rig r;
    std::string trace;
    int after = 0;
    // First failure to contain: the job throws, and then so does the handler that was given its
    // trace.
    add_thread(r.table, [](JobArgs) -> JobArgs { throw reddit::BadRequest(400, "Bad Request", "vote refused"); },
               {}, r.clock, [&](const std::string& t) {
                   trace = t;
                   throw std::runtime_error("the report could not be sent");
               });
    // Second failure to contain: the operation throws, and the rebuild of its stream throws too.
    r.table.append(stream_job([](JobArgs) -> JobArgs { throw std::runtime_error("stream down"); },
                              std::string("s"), [](int) -> std::any { throw std::runtime_error("still down"); },
                              r.clock));
    // Queued after the two failing jobs, so it runs only if the cycle got past both.
    add_thread(r.table, [&](JobArgs) { ++after; return JobArgs{}; }, {}, r.clock, {});
    EXPECT_TRUE(r.sched.run_cycle());
    EXPECT_EQ(after, 1);
    // Counts the failures of the handler and of the rebuild, not those of the jobs themselves,
    // hence 2 and not 4.
    EXPECT_EQ(r.sched.contained_failures(), 2u);
    EXPECT_NE(trace.find("BadRequest"), std::string::npos);
    EXPECT_NE(trace.find("vote refused"), std::string::npos);
    // Both one-shots are gone; the stream job stays with its old stream.
    const auto jobs = r.table.snapshot();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(*jobs[0].args.stream()), "s");
    // The stream job is due again and fails again, and the cycle must still finish.
    r.clock += 30;
    EXPECT_TRUE(r.sched.run_cycle());
    EXPECT_EQ(r.sched.cycles(), 2u);
}

// With neither a handler nor a rebuild there is nobody to tell: the job is removed, and its
// failure is not counted as contained.
TEST(Scheduler, AJobWithoutPairDropsItsFailure) {
    Rig r;
    Job j;
    j.due = r.clock;
    j.operation = [](JobArgs) -> JobArgs { throw std::runtime_error("x"); };
    r.table.append(std::move(j));
    EXPECT_TRUE(r.sched.run_cycle());
    EXPECT_EQ(r.table.size(), 0u);
    EXPECT_EQ(r.sched.contained_failures(), 0u);
}

TEST(Scheduler, StreamEntriesAreSortedStablyByCreationTime) {
    Rig r;
    r.table.append(stream_job([&](JobArgs a) {
        // The fourth value is the creation time. Entries go in as 30, 10, 20, 10 and come out as
        // 10, 10, 20, 30, with "a1" still before "a2" because equal times keep their order.
        r.boxes.append({"c", nullptr, 0, 30.0, {}});
        r.boxes.append({"a1", nullptr, 0, 10.0, {}});
        r.boxes.append({"b", nullptr, 0, 20.0, {}});
        r.boxes.append({"a2", nullptr, 0, 10.0, {}});
        return a;
    }, std::string("s"), {}, r.clock));
    r.sched.run_cycle();
    std::vector<std::string> lines;
    for (const auto& e : r.boxes.snapshot()) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a1", "a2", "b", "c"}));
    // The GUI end takes them out one by one.
    for (const auto& e : r.boxes.snapshot()) EXPECT_TRUE(r.boxes.remove(e));
    EXPECT_EQ(r.boxes.size(), 0u);
}

TEST(Scheduler, StopFlagEndsTheThreadAtTheNextCycleStart) {
    Rig r;
    r.stop = 1;
    // The flag is looked at before any work, so the cycle is not even counted.
    EXPECT_FALSE(r.sched.run_cycle());
    EXPECT_EQ(r.sched.cycles(), 0u);

    // On a real thread: the flag set during a cycle lets that cycle finish.
    JobTable table;
    HandOffList boxes;
    std::atomic<int> stop{0};
    std::atomic<int> runs{0};
    std::atomic<int> sleeps{0};
    Scheduler s(table, boxes, stop,
                {nullptr,
                 [&](double) {
                     ++sleeps;
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 },
                 nullptr, nullptr});
    auto t = std::make_shared<BackgroundThread>([&] { s.run(); });
    EXPECT_TRUE(t->is_alive() || s.cycles() > 0);
    // The job sets the flag itself, which makes sure that it changes in the middle of a cycle.
    add_thread(table, [&](JobArgs) {
        stop = 1;
        ++runs;
        return JobArgs{};
    }, {}, wall_clock(), {});
    t->wait();
    EXPECT_FALSE(t->is_alive());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(table.size(), 0u);  // the cycle finished its removal pass
    EXPECT_GE(sleeps.load(), 1);  // and slept before the thread ended
}

TEST(Scheduler, AppendsFromAnotherThreadWhileItRuns) {
    JobTable table;
    HandOffList boxes;
    std::atomic<int> stop{0};
    std::atomic<int> runs{0};
    Scheduler s(table, boxes, stop,
                {nullptr, [](double) { std::this_thread::sleep_for(std::chrono::microseconds(200)); }, nullptr,
                 nullptr});
    BackgroundThread t([&] { s.run(); });
    // Jobs are added while cycles are running, so an append that collides with the removal pass
    // could lose one or run it twice.
    for (int i = 0; i < 200; ++i)
        add_thread(table, [&](JobArgs) { ++runs; return JobArgs{}; }, {}, wall_clock(), {});
    // The wait is bounded, so a lost job ends in a failed check and not in a test that hangs.
    for (int spin = 0; runs.load() < 200 && spin < 20000; ++spin)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = 1;
    // The table is checked only after the thread has ended, because a job's removal comes after
    // its run.
    t.wait();
    EXPECT_EQ(runs.load(), 200);
    EXPECT_EQ(table.size(), 0u);
}

TEST(Wrapper, GivesItsValueForAnyCallAndGetText) {
    // A wrapper holds one value and returns it whatever it is called with, so it can stand where a
    // function is expected.
    const wrapper w("Inbox.");
    EXPECT_EQ(w.GetText(), "Inbox.");
    const wrapper listing(std::vector<int>{1, 2, 3});
    EXPECT_EQ(listing(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(listing(std::string("week")), (std::vector<int>{1, 2, 3}));
}

class AddThread : public coretest::CoreTest {};

TEST_F(AddThread, StartSchedulerRecordsItsThreadAndStopsOnTheFlag) {
    // The table and the flag belong to the whole program, so leftovers from elsewhere are cleared
    // before the thread starts.
    thread_pool.main.replace({});
    break_thread = 0;
    std::atomic<int> handoffs{0};
    auto t = start_scheduler({nullptr, [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
                              nullptr, [&] { ++handoffs; }});
    ASSERT_EQ(g.threads.size(), 1u);
    EXPECT_EQ(g.threads[0], t);
    while (handoffs.load() < 2) std::this_thread::yield();
    // Two hand-offs have been seen by now, so the loop has gone round more than once before it is
    // told to stop.
    break_thread = 1;
    t->wait();
    EXPECT_FALSE(g.threads[0]->is_alive());
    // Left at 1, the flag would end the next scheduler started on it before its first cycle.
    break_thread = 0;
}

TEST_F(AddThread, QueuesOnTheProgramTableWithTheErrorReportAsHandler) {
    std::vector<std::string> reports;
    install_error_reporter([&](const std::string& r) { reports.push_back(r); });
    g.log_ok = true;
    g.log_asked = true;
    thread_pool.main.replace({});
    // This short form fills in the program's table, the current time and the error report as
    // handler. Forbidden is a kind that send_error2 does not report, so a report here shows that
    // the job's handler does not sort by kind.
    add_thread([] { throw reddit::Forbidden(403, "Forbidden", "no vote for you"); });
    ASSERT_EQ(thread_pool.main.size(), 1u);
    const auto job = thread_pool.main.snapshot()[0];
    EXPECT_EQ(job.kind, OneShot);
    EXPECT_LE(job.due, wall_clock());
    std::atomic<int> stop{0};
    // The fixture has a member called boxes too, so the program's list needs the core:: prefix. A
    // stop flag of its own keeps break_thread out of this test.
    Scheduler s(thread_pool.main, core::boxes[1], stop, {});
    s.run_cycle();
    // Any failure of a one-shot job is sent when reports are allowed.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("no vote for you"), std::string::npos);
    EXPECT_EQ(thread_pool.main.size(), 0u);
    // Nothing is shown to the user.
    EXPECT_TRUE(boxes->boxes().empty());
}

}  // namespace
