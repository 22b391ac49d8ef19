// The comment actions without windows: the rows fetched comments become, the
// vote rules, the refreshed post's texts, the comment viewer's texts and the
// post information menu.
#include <gtest/gtest.h>

#include <memory>

#include "post/comment_actions.h"
#include "reddit/session.h"
#include "text/templates.h"

namespace {

using post::ItemPtr;
using reddit::Vote;

// Builds a comment whose name is "t1_" plus its id, the form a child's parent_id uses:
// comment("a1", 2, "t1_a") names comment("a", ...) as its parent. The parent is recorded only as
// text. A test that needs a reply under its parent must also push it into the parent's replies,
// because the rows' has_children and the reply counts are checked against that vector.
std::shared_ptr<reddit::Comment> comment(const std::string& id, int depth, const std::string& parent) {
    auto c = std::make_shared<reddit::Comment>();
    c->id = id;
    c->name = "t1_" + id;
    c->depth = depth;
    c->parent_id = parent;
    c->author = "writer_" + id;
    c->body = "body " + id;
    return c;
}

// Builds a placeholder for held-back comments. An empty children list gives the "continue this
// thread" form, which merge_more labels differently from a list with ids.
std::shared_ptr<reddit::MoreComments> more(int depth, std::vector<std::string> children, const std::string& parent) {
    auto m = std::make_shared<reddit::MoreComments>();
    // Read before children is moved from below; front() on an empty vector is undefined, so the
    // empty case takes "_" instead.
    m->id = children.empty() ? "_" : children.front();
    m->depth = depth;
    m->children = std::move(children);
    m->parent_id = parent;
    // Counted from the member, since the parameter has already been moved from.
    m->count = static_cast<int64_t>(m->children.size());
    return m;
}

// A placeholder at depth 1 answered with: a comment of its depth whose reply
// came in the same answer (nested, and also listed flat), a lone comment of
// its depth, a deeper comment of another branch, and two placeholders of its
// depth, one a "continue this thread" link.
TEST(MergeMore, KeepsItsOwnDepthAndCountsEverything) {
    // Depth 1 and parent t1_top are what the rows that take the placeholder's place share; "d", at
    // depth 2 under t1_elsewhere, must not become one of them.
    auto holder = more(1, {"a", "b", "c"}, "t1_top");
    auto a = comment("a", 1, "t1_top");
    auto a_reply = comment("a1", 2, "t1_a");
    a->replies.push_back(a_reply);
    auto b = comment("b", 1, "t1_top");
    auto deep = comment("d", 2, "t1_elsewhere");
    auto further = more(1, {"x", "y"}, "t1_top");
    auto cont = more(1, {}, "t1_top");
    reddit::MoreResult fetched;
    // items is the flat list of everything that came, a1 and d included; top holds just what
    // belongs in the placeholder's place. That gives six items but four rows.
    fetched.items = {a, a_reply, b, deep, further, cont};
    fetched.top = {a, b, further, cont};

    const post::MoreMerge m = post::merge_more(*holder, fetched);
    ASSERT_EQ(m.rows.size(), 4u);
    // Compares addresses: the row must hold the very object that was fetched, so its nested
    // replies are at hand when the row is opened.
    EXPECT_EQ(m.rows[0].item.get(), a.get());
    EXPECT_TRUE(m.rows[0].has_children) << "its reply shows when the row is opened";
    EXPECT_EQ(m.rows[0].label, text::format_comment(*a));
    EXPECT_EQ(m.rows[1].item.get(), b.get());
    EXPECT_FALSE(m.rows[1].has_children);
    EXPECT_EQ(m.rows[2].label, "Load more comments.");
    EXPECT_FALSE(m.rows[2].has_children);
    EXPECT_EQ(m.rows[3].label, "continue this thread.");
    // Four comments (a, a1, b, d) and two placeholders make 6, so placeholders are counted in the
    // spoken number as well.
    EXPECT_EQ(m.fetched, 6u) << "the deeper ones count too";
    EXPECT_EQ(m.spoken(), "6 comments retrieved.");
}

// An answer with nothing in it is no error: it yields no rows and still has a sentence to speak.
// The second half checks a placeholder at depth 0, whose parent is the post (t3_) and not a
// comment.
TEST(MergeMore, TopLevelPlaceholderAndEmptyAnswer) {
    auto holder = more(0, {"a"}, "t3_post");
    reddit::MoreResult none;
    const post::MoreMerge empty = post::merge_more(*holder, none);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.spoken(), "0 comments retrieved.");

    reddit::MoreResult one;
    auto a = comment("a", 0, "t3_post");
    one.items = {a};
    one.top = {a};
    const post::MoreMerge m = post::merge_more(*holder, one);
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.rows[0].item.get(), a.get());
}

// "continue this thread" is answered by the parent comment's own page, whose
// depths start again from that comment: the replies that take the link's
// place are its rows, whatever depth the page gives them.
TEST(MergeMore, ContinueThreadTakesTheRepliesOfItsPage) {
    // The link sits at depth 9 while the replies on the fetched page are at depth 1. Matching rows
    // by the holder's depth would drop both r1 and r2.
    auto holder = more(9, {}, "t1_parent");
    auto r1 = comment("r1", 1, "t1_parent");
    auto r2 = comment("r2", 1, "t1_parent");
    auto r1a = comment("r1a", 2, "t1_r1");
    r1->replies.push_back(r1a);
    reddit::MoreResult fetched;
    fetched.top = {r1, r2};
    fetched.items = {r1, r1a, r2};
    const post::MoreMerge m = post::merge_more(*holder, fetched);
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0].item.get(), r1.get());
    EXPECT_TRUE(m.rows[0].has_children);
    EXPECT_EQ(m.rows[1].item.get(), r2.get());
    EXPECT_EQ(m.fetched, 3u);
}

// A key is refused when it would leave the comment's vote as it is: Up on Up, Down on Down, Clear
// on None. Changing sides is sent directly, with no need to clear first.
TEST(Votes, RefusalTable) {
    struct Case {
        post::VoteKey key;
        Vote likes;
        bool on_post;
        const char* refusal;  // nullptr: sent
    };
    const Case cases[] = {
        {post::VoteKey::Up, Vote::Up, false, "You already upvoted this comment."},
        {post::VoteKey::Up, Vote::Down, false, nullptr},
        {post::VoteKey::Up, Vote::None, false, nullptr},
        {post::VoteKey::Down, Vote::Down, false, "You already downvoted this comment."},
        {post::VoteKey::Down, Vote::Up, false, nullptr},
        {post::VoteKey::Clear, Vote::None, false, "You already cleared the vote on this comment."},
        {post::VoteKey::Clear, Vote::Up, false, nullptr},
        // The post is never refused.
        {post::VoteKey::Up, Vote::Up, true, nullptr},
        {post::VoteKey::Clear, Vote::None, true, nullptr},
    };
    for (const Case& c : cases) {
        auto r = post::vote_refusal(c.key, c.likes, c.on_post);
        if (c.refusal) {
            // ASSERT and not EXPECT, because the next line dereferences the optional, which is
            // undefined when it is empty. The enums are cast to int so that a failure shows which
            // case it was.
            ASSERT_TRUE(r.has_value()) << static_cast<int>(c.key) << " " << static_cast<int>(c.likes);
            EXPECT_EQ(*r, c.refusal);
        } else {
            EXPECT_FALSE(r.has_value()) << static_cast<int>(c.key) << " " << static_cast<int>(c.likes);
        }
    }
}

// Up and Down are queued and change the local state at once. Clear is neither: it is sent directly
// and its new state comes from reading the comment again. Down is both set locally and read again,
// while Up relies on the local state alone.
TEST(Votes, RulesOfTheThreeKeys) {
    const auto& up = post::vote_rule(post::VoteKey::Up);
    const auto& down = post::vote_rule(post::VoteKey::Down);
    const auto& clear = post::vote_rule(post::VoteKey::Clear);
    EXPECT_TRUE(up.queued && up.sets_likes && !up.refetch);
    EXPECT_TRUE(down.queued && down.sets_likes && down.refetch);
    EXPECT_TRUE(!clear.queued && !clear.sets_likes && clear.refetch);
    // The rule's texts are C strings, so STREQ compares their characters; EXPECT_EQ would compare
    // pointers.
    EXPECT_STREQ(up.sound, "upvote");
    EXPECT_STREQ(down.sound, "downvote");
    EXPECT_STREQ(clear.sound, "clearvote");
    EXPECT_STREQ(up.failure, "I couldn't upvote the comment!");
    EXPECT_STREQ(down.failure, "I couldn't downvote the comment!");
    EXPECT_STREQ(clear.failure, "I couldn't clear the vote on the comment!");
}

// Items are shared, so a vote must produce a new object and leave other holders' copy as it was.
// Here held stays at None while up reads Up.
TEST(Votes, LocalStateIsACopyAndARefetchKeepsTheReplies) {
    auto c = comment("a", 0, "t3_p");
    c->replies.push_back(comment("b", 1, "t1_a"));
    ItemPtr held = c;
    ItemPtr up = post::with_likes(held, Vote::Up);
    EXPECT_NE(up.get(), held.get()) << "the shared object is never changed";
    EXPECT_EQ(post::likes_of(*up), Vote::Up);
    EXPECT_EQ(post::likes_of(*held), Vote::None);

    reddit::Comment fetched = *comment("a", 0, "t3_p");  // a single fetch carries no replies
    fetched.score = 7;
    fetched.likes = Vote::Down;
    // Merges two sources: score 7 and the Down vote come from the fetched comment, the one reply
    // from the old one. Without the old replies, a vote would empty the comment's branch.
    ItemPtr fresh = post::refetched(*c, fetched);
    auto fc = std::dynamic_pointer_cast<const reddit::Comment>(fresh);
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->score, 7);
    EXPECT_EQ(fc->likes, Vote::Down);
    EXPECT_EQ(fc->replies.size(), 1u);
}

// Builds a post with a fixed url, so one link sentence serves every case. gildings is JSON text
// mapping an award id to its count; left empty, the post has no awards.
reddit::Submission post_with(const std::string& selftext, bool is_self, const std::string& gildings = "") {
    reddit::Submission p;
    p.id = "p1";
    p.selftext = selftext;
    p.is_self = is_self;
    p.url = "https://example.com/x";
    p.gildings = gildings;
    return p;
}

TEST(Refresh, BodyMarkdown) {
    // The second field is matched against the ids in gildings and the first is the name shown:
    // {"gid_2": 2} becomes "2 Gold". The entries keep the order of gildings, as the unknown award
    // in the middle shows.
    const std::vector<core::AwardRow> table = {{"Gold", "gid_2", "", "500"}, {"Silver", "gid_1", "", "100"}};
    // The leading space is part of the text: it separates the sentence from a caption, and stays
    // when the body is empty. The sentence is added when the text is empty or the post is not a
    // self post, so a link post with a caption gets both.
    const std::string link = " There is no text in this post. The link for this post is: [https://example.com/x](https://example.com/x)";
    struct Case {
        reddit::Submission post;
        std::string expected;
    };
    const Case cases[] = {
        {post_with("Hello", true), "Hello"},
        {post_with("", true), link},
        {post_with("", false), link},
        {post_with("caption", false), "caption" + link},
        {post_with("Hi", true, "{}"), "Hi"},
        {post_with("Hi", true, R"({"gid_2": 2, "gid_1": 1})"), "Awarded: 2 Gold, 1 Silver.\nHi"},
        // An award the table does not know leaves an empty entry between commas.
        {post_with("Hi", true, R"({"gid_2": 2, "award_x": 1, "gid_1": 3})"), "Awarded: 2 Gold, , 3 Silver.\nHi"},
    };
    for (const Case& c : cases) EXPECT_EQ(post::refreshed_body_markdown(c.post, table), c.expected);
}

// locked is true here and the count is still 8: the refreshed list gives that state no row.
TEST(Refresh, EightInformationRows) {
    reddit::Submission p = post_with("x", true);
    p.author = "maple";
    p.num_comments = 4;
    p.permalink = "/r/a/comments/p1/x/";
    p.ups = 3;
    p.title = "T";
    p.subreddit = "a";
    p.locked = true;
    auto rows = post::refreshed_info_rows(p);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "Author: maple");
    EXPECT_EQ(rows[2], "Comments: 4");
    EXPECT_EQ(rows[3], "Permanent link: /r/a/comments/p1/x/");
    EXPECT_EQ(rows[4], "Upvotes: 3");
    EXPECT_EQ(rows[5], "Downvotes: 0");
    EXPECT_EQ(rows[6], "Title: T");
    EXPECT_EQ(rows[7], "Subreddit: a");
}

// A comment without flair has nine rows. Flair adds one at index 1 and pushes the later ones down,
// so "Edited since creation" moves from index 7 to 8 in the second half.
TEST(Viewer, InformationRowsAndText) {
    auto c = comment("a", 0, "t3_p");
    c->body_html = "<div class=\"md\"><p>Hello</p></div>";
    c->ups = 5;
    c->permalink = "/r/s/comments/p/x/a/";
    c->subreddit = "s";
    c->replies.push_back(comment("b", 1, "t1_a"));
    auto rows = post::comment_info_rows(*c);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], "Author: writer_a");
    EXPECT_EQ(rows[2], "Replies: 1");
    EXPECT_EQ(rows[3], "Permanent link: /r/s/comments/p/x/a/");
    EXPECT_EQ(rows[6], "Subreddit: s");
    EXPECT_EQ(rows[7], "Edited since creation: no");
    EXPECT_EQ(rows[8], "Stickied: no");
    EXPECT_EQ(post::comment_viewer_html(*c, {}),
              "<p>writer_a:</p><br/><div class=\"md\"><p>Hello</p></div><br/>------------<br/>Upvotes: 5<br/>Downvotes: 0<br/>");

    // Flair (escaped: plain text never becomes markup), a distinction, an
    // edit and awards.
    c->author_flair_text = "<b>Mod</b>";
    c->distinguished = "moderator";
    // Any edit time counts as "yes"; the row does not show the time itself.
    c->edited = 1700000000;
    c->gildings = R"({"gid_1": 1})";
    rows = post::comment_info_rows(*c);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1], "Author flair: <b>Mod</b>");
    EXPECT_EQ(rows[8], "Edited since creation: yes");
    const std::string html = post::comment_viewer_html(*c, {{"Silver", "gid_1", "", "100"}});
    // rfind with position 0 tests for a prefix, so only the order at the top is fixed here:
    // awards, author with flair, distinction. The flair is escaped in this HTML but stays raw in
    // the information row above, which is plain text.
    EXPECT_EQ(html.rfind("Awarded: 1 Silver.<br>writer_a, &lt;b&gt;Mod&lt;/b&gt;:<br/>Comment distinction: moderator<br/>", 0), 0u)
        << html;
}

// The flair item depends on the author, the user's own name and the list the post came from. It
// goes last, after the seven usual items, and reads "Delete" or "Assign" according to whether the
// post already has a flair.
TEST(InfoMenu, ItemsByAuthorAndSource) {
    auto labels = [](const reddit::Submission& p, post::SourceFacts f, const std::string& me) {
        std::vector<std::string> out;
        for (const auto& i : post::info_menu(p, f, me)) out.push_back(i.label);
        return out;
    };
    const std::vector<std::string> base = {"Copy.", "View Author Profile.", "Message author.", "View author submissions.",
                                           "View subreddit.", "Copy post link.", "Launch in browser."};
    auto with = [&](const char* extra) {
        auto v = base;
        v.push_back(extra);
        return v;
    };
    reddit::Submission other;
    other.author = "someone";
    reddit::Submission own;
    own.author = "me";
    reddit::Submission own_flair = own;
    own_flair.author_flair_text = "flair";
    // With no author set, the three items that need one (profile, message, submissions) drop out.
    reddit::Submission deleted;

    EXPECT_EQ(labels(deleted, {}, "me"),
              (std::vector<std::string>{"Copy.", "View subreddit.", "Copy post link.", "Launch in browser."}));
    EXPECT_EQ(labels(other, {}, "me"), base);
    EXPECT_EQ(labels(own, {}, "me"), with("Assign user flair."));
    EXPECT_EQ(labels(own_flair, {}, "me"), with("Delete user flair."));
    // The first fact marks a redditor's own listing, the second a moderator of the listed
    // subreddit. Moderating gives the flair item on someone else's post, but the first fact
    // overrides both that and authorship, as the two cases below show.
    EXPECT_EQ(labels(other, {false, true}, "me"), with("Assign user flair.")) << "a moderator of the listed subreddit";
    EXPECT_EQ(labels(own, {true, false}, "me"), base) << "a redditor's post listing: never a flair item";
    EXPECT_EQ(labels(other, {true, true}, "me"), base);
}

TEST(InfoMenu, LinkAndHistory) {
    reddit::Submission p;
    p.permalink = "/r/a/comments/x/y/";
    // The permalink brings its own leading slash, so host and path are joined without one.
    EXPECT_EQ(post::post_link(p, "www.reddit.com"), "https://www.reddit.com/r/a/comments/x/y/");

    auto a = std::make_shared<reddit::Submission>();
    a->id = "a";
    auto b = std::make_shared<reddit::Submission>();
    b->id = "b";
    std::vector<ItemPtr> history = {a, b};
    post::drop_closed_post(history, "b");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.back().get(), a.get());
    // An id that is not in the history must leave it alone; dropping the last entry blindly would
    // lose post "a" here.
    post::drop_closed_post(history, "zzz");
    EXPECT_EQ(history.size(), 1u) << "only the closed post leaves";
}

}  // namespace
