/*
 * Runs timed jobs one after another on a single background thread. Each cycle walks the job table,
 * runs what is due, removes the one-shot jobs it ran, sorts the collected stream entries by
 * creation time and passes the stream handler to the GUI hook; then it sleeps a second, until the
 * stop flag reads 1. The table and the entry list each have their own mutex, and no table lock is
 * held while a job's operation runs, so an operation may itself add jobs. Failures are caught at
 * each step, so the loop outlives them.
 */
#include "core/scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/errors_report.h"
#include "core/wxg.h"

namespace core {

// ------------------------------------------------------------ JobArgs

JobArgs JobArgs::stream_pair(std::any stream, std::vector<std::string> seen) {
    JobArgs a;
    a.values.push_back(std::move(stream));
    // The seen list is held through a shared pointer, so copies of these arguments, such as the
    // one run_job hands to an operation, share one list.
    a.values.emplace_back(std::make_shared<std::vector<std::string>>(std::move(seen)));
    return a;
}

std::any* JobArgs::stream() { return values.empty() ? nullptr : &values[0]; }
const std::any* JobArgs::stream() const { return values.empty() ? nullptr : &values[0]; }

namespace {
using SeenList = std::shared_ptr<std::vector<std::string>>;
}

std::vector<std::string>* JobArgs::seen() {
    if (values.size() < 2) return nullptr;
    // The pointer form of any_cast gives null on another type instead of throwing, so arguments
    // not built by stream_pair simply have no seen list.
    auto* p = std::any_cast<SeenList>(&values[1]);
    return p ? p->get() : nullptr;
}
const std::vector<std::string>* JobArgs::seen() const {
    if (values.size() < 2) return nullptr;
    auto* p = std::any_cast<SeenList>(&values[1]);
    return p ? p->get() : nullptr;
}

// ------------------------------------------------------------ JobTable

void JobTable::append(Job job) {
    std::lock_guard<std::mutex> l(lock_);
    jobs_.push_back(std::move(job));
}

void JobTable::replace(std::vector<Job> jobs) {
    std::lock_guard<std::mutex> l(lock_);
    jobs_ = std::move(jobs);
}

std::size_t JobTable::size() const {
    std::lock_guard<std::mutex> l(lock_);
    return jobs_.size();
}

std::vector<Job> JobTable::snapshot() const {
    std::lock_guard<std::mutex> l(lock_);
    return jobs_;
}

// ------------------------------------------------------------ HandOffList

void HandOffList::append(StreamEntry e) {
    std::lock_guard<std::mutex> l(lock_);
    entries_.push_back(std::move(e));
}

void HandOffList::sort_by_creation() {
    std::lock_guard<std::mutex> l(lock_);
    // Stable, so entries with equal times keep their order of arrival: times 30, 10, 30 become 10,
    // then the first 30, then the second.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const StreamEntry& a, const StreamEntry& b) { return a.created_utc < b.created_utc; });
}

std::vector<StreamEntry> HandOffList::snapshot() const {
    std::lock_guard<std::mutex> l(lock_);
    return entries_;
}

bool HandOffList::remove(const StreamEntry& e) {
    std::lock_guard<std::mutex> l(lock_);
    // Callers hold copies, so an entry is found by comparing its fields. Of several equal entries
    // the first goes; false means that none was left to remove.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const StreamEntry& x) {
        return x.line == e.line && x.item == e.item && x.created_utc == e.created_utc &&
               x.first_batch == e.first_batch;
    });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::vector<StreamEntry> HandOffList::take_all() {
    std::lock_guard<std::mutex> l(lock_);
    std::vector<StreamEntry> out;
    // Reading and emptying happen under one lock, so an entry appended at the same moment is
    // either returned now or kept for the next call, never lost.
    out.swap(entries_);
    return out;
}

std::size_t HandOffList::size() const {
    std::lock_guard<std::mutex> l(lock_);
    return entries_.size();
}

void HandOffList::clear() {
    std::lock_guard<std::mutex> l(lock_);
    entries_.clear();
}

// ------------------------------------------------------------ Scheduler

double wall_clock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The table, the entry list and the stop flag are kept by reference and must outlive the
// scheduler. Absent hooks get working defaults; the default for call_on_gui runs the function
// directly on the calling thread.
Scheduler::Scheduler(JobTable& table, HandOffList& boxes, std::atomic<int>& stop, Hooks hooks)
    : table_(table), boxes_(boxes), stop_(stop), hooks_(std::move(hooks)) {
    if (!hooks_.now) hooks_.now = wall_clock;
    if (!hooks_.sleep)
        hooks_.sleep = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
    if (!hooks_.call_on_gui) hooks_.call_on_gui = [](std::function<void()> f) { f(); };
}

namespace {

// The scheduler must outlive any failure of the work it runs: a failure in
// an error handler or a rebuild is contained and noted on standard error
// (scrubbed), and the cycle goes on.
void note_contained(const char* what, std::exception_ptr e) {
    try {
        std::string text = failure_trace(e, what);
        std::fprintf(stderr, "scheduler: %s\n", scrub_secrets(text).c_str());
    } catch (...) {
    }
}

}  // namespace

void Scheduler::run_job(std::size_t index, std::vector<std::size_t>& ran_one_shots) {
    // "Now" is read at the due test of each job, so a job that runs late in
    // a long cycle is timed from its own start.
    const double now = hooks_.now();
    JobOperation op;
    JobArgs args;
    std::shared_ptr<JobErrorPair> pair;
    int kind = OneShot;
    std::string label;
    {
        // Due test and reschedule, under the lock for this one record.
        std::lock_guard<std::mutex> l(table_.lock_);
        if (index >= table_.jobs_.size()) return;
        // This reference is good only under the lock, since an append from another thread may move
        // the records. What the run needs is therefore copied out below.
        Job& job = table_.jobs_[index];
        if (job.due > now) return;
        // The next run counts from now, not from the missed due time: due 100, interval 30, read
        // at 107 gives 137. Missed periods are not made up, and a failing job keeps its rhythm
        // because this happens before it runs.
        if (job.kind == Repeating) job.due = now + job.interval;
        op = job.operation;
        args = job.args;
        pair = job.pair;
        kind = job.kind;
        label = job.label;
    }
    // Noted before the operation runs, so a one-shot job that fails is removed as well and is not
    // retried.
    if (kind != Repeating) ran_one_shots.push_back(index);

    std::exception_ptr failure;
    JobArgs result;
    try {
        if (!op) throw std::runtime_error("job without an operation");
        result = op(std::move(args));
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure) {
        if (kind == Repeating) {
            std::lock_guard<std::mutex> l(table_.lock_);
            // A repeating job's result becomes its next arguments. The index is tested again
            // because the table was unlocked during the run.
            if (index < table_.jobs_.size()) table_.jobs_[index].args = std::move(result);
        }
        return;
    }
    if (!pair) return;  // a job without a pair drops its failure

    if (kind == Repeating) {
        // The operation worked on a copy, so without a rebuild function the stored arguments stay
        // as they were for the next run.
        if (!pair->rebuild) return;
        std::any fresh;
        try {
            fresh = pair->rebuild(pair->pause_after);
        } catch (...) {
            ++contained_;
            note_contained("rebuilding a stream", std::current_exception());
            return;  // the old stream stays; the next run tries again
        }
        std::lock_guard<std::mutex> l(table_.lock_);
        if (index < table_.jobs_.size()) {
            JobArgs& a = table_.jobs_[index].args;
            // Just the stream in slot 0 is replaced; the seen list in slot 1 carries over to the
            // new stream.
            if (a.values.empty()) a.values.push_back(std::move(fresh));
            else a.values[0] = std::move(fresh);
        }
        return;
    }

    if (!pair->on_error) return;
    try {
        pair->on_error(failure_trace(failure, label));
    } catch (...) {
        ++contained_;
        note_contained("handling a failed job", std::current_exception());
    }
}

bool Scheduler::run_cycle() {
    // The flag is tested once per cycle, so a stop request lets the current cycle finish.
    if (stop_.load() == 1) return false;
    ++cycles_;
    try {
        std::size_t count;
        {
            std::lock_guard<std::mutex> l(table_.lock_);
            // The count is fixed here, so jobs appended during the cycle wait for the next one.
            count = table_.jobs_.size();
        }
        std::vector<std::size_t> ran;
        for (std::size_t i = 0; i < count; ++i) {
            // Caught per job, so one failure does not keep the later jobs from running.
            try {
                run_job(i, ran);
            } catch (...) {
                ++contained_;
                note_contained("running a job", std::current_exception());
            }
        }
        if (!ran.empty()) {
            // Removal pass: exactly the one-shot jobs run in this cycle. Only the
            // scheduler removes, so the positions are still those counted above.
            std::lock_guard<std::mutex> l(table_.lock_);
            std::sort(ran.begin(), ran.end());
            ran.erase(std::unique(ran.begin(), ran.end()), ran.end());
            // Erased from the back so the remaining positions stay right: with 1 and 3 to remove,
            // erasing 1 first would shift job 3 to position 2.
            for (auto it = ran.rbegin(); it != ran.rend(); ++it)
                if (*it < table_.jobs_.size())
                    table_.jobs_.erase(table_.jobs_.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    } catch (...) {
        ++contained_;
        note_contained("a scheduler cycle", std::current_exception());
    }
    try {
        // Sorting comes before the hand-over, so the handler finds the entries oldest first.
        boxes_.sort_by_creation();
    } catch (...) {
        ++contained_;
        note_contained("sorting the stream entries", std::current_exception());
    }
    try {
        if (hooks_.handle_stream) hooks_.call_on_gui(hooks_.handle_stream);
    } catch (...) {
        ++contained_;
        note_contained("handing the stream entries over", std::current_exception());
    }
    return true;
}

void Scheduler::run() {
    while (run_cycle()) {
        try {
            // The pause follows the work, so cycles start one second plus the cycle's own duration
            // apart.
            hooks_.sleep(1.0);
        } catch (...) {
        }
    }
}

// ------------------------------------------------------------ BackgroundThread

BackgroundThread::BackgroundThread(std::function<void()> body)
    : done_(std::make_shared<std::atomic<bool>>(false)) {
    // The thread is detached and may outlive this object, so it holds its own share of the done
    // flag.
    auto done = done_;
    std::thread t([body = std::move(body), done]() mutable {
        try {
            body();
        } catch (...) {
            note_contained("a background thread", std::current_exception());
        }
        // Reached after a failure too, so waiters are released either way. The store must precede
        // the notify, or a woken waiter would still read false and sleep again.
        done->store(true);
        done->notify_all();
    });
    t.detach();
}

// Returns at once when the body has already ended; otherwise it blocks until the flag changes and
// then tests it again.
void BackgroundThread::wait() const {
    while (!done_->load()) done_->wait(false);
}

// ------------------------------------------------------------ set-up helpers

Job stream_job(JobOperation operation, std::any stream, JobRebuild rebuild, double first_due, double interval,
               int pause_after) {
    Job j;
    j.due = first_due;
    j.interval = interval;
    j.operation = std::move(operation);
    j.args = JobArgs::stream_pair(std::move(stream));
    j.pair = std::make_shared<JobErrorPair>();
    // A repeating job answers a failure by rebuilding its stream, so the pair gets no error
    // handler here.
    j.pair->rebuild = std::move(rebuild);
    j.pair->pause_after = pause_after;
    j.kind = Repeating;
    return j;
}

std::shared_ptr<BackgroundThread> start_scheduler(Scheduler::Hooks hooks) {
    auto sched = std::make_shared<Scheduler>(thread_pool.main, boxes[1], break_thread, std::move(hooks));
    // The lambda's share of the scheduler keeps it alive for as long as the detached thread runs.
    auto thread = std::make_shared<BackgroundThread>([sched] { sched->run(); });
    g.threads.clear();
    g.threads.push_back(thread);
    return thread;
}

// ------------------------------------------------------------ add_thread

void add_thread(JobTable& table, JobOperation func, JobArgs args, double now, JobErrorHandler on_error) {
    // No thread is created: the job is queued and runs on the scheduler's thread, in table order,
    // at the first cycle whose clock has reached its due time. A slow action therefore delays the
    // jobs behind it.
    Job job;
    job.due = now;
    job.interval = 1;
    job.operation = std::move(func);
    job.args = std::move(args);
    job.pair = std::make_shared<JobErrorPair>();
    job.pair->on_error = std::move(on_error);
    job.kind = OneShot;
    table.append(std::move(job));
}

void add_thread(JobOperation func, JobArgs args) {
    // Due by the same clock the scheduler uses by default, so the job is ready at the next cycle.
    add_thread(thread_pool.main, std::move(func), std::move(args), wall_clock(),
               [](const std::string& trace) { send_error(trace); });
}

void add_thread(std::function<void()> action) {
    add_thread([action = std::move(action)](JobArgs) {
        action();
        // The empty result just satisfies the operation's signature; run_job discards what a
        // one-shot job returns.
        return JobArgs{};
    });
}

}  // namespace core
