// The web preferences' options and the change they send, and the rule that
// keeps a subreddit's format options only while they differ from the
// program-wide settings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/prefs_table.h"
#include "core/wxg.h"
#include "settings/prefs_logic.h"
#include "settings/settings_logic.h"

namespace {

using core::PrefValue;
using Texts = std::vector<std::string>;

Texts texts(const settings::PrefOptions& o) {
    Texts out;
    for (const auto& c : o.choices) out.push_back(c.text);
    return out;
}

core::PrefRow row_of(const std::string& options) {
    auto rows = core::parse_prefs_table(R"([["the_key", "The label.", )" + options + "]]");
    return rows.at(0);
}

// ------------------------------------------------------- web preferences

TEST(WebPrefsOptions, RowsAndTheRowTheyOpenOn) {
    struct Case {
        const char* options;                 // the table's options
        std::optional<PrefValue> current;    // the account's value; none: no value
        Texts rows;
        std::size_t preselect;
        std::size_t sent_row;                // the row whose value is checked
        PrefValue sent;
    };
    const Case cases[] = {
        // on/off: "True" then "False"; the current false opens on "False".
        {"false", PrefValue{false}, {"True", "False"}, 1, 0, PrefValue{true}},
        {"false", std::nullopt, {"True", "False"}, 0, 1, PrefValue{false}},
        // N = 100: tens; 30 opens on its row, 35 on the first, 70 is sent as a number.
        {"100", PrefValue{std::int64_t{30}}, {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}, 2, 6,
         PrefValue{std::int64_t{70}}},
        {"100", PrefValue{std::int64_t{35}}, {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}, 0, 0,
         PrefValue{std::int64_t{10}}},
        // A whole number the service gives as 30.0 is the same value.
        {"100", PrefValue{30.0}, {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}, 2, 2,
         PrefValue{std::int64_t{30}}},
        // N = 25: fractions dropped.
        {"25", PrefValue{std::int64_t{17}}, {"2", "5", "7", "10", "12", "15", "17", "20", "22", "25"}, 6, 0,
         PrefValue{std::int64_t{2}}},
        // N = 5: 0, 1, 1, 2, ...; the value 1 opens on the first row that holds it.
        {"5", PrefValue{std::int64_t{1}}, {"0", "1", "1", "2", "2", "3", "3", "4", "4", "5"}, 1, 0,
         PrefValue{std::int64_t{0}}},
        // A list: its items in order; each is sent as the table holds it.
        {R"(["on", "off", "subreddit"])", PrefValue{std::string("subreddit")}, {"on", "off", "subreddit"}, 2, 1,
         PrefValue{std::string("off")}},
        {R"([10, 20, true, "x"])", PrefValue{std::int64_t{20}}, {"10", "20", "True", "x"}, 1, 0,
         PrefValue{std::int64_t{10}}},
        {R"([10, 20, true, "x"])", PrefValue{true}, {"10", "20", "True", "x"}, 2, 2, PrefValue{true}},
        // A text that reads like a list item's number is not that number.
        {R"([10, 20, true, "x"])", PrefValue{std::string("20")}, {"10", "20", "True", "x"}, 0, 3,
         PrefValue{std::string("x")}},
        // A value of another kind than the options opens on the first row.
        {"false", PrefValue{std::string("False")}, {"True", "False"}, 0, 0, PrefValue{true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::map<std::string, PrefValue> user{{"other_key", PrefValue{false}}};
        if (c.current) user["the_key"] = *c.current;
        const auto o = settings::pref_options(row_of(c.options), user);
        EXPECT_EQ(texts(o), c.rows);
        EXPECT_EQ(o.preselect, c.preselect);
        ASSERT_LT(c.sent_row, o.choices.size());
        EXPECT_EQ(o.choices[c.sent_row].value, c.sent);
    }
}

TEST(WebPrefsOptions, TheChangeIsTheObjectOfOneKeyAndItsValue) {
    auto parsed = [](const std::string& key, const PrefValue& v) {
        return nlohmann::json::parse(settings::pref_change_json(key, v));
    };
    EXPECT_EQ(parsed("over_18", PrefValue{true}), nlohmann::json::parse(R"({"over_18": true})"));
    EXPECT_EQ(parsed("numsites", PrefValue{std::int64_t{70}}), nlohmann::json::parse(R"({"numsites": 70})"));
    EXPECT_EQ(parsed("media", PrefValue{std::string("off")}), nlohmann::json::parse(R"({"media": "off"})"));
    // A key or text with quotes stays one JSON text.
    EXPECT_EQ(parsed("a\"b", PrefValue{std::string("c\"}")}), nlohmann::json::parse(R"({"a\"b": "c\"}"})"));
}

// -------------------------------------------- per-subreddit format options

class FormatOptions : public ::testing::Test {
protected:
    void SetUp() override {
        g.postformat = "%flair %title by %author";
        g.comment_format = "%author - %comment";
        g.comment_sort = "confidence";
        g.always_show_sticky = true;
        g.sort_preference = core::SortPreference("new", std::nullopt);
        g.limit = 50;
        g.redditdict.clear();
    }
    void TearDown() override {
        const core::wxg defaults;
        g.postformat = defaults.postformat;
        g.comment_format = defaults.comment_format;
        g.comment_sort = defaults.comment_sort;
        g.always_show_sticky = defaults.always_show_sticky;
        g.sort_preference = defaults.sort_preference;
        g.limit = defaults.limit;
        g.redditdict.clear();
    }

    // The form as the screen opens for `sub`, read back unchanged.
    settings::FormatForm unchanged_form(const std::string& sub) {
        const core::SubFormat now = settings::format_in_force(sub, g);
        settings::FormatForm f;
        f.pf = *now.pf;
        f.cf = *now.cf;
        f.commentsort = *now.cs;
        f.ast = *now.ass;
        const auto sorts = settings::sort_rows(now.sp->method, now.sp->time_filter);
        f.sorter = sorts.rows.at(sorts.preselect.value());
        f.limit = std::to_string(*now.limit);
        return f;
    }

    bool save(const std::string& sub, const settings::FormatForm& f) {
        return settings::store_format(g.redditdict, sub,
                                      settings::format_entry(f, settings::format_in_force(sub, g)),
                                      settings::global_format(g));
    }

    core::wxg& g = core::g;
};

TEST_F(FormatOptions, AnEntryIsKeptOnlyWhileAnOptionDiffers) {
    // Unchanged: no entry.
    EXPECT_FALSE(save("python", unchanged_form("python")));
    EXPECT_TRUE(g.redditdict.empty());

    // Only the limit changed: all six keys are stored, five equal to the
    // program-wide values of now.
    auto f = unchanged_form("python");
    f.limit = "25";
    EXPECT_TRUE(save("python", f));
    ASSERT_EQ(g.redditdict.count("python"), 1u);
    const core::SubFormat& e = g.redditdict["python"];
    EXPECT_EQ(e.limit, 25);
    EXPECT_EQ(e.pf, "%flair %title by %author");
    EXPECT_EQ(e.cf, "%author - %comment");
    EXPECT_EQ(e.cs, "confidence");
    EXPECT_EQ(e.ass, true);
    EXPECT_EQ(e.sp, core::SortPreference("new", std::nullopt));

    // A snapshot: a later change of the global template does not reach it.
    g.comment_format = "%author says %comment";
    EXPECT_EQ(core::unique(std::optional<std::string>("python"), "cf", g.comment_format), "%author - %comment");
    // ...and another subreddit follows the global one.
    EXPECT_EQ(core::unique(std::optional<std::string>("blind"), "cf", g.comment_format), "%author says %comment");

    // Every option back to the program-wide values: the entry goes.
    f = unchanged_form("python");
    f.limit = "50";
    f.cf = "%author says %comment";
    EXPECT_FALSE(save("python", f));
    EXPECT_EQ(g.redditdict.count("python"), 0u);

    // The names are kept apart exactly, letter case included.
    f.pf = "%title";
    EXPECT_TRUE(save("Python", f));
    EXPECT_EQ(g.redditdict.count("Python"), 1u);
    EXPECT_EQ(g.redditdict.count("python"), 0u);
}

TEST_F(FormatOptions, EachControlCountsAndTheEntryIsReplacedWhole) {
    struct Case {
        const char* what;
        void (*change)(settings::FormatForm&);
    };
    const Case cases[] = {
        {"post template", [](settings::FormatForm& f) { f.pf = "%title"; }},
        {"comment template, blanks kept", [](settings::FormatForm& f) { f.cf = " %author - %comment "; }},
        {"comment sort", [](settings::FormatForm& f) { f.commentsort = "q&a"; }},
        {"sticky", [](settings::FormatForm& f) { f.ast = false; }},
        {"sort", [](settings::FormatForm& f) { f.sorter = "top daily"; }},
        {"limit", [](settings::FormatForm& f) { f.limit = "100"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.redditdict.clear();
        // An older entry of a few keys is replaced, not merged into.
        g.redditdict["news"].pf = "old %title";
        auto f = unchanged_form("news");
        f.pf = g.postformat;
        c.change(f);
        EXPECT_TRUE(save("news", f));
        const core::SubFormat& e = g.redditdict.at("news");
        EXPECT_TRUE(e.pf && e.cf && e.cs && e.ass && e.sp && e.limit) << "all six keys";
        EXPECT_NE(e, settings::global_format(g));
        EXPECT_NE(e.pf, "old %title");
    }
    // The sort's pair: "top daily" is [top, day].
    auto f = unchanged_form("news2");
    f.sorter = "top daily";
    save("news2", f);
    EXPECT_EQ(g.redditdict.at("news2").sp, core::SortPreference("top", std::string("day")));
    EXPECT_EQ(g.redditdict.at("news2").cf, "%author - %comment");
}

TEST_F(FormatOptions, TheScreenOpensOnTheValuesInForce) {
    core::SubFormat e = settings::global_format(g);
    e.sp = core::SortPreference("top", std::string("day"));
    e.limit = 75;
    e.cs = "old";
    g.redditdict["aww"] = e;
    core::SubFormat partial;
    partial.sp = core::SortPreference("top", std::nullopt);
    g.redditdict["pics"] = partial;

    auto sort_row = [&](const std::string& sub) {
        const core::SubFormat now = settings::format_in_force(sub, g);
        const auto rows = settings::sort_rows(now.sp->method, now.sp->time_filter);
        return rows.rows.at(rows.preselect.value());
    };
    EXPECT_EQ(sort_row("aww"), "top daily");
    EXPECT_EQ(sort_row("pics"), "All time top");
    // A bare global sort counts as [name, none].
    g.sort_preference = core::SortPreference("hot");
    EXPECT_EQ(sort_row("blind"), "hot");

    const core::SubFormat pics = settings::format_in_force(std::string("pics"), g);
    EXPECT_EQ(pics.limit, 50) << "a key the entry lacks falls back on its own";
    EXPECT_EQ(settings::format_in_force(std::string("aww"), g).cs, "old");
    EXPECT_EQ(settings::format_in_force(std::nullopt, g), settings::global_format(g));
}

TEST_F(FormatOptions, AListWithoutAFocusedRowKeepsTheValueItOpenedWith) {
    g.limit = 33;  // no row shows it
    auto f = unchanged_form("python");
    f.limit.reset();
    f.sorter.reset();
    f.commentsort.reset();
    f.pf = "%title";
    EXPECT_TRUE(save("python", f));
    EXPECT_EQ(g.redditdict.at("python").limit, 33);
    EXPECT_EQ(g.redditdict.at("python").sp, core::SortPreference("new", std::nullopt));
    EXPECT_EQ(g.redditdict.at("python").cs, "confidence");
}

}  // namespace
