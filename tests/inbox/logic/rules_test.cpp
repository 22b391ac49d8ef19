// The inbox's rules: rows of a page with conversations folded under their
// newest message, the row map and paging, stepping through a conversation,
// the option rows, the message's text and the unread sound.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "inbox/inbox_logic.h"

using namespace inbox;

namespace {

// `first` is a bare id, and the t4_ prefix is added here. Left empty, it gives a message that
// starts its own conversation; otherwise the message is a later one in the conversation it names.
std::shared_ptr<reddit::Message> msg(const std::string& id, const std::string& author, const std::string& subject,
                                     const std::string& first = "") {
    auto m = std::make_shared<reddit::Message>();
    m->id = id;
    m->name = "t4_" + id;
    m->author = author;
    m->dest = "me";
    m->subject = subject;
    m->first_message_name = first.empty() ? "" : "t4_" + first;
    return m;
}

// A first message "f" by `from` with later messages r1..rn (oldest first).
std::shared_ptr<reddit::Message> conversation(const std::string& id, const std::string& from, int n) {
    auto f = msg(id, from, "hello");
    // conversation("f", "ann", 3) gives f from ann with replies fr1, fr2 and fr3 from r1, r2 and
    // r3, each naming t4_f as its first message. Replies are stored oldest first, the reverse of
    // how rows show them.
    for (int k = 1; k <= n; ++k) f->replies.push_back(msg(id + "r" + std::to_string(k), "r" + std::to_string(k), "re: hello", id));
    return f;
}

// The parent follows the subject: a post reply answers a post (t3_), any other a comment (t1_).
// The id is fixed, so use one such comment in a page.
std::shared_ptr<reddit::Comment> reply_comment(const std::string& subject, const std::string& author,
                                               const std::string& title) {
    auto c = std::make_shared<reddit::Comment>();
    c->id = "c1";
    c->name = "t1_c1";
    c->author = author;
    c->subject = subject;
    c->link_title = title;
    c->parent_id = subject == "post reply" ? "t3_p1" : "t1_x";
    return c;
}

// A row without its nesting, so that a page can be compared with a plain list. Depth is 0 for a
// top row and 1 for a message folded under it.
struct Flat {
    int number;
    std::string text;
    int depth;
    bool has_children;
};

// Puts each top row directly before its children, as a reader moves down an open tree. One level
// is enough, because the conversations built here have no replies to replies.
std::vector<Flat> flatten(const std::vector<Row>& rows) {
    std::vector<Flat> out;
    for (const Row& r : rows) {
        out.push_back({r.number, r.text, 0, r.has_children});
        for (const Row& c : r.children) out.push_back({c.number, c.text, 1, c.has_children});
    }
    return out;
}

}  // namespace

TEST(InboxRows, PagesBecomeRowsWithConversationsFoldedNewestFirst) {
    struct Case {
        const char* name;
        std::vector<ThingPtr> page;
        // Texts and depths are listed in tree order, so a row's place in this list also gives the
        // number it should have.
        std::vector<std::pair<std::string, int>> rows;  // text, depth; numbers follow the order
    };
    // The cases cover an empty page, which still gets "Load More.", folding with the newest
    // message on top, the post's title added to a comment reply, and an empty author shown as
    // "Deleted.".
    const std::vector<Case> cases = {
        {"empty page", {}, {{"Load More.", 0}}},
        {"three replies",
         {conversation("f", "ann", 3)},
         {{"re: hello, from r3", 0}, {"re: hello, from r2", 1}, {"re: hello, from r1", 1}, {"hello, from ann", 1},
          {"Load More.", 0}}},
        {"one reply", {conversation("f", "ann", 1)}, {{"re: hello, from r1", 0}, {"hello, from ann", 1}, {"Load More.", 0}}},
        {"comment reply gets its post",
         {reply_comment("comment reply", "bob", "Cats")},
         {{"comment reply to Cats, from bob", 0}, {"Load More.", 0}}},
        {"several items keep listing order",
         {msg("a", "ann", "one"), conversation("f", "cy", 1), reply_comment("post reply", "", "Dogs")},
         {{"one, from ann", 0}, {"re: hello, from r1", 0}, {"hello, from cy", 1}, {"post reply to Dogs, from Deleted.", 0},
          {"Load More.", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowMap map;
        map.next = 7;  // a later page numbers on
        auto flat = flatten(build_rows(c.page, map));
        ASSERT_EQ(flat.size(), c.rows.size());
        for (std::size_t i = 0; i < flat.size(); ++i) {
            EXPECT_EQ(flat[i].text, c.rows[i].first);
            EXPECT_EQ(flat[i].depth, c.rows[i].second);
            EXPECT_EQ(flat[i].number, 7 + static_cast<int>(i));  // consecutive in the order added
        }
        // The next free number is one past the last row. For "three replies" the five rows take 7
        // to 11 and next becomes 12, so a further page can't reuse a number.
        EXPECT_EQ(map.next, 7 + static_cast<int>(flat.size()));
        EXPECT_TRUE(map.is_load_more(flat.back().number));
        // "Load More." takes a number like other rows but has no item behind it, so callers must
        // be ready for null.
        EXPECT_EQ(map.item(flat.back().number), nullptr);
    }
}

TEST(InboxRows, TopRowOfAConversationShowsTheNewestReplyAndHasChildren) {
    RowMap map;
    auto f = conversation("f", "ann", 3);
    auto rows = build_rows({f}, map);
    // The four messages make one top row, and "Load More." is the second.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].has_children);
    // The number of the top row leads to the newest reply itself, so opening or deleting that row
    // acts on fr3 and not on f.
    EXPECT_EQ(fullname(*map.item(rows[0].number)), "t4_fr3");
    EXPECT_EQ(fullname(*map.item(rows[0].children.back().number)), "t4_f");
    // The original items are not changed by the rewritten subjects.
    auto c = reply_comment("comment reply", "bob", "Cats");
    build_rows({c}, map);
    // The title belongs in the row's text and not in the item: the subject is what tells a comment
    // reply from a mention, for instance when votes_apply() decides.
    EXPECT_EQ(c->subject, "comment reply");
}

TEST(InboxPaging, AnchorIsTheLastListedItemOrItsConversationsFirstMessage) {
    RowMap map;
    // Page 1: a lone message, then a conversation whose first message is listed last.
    auto rows = build_rows({msg("a", "ann", "one"), conversation("f", "cy", 2)}, map);
    const int more = rows.back().number;
    auto a = paging_anchor(map, more);
    ASSERT_TRUE(a);
    // The map lists a, fr2, fr1, f and then "Load More.", so the item just before it is f,
    // although the newest message is the one on the top row.
    EXPECT_EQ(fullname(*a->item), "t4_f");
    // Empty because f is itself the first message, so its own fullname can serve for paging.
    EXPECT_TRUE(a->first_message_id.empty());

    // A page whose last item answers an earlier message pages after that
    // conversation's first message.
    RowMap m2;
    auto rows2 = build_rows({msg("x", "ann", "re: old", "old1")}, m2);
    auto b = paging_anchor(m2, rows2.back().number);
    ASSERT_TRUE(b);
    // The id comes back without its t4_ prefix, and just as an id, since message old1 is not on
    // this page.
    EXPECT_EQ(b->first_message_id, "old1");

    // After a page that brought nothing, "Load More." does nothing.
    auto rows3 = build_rows({}, map);
    // The map still holds page 1, but the row just before the new "Load More." is the old one,
    // which has no item. So there is no anchor.
    EXPECT_FALSE(paging_anchor(map, rows3.back().number));
    // And an empty category from the start.
    RowMap empty;
    auto rows4 = build_rows({}, empty);
    EXPECT_FALSE(paging_anchor(empty, rows4.back().number));
}

// A category has three names: the row's text, the key the screen keeps, and the listing to fetch.
// "comment replies" becomes comment_replies and then comments; "all" is fetched as inbox.
TEST(InboxCategories, KeysAndListings) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"unread", "unread", "unread"},
        {"all", "all", "inbox"},
        {"comment replies", "comment_replies", "comments"},
        {"mentions", "mentions", "mentions"},
        {"messages", "messages", "messages"},
        {"sent", "sent", "sent"},
        {"submission replies", "submission_replies", "selfreply"},
    };
    // The sizes must match before the loop indexes category_rows() by the expected list, and this
    // also catches a category added without a case here.
    ASSERT_EQ(category_rows().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [row, key, listing] = cases[i];
        EXPECT_EQ(category_rows()[i], row);
        EXPECT_EQ(category_key(row), key);
        EXPECT_EQ(listing_of(key), listing);
    }
}

TEST(InboxThread, NextAndPreviousWalkTheConversation) {
    auto f = conversation("f", "ann", 3);
    const auto& r = f->replies;
    // On the first message: next is r1, and nothing needs fetching.
    EXPECT_EQ(next_in_thread(*f, nullptr), r[0]);
    // On r1: next r2, previous the first message.
    EXPECT_EQ(next_in_thread(*r[0], f), r[1]);
    // The first message is not among its own replies, so the step back from r1 has to return f
    // itself.
    EXPECT_EQ(previous_in_thread(*r[0], f), f);
    // On r3 (the newest): no next; previous r2.
    EXPECT_EQ(next_in_thread(*r[2], f), nullptr);
    // A step back from a later reply goes to the neighbour before it in the list, index 2 to index
    // 1.
    EXPECT_EQ(previous_in_thread(*r[2], f), r[1]);
    // A message no longer among the replies leads nowhere.
    auto gone = msg("zz", "ann", "re: hello", "f");
    EXPECT_EQ(next_in_thread(*gone, f), nullptr);
    // Not found gives null in this direction too. It must not fall back to f, as it does for the
    // first reply.
    EXPECT_EQ(previous_in_thread(*gone, f), nullptr);
    // A lone message has no next.
    EXPECT_EQ(next_in_thread(*msg("a", "ann", "one"), nullptr), nullptr);
}

TEST(InboxOptions, RowsByKindOfItem) {
    auto f = conversation("f", "ann", 2);
    auto invite = msg("i", "", "invitation to moderate /r/cats");
    auto invite_with_replies = conversation("j", "", 1);
    invite_with_replies->subject = "invitation to moderate /r/dogs";
    // The same words after "re: " are an ordinary reply, so the invitation check has to look at
    // the start of the subject.
    auto not_invite = msg("k", "ann", "re: invitation to moderate /r/cats");
    auto comment = reply_comment("comment reply", "bob", "Cats");
    struct Case {
        const char* name;
        ThingPtr item;
        // Passed in by the caller, because a reply does not know whether others follow it. For a
        // first message "Next in thread." depends on its own replies: f and the lone message both
        // pass false, yet just f gets the row.
        bool newest;
        std::vector<std::string> rows;
    };
    // The order is part of the rule: an invitation with replies has "Next in thread." before
    // "Reply.", a plain first message has it after.
    const std::vector<Case> cases = {
        {"lone message", msg("a", "ann", "one"), false, {"Reply.", "View sender.", "Block sender.", "Mark as unread."}},
        {"first of a conversation", f, false,
         {"Reply.", "Next in thread.", "View sender.", "Block sender.", "Mark as unread."}},
        {"later, not newest", f->replies[0], false,
         {"Previous in thread.", "Next in thread.", "Reply.", "View sender.", "Block sender.", "Mark as unread."}},
        {"newest", f->replies[1], true,
         {"Previous in thread.", "Reply.", "View sender.", "Block sender.", "Mark as unread."}},
        {"invitation", invite, false,
         {"Accept invite.", "Reply.", "View sender.", "Block sender.", "Mark as unread."}},
        {"invitation with replies", invite_with_replies, false,
         {"Accept invite.", "Next in thread.", "Reply.", "View sender.", "Block sender.", "Mark as unread."}},
        {"invitation text not at the start", not_invite, false,
         {"Reply.", "View sender.", "Block sender.", "Mark as unread."}},
        {"comment reply", comment, false,
         {"Reply.", "View sender.", "Block sender.", "Mark as unread.", "View Submission."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(option_rows(*c.item, c.newest), c.rows);
    }
}

TEST(InboxReading, UnreadSoundPlaysOutsideUnreadOnUnreadItemsOnly) {
    // Each case holds the category key, whether the focus is on "Load More.", whether the item is
    // unread, and whether the sound should play.
    const std::vector<std::tuple<std::string, bool, bool, bool>> cases = {
        {"all", false, true, true},
        {"unread", false, true, false},
        {"all", true, false, false},    // "Load More."
        {"all", false, false, false},   // already read
        {"sent", false, true, true},
        {"comment_replies", false, true, true},
    };
    for (const auto& [name, more, fresh, plays] : cases)
        EXPECT_EQ(plays_new_message(name, more, fresh), plays) << name << more << fresh;
}

TEST(InboxDelete, OnlyReceivedMessagesAndOwnCommentsAreDeletable) {
    auto received = msg("a", "ann", "one");  // dest "me"
    auto sent = msg("b", "me", "two");
    sent->dest = "ann";
    auto others_reply = reply_comment("comment reply", "bob", "Cats");
    auto own = reply_comment("comment reply", "Me", "Cats");
    // Names are compared without regard to case: "ME" matches the dest "me" here, and the author
    // "Me" matches "me" below.
    EXPECT_TRUE(can_delete(*received, "ME"));
    // A message the user sent has someone else as its dest, so it can't be deleted even though the
    // user wrote it. For comments it is the author that counts.
    EXPECT_FALSE(can_delete(*sent, "me"));
    EXPECT_FALSE(can_delete(*others_reply, "me"));
    EXPECT_TRUE(can_delete(*own, "me"));
    // With an empty user name nothing can be matched, so the answer is no.
    EXPECT_FALSE(can_delete(*received, ""));
}

TEST(InboxMessageText, BlocksInOrderWithOutsideTextEscaped) {
    Context post;
    post.kind = Context::PostReply;
    post.title = "<b>Cats</b> & dogs";
    const std::string html = message_html("bob", "me", "May 1, 2024 at 10:00:00", "<p>hi</p>", post);
    // Compared as a whole, so order and line breaks count. The title is escaped ("<b>" becomes
    // "&lt;b&gt;"), while the body is already HTML and goes in unchanged. No HTML was set for the
    // post, hence "Post Removed.".
    EXPECT_EQ(html,
              "<br><p>From: bob</br></p><br>To: me<br><br>Received on: May 1, 2024 at 10:00:00<br><br>Message:<br>"
              "<p>hi</p><br>--- Original Post Begins below this line: ---<br>  <br>&lt;b&gt;Cats&lt;/b&gt; &amp; dogs<br>"
              "Post Removed.<br>");

    Context mention;
    mention.kind = Context::Mention;
    mention.author = "<ann>";
    mention.created = "June 2, 2024 at 01:02:03";
    // No HTML means that the post's text is gone. The author and the date are still shown, with
    // "Post Removed." in place of the text.
    mention.html = std::nullopt;
    const std::string m = message_html("a", "b", "c", "", mention);
    EXPECT_NE(m.find("--- This was in response to a submission, which is shown below: ---<br>Author: &lt;ann&gt;<br>"
                     "Created: June 2, 2024 at 01:02:03<br>Post Removed.<br>"),
              std::string::npos);
    // The same context is used again with one flag changed, so the difference in the heading, "a
    // comment" for "a submission", comes from on_comment.
    mention.on_comment = true;
    mention.html = "<p>said</p>";
    EXPECT_NE(message_html("a", "b", "c", "", mention).find("a comment, which is shown below: ---<br>"),
              std::string::npos);

    Context none;
    // A default context adds no block after the body, but the sender's name is still escaped.
    EXPECT_EQ(message_html("<x>", "y", "z", "B", none), "<br><p>From: &lt;x&gt;</br></p><br>To: y<br><br>Received on: z<br><br>Message:<br>B<br>");
}

TEST(InboxVotes, OnlyRepliesToPostsAndCommentsTakeVotes) {
    auto c = reply_comment("comment reply", "bob", "Cats");
    EXPECT_TRUE(votes_apply(*c));
    auto p = reply_comment("post reply", "bob", "Cats");
    EXPECT_TRUE(votes_apply(*p));
    auto mention = reply_comment("username mention", "bob", "Cats");
    // A mention is a comment object as well, so the type alone does not decide: the subject has to
    // be one of the two kinds of reply.
    EXPECT_FALSE(votes_apply(*mention));
    EXPECT_FALSE(votes_apply(*msg("a", "ann", "one")));
    // Each key maps to the vote to send and to the text for when that vote is already in place.
    EXPECT_EQ(vote_outcome(VoteKey::Up).value, reddit::Vote::Up);
    EXPECT_STREQ(vote_outcome(VoteKey::Clear).refusal, "You already cleared your vote for this.");
}

TEST(InboxItems, SubmissionIdComesFromTheContextLink) {
    auto c = reply_comment("comment reply", "bob", "Cats");
    c->context = "/r/cats/comments/abc12/some_title/c1/?context=3";
    // The id is the part after "comments/" in the link; the title, the comment's id and the query
    // are left out.
    EXPECT_EQ(submission_id_of(*c), "abc12");
    c->context.clear();
    c->link_id = "t3_zz9";
    // Without a context link the id is taken from link_id, with the t3_ prefix removed.
    EXPECT_EQ(submission_id_of(*c), "zz9");
}
