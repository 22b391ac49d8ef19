// Scripted streams and a clean program state for the stream job tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ui_services.h"
#include "core/wxg.h"
#include "home/stream_jobs.h"
#include "platform/recorders.h"
#include "reddit/session.h"

namespace hometest {

// A stream whose polls answer from a script: each poll takes the next
// batch (oldest first), or fails; an empty script answers nothing new.
class Script {
public:
    // The items are kept as a copy and handed out in reverse, because the stream expects a poll's
    // answer newest first and yields it oldest first: {a, b} is answered as {b, a} and reaches the
    // job as a, b.
    void batch(std::vector<reddit::ThingPtr> items) {
        polls_.push_back([items] { return std::vector<reddit::ThingPtr>(items.rbegin(), items.rend()); });
    }
    // Nothing is thrown here; the failure takes its place in the queue and is thrown by the poll
    // that reaches it.
    void fail(const std::string& why = "connection dropped") {
        polls_.push_back([why]() -> std::vector<reddit::ThingPtr> { throw std::runtime_error(why); });
    }
    // The stream holds a plain pointer to this script, so the script must outlive it and must not
    // be moved. Streams made from one script share its queue.
    std::shared_ptr<reddit::Stream> stream() {
        auto self = this;
        return std::make_shared<reddit::Stream>(
            [self](std::size_t, const std::string&) {
                // Counted before the script is looked at, so empty and failing polls count too.
                ++self->polled;
                if (self->polls_.empty()) return std::vector<reddit::ThingPtr>{};
                auto next = std::move(self->polls_.front());
                // Removed before it runs, so a scripted failure is used up by its throw and the
                // next poll goes on with the next step.
                self->polls_.pop_front();
                return next();
            },
            -1, false, std::chrono::milliseconds(1));
    }
    int polled = 0;

private:
    std::deque<std::function<std::vector<reddit::ThingPtr>()>> polls_;
};

// All texts derive from the id, so two calls with the same arguments give the same line and a test
// can build its expected post anew.
inline reddit::ThingPtr post(const std::string& id, double t, const std::string& sub = "cats") {
    auto p = std::make_shared<reddit::Submission>();
    p->id = id;
    p->name = "t3_" + id;
    p->title = "Title " + id;
    p->author = "author_" + id;
    p->subreddit = sub;
    p->created_utc = t;
    return p;
}

inline reddit::ThingPtr message(const std::string& id, double t, const std::string& author) {
    auto m = std::make_shared<reddit::Message>();
    m->id = id;
    m->name = "t4_" + id;
    m->author = author;
    m->subject = "Hello";
    m->body = "A message.";
    m->created_utc = t;
    return m;
}

// The post's id is "p" plus the reply's own, so reply "c1" belongs to post "pc1".
inline reddit::ThingPtr reply(const std::string& id, double t, const std::string& post_title) {
    auto c = std::make_shared<reddit::Comment>();
    c->id = id;
    c->name = "t1_" + id;
    c->author = "replier";
    c->body = "A reply.";
    c->link_id = "t3_p" + id;
    c->link_title = post_title;
    c->was_comment = true;
    c->created_utc = t;
    return c;
}

// The thread must be listed in g.livethreads for the feed job to show the update.
inline reddit::ThingPtr update(const std::string& id, double t, const std::string& thread, const std::string& body) {
    auto u = std::make_shared<reddit::LiveUpdate>();
    u->id = id;
    u->name = "LiveUpdate_" + id;
    u->body = body;
    u->thread_id = thread;
    u->created_utc = t;
    return u;
}

// The jobs work on program-wide state (g, the waiting box, the first-run flags, break_thread), so
// it is reset both before and after each test.
class StreamJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be 0 before a job starts, or the job hands nothing over.
        core::break_thread = 0;
        home::end_stream_session();  // a fresh session: nothing waiting, flags 0
        g.pack = "default";
        g.show_windows_notes = true;
        g.livethreads.clear();
        g.streamthreads.clear();
        audio = &platform::install_recording_audio();
        notes = &platform::install_recording_notifier();
        core::set_sounds_folder("sounds");
        core::set_play_poll_interval_ms(1);
        home::install_live_title_lookup([](const std::string& id) { return "Thread " + id; });
    }
    void TearDown() override {
        home::install_live_title_lookup({});
        home::end_stream_session();
        g.livethreads.clear();
        g.streamthreads.clear();
        core::break_thread = 0;
    }

    static core::JobArgs args_of(const std::shared_ptr<reddit::Stream>& s) { return core::JobArgs::stream_pair(s); }

    // A copy; the entries stay in the box until a test clears it.
    static std::vector<core::StreamEntry> waiting() { return core::boxes[1].snapshot(); }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& e : waiting()) out.push_back(e.line);
        return out;
    }
    static std::vector<int> flags() {
        std::vector<int> out;
        for (const auto& e : waiting()) out.push_back(e.first_batch);
        return out;
    }
    // The sound names played, without folder and pack.
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        // A name without a slash stays whole, since npos + 1 is 0.
        for (const auto& f : audio->files()) out.push_back(f.substr(f.rfind('/') + 1));
        return out;
    }

    platform::RecordingAudio* audio = nullptr;
    platform::RecordingNotifier* notes = nullptr;
};

}  // namespace hometest
