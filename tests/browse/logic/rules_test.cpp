// The post list's rules: the key table, vote refusals, what Enter and
// Escape do, stepping between posts, the sort rows and load ids.
#include <gtest/gtest.h>

#include <algorithm>

#include "browse/post_list_logic.h"
#include "browse/source.h"
#include "text/templates.h"

using namespace browse;

// Entries are checked by position, so adding, removing or moving one in post_list_keys fails here
// even when the key itself still works. The first eleven are compared by command and the last
// seven as a numbered run, which together make up the eighteen.
TEST(BrowseKeys, TableHasEighteenEntriesInOrderAndInfoKeysFollowCtrldown) {
    for (bool ctrldown : {true, false}) {
        SCOPED_TRACE(ctrldown);
        auto keys = post_list_keys(ctrldown);
        ASSERT_EQ(keys.size(), 18u);
        const std::vector<Command> first = {Command::Upvote,  Command::Downvote, Command::ClearVote, Command::Report,
                                            Command::Delete,  Command::Leave,    Command::Hide,      Command::NewPost,
                                            Command::NewPost, Command::Search,   Command::Help};
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(keys[i].command, first[i]) << i;
        EXPECT_EQ(keys[0].modifiers, kModCtrl);
        EXPECT_EQ(keys[0].key, kKeyUp);
        EXPECT_EQ(keys[2].key, kKeyBack);
        EXPECT_EQ(keys[4].modifiers, kModNone);
        EXPECT_EQ(keys[4].key, kKeyDelete);
        EXPECT_EQ(keys[5].key, kKeyEscape);
        EXPECT_EQ(keys[7].modifiers, kModAlt);
        EXPECT_EQ(keys[8].modifiers, kModCtrl);
        EXPECT_EQ(keys[7].key, keys[8].key) << "Alt+N and Ctrl+N run the same operation";
        // The run starts at index 11, right after the named commands. For k = 3, keys[14] must
        // hold the key '4' and the command three after Info1, so the info commands have to stay
        // consecutive in the enum.
        for (int k = 0; k < 7; ++k) {
            const KeyBinding& e = keys[11 + k];
            EXPECT_EQ(e.key, '1' + k);
            EXPECT_EQ(static_cast<int>(e.command), static_cast<int>(Command::Info1) + k);
            // A true ctrldown gives the bare digits, a false one asks for Ctrl with them.
            EXPECT_EQ(e.modifiers, ctrldown ? kModNone : kModCtrl);
        }
    }
}

// A vote is refused when the post is already in the state it would produce. A pending vote, when
// there is one, replaces likes in that comparison: an upvote with likes 0 and pending 1 is
// refused, while a downvote with likes 1 and pending 1 is sent.
TEST(BrowseVotes, RefusalTable) {
    struct Case {
        VoteKind kind;
        int likes;
        // Empty means no vote is on its way, whereas 0 is a pending clear. The last case depends
        // on that difference: likes is 1, yet clearing again is refused.
        std::optional<int> pending;
        const char* refusal;  // null: sent
    };
    const Case cases[] = {
        {VoteKind::Up, 1, std::nullopt, "you already upvoted this submission."},
        {VoteKind::Up, 0, std::nullopt, nullptr},
        {VoteKind::Up, -1, std::nullopt, nullptr},
        {VoteKind::Down, -1, std::nullopt, "you already downvoted this submission."},
        {VoteKind::Down, 1, std::nullopt, nullptr},
        {VoteKind::Clear, 0, std::nullopt, "you already cleared the vote of this submission."},
        {VoteKind::Clear, 1, std::nullopt, nullptr},
        // A vote still on its way is the post's state until the answer.
        {VoteKind::Up, 0, 1, "you already upvoted this submission."},
        {VoteKind::Down, 1, 1, nullptr},
        {VoteKind::Clear, 1, 0, "you already cleared the vote of this submission."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.likes);
        auto r = vote_refusal(c.kind, c.likes, c.pending);
        if (c.refusal) {
            // Stops the test on an empty result, since the next line dereferences it.
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, c.refusal);
        } else {
            EXPECT_FALSE(r);
        }
    }
    EXPECT_STREQ(vote_rule(VoteKind::Up).sound, "upvote");
    EXPECT_STREQ(vote_rule(VoteKind::Down).sound, "downvote");
    EXPECT_STREQ(vote_rule(VoteKind::Clear).sound, "clearvote");
    // The directions use the same scale as likes: 1 for up, -1 for down, 0 for cleared.
    EXPECT_EQ(vote_rule(VoteKind::Up).direction, 1);
    EXPECT_EQ(vote_rule(VoteKind::Down).direction, -1);
    EXPECT_EQ(vote_rule(VoteKind::Clear).direction, 0);
    EXPECT_STREQ(vote_rule(VoteKind::Clear).failure, "I couldn't clear the vote on the post!");
}

// The row's text decides along with its position. In an empty listing, row 0 can be "Back." or
// "Load More.", and the text alone tells them apart.
TEST(BrowseOpen, EnterAndEscape) {
    struct Case {
        std::optional<long> pos;
        const char* text;
        std::size_t posts;
        Activation want;
    };
    const Case cases[] = {
        {2, "a post", 5, Activation::Open},
        {5, "Load More.", 5, Activation::LoadMore},
        {6, "Back.", 5, Activation::Leave},
        {std::nullopt, "", 5, Activation::Leave},   // Escape, wherever the focus is
        {0, "Back.", 0, Activation::Leave},         // nothing loaded yet
        {0, "Load More.", 0, Activation::LoadMore}, // an empty listing still pages
        {std::nullopt, "", 0, Activation::Leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.posts));
        EXPECT_EQ(activation(c.pos, c.text, c.posts), c.want);
    }
    // Both 6 and 3 lead home; the other values tested each have a screen of their own.
    EXPECT_EQ(return_target(6), ReturnTo::Home);
    EXPECT_EQ(return_target(0), ReturnTo::SubredditList);
    EXPECT_EQ(return_target(2), ReturnTo::RedditorList);
    EXPECT_EQ(return_target(4), ReturnTo::Profile);
    EXPECT_EQ(return_target(7), ReturnTo::PostScreen);
    EXPECT_EQ(return_target(3), ReturnTo::Home);
}

// The current id is looked up at its first occurrence and the index moved by the step: "c" is at
// 2, so it goes to 3 or 1. "b" is at 1 and 3, and stepping on from it gives 2, not 4.
TEST(BrowseOpen, PreviousAndNextPost) {
    const std::vector<std::string> ids = {"a", "b", "c", "b", "d"};
    // An empty list gives no result at all, which callers must tell apart from a result with
    // at_end set.
    EXPECT_FALSE(step_post({}, "a", 1));
    auto at_end = step_post(ids, "a", -1);
    ASSERT_TRUE(at_end);
    EXPECT_TRUE(at_end->at_end);
    EXPECT_TRUE(step_post(ids, "d", +1)->at_end);
    EXPECT_EQ(step_post(ids, "c", +1)->index, 3u);
    EXPECT_EQ(step_post(ids, "c", -1)->index, 1u);
    EXPECT_EQ(step_post(ids, "b", +1)->index, 2u) << "a post listed twice is found at its first row";
    auto elsewhere = step_post(ids, "zz", -1);
    EXPECT_FALSE(elsewhere->at_end);
    EXPECT_EQ(elsewhere->index, 4u) << "a post from elsewhere steps to the last post";
    EXPECT_EQ(step_post(ids, "zz", +1)->index, 4u);
}

// This is a round trip: each text becomes a name and a period, and sort_row must lead back to the
// text's own position. Reordering the texts without sort_row breaks it.
TEST(BrowseSorts, EveryChoiceHasItsRowAndOthersNone) {
    const auto& texts = text::sort_choice_texts();
    ASSERT_EQ(texts.size(), 15u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto p = text::convert_choice(texts[i]);
        EXPECT_EQ(sort_row(core::SortPreference(p.first, p.second)), static_cast<long>(i)) << texts[i];
    }
    EXPECT_EQ(sort_row(core::SortPreference("new")), 0) << "a bare name counts as [name, none]";
    EXPECT_EQ(sort_row(core::SortPreference("top", std::string("week"))), 6);
    // -1 means no row. The name and the period must match together: "top" has a row for "week" but
    // none for "all".
    EXPECT_EQ(sort_row(core::SortPreference("best", std::nullopt)), -1);
    EXPECT_EQ(sort_row(core::SortPreference("top", std::string("all"))), -1);
}

// Issuing advances the shared counter and stores the new id in id1, so 7 becomes 8. The post
// screen then takes 9, and the next list load gets 10.
TEST(BrowseLoads, IdsArePairedAndWithdrawn) {
    core::ThreadPool pool;
    pool.id = 7;
    EXPECT_EQ(issue_list_load(pool), 8);
    EXPECT_EQ(pool.id.load(), 8);
    EXPECT_EQ(pool.id1.load(), 8);
    pool.id2 = pool.next_id();  // the post screen draws from the same counter
    EXPECT_EQ(issue_list_load(pool), 10);
    // Withdrawing overwrites id1 with -1, which matches no id issued here, and leaves the post
    // screen's id2 alone.
    withdraw_list_load(pool);
    EXPECT_EQ(pool.id1.load(), -1);
    EXPECT_EQ(pool.id2.load(), 9);
}

// The wish, passed last, is needed but not enough: the front page is refused with both flags true,
// so the name counts too.
TEST(BrowseLoads, PinnedPostsLeadSubredditsOnlyWhenWanted) {
    EXPECT_TRUE(shows_pinned("python", true, true));
    EXPECT_FALSE(shows_pinned("python", true, false));
    EXPECT_FALSE(shows_pinned("Front Page.", true, true));
    EXPECT_FALSE(shows_pinned("Your Submissions.", false, true)) << "only a subreddit has pinned posts";
}

TEST(BrowseSources, FakeRedditGivesItsListForEverySortAndRefusesOthers) {
    int calls = 0;
    auto src = fake_reddit([&] {
        ++calls;
        return fixed_listing({});
    });
    EXPECT_EQ(src->display_name(), "");
    for (const auto& m : sort_methods()) {
        EXPECT_TRUE(src->has_sort(m));
        EXPECT_TRUE(src->sort(m, std::string("week"), 25, {{"x", "y"}}));
    }
    // One call for each of the five methods, so has_sort does not run the callback.
    EXPECT_EQ(calls, 5);
    EXPECT_THROW(src->sort("best", std::nullopt, 25, {}), NoSuchSort);
    // A plain source refuses even "new", and asking it for a title throws as well.
    auto plain = plain_source("Your Hidden Posts.");
    EXPECT_THROW(plain->sort("new", std::nullopt, 25, {}), NoSuchSort);
    EXPECT_THROW(plain->title(), std::exception);
    EXPECT_THROW(fixed_listing({})->after("t3_x"), std::exception) << "a fixed list cannot be continued";
}
