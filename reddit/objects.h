// The Reddit items the program shows, as compact objects.
//
// Each object keeps the fields the screens read as typed members, filled in
// one pass over the parsed answer, and its own JSON text (`raw`), from which
// any other field is read on demand with the json_* readers. Objects are
// immutable once built and shared across threads as std::shared_ptr<const T>;
// a screen that changes a field locally (a vote it just sent) copies the
// object first.
//
// The long texts of an item (its JSON text, a comment's body, a post's title,
// self text, address and permalink, members kept as JSON) are `Text`: the items of one answer view those
// bytes where they lie in the answer, which the items keep alive together,
// instead of each copying its own; a copy of an item owns its texts.
//
// Conventions of the typed members:
// - Text that the service gives as null is the empty text, except where an
//   std::optional says "absent" apart from "empty".
// - `author` is empty when the account is deleted (null or "[deleted]").
// - `edited` is 0 when never edited, else the time of the last edit.
// - Times are seconds since the epoch, as double (the service sends floats).
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reddit {

// Text that reads like a const std::string. Text the program sets is its own
// copy; text the parser sets views the answer the item was parsed from.
// Copying a Text always gives text of its own, so a copy never outlives the
// bytes it reads; moving keeps what it had.
class Text {
public:
    using size_type = std::size_t;
    using value_type = char;
    using const_iterator = const char*;
    using iterator = const char*;
    static constexpr size_type npos = std::string_view::npos;

    Text() noexcept = default;
    Text(std::string_view s) { copy_in(s); }
    Text(const std::string& s) { copy_in(s); }
    Text(const char* s) { copy_in(s); }
    Text(const Text& o) { copy_in(o.view()); }
    Text(Text&& o) noexcept : p_(o.p_), n_(o.n_) {
        o.p_ = nullptr;
        o.n_ = 0;
    }
    Text& operator=(const Text& o) { return *this = o.view(); }
    Text& operator=(Text&& o) noexcept {
        if (this != &o) {
            release();
            p_ = o.p_;
            n_ = o.n_;
            o.p_ = nullptr;
            o.n_ = 0;
        }
        return *this;
    }
    Text& operator=(std::string_view s) {
        Text t(s);
        return *this = std::move(t);
    }
    Text& operator=(const std::string& s) { return *this = std::string_view(s); }
    Text& operator=(const char* s) { return *this = std::string_view(s); }
    ~Text() { release(); }

    // A Text that reads `s` in place. Whoever makes it keeps those bytes alive
    // for as long as it (and the item holding it) lives; the parser does.
    static Text borrowed(std::string_view s) noexcept {
        Text t;
        t.p_ = s.data();
        t.n_ = s.size();
        return t;
    }

    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }

    const char* data() const noexcept { return p_ ? p_ : ""; }
    size_type size() const noexcept { return n_ & ~kOwned; }
    size_type length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](size_type i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    void clear() noexcept {
        release();
        p_ = nullptr;
        n_ = 0;
    }

    size_type find(std::string_view s, size_type pos = 0) const noexcept { return view().find(s, pos); }
    size_type find(char c, size_type pos = 0) const noexcept { return view().find(c, pos); }
    size_type rfind(std::string_view s, size_type pos = npos) const noexcept { return view().rfind(s, pos); }
    size_type rfind(char c, size_type pos = npos) const noexcept { return view().rfind(c, pos); }
    size_type find_first_of(std::string_view s, size_type pos = 0) const noexcept {
        return view().find_first_of(s, pos);
    }
    size_type find_first_not_of(std::string_view s, size_type pos = 0) const noexcept {
        return view().find_first_not_of(s, pos);
    }
    std::string substr(size_type pos = 0, size_type n = npos) const { return std::string(view().substr(pos, n)); }
    int compare(std::string_view s) const noexcept { return view().compare(s); }
    bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
    bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }

    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept { return a.view() <=> b; }

    friend std::string operator+(const Text& a, std::string_view b) { return join(a.view(), b); }
    friend std::string operator+(std::string_view a, const Text& b) { return join(a, b.view()); }
    friend std::string operator+(const Text& a, char b) { return join(a.view(), std::string_view(&b, 1)); }
    friend std::string operator+(char a, const Text& b) { return join(std::string_view(&a, 1), b.view()); }
    // Text against Text; templates, so that a literal on one side is never
    // made a Text to match them (which would make `"a" + text` ambiguous).
    template <class A, class B>
        requires(std::same_as<A, Text> && std::same_as<B, Text>)
    friend bool operator==(const A& a, const B& b) noexcept {
        return a.view() == b.view();
    }
    template <class A, class B>
        requires(std::same_as<A, Text> && std::same_as<B, Text>)
    friend std::strong_ordering operator<=>(const A& a, const B& b) noexcept {
        return a.view() <=> b.view();
    }
    template <class A, class B>
        requires(std::same_as<A, Text> && std::same_as<B, Text>)
    friend std::string operator+(const A& a, const B& b) {
        return join(a.view(), b.view());
    }
    friend std::ostream& operator<<(std::ostream& out, const Text& t);

private:
    static constexpr size_type kOwned = size_type{1} << (sizeof(size_type) * 8 - 1);
    bool owned() const noexcept { return (n_ & kOwned) != 0; }
    void release() noexcept {
        if (owned()) delete[] p_;
    }
    void copy_in(std::string_view s) {
        if (s.empty()) return;
        char* p = new char[s.size() + 1];
        s.copy(p, s.size());
        p[s.size()] = '\0';
        p_ = p;
        n_ = s.size() | kOwned;
    }
    static std::string join(std::string_view a, std::string_view b) {
        std::string s;
        s.reserve(a.size() + b.size());
        s.append(a);
        s.append(b);
        return s;
    }

    const char* p_ = nullptr;
    size_type n_ = 0;  // the size, with kOwned set when p_ is ours to free
};

enum class Kind {
    Comment,      // t1
    Redditor,     // t2
    Submission,   // t3
    Message,      // t4
    Subreddit,    // t5
    Award,        // t6
    More,         // more
    Multireddit,  // LabeledMulti
    LiveThread,   // LiveThread
    LiveUpdate,   // LiveUpdate
    Other,        // any other kind; `kind_name` tells which
};

// The signed-in user's vote on an item (`likes`: true, false or null).
enum class Vote { None = 0, Up = 1, Down = -1 };

class Thing {
public:
    explicit Thing(Kind k) : kind(k) {}
    virtual ~Thing() = default;
    Thing(const Thing&) = default;
    Thing& operator=(const Thing&) = default;

    Kind kind;
    std::string kind_name;  // the service's own name of the kind ("t3", "more", ...)
    Text raw;               // the item's JSON object text (for comments without "replies")

    // On-demand reads of any field of `raw`. They parse `raw` each call, so
    // use them for fields the screens seldom read.
    bool has_field(std::string_view key) const;
    // The field's JSON text ("" when absent), e.g. `{"e": ...}` or `"text"`.
    std::string json_field(std::string_view key) const;
    std::optional<std::string> json_string(std::string_view key) const;  // absent or null: nullopt
    std::optional<int64_t> json_int(std::string_view key) const;
    std::optional<double> json_number(std::string_view key) const;
    std::optional<bool> json_bool(std::string_view key) const;
};
using ThingPtr = std::shared_ptr<const Thing>;

// Cast a shared item to one kind; null when it is of another kind.
template <class T>
std::shared_ptr<const T> as(const ThingPtr& p) {
    return std::dynamic_pointer_cast<const T>(p);
}

class Submission : public Thing {
public:
    Submission() : Thing(Kind::Submission) {}
    std::string id;
    std::string name;  // fullname, "t3_" + id
    Text title;
    std::string author;           // empty when deleted
    std::string author_fullname;  // "t2_..." or empty
    std::string subreddit;        // display name
    std::string subreddit_id;     // "t5_..."
    std::string subreddit_name_prefixed;
    Text selftext;
    Text selftext_html;
    Text url;
    Text permalink;
    Text domain;
    Text thumbnail;
    double created_utc = 0;
    int64_t score = 0;
    int64_t ups = 0;
    int64_t downs = 0;
    double upvote_ratio = 0;
    int64_t num_comments = 0;
    int64_t num_crossposts = 0;
    int64_t total_awards_received = 0;
    Vote likes = Vote::None;
    bool saved = false;
    bool hidden = false;
    bool over_18 = false;
    bool spoiler = false;
    bool stickied = false;
    bool locked = false;
    bool archived = false;
    bool is_self = false;
    bool is_video = false;
    bool is_gallery = false;
    bool is_original_content = false;
    bool clicked = false;
    bool visited = false;
    std::optional<std::string> post_hint;
    std::string link_flair_text;
    std::string link_flair_template_id;
    std::string author_flair_text;
    std::string distinguished;  // "moderator", "admin", ... or empty
    double edited = 0;
    std::string crosspost_parent;  // fullname of the original, empty when not a crosspost
    std::string suggested_sort;    // empty when the subreddit suggests none
    std::string removed_by_category;
    // Kept as JSON text, read when needed.
    Text all_awardings;           // array
    Text gildings;                // object: award id -> count
    Text media;                   // object or empty
    Text secure_media;            // object or empty
    Text media_metadata;          // object or empty
    Text gallery_data;            // object or empty
    Text crosspost_parent_list;   // array or empty
    Text preview;                 // object or empty

    bool is_edited() const { return edited != 0; }
    bool has_author() const { return !author.empty(); }
    std::string shortlink() const { return "https://redd.it/" + id; }
};

class Comment : public Thing {
public:
    Comment() : Thing(Kind::Comment) {}
    std::string id;
    std::string name;       // "t1_" + id
    std::string parent_id;  // fullname of the parent comment or post
    std::string link_id;    // fullname of the post ("t3_...")
    std::string author;     // empty when deleted
    std::string author_fullname;
    Text body;
    Text body_html;
    std::string subreddit;
    std::string subreddit_id;
    std::string subreddit_name_prefixed;
    Text permalink;
    int64_t score = 0;
    int64_t ups = 0;
    int64_t downs = 0;
    int64_t controversiality = 0;
    int64_t total_awards_received = 0;
    Vote likes = Vote::None;
    double created_utc = 0;
    double edited = 0;
    std::string distinguished;
    std::string author_flair_text;
    bool is_submitter = false;
    bool stickied = false;
    bool saved = false;
    bool archived = false;
    bool locked = false;
    bool score_hidden = false;
    bool collapsed = false;
    int depth = 0;
    Text gildings;       // object JSON
    Text all_awardings;  // array JSON
    // Present on comments in a user's listings, search and the inbox.
    Text link_title;
    std::string link_author;
    Text link_permalink;
    Text link_url;
    // Present on comment replies in the inbox.
    std::string subject;   // "comment reply", "post reply", "username mention"
    std::string context;   // permalink with context
    bool is_new = false;   // the service's `new` (unread)
    bool was_comment = false;
    std::string dest;
    // Direct replies as delivered: Comment and MoreComments items.
    std::vector<ThingPtr> replies;

    bool is_edited() const { return edited != 0; }
    bool has_author() const { return !author.empty(); }
    bool is_root() const { return parent_id.rfind("t3_", 0) == 0; }
};

// A placeholder for replies the service held back. With `children` empty and
// count 0 it is the "continue this thread" link to a deeper part of the tree.
class MoreComments : public Thing {
public:
    MoreComments() : Thing(Kind::More) {}
    std::string id;
    std::string name;
    std::string parent_id;
    int64_t count = 0;
    int depth = 0;
    std::vector<std::string> children;  // comment ids (without "t1_")

    bool is_continue_thread() const { return children.empty() || id == "_"; }
};

class Redditor : public Thing {
public:
    Redditor() : Thing(Kind::Redditor) {}
    std::string id;
    std::string name;
    std::string fullname() const { return id.empty() ? std::string() : "t2_" + id; }
    double created_utc = 0;
    int64_t link_karma = 0;
    int64_t comment_karma = 0;
    int64_t total_karma = 0;
    int64_t awardee_karma = 0;
    int64_t awarder_karma = 0;
    bool is_friend = false;
    bool is_mod = false;
    bool is_gold = false;
    bool is_employee = false;
    bool is_suspended = false;
    bool is_blocked = false;
    bool has_verified_email = false;
    bool verified = false;
    bool accept_followers = false;
    std::string icon_img;
    // From the profile subreddit ("subreddit" object of the answer).
    std::string profile_title;
    std::string public_description;
    // From friend, moderator and ban lists.
    double date = 0;
    std::string note;
    std::string rel_id;
    std::vector<std::string> mod_permissions;
    // `/api/v1/me` only.
    int64_t inbox_count = 0;
    int64_t num_friends = 0;
};

class Subreddit : public Thing {
public:
    Subreddit() : Thing(Kind::Subreddit) {}
    std::string id;
    std::string name;  // "t5_" + id
    std::string display_name;
    std::string display_name_prefixed;
    std::string title;
    std::string public_description;
    std::string public_description_html;
    std::string description;
    std::string description_html;
    std::string submit_text;
    std::string subreddit_type;  // public, private, restricted, user, ...
    std::string submission_type; // any, link, self
    std::string url;
    std::string lang;
    std::string suggested_comment_sort;
    std::string icon_img;
    std::string community_icon;
    int64_t subscribers = 0;
    int64_t active_user_count = 0;
    double created_utc = 0;
    bool over18 = false;
    bool quarantine = false;
    bool user_is_subscriber = false;
    bool user_is_moderator = false;
    bool user_is_contributor = false;
    bool user_is_banned = false;
    bool user_is_muted = false;
    bool user_has_favorited = false;
    bool wiki_enabled = false;
    bool spoilers_enabled = false;
    bool allow_images = false;
};

// A private message; also a modmail notice or a message from a subreddit.
class Message : public Thing {
public:
    Message() : Thing(Kind::Message) {}
    std::string id;
    std::string name;  // "t4_" + id
    std::string author;  // empty when sent by a subreddit or a deleted account
    std::string author_fullname;
    std::string dest;    // recipient name ("#sub" for a subreddit)
    std::string subject;
    Text body;
    Text body_html;
    std::string subreddit;  // for messages to or from a subreddit, else empty
    std::string parent_id;
    std::string first_message_name;
    std::string context;
    std::string distinguished;
    std::string link_title;  // empty for private messages
    double created_utc = 0;
    bool is_new = false;  // the service's `new` (unread)
    bool was_comment = false;
    // Messages of the same conversation delivered with it.
    std::vector<ThingPtr> replies;

    bool has_author() const { return !author.empty(); }
};

class Multireddit : public Thing {
public:
    Multireddit() : Thing(Kind::Multireddit) {}
    std::string name;
    std::string display_name;
    std::string path;   // "/user/<owner>/m/<name>"
    std::string owner;
    std::string description_md;
    std::string description_html;
    std::string visibility;  // private, public, hidden
    std::string icon_url;
    double created_utc = 0;
    bool can_edit = false;
    bool over_18 = false;
    std::vector<std::string> subreddits;  // display names
};

class LiveThread : public Thing {
public:
    LiveThread() : Thing(Kind::LiveThread) {}
    std::string id;
    std::string name;
    std::string title;
    std::string description;
    std::string description_html;
    std::string resources;
    std::string state;  // live, complete
    std::string websocket_url;
    double created_utc = 0;
    int64_t viewer_count = 0;
    bool nsfw = false;
};

class LiveUpdate : public Thing {
public:
    LiveUpdate() : Thing(Kind::LiveUpdate) {}
    std::string id;
    std::string name;
    std::string author;
    Text body;
    Text body_html;
    Text embeds;  // array JSON
    double created_utc = 0;
    bool stricken = false;
    std::string thread_id;  // the live thread it belongs to, when known
};

// One page of a listing.
struct Page {
    std::vector<ThingPtr> items;
    std::string after;   // empty at the end
    std::string before;
};

// A post with its comment tree, as `/comments/{id}` answers.
struct SubmissionWithComments {
    std::shared_ptr<const Submission> submission;
    std::vector<ThingPtr> comments;  // top-level Comment and MoreComments
};

// Turns any answer of the API into objects, without a network: a listing
// gives its items, one item gives itself, `[post listing, comment listing]`
// gives the post followed by the top-level comments, `{"json": {"data":
// {"things": [...]}}}` gives the things. Throws BadJson for text that is not
// JSON, ApiError for the API's error list, UnexpectedResponse for a JSON
// shape that holds no items. Thread-safe.
std::vector<ThingPtr> parse_things(std::string_view body);
// The same, keeping a listing's paging marks.
Page parse_page(std::string_view body);
// The answer of `/comments/{id}`.
SubmissionWithComments parse_submission_with_comments(std::string_view body);

}  // namespace reddit
