// The inbox's rules without windows: the categories and their listings, how
// one page of inbox items becomes rows of the message tree (conversations
// folded under their newest message), the row map behind the rows, paging,
// stepping through a conversation, the message screen's text and option rows,
// and when the unread sound plays.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reddit/objects.h"

namespace inbox {

using reddit::ThingPtr;

// ------------------------------------------------------------ categories
// The rows of the category list, in order.
const std::vector<std::string>& category_rows();
// A category row's text with every blank made an underscore ("comment
// replies" -> "comment_replies"); the message tree carries it as its name.
std::string category_key(std::string_view row_text);
// The inbox listing a category key names ("all" -> "inbox", "comment_replies"
// -> "comments", "submission_replies" -> "selfreply"); a key of no category
// gives itself.
std::string listing_of(std::string_view key);
inline constexpr std::size_t kPageSize = 25;

// ------------------------------------------------------------ item fields
// What the screens read of an inbox item, a private message or a comment.
std::string fullname(const reddit::Thing& item);
std::string subject_of(const reddit::Thing& item);
// "unknown" for a private message, else the service's type of the comment
// ("comment_reply", "post_reply", "username_mention").
std::string type_of(const reddit::Thing& item);
bool is_new(const reddit::Thing& item);
// True when the item answers an earlier message of its conversation.
bool answers_earlier(const reddit::Thing& item);
// The fullname of the conversation's first message; empty when none.
std::string first_message_name(const reddit::Thing& item);
std::string parent_id(const reddit::Thing& item);
// A conversation's later messages, oldest first (empty for a comment).
const std::vector<ThingPtr>& replies_of(const reddit::Thing& item);
// The id of the post a comment of the inbox belongs to: from its context
// link ("/r/sub/comments/ID/slug/CID/?context=3"), else its link_id. Empty
// when it has neither.
std::string submission_id_of(const reddit::Thing& item);
// A fullname's id: the text after its three-character kind prefix.
std::string id_of(std::string_view fullname);

// A copy of the item whose subject says what a reply notice answers
// ("comment reply" -> "comment reply to " + the post's title).
ThingPtr formatted(const ThingPtr& item);
// subject + ", from " + the author's spoken name.
std::string row_text(const reddit::Thing& item);
inline constexpr const char* kLoadMore = "Load More.";

// ------------------------------------------------------------ the row map
// Row numbers in the order rows were added; each number holds the item of
// its row, or nothing for a "Load More." row. Entries stay when rows go.
struct RowMap {
    int next = 0;
    std::map<int, ThingPtr> items;

    void reset() {
        next = 0;
        items.clear();
    }
    // The item of a row; null for "Load More." and unknown numbers.
    ThingPtr item(int number) const;
    bool is_load_more(int number) const;
    int add(ThingPtr item);  // returns the number given
};

// One row of the message tree.
struct Row {
    int number = 0;
    std::string text;
    bool has_children = false;  // a conversation's top row
    std::vector<Row> children;
};

// The rows of one page of items (subjects already rewritten), in listing
// order, numbered on from the map's next number: an item without replies is
// one row; a conversation is a row for its newest reply with, under it, the
// earlier replies newest first and then the first message itself. With
// `load_more` the page ends with a "Load More." row (its number maps to no
// item).
std::vector<Row> build_rows(const std::vector<ThingPtr>& page, RowMap& map, bool load_more = true);

// Where the next page starts, for "Load More." numbered `load_more`: the item
// listed last on the page before it (the number just below). When that item
// answers an earlier message, the page starts after the conversation's first
// message, whose id `first_message_id` the caller fetches. nullopt: the row
// below holds no item, and "Load More." does nothing.
struct Anchor {
    ThingPtr item;
    std::string first_message_id;  // not empty: fetch this message and page after it
};
std::optional<Anchor> paging_anchor(const RowMap& map, int load_more);

// ------------------------------------------------------------ reading state
// The "new_message" sound on moving onto a row: only outside "unread", on a
// row with an item, when that item was unread when it was loaded.
bool plays_new_message(std::string_view tree_name, bool load_more_row, bool item_new);

// Only what the service really deletes for the user is offered: a private
// message the user received, or the user's own comment.
bool can_delete(const reddit::Thing& item, std::string_view me);

// ------------------------------------------------------------ a conversation
// The message after `item` in its conversation. `first` is the conversation's
// first message as fetched (ignored when `item` starts the conversation).
// Null when there is none or `item` is no longer among the replies.
ThingPtr next_in_thread(const reddit::Thing& item, const ThingPtr& first);
// The message before `item`: the reply before it, or the first message for
// the oldest reply. Null when `item` is not among the replies.
ThingPtr previous_in_thread(const reddit::Thing& item, const ThingPtr& first);

// ------------------------------------------------------------ the message screen
// The rows of "Message options.". `newest`: the item is the last reply of
// its conversation (read only when it answers an earlier message).
std::vector<std::string> option_rows(const reddit::Thing& item, bool newest);

// What the text shows below the message itself.
struct Context {
    enum Kind { None, PostReply, CommentReply, Mention, Answered } kind = None;
    bool on_comment = false;     // a mention: in a comment (else in a post)
    std::string title;           // the post's title (plain text)
    std::string author;          // a mention: who wrote what it answers (plain text)
    std::string created;         // a mention: when, as spoken
    std::optional<std::string> html;  // the text shown; none: "Post Removed."
};
// The message's HTML: "From:", "To:", "Received on:" and the message, then
// the context's blocks. Names, titles and dates are escaped; bodies are the
// service's HTML.
std::string message_html(const std::string& from, const std::string& to, const std::string& received,
                         const std::string& body_html, const Context& context);

// ------------------------------------------------------------ votes
enum class VoteKey { Up, Down, Clear };
struct VoteOutcome {
    reddit::Vote value;
    const char* refusal;
    const char* sound;   // "/upvote.ogg": joined to "packs/" + the pack
    const char* failure;
};
const VoteOutcome& vote_outcome(VoteKey key);
// The vote keys act on replies to the user's posts and comments only.
bool votes_apply(const reddit::Thing& item);
reddit::Vote likes_of(const reddit::Thing& item);

}  // namespace inbox
