// The live-stream jobs of a signed-in session: the feed with the followed
// live threads, the inbox and the friends' posts. The background scheduler
// runs each as a repeating job; a run reads what its stream has delivered
// since the last run, hands one stream entry per new item to the GUI thread
// through boxes[1], and announces the run's arrivals with a sound and a
// toast. No window is touched here.
//
// A job's arguments are (stream, seen ids) with the stream held as
// std::shared_ptr<reddit::Stream>; the same shape is used for the followed
// live threads' update streams in g.streamthreads. A run adds a third value,
// the stream session it belongs to, so that a job of a session that has
// ended (logout) hands nothing to the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/scheduler.h"

namespace home {

// Entry texts of the three kinds that are not plain post lines.
std::string live_update_line(const std::string& thread_title, const std::string& body);
std::string comment_reply_line(const std::string& post_title, double created_utc);
std::string message_line(const std::string& author, double created_utc);

// The most items a job remembers having handed over (post ids for the feed
// and the friends' posts, fullnames for the inbox).
inline constexpr std::size_t kSeenMax = 150;

// The title of a live thread by id (the feed run names an update's thread
// with it). The default asks the signed-in session (g.reddit) and keeps the
// answers; tests install their own. Empty function: the default.
using LiveTitleLookup = std::function<std::string(const std::string& thread_id)>;
void install_live_title_lookup(LiveTitleLookup lookup);

// The three jobs. Each returns the arguments of its next run: the same
// stream, the seen ids (trimmed to kSeenMax) and the session tag. An item
// whose id is among the seen ids is skipped, so the first batch of a rebuilt
// stream brings only what was not handed over before.
// A failure of the job's own stream leaves the run at once (the scheduler
// then rebuilds the stream); entries already handed over stay. A followed
// live thread's stream that fails is left for the next run, and a failed
// unread count leaves the inbox row as it was: neither fails the run.
core::JobArgs run_stream(core::JobArgs args);
core::JobArgs run_inbox(core::JobArgs args, const std::function<void()>& refresh_inbox);
core::JobArgs run_friends_stream(core::JobArgs args);

// ---- stream sessions
// Ends the stream session of the signed-in account (logout): entries still
// waiting in boxes[1] are dropped, the first-batch flags are set back to 0
// for the next account's first batches, and whatever a job of this session
// hands over later is dropped.
void end_stream_session();
// The current stream session; entries carry the session they were made in.
std::uint64_t stream_session();
// True when an entry was made in the current stream session (an entry that
// no stream job made carries no session and counts as current).
bool entry_is_current(const core::StreamEntry& entry);

}  // namespace home
