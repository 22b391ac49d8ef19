/*
 * Checks the program's shared record g and the small helpers around it: per-subreddit overrides,
 * fixed tables, sort preferences, punctuation removal and the list of viewed posts. Tests that
 * change g use the Unique fixture, which restores it afterwards, while the others build a fresh
 * record or call helpers that take their input as arguments. The last test uses the process-wide
 * thread pool and comment slot directly and leaves the slot empty again.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/wxg.h"
#include "test_support.h"

using namespace core;

namespace {

class Unique : public coretest::CoreTest {};

TEST_F(Unique, FallsBackPerKeyAndMatchesNamesExactly) {
    // Fields not assigned here, such as cf and cs, count as missing keys, which is what the
    // fallback checks below depend on.
    SubFormat blind;
    blind.pf = "%title";
    blind.ass = false;
    blind.limit = 25;
    blind.sp = SortPreference("top", std::string("week"));
    g.redditdict["Blind"] = blind;

    const std::optional<std::string> sub = "Blind";
    // Present keys give the subreddit's own value.
    EXPECT_EQ(unique(sub, "pf", g.postformat), "%title");
    // The stored value is false and the default is true, so this shows that a present false is not
    // mistaken for a missing key.
    EXPECT_FALSE(unique(sub, "ass", true));
    EXPECT_EQ(unique(sub, "limit", 50), 25);
    EXPECT_EQ(unique(sub, "sp", g.sort_preference), SortPreference("top", std::string("week")));
    // A missing key falls back for that key only.
    EXPECT_EQ(unique(sub, "cf", g.comment_format), "%author - %comment");
    EXPECT_EQ(unique(sub, "cs", std::string("confidence")), "confidence");
    // Letter case differs: no match.
    EXPECT_EQ(unique(std::optional<std::string>("blind"), "pf", "global"), "global");
    // The front page, a redditor's listing: no display name.
    EXPECT_EQ(unique(std::nullopt, "pf", "global"), "global");
    EXPECT_EQ(unique(std::nullopt, "limit", 50), 50);
    // A key that is not one of the six, or a default of another type.
    EXPECT_EQ(unique(sub, "nope", "d"), "d");
    // The stored pf is text while the default is a number. The types differ, so the default is
    // returned and the text is not converted.
    EXPECT_EQ(unique(sub, "pf", 7), 7);
}

TEST_F(Unique, AValueEqualToTheGlobalOneStaysWhenTheGlobalChanges) {
    SubFormat f;
    // The override is a copy equal to the global format at this moment. Being equal does not make
    // it follow the global one: after the change below it still gives the old text.
    f.cf = g.comment_format;
    g.redditdict["sub"] = f;
    g.comment_format = "%comment";
    EXPECT_EQ(unique(std::optional<std::string>("sub"), "cf", g.comment_format), "%author - %comment");
}

TEST(Record, DefaultsAndFixedTables) {
    wxg r;
    EXPECT_EQ(r.version, "1.4.7");
    EXPECT_EQ(r.user_agent, "QuelmoForreddit/1.4.7 by u/tamsquill");
    EXPECT_EQ(r.homelist.size(), 11u);
    EXPECT_EQ(r.homelist.front(), "My Profile.");
    EXPECT_EQ(r.homelist.back(), "Logout.");
    ASSERT_EQ(r.homelistb.size(), 21u);
    // Positions in this list are pinned as well as its length, so inserting an entry in the middle
    // fails here.
    EXPECT_EQ(r.homelistb[3], "r/all");
    EXPECT_EQ(r.homelistb[20], "My Hidden Posts.");
    // The shorter list must be contained in the longer one, whatever the order.
    for (const auto& e : r.homelist)
        EXPECT_NE(std::find(r.homelistb.begin(), r.homelistb.end(), e), r.homelistb.end()) << e;
    EXPECT_FALSE(r.sort_preference.is_pair);
    EXPECT_EQ(r.sort_preference.method, "new");
    EXPECT_EQ(r.limit, 50);
    EXPECT_EQ(r.pack, "default");
    EXPECT_TRUE(r.log_ok);
    EXPECT_FALSE(r.refresh.has_value());
    EXPECT_NE(r.redirect_uri.find("/products/software/quelmoreddit-r.php"), std::string::npos);
    EXPECT_EQ(r.ct, (std::array<double, 7>{}));
}

TEST(Record, ModeratorActions) {
    const auto& a = moderator_actions();
    ASSERT_EQ(a.size(), 77u);
    std::set<std::string> codes;
    for (const auto& [c, t] : a) codes.insert(c);
    // A set drops duplicates, so 77 codes from 77 rows means that no code occurs twice.
    EXPECT_EQ(codes.size(), 77u);
    EXPECT_EQ(a.front().first, "banuser");
    EXPECT_EQ(a.back().first, "reorderremovalreason");
    const std::pair<const char*, const char*> cases[] = {
        {"banuser", "banned user"},
        {"create_scheduled_post", "created scheduled post"},
        {"sticky", "stickied"},
        {"overrideclassification", "overrode classification"},
        {"setpermissions", "set permissions"},
        {"marknsfw", "marked as NSFW"},
        {"request_assistance", "Request for assistance"},
        {"wikipermlevel", "set wiki perm level"},
        {"hidden_award", "awarded hidden award"},
        {"reorderremovalreason", "reordered removal reasons"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(action_text(code), text) << code;
    // A code that is not in the table comes back unchanged, so an action unknown to the program
    // still has a text.
    EXPECT_EQ(action_text("brand_new_action"), "brand_new_action");
}

TEST(Record, SortPreferenceBecomesAPair) {
    SortPreference bare("hot");
    const SortPreference p = bare.as_pair();
    EXPECT_TRUE(p.is_pair);
    EXPECT_EQ(p.method, "hot");
    // Turning a bare method into a pair leaves the time filter unset; no default period is filled
    // in.
    EXPECT_FALSE(p.time_filter.has_value());
    const SortPreference pair("top", std::string("day"));
    // A preference that is already a pair passes through unchanged, so as_pair can be applied more
    // than once.
    EXPECT_EQ(pair.as_pair(), pair);
}

TEST(Record, TranstableDeletesAsciiPunctuationAndLineEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"don't", "dont"},
        {"hello,\r\nworld!", "helloworld"},
        {"a-b_c(d)[e]{f}~`|\\^@?>=<;:/.", "abcdef"},
        {"tab\tand space 42", "tab\tand space 42"},
        // Typographic quotes and dashes are not ASCII: they stay.
        {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 caf\xC3\xA9", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 caf\xC3\xA9"},
        {"", ""},
    };
    // Characters are deleted, not replaced by blanks, so words separated by just a comma and a
    // line end run together: "hello,\r\nworld!" becomes "helloworld". Tabs and blanks stay.
    for (const auto& [in, out] : cases) EXPECT_EQ(transtable(in), out) << in;
    // Every one of the 32 printable punctuation characters goes.
    std::string all;
    // Codes 33 to 126 are 94 characters; without the 62 letters and digits, 32 remain.
    for (int c = 33; c < 127; ++c)
        if (!std::isalnum(c)) all.push_back(static_cast<char>(c));
    EXPECT_EQ(all.size(), 32u);
    EXPECT_EQ(transtable(all), "");
}

TEST(Record, ViewedKeepsTheLast49) {
    std::vector<ViewedPost> v;
    // The fiftieth post pushes out the oldest one, id0, which leaves id1 at the front and id49 at
    // the back.
    for (int i = 0; i < 50; ++i) add_viewed(v, {"id" + std::to_string(i), "t"});
    ASSERT_EQ(v.size(), 49u);
    EXPECT_EQ(v.front().first, "id1");
    EXPECT_EQ(v.back().first, "id49");
}

TEST(Globals, InitialValues) {
    EXPECT_EQ(thread_pool.id1.load(), -1);
    EXPECT_EQ(thread_pool.id2.load(), -1);
    EXPECT_EQ(first_run.inbox.load() + first_run.threads.load() + first_run.other.load() + first_run.friends.load(), 0);
    EXPECT_FALSE(comments.ready());
    // Compared with the value just read and not with a fixed number, because other code in the
    // same process may already have drawn ids.
    const auto before = thread_pool.id.load();
    EXPECT_EQ(thread_pool.next_id(), before + 1);
    // Even an empty value makes the slot ready. Taking it empties the slot again, so one result is
    // delivered once.
    comments.put({});
    EXPECT_TRUE(comments.ready());
    EXPECT_TRUE(comments.take().has_value());
    EXPECT_FALSE(comments.ready());
}

}  // namespace
