// The Reddit items the program shows, as compact objects.
//
// Each object keeps the fields the screens read as typed members, filled in
// one pass over the parsed answer, and its own JSON text (`raw`), from which
// any other field is read on demand with the json_* readers. Objects are
// immutable once built and shared across threads as std::shared_ptr<const T>;
// a screen that changes a field locally (a vote it just sent) copies the
// object first.
//
// Conventions of the typed members:
// - Text that the service gives as null is the empty text, except where an
//   std::optional says "absent" apart from "empty".
// - `author` is empty when the account is deleted (null or "[deleted]").
// - `edited` is 0 when never edited, else the time of the last edit.
// - Times are seconds since the epoch, as double (the service sends floats).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reddit {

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
    std::string raw;        // the item's JSON object text (for comments without "replies")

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
    std::string title;
    std::string author;           // empty when deleted
    std::string author_fullname;  // "t2_..." or empty
    std::string subreddit;        // display name
    std::string subreddit_id;     // "t5_..."
    std::string subreddit_name_prefixed;
    std::string selftext;
    std::string selftext_html;
    std::string url;
    std::string permalink;
    std::string domain;
    std::string thumbnail;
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
    std::string all_awardings;           // array
    std::string gildings;                // object: award id -> count
    std::string media;                   // object or empty
    std::string secure_media;            // object or empty
    std::string media_metadata;          // object or empty
    std::string gallery_data;            // object or empty
    std::string crosspost_parent_list;   // array or empty
    std::string preview;                 // object or empty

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
    std::string body;
    std::string body_html;
    std::string subreddit;
    std::string subreddit_id;
    std::string subreddit_name_prefixed;
    std::string permalink;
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
    std::string gildings;       // object JSON
    std::string all_awardings;  // array JSON
    // Present on comments in a user's listings, search and the inbox.
    std::string link_title;
    std::string link_author;
    std::string link_permalink;
    std::string link_url;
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
    std::string body;
    std::string body_html;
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
    std::string body;
    std::string body_html;
    std::string embeds;  // array JSON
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
