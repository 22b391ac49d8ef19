// The rules of the settings screens without windows: the rows of every
// list and the row each opens on, the template checks and the save's
// copies, the home list layout's show/hide and moves, the volume scale, the
// live-stream subreddit rows and the sound preview's table.
#include "settings/settings_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/wxg.h"
#include "tests/support/temp_dir.h"

namespace {

using settings::ListRows;

// Wraps an expected row number so that it compares directly with a preselect, which is an
// optional; std::nullopt in the same place means that no row is focused.
std::optional<std::size_t> at(std::size_t i) { return i; }

// Each builder gets the stored value and returns its rows plus the index of the matching one. A
// value that matches none gives an empty preselect, not row 0, and the save relies on that
// difference to leave such a field alone.
TEST(SettingsRows, FixedListsOpenOnTheStoredValue) {
    struct Case {
        const char* what;
        ListRows rows;
        std::size_t count;
        std::optional<std::size_t> preselect;
    };
    // The lists are built while this table is initialised. Example: limit 50 opens on row 5 and
    // 100 on row 11, the last of 12, while 33 has no row and so no preselect.
    const Case cases[] = {
        {"stream order 0", settings::stream_order_rows(0), 2, at(0)},
        {"stream order 1", settings::stream_order_rows(1), 2, at(1)},
        {"stream order out of range", settings::stream_order_rows(5), 2, std::nullopt},
        {"speech 2", settings::stream_speech_rows(2), 3, at(2)},
        {"speech negative", settings::stream_speech_rows(-1), 3, std::nullopt},
        {"dictionary de", settings::dictionary_rows("de"), 6, at(4)},
        {"dictionary unknown", settings::dictionary_rows("nl"), 6, std::nullopt},
        {"comment sort q&a", settings::comment_sort_rows("q&a"), 6, at(4)},
        {"comment sort unknown", settings::comment_sort_rows("best"), 6, std::nullopt},
        {"limit 50", settings::limit_rows(50), 12, at(5)},
        {"limit 100", settings::limit_rows(100), 12, at(11)},
        {"limit outside the rows", settings::limit_rows(33), 12, std::nullopt},
        {"sort new", settings::sort_rows("new", std::nullopt), 15, at(0)},
        {"sort without a choice", settings::sort_rows("top", std::string("decade")), 15, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rows.rows.size(), c.count) << c.what;
        EXPECT_EQ(c.rows.preselect, c.preselect) << c.what;
    }
    // Spot checks of the texts tie the row numbers to their meaning, since for these lists the
    // position is what gets stored or translated on saving.
    EXPECT_EQ(settings::stream_order_rows(0).rows[0], "Newest on top.");
    EXPECT_EQ(settings::stream_speech_rows(2).rows[2],
              "Speak stream content as it arrives even if the window is not in focus.");
    EXPECT_EQ(settings::dictionary_rows("de").rows[4], "German");
}

// A sort is stored as a method and an optional time filter but shown as one text, so ("top",
// "day") must land on "top daily". The preselect is asserted before each use because dereferencing
// an empty optional is undefined.
TEST(SettingsRows, SortRowsStandForTheirPairs) {
    const ListRows weekly = settings::sort_rows("controversial", std::string("week"));
    ASSERT_TRUE(weekly.preselect);
    EXPECT_EQ(weekly.rows[*weekly.preselect], "controversial weekly");
    const ListRows daily = settings::sort_rows("top", std::string("day"));
    ASSERT_TRUE(daily.preselect);
    EXPECT_EQ(daily.rows[*daily.preselect], "top daily");
    const ListRows hot = settings::sort_rows("hot", std::nullopt);
    ASSERT_TRUE(hot.preselect);
    EXPECT_EQ(hot.rows[*hot.preselect], "hot");
    // Only the two ends of the order are pinned here; the count of 15 is checked with the other
    // fixed lists.
    EXPECT_EQ(settings::sort_rows("new", std::nullopt).rows.front(), "new");
    EXPECT_EQ(settings::sort_rows("new", std::nullopt).rows.back(), "controversial yearly");
}

TEST(SettingsRows, SoundPacksAreTheFoldersNamesThenNoSounds) {
    namespace fs = std::filesystem;
    const fs::path dir = test_support::make_temp_dir("quelmo-packs-");
    fs::create_directories(dir / "default");
    fs::create_directories(dir / "loud");
    // The unnamed stream is destroyed at the end of the statement, so the file is closed before
    // the folder is listed.
    std::ofstream(dir / "notes.txt") << "x";  // a file is listed like a folder
    auto names = settings::sound_pack_names(dir.string());
    // Directory listings come in no guaranteed order, so the names are sorted before the exact
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"default", "loud", "notes.txt"}));
    // A folder that does not exist gives an empty list instead of an exception.
    EXPECT_TRUE(settings::sound_pack_names((dir / "missing").string()).empty());
    fs::remove_all(dir);

    // From here on only names are passed in, so the folder may already be gone. The given order is
    // kept and "No sounds." is appended, which makes its index equal to the number of packs: row 1
    // when there is one pack.
    const ListRows rows = settings::pack_rows({"loud", "default"}, "default");
    EXPECT_EQ(rows.rows, (std::vector<std::string>{"loud", "default", "No sounds."}));
    EXPECT_EQ(rows.preselect, at(1));
    EXPECT_EQ(settings::pack_rows({"default"}, "No sounds.").preselect, at(1));
    EXPECT_EQ(settings::pack_rows({"default"}, "removed").preselect, std::nullopt);
    // Even with no packs the list is not empty, because the "No sounds." row is added regardless.
    EXPECT_EQ(settings::pack_rows({}, "default").rows, (std::vector<std::string>{"No sounds."}));
}

TEST(SettingsVolume, SliderPositionIsRoundedAndVolumeIsHundredths) {
    // 0.29, 0.57 and 0.58 are a little below their hundredths in binary:
    // dropping the fraction would move the slider one step down on each
    // opening of the screen.
    const std::pair<double, int> to_slider[] = {{1.0, 100}, {0.5, 50}, {0.29, 29}, {0.57, 57}, {0.58, 58},
                                                {0.0, 0},   {-1, 0},   {2.0, 100}, {0.004, 0}, {0.996, 100}};
    // Values outside 0 to 1 are clamped: -1 gives 0 and 2.0 gives 100. Rounding goes to the
    // nearest step, so 0.004 (0.4 steps) gives 0 and 0.996 (99.6 steps) gives 100.
    for (auto [v, pos] : to_slider) EXPECT_EQ(settings::slider_position(v), pos) << v;
    const std::pair<int, double> to_volume[] = {{0, 0.0}, {1, 0.01}, {50, 0.5}, {100, 1.0}};
    for (auto [pos, v] : to_volume) EXPECT_DOUBLE_EQ(settings::slider_volume(pos), v) << pos;
    // All 101 positions are tried, so opening the screen and saving it untouched cannot shift the
    // volume.
    for (int pos = 0; pos <= 100; ++pos)
        EXPECT_EQ(settings::slider_position(settings::slider_volume(pos)), pos) << "a round trip keeps " << pos;
}

// The result is the message of the first problem found, or nothing when both templates pass. Only
// the first case has two problems at once, and there the post format is reported before the
// comment format.
TEST(SettingsSave, TemplateChecksInOrder) {
    struct Case {
        const char* pf;
        const char* cf;
        const char* problem;  // null: passes
    };
    // Spaces alone count as empty, but tabs do not: "\t\t" gets past the first check and fails for
    // lack of a substitution. The substitution check asks for no known placeholder name, since
    // "5%" passes.
    const Case cases[] = {
        {"", "", "Something for post format is required."},
        {"   ", "%author", "Something for post format is required."},
        {"%title", " ", "Something for comment format is required."},
        {"plain words", "%author", "If you don't use any of the substitions in post format, you won't be able to tell what the post is."},
        {"\t\t", "%author", "If you don't use any of the substitions in post format, you won't be able to tell what the post is."},
        {"%title", "no placeholder", "If you don't use any of the substitions in comment format, you won't be able to tell what the comment is."},
        {"%title", "5%", nullptr},
        {" %title ", "%author - %comment", nullptr},
    };
    for (const auto& c : cases) {
        auto p = settings::template_problem(c.pf, c.cf);
        if (c.problem) {
            ASSERT_TRUE(p) << c.pf << " / " << c.cf;
            EXPECT_EQ(*p, c.problem);
        } else {
            // The streamed *p is evaluated only if the expectation fails, which is when p holds a
            // message; on a pass the empty optional is not touched.
            EXPECT_FALSE(p) << *p;
        }
    }
}

// Saving copies the form into the settings record in two steps, and both are needed for a full
// save. The second pass below calls only the last step, which shows that the sort and the Control
// box belong to it.
TEST(SettingsSave, CopiesTheFormAndKeepsFieldsOfListsWithoutAFocusedRow) {
    core::wxg rec;
    settings::Form f;
    f.markdown = false;
    // For this list and the stream order the row number itself is the stored value: 2 ends up in
    // speaksome and 0 in streamorder. The limit travels as text instead and is turned into a
    // number.
    f.sstream = 2;
    f.rorder = 0;
    f.limits = "75";
    f.hasmore1 = f.hasmore2 = f.scrollmode = f.craw = true;
    f.commentsort = "top";
    f.pack = "No sounds.";
    f.greet = false;
    f.datapro = false;
    f.cf = " %author ";
    f.spc = false;
    f.msp = f.shw = f.nr = true;
    // A row number that is translated on saving: row 4 is stored as "de", the same row that
    // dictionary_rows focuses for "de". Reordering that list means changing both directions
    // together.
    f.dicts = 4;
    f.pf = "%title ";
    f.ast = false;
    f.sorter = "top weekly";
    // This box is stored inverted: true here gives ctrldown false, and clearing it further down
    // gives true.
    f.ctrldown_box = true;
    settings::apply_first_copies(f, rec);
    settings::apply_last_copies(f, rec);
    EXPECT_FALSE(rec.mode);
    EXPECT_EQ(rec.speaksome, 2);
    EXPECT_EQ(rec.streamorder, 0);
    EXPECT_EQ(rec.limit, 75);
    EXPECT_TRUE(rec.hasmore1 && rec.hasmore2 && rec.doomscroll && rec.crawview);
    EXPECT_EQ(rec.comment_sort, "top");
    EXPECT_EQ(rec.pack, "No sounds.");
    EXPECT_FALSE(rec.greeting);
    EXPECT_FALSE(rec.log_ok);
    EXPECT_EQ(rec.comment_format, " %author ") << "stored as typed";
    EXPECT_FALSE(rec.spc);
    EXPECT_TRUE(rec.msp && rec.show_windows_notes && rec.sml);
    EXPECT_EQ(rec.dict, "de");
    EXPECT_EQ(rec.postformat, "%title ");
    EXPECT_FALSE(rec.always_show_sticky);
    EXPECT_EQ(rec.sort_preference, core::SortPreference("top", std::string("week")));
    EXPECT_FALSE(rec.ctrldown) << "a checked Control box: the keys need Ctrl";

    f.ctrldown_box = false;
    f.sorter = "new";
    settings::apply_last_copies(f, rec);
    EXPECT_TRUE(rec.ctrldown);
    EXPECT_EQ(rec.sort_preference, core::SortPreference("new", std::nullopt));

    // Lists opened without a focused row (the stored value matched none)
    // leave their fields as they were.
    core::wxg kept;
    // The limit 33, "best", "nl" and the decade sort are values for which the fixed lists have no
    // row, so a screen opened on them has nothing focused.
    kept.speaksome = 1;
    kept.streamorder = 1;
    kept.limit = 33;
    kept.comment_sort = "best";
    kept.pack = "removed pack";
    kept.dict = "nl";
    kept.sort_preference = core::SortPreference("top", std::string("decade"));
    // A fresh Form has no choice set for its lists, and the copies then skip those fields rather
    // than write a default over the stored value.
    settings::Form none;
    none.pf = "%title";
    none.cf = "%author";
    settings::apply_first_copies(none, kept);
    settings::apply_last_copies(none, kept);
    EXPECT_EQ(kept.speaksome, 1);
    EXPECT_EQ(kept.streamorder, 1);
    EXPECT_EQ(kept.limit, 33);
    EXPECT_EQ(kept.comment_sort, "best");
    EXPECT_EQ(kept.pack, "removed pack");
    EXPECT_EQ(kept.dict, "nl");
    EXPECT_EQ(kept.sort_preference, core::SortPreference("top", std::string("decade")));
}

// Shown entries come first in the user's own order, then the hidden ones in the order of
// home_entries. With the default layout that is 11 shown and 10 hidden, 21 rows.
TEST(SettingsLayout, RowsListShownEntriesThenHiddenOnesInCanonicalOrder) {
    const ListRows rows = settings::layout_rows(core::default_homelist(), core::home_entries());
    ASSERT_EQ(rows.rows.size(), 21u);
    EXPECT_EQ(rows.preselect, at(0));
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(rows.rows[i], "Selected - " + core::default_homelist()[i]);
    const std::vector<std::string> hidden = {"Front Page.", "Global Search.", "r/all", "My Saved Posts.",
                                             "My Upvoted posts.", "My Submissions.", "New Post.", "Learn Sounds.",
                                             "My history.", "My Hidden Posts."};
    for (std::size_t i = 0; i < hidden.size(); ++i) EXPECT_EQ(rows.rows[11 + i], "Deselected - " + hidden[i]);

    EXPECT_EQ(settings::row_entry("Selected - Inbox."), "Inbox.");
    EXPECT_EQ(settings::row_entry("Deselected - r/all"), "r/all");
    // The entry is the part between the first " - " and the next one, so an entry's name must not
    // contain " - " itself or it cannot be recovered from its row.
    EXPECT_EQ(settings::row_entry("Selected - a - b"), "a");
}

// toggle_entry changes the layout and returns the new text for the row, which the caller has to
// write back. An empty result means the entry may not be hidden and the layout is untouched.
// Hiding loses the old position, so showing it again appends it.
TEST(SettingsLayout, ToggleHidesAndShowsAgainAtTheEndButNeverTheTwoKeptEntries) {
    std::vector<std::string> list = core::default_homelist();
    EXPECT_EQ(settings::toggle_entry(list, "Inbox."), "Deselected - Inbox.");
    EXPECT_EQ(std::count(list.begin(), list.end(), "Inbox."), 0);
    EXPECT_EQ(settings::toggle_entry(list, "Inbox."), "Selected - Inbox.");
    EXPECT_EQ(list.back(), "Inbox.") << "shown again after Logout.";
    const auto before = list;
    EXPECT_FALSE(settings::toggle_entry(list, "Logout."));
    EXPECT_FALSE(settings::toggle_entry(list, "Program Settings."));
    EXPECT_EQ(list, before);
    EXPECT_EQ(settings::toggle_entry(list, "Front Page."), "Selected - Front Page.");
    EXPECT_EQ(list.back(), "Front Page.");
}

TEST(SettingsLayout, MovesStayWithinTheShownEntries) {
    std::vector<std::string> list = core::default_homelist();
    std::vector<std::string> rows = settings::layout_rows(list, core::home_entries()).rows;

    // Ctrl+Down on the first row.
    EXPECT_EQ(settings::move_entry(list, rows, 0, +1), at(1));
    // A move swaps the two entries in the layout and the two row texts together, and returns the
    // row the moved entry now occupies so that the focus can follow it.
    EXPECT_EQ(list[0], "Inbox.");
    EXPECT_EQ(list[1], "My Profile.");
    EXPECT_EQ(rows[1], "Selected - My Profile.");
    EXPECT_EQ(rows[0], "Selected - Inbox.");

    const auto list_before = list;
    const auto rows_before = rows;
    // Row 10 is the last of the 11 shown rows, 11 is the first hidden one and 99 lies past the
    // end. Each refusal returns an empty result and must leave both vectors unchanged.
    EXPECT_FALSE(settings::move_entry(list, rows, 0, -1)) << "the first shown entry does not go up";
    EXPECT_FALSE(settings::move_entry(list, rows, 10, +1)) << "the last shown entry does not go down";
    EXPECT_FALSE(settings::move_entry(list, rows, 11, -1)) << "a hidden entry does not move";
    EXPECT_FALSE(settings::move_entry(list, rows, 11, +1));
    EXPECT_FALSE(settings::move_entry(list, rows, 99, +1));
    EXPECT_EQ(list, list_before);
    EXPECT_EQ(rows, rows_before);
}

TEST(SettingsLayout, MovesAfterAHideFollowTheEntriesNotTheRowNumbers) {
    // Rows keep their places when an entry is hidden or shown, so row i
    // no longer stands for entry i of the layout.
    std::vector<std::string> list = {"A.", "B.", "C.", "Logout."};
    // "D." is absent from the layout, so it starts as the hidden row 4, after the four shown rows.
    std::vector<std::string> rows = settings::layout_rows(list, {"A.", "B.", "C.", "Logout.", "D."}).rows;
    rows[1] = *settings::toggle_entry(list, "B.");  // hidden: list A, C, Logout
    rows[4] = *settings::toggle_entry(list, "D.");  // shown: list A, C, Logout, D
    ASSERT_EQ(list, (std::vector<std::string>{"A.", "C.", "Logout.", "D."}));

    // Ctrl+Up on "C." (row 2) swaps it with "A.", not with the hidden "B.".
    EXPECT_EQ(settings::move_entry(list, rows, 2, -1), at(0));
    // "C." was entry 1 of the layout but row 2 on screen. It trades places with "A.", entry 0 and
    // row 0, and the hidden "B." stays in row 1 between them.
    EXPECT_EQ(list, (std::vector<std::string>{"C.", "A.", "Logout.", "D."}));
    EXPECT_EQ(rows, (std::vector<std::string>{"Selected - C.", "Deselected - B.", "Selected - A.", "Selected - Logout.",
                                              "Selected - D."}));

    // "D." (row 4) is last in the layout: it can go up past "Logout.", not down.
    EXPECT_FALSE(settings::move_entry(list, rows, 4, +1));
    EXPECT_EQ(settings::move_entry(list, rows, 4, -1), at(3));
    EXPECT_EQ(list, (std::vector<std::string>{"C.", "A.", "D.", "Logout."}));
    EXPECT_EQ(rows[3], "Selected - D.");
    EXPECT_EQ(rows[4], "Selected - Logout.");

    // Every shown row still names an entry of the layout, each once.
    std::size_t shown = 0;
    // rfind with position 0 tests only the start of the text, so rows beginning with "Deselected -
    // " are passed over.
    for (const auto& r : rows)
        if (r.rfind("Selected - ", 0) == 0) {
            ++shown;
            EXPECT_EQ(std::count(list.begin(), list.end(), settings::row_entry(r)), 1) << r;
        }
    // The count covers the other direction: an entry of the layout left without a row would make
    // the number of shown rows too small.
    EXPECT_EQ(shown, list.size());
}

// Feed names match subscriptions regardless of letter case, and the subscription's spelling wins:
// "askreddit" selects the "AskReddit" row and adds no second one. Feed names without a
// subscription follow, already selected. The choices hold the bare name for the row at the same
// index.
TEST(SettingsStream, RowsAreSubscriptionsThenTheFeedsOthers) {
    const auto rows = settings::stream_rows({"python", "AskReddit", "blind"},
                                            std::vector<std::string>{"askreddit", "quelmo4reddit"});
    EXPECT_EQ(rows.choices, (std::vector<std::string>{"python", "AskReddit", "blind", "quelmo4reddit"}));
    EXPECT_EQ(rows.rows, (std::vector<std::string>{"Deselected - python", "Selected - AskReddit", "Deselected - blind",
                                                   "Selected - quelmo4reddit"}));

    // Without a feed list the subscriptions are still shown, all of them deselected.
    const auto without = settings::stream_rows({"python", "blind"}, std::nullopt);
    EXPECT_EQ(without.rows, (std::vector<std::string>{"Deselected - python", "Deselected - blind"}));
    EXPECT_TRUE(settings::stream_rows({}, std::vector<std::string>{}).rows.empty());

    EXPECT_TRUE(settings::same_subreddit("AskReddit", "askreddit"));
    EXPECT_FALSE(settings::same_subreddit("AskReddit", "askreddi"));
    // The text after a toggle has no dash, unlike the rows built by stream_rows, so the two forms
    // are not interchangeable.
    EXPECT_EQ(settings::stream_row_after(true, "python"), "Selected python");
    EXPECT_EQ(settings::stream_row_after(false, "python"), "Deselected python");
}

TEST(SettingsSounds, SevenRowsWithTheirSounds) {
    // The texts are C strings, so they are compared by content; a plain equality check would
    // compare pointers. The first and last rows pin both ends of the table and the pairing of
    // label and sound.
    const auto& s = settings::preview_sounds();
    EXPECT_STREQ(s[0].row, "Misspelling");
    EXPECT_STREQ(s[0].sound, "badword");
    EXPECT_STREQ(s[6].row, "new submission");
    EXPECT_STREQ(s[6].sound, "new_submission");
}

}  // namespace
