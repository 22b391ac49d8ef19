// The people screens' rules: labels, sorts, toggles, answers, returns and
// which worker hand-offs are still wanted.
#include <gtest/gtest.h>

#include "people/people_logic.h"

using namespace people;

namespace {

SubItem item(std::string display, std::string title, std::optional<std::int64_t> count) {
    SubItem i;
    // Copies display before the next line moves it away. With these two lines swapped, name would
    // be built from a string that has already been moved from.
    i.name = display;
    i.display_name = std::move(display);
    i.title = std::move(title);
    // Without a value it means that the count is unknown, which is different from a count of 0.
    i.subscribers = count;
    return i;
}

}  // namespace

TEST(PeopleLabels, LookupRowsAndSubscriptionRowsShowCountsInTheirOwnForms) {
    struct Case {
        SubItem sub;
        bool sml;
        std::string lookup;
        std::string row;
    } cases[] = {
        {item("python", "Python", 1500), false, "python", "python"},
        {item("python", "Python", 1500), true, "python, 1500 subscribers", "python - 1500 subscribers."},
        {item("python", "Python", 1234567), true, "python, 1234567 subscribers", "python - 1234567 subscribers."},
        // A count that could not be read is left out, not shown as zero.
        {item("python", "Python", std::nullopt), true, "python", "python"},
        // A lookup row falls back on the title when the name is empty.
        {item("", "Only a title", 3), true, "Only a title, 3 subscribers", " - 3 subscribers."},
        {front_page_item(), true, "Front Page.", "Front Page."},
    };
    for (const Case& c : cases) {
        // Both labels are built from the same item. With 1500 subscribers the lookup form is
        // "python, 1500 subscribers" and the row form "python - 1500 subscribers.", with a dash
        // and a full stop. Large numbers get no separators, and with sml false the count is left
        // out even when it is known.
        EXPECT_EQ(lookup_label(c.sub, c.sml), c.lookup) << c.sub.display_name << " sml " << c.sml;
        EXPECT_EQ(subs_row_label(c.sub, c.sml), c.row) << c.sub.display_name << " sml " << c.sml;
    }
}

TEST(PeopleLabels, RedditorRowsNameTheRedditorOrTheProfileTitle) {
    PersonItem r;
    r.name = "maple_keys";
    EXPECT_EQ(person_label(r), "maple_keys");
    PersonItem p;
    // This flag decides which field is shown: the title for a profile subreddit, the name for a
    // redditor. The name "u_maple_keys" is set as well to show that it is not used.
    p.profile_subreddit = true;
    p.name = "u_maple_keys";
    p.title = "Maple's corner";
    EXPECT_EQ(person_label(p), "Maple's corner");
    p.title.clear();
    EXPECT_EQ(person_label(p), "");  // still a row that opens the profile's posts
}

// Names that are equal in lower case keep their order from the input, which is why the first two
// cases differ in the order of "Alpha" and "alpha". In the last case "_" comes before "z" but
// after "Z" in ASCII, so "_under" ahead of "Zed" proves that the lower-case form is compared.
TEST(PeopleSorts, LowerCaseAndStable) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        {{"beta", "Alpha", "alpha"}, {"Alpha", "alpha", "beta"}},
        {{"beta", "alpha", "Alpha"}, {"alpha", "Alpha", "beta"}},
        {{"bob", "Alice", "alice"}, {"Alice", "alice", "bob"}},
        {{}, {}},
        {{"Zed", "_under", "9nine"}, {"9nine", "_under", "Zed"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> v = c.in;
        // The function passed in picks the text to sort by. Its explicit return type hands back a
        // reference; without it the lambda would return a copy of the string.
        sort_by_lower(v, [](const std::string& s) -> const std::string& { return s; });
        EXPECT_EQ(v, c.out);
    }
    // The people list sorts by the label each kind of row shows.
    PeopleSource src;
    PersonItem a, b, c;
    a.name = "bob";
    b.profile_subreddit = true;
    b.name = "u_zz";
    // Sorted by its name, "u_zz" would come last. Its title "Alice" puts it first, and ahead of
    // the redditor "alice", because the two are equal in lower case and it stands earlier in the
    // input.
    b.title = "Alice";
    c.name = "alice";
    src.items = {a, b, c};
    std::vector<PersonItem> sorted = load_people(src);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(person_label(sorted[0]), "Alice");
    EXPECT_EQ(person_label(sorted[1]), "alice");
    EXPECT_EQ(person_label(sorted[2]), "bob");
}

// The step follows from the label shown and not from a state asked of the server. For friends,
// just the exact text "Friend." turns on: the case "anything" is handled like "Unfriend.". The new
// label is the opposite action, so feeding it back in undoes the step.
TEST(PeopleToggles, TheLabelDecidesTheStepAndTheConfirmation) {
    struct Case {
        ToggleKind kind;
        std::string label;
        bool on;
        std::string next;
        std::string confirmation;
    } cases[] = {
        {ToggleKind::Friend, "Friend.", true, "Unfriend.", "User added to your friends list."},
        {ToggleKind::Friend, "Unfriend.", false, "Friend.", "User removed from friends list."},
        {ToggleKind::Friend, "anything", false, "Friend.", "User removed from friends list."},
        {ToggleKind::Trust, "Trust.", true, "Untrust.", ""},
        {ToggleKind::Trust, "Untrust.", false, "Trust.", ""},
        {ToggleKind::Block, "Block.", true, "Unblock.", "I have blocked the user."},
        {ToggleKind::Block, "Unblock.", false, "Block.", "User unblocked."},
    };
    for (const Case& c : cases) {
        const ToggleStep s = toggle_step(c.kind, c.label);
        EXPECT_EQ(s.turn_on, c.on) << c.label;
        EXPECT_EQ(s.new_label, c.next) << c.label;
        EXPECT_EQ(s.confirmation, c.confirmation) << c.label;
    }
}

TEST(PeopleOwnProfile, PromptAnswers) {
    EXPECT_EQ(setting_answer(""), std::nullopt);
    EXPECT_EQ(setting_answer("clear"), std::optional<std::string>(""));
    // The word is matched exactly. "Clear" with a capital is an ordinary new text and is kept as
    // typed.
    EXPECT_EQ(setting_answer("Clear"), std::optional<std::string>("Clear"));
    EXPECT_EQ(setting_answer("A new title"), std::optional<std::string>("A new title"));
}

// The number names the screen to try first. The remaining ones follow in the fixed order list,
// post, message: 3 puts the message first and leaves the list before the post.
TEST(PeopleReturns, TheNamedScreenFirstThenTheOthersThatWait) {
    using R = ProfileReturn;
    EXPECT_EQ(profile_return_order(2), (std::vector<R>{R::ListScreen, R::Post, R::Message}));
    EXPECT_EQ(profile_return_order(3), (std::vector<R>{R::Message, R::ListScreen, R::Post}));
    EXPECT_EQ(profile_return_order(4), (std::vector<R>{R::Post, R::ListScreen, R::Message}));
    // No opener passes 1; it returns as the list screens do.
    EXPECT_EQ(profile_return(1), R::ListScreen);
}

// Two pairs have to agree. The worker's id must still be the current one, which fails after a
// newer load (5 against 6) or a withdrawal (-1), and the ticket must still belong to the list on
// the screen (3 against 4 fails). Ticket 0 stands for no list, so 0 against 0 is refused although
// the numbers are equal.
TEST(PeopleStaleLoads, RowsReachOnlyTheListTheyWereStartedFor) {
    struct Case {
        std::int64_t worker, id1_now;
        std::uint64_t ticket, screen_now;
        bool wanted;
        const char* why;
    } cases[] = {
        {5, 5, 3, 3, true, "the same load and the same list"},
        {5, 6, 3, 3, false, "a newer load was started"},
        {5, -1, 3, 3, false, "a post list withdrew the load"},
        {5, 5, 3, 4, false, "another result list took the screen"},
        {5, 5, 3, 0, false, "the result list was left"},
        {5, 5, 0, 0, false, "no list at all"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup_rows_wanted(c.worker, c.id1_now, c.ticket, c.screen_now), c.wanted) << c.why;
}

TEST(PeopleAddresses, RandomSubredditAndFriendPaths) {
    // Takes the part between "/r/" and the next slash or the end, so the host, a trailing slash
    // and the query make no difference.
    EXPECT_EQ(subreddit_from_location("https://oauth.reddit.com/r/python/?utm=1"), "python");
    EXPECT_EQ(subreddit_from_location("/r/blind/"), "blind");
    EXPECT_EQ(subreddit_from_location("/r/gaming"), "gaming");
    // A location without an "/r/" part is not an error but gives an empty name, which the caller
    // has to check for.
    EXPECT_EQ(subreddit_from_location("/user/x/"), "");
    EXPECT_EQ(subreddit_from_location(""), "");
    // A typed name never changes the path it goes into.
    EXPECT_EQ(friend_path("plain_name"), "/api/v1/me/friends/plain_name");
    // The slashes become %2F and the space %20, while the dots stay. Left as they are, the slashes
    // would split the name into path segments, and ".." could lead to a different address.
    EXPECT_EQ(friend_path("a/../b c"), "/api/v1/me/friends/a%2F..%2Fb%20c");
    // Unescaped, "?" would start a query and "#" a fragment, and the rest of the name would be cut
    // off the path.
    EXPECT_EQ(friend_path("x?y#z"), "/api/v1/me/friends/x%3Fy%23z");
}

TEST(PeopleAnswers, ListsOfNamesFromTheRecordedShapes) {
    // Each kind of answer nests its names differently: trophies under data.trophies and then
    // data.name, moderated subreddits as sr directly under data, recommendations as sr_name in a
    // top-level array, and users under data.children. The null description shows that other fields
    // may be null.
    EXPECT_EQ(trophy_names(R"({"kind": "TrophyList", "data": {"trophies": [{"kind": "t6", "data": {"name": "Spared"}},
        {"kind": "t6", "data": {"name": "Eight-Year Club", "description": null}}]}})"),
              (std::vector<std::string>{"Spared", "Eight-Year Club"}));
    EXPECT_EQ(moderated_names(R"({"kind": "ModeratedList", "data": [{"sr": "announcements", "title": "x"}]})"),
              (std::vector<std::string>{"announcements"}));
    // A valid object without the expected list means no names, in contrast to the malformed input
    // below, which throws.
    EXPECT_TRUE(moderated_names("{}").empty());
    EXPECT_EQ(recommendation_names(R"([{"sr_name": "ExposurePorn"}, {"sr_name": "SkyPorn"}])"),
              (std::vector<std::string>{"ExposurePorn", "SkyPorn"}));
    const char* trusted = R"({"kind": "UserList", "data": {"children": [{"date": 1.0, "name": "PyAPITestUser3", "id": "t2_6c1xj"}]}})";
    // The stored name has capitals and the one asked for has none, so the comparison has to ignore
    // case.
    EXPECT_TRUE(user_list_has(trusted, "pyapitestuser3"));
    EXPECT_FALSE(user_list_has(trusted, "someone_else"));
    EXPECT_THROW(user_list_names("not json"), std::exception);
    // This is valid JSON but an array where an object is expected. It must throw as well, so that
    // an unexpected answer is not taken for an empty list.
    EXPECT_THROW(trophy_names("[1, 2]"), std::exception);
}
