// The information keys: facts, the per-key copy window on an injected clock.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/recorders.h"
#include "reddit/objects.h"
#include "text/dates.h"
#include "text/info_keys.h"

namespace {

// Leaves over_18 and locked at their defaults, on which the expected "safe for work." and "Not
// locked." rely.
std::shared_ptr<reddit::Submission> a_post() {
    auto p = std::make_shared<reddit::Submission>();
    p->id = "p1";
    p->title = "A title";
    p->author = "alice";
    p->subreddit = "test";
    p->created_utc = 1600000000;
    p->ups = 10;
    p->downs = 0;
    p->num_comments = 4;
    p->stickied = true;
    return p;
}

// Sets no link_title, so the post's title has to come from the caller. The replies hold one
// comment and one MoreComments node, and the expected "2 replies." counts both.
std::shared_ptr<reddit::Comment> a_comment() {
    auto c = std::make_shared<reddit::Comment>();
    c->id = "c1";
    c->author = "bob";
    c->body = "hi";
    c->subreddit = "test";
    c->created_utc = 1600000100;
    c->ups = 3;
    c->downs = 1;
    c->locked = true;
    c->replies = {std::make_shared<reddit::Comment>(), std::make_shared<reddit::MoreComments>()};
    return c;
}

TEST(InfoFact, PostsAndComments) {
    auto post = a_post();
    auto comment = a_comment();
    struct Case {
        // Borrowed from the shared pointers above, which live until the end of the test.
        const reddit::Thing* item;
        int key;
        // The two differ for the author: "Author: alice" is spoken, but the bare name is copied.
        std::string spoken, copy;
    };
    // Keys 4 and 7 depend on the kind of item: a post gives its rating and comment count, a
    // comment its post's title and reply count. The date is computed with nice_date too, so that
    // row holds in any time zone.
    const Case cases[] = {
        {post.get(), 1, "Author: alice", "alice"},
        {post.get(), 2, text::nice_date(1600000000), text::nice_date(1600000000)},
        {post.get(), 3, "10 upvotes and 0 downvotes.", "10 upvotes and 0 downvotes."},
        {post.get(), 4, "safe for work.", "safe for work."},
        {post.get(), 5, "Not locked.", "Not locked."},
        {post.get(), 6, "Stickied.", "Stickied."},
        {post.get(), 7, "4 comments.", "4 comments."},
        {comment.get(), 1, "Author: bob", "bob"},
        {comment.get(), 3, "3 upvotes and 1 downvotes.", "3 upvotes and 1 downvotes."},
        {comment.get(), 4, "Submission: The post", "Submission: The post"},
        {comment.get(), 5, "Locked.", "Locked."},
        {comment.get(), 6, "Not stickied.", "Not stickied."},
        {comment.get(), 7, "2 replies.", "2 replies."},
    };
    for (const Case& c : cases) {
        auto fact = text::info_fact(c.key, *c.item, "The post");
        // Must be an assertion that stops the test, because fact is dereferenced next.
        ASSERT_TRUE(fact) << c.key;
        EXPECT_EQ(fact->spoken, c.spoken) << c.key;
        EXPECT_EQ(fact->copy, c.copy) << c.key;
    }
    post->over_18 = true;
    EXPECT_EQ(text::info_fact(4, *post)->spoken, "Not safe for work.");
    // A comment from a listing carries its own post title.
    comment->link_title = "Listed title";
    EXPECT_EQ(text::info_fact(4, *comment, "The post")->spoken, "Submission: Listed title");
    // A deleted author.
    post->author.clear();
    EXPECT_EQ(text::info_fact(1, *post)->spoken, "Author: Deleted.");
    // No fact: unknown title, another kind of item, keys out of range.
    comment->link_title.clear();
    // With the comment's own title cleared and none passed in, there is nothing to report, so the
    // result is empty instead of "Submission: " with no title.
    EXPECT_FALSE(text::info_fact(4, *comment));
    EXPECT_FALSE(text::info_fact(1, reddit::Message()));
    EXPECT_FALSE(text::info_fact(8, *post));
}

// With true the row index picks from the list, and an index outside it, such as 2 for two items,
// gives null. With false the index is ignored and the recorded item is returned, which may itself
// be null.
TEST(InfoItem, FocusedRowOrTheRecordedItem) {
    auto post = a_post();
    auto comment = a_comment();
    std::vector<text::ItemPtr> subrc = {post, comment};
    text::ItemPtr cpost = post;
    EXPECT_EQ(text::info_item(true, 1, subrc, cpost), comment);
    EXPECT_EQ(text::info_item(true, 2, subrc, cpost), nullptr);  // "Load More."
    EXPECT_EQ(text::info_item(true, -1, subrc, cpost), nullptr);
    EXPECT_EQ(text::info_item(false, 1, subrc, cpost), post);
    EXPECT_EQ(text::info_item(false, 0, subrc, nullptr), nullptr);
}

class InfoKeysTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with newly installed recorders.
    void SetUp() override {
        speech = &platform::install_recording_speech();
        clipboard = &platform::install_recording_clipboard();
    }
    platform::RecordingSpeech* speech = nullptr;
    platform::RecordingClipboard* clipboard = nullptr;
    // Window end per key, stored at key - 1, with 0 for closed. It must be declared before keys,
    // since members are initialised in declaration order and keys is built from it.
    std::array<double, 7> ct{};
    double now = 1000.0;
    // The clock lambda reads now through this, so a test moves time forward just by adding to it.
    text::InfoKeys keys{ct, [this] { return now; }};
};

// Key 3 is pressed at 1000.0, 1000.5 and 1000.6. The first press opens a window up to 1001.0, the
// second falls inside it, copies and closes it, and the third therefore only speaks, although it
// is still within a second of the first.
TEST_F(InfoKeysTest, SecondPressWithinASecondCopies) {
    auto post = a_post();
    EXPECT_TRUE(keys.press(3, post.get()));
    now += 0.5;
    EXPECT_TRUE(keys.press(3, post.get()));
    now += 0.1;
    EXPECT_TRUE(keys.press(3, post.get()));
    const std::string fact = "10 upvotes and 0 downvotes.";
    EXPECT_EQ(speech->texts(), (std::vector<std::string>{fact, fact, "Copied.", fact}));
    for (const auto& u : speech->spoken()) EXPECT_TRUE(u.interrupt);
    EXPECT_EQ(clipboard->texts(), std::vector<std::string>{fact});
    EXPECT_DOUBLE_EQ(ct[2], now + 1.0);  // the third press opened a new window
}

// Key 1 opens a window at 1000.0, and key 2 at 1000.2 must not count as its second press. At
// 1001.7 the window has passed, so key 1 starts a new one; the press at 1002.0 falls inside it,
// copies, and resets the entry to 0.
TEST_F(InfoKeysTest, EachKeyHasItsOwnWindowAndItCloses) {
    auto post = a_post();
    keys.press(1, post.get());
    now += 0.2;
    keys.press(2, post.get());
    EXPECT_TRUE(clipboard->texts().empty());
    now += 1.5;  // more than a second after the first press of key 1
    keys.press(1, post.get());
    EXPECT_TRUE(clipboard->texts().empty());
    now += 0.3;
    keys.press(1, post.get());
    EXPECT_EQ(clipboard->texts(), std::vector<std::string>{"alice"});  // without "Author: "
    EXPECT_DOUBLE_EQ(ct[0], 0.0);
}

// When there is no item or no fact, press returns false, speaks nothing and opens no window, so a
// later valid press is not mistaken for a second one.
TEST_F(InfoKeysTest, NothingToSayLeavesTheWindowAlone) {
    EXPECT_FALSE(keys.press(1, nullptr));
    auto comment = a_comment();
    EXPECT_FALSE(keys.press(4, comment.get()));  // its post's title is not known
    EXPECT_TRUE(speech->texts().empty());
    EXPECT_EQ(ct, (std::array<double, 7>{}));
}

}  // namespace
