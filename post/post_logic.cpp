/*
 * Holds the post screen's decisions and texts apart from its controls: the rows, labels and cues
 * to present, the ids and links read out of a post, and the bookkeeping of histories. It also
 * guards comment loading. A load gets its number from CommentLoads::issue, thread_comments fetches
 * with that number, and deliver stores the result only while the pool's id2 still equals it.
 * Issuing a newer load or withdrawing changes id2 and empties the slot under one shared lock, so
 * late results are dropped.
 */
#include "post/post_logic.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "reddit/objects.h"
#include "text/dates.h"
#include "text/templates.h"

namespace post {

const char* const kPostHelp =
    "This is a post. You can use your web navigation keystrokes with in the post, h for headings, q for block "
    "quotes, k for links and l for lists or just read it in your standard way. If you use your tab key, you are "
    "able to cycle between post information, post content and comments. Within the comments, use up, down, left "
    "and right to navigate the treeview. Use control up arrow to upvote a comment, control down arrow to downvote "
    "a comment and control backspace to clear a comment. Press control N to write a new comment and press control "
    "R to reply to a comment. You can also use your context menu key (shift f10 on some systems) for more comment "
    "options. Press enter while in the post information list for more options relating to the post. Press f5 to "
    "refresh the post. Press control 1 to 7 to hear pieces of information about a post. Press the key twice to copy "
    "it to the clibpboard. Press escape to close.";

std::string yesno(bool se) { return se ? "yes" : "no"; }

std::string close_all_label(std::size_t n) { return "Close all " + std::to_string(n) + " posts."; }

namespace {

// The author flair as the service gave it: none (null or absent) leaves the
// row out, while an empty text is still a flair.
std::optional<std::string> author_flair(const reddit::Submission& post) {
    // With no raw JSON there is only the plain field to go by, which cannot tell an empty flair
    // from a missing one, so empty counts as none here.
    if (post.raw.empty()) {
        if (post.author_flair_text.empty()) return std::nullopt;
        return post.author_flair_text;
    }
    try {
        return post.json_string("author_flair_text");
    } catch (...) {
        return std::nullopt;  // a flair that cannot be read leaves its row out
    }
}

}  // namespace

// The flair and crosspost rows are optional. "Posted on" is therefore at index 1 without a flair
// and at index 2 with one, and the rows after it shift alike, so code that wants a certain row
// must not rely on a fixed index.
std::vector<std::string> info_rows(const reddit::Submission& p) {
    std::vector<std::string> rows;
    rows.push_back("Author: " + text::format_author(p));
    if (auto flair = author_flair(p)) rows.push_back("Author flair: " + *flair);
    rows.push_back("Posted on: " + text::nice_date(p.created_utc));
    rows.push_back("Comments: " + std::to_string(p.num_comments));
    rows.push_back("Permanent link: " + p.permalink);
    rows.push_back("Upvotes: " + std::to_string(p.ups));
    rows.push_back("Downvotes: " + std::to_string(p.downs));
    rows.push_back("Title: " + p.title);
    rows.push_back("Subreddit: " + p.subreddit);
    rows.push_back("Number of crossposts: " + std::to_string(p.num_crossposts));
    rows.push_back("Edited since creation: " + yesno(p.is_edited()));
    rows.push_back("Original content Tag: " + yesno(p.is_original_content));
    rows.push_back("Locked: " + yesno(p.locked));
    rows.push_back("NSFw: " + yesno(p.over_18));
    rows.push_back("Spoiler: " + yesno(p.spoiler));
    rows.push_back("Stickied: " + yesno(p.stickied));
    rows.push_back("Short link: " + p.shortlink());
    if (!p.crosspost_parent.empty()) rows.push_back(kIsCrosspost);
    return rows;
}

namespace {
// A variable that is set but empty is treated like one that is not set and gives the default.
std::string setting(const char* env, const char* def) {
    const char* v = std::getenv(env);
    return v && *v ? std::string(v) : std::string(def);
}
}  // namespace

std::string web_host() { return setting("QUELMO_REDDIT_WEB_HOST", "www.reddit.com"); }
std::string audio_host() { return setting("QUELMO_AUDIO_HOST", "sndup.net"); }

// Whitespace is removed first so that differently spaced JSON compares alike: "[ ]" becomes "[]"
// and counts as no media.
bool has_media(const reddit::Submission& post, std::string_view host) {
    std::string m = post.media;
    m.erase(std::remove_if(m.begin(), m.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }),
            m.end());
    if (!m.empty() && m != "null" && m != "[]") return true;
    // The test for an empty host is needed because searching for an empty string succeeds at
    // position 0, which would report media for every post.
    return !host.empty() && post.selftext.find(host) != std::string::npos;
}

std::optional<std::string> live_thread_id(std::string_view url, std::string_view host) {
    const std::string prefix = "https://" + std::string(host) + "/live/";
    if (host.empty() || url.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = url;
    const auto slash = rest.rfind('/');
    return std::string(rest.substr(slash + 1));
}

// Prefers the id in the first entry of the parent list and falls back on the fullname when the
// list is empty, malformed or has no usable id. There "t3_abc" gives "abc", and a bare "t3_" gives
// nullopt.
std::optional<std::string> crosspost_parent_id(const reddit::Submission& post) {
    if (post.crosspost_parent.empty()) return std::nullopt;
    if (!post.crosspost_parent_list.empty()) {
        try {
            auto list = nlohmann::json::parse(post.crosspost_parent_list);
            if (list.is_array() && !list.empty() && list[0].is_object() && list[0].contains("id") &&
                list[0]["id"].is_string()) {
                std::string id = list[0]["id"].get<std::string>();
                if (!id.empty()) return id;
            }
        } catch (...) {
            // fall back on the fullname
        }
    }
    std::string id = post.crosspost_parent;
    if (id.rfind("t3_", 0) == 0) id = id.substr(3);
    if (id.empty()) return std::nullopt;
    return id;
}

std::string post_id_of(const reddit::Comment& comment) {
    const std::string& l = comment.link_id;
    return l.rfind("t3_", 0) == 0 ? l.substr(3) : l;
}

// The list runs from oldest to newest. Removing an earlier entry with the same id first means that
// viewing a post again moves it to the end with its current title instead of listing it twice.
// Anything above kViewedMax is cut from the front.
void record_viewed(std::vector<core::ViewedPost>& viewed, const std::string& id, const std::string& title) {
    viewed.erase(std::remove_if(viewed.begin(), viewed.end(), [&](const core::ViewedPost& v) { return v.first == id; }),
                 viewed.end());
    viewed.emplace_back(id, title);
    if (viewed.size() > core::kViewedMax)
        viewed.erase(viewed.begin(), viewed.begin() + static_cast<std::ptrdiff_t>(viewed.size() - core::kViewedMax));
}

// The top entry is the post being closed, and the one beneath it is both returned and removed: A,
// B, C returns B and leaves A. Null means there is no earlier post, and endpost then returns to
// the screen it came from.
ItemPtr pop_for_close(std::vector<ItemPtr>& history) {
    if (!history.empty()) history.pop_back();
    if (history.empty()) return nullptr;
    ItemPtr top = history.back();
    history.pop_back();
    return top;
}

// A, B, C becomes C alone. The pop_for_close that follows in endpost drops C and finds nothing to
// reopen.
void cut_to_top(std::vector<ItemPtr>& history) {
    if (history.size() > 1) history.erase(history.begin(), history.end() - 1);
}

ReturnTo return_target(int actual) {
    switch (actual) {
        case 1: return ReturnTo::Home;
        case 2: return ReturnTo::Message;
        case 4: return ReturnTo::Stream;
        case 11: return ReturnTo::ModPanel;
        case 12: return ReturnTo::History;
        default: return ReturnTo::PostList;
    }
}

// The casts are unchecked, so kind must agree with the object's real type. An item that is neither
// a comment nor a "more" entry gets an empty label.
std::string comment_row_label(const reddit::Thing& item, bool top_level) {
    if (item.kind == reddit::Kind::More) {
        const auto& more = static_cast<const reddit::MoreComments&>(item);
        if (top_level) return more.children.empty() ? kContinueThread : kLoadMoreTop;
        return "Load more comments, (" + std::to_string(more.children.size()) + " available.";
    }
    if (item.kind == reddit::Kind::Comment) return text::format_comment(static_cast<const reddit::Comment&>(item));
    return {};
}

bool row_has_children(const reddit::Thing& item) {
    return item.kind == reddit::Kind::Comment && !static_cast<const reddit::Comment&>(item).replies.empty();
}

std::optional<Cues> selection_cues(const reddit::Thing& item, bool hasmore2, std::string_view me) {
    if (item.kind != reddit::Kind::Comment) return std::nullopt;
    const auto& c = static_cast<const reddit::Comment&>(item);
    Cues cues;
    cues.more = hasmore2 && !c.replies.empty();
    // An empty name must not match, or a comment with an empty author would pass for the user's
    // own. Own comments get no vote sound.
    const bool own = !me.empty() && c.author == me;
    if (!own) {
        if (c.likes == reddit::Vote::Up) cues.vote_sound = "upvote";
        else if (c.likes == reddit::Vote::Down) cues.vote_sound = "downvote";
    }
    return cues;
}

namespace {
std::mutex& load_lock() {
    static std::mutex m;
    return m;
}
}  // namespace

// The new id and the emptied slot change under one lock, so an older load cannot put its items in
// between the two steps.
std::int64_t CommentLoads::issue(core::ThreadPool& pool, core::CommentSlot& slot) {
    std::lock_guard<std::mutex> l(load_lock());
    const std::int64_t id = pool.next_id();
    pool.id2 = id;
    slot.reset();
    return id;
}

void CommentLoads::withdraw(core::ThreadPool& pool, core::CommentSlot& slot) {
    std::lock_guard<std::mutex> l(load_lock());
    pool.id2 = -1;
    slot.reset();
}

// The comparison and the store share the lock: otherwise a withdraw between them could empty the
// slot and then have old items put into it. On false the items are simply discarded.
bool CommentLoads::deliver(core::ThreadPool& pool, core::CommentSlot& slot, std::int64_t id,
                           std::vector<ItemPtr> items) {
    std::lock_guard<std::mutex> l(load_lock());
    if (pool.id2 != id) return false;
    slot.put(std::move(items));
    return true;
}

// Takes no lock, so the answer may be outdated as soon as it is given. thread_comments uses it
// only to decide whether to report a failure; deliver makes its own check.
bool CommentLoads::current(const core::ThreadPool& pool, std::int64_t id) { return pool.id2 == id; }

void thread_comments(const std::function<std::vector<ItemPtr>()>& fetch, std::int64_t id, core::ThreadPool& pool,
                     core::CommentSlot& slot, const std::function<void(std::exception_ptr)>& failed) {
    std::vector<ItemPtr> items;
    try {
        items = fetch();
    } catch (...) {
        // A failed load that has been replaced or withdrawn stays silent, since its screen no
        // longer waits for it. The callback may also be empty.
        if (CommentLoads::current(pool, id) && failed) failed(std::current_exception());
        return;
    }
    CommentLoads::deliver(pool, slot, id, std::move(items));
}

}  // namespace post
