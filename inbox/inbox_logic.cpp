/*
 * Turns inbox items into the rows, texts and decisions the inbox shows, without windows or
 * requests. Small getters hide whether an item is a Message, a Comment or something else known
 * only by its JSON, and the other rules build on them. build_rows folds a page into rows and files
 * each row's item in a RowMap under a running number; the screen keeps that number on the row and
 * hands it back to find the item. paging_anchor relies on these numbers being consecutive, so the
 * map may be reset only when the rows it numbered are going too.
 */
#include "inbox/inbox_logic.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "text/escape.h"
#include "text/templates.h"

namespace inbox {

namespace {

// The pointer form of dynamic_cast gives null for another type instead of throwing, which lets
// callers use the result directly as a condition.
const reddit::Message* as_message(const reddit::Thing& t) { return dynamic_cast<const reddit::Message*>(&t); }
const reddit::Comment* as_comment(const reddit::Thing& t) { return dynamic_cast<const reddit::Comment*>(&t); }

// Compares without regard to letter case. The cast to unsigned char is needed because std::tolower
// is undefined for negative values, which a plain char can hold.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const std::vector<std::string>& category_rows() {
    static const std::vector<std::string> rows = {"unread",   "all",  "comment replies",   "mentions",
                                                  "messages", "sent", "submission replies"};
    return rows;
}

// The result is both the tree's name and the lookup key of listing_of, so "submission replies"
// becomes "submission_replies" and then "selfreply".
std::string category_key(std::string_view row_text) {
    std::string key(row_text);
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

std::string listing_of(std::string_view key) {
    static const std::map<std::string, std::string, std::less<>> listings = {
        {"unread", "unread"},     {"all", "inbox"}, {"comment_replies", "comments"},
        {"mentions", "mentions"}, {"messages", "messages"}, {"sent", "sent"},
        {"submission_replies", "selfreply"},
    };
    auto it = listings.find(key);
    return it == listings.end() ? std::string(key) : it->second;
}

std::string fullname(const reddit::Thing& item) {
    if (auto* m = as_message(item)) return m->name;
    if (auto* c = as_comment(item)) return c->name;
    return item.json_string("name").value_or("");
}

std::string subject_of(const reddit::Thing& item) {
    if (auto* m = as_message(item)) return m->subject;
    if (auto* c = as_comment(item)) return c->subject;
    return item.json_string("subject").value_or("");
}

// A type given in the JSON wins. Without one, a comment is judged by its subject and then its
// parent: a parent_id starting with "t3_" is a post, so the comment is a "post_reply". Anything
// else is "unknown", and option_rows and votes_apply depend on that word.
std::string type_of(const reddit::Thing& item) {
    if (auto t = item.json_string("type"); t && !t->empty()) return *t;
    if (auto* c = as_comment(item)) {
        if (c->subject == "username mention") return "username_mention";
        return c->parent_id.rfind("t3_", 0) == 0 ? "post_reply" : "comment_reply";
    }
    return "unknown";
}

bool is_new(const reddit::Thing& item) {
    if (auto* m = as_message(item)) return m->is_new;
    if (auto* c = as_comment(item)) return c->is_new;
    return item.json_bool("new").value_or(false);
}

std::string first_message_name(const reddit::Thing& item) {
    if (auto* m = as_message(item)) return m->first_message_name;
    return item.json_string("first_message_name").value_or("");
}

// A numeric first_message decides when present, with 0 meaning there is no earlier message; only
// when it is absent does the fullname field count.
bool answers_earlier(const reddit::Thing& item) {
    if (auto n = item.json_int("first_message")) return *n != 0;
    return !first_message_name(item).empty();
}

std::string parent_id(const reddit::Thing& item) {
    if (auto* m = as_message(item)) return m->parent_id;
    if (auto* c = as_comment(item)) return c->parent_id;
    return item.json_string("parent_id").value_or("");
}

// Returns a reference into the item, so the item must outlive its use. Items that are not messages
// share one static empty list, which keeps the reference valid for them too.
const std::vector<ThingPtr>& replies_of(const reddit::Thing& item) {
    static const std::vector<ThingPtr> none;
    if (auto* m = as_message(item)) return m->replies;
    return none;
}

std::string submission_id_of(const reddit::Thing& item) {
    std::string context;
    std::string link_id;
    if (auto* c = as_comment(item)) {
        context = c->context;
        link_id = c->link_id;
    } else {
        context = item.json_string("context").value_or("");
        link_id = item.json_string("link_id").value_or("");
    }
    // The fourth part from the end, as the link is split from the right.
    std::vector<std::string> parts;
    // Cuts parts off the right end. "/r/sub/comments/ID/slug/CID/?context=3" gives "?context=3",
    // "CID", "slug" and "ID", so parts[3] is the post's id. The test for end > 0 keeps end - 1
    // from wrapping round.
    std::size_t end = context.size();
    while (parts.size() < 4 && end != std::string::npos && end > 0) {
        const std::size_t slash = context.rfind('/', end - 1);
        if (slash == std::string::npos) break;
        parts.push_back(context.substr(slash + 1, end - slash - 1));
        end = slash;
    }
    // A context with too few parts, or an empty fourth one, falls back to link_id without its
    // three-character prefix: "t3_abc" gives "abc".
    if (parts.size() == 4 && !parts[3].empty()) return parts[3];
    return link_id.size() > 3 ? link_id.substr(3) : std::string();
}

std::string id_of(std::string_view fullname) {
    return fullname.size() > 3 ? std::string(fullname.substr(3)) : std::string();
}

// Copies by concrete type, so that message_format changes the copy and the caller's item keeps its
// subject. A null or an item of another kind comes back as the same pointer.
ThingPtr formatted(const ThingPtr& item) {
    if (!item) return item;
    std::shared_ptr<reddit::Thing> copy;
    if (auto* m = as_message(*item)) copy = std::make_shared<reddit::Message>(*m);
    else if (auto* c = as_comment(*item)) copy = std::make_shared<reddit::Comment>(*c);
    else return item;
    text::message_format(*copy);
    return copy;
}

std::string row_text(const reddit::Thing& item) { return subject_of(item) + ", from " + text::format_author(item); }

ThingPtr RowMap::item(int number) const {
    auto it = items.find(number);
    return it == items.end() ? nullptr : it->second;
}

// item() gives null for "Load More." and for an unknown number alike; this tells them apart, since
// "Load More." is a number present in the map with a null item.
bool RowMap::is_load_more(int number) const {
    auto it = items.find(number);
    return it != items.end() && !it->second;
}

int RowMap::add(ThingPtr item) {
    const int n = next++;
    items[n] = std::move(item);
    return n;
}

// Rows must be added to the map in the order they are shown. For a first message A with replies B
// and C, the newest reply C gets 0 as the top row, B gets 1 and A gets 2, and "Load More." gets 3.
// A is filed last so that paging finds it just below "Load More.".
std::vector<Row> build_rows(const std::vector<ThingPtr>& page, RowMap& map, bool load_more) {
    std::vector<Row> rows;
    for (const ThingPtr& raw : page) {
        if (!raw) continue;
        const ThingPtr item = formatted(raw);
        const auto& replies = replies_of(*item);
        if (replies.empty()) {
            Row r;
            r.text = row_text(*item);
            r.number = map.add(item);
            rows.push_back(std::move(r));
            continue;
        }
        Row top;
        const ThingPtr newest = formatted(replies.back());
        top.text = row_text(*newest);
        top.number = map.add(newest);
        top.has_children = true;
        // Starts one past the newest reply, which already is the top row. With a single reply the
        // loop does nothing and the first message is the only child.
        for (auto it = replies.rbegin() + 1; it != replies.rend(); ++it) {
            const ThingPtr earlier = formatted(*it);
            Row c;
            c.text = row_text(*earlier);
            c.number = map.add(earlier);
            top.children.push_back(std::move(c));
        }
        Row first;
        first.text = row_text(*item);
        first.number = map.add(item);
        top.children.push_back(std::move(first));
        rows.push_back(std::move(top));
    }
    if (load_more) {
        Row more;
        more.text = kLoadMore;
        more.number = map.add(nullptr);
        rows.push_back(std::move(more));
    }
    return rows;
}

// With "Load More." numbered 3, the item at 2 is the anchor. If the page was empty, the number
// below belongs to an earlier "Load More." row, or is -1 at the very start; both give null and so
// no anchor.
std::optional<Anchor> paging_anchor(const RowMap& map, int load_more) {
    ThingPtr item = map.item(load_more - 1);
    if (!item) return std::nullopt;
    Anchor a;
    a.item = item;
    if (answers_earlier(*item)) a.first_message_id = id_of(first_message_name(*item));
    return a;
}

bool plays_new_message(std::string_view tree_name, bool load_more_row, bool item_new) {
    return tree_name != "unread" && !load_more_row && item_new;
}

bool can_delete(const reddit::Thing& item, std::string_view me) {
    // Without this test an empty name would equal an empty author or recipient, and the item would
    // count as the user's own.
    if (me.empty()) return false;
    if (auto* m = as_message(item)) return same_name(m->dest, me);
    if (auto* c = as_comment(item)) return same_name(c->author, me);
    return false;
}

namespace {

// The position of `item` among the conversation's replies; npos when absent.
std::size_t position_in(const std::vector<ThingPtr>& replies, const std::string& name) {
    for (std::size_t i = 0; i < replies.size(); ++i)
        if (replies[i] && fullname(*replies[i]) == name) return i;
    return std::string::npos;
}

}  // namespace

// An item that starts its conversation carries the replies itself, so the next one is its first
// reply. A later message has to be located by fullname in the replies of `first`, because the
// fetched conversation holds other objects than the row does.
ThingPtr next_in_thread(const reddit::Thing& item, const ThingPtr& first) {
    if (!answers_earlier(item)) {
        const auto& replies = replies_of(item);
        return replies.empty() ? nullptr : replies.front();
    }
    if (!first) return nullptr;
    const auto& replies = replies_of(*first);
    const std::size_t i = position_in(replies, fullname(item));
    if (i == std::string::npos || i + 1 >= replies.size()) return nullptr;
    return replies[i + 1];
}

ThingPtr previous_in_thread(const reddit::Thing& item, const ThingPtr& first) {
    if (!first) return nullptr;
    const auto& replies = replies_of(*first);
    const std::size_t i = position_in(replies, fullname(item));
    if (i == std::string::npos) return nullptr;
    // The replies leave out the first message, so index 0 steps back to `first` itself.
    return i == 0 ? first : replies[i - 1];
}

// Rows are put in at the front after the fixed ones, so the thread rows come before "Reply.". A
// middle message starts with "Previous in thread.", "Next in thread.", "Reply."; the newest one
// lacks "Next in thread.". Callers should act on a row's text, as positions vary with the item.
std::vector<std::string> option_rows(const reddit::Thing& item, bool newest) {
    std::vector<std::string> rows = {"Reply.", "View sender.", "Block sender.", "Mark as unread."};
    const std::string type = type_of(item);
    if (type == "unknown" && subject_of(item).rfind("invitation to moderate /r/", 0) == 0)
        rows.insert(rows.begin(), "Accept invite.");
    if (answers_earlier(item)) {
        rows.insert(rows.begin(), "Previous in thread.");
        if (!newest) rows.insert(rows.begin() + 1, "Next in thread.");
    } else if (!replies_of(item).empty()) {
        rows.insert(rows.begin() + 1, "Next in thread.");
    }
    if (type != "unknown") rows.push_back("View Submission.");
    return rows;
}

std::string message_html(const std::string& from, const std::string& to, const std::string& received,
                         const std::string& body_html, const Context& c) {
    using text::html_escape;
    std::vector<std::string> blocks = {
        "<p>From: " + html_escape(from) + "</br></p>",
        "To: " + html_escape(to) + "<br>",
        "Received on: " + html_escape(received) + "<br><br>Message:<br>" + body_html,
    };
    // Only a post reply and a mention use this fallback; a reply to a comment and an answered
    // message show an empty block when there is no text.
    const std::string shown = c.html ? *c.html : std::string("Post Removed.");
    switch (c.kind) {
        case Context::PostReply:
            blocks.push_back("--- Original Post Begins below this line: ---");
            blocks.push_back("  ");
            blocks.push_back(html_escape(c.title));
            blocks.push_back(shown);
            break;
        case Context::CommentReply:
            blocks.push_back("--- Your comment appears below: ---");
            blocks.push_back(c.html.value_or(""));
            break;
        case Context::Mention:
            blocks.push_back(c.on_comment ? "--- This was in response to a comment, which is shown below: ---"
                                          : "--- This was in response to a submission, which is shown below: ---");
            blocks.push_back("Author: " + html_escape(c.author));
            blocks.push_back("Created: " + html_escape(c.created));
            blocks.push_back(shown);
            break;
        case Context::Answered:
            blocks.push_back("--- Message that this was in response to begins below: ---");
            blocks.push_back(c.html.value_or(""));
            break;
        case Context::None:
            break;
    }
    std::string html = "<br>";
    for (const auto& b : blocks) html += b + "<br>";
    return html;
}

// The outcomes are function statics, so the returned reference stays valid. The return after the
// switch covers a value outside the enum.
const VoteOutcome& vote_outcome(VoteKey key) {
    static const VoteOutcome up{reddit::Vote::Up, "You already upvoted this.", "/upvote.ogg", "I couldn't upvote."};
    static const VoteOutcome down{reddit::Vote::Down, "You already downvoted this.", "/downvote.ogg",
                               "I couldn't downvote."};
    static const VoteOutcome clear{reddit::Vote::None, "You already cleared your vote for this.", "/clearvote.ogg",
                                "I couldn't clear the vote."};
    switch (key) {
        case VoteKey::Up: return up;
        case VoteKey::Down: return down;
        case VoteKey::Clear: return clear;
    }
    return clear;
}

// A username mention is a comment as well, but its type is neither of these two, so the vote keys
// leave it alone.
bool votes_apply(const reddit::Thing& item) {
    const std::string t = type_of(item);
    return t == "post_reply" || t == "comment_reply";
}

// A JSON value that is absent means no vote, while false is a downvote, so the optional must be
// tested before its value.
reddit::Vote likes_of(const reddit::Thing& item) {
    if (auto* c = as_comment(item)) return c->likes;
    if (auto b = item.json_bool("likes")) return *b ? reddit::Vote::Up : reddit::Vote::Down;
    return reddit::Vote::None;
}

}  // namespace inbox
