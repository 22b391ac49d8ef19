#include "home/stream_jobs.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/ui_services.h"
#include "core/wxg.h"
#include "home/home_logic.h"
#include "reddit/session.h"
#include "text/dates.h"
#include "text/templates.h"

namespace home {

namespace {

using reddit::ThingPtr;
using StreamPtr = std::shared_ptr<reddit::Stream>;

// ---- stream sessions
// The gate serialises a job's hand-over against logout's clearing, so an
// entry of the ended session is either cleared with the others or dropped.
std::mutex gate;
std::uint64_t session_serial = 1;  // guard: gate

struct SessionTag {
    std::uint64_t serial = 0;  // 0: made while the scheduler was being stopped
};

std::uint64_t tag_of(const core::JobArgs& args) {
    if (auto* t = args.get<SessionTag>(2)) return t->serial;
    return 0;
}

// The tag a run works under: the one its job carries, or for a job's first
// run the current session (none while the scheduler is being stopped).
std::uint64_t claim_tag(core::JobArgs& args) {
    if (args.get<SessionTag>(2)) return tag_of(args);
    SessionTag tag;
    {
        std::lock_guard<std::mutex> l(gate);
        if (core::break_thread.load() != 1) tag.serial = session_serial;
    }
    while (args.values.size() < 2) {
        if (args.values.empty()) args.values.emplace_back();
        else args.values.emplace_back(std::make_shared<std::vector<std::string>>());
    }
    if (args.values.size() < 3) args.values.emplace_back(tag);
    else args.values[2] = tag;
    return tag.serial;
}

bool current(std::uint64_t tag) { return tag != 0 && tag == session_serial && core::break_thread.load() != 1; }

void publish(core::StreamEntry entry, std::uint64_t tag) {
    std::lock_guard<std::mutex> l(gate);
    if (!current(tag)) return;
    entry.extra = SessionTag{tag};
    core::boxes[1].append(std::move(entry));
}

void finish_batch(std::atomic<int>& flag, std::uint64_t tag) {
    std::lock_guard<std::mutex> l(gate);
    if (current(tag)) flag = 1;
}

ThingPtr next_of(std::any& stream) {
    auto* s = std::any_cast<StreamPtr>(&stream);
    if (!s || !*s) throw std::invalid_argument("the job holds no stream");
    return (*s)->next();
}

core::StreamEntry make_entry(std::string line, const ThingPtr& item, int first_batch) {
    core::StreamEntry e;
    e.line = std::move(line);
    e.item = item;
    e.first_batch = first_batch;
    e.created_utc = created_utc_of(*item);
    return e;
}

void announce(const char* sound, const char* title, const std::string& text) {
    core::play(core::pack_sound(sound), true);
    core::show_note(title, text);
}

// ---- live-thread titles
std::mutex title_lock;
LiveTitleLookup title_lookup;                 // guard: title_lock
std::map<std::string, std::string> titles;    // guard: title_lock

std::string session_title(const std::string& id) {
    auto* session = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (!session || !*session) throw std::runtime_error("not signed in");
    auto thread = (*session)->live_thread(id).fetch();
    return thread ? thread->title : std::string();
}

std::string live_title(const std::string& id) {
    LiveTitleLookup lookup;
    {
        std::lock_guard<std::mutex> l(title_lock);
        auto it = titles.find(id);
        if (it != titles.end()) return it->second;
        lookup = title_lookup;
    }
    std::string title = lookup ? lookup(id) : session_title(id);
    std::lock_guard<std::mutex> l(title_lock);
    titles[id] = title;
    return title;
}

bool followed(const std::string& thread_id) {
    std::lock_guard<std::mutex> l(core::livethreads_lock);
    return std::find(g.livethreads.begin(), g.livethreads.end(), thread_id) != g.livethreads.end();
}

void drop_live_stream(const reddit::Stream* stream) {
    std::lock_guard<std::mutex> l(core::streamthreads_lock);
    auto& list = g.streamthreads;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::any& a) {
                                  auto* s = std::any_cast<StreamPtr>(&a);
                                  return s && s->get() == stream;
                              }),
               list.end());
}

// Reads the followed live threads' update streams. A stream that fails is
// left for the next run; the other threads and the feed are still read.
void read_live_threads(std::uint64_t tag) {
    std::vector<std::any> snapshot;
    {
        std::lock_guard<std::mutex> l(core::streamthreads_lock);
        snapshot = g.streamthreads;
    }
    std::string last;
    bool any = false;
    for (auto& handle : snapshot) {
        auto* s = std::any_cast<StreamPtr>(&handle);
        if (!s || !*s) continue;
        try {
            while (ThingPtr item = (*s)->next()) {
                auto update = reddit::as<reddit::LiveUpdate>(item);
                if (!update) continue;
                if (!followed(update->thread_id)) {
                    drop_live_stream(s->get());
                    break;
                }
                std::string title;
                try {
                    title = live_title(update->thread_id);
                } catch (...) {
                    title = update->thread_id;  // the update is not lost for want of its thread's title
                }
                last = live_update_line(title, update->body);
                publish(make_entry(last, item, core::first_run.other.load()), tag);
                any = true;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "live thread stream: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "live thread stream: unknown failure\n");
        }
    }
    if (any) announce("new_comment", "New comment", last);
}

bool was_comment(const reddit::Thing& item) {
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->was_comment;
    if (auto* m = dynamic_cast<const reddit::Message*>(&item)) return m->was_comment;
    return item.json_bool("was_comment").value_or(false);
}

// What a job remembers of an item it handed over: a post's id (as the feed
// always did), any other item's fullname.
std::string seen_key(const reddit::Thing& item) {
    if (auto* p = dynamic_cast<const reddit::Submission*>(&item)) return p->id;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->name;
    if (auto* m = dynamic_cast<const reddit::Message*>(&item)) return m->name;
    return item.json_string("name").value_or(item.json_string("id").value_or(""));
}

// True when the item was handed over before (skip it); otherwise notes it,
// keeping the kSeenMax most recent. A rebuilt stream starts with a first
// batch again, and what the user has already got in the stream list must
// not come (nor sound) a second time. The list is shared by every copy of
// the job's arguments, so what a failed run handed over stays noted.
bool seen_before(std::vector<std::string>* ids, const std::string& key) {
    if (!ids || key.empty()) return false;
    if (std::find(ids->begin(), ids->end(), key) != ids->end()) return true;
    ids->push_back(key);
    if (ids->size() > kSeenMax) ids->erase(ids->begin(), ids->end() - kSeenMax);
    return false;
}

std::string reply_post_title(const reddit::Thing& item) {
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->link_title;
    if (auto* m = dynamic_cast<const reddit::Message*>(&item)) return m->link_title;
    return item.json_string("link_title").value_or("");
}

}  // namespace

std::string live_update_line(const std::string& thread_title, const std::string& body) {
    return "Comment on thread " + thread_title + ": " + body;
}

std::string comment_reply_line(const std::string& post_title, double created_utc) {
    return "Comment on " + post_title + ", - " + text::current_time(created_utc);
}

std::string message_line(const std::string& author, double created_utc) {
    return "Message from " + author + ", - " + text::current_time(created_utc);
}

void install_live_title_lookup(LiveTitleLookup lookup) {
    std::lock_guard<std::mutex> l(title_lock);
    title_lookup = std::move(lookup);
    titles.clear();
}

core::JobArgs run_stream(core::JobArgs args) {
    const std::uint64_t tag = claim_tag(args);
    read_live_threads(tag);

    std::vector<std::string>* ids = args.seen();
    std::string last;
    bool any = false;
    while (ThingPtr item = next_of(args.values[0])) {
        auto post = reddit::as<reddit::Submission>(item);
        if (!post) continue;
        if (seen_before(ids, post->id)) continue;
        last = text::post_name(*post, "1");
        publish(make_entry(last, item, core::first_run.threads.load()), tag);
        any = true;
    }
    if (any) announce("new_submission", "New Post", last);
    finish_batch(core::first_run.threads, tag);
    // Update streams skip what existed when they were made, so every update
    // after the first run is news worth speaking.
    finish_batch(core::first_run.other, tag);
    return args;
}

core::JobArgs run_inbox(core::JobArgs args, const std::function<void()>& refresh_inbox) {
    const std::uint64_t tag = claim_tag(args);
    std::string last;
    bool message = false, reply = false;
    std::vector<std::string>* seen = args.seen();
    while (ThingPtr item = next_of(args.values[0])) {
        if (seen_before(seen, seen_key(*item))) continue;
        if (was_comment(*item)) {
            last = comment_reply_line(reply_post_title(*item), created_utc_of(*item));
            reply = true;
        } else {
            last = message_line(text::format_author(*item), created_utc_of(*item));
            message = true;
        }
        publish(make_entry(last, item, core::first_run.inbox.load()), tag);
    }
    if (message) announce("new_message", "New Message", last);
    if (reply) announce("new_comment", "New comment", last);
    // A count that cannot be read leaves the inbox row as it was; it must not
    // fail the run, or the rebuilt stream would show every unread item again.
    if (refresh_inbox) {
        try {
            refresh_inbox();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "counting the unread inbox items: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "counting the unread inbox items failed\n");
        }
    }
    finish_batch(core::first_run.inbox, tag);
    return args;
}

core::JobArgs run_friends_stream(core::JobArgs args) {
    const std::uint64_t tag = claim_tag(args);
    std::string last;
    bool any = false;
    std::vector<std::string>* seen = args.seen();
    while (ThingPtr item = next_of(args.values[0])) {
        if (seen_before(seen, seen_key(*item))) continue;
        last = text::post_name(*item, "1");
        publish(make_entry(last, item, core::first_run.friends.load()), tag);
        any = true;
    }
    if (any) announce("new_submission", "New Post by a friend", last);
    finish_batch(core::first_run.friends, tag);
    return args;
}

void end_stream_session() {
    std::lock_guard<std::mutex> l(gate);
    ++session_serial;
    core::boxes[1].clear();
    core::first_run.reset();
}

std::uint64_t stream_session() {
    std::lock_guard<std::mutex> l(gate);
    return session_serial;
}

bool entry_is_current(const core::StreamEntry& entry) {
    auto* t = std::any_cast<SessionTag>(&entry.extra);
    if (!t) return true;  // not made by a stream job of a session
    std::lock_guard<std::mutex> l(gate);
    return t->serial == session_serial;
}

}  // namespace home
