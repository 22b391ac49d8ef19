/*
 * Feeds preference and award tables through their parsers, first as inline JSON and then from the
 * files under the source root. The inline rows pin how a preference's default value becomes its
 * list of choices, how awards are looked up by id, and which malformed input raises TableError.
 * The last test sends the shipped files through the same readers, so a bad edit to the data fails
 * here.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/prefs_table.h"

using namespace core;

namespace {

std::vector<std::string> texts(const PrefRow& r) {
    std::vector<std::string> out;
    for (const auto& c : r.choices()) out.push_back(c.text);
    return out;
}

TEST(PrefsTable, OptionsExpansion) {
    const auto rows = parse_prefs_table(R"([
        ["over_18", "Adult content.", false],
        ["num_comments", "Comments.", 25],
        ["numsites", "Posts per page.", 100],
        ["media", "Thumbnails.", ["on", "off", 3]],
        ["odd", "Odd.", 7]
    ])");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].key, "over_18");
    EXPECT_EQ(rows[0].label, "Adult content.");
    EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"True", "False"}));
    EXPECT_EQ(rows[0].choices()[0].value, PrefValue{true});
    EXPECT_EQ(rows[0].choices()[1].value, PrefValue{false});
    // A number n becomes ten steps of n*i/10, rounded down. For 25 that gives 2.5 as 2, then 5,
    // 7.5 as 7, and so on up to 25 itself.
    EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{"2", "5", "7", "10", "12", "15", "17", "20", "22", "25"}));
    EXPECT_EQ(rows[1].choices()[2].value, PrefValue{std::int64_t{7}});
    EXPECT_EQ(texts(rows[2]), (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    // List elements are offered as text and sent as the table holds them.
    EXPECT_EQ(texts(rows[3]), (std::vector<std::string>{"on", "off", "3"}));
    EXPECT_EQ(rows[3].choices()[0].value, PrefValue{std::string("on")});
    EXPECT_EQ(rows[3].choices()[2].value, PrefValue{std::int64_t{3}});
    // With a number below ten the same division repeats steps and starts at 0: 0.7 gives 0, while
    // 2.1 and 2.8 both give 2. The repeats are kept, so there are still ten choices.
    EXPECT_EQ(texts(rows[4]), (std::vector<std::string>{"0", "1", "2", "2", "3", "4", "4", "5", "6", "7"}));
}

TEST(PrefsTable, BadInputNamesTheFault) {
    const char* bad[] = {
        "not json",
        R"({"a": 1})",
        R"([["key", "label"]])",
        R"([["key", 5, false]])",
        R"([["key", "label", "text"]])",
        R"([["key", "label", null]])",
    };
    // In order: broken JSON, an object instead of a list, a row that is too short, a label that is
    // not text, and defaults of plain text and null.
    for (const char* b : bad) EXPECT_THROW(parse_prefs_table(b), TableError) << b;
    EXPECT_THROW(read_prefs_table("/nonexistent/prefs.json"), TableError);
}

TEST(AwardTable, RowsAndLookups) {
    const auto rows = parse_award_table(R"([["Silver", "gid_1", "Shows the Silver Award.", "100"],
                                            ["Gold", "gid_2", "Premium.", 500]])");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(award_row_text(rows[0]), "100 coins, Silver, Shows the Silver Award.");
    // The price may be text or a number in the JSON; either way the row holds it as text.
    EXPECT_EQ(rows[1].price, "500");
    EXPECT_EQ(award_name(rows, "gid_2"), "Gold");
    // An unknown id gives an empty name, not an exception.
    EXPECT_EQ(award_name(rows, "gid_9"), "");
    EXPECT_THROW(parse_award_table(R"([["Silver", "gid_1", "x"]])"), TableError);
    EXPECT_THROW(parse_award_table(R"([["Silver", "gid_1", "x", null]])"), TableError);
    EXPECT_THROW(read_award_table("/nonexistent/table.json"), TableError);
}

// The tables that ship with the program read cleanly and keep the rules
// the screens rely on: unique labels, unique award ids, prices as text.
TEST(ShippedTables, ReadCleanly) {
    const std::string root = QUELMO_SOURCE_ROOT;
    const auto awards = read_award_table(root + "/table.json");
    EXPECT_GE(awards.size(), 3u);
    std::set<std::string> ids;
    for (const auto& a : awards) {
        EXPECT_TRUE(ids.insert(a.id).second) << a.id;
        EXPECT_FALSE(a.price.empty());
        // An empty price would pass this digit check, which is why emptiness is tested before it.
        EXPECT_EQ(a.price.find_first_not_of("0123456789"), std::string::npos) << a.price;
    }
    EXPECT_EQ(award_name(awards, "gid_1"), "Silver");
    const auto prefs = read_prefs_table(root + "/prefs.json");
    EXPECT_GE(prefs.size(), 10u);
    std::set<std::string> labels;
    for (const auto& p : prefs) {
        EXPECT_TRUE(labels.insert(p.label).second) << p.label;
        EXPECT_FALSE(p.choices().empty()) << p.key;
    }
}

}  // namespace
