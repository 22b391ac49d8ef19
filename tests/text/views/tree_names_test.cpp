// The comment tree's row names and the long form of a comment.
#include <gtest/gtest.h>

#include <memory>

#include "core/wxg.h"
#include "reddit/objects.h"
#include "text/tree_names.h"

namespace {

// Checks the strings that name a comment in the tree: the short "author - body" form and the long
// form built by format_body. comment() makes one fixed comment and each test changes just the
// fields it is about, while kTable turns award ids into names. With two arguments comment_row_name
// is told which form to use; with one it follows core::g.crawview.
std::shared_ptr<reddit::Comment> comment(std::string author = "bob") {
    auto c = std::make_shared<reddit::Comment>();
    c->id = "c1";
    c->author = std::move(author);
    c->subreddit = "test";
    c->body = "Hello **there**";
    c->body_html = "<div class=\"md\"><p>Hello <strong>there</strong></p>\n</div>";
    c->ups = 5;
    c->downs = 2;
    return c;
}

// Keys of the gildings are matched with the second column and the first is printed, so "gid_2": 2
// becomes "2 Gold".
const std::vector<core::AwardRow> kTable = {
    {"Silver", "gid_1", "Shine", "100"},
    {"Gold", "gid_2", "Gilded", "500"},
};

TEST(FormatBody, PlainComment) {
    EXPECT_EQ(text::format_body(*comment(), kTable),
              "bob:\nHello strong(there)\n------------\nUpvotes: 5\nDownvotes: 2\n");
}

TEST(FormatBody, FlairDistinctionAwardsAndDeletedAuthor) {
    auto c = comment();
    c->author_flair_text = "Expert <3";
    c->distinguished = "moderator";
    // Gold is printed first although the table starts with Silver, so the table does not set the
    // order.
    c->gildings = R"({"gid_2": 2, "gid_1": 1})";
    EXPECT_EQ(text::format_body(*c, kTable),
              "Awarded: 2 Gold, 1 Silver.\nbob, Expert <3:\nComment distinction: moderator\n"
              "Hello strong(there)\n------------\nUpvotes: 5\nDownvotes: 2\n");

    // An empty author stands for a deleted one and is printed as "Deleted.".
    auto d = comment("");
    d->gildings = R"({"gid_unknown": 1})";
    // An award the table does not name adds nothing; no line is left.
    EXPECT_EQ(text::format_body(*d, kTable),
              "Deleted.:\nHello strong(there)\n------------\nUpvotes: 5\nDownvotes: 2\n");
}

TEST(FormatBody, OutsideTextNeverBecomesMarkup) {
    auto c = comment("<b>x</b>");
    c->author_flair_text = "<h1>big</h1>";
    std::string body = text::format_body(*c, kTable);
    // Were the flair rendered like the body, its h1 would turn into a heading and the tags would
    // be lost.
    EXPECT_NE(body.find("<b>x</b>, <h1>big</h1>:"), std::string::npos) << body;
    EXPECT_EQ(body.find("Heading Level"), std::string::npos);
}

TEST(CommentRowName, ShortOrLongFormAndMoreRows) {
    auto c = comment();
    EXPECT_EQ(text::comment_row_name(*c, false), "bob - Hello **there**");
    EXPECT_EQ(text::comment_row_name(*c, true), text::format_body(*c));
    EXPECT_EQ(text::comment_row_name(reddit::MoreComments(), false), "Load More comments");
    EXPECT_EQ(text::comment_row_name(reddit::MoreComments(), true), "Load More comments");
    EXPECT_EQ(text::comment_row_name(reddit::Submission(), true), "");

    core::g.crawview = true;
    EXPECT_EQ(text::comment_row_name(*c), text::format_body(*c));
    core::g.crawview = false;
    EXPECT_EQ(text::comment_row_name(*c), "bob - Hello **there**");
}

}  // namespace
