// The background scheduler of the signed-in session and its job table.
//
// One thread runs queued work away from the GUI thread on a one-second beat:
// repeating jobs (the live streams) and one-shot jobs queued with add_thread
// (votes and other single operations). After each pass over the job table it
// orders the waiting stream entries by creation time and hands them to the
// GUI thread.
//
// Nothing here includes wx: the clock, the sleep and the "call on the GUI
// thread" function are injected, so tests drive single cycles directly.
//
// Locking: the job table's lock is held for one append (GUI thread), for the
// cycle's count, for each single read or update of one job record and for the
// removal pass; never while an operation, error handler or rebuild runs. The
// stream hand-off list's lock is held for each append, the sort and each
// removal; the scheduler releases it before it queues the hand-off.
#pragma once

#include <any>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace reddit { class Thing; }

namespace core {

// The positional arguments of a job's operation. Empty `values` stands for
// "none": the operation is called with no arguments.
//
// Stream jobs carry two values: the stream (any copyable handle, typically a
// shared_ptr to the client's stream object) and the list of seen ids, held
// as std::shared_ptr<std::vector<std::string>> so that copies of the
// arguments share one list: ids a run records before it fails stay seen, and
// the rebuilt stream does not announce those items again. The helpers below
// read and build that shape.
struct JobArgs {
    std::vector<std::any> values;

    JobArgs() = default;
    explicit JobArgs(std::vector<std::any> v) : values(std::move(v)) {}

    bool none() const { return values.empty(); }
    std::size_t size() const { return values.size(); }

    // (stream, seen ids)
    static JobArgs stream_pair(std::any stream, std::vector<std::string> seen = {});
    // The stream of a stream job's arguments; nullptr when there is none.
    std::any* stream();
    const std::any* stream() const;
    // The seen ids of a stream job's arguments (shared by every copy of
    // these arguments); nullptr when the second value is missing or of
    // another type.
    std::vector<std::string>* seen();
    const std::vector<std::string>* seen() const;

    // Typed read of value i; nullptr when missing or of another type.
    template <class T>
    const T* get(std::size_t i) const {
        return i < values.size() ? std::any_cast<T>(&values[i]) : nullptr;
    }
};

// What a job runs. It gets a copy of the job's arguments; its result becomes
// the next arguments of a repeating job (a one-shot job's result is dropped).
// A failure is an exception.
using JobOperation = std::function<JobArgs(JobArgs)>;
// Error handler of a one-shot job: gets the traceback text of the failure.
using JobErrorHandler = std::function<void(const std::string& trace)>;
// Rebuild operation of a repeating job: gets the pair's value as pause_after
// and returns a fresh stream, which replaces the first argument.
using JobRebuild = std::function<std::any(int pause_after)>;

// The error-or-rebuild pair of a job record.
struct JobErrorPair {
    JobErrorHandler on_error;  // kind 0
    JobRebuild rebuild;        // kind 1
    int pause_after = -1;      // the pair's value, passed to `rebuild`
};

enum JobKind : int { OneShot = 0, Repeating = 1 };

// One record of the job table.
struct Job {
    double due = 0;       // seconds since the epoch, with fractions
    double interval = 1;  // seconds added when a repeating job is rescheduled
    JobOperation operation;
    JobArgs args;
    std::shared_ptr<JobErrorPair> pair;  // null: a failure is dropped
    int kind = OneShot;
    std::string label;  // names the job in traces (optional)
};

// The job table thread_pool["main"]. The GUI thread only appends; the
// scheduler reads, reschedules and removes.
class JobTable {
public:
    void append(Job job);
    // Replaces the whole table (sign-in, before the scheduler starts).
    void replace(std::vector<Job> jobs);
    std::size_t size() const;
    // A copy of the records (tests, diagnostics).
    std::vector<Job> snapshot() const;

private:
    friend class Scheduler;
    mutable std::mutex lock_;
    std::vector<Job> jobs_;
};

// One entry waiting for the GUI thread: the spoken line, the item behind it
// and the first-batch flag of its stream. `created_utc` is the item's
// creation time, by which the scheduler orders the list.
struct StreamEntry {
    std::string line;
    std::shared_ptr<const reddit::Thing> item;
    int first_batch = 0;
    double created_utc = 0;
    std::any extra;  // anything else a stream wants to hand over
};

// The stream hand-off list boxes[1].
class HandOffList {
public:
    void append(StreamEntry e);
    // Stable sort by created_utc, oldest first.
    void sort_by_creation();
    // Copy taken at the start of a hand-off walk.
    std::vector<StreamEntry> snapshot() const;
    // Takes out the first entry equal in line, item and time to e; true when found.
    bool remove(const StreamEntry& e);
    // Takes every entry out at once, in order.
    std::vector<StreamEntry> take_all();
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<StreamEntry> entries_;
};

// The scheduler. One object per signed-in session; `run` is the thread body.
class Scheduler {
public:
    struct Hooks {
        std::function<double()> now;                                // wall clock, seconds
        std::function<void(double seconds)> sleep;                  // the beat
        std::function<void(std::function<void()>)> call_on_gui;    // CallAfter
        std::function<void()> handle_stream;                        // queued each cycle
    };
    // Any hook left empty gets a working default: the system clock, a real
    // sleep, running the call directly, doing nothing.
    Scheduler(JobTable& table, HandOffList& boxes, std::atomic<int>& stop, Hooks hooks);

    // One cycle, steps 1 to 6 (no sleep). False when the stop flag was 1 at
    // its start (nothing ran). Never throws.
    bool run_cycle();
    // Cycles with a one-second sleep after each, until a cycle starts with
    // the stop flag at 1.
    void run();

    // Counters for tests and diagnostics.
    std::size_t cycles() const { return cycles_.load(); }
    std::size_t contained_failures() const { return contained_.load(); }

private:
    void run_job(std::size_t index, std::vector<std::size_t>& ran_one_shots);
    JobTable& table_;
    HandOffList& boxes_;
    std::atomic<int>& stop_;
    Hooks hooks_;
    std::atomic<std::size_t> cycles_{0};
    std::atomic<std::size_t> contained_{0};
};

// A background thread that logout can wait for without blocking: it runs
// detached (the process may end while it runs) and says when it has ended.
class BackgroundThread {
public:
    explicit BackgroundThread(std::function<void()> body);
    bool is_alive() const { return !done_->load(); }
    // Blocks until the body has returned (tests; logout polls is_alive).
    void wait() const;

private:
    std::shared_ptr<std::atomic<bool>> done_;
};

// Seconds since the epoch, with fractions.
double wall_clock();

// A repeating stream job: its arguments are (stream, no seen ids yet); a
// failed run calls `rebuild(pause_after)` and the fresh stream replaces the
// old one while the seen ids stay.
Job stream_job(JobOperation operation, std::any stream, JobRebuild rebuild, double first_due,
               double interval = 30, int pause_after = -1);

// Sign-in's start of the scheduler over the program-wide structures
// (thread_pool.main, boxes[1], break_thread): empties g.threads, starts the
// scheduler on a background thread, records that thread in g.threads and
// returns it. hooks.call_on_gui and hooks.handle_stream come from the window.
std::shared_ptr<BackgroundThread> start_scheduler(Scheduler::Hooks hooks);

// Queues func as a one-shot job due now, with send_error as its error
// handler, on the program-wide job table. Called on the GUI thread; never
// waits for the job.
void add_thread(JobOperation func, JobArgs args = {});
// The same on a given table with a given clock and error handler.
void add_thread(JobTable& table, JobOperation func, JobArgs args, double now,
                JobErrorHandler on_error);
// Convenience for the common case: an action without arguments or result.
void add_thread(std::function<void()> action);

// A substitute value: calling it with any arguments returns `result`, and
// GetText() returns it too. The home screen's Alt+digit keys pass
// wrapper(entry text) where a list event is expected; the post list takes a
// wrapper of a listing as its search callable.
template <class T>
struct wrapper {
    T result;
    explicit wrapper(T i) : result(std::move(i)) {}
    template <class... A>
    T operator()(A&&...) const { return result; }
    T GetText() const { return result; }
};
template <class T>
wrapper(T) -> wrapper<T>;
wrapper(const char*) -> wrapper<std::string>;

}  // namespace core
