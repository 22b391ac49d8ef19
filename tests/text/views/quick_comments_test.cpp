// The quick comment view's path over a post's comment tree.
#include <gtest/gtest.h>

#include <memory>

#include "core/wxg.h"
#include "platform/recorders.h"
#include "reddit/objects.h"
#include "tests/text/views/manual_timer.h"
#include "text/quick_comments.h"

namespace {

using text::Arrow;
using ThingPtr = std::shared_ptr<const reddit::Thing>;

// Presses Alt+arrow keys over a small comment tree and checks the path of indexes, the spoken text
// and whether each key is passed on. The fixture builds a ScrollingMode on a hand-fired timer and
// a QuickComments on top of it, with fetches that answer from the fixture's own lists. The two
// objects share the path: a test can place it through scrolling->commentview, and selecting a row
// clears it. The keys act only while the global doomscroll flag is on, so SetUp turns it on and
// TearDown turns it off again.
std::shared_ptr<reddit::Comment> c(const std::string& author, std::vector<ThingPtr> replies = {}) {
    auto x = std::make_shared<reddit::Comment>();
    x->id = author;
    x->author = author;
    x->body = "says " + author;
    x->subreddit = "test";
    x->replies = std::move(replies);
    return x;
}

std::shared_ptr<reddit::MoreComments> more(int count) {
    auto m = std::make_shared<reddit::MoreComments>();
    m->id = "m";
    m->count = count;
    m->children = {"x", "y", "z"};
    return m;
}

class QuickCommentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        speech = &platform::install_recording_speech();
        core::g.doomscroll = true;
        core::g.hasmore2 = false;
        post = std::make_shared<reddit::Submission>();
        post->id = "p1";
        post->title = "Post";
        // Paths index into this tree: {0} is a, {0, 1} is a2, {0, 1, 0} is a2x, and {4} is the
        // node that loads more.
        forest = {c("a", {c("a1"), c("a2", {c("a2x")})}), c("b"), c("c"), c("d"), more(3)};

        text::ScrollingMode::Hooks hooks;
        // Reads row at the time of the call, so a test can change or clear the selected post after
        // the view is built.
        hooks.get_sub = [this]() -> text::ScrollingMode::Post { return row; };
        hooks.body = [](const reddit::Submission& p) { return "body of " + p.title; };
        scrolling = std::make_unique<text::ScrollingMode>(std::make_unique<ManualTimer>(timer), hooks);
        text::QuickComments::Fetch fetch;
        fetch.comments = [this](const reddit::Submission&) {
            // Counted before the failure check, so a fetch that throws is counted too.
            ++comment_fetches;
            if (fail) throw std::runtime_error("down");
            // Returns a copy of the list, so entries spliced in by the view do not lengthen the
            // fixture's forest.
            return forest;
        };
        fetch.more = [this](const reddit::Submission&, const reddit::MoreComments&) {
            return more_yields;
        };
        view = std::make_unique<text::QuickComments>(*scrolling, fetch, [this] { ++more_sounds; });
        row = post;
    }
    void TearDown() override {
        core::g.doomscroll = false;
        core::g.hasmore2 = false;
    }

    // Presses Alt+arrow; returns whether the key was passed on.
    bool alt(Arrow a) { return view->commentviews(a, true); }
    std::string last() { return speech->texts().empty() ? "" : speech->texts().back(); }
    std::vector<int> path() { return view->path(); }

    platform::RecordingSpeech* speech = nullptr;
    std::shared_ptr<ManualTimerState> timer = std::make_shared<ManualTimerState>();
    // Declared before view, which is built on it, so that view is destroyed first.
    std::unique_ptr<text::ScrollingMode> scrolling;
    std::unique_ptr<text::QuickComments> view;
    std::shared_ptr<reddit::Submission> post;
    text::ScrollingMode::Post row;
    std::vector<ThingPtr> forest;
    std::vector<ThingPtr> more_yields = {c("x"), c("y"), c("z")};
    int comment_fetches = 0;
    int more_sounds = 0;
    bool fail = false;
};

TEST_F(QuickCommentsTest, WalksTheTreeByThePathTable) {
    EXPECT_FALSE(alt(Arrow::Up));  // at the post: nothing
    EXPECT_FALSE(alt(Arrow::Down));
    EXPECT_TRUE(speech->texts().empty());

    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_EQ(path(), std::vector<int>{0});
    EXPECT_EQ(last(), "a - says a");
    EXPECT_FALSE(alt(Arrow::Up));  // first entry of its level
    EXPECT_EQ(path(), std::vector<int>{0});

    // The result does not tell whether the path moved: the step from the post to {0} returned
    // false, while this one from {0} to {0, 0} returns true.
    EXPECT_TRUE(alt(Arrow::Right));
    EXPECT_EQ(path(), (std::vector<int>{0, 0}));
    EXPECT_EQ(last(), "a1 - says a1");
    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_EQ(last(), "No replies.");
    EXPECT_TRUE(alt(Arrow::Down));
    EXPECT_EQ(last(), "a2 - says a2");
    EXPECT_FALSE(alt(Arrow::Down));  // last reply: never on to the next top-level comment
    EXPECT_EQ(path(), (std::vector<int>{0, 1}));

    EXPECT_TRUE(alt(Arrow::Left));
    EXPECT_EQ(path(), std::vector<int>{0});
    EXPECT_EQ(last(), "a - says a");
    // Left from a top-level comment empties the path, which means the post itself, and speaks its
    // body.
    EXPECT_FALSE(alt(Arrow::Left));
    EXPECT_TRUE(path().empty());
    EXPECT_EQ(last(), "body of Post");
    EXPECT_TRUE(speech->spoken().back().interrupt);
    EXPECT_EQ(comment_fetches, 1);  // later moves use what was read
}

TEST_F(QuickCommentsTest, ExpandingMoreCommentsSplicesThemIn) {
    alt(Arrow::Right);
    for (int i = 0; i < 4; ++i) alt(Arrow::Down);
    EXPECT_EQ(path(), std::vector<int>{4});
    EXPECT_EQ(last(), "Load More comments");
    // The loaded comments replace the node in place: five entries less the node plus three make
    // seven. The path stays {4}, but that index now holds x.
    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_EQ(path(), std::vector<int>{4});
    EXPECT_EQ(last(), "x - says x");
    EXPECT_TRUE(alt(Arrow::Down));
    EXPECT_TRUE(alt(Arrow::Down));
    EXPECT_EQ(last(), "z - says z");
    EXPECT_FALSE(alt(Arrow::Down));  // seven entries now
    EXPECT_EQ(path(), std::vector<int>{6});

    // A node that yields nothing stays and says so.
    more_yields.clear();
    forest.back() = more(2);
    // Without this the view would go on using the list it has already read, with x, y and z in it,
    // and would not see the new node.
    view->forget();
    // Sets the position directly instead of pressing the keys again; index 4 is the last of the
    // five entries in forest.
    scrolling->commentview = {4};
    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_EQ(last(), "There are no more comments.");
}

TEST_F(QuickCommentsTest, NoCommentsScrollingOffAndOtherKeys) {
    forest.clear();
    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_EQ(last(), "There are no comments.");
    EXPECT_TRUE(path().empty());

    speech->clear();
    EXPECT_TRUE(view->commentviews(Arrow::Right, false));  // no Alt
    EXPECT_TRUE(view->commentviews(std::nullopt, true));   // another key
    core::g.doomscroll = false;
    EXPECT_TRUE(alt(Arrow::Right));
    EXPECT_TRUE(speech->texts().empty());

    core::g.doomscroll = true;
    row = nullptr;  // no post behind the row
    // With no post the key is still consumed, unlike the cases above, which pass it on.
    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_TRUE(speech->texts().empty());
}

TEST_F(QuickCommentsTest, ACommentCancelsThePendingBodyAndPlaysTheMoreSound) {
    EXPECT_TRUE(scrolling->doomscroll());  // a row was selected: its body is pending
    EXPECT_TRUE(timer->armed());
    core::g.hasmore2 = true;
    alt(Arrow::Right);
    EXPECT_FALSE(timer->armed());
    EXPECT_EQ(more_sounds, 1);  // "a" has replies
    alt(Arrow::Down);
    EXPECT_EQ(more_sounds, 1);  // "b" has none
    // The body is absent because the pending timer was stopped, not fired.
    EXPECT_EQ(speech->texts(), (std::vector<std::string>{"a - says a", "b - says b"}));

    // Selecting another row resets the path.
    EXPECT_TRUE(scrolling->doomscroll());
    EXPECT_TRUE(path().empty());
}

TEST_F(QuickCommentsTest, AFailedFetchSpeaksNothing) {
    fail = true;
    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_TRUE(speech->texts().empty());
    fail = false;
    // The failure is not remembered as an empty list: the next press fetches again and starts from
    // the post.
    EXPECT_FALSE(alt(Arrow::Right));
    EXPECT_EQ(last(), "a - says a");
}

}  // namespace
