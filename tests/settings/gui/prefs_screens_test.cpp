// The web preferences screen and a subreddit's format options on real
// windows, over a session on the fake Reddit server: the preferences open
// from the home list and change on the service; the format options are
// stored only when they differ, written to the account file, and the post
// list of that subreddit is then loaded and spoken by them.
#include "tests/home/gui/home_fixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/account_record.h"
#include "core/prefs_table.h"
#include "core/signin_logic.h"
#include "core/wxg.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "settings/format_options_screen.h"
#include "tools/fake-reddit/data.h"

#ifdef QUELMO_HAS_MYWIN_BROWSE
#include "browse/post_list_logic.h"
#include "browse/source.h"
#include "reddit/objects.h"
#endif

namespace {

namespace fs = std::filesystem;

using guitest::focus_in;

// Gives the first row whose whole text is equal, or -1 when there is none.
long row_of(platform::AccessibleList* list, const std::string& text) {
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == text) return i;
    return -1;
}

// The third value of a row decides its options, and the four rows cover four shapes. A boolean
// gives True and False, the number 100 gives ten rows from 10 to 100, and a list gives its own
// entries, here once as texts and once as numbers.
const char* kTable = R"([
    ["over_18", "I am over eighteen years old and willing to view adult content.", false],
    ["numsites", "Number of posts to show per page.", 100],
    ["media", "Thumbnails.", ["on", "off", "subreddit"]],
    ["min_link_score", "Don't show me posts with a score less than this.", [-4, 0, 5]]
])";

// Puts a small preference table and the account's values into the global g, and records what the
// screen sends. The tests compare three places after a change: the request, the local copy in
// g.user_prefs and the value the server holds.
class PrefsGuiTest : public HomeGuiTest {
protected:
    // The base set-up has to run first, because the account's values are read through the session
    // it provides.
    void SetUp() override {
        HomeGuiTest::SetUp();
        g.log_ok = false;  // a failure test must not try to send a report
        g.msp = false;
        g.prefs = core::parse_prefs_table(kTable);
        // As sign-in fetches them.
        g.user_prefs = core::parse_user_prefs(session->preferences());
    }
    // g outlives a test, so the table and the values are emptied here before the base fixture is
    // taken down.
    void TearDown() override {
        g.prefs.clear();
        g.user_prefs.clear();
        HomeGuiTest::TearDown();
    }

    // A fatal assertion can't be used in a function that returns a value, so a screen that fails
    // to open is noted here and each test asserts on the lists before it uses them.
    Mywin* open_prefs() {
        Mywin* w = open_home({"Web Preferences.", "Program Settings.", "Logout."});
        activate(w);
        w->run_reddit(std::string("Web Preferences."));
        EXPECT_TRUE(w->preflist) << "the screen opened";
        return w;
    }

    // The server's log grows over the test: the size is the number of updates so far, and index 1
    // is the second one.
    std::vector<fake_reddit::Request> changes() const {
        return server->fixture().requests("PATCH", "/api/v1/me/prefs");
    }

    // The object the change sent in its form field "json".
    static nlohmann::json sent(const fake_reddit::Request& r) {
        // Exceptions are turned off, so a missing or broken field gives a discarded value. That
        // equals no expected object, and the comparison fails without a throw.
        return nlohmann::json::parse(r.form_param("json"), nullptr, false);
    }

    // Moves in the focused list with a key, as the user does.
    void key_until(int key, const std::function<bool()>& done) {
        // The condition must still be false before the key is pressed, or the wait ends at once
        // and proves nothing. A failed assertion leaves this helper but not the test that called
        // it.
        guitest::press(key);
        ASSERT_TRUE(guitest::pump_until(done));
    }
};

// Walks down the four preferences, changes two of them, goes back up and leaves. The steps depend
// on each other: every Down starts from the row the step before it left focused, and the request
// count runs on to the end.
TEST_F(PrefsGuiTest, OpensFromTheHomeListAndChangesOnePreferenceAtATime) {
    Mywin* w = open_prefs();
    // Stops the test here if a list is missing, since everything below goes through these two
    // pointers.
    ASSERT_TRUE(w->preflist && w->preflist2);
    EXPECT_FALSE(w->homepanel->IsShown());
    EXPECT_EQ(w->shown_panel.get(), w->panel);

    // The preferences by their labels; the first one's options at once, on
    // the account's value (over_18 is false).
    std::vector<std::string> labels;
    for (const auto& r : g.prefs) labels.push_back(r.label);
    EXPECT_EQ(rows(w->preflist), labels);
    EXPECT_EQ(w->preflist->GetColumnTitle(), "List of Preferences.");
    EXPECT_EQ(platform::get_accessible_name(w->preflist), "List of preferences.");
    EXPECT_EQ(w->preflist->GetFocusedItem(), 0);
    EXPECT_EQ(platform::get_accessible_name(w->preflist2), "Preference options.");
    EXPECT_EQ(rows(w->preflist2), (std::vector<std::string>{"True", "False"}));
    // False is the second of the two rows, so an account value of false puts the focus on row 1.
    EXPECT_EQ(w->preflist2->GetFocusedItem(), 1);
    EXPECT_TRUE(guitest::pump_until([&] { return focus_in(w->preflist); }));

    guitest::press(WXK_F1);
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    // rfind with position 0 can match just at the start, so a result of 0 means "begins with". The
    // rest of the spoken help is left open.
    EXPECT_EQ(speech->texts().back().rfind("This screen affects your preferences as stored by Reddit.", 0), 0u);

    // Down: the numeric preference replaces every option row; the account's
    // 25 is none of them, so the first row.
    key_until(WXK_DOWN, [&] { return w->preflist2->GetItemCount() == 10; });
    EXPECT_EQ(w->preflist2->GetItemText(0), "10");
    EXPECT_EQ(w->preflist2->GetItemText(9), "100");
    EXPECT_EQ(w->preflist2->GetFocusedItem(), 0);

    // Down: the thumbnails, on the account's "subreddit".
    key_until(WXK_DOWN, [&] { return w->preflist2->GetItemCount() == 3; });
    EXPECT_EQ(rows(w->preflist2), (std::vector<std::string>{"on", "off", "subreddit"}));
    EXPECT_EQ(w->preflist2->GetFocusedItem(), 2);

    // Enter on "off" sends it at once.
    w->preflist2->SetFocus();
    // Focus and selection are both put on row 1, "off", so that the Enter below acts on that row
    // and not on "subreddit", where the list came up.
    w->preflist2->Focus(1);
    w->preflist2->Select(1);
    guitest::pump();
    key_until(WXK_RETURN, [&] { return changes().size() == 1; });
    EXPECT_EQ(sent(changes()[0]), nlohmann::json::parse(R"({"media": "off"})"));
    // The request reaching the server doesn't mean that the box has been shown yet, so the box has
    // a wait of its own.
    ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); }));
    EXPECT_EQ(boxes->boxes().back().message, "Preference updated!");
    EXPECT_EQ(boxes->boxes().back().title, "Okay!");
    EXPECT_EQ(boxes->boxes().back().style, core::INFO_BOX);
    // The local copy must follow the change, because the screen picks the focused option from it
    // when the user comes back to this preference.
    EXPECT_EQ(g.user_prefs["media"], core::PrefValue{std::string("off")});
    EXPECT_EQ(core::parse_user_prefs(session->preferences())["media"], core::PrefValue{std::string("off")})
        << "the service holds the new value";

    // A list of numbers sends the number itself, not its text.
    w->preflist->SetFocus();
    guitest::pump();
    // The thumbnails have three rows as well, so the count alone would be true before the key has
    // any effect. The first row's text tells the two lists apart.
    key_until(WXK_DOWN, [&] { return w->preflist2->GetItemCount() == 3 && w->preflist2->GetItemText(0) == "-4"; });
    EXPECT_EQ(w->preflist2->GetFocusedItem(), 0) << "the account's -4";
    w->preflist2->SetFocus();
    w->preflist2->Focus(2);
    w->preflist2->Select(2);
    guitest::pump();
    key_until(WXK_RETURN, [&] { return changes().size() == 2; });
    // The third option must arrive as the JSON number 5. The text "5" would compare unequal here.
    EXPECT_EQ(sent(changes()[1]), nlohmann::json::parse(R"({"min_link_score": 5})"));
    EXPECT_EQ(g.user_prefs["min_link_score"], core::PrefValue{std::int64_t{5}});

    // Coming back to a preference shows the value kept since.
    w->preflist->SetFocus();
    guitest::pump();
    // Both lists again have three rows, and "on" in the first row marks the thumbnails. The focus
    // on row 1 below is the "off" saved earlier, not the "subreddit" the account started with.
    key_until(WXK_UP, [&] { return w->preflist2->GetItemCount() == 3 && w->preflist2->GetItemText(0) == "on"; });
    EXPECT_EQ(w->preflist2->GetFocusedItem(), 1);

    // Escape: home, with the home list focused; nothing else was sent.
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return w->homepanel->IsShown(); }));
    EXPECT_TRUE(guitest::pump_until([&] { return focus_in(w->homelist); }));
    // Still the two updates made with Enter: moving through the preferences and leaving the screen
    // send nothing.
    EXPECT_EQ(changes().size(), 2u);
}

// The order to check is request first, local copy second: if g were changed before the service
// answered, the failure would leave a value there that the account doesn't have.
TEST_F(PrefsGuiTest, AFailedChangeIsReportedAndTheOldValueStays) {
    // This replaces the answer to PATCH alone. The preferences were already read in SetUp with the
    // server's normal answer.
    server->fixture().route("PATCH", "/api/v1/me/prefs", fake_reddit::json(500, R"({"message": "oops"})"));
    Mywin* w = open_prefs();
    ASSERT_TRUE(w->preflist2);
    w->preflist2->SetFocus();
    // Row 0 is True while the account holds false, so Enter asks for a real change.
    w->preflist2->Focus(0);
    w->preflist2->Select(0);
    guitest::pump();
    key_until(WXK_RETURN, [&] { return !boxes->boxes().empty(); });
    EXPECT_EQ(boxes->boxes().back().message.rfind("An error cropped up and the update failed.", 0), 0u)
        << boxes->boxes().back().message;
    // The request failed, so the local copy still says what the service holds.
    EXPECT_EQ(g.user_prefs["over_18"], core::PrefValue{false});
    EXPECT_EQ(rows(w->preflist2), (std::vector<std::string>{"True", "False"}));
}

// ------------------------------------------------------- format options

class FormatGuiTest : public HomeGuiTest {
protected:
    // Sets known program-wide values, which the options screen shows for a subreddit without an
    // entry of its own. redditdict has to start empty, or an entry left in g would take their
    // place.
    void SetUp() override {
        HomeGuiTest::SetUp();
        g.log_ok = false;
        g.msp = false;
        g.postformat = "%flair %title by %author";
        g.comment_format = "%author - %comment";
        g.comment_sort = "confidence";
        g.always_show_sticky = true;
        g.sort_preference = core::SortPreference("new", std::nullopt);
        g.limit = 50;
        g.redditdict.clear();
    }
    // The formats, the sort and the limit are taken from a freshly built record, so later tests in
    // the same process start from the program's defaults for them.
    void TearDown() override {
        g.redditdict.clear();
        const core::wxg defaults;
        g.postformat = defaults.postformat;
        g.comment_format = defaults.comment_format;
        g.sort_preference = defaults.sort_preference;
        g.limit = defaults.limit;
        HomeGuiTest::TearDown();
    }

    // A stand-in for the subreddit list the options are opened from: the
    // home screen hidden, a panel with one list of subreddits shown.
    Mywin* open_list() {
        // The home panel is hidden before the new panel is shown, and showpanel makes the new one
        // the current panel. redditformat later hides it and brings it back.
        Mywin* w = open_home();
        activate(w);
        w->hide_home();
        subpanel = new ScreenPanel(w);
        subreddits = new platform::AccessibleList(subpanel, "Subreddits.");
        for (const char* name : {"python", "blind", "Back."}) subreddits->Append(name);
        // SetSizer hands the sizer to the panel, which deletes it, so there is nothing to free
        // here.
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(subreddits, 1, wxEXPAND);
        subpanel->SetSizer(s);
        w->showpanel(subpanel);
        subreddits->SetFocus();
        // Row 1 is chosen because it isn't the default: if the list lost its place while the
        // options were open, back_on_the_list would see another row. The row needn't match the
        // subreddit whose options are opened, since that name is passed separately.
        subreddits->Focus(1);
        subreddits->Select(1);
        return w;
    }

    // The caller shares ownership of the screen object, so its pointer stays set after the window
    // has dropped its own. Whether the screen has closed must therefore be read from
    // w->format_screen.
    std::shared_ptr<FormatOptionsScreen> open_options(Mywin* w, const std::string& sub) {
        w->redditformat(sub, subpanel, subreddits);
        EXPECT_FALSE(subpanel->IsShown());
        return w->format_screen;
    }

    // The cheap state checks come first, so the wait for the focus starts only once the panel is
    // back. Row 1 is the one open_list focused.
    bool back_on_the_list(Mywin* w) {
        return !w->format_screen && subpanel->IsShown() && w->shown_panel.get() == subpanel &&
               guitest::pump_until([&] { return focus_in(subreddits); }) && subreddits->GetFocusedItem() == 1;
    }

    bool file_exists() const { return fs::exists(core::account_file_path(g.path, g.accountname)); }

    // Reads into a fresh record and not into g, so a value that is merely in memory can't pass for
    // one that was written.
    core::wxg saved_record() {
        core::wxg rec;
        core::load_record(core::read_account_file(core::account_file_path(g.path, g.accountname)), rec);
        return rec;
    }

    ScreenPanel* subpanel = nullptr;
    platform::AccessibleList* subreddits = nullptr;
};

// Follows one change through all its stages: the controls, the entry in g.redditdict, the account
// file and, where the post list is built in, the request and the row texts.
TEST_F(FormatGuiTest, ASavedChangeIsStoredWrittenAndReadByThePostList) {
    Mywin* w = open_list();
    auto s = open_options(w, "python");
    ASSERT_TRUE(s);
    EXPECT_EQ(w->shown_panel.get(), s->panel);
    EXPECT_TRUE(guitest::pump_until([&] { return focus_in(s->pf); }));

    // The program-wide values in all six controls.
    EXPECT_EQ(s->pf->GetValue(), "%flair %title by %author");
    EXPECT_EQ(platform::get_accessible_name(s->pf), "Post Name Format.");
    EXPECT_EQ(s->cf->GetValue(), "%author - %comment");
    EXPECT_EQ(s->commentsort->GetItemText(s->commentsort->GetFocusedItem()), "confidence");
    EXPECT_TRUE(s->ast->GetValue());
    EXPECT_EQ(s->sorter->GetColumnTitle(), "Default Submission Sorting.");
    EXPECT_EQ(platform::get_accessible_name(s->sorter), "Default sort mode for submissions.");
    EXPECT_EQ(s->sorter->GetItemText(s->sorter->GetFocusedItem()), "new");
    EXPECT_EQ(s->limits->GetItemText(s->limits->GetFocusedItem()), "50");
    auto keys = platform::installed_key_table(w);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 3u);

    // The user's changes, then "Save and close.".
    s->pf->SetValue("%votes points: %title");
    // The row joins two settings: "top daily" is stored as the sort "top" with the time filter
    // "day", as checked below.
    s->sorter->Focus(row_of(s->sorter, "top daily"));
    s->limits->Focus(row_of(s->limits, "10"));
    s->save->SetFocus();
    guitest::pump();
    guitest::press(WXK_SPACE);
    // Waiting for the window to drop the screen comes first. The entry and the file are checked
    // after that, when the save is over.
    ASSERT_TRUE(guitest::pump_until([&] { return !w->format_screen; }));
    EXPECT_TRUE(back_on_the_list(w));
    EXPECT_TRUE(boxes->boxes().empty());

    ASSERT_EQ(g.redditdict.count("python"), 1u);
    // operator[] would add an empty entry for an unknown key, so the count is asserted before this
    // line.
    const core::SubFormat e = g.redditdict["python"];
    EXPECT_EQ(e.pf, "%votes points: %title");
    EXPECT_EQ(e.sp, core::SortPreference("top", std::string("day")));
    EXPECT_EQ(e.limit, 10);
    // The entry holds all six values, including the three the user left alone, and not just the
    // differences.
    EXPECT_EQ(e.cf, "%author - %comment");
    EXPECT_EQ(e.ass, true);
    EXPECT_EQ(e.cs, "confidence");
    ASSERT_TRUE(file_exists());
    EXPECT_EQ(saved_record().redditdict, g.redditdict);

#ifdef QUELMO_HAS_MYWIN_BROWSE
    // The post list of that subreddit, opened from the list: the first load
    // asks for its sort, time filter and fetch limit, and its rows follow its
    // post template.
    subpanel->Hide();
    // The source is set before browse_sub, which loads from it.
    g.subr = browse::subreddit_source(session, "python");
    w->browse_sub(0);
    // The last two rows, "load more" and "back", mark the end of the first load. The test for at
    // least two rows comes first, so that count - 2 can't be negative.
    ASSERT_TRUE(guitest::pump_until([&] {
        return w->creddit && w->creddit->GetItemCount() >= 2 &&
               w->creddit->GetItemText(w->creddit->GetItemCount() - 1) == browse::kBack &&
               w->creddit->GetItemText(w->creddit->GetItemCount() - 2) == browse::kLoadMore;
    })) << "the first load never ended";
    const auto loads = server->fixture().requests("GET", "/r/python/top");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].query_param("t"), "day");
    EXPECT_EQ(loads[0].query_param("limit"), "10");
    // The program-wide sort is "new", so a request here would mean that the subreddit's own entry
    // was passed over.
    EXPECT_EQ(server->fixture().count("GET", "/r/python/new"), 0u);
    ASSERT_FALSE(g.subrc.empty());
    for (std::size_t i = 0; i < g.subrc.size(); ++i) {
        auto p = reddit::as<reddit::Submission>(g.subrc[i]);
        ASSERT_TRUE(p);
        // Works out the row from the template "%votes points: %title": a score of 12 and the title
        // "Hello" would give "12 points: Hello".
        EXPECT_EQ(w->creddit->GetItemText(static_cast<long>(i)), std::to_string(p->score) + " points: " + p->title);
    }
    core::thread_pool.id1 = -1;
    // The source was made from this test's session, so it and the loaded posts are released before
    // the fixture is taken down.
    g.subr.reset();
    g.subrc.clear();
#endif
}

// The checks run one after the other and stop at the first failure, so the test mends one template
// at a time. Until both pass, neither g nor the account file may change.
TEST_F(FormatGuiTest, EscapeSavesAndABadTemplateKeepsTheScreen) {
    Mywin* w = open_list();
    auto s = open_options(w, "python");
    ASSERT_TRUE(s);
    // Three blanks count as empty for the check, yet they stay in the control as typed.
    s->pf->SetValue("   ");
    s->limits->Focus(row_of(s->limits, "25"));
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); }));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message, "Something for post format is required.");
    EXPECT_EQ(boxes->boxes()[0].title, "Uh oh!");
    EXPECT_EQ(w->format_screen, s);
    EXPECT_EQ(s->pf->GetValue(), "   ");
    EXPECT_FALSE(subpanel->IsShown());
    EXPECT_TRUE(g.redditdict.empty());
    EXPECT_FALSE(file_exists());

    // The comment template's own check comes next; then a good one saves.
    s->pf->SetValue("%title");
    // This text isn't empty, so it gets past a check for emptiness and fails for having no
    // substitution.
    s->cf->SetValue("no substitution");
    guitest::press(WXK_ESCAPE);
    // The first box is still in the list, so the second message is at index 1.
    ASSERT_TRUE(guitest::pump_until([&] { return boxes->boxes().size() == 2; }));
    EXPECT_EQ(boxes->boxes()[1].message,
              "If you don't use any of the substitions in comment format, you won't be able to tell what the comment "
              "is.");
    s->cf->SetValue(" %author ");
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return !w->format_screen; }));
    EXPECT_TRUE(back_on_the_list(w));
    EXPECT_EQ(g.redditdict.at("python").cf, " %author ") << "stored as typed";
    // The limit was picked before the two refused saves and is still stored, so a refusal leaves
    // the other controls as they were.
    EXPECT_EQ(g.redditdict.at("python").limit, 25);
}

// An entry equal to the program-wide values isn't kept. The file still has to be written, or the
// old entry would come back with the next load.
TEST_F(FormatGuiTest, SavingTheProgramWideValuesRemovesTheEntryAndStillWrites) {
    // Just two fields of the entry are set. The entry can go after the save because the controls
    // for the others come up with the program-wide values.
    core::SubFormat old;
    old.limit = 25;
    old.pf = "%title";
    g.redditdict["python"] = old;
    Mywin* w = open_list();
    auto s = open_options(w, "python");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pf->GetValue(), "%title");
    EXPECT_EQ(s->limits->GetItemText(s->limits->GetFocusedItem()), "25");
    // With the post format and the limit of 50 put back, no control differs from g any more.
    s->pf->SetValue(g.postformat);
    s->limits->Focus(row_of(s->limits, "50"));
    s->save->SetFocus();
    guitest::pump();
    guitest::press(WXK_SPACE);
    ASSERT_TRUE(guitest::pump_until([&] { return !w->format_screen; }));
    EXPECT_TRUE(back_on_the_list(w));
    EXPECT_TRUE(g.redditdict.empty());
    ASSERT_TRUE(file_exists()) << "written also when nothing is stored";
    EXPECT_TRUE(saved_record().redditdict.empty());
}

// Reset works on one subreddit: the second entry, "blind", is there to show that the others stay.
TEST_F(FormatGuiTest, ResetRemovesTheEntryWithoutWriting) {
    core::SubFormat old;
    old.limit = 25;
    g.redditdict["python"] = old;
    g.redditdict["blind"] = old;
    Mywin* w = open_list();
    auto s = open_options(w, "python");
    ASSERT_TRUE(s);
    s->pf->SetValue("   ");  // not checked on a reset
    s->reset->SetFocus();
    guitest::pump();
    guitest::press(WXK_SPACE);
    ASSERT_TRUE(guitest::pump_until([&] { return !w->format_screen; }));
    EXPECT_TRUE(back_on_the_list(w));
    EXPECT_EQ(g.redditdict.count("python"), 0u);
    EXPECT_EQ(g.redditdict.count("blind"), 1u);
    // No earlier step of this test writes the file, so its absence shows that Reset changes g
    // alone, unlike a save.
    EXPECT_FALSE(file_exists());
    EXPECT_TRUE(boxes->boxes().empty());
}

}  // namespace
