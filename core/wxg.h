// The program-wide record of settings and state, `g`, and the globals that
// the GUI thread shares with the background scheduler.
//
// Every part of the program reads and assigns g's fields directly. Settings
// are written on the GUI thread only. The scheduler's stream jobs read a few
// fields (pack, volume, show_windows_notes, reddit, livethreads,
// streamthreads, and the templates postformat, comment_format and
// redditdict); livethreads, streamthreads and the templates are guarded by
// their own locks (below), held for one change or one pass.
//
// Reddit objects are held through forward-declared types; the session, the
// chat client and other objects whose types live in other modules are held as
// std::any (each holds a std::shared_ptr of that module's type).
#pragma once

#include <any>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/prefs_table.h"
#include "core/scheduler.h"

namespace reddit { class Thing; }
class Mywin;

namespace core {

class BackgroundThread;

// A listing sort: the bare name "new" until sign-in, then always a pair
// [method, time filter or none].
struct SortPreference {
    std::string method = "new";
    std::optional<std::string> time_filter;  // none
    bool is_pair = false;                    // false: a bare name

    SortPreference() = default;
    explicit SortPreference(std::string bare) : method(std::move(bare)) {}
    SortPreference(std::string m, std::optional<std::string> t)
        : method(std::move(m)), time_filter(std::move(t)), is_pair(true) {}
    // Sign-in's rule: a bare name becomes [name, none]; a pair is unchanged.
    SortPreference as_pair() const { return SortPreference(method, is_pair ? time_filter : std::nullopt); }
    bool operator==(const SortPreference&) const = default;
};

// A subreddit's format options, the value type of g.redditdict. Each key
// present overrides one global setting; a missing key falls back on its own.
struct SubFormat {
    std::optional<std::string> pf;      // post template      (postformat)
    std::optional<std::string> cf;      // comment template   (comment_format)
    std::optional<std::string> cs;      // comment sort       (comment_sort)
    std::optional<bool> ass;            // pinned posts first (always_show_sticky)
    std::optional<SortPreference> sp;   // default sort       (sort_preference)
    std::optional<std::int64_t> limit;  // fetch limit        (limit)
    bool operator==(const SubFormat&) const = default;
};

// One pair of the history g.viewed: [post id, post title].
using ViewedPost = std::pair<std::string, std::string>;
inline constexpr std::size_t kViewedMax = 49;

using ThingPtr = std::shared_ptr<const reddit::Thing>;

// The record type of g.
struct wxg {
    wxg();

    // ---- values fixed for the build, and defaults of the settings
    std::string version = "1.4.7";
    bool crawview = false;
    std::string client_id;                        // build setting QUELMO_CLIENT_ID (env wins)
    std::string user_agent;                       // "QuelmoForreddit/" + version + " by u/tamsquill"
    std::array<double, 7> ct{};                   // information keys: copy-instead-of-speak deadlines
    std::vector<ViewedPost> viewed;               // newest last, at most kViewedMax
    bool doomscroll = false;
    std::int64_t uuid = 0;
    int streamorder = 1;
    bool ctrldown = true;
    std::any chatbot;                             // the signed-in chat client; empty when none
    int speaksome = 0;
    std::map<std::string, SubFormat> redditdict;
    std::string comment_sort = "confidence";
    bool log_ok = true;
    bool hasmore1 = false;
    bool hasmore2 = false;
    bool known_help = false;
    std::vector<std::string> livethreads;         // guard: livethreads_lock
    std::vector<std::any> streamthreads;          // guard: streamthreads_lock
    std::string redirect_uri;                     // maker's host + "/products/software/quelmoreddit-r.php"
    std::vector<std::string> homelist;            // default_homelist()
    std::vector<std::string> homelistb;           // home_entries()
    bool log_asked = false;
    std::string comment_format = "%author - %comment";
    std::vector<std::string> added;
    double volume = 1.0;
    bool show_windows_notes = false;
    std::string dict = "en";
    std::vector<ThingPtr> savedsubs;              // items behind the stream rows
    std::string pack = "default";
    bool mode = true;
    bool spc = true;
    bool sml = false;
    // transtable: see transtable() below.
    std::string postformat = "%flair %title by %author";
    SortPreference sort_preference{};             // bare "new"
    bool always_show_sticky = true;
    bool msp = false;
    std::int64_t limit = 50;
    bool greeting = true;
    std::vector<std::shared_ptr<BackgroundThread>> threads;
    std::vector<std::pair<std::string, std::string>> actions;  // moderator_actions()
    std::string_view logo;                        // set at start-up to core::logo_base64()

    // ---- fields written at run time
    std::vector<AwardRow> table;
    std::vector<PrefRow> prefs;
    std::string secret;                           // OAuth client secret (build setting)
    std::optional<std::vector<std::uint8_t>> refresh;  // stored token form; none = 0
    std::any notifications;                       // item 1 of the account record, unused
    std::string path;                             // data folder
    Mywin* cl = nullptr;
    std::any taskbaricon;
    std::string accountname;
    std::any reddit;                              // the session of the signed-in account
    std::vector<ThingPtr> saved;
    std::map<std::string, PrefValue> user_prefs;
    std::any spellchecker;
    std::any stream;                              // the feed multireddit; empty = 0
    std::any subr;                                // listing source of the post list
    std::vector<ThingPtr> subrc;
    std::any subs;                                // [list kind, subreddits]
    std::vector<ThingPtr> messages;
    std::any messagedata;
    std::any unread;
    std::int64_t ms2 = 0;
    std::any drafts;
    std::any pages;
    std::any chatchannels;
    bool gtg = false;
};

// The one record. Every part of the program uses it as `g`.
extern wxg g;

// Guards of the followed live threads (one lock per structure, held only for
// one change or one pass).
extern std::mutex livethreads_lock;
extern std::mutex streamthreads_lock;

// Guard of the templates of the spoken lines: postformat, comment_format and
// redditdict. The stream jobs build lines on the scheduler's thread, so
// they copy these fields under this lock; the GUI thread holds it while it
// assigns or changes any of them once a scheduler may be running (logout,
// the settings and format option screens), and needs it for nothing else.
extern std::mutex formats_lock;

// ---- fixed tables
// All 21 home entries in canonical order.
const std::vector<std::string>& home_entries();
// The 11 entries the home list shows by default.
const std::vector<std::string>& default_homelist();
// The 77 moderator-log action codes with their texts, in stored order.
const std::vector<std::pair<std::string, std::string>>& moderator_actions();
// The text of a moderator-log action; the code itself when unknown.
std::string action_text(const std::string& code);

// Deletes the 32 ASCII punctuation characters, CR and LF; keeps every other
// character (UTF-8 passes through untouched).
std::string transtable(std::string_view word);

// Adds a post to the history, keeping the last kViewedMax pairs.
void add_viewed(std::vector<ViewedPost>& viewed, ViewedPost post);

// ---- per-subreddit format options (Mywin.unique forwards here)
// `sub` is the display name the listing source already carries; none for
// the front page, a redditor's listing or a substitute source. The name is
// compared exactly. A key that is not one of the six, or whose value is of
// another type than the default, gives the default.
std::string unique(const std::optional<std::string>& sub, std::string_view key, const std::string& def);
std::string unique(const std::optional<std::string>& sub, std::string_view key, const char* def);
bool unique(const std::optional<std::string>& sub, std::string_view key, bool def);
std::int64_t unique(const std::optional<std::string>& sub, std::string_view key, std::int64_t def);
std::int64_t unique(const std::optional<std::string>& sub, std::string_view key, int def);
SortPreference unique(const std::optional<std::string>& sub, std::string_view key, const SortPreference& def);

// ---- globals shared by the GUI thread and the background scheduler
// thread_pool: load ids and the job table.
struct ThreadPool {
    std::atomic<std::int64_t> id{0};    // last load id issued
    std::atomic<std::int64_t> id1{-1};  // list load still wanted; -1 none
    std::atomic<std::int64_t> id2{-1};  // comment load or post refresh still wanted
    JobTable main;
    // Issues a new load id ("id" + 1).
    std::int64_t next_id() { return ++id; }
};
extern ThreadPool thread_pool;

// first_run: per live stream, 0 while its first batch is read, then 1.
struct FirstRun {
    std::atomic<int> inbox{0};
    std::atomic<int> threads{0};
    std::atomic<int> other{0};
    std::atomic<int> friends{0};
    void reset() { inbox = 0; threads = 0; other = 0; friends = 0; }
};
extern FirstRun first_run;

// boxes: only the second list is used, the stream hand-off list.
struct Boxes {
    HandOffList& operator[](int i) { return i == 0 ? unused : list; }
    HandOffList unused;
    HandOffList list;
};
extern Boxes boxes;

// comments: the comment worker's hand-off slot, polled by a GUI timer. Empty
// (0) while nothing is ready; else the fetched top-level comments.
class CommentSlot {
public:
    void put(std::vector<ThingPtr> items);
    std::optional<std::vector<ThingPtr>> take();  // empties the slot
    bool ready() const;
    void reset();

private:
    mutable std::mutex lock_;
    std::optional<std::vector<ThingPtr>> items_;
};
extern CommentSlot comments;

// break_thread: 1 tells the scheduler to stop.
extern std::atomic<int> break_thread;

// handle: the sound play() started last; 0 before the first.
extern std::atomic<std::uint64_t> handle;

// Build settings, each overridable by an environment variable of the same name.
std::string maker_host();      // QUELMO_MAKER_HOST
std::string build_client_id(); // QUELMO_CLIENT_ID
std::string build_client_secret();  // QUELMO_CLIENT_SECRET

}  // namespace core

using core::g;
