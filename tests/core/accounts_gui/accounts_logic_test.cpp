// The rules of signing in and out that need no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "core/signin_logic.h"
#include "core/wxg.h"
#include "reddit/session.h"

namespace {

// Calls the core functions directly and compares their results with literal values, often through
// a table of cases looped over inside one test. Two tests touch process-wide state: the hour
// source, put back by installing null, and the two base-address environment variables, unset again
// after use. The settings test also reads the global g, whose client id, version and redirect
// address must show up in the returned settings.
struct HourCase {
    std::optional<int> hour;
    const char* title;
    const char* verb;
};

TEST(AccountsLogic, GreetingFollowsTheHour) {
    // The hours sit on both sides of each boundary: 11 and 12, then 17 and 18. At 12 just the
    // title changes; at 18 the verb moves to the past tense as well. A missing hour has its own
    // title but keeps the daytime verb.
    const HourCase cases[] = {
        {0, "Good morning!", "are enjoying"},      {11, "Good morning!", "are enjoying"},
        {12, "Good afternoon!", "are enjoying"},   {17, "Good afternoon!", "are enjoying"},
        {18, "Good evening!", "enjoyed"},          {23, "Good evening!", "enjoyed"},
        {std::nullopt, "Hey There!", "are enjoying"},
    };
    for (const auto& c : cases) {
        core::Greeting w = core::greeting_words(c.hour);
        // -1 labels the case without an hour, since dereferencing an empty optional is undefined.
        EXPECT_EQ(w.title, c.title) << (c.hour ? *c.hour : -1);
        EXPECT_EQ(w.verb, c.verb) << (c.hour ? *c.hour : -1);
    }
    EXPECT_EQ(core::greeting_message("quelmo_tester", core::greeting_words(20)),
              "Welcome back quelmo_tester. I hope you enjoyed your day!");
}

TEST(AccountsLogic, HourSourceIsReplaceableAndItsFailureKeepsTheStartingWords) {
    core::install_hour_source([] { return std::optional<int>(13); });
    EXPECT_EQ(core::local_hour(), 13);
    // The exception must stop inside local_hour and become an empty optional, which greeting_words
    // then turns into the neutral title.
    core::install_hour_source([]() -> std::optional<int> { throw std::runtime_error("no clock"); });
    EXPECT_EQ(core::local_hour(), std::nullopt);
    EXPECT_EQ(core::greeting_words(core::local_hour()).title, "Hey There!");
    // Null brings back a working source and drops the throwing one, which would otherwise stay
    // installed for later tests. The real hour is unknown here, so only its range is checked.
    core::install_hour_source(nullptr);
    auto h = core::local_hour();
    ASSERT_TRUE(h);
    EXPECT_GE(*h, 0);
    EXPECT_LE(*h, 23);
}

struct FeedCase {
    const char* what;
    std::vector<core::FeedCandidate> multis;
    // An index into multis, or empty when no candidate qualifies.
    std::optional<std::size_t> chosen;
};

TEST(AccountsLogic, FeedMultiredditChoice) {
    // Two spellings count, and the number beside the name must be above zero. Position decides
    // between two that qualify: with 1 and 5 the result is index 0, not the larger one.
    const FeedCase cases[] = {
        {"no multireddits", {}, std::nullopt},
        {"other names only", {{"reading_list", 2}, {"QuelmoForRedditFeeds", 1}}, std::nullopt},
        {"exact name", {{"reading_list", 2}, {"QuelmoForRedditFeed", 1}}, 1},
        {"lower-case name", {{"quelmoforredditfeed", 3}}, 0},
        {"other capitals are not the feed", {{"QUELMOFORREDDITFEED", 3}, {"Quelmoforredditfeed", 3}}, std::nullopt},
        {"empty one passed over", {{"QuelmoForRedditFeed", 0}}, std::nullopt},
        {"empty one passed over for a later one", {{"QuelmoForRedditFeed", 0}, {"quelmoforredditfeed", 2}}, 1},
        {"first of two", {{"quelmoforredditfeed", 1}, {"QuelmoForRedditFeed", 5}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(core::choose_feed(c.multis), c.chosen) << c.what;
}

TEST(AccountsLogic, HomeListFixUp) {
    using L = std::vector<std::string>;
    struct Case {
        L in, out;
    };
    // The expected lists fit two steps: the first "Exit." goes, then "Logout." is appended unless
    // present. In the first case the second "Exit." therefore survives.
    const Case cases[] = {
        {{"Inbox.", "Exit.", "Friends.", "Exit."}, {"Inbox.", "Friends.", "Exit.", "Logout."}},
        {{"Inbox."}, {"Inbox.", "Logout."}},
        {{"Logout.", "Inbox."}, {"Logout.", "Inbox."}},
        {{}, {"Logout."}},
        {{"Exit.", "Logout."}, {"Logout."}},
    };
    for (const auto& c : cases) {
        // fix_homelist edits its argument in place, so it gets a copy of the const case.
        L l = c.in;
        core::fix_homelist(l);
        EXPECT_EQ(l, c.out);
    }
}

TEST(AccountsLogic, LogoutResetsItsListAndNothingElse) {
    core::wxg r;
    // Values that differ from those expected after the reset make a skipped field show up. The
    // greeting, limit and livethreads values must survive instead.
    r.homelist = {"Inbox."};
    r.always_show_sticky = false;
    r.sort_preference = core::SortPreference("top", std::string("week"));
    r.postformat = "%title";
    r.spc = false;
    r.mode = false;
    r.pack = "retro";
    r.dict = "de";
    r.added = {"wort"};
    r.greeting = false;
    r.limit = 25;
    r.livethreads = {"abc"};
    core::logout_reset(r);
    EXPECT_EQ(r.homelist, core::home_entries());
    EXPECT_EQ(r.homelist.size(), 21u);
    EXPECT_TRUE(r.always_show_sticky);
    EXPECT_EQ(r.sort_preference, core::SortPreference("new", std::nullopt));
    // The preference still counts as a pair when its second half is empty.
    EXPECT_TRUE(r.sort_preference.is_pair);
    EXPECT_EQ(r.postformat, "%flair %title by %author");
    EXPECT_TRUE(r.spc);
    EXPECT_TRUE(r.mode);
    EXPECT_EQ(r.pack, "default");
    EXPECT_EQ(r.dict, "en");
    EXPECT_TRUE(r.added.empty());
    EXPECT_TRUE(r.savedsubs.empty());
    // Everything else stays as it was.
    EXPECT_FALSE(r.greeting);
    EXPECT_EQ(r.limit, 25);
    EXPECT_EQ(r.livethreads, std::vector<std::string>{"abc"});
}

TEST(AccountsLogic, OauthStateStaysInItsRangeAndVaries) {
    std::set<int> seen;
    // 200 draws from 88,889 possible values should repeat less than once on average, so the bound
    // of 150 leaves ample room for chance yet catches a constant.
    for (int i = 0; i < 200; ++i) {
        int s = core::oauth_state();
        ASSERT_GE(s, 11111);
        ASSERT_LE(s, 99999);
        seen.insert(s);
    }
    EXPECT_GT(seen.size(), 150u) << "the states come from a random source";
}

TEST(AccountsLogic, ClientSettingsComeFromTheRecordAndTheEnvironment) {
    ::unsetenv("QUELMO_WWW_BASE");
    ::unsetenv("QUELMO_OAUTH_BASE");
    reddit::Settings plain = core::reddit_settings();
    EXPECT_EQ(plain.www_base, "https://www.reddit.com");
    EXPECT_EQ(plain.oauth_base, "https://oauth.reddit.com");
    EXPECT_EQ(plain.client_id, g.client_id);
    EXPECT_EQ(plain.user_agent, "QuelmoForreddit/" + g.version + " by u/tamsquill");
    EXPECT_EQ(plain.redirect_uri, g.redirect_uri);

    ::setenv("QUELMO_WWW_BASE", "http://127.0.0.1:8765/", 1);
    ::setenv("QUELMO_OAUTH_BASE", "http://127.0.0.1:8766", 1);
    // The environment is read again on this call, and the trailing slash of the first address is
    // dropped.
    reddit::Settings local = core::reddit_settings();
    EXPECT_EQ(local.www_base, "http://127.0.0.1:8765");
    EXPECT_EQ(local.oauth_base, "http://127.0.0.1:8766");
    ::unsetenv("QUELMO_WWW_BASE");
    ::unsetenv("QUELMO_OAUTH_BASE");
}

TEST(AccountsLogic, WebPreferencesAreReadIntoTheirKinds) {
    // A whole number becomes an int64 and a fraction a double. Null keeps its key with an empty
    // value, and a nested object is kept as compact JSON text.
    auto prefs = core::parse_user_prefs(
        R"({"over_18": true, "min_link_score": -4, "min_comment_score": 1.5, "lang": "en",
            "media": null, "nested": {"a": [1]}})");
    EXPECT_EQ(prefs.at("over_18"), core::PrefValue(true));
    EXPECT_EQ(prefs.at("min_link_score"), core::PrefValue(std::int64_t{-4}));
    EXPECT_EQ(prefs.at("min_comment_score"), core::PrefValue(1.5));
    EXPECT_EQ(prefs.at("lang"), core::PrefValue(std::string("en")));
    EXPECT_EQ(prefs.at("media"), core::PrefValue(std::monostate{}));
    EXPECT_EQ(prefs.at("nested"), core::PrefValue(std::string(R"({"a":[1]})")));
    // Valid JSON is refused too when its top level is an array, with the same exception type as
    // malformed text.
    EXPECT_THROW(core::parse_user_prefs("[1, 2]"), std::runtime_error);
    EXPECT_THROW(core::parse_user_prefs("not json"), std::runtime_error);
}

}  // namespace
