// Where stream rows go, when they are spoken, how entry texts find their
// action, and which post a row opens.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/wxg.h"
#include "home/home_logic.h"
#include "reddit/objects.h"

namespace {

// One insertion to try: the creation times already in the list from top to bottom, the time of the
// new row, the sort order and the index the row must get. An expected index equal to rows.size()
// puts the new row at the very end, and an empty list gives 0.
struct PositionCase {
    std::vector<double> rows;
    double t;
    int order;
    std::size_t expected;
};

// An equal time goes below the whole run of equals, not just below the first: 200 into {100, 200,
// 200, 300} gives 3. Order 1 alone sorts upwards; 7 acts like 0, so 250 into {300, 200, 100} gives
// 1.
TEST(InsertPosition, FollowsCreationTimeAndGoesBelowEqualTimes) {
    const PositionCase cases[] = {
        // oldest at the top
        {{}, 50, 1, 0},
        {{100, 200, 300}, 200, 1, 2},  // below the existing 200
        {{100, 200, 300}, 50, 1, 0},
        {{100, 200, 300}, 400, 1, 3},
        {{100, 200, 200, 300}, 200, 1, 3},
        {{100, 100, 100}, 100, 1, 3},
        // newest at the top (any order other than 1)
        {{300, 200, 100}, 200, 0, 2},  // below the existing 200
        {{300, 200, 100}, 400, 0, 0},
        {{300, 200, 100}, 50, 0, 3},
        {{300, 200, 200, 100}, 200, 0, 3},
        {{100, 100}, 100, 0, 2},
        {{300, 200, 100}, 250, 7, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(home::insert_position(c.rows, c.t, c.order), c.expected)
            << "t=" << c.t << " order=" << c.order << " rows=" << c.rows.size();
    }
}

TEST(InsertPosition, ArrivalOrderDoesNotMatterOnlyCreationTime) {
    // Rows inserted in any arrival order end up sorted by creation time.
    for (int order : {0, 1}) {
        std::vector<double> rows;
        // The repeated 300 brings the equal-time rule into the loop. For order 1 the six times are
        // inserted at 0, 0, 1, 1, 3 and 3, each index worked out from the rows present before that
        // insertion.
        for (double t : {500.0, 100.0, 300.0, 200.0, 400.0, 300.0}) {
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(home::insert_position(rows, t, order)), t);
        }
        std::vector<double> expected = {100, 200, 300, 300, 400, 500};
        if (order != 1) expected = {500, 400, 300, 300, 200, 100};
        EXPECT_EQ(rows, expected) << "order " << order;
    }
}

// Mode 1 follows the focus alone and mode 2 the flag alone; every other mode is silent. A flag of
// 1 marks news after the first batch, so mode 2 speaks on 1 and not on 0.
TEST(ShouldSpeak, DecisionTable) {
    struct Case {
        int speaksome;
        bool focus;
        int first_batch;
        bool speak;
    };
    const Case cases[] = {
        {0, true, 0, false},  {0, true, 1, false},  {0, false, 0, false}, {0, false, 1, false},
        {1, true, 0, true},   {1, true, 1, true},   {1, false, 0, false}, {1, false, 1, false},
        {2, true, 0, false},  {2, true, 1, true},   {2, false, 0, false}, {2, false, 1, true},
        {3, true, 1, false},  {-1, true, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(home::should_speak(c.speaksome, c.focus, c.first_batch), c.speak)
            << "speaksome " << c.speaksome << " focus " << c.focus << " flag " << c.first_batch;
    }
}

// A route with a third value of true matches when its text occurs anywhere in the entry; the
// others need the whole text. The result is the route's index, not its action: "Inbox, 12" gives 1
// although that route holds 2.
TEST(FindRoute, FirstMatchWinsExactExceptContains) {
    std::vector<home::Route<int>> routes = {
        {"My Profile.", 1},
        {"Inbox", 2, true},
        {"Logout.", 3},
    };
    struct Case {
        const char* text;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {
        {"My Profile.", 0},
        {"my profile.", std::nullopt},     // case matters
        {"My Profile", std::nullopt},      // whole text
        {"Inbox.", 1},
        {"Inbox", 1},
        {"Inbox, 12", 1},
        {"My Inbox stuff", 1},             // contained anywhere
        {"Logout.", 2},
        {"Exit.", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(home::find_route(routes, c.text), c.index) << c.text;
}

TEST(InboxRow, TextAndPlace) {
    // A count of zero is left out of the text, so the row reads the same as one without a number.
    EXPECT_EQ(home::inbox_row_text(0), "Inbox");
    EXPECT_EQ(home::inbox_row_text(3), "Inbox, 3");
    EXPECT_EQ(home::inbox_row_text(100), "Inbox, 100");

    EXPECT_EQ(home::inbox_entry_index({"Front Page.", "Logout."}), std::nullopt);
    // With two matching entries the first one wins, hence 4 and not 5.
    EXPECT_EQ(home::inbox_entry_index({"a", "b", "c", "d", "Inbox.", "Inbox."}), 4u);
    EXPECT_EQ(home::inbox_entry_index({"My Inbox.", "Inbox."}), 1u);  // begins with
}

TEST(PostIdOf, PostsAndCommentRepliesOpenOthersDoNot) {
    reddit::Submission post;
    post.id = "abc";
    EXPECT_EQ(home::post_id_of(post), "abc");

    reddit::Comment reply;
    reply.id = "c1";
    // The type prefix "t3_" is cut off, and the reply's own id "c1" plays no part.
    reply.link_id = "t3_xyz";
    EXPECT_EQ(home::post_id_of(reply), "xyz");

    reddit::Comment orphan;  // no post known
    EXPECT_EQ(home::post_id_of(orphan), std::nullopt);

    reddit::Message message;
    // The message has an id, so the empty answer comes from its kind and not from a missing field.
    message.id = "m1";
    message.was_comment = true;  // the kind decides, not the flag
    EXPECT_EQ(home::post_id_of(message), std::nullopt);

    reddit::LiveUpdate update;
    update.id = "u1";
    EXPECT_EQ(home::post_id_of(update), std::nullopt);
}

TEST(CreatedUtcOf, EveryStreamKind) {
    reddit::Submission s;
    s.created_utc = 1;
    reddit::Comment c;
    c.created_utc = 2;
    reddit::Message m;
    m.created_utc = 3;
    reddit::LiveUpdate u;
    u.created_utc = 4;
    EXPECT_EQ(home::created_utc_of(s), 1);
    EXPECT_EQ(home::created_utc_of(c), 2);
    EXPECT_EQ(home::created_utc_of(m), 3);
    EXPECT_EQ(home::created_utc_of(u), 4);
}

// The id is the segment after "comments"; what follows it, such as the comment id def456, is
// ignored. Outer whitespace, a missing scheme and even a missing host are accepted.
TEST(PostIdFromUrl, AddressesThatNameAPost) {
    const std::pair<const char*, const char*> good[] = {
        {"https://www.reddit.com/r/python/comments/abc123/some_title/", "abc123"},
        {"https://old.reddit.com/r/python/comments/abc123/", "abc123"},
        {"https://reddit.com/comments/abc123", "abc123"},
        {"https://www.reddit.com/r/x/comments/abc123/t/def456/?context=3", "abc123"},
        {"https://redd.it/abc123", "abc123"},
        {"  https://redd.it/abc123\n", "abc123"},
        {"www.reddit.com/r/x/comments/q1w2e3/title", "q1w2e3"},
        {"/r/x/comments/q1w2e3/", "q1w2e3"},
    };
    for (const auto& [url, id] : good) EXPECT_EQ(home::post_id_from_url(url), id) << url;

    // An address without a post throws instead of giving an empty id. That covers a foreign host
    // with a fitting path, nothing after "comments/", and a short address with more than one
    // segment.
    const char* bad[] = {"", "hello", "https://www.reddit.com/r/python/", "https://example.com/comments/abc",
                         "https://www.reddit.com/r/x/comments/", "https://redd.it/", "https://redd.it/a/b"};
    for (const char* url : bad) EXPECT_THROW(home::post_id_from_url(url), std::invalid_argument) << url;
}

TEST(HomeEntries, TheTwentyOneAndTheDefaultEleven) {
    EXPECT_EQ(core::home_entries().size(), 21u);
    EXPECT_EQ(core::default_homelist().size(), 11u);
}

}  // namespace
