// The information list, the comment tree's rows and the cues of a selection.
#include <gtest/gtest.h>

#include <memory>

#include "post/post_logic.h"
#include "reddit/objects.h"
#include "text/dates.h"
#include "text/templates.h"

namespace {

reddit::Submission sample_post() {
    reddit::Submission p;
    p.id = "abc123";
    // The title contains something that looks like a template field; it has to come out unchanged
    // in the title row.
    p.title = "A title with %votes in it";
    p.author = "maple_keys";
    p.subreddit = "AskReddit";
    p.created_utc = 1700000000;
    p.num_comments = 42;
    p.permalink = "/r/AskReddit/comments/abc123/a_title/";
    p.ups = 10;
    p.downs = 0;
    p.num_crossposts = 3;
    return p;
}

TEST(InfoRows, FullListInOrder) {
    reddit::Submission p = sample_post();
    p.author_flair_text = "Helper";
    // Any edit time after creation will do here, since the row says only yes or no and does not
    // show the time.
    p.edited = 1700000100;
    p.locked = true;
    // 17 rows in a fixed order. The flair row is there only because a flair is set; without it the
    // list has 16, and the rows after the author move up by one.
    const std::vector<std::string> expected = {
        "Author: maple_keys",
        "Author flair: Helper",
        "Posted on: " + text::nice_date(1700000000),
        "Comments: 42",
        "Permanent link: /r/AskReddit/comments/abc123/a_title/",
        "Upvotes: 10",
        "Downvotes: 0",
        "Title: A title with %votes in it",
        "Subreddit: AskReddit",
        "Number of crossposts: 3",
        "Edited since creation: yes",
        "Original content Tag: no",
        "Locked: yes",
        "NSFw: no",
        "Spoiler: no",
        "Stickied: no",
        "Short link: https://redd.it/abc123",
    };
    // Compares the whole vector, so a missing, extra or misplaced row fails as well as a wrong
    // text.
    EXPECT_EQ(post::info_rows(p), expected);
}

TEST(InfoRows, Variants) {
    // A case changes the sample post and then checks the number of rows and the text of one of
    // them. The change is a plain function pointer, so its lambda cannot capture anything.
    struct Case {
        const char* name;
        void (*change)(reddit::Submission&);
        std::size_t size;
        std::size_t row;
        std::string text;
    };
    const Case cases[] = {
        {"no flair: the date follows the author", [](reddit::Submission&) {}, 16, 1,
         "Posted on: " + text::nice_date(1700000000)},
        {"deleted author", [](reddit::Submission& p) { p.author.clear(); }, 16, 0, "Author: Deleted."},
        {"never edited", [](reddit::Submission&) {}, 16, 9, "Edited since creation: no"},
        {"crosspost ends the list", [](reddit::Submission& p) { p.crosspost_parent = "t3_parent"; }, 17, 16,
         "This is a crosspost."},
        {"flags", [](reddit::Submission& p) { p.over_18 = p.spoiler = p.stickied = p.is_original_content = true; }, 16,
         10, "Original content Tag: yes"},
        // A flair the service sent as null (kept JSON) leaves its row out even
        // when the typed field was filled; one it sent as text is shown.
        {"null flair in the kept JSON",
         [](reddit::Submission& p) {
             p.author_flair_text = "x";
             // The typed flair is filled, yet the kept JSON says null, and the JSON wins: 16 rows,
             // with the date directly after the author.
             p.raw = R"({"author_flair_text": null})";
         },
         16, 1, "Posted on: " + text::nice_date(1700000000)},
        {"empty flair text is still a flair",
         [](reddit::Submission& p) { p.raw = R"({"author_flair_text": ""})"; }, 17, 1, "Author flair: "},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's change does not reach the next.
        reddit::Submission p = sample_post();
        c.change(p);
        auto rows = post::info_rows(p);
        // Stops on a wrong size, because the next line indexes the rows and a shorter list could
        // be read past its end.
        ASSERT_EQ(rows.size(), c.size) << c.name;
        EXPECT_EQ(rows[c.row], c.text) << c.name;
    }
}

TEST(Texts, YesnoAndCloseAll) {
    EXPECT_EQ(post::yesno(true), "yes");
    EXPECT_EQ(post::yesno(false), "no");
    EXPECT_EQ(post::close_all_label(3), "Close all 3 posts.");
}

TEST(PostParts, MediaLiveThreadAndCrosspostParent) {
    reddit::Submission p = sample_post();
    EXPECT_FALSE(post::has_media(p, "sndup.net"));
    // Four ways of saying that there is no media, among them an empty list with spaces inside and
    // around it, so a comparison with "[]" alone would not be enough.
    for (const char* none : {"", "null", "[]", " [ ] "}) {
        p.media = none;
        EXPECT_FALSE(post::has_media(p, "sndup.net")) << none;
    }
    p.media = R"({"reddit_video": {}})";
    EXPECT_TRUE(post::has_media(p, "sndup.net"));
    // Emptied so that only the link in the body can make the next check true; the second argument
    // is the host looked for.
    p.media.clear();
    p.selftext = "listen at https://sndup.net/abcd";
    EXPECT_TRUE(post::has_media(p, "sndup.net"));

    // The id is what follows /live/ directly after https and the given host. The same word under
    // /r/ or a plain http address gives nothing.
    EXPECT_EQ(post::live_thread_id("https://www.reddit.com/live/q4rlive1x", "www.reddit.com"), "q4rlive1x");
    EXPECT_EQ(post::live_thread_id("https://www.reddit.com/r/live/x", "www.reddit.com"), std::nullopt);
    EXPECT_EQ(post::live_thread_id("http://www.reddit.com/live/x", "www.reddit.com"), std::nullopt);

    EXPECT_EQ(post::crosspost_parent_id(p), std::nullopt);
    p.crosspost_parent = "t3_fromname";
    // The "t3_" in front of the name is cut off, which leaves the bare id.
    EXPECT_EQ(post::crosspost_parent_id(p), "fromname");
    p.crosspost_parent_list = R"([{"id": "fromlist", "title": "t"}])";
    // The parent list is preferred when both are set; the different ids show which source was
    // used.
    EXPECT_EQ(post::crosspost_parent_id(p), "fromlist");
    p.crosspost_parent_list = "not json";
    // A list that cannot be parsed counts as absent, so the id comes from the name again and
    // nothing is thrown.
    EXPECT_EQ(post::crosspost_parent_id(p), "fromname");
}

// A placeholder with the given ids still to load; an empty list is the case that gets the
// "continue this thread." label at the top level.
std::shared_ptr<reddit::MoreComments> more(std::vector<std::string> children) {
    auto m = std::make_shared<reddit::MoreComments>();
    m->children = std::move(children);
    return m;
}

TEST(TreeRows, LabelsAndExpanders) {
    // The flag marks a top-level row. There the label depends on whether any ids are left, while
    // below it the label gives their number, even when that is 0.
    EXPECT_EQ(post::comment_row_label(*more({}), true), "continue this thread.");
    EXPECT_EQ(post::comment_row_label(*more({"a", "b"}), true), "Load more comments.");
    EXPECT_EQ(post::comment_row_label(*more({}), false), "Load more comments, (0 available.");
    EXPECT_EQ(post::comment_row_label(*more({"a", "b", "c"}), false), "Load more comments, (3 available.");

    reddit::Comment c;
    c.author = "night_owl_reader";
    c.body = "Nice.";
    EXPECT_EQ(post::comment_row_label(c, true), text::format_comment(c));
    EXPECT_FALSE(post::row_has_children(c));
    c.replies.push_back(more({"x"}));
    // The only reply is a placeholder, and that is enough for an expander, since it needs a row of
    // its own.
    EXPECT_TRUE(post::row_has_children(c));
    // A placeholder has no expander even with ids to load, because those ids are not rows beneath
    // it.
    EXPECT_FALSE(post::row_has_children(*more({"x"})));
}

TEST(Cues, SelectionSounds) {
    // The first group of fields is what goes in, and the last two are the expected cues: the
    // more-items sound and the name of the vote sound, empty for none.
    struct Case {
        const char* name;
        std::string author;
        reddit::Vote likes;
        bool replies;
        bool hasmore2;
        bool more;
        std::string vote;
    };
    const Case cases[] = {
        {"upvoted", "other", reddit::Vote::Up, false, true, false, "upvote"},
        {"downvoted", "other", reddit::Vote::Down, false, true, false, "downvote"},
        {"not voted", "other", reddit::Vote::None, false, true, false, ""},
        {"own comment never sounds a vote", "me", reddit::Vote::Up, false, true, false, ""},
        {"replies with hasmore2", "other", reddit::Vote::None, true, true, true, ""},
        {"replies without hasmore2", "other", reddit::Vote::Up, true, false, false, "upvote"},
    };
    for (const Case& c : cases) {
        reddit::Comment cm;
        cm.author = c.author;
        cm.likes = c.likes;
        // One placeholder is enough to count as replies. The more-items cue needs both this and
        // hasmore2; the last case has replies without hasmore2 and expects no such cue.
        if (c.replies) cm.replies.push_back(more({"x"}));
        // "me" is the user's own name, so the case with that author loses its vote sound although
        // it is upvoted.
        auto cues = post::selection_cues(cm, c.hasmore2, "me");
        // The result is empty for rows that are not comments, so it has to be checked before it is
        // dereferenced.
        ASSERT_TRUE(cues) << c.name;
        EXPECT_EQ(cues->more, c.more) << c.name;
        EXPECT_EQ(cues->vote_sound, c.vote) << c.name;
    }
    EXPECT_FALSE(post::selection_cues(*more({"x"}), true, "me")) << "a placeholder plays nothing";
}

}  // namespace
