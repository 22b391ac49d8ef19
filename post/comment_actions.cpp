/*
 * Works out the texts, rows, vote rules and menu items of the post screen from Reddit objects,
 * without touching a window or the network. Items are shared and const, so a changed vote or a
 * fresh fetch yields a new object that the caller must put in place of the old one. The award text
 * built by award_entries goes in front of both the refreshed post body and the comment viewer's
 * HTML.
 */
#include "post/comment_actions.h"

#include <nlohmann/json.hpp>

#include "reddit/session.h"
#include "text/dates.h"
#include "text/escape.h"
#include "text/templates.h"

namespace post {

const char* const kCommentHelp =
    "This is a comment. Press escape to close. Navigate the screen using the tab key. You can also press control 1 "
    "to control 7 to hear pieces of information about the comment.";

std::optional<std::string> award_entries(std::string_view gildings_json, const std::vector<core::AwardRow>& table) {
    if (gildings_json.empty()) return std::nullopt;
    // With exceptions off, malformed JSON gives a discarded value that is not an object, so it
    // ends as no awards. The ordered type keeps the keys as they came; the plain one would sort
    // them.
    nlohmann::ordered_json g = nlohmann::ordered_json::parse(gildings_json, nullptr, false);
    if (!g.is_object() || g.empty()) return std::nullopt;
    std::string out;
    bool first = true;
    for (auto it = g.begin(); it != g.end(); ++it) {
        // The separator is written before the table lookup, so an unknown id still takes its
        // place: {"a":2,"b":1} with only "a" known as Silver gives "2 Silver, ".
        if (!first) out += ", ";
        first = false;
        for (const auto& row : table) {
            if (row.id != it.key()) continue;
            // A count that is not a number is written as its JSON text, so a string keeps its
            // quotes.
            std::string count = it.value().is_number() ? std::to_string(it.value().get<long long>()) : it.value().dump();
            out += count + " " + row.name;
            break;
        }
    }
    return out;
}

std::vector<std::string> refreshed_info_rows(const reddit::Submission& p) {
    return {
        "Author: " + text::format_author(p),
        "Posted on: " + text::nice_date(p.created_utc),
        "Comments: " + std::to_string(p.num_comments),
        "Permanent link: " + p.permalink,
        "Upvotes: " + std::to_string(p.ups),
        "Downvotes: " + std::to_string(p.downs),
        "Title: " + p.title,
        "Subreddit: " + p.subreddit,
    };
}

std::string refreshed_body_markdown(const reddit::Submission& p, const std::vector<core::AwardRow>& table) {
    std::string text = p.selftext;
    // The sentence is added to whatever self text there is, so a link post that has some shows
    // both.
    if (text.empty() || !p.is_self)
        text += " There is no text in this post. The link for this post is: [" + p.url + "](" + p.url + ")";
    if (auto awards = award_entries(p.gildings, table)) text = "Awarded: " + *awards + ".\n" + text;
    return text;
}

MoreMerge merge_more(const reddit::MoreComments& placeholder, const reddit::MoreResult& fetched) {
    MoreMerge m;
    // Counted before any filtering. With a placeholder at depth 2 and items at depths 2, 3 and 2,
    // two rows result but "3 comments retrieved." is spoken.
    m.fetched = fetched.items.size();
    auto add = [&m](const ItemPtr& t) {
        if (!t) return;
        MoreRow r;
        r.item = t;
        if (t->kind == reddit::Kind::More) {
            const auto& more = static_cast<const reddit::MoreComments&>(*t);
            // A nested placeholder without child ids cannot be loaded in place, so its label
            // offers to continue the thread instead.
            r.label = more.children.empty() ? kContinueThread : kLoadMoreTop;
        } else if (t->kind == reddit::Kind::Comment) {
            r.label = text::format_comment(static_cast<const reddit::Comment&>(*t));
            r.has_children = row_has_children(*t);
        } else {
            return;
        }
        m.rows.push_back(std::move(r));
    };
    if (placeholder.is_continue_thread()) {
        // Depths restart on this page, so comparing them with the placeholder's would drop the
        // wrong items. The top list is taken whole, apart from null entries and kinds other than
        // comments and placeholders.
        for (const ItemPtr& t : fetched.top) add(t);
        return m;
    }
    for (const ItemPtr& t : fetched.items) {
        if (!t) continue;
        int depth = -1;
        if (t->kind == reddit::Kind::Comment) depth = static_cast<const reddit::Comment&>(*t).depth;
        else if (t->kind == reddit::Kind::More) depth = static_cast<const reddit::MoreComments&>(*t).depth;
        // A deeper item must not become a row here, or it would show both beside its parent and
        // among the parent's replies.
        if (depth != placeholder.depth) continue;
        add(t);
    }
    return m;
}

std::vector<std::string> comment_info_rows(const reddit::Comment& c) {
    std::vector<std::string> rows;
    rows.push_back("Author: " + text::format_author(c));
    // This row exists only when there is flair, so the later ones shift: "Posted on" is at index 2
    // with flair and at 1 without. Find rows by text, not by a fixed position.
    if (!c.author_flair_text.empty()) rows.push_back("Author flair: " + c.author_flair_text);
    rows.push_back("Posted on: " + text::nice_date(c.created_utc));
    rows.push_back("Replies: " + std::to_string(c.replies.size()));
    rows.push_back("Permanent link: " + c.permalink);
    rows.push_back("Upvotes: " + std::to_string(c.ups));
    rows.push_back("Downvotes: " + std::to_string(c.downs));
    rows.push_back("Subreddit: " + c.subreddit);
    rows.push_back("Edited since creation: " + yesno(c.is_edited()));
    rows.push_back("Stickied: " + yesno(c.stickied));
    return rows;
}

std::string comment_viewer_html(const reddit::Comment& c, const std::vector<core::AwardRow>& table) {
    // Names and flair are plain text: escaped, they are read as written.
    const std::string name = text::html_escape(text::format_author(c));
    std::string html;
    if (c.author_flair_text.empty())
        html += "<p>" + name + ":</p>";
    else
        html += name + ", " + text::html_escape(c.author_flair_text) + ":";
    html += "<br/>";
    if (!c.distinguished.empty()) html += "Comment distinction: " + text::html_escape(c.distinguished) + "<br/>";
    // body_html is already markup and goes in as it is; escaping it would show the tags as text.
    html += c.body_html + "<br/>";
    html += "------------<br/>";
    html += "Upvotes: " + std::to_string(c.ups) + "<br/>";
    html += "Downvotes: " + std::to_string(c.downs) + "<br/>";
    if (auto awards = award_entries(c.gildings, table)) html = "Awarded: " + text::html_escape(*awards) + ".<br>" + html;
    return html;
}

// The rules are static, so the returned reference stays valid for the whole run. The three closing
// flags are queued, refetch and sets_likes: an upvote is queued and shown locally without a new
// fetch, while clearing is sent at once and leaves the local state to the fetch that follows.
const VoteRule& vote_rule(VoteKey key) {
    static const VoteRule up{reddit::Vote::Up, "upvote", "You already upvoted this comment.",
                             "I couldn't upvote the comment!", true, false, true};
    static const VoteRule down{reddit::Vote::Down, "downvote", "You already downvoted this comment.",
                               "I couldn't downvote the comment!", true, true, true};
    static const VoteRule clear{reddit::Vote::None, "clearvote", "You already cleared the vote on this comment.",
                                "I couldn't clear the vote on the comment!", false, true, false};
    switch (key) {
        case VoteKey::Up: return up;
        case VoteKey::Down: return down;
        default: return clear;
    }
}

std::optional<std::string> vote_refusal(VoteKey key, reddit::Vote likes, bool is_post) {
    if (is_post) return std::nullopt;
    const VoteRule& r = vote_rule(key);
    // For the Clear key the target is None, so clearing a comment that has no vote is refused just
    // like a second upvote.
    if (likes == r.target) return std::string(r.refusal);
    return std::nullopt;
}

reddit::Vote likes_of(const reddit::Thing& item) {
    if (auto* s = dynamic_cast<const reddit::Submission*>(&item)) return s->likes;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->likes;
    return reddit::Vote::None;
}

// The held object may be shared with other lists or rows, so the vote is changed on a copy and
// other holders keep the old state. A null item comes back as null.
ItemPtr with_likes(const ItemPtr& item, reddit::Vote likes) {
    if (auto s = std::dynamic_pointer_cast<const reddit::Submission>(item)) {
        auto copy = std::make_shared<reddit::Submission>(*s);
        copy->likes = likes;
        return copy;
    }
    if (auto c = std::dynamic_pointer_cast<const reddit::Comment>(item)) {
        auto copy = std::make_shared<reddit::Comment>(*c);
        copy->likes = likes;
        return copy;
    }
    return item;
}

// Builds a new object and leaves both arguments as they were. Without the held replies and depth,
// the comment would lose its place in the tree and the children under it.
ItemPtr refetched(const reddit::Comment& held, const reddit::Comment& fetched) {
    auto copy = std::make_shared<reddit::Comment>(fetched);
    copy->replies = held.replies;
    copy->depth = held.depth;
    return copy;
}

// When the name is missing, it is rebuilt from the kind's prefix and the id: a comment with id
// "abc" gives "t1_abc", a post "t3_abc". Other kinds give an empty string.
std::string fullname_of(const reddit::Thing& item) {
    if (auto* s = dynamic_cast<const reddit::Submission*>(&item)) return s->name.empty() ? "t3_" + s->id : s->name;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->name.empty() ? "t1_" + c->id : c->name;
    return {};
}

std::string id_of(const reddit::Thing& item) {
    if (auto* s = dynamic_cast<const reddit::Submission*>(&item)) return s->id;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->id;
    return {};
}

std::vector<InfoMenuItem> info_menu(const reddit::Submission& p, const SourceFacts& source, std::string_view me) {
    std::vector<InfoMenuItem> out;
    const bool author = p.has_author();
    out.push_back({InfoItem::Copy, "Copy."});
    if (author) {
        out.push_back({InfoItem::AuthorProfile, "View Author Profile."});
        out.push_back({InfoItem::MessageAuthor, "Message author."});
        out.push_back({InfoItem::AuthorSubmissions, "View author submissions."});
    }
    out.push_back({InfoItem::ViewSubreddit, "View subreddit."});
    out.push_back({InfoItem::CopyLink, "Copy post link."});
    out.push_back({InfoItem::Launch, "Launch in browser."});
    // Signed out, `me` is empty and no post counts as the user's own.
    const bool own = author && !me.empty() && p.author == me;
    // At most one flair item appears, and only for a moderator or the post's own author outside a
    // redditor's listing. Existing flair offers deletion, none offers assignment.
    if (author && !source.redditor_listing && (source.moderator || own)) {
        if (!p.author_flair_text.empty())
            out.push_back({InfoItem::DeleteFlair, "Delete user flair."});
        else
            out.push_back({InfoItem::AssignFlair, "Assign user flair."});
    }
    return out;
}

std::string post_link(const reddit::Submission& p, std::string_view host) {
    // Nothing is put between host and permalink, so the permalink must begin with a slash.
    return "https://" + std::string(host) + p.permalink;
}

void drop_closed_post(std::vector<ItemPtr>& history, const std::string& post_id) {
    // An empty history or a null top entry is left alone. Only the top is compared, so the same
    // post further down stays.
    if (history.empty() || !history.back()) return;
    if (id_of(*history.back()) == post_id) history.pop_back();
}

}  // namespace post
