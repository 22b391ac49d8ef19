/*
 * Supplies what the settings record g starts with, along with the lookups and shared objects
 * around it. Building g pulls in the host, the client id and the fixed tables, so those come from
 * functions that are ready on first call, even while the program is still loading. The unique
 * overloads then read g.redditdict afresh on each call and fall back to the caller's global
 * setting. CommentSlot passes a fetched list between threads under its own mutex, while the unique
 * lookups take no lock.
 */
#include "core/wxg.h"

#include <algorithm>
#include <cstdlib>

namespace core {

namespace {

// An unset variable and one set to nothing both give the fallback, so a blank value cannot wipe
// out the host or the client id.
std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

}  // namespace

#ifndef QUELMO_MAKER_HOST_DEFAULT
#define QUELMO_MAKER_HOST_DEFAULT "https://www.brennortech.example"
#endif
#ifndef QUELMO_CLIENT_ID_DEFAULT
#define QUELMO_CLIENT_ID_DEFAULT "q4rClientId001"
#endif
#ifndef QUELMO_CLIENT_SECRET_DEFAULT
#define QUELMO_CLIENT_SECRET_DEFAULT ""
#endif

std::string maker_host() {
    // Callers append a path that begins with a slash, so trailing ones are dropped here: "host//"
    // becomes "host", and the joined address has a single slash. A value made only of slashes ends
    // up empty.
    std::string host = env_or("QUELMO_MAKER_HOST", QUELMO_MAKER_HOST_DEFAULT);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}
std::string build_client_id() { return env_or("QUELMO_CLIENT_ID", QUELMO_CLIENT_ID_DEFAULT); }
std::string build_client_secret() {
    // An empty environment value is a deliberate "installed-app client".
    const char* v = std::getenv("QUELMO_CLIENT_SECRET");
    // Only a null pointer picks the built-in default. env_or would not do here, because it
    // replaces an empty value with the fallback.
    return v ? std::string(v) : std::string(QUELMO_CLIENT_SECRET_DEFAULT);
}

const std::vector<std::string>& home_entries() {
    // Built on the first call, which lets the constructor of g use it during program load whatever
    // the initialisation order. The constructor copies it, so edits to g.homelistb leave this
    // table alone.
    static const std::vector<std::string> entries = {
        "My Profile.", "Front Page.", "Global Search.", "r/all", "My Saved Posts.",
        "My Upvoted posts.", "My Submissions.", "Inbox.", "Drafts.", "Friends.",
        "My Subscriptions.", "Subreddits.", "Redditors.", "Web Preferences.",
        "Program Settings.", "Paste post link.", "Logout.", "New Post.", "Learn Sounds.",
        "My history.", "My Hidden Posts.",
    };
    return entries;
}

const std::vector<std::string>& default_homelist() {
    // The texts have to match the dispatcher's routes character for character. Order matters too:
    // while g.homelist holds this default, altone opens "My Profile." and altzero, index 9, opens
    // "Paste post link.", leaving "Logout." at index 10 without a digit key.
    static const std::vector<std::string> entries = {
        "My Profile.", "Inbox.", "Friends.", "Drafts.", "My Subscriptions.", "Subreddits.",
        "Redditors.", "Web Preferences.", "Program Settings.", "Paste post link.", "Logout.",
    };
    return entries;
}

const std::vector<std::pair<std::string, std::string>>& moderator_actions() {
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"banuser", "banned user"},
        {"unbanuser", "unbanned user"},
        {"spamlink", "spammed link"},
        {"removelink", "removed link"},
        {"approvelink", "approved link"},
        {"spamcomment", "spammed comment"},
        {"removecomment", "removed comment"},
        {"approvecomment", "approved comment"},
        {"addmoderator", "added moderator"},
        {"showcomment", "showed comment"},
        {"invitemoderator", "invited moderator"},
        {"uninvitemoderator", "uninvited moderator"},
        {"acceptmoderatorinvite", "accepted moderator invite"},
        {"removemoderator", "removed moderator"},
        {"addcontributor", "added contributor"},
        {"removecontributor", "removed contributor"},
        {"editsettings", "edited settings"},
        {"editflair", "edited flair"},
        {"distinguish", "distinguished"},
        {"marknsfw", "marked as NSFW"},
        {"wikibanned", "banned from wiki"},
        {"wikicontributor", "added as wiki contributor"},
        {"request_assistance", "Request for assistance"},
        {"wikiunbanned", "unbanned from wiki"},
        {"wikipagelisted", "listed on wiki page"},
        {"removewikicontributor", "removed as wiki contributor"},
        {"wikirevise", "revised wiki"},
        {"wikipermlevel", "set wiki perm level"},
        {"ignorereports", "ignored reports"},
        {"unignorereports", "unignored reports"},
        {"setpermissions", "set permissions"},
        {"setsuggestedsort", "set suggested sort"},
        {"sticky", "stickied"},
        {"unsticky", "unstickied"},
        {"setcontestmode", "set contest mode"},
        {"unsetcontestmode", "unset contest mode"},
        {"lock", "locked"},
        {"unlock", "unlocked"},
        {"muteuser", "muted user"},
        {"unmuteuser", "unmuted user"},
        {"createrule", "created rule"},
        {"editrule", "edited rule"},
        {"reorderrules", "reordered rules"},
        {"deleterule", "deleted rule"},
        {"spoiler", "marked as spoiler"},
        {"unspoiler", "unmarked as spoiler"},
        {"modmail_enrollment", "enrolled in modmail"},
        {"community_styling", "set community styling"},
        {"community_widgets", "set community widgets"},
        {"markoriginalcontent", "marked as original content"},
        {"collections", "managed collections"},
        {"events", "managed events"},
        {"hidden_award", "awarded hidden award"},
        {"add_community_topics", "added community topics"},
        {"remove_community_topics", "removed community topics"},
        {"create_scheduled_post", "created scheduled post"},
        {"edit_scheduled_post", "edited scheduled post"},
        {"delete_scheduled_post", "deleted scheduled post"},
        {"submit_scheduled_post", "submitted scheduled post"},
        {"edit_post_requirements", "edited post requirements"},
        {"invitesubscriber", "invited subscriber"},
        {"submit_content_rating_survey", "submitted content rating survey"},
        {"adjust_post_crowd_control_level", "adjusted post crowd control level"},
        {"enable_post_crowd_control_filter", "enabled post crowd control filter"},
        {"disable_post_crowd_control_filter", "disabled post crowd control filter"},
        {"deleteoverriddenclassification", "deleted overridden classification"},
        {"overrideclassification", "overrode classification"},
        {"reordermoderators", "reordered moderators"},
        {"snoozereports", "snoozed reports"},
        {"unsnoozereports", "unsnoozed reports"},
        {"addnote", "added note"},
        {"deletenote", "deleted note"},
        {"addremovalreason", "added removal reason"},
        {"createremovalreason", "created removal reason"},
        {"updateremovalreason", "updated removal reason"},
        {"deleteremovalreason", "deleted removal reason"},
        {"reorderremovalreason", "reordered removal reasons"},
    };
    return rows;
}

std::string action_text(const std::string& code) {
    // Searches the fixed table rather than g.actions, so changes to that copy have no effect here.
    // "sticky" gives "stickied"; a code not in the table comes back as it was.
    for (const auto& [c, text] : moderator_actions())
        if (c == code) return text;
    return code;
}

std::string transtable(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    for (char ch : word) {
        const auto c = static_cast<unsigned char>(ch);
        // The four ranges hold 15, 7, 6 and 4 characters. Bytes from 128 up, which make up
        // multi-byte UTF-8 characters, fall outside them all. Matches are deleted, not turned into
        // spaces: "Don't stop!" gives "Dont stop", and two words split only by a newline run
        // together.
        const bool punct = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
                           (c >= 123 && c <= 126);
        if (punct || c == '\r' || c == '\n') continue;
        out.push_back(ch);
    }
    return out;
}

void add_viewed(std::vector<ViewedPost>& viewed, ViewedPost post) {
    viewed.push_back(std::move(post));
    // The size test keeps the unsigned subtraction from wrapping. Usually one oldest pair goes,
    // but an overlong list is cut in one step: 60 pairs plus the new one lose 12. A post seen
    // twice is stored twice.
    if (viewed.size() > kViewedMax)
        viewed.erase(viewed.begin(), viewed.begin() + static_cast<std::ptrdiff_t>(viewed.size() - kViewedMax));
}

wxg::wxg() {
    client_id = build_client_id();
    // The header's initialiser for version has already run when this body starts, so its value can
    // be used here.
    user_agent = "QuelmoForreddit/" + version + " by u/tamsquill";
    redirect_uri = maker_host() + "/products/software/quelmoreddit-r.php";
    homelist = default_homelist();
    homelistb = home_entries();
    actions = moderator_actions();
}

// ------------------------------------------------------------ unique

namespace {

// Gives null both for no subreddit and for a name without options. The pointer refers into
// g.redditdict, so it is good only until that entry is removed; the caller must keep other threads
// from changing the map meanwhile.
const SubFormat* find_format(const std::optional<std::string>& sub) {
    if (!sub) return nullptr;
    auto it = g.redditdict.find(*sub);
    return it == g.redditdict.end() ? nullptr : &it->second;
}

}  // namespace

std::string unique(const std::optional<std::string>& sub, std::string_view key, const std::string& def) {
    const SubFormat* f = find_format(sub);
    if (!f) return def;
    const std::optional<std::string>* v = nullptr;
    if (key == "pf") v = &f->pf;
    else if (key == "cf") v = &f->cf;
    else if (key == "cs") v = &f->cs;
    // The first star follows the pointer, the second opens the optional. With pf set to "%title"
    // and cf absent, "pf" gives "%title" and "cf" gives def. A stored empty string counts as
    // present and is returned.
    return (v && *v) ? **v : def;
}

// Without this overload a string literal would pick the bool version, since pointer to bool is a
// built-in conversion and beats building a std::string. Null becomes an empty default.
std::string unique(const std::optional<std::string>& sub, std::string_view key, const char* def) {
    return unique(sub, key, std::string(def ? def : ""));
}

bool unique(const std::optional<std::string>& sub, std::string_view key, bool def) {
    const SubFormat* f = find_format(sub);
    // The last test asks whether a value is present, not whether it is true, so a stored false
    // still overrides a default of true.
    if (!f || key != "ass" || !f->ass) return def;
    return *f->ass;
}

std::int64_t unique(const std::optional<std::string>& sub, std::string_view key, std::int64_t def) {
    const SubFormat* f = find_format(sub);
    if (!f || key != "limit" || !f->limit) return def;
    return *f->limit;
}

// A plain int converts equally well to bool and to std::int64_t, so a call with a literal such as
// 50 would be ambiguous without this exact match.
std::int64_t unique(const std::optional<std::string>& sub, std::string_view key, int def) {
    return unique(sub, key, static_cast<std::int64_t>(def));
}

SortPreference unique(const std::optional<std::string>& sub, std::string_view key, const SortPreference& def) {
    const SubFormat* f = find_format(sub);
    if (!f || key != "sp" || !f->sp) return def;
    return *f->sp;
}

// ------------------------------------------------------------ shared slots

void CommentSlot::put(std::vector<ThingPtr> items) {
    std::lock_guard<std::mutex> l(lock_);
    // Replaces a batch that nobody has taken yet. An empty vector still makes the slot ready, so a
    // fetch without comments can be told from one still running.
    items_ = std::move(items);
}

std::optional<std::vector<ThingPtr>> CommentSlot::take() {
    std::lock_guard<std::mutex> l(lock_);
    auto out = std::move(items_);
    // Moving from an optional leaves it engaged with a moved-from vector, so without this reset
    // ready() would stay true and the next take() would hand out a bogus batch.
    items_.reset();
    return out;
}

bool CommentSlot::ready() const {
    std::lock_guard<std::mutex> l(lock_);
    return items_.has_value();
}

void CommentSlot::reset() {
    std::lock_guard<std::mutex> l(lock_);
    items_.reset();
}

// The program-wide instances. g is built when the program loads, before
// start-up runs.
wxg g;
std::mutex livethreads_lock;
std::mutex streamthreads_lock;
std::mutex formats_lock;
// The id counter starts at 0 and next_id() increments before returning, so the first load gets 1
// and cannot equal the -1 that marks no wanted load.
ThreadPool thread_pool;
FirstRun first_run;
Boxes boxes;
CommentSlot comments;
std::atomic<int> break_thread{0};
std::atomic<std::uint64_t> handle{0};

}  // namespace core
