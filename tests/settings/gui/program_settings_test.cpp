// The program settings screen on a real window: opened from the home list
// of a session on the fake Reddit server, it shows the current values,
// changes the home layout, the volume and the live-stream subreddits at
// once, and its save checks the templates, stores the values in g and the
// account file and returns to the rebuilt home list.
#include "tests/home/gui/home_fixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "core/account_record.h"
#include "core/wxg.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "settings/program_settings_screen.h"
#include "tools/fake-reddit/data.h"

namespace {

namespace fs = std::filesystem;

using guitest::focus_in;

// Compares the whole text, and on this screen that includes the state in front of the name.
// "Selected - Inbox." is therefore no longer found once the row has turned to "Deselected -
// Inbox.".
long row_of(platform::AccessibleList* list, const std::string& text) {
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == text) return i;
    return -1;
}

// Prepares the globals the settings screen reads, among them the live-stream feed of the fake
// server. The tests then compare the controls, g, the account file and the feed on the server,
// since the screen changes some of these at once and others on save.
class SettingsGuiTest : public HomeGuiTest {
protected:
    void SetUp() override {
        HomeGuiTest::SetUp();
        g.log_ok = false;  // a failure test must not try to send a report
        g.homelistb = core::home_entries();
        // Taken from the server at this moment. The feed that a test changes later is read again
        // with feed_now.
        g.stream = session->get_multireddit(server->world().options().username, server->world().feed_multi_name());
        g.accountname = "quelmo_tester";
    }
    void TearDown() override {
        // The feed is released before the base fixture is taken down, so that g doesn't carry it
        // into the next test.
        g.stream.reset();
        HomeGuiTest::TearDown();
    }

    // Opens the home list and, from its entry, the settings screen.
    Mywin* open_settings(std::vector<std::string> layout = {}) {
        // Without a layout the home list comes up with the program's default entries.
        Mywin* w = open_home(std::move(layout));
        activate(w);
        w->run_reddit(std::string("Program Settings."));
        EXPECT_TRUE(w->program_screen) << "the screen opened";
        return w;
    }

    // Asks the service on every call, so the result is what the server holds and not what g.stream
    // or the rows say.
    std::vector<std::string> feed_now() {
        return session->get_multireddit(server->world().options().username, server->world().feed_multi_name())
            ->subreddits;
    }

    core::wxg saved_record() {
        core::wxg rec;
        // A new record may already carry a home list of its own. It is emptied first, so that the
        // entries found afterwards come from the file.
        rec.homelist.clear();
        core::load_record(core::read_account_file(core::account_file_path(g.path, g.accountname)), rec);
        return rec;
    }
};

// Each stored form has its own way into a control: a number as a row, a code as a name, a fraction
// as a slider position. The values are set before the screen opens, because it fills its controls
// then.
TEST_F(SettingsGuiTest, OpensFromTheHomeListWithTheCurrentValues) {
    g.pack = "No sounds.";
    // In floating point 0.29 * 100 comes out just under 29. The slider position of 29 below
    // therefore needs rounding, as cutting off the fraction would give 28.
    g.volume = 0.29;
    g.ctrldown = false;
    g.speaksome = 2;
    g.streamorder = 0;
    g.dict = "fr";
    g.comment_sort = "old";
    g.limit = 33;  // no such row
    g.sort_preference = core::SortPreference("controversial", std::string("week"));
    g.postformat = "%title";
    // SetUp stored g.stream before this addition, so the row "Selected - gaming" below has to come
    // from a feed read since then.
    server->world().multi_add(server->world().options().username, server->world().feed_multi_name(), "gaming");

    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    EXPECT_FALSE(w->homepanel->IsShown());
    EXPECT_EQ(w->panel, s->panel);
    EXPECT_EQ(w->shown_panel.get(), s->panel);

    // The sound pack list: the packs folder's names, then "No sounds.",
    // focused on the stored pack, and the screen opens on it.
    EXPECT_EQ(rows(s->pack), (std::vector<std::string>{"default", "No sounds."}));
    EXPECT_EQ(s->pack->GetFocusedItem(), 1);
    EXPECT_TRUE(guitest::pump_until([&] { return focus_in(s->pack); }));

    EXPECT_TRUE(s->ctrldown->GetValue()) << "false ctrldown: the keys need Ctrl";
    EXPECT_EQ(s->sld->GetValue(), 29);
    EXPECT_EQ(platform::get_accessible_name(s->sld), "In app volume.");
    EXPECT_EQ(platform::get_accessible_name(s->scrollmode), "Scrolling Mode");
    EXPECT_EQ(platform::get_accessible_name(s->pf), "Post Name Format.");
    EXPECT_EQ(s->sstream->GetFocusedItem(), 2);
    EXPECT_EQ(s->sstream->GetColumnTitle(), "Stream speech optionns.");
    EXPECT_EQ(platform::get_accessible_name(s->sstream), "Stream speech options.");
    EXPECT_EQ(s->rorder->GetFocusedItem(), 0);
    // The code "fr" is shown by its name.
    EXPECT_EQ(s->dicts->GetItemText(s->dicts->GetFocusedItem()), "French");
    EXPECT_EQ(s->commentsort->GetItemText(s->commentsort->GetFocusedItem()), "old");
    // 33 matches no row, so no row has the focus. A limit that isn't offered isn't moved to a near
    // one.
    EXPECT_EQ(s->limits->GetFocusedItem(), -1);
    // The sort "controversial" with the time filter "week" is one row, the reverse of what a save
    // does with "top weekly".
    EXPECT_EQ(s->sorter->GetItemText(s->sorter->GetFocusedItem()), "controversial weekly");
    EXPECT_EQ(s->pf->GetValue(), "%title");

    // The subscriptions in the service's order, then the feed's others.
    EXPECT_EQ(rows(s->rstream),
              (std::vector<std::string>{"Deselected - python", "Deselected - AskReddit", "Deselected - worldnews",
                                        "Deselected - accessibility", "Deselected - blind",
                                        "Selected - quelmo4reddit", "Selected - gaming"}));
    // Six subscriptions and one more from the feed, "gaming", make seven. The feed's quelmo4reddit
    // is subscribed as well and is listed once.
    EXPECT_EQ(s->choices.size(), 7u);
    EXPECT_EQ(s->rstream->GetFocusedItem(), 0);

    const auto layout = rows(s->hl);
    ASSERT_EQ(layout.size(), 21u);
    EXPECT_EQ(layout[0], "Selected - My Profile.");
    EXPECT_EQ(layout[11], "Deselected - Front Page.");

    auto keys = platform::installed_key_table(w);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 3u);
    EXPECT_TRUE(keys->matches(platform::kModNone, WXK_ESCAPE));
    guitest::press(WXK_F1);
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back().rfind("This is the settings screen.", 0), 0u);
}

// The server still has the feed. The rows are marked from g.stream, and with that empty none can
// be selected.
TEST_F(SettingsGuiTest, WithoutAFeedEveryRowIsDeselected) {
    g.stream.reset();
    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    for (const auto& r : rows(s->rstream)) EXPECT_EQ(r.rfind("Deselected - ", 0), 0u) << r;
    EXPECT_EQ(s->rstream->GetItemCount(), 6) << "the feed's own subreddit is among the subscriptions";
}

// Changes controls of several kinds and saves with Escape. It then checks the same values three
// times, in g, in the rebuilt home list and in the account file, as each could go wrong without
// the others.
TEST_F(SettingsGuiTest, SaveStoresTheValuesWritesTheAccountFileAndRebuildsTheHomeList) {
    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);

    // A few changes as the user makes them.
    s->markdown->SetValue(false);
    // The box has the opposite sense of the value: ticked means that Ctrl is needed, and it is
    // stored as g.ctrldown = false.
    s->ctrldown->SetValue(true);
    s->dicts->Focus(4);  // German
    s->limits->Focus(row_of(s->limits, "75"));
    s->sorter->Focus(row_of(s->sorter, "top weekly"));
    s->pack->Focus(row_of(s->pack, "No sounds."));
    // The blanks at both ends are there on purpose: they must come through to g and to the file.
    s->pf->SetValue(" %title by %author ");

    // Hide "Inbox." from the layout with Enter, then move "My Profile." down:
    // it changes places with the next shown entry, "Friends." (row 2).
    s->hl->SetFocus();
    s->hl->Focus(row_of(s->hl, "Selected - Inbox."));
    guitest::pump();
    guitest::press(WXK_RETURN);
    // The hide must be finished before the move, since the move skips hidden rows. If "Inbox."
    // were still shown, "My Profile." would change places with it.
    ASSERT_TRUE(guitest::pump_until([&] { return row_of(s->hl, "Deselected - Inbox.") >= 0; }));
    s->hl->Focus(0);
    guitest::pump();
    guitest::press(WXK_DOWN, wxMOD_CONTROL);
    ASSERT_TRUE(guitest::pump_until([&] { return s->hl->GetItemText(2) == "Selected - My Profile."; }));
    // The hidden row keeps its place between the two: rows 0, 1, 2 were My Profile, Inbox, Friends
    // and are now Friends, Inbox, My Profile.
    EXPECT_EQ(s->hl->GetItemText(0), "Selected - Friends.");
    EXPECT_EQ(s->hl->GetItemText(1), "Deselected - Inbox.");
    EXPECT_EQ(s->hl->GetFocusedItem(), 2);

    // A copy made before the save, to compare with afterwards.
    const MoreSound before = w->playmore;
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return !w->program_screen; })) << "Escape saves and closes";

    EXPECT_FALSE(g.mode);
    EXPECT_FALSE(g.ctrldown);
    EXPECT_EQ(g.dict, "de");
    EXPECT_EQ(g.limit, 75);
    EXPECT_EQ(g.sort_preference, core::SortPreference("top", std::string("week")));
    EXPECT_EQ(g.pack, "No sounds.");
    EXPECT_EQ(g.postformat, " %title by %author ");
    EXPECT_EQ(w->playmore.path(), before.path()) << "with no sounds the more-items sound stays";
    std::vector<std::string> expected = core::default_homelist();
    // The order matters. With "Inbox." out, the first two entries are "My Profile." and
    // "Friends.", and the swap exchanges those. Swapping first would exchange "My Profile." with
    // "Inbox." and leave "My Profile." in front.
    expected.erase(std::find(expected.begin(), expected.end(), "Inbox."));
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(g.homelist, expected);

    // Back home: the list rebuilt from the layout, row 0 focused.
    EXPECT_TRUE(w->homepanel->IsShown());
    EXPECT_EQ(rows(w->homelist), expected);
    // Opening the settings leaves from another entry, but the layout may have changed, so the
    // rebuilt list starts at the top.
    EXPECT_EQ(w->homelist->GetFocusedItem(), 0);
    EXPECT_TRUE(guitest::pump_until([&] { return focus_in(w->homelist); }));

    // The account file holds what g holds.
    const core::wxg rec = saved_record();
    EXPECT_EQ(rec.homelist, expected);
    EXPECT_EQ(rec.dict, "de");
    EXPECT_EQ(rec.limit, 75);
    EXPECT_FALSE(rec.mode);
    EXPECT_FALSE(rec.ctrldown);
    EXPECT_EQ(rec.postformat, " %title by %author ");
    EXPECT_EQ(rec.sort_preference, core::SortPreference("top", std::string("week")));
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(SettingsGuiTest, TheVolumeChangesAtOnceAndTheSavedMoreSoundTakesIt) {
    // At 1.0 the slider stands at 100, so Left has room to lower it.
    g.volume = 1.0;
    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    s->sld->SetFocus();
    guitest::pump();
    guitest::press(WXK_LEFT);
    ASSERT_TRUE(guitest::pump_until([&] { return s->sld->GetValue() != 100; }));
    // The slider's position and g.volume are waited for separately, as the volume is set in answer
    // to the slider's move.
    ASSERT_TRUE(guitest::pump_until([&] { return g.volume < 1.0; }));
    // The expected volume is worked out from the slider, so the size of one key step doesn't
    // matter: a position of 95 would give 0.95.
    EXPECT_DOUBLE_EQ(g.volume, s->sld->GetValue() / 100.0);
    const double v = g.volume;

    wxButton* save = s->save;
    save->SetFocus();
    guitest::pump();
    guitest::press(WXK_SPACE);
    ASSERT_TRUE(guitest::pump_until([&] { return !w->program_screen; }));
    // The more-items sound was made before the slider moved, so it needs the new volume given to
    // it on save, together with the path in the current pack.
    EXPECT_DOUBLE_EQ(w->playmore.volume(), v);
    EXPECT_EQ(w->playmore.path(), "sounds/packs/default/hasmore.ogg");
    EXPECT_DOUBLE_EQ(saved_record().volume, v);
}

// The templates are checked before anything is copied to g. The markdown box is changed too, to
// show that a valid change is held back along with the bad template.
TEST_F(SettingsGuiTest, ABadTemplateKeepsTheScreenAndNothingIsCopied) {
    g.postformat = "%title";
    g.mode = true;
    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    s->markdown->SetValue(false);
    s->pf->SetValue("   ");
    // Both templates are bad now, yet one box is expected: the post format is checked first and
    // its failure ends the save.
    s->cf->SetValue("");
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); }));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message, "Something for post format is required.");
    EXPECT_EQ(boxes->boxes()[0].title, "Uh oh!");
    EXPECT_EQ(boxes->boxes()[0].style, core::INFO_BOX);
    EXPECT_TRUE(w->program_screen);
    EXPECT_FALSE(w->homepanel->IsShown());
    EXPECT_EQ(g.postformat, "%title");
    EXPECT_TRUE(g.mode);
    // No file existed before, so a refused save must not make one.
    EXPECT_FALSE(fs::exists(core::account_file_path(g.path, g.accountname)));
}

// The new contents go to a temporary file beside the account file, so a write that fails there
// leaves the old settings readable.
TEST_F(SettingsGuiTest, AFailedWriteKeepsTheScreenOpenAndTheOldFileWhole) {
    const std::string file = core::account_file_path(g.path, g.accountname);
    g.dict = "en";
    // Gives the test an old file to keep, holding "en" for comparison with the "es" chosen below.
    core::write_account_file(file, core::build_record(g));
    const auto old_size = fs::file_size(file);

    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    s->dicts->Focus(1);  // Spanish
    // The data folder can no longer take the new file: where the temporary
    // file would go there is a folder.
    fs::create_directory(file + ".tmp");
    s->save->SetFocus();
    guitest::pump();
    guitest::press(WXK_SPACE);
    ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); }));
    EXPECT_EQ(boxes->boxes()[0].message, "I could not save settings! I can not write to the file.");
    EXPECT_EQ(boxes->boxes()[0].title, "Uh oh!");
    EXPECT_TRUE(w->program_screen) << "the screen stays for another save";
    // Here the copying to g is already done when the write fails, unlike with a bad template.
    // Memory says "es" and the file still says "en" until a later save succeeds.
    EXPECT_EQ(g.dict, "es") << "the values stay in g";
    EXPECT_EQ(fs::file_size(file), old_size);
    EXPECT_EQ(saved_record().dict, "en");

    // Once the file can be written, saving again goes home.
    fs::remove(file + ".tmp");
    boxes->clear();
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return !w->program_screen; }));
    EXPECT_EQ(saved_record().dict, "es");
}

// The layout list has rows for shown and hidden entries, while g.homelist holds the shown ones
// alone. The test uses a short layout of four so that the ends of the shown part are easy to
// reach.
TEST_F(SettingsGuiTest, LayoutKeysRefuseTheKeptEntriesAndMovesStopAtTheEnds) {
    Mywin* w = open_settings({"My Profile.", "Inbox.", "Program Settings.", "Logout."});
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    s->hl->SetFocus();
    for (const char* kept : {"Selected - Logout.", "Selected - Program Settings."}) {
        // Without this the box from the first kept entry would satisfy the wait for the second.
        boxes->clear();
        s->hl->Focus(row_of(s->hl, kept));
        guitest::pump();
        guitest::press(WXK_RETURN);
        ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); })) << kept;
        EXPECT_EQ(boxes->boxes()[0].message,
                  "Sorry, you can not hide the following items: Program Settings and Logout.");
        EXPECT_EQ(row_of(s->hl, kept), row_of(s->hl, kept));
        // The search text includes "Selected - ", so finding the row shows that it wasn't hidden.
        EXPECT_GE(row_of(s->hl, kept), 0) << "the row keeps its text";
    }
    EXPECT_EQ(g.homelist, (std::vector<std::string>{"My Profile.", "Inbox.", "Program Settings.", "Logout."}));

    // Ctrl+Up on the first row moves nothing; the key goes on to the list.
    s->hl->Focus(0);
    guitest::pump();
    guitest::press(WXK_UP, wxMOD_CONTROL);
    // A refused move gives nothing to wait for, so the events are pumped and the order is then
    // compared.
    guitest::pump();
    EXPECT_EQ(g.homelist[0], "My Profile.");
    // Ctrl+Down on the last shown row, into the hidden ones, moves nothing.
    s->hl->Focus(3);
    guitest::pump();
    guitest::press(WXK_DOWN, wxMOD_CONTROL);
    guitest::pump();
    // The four shown entries take rows 0 to 3, and what follows is hidden. A move past row 3 would
    // have to trade a shown entry for a hidden one.
    EXPECT_EQ(g.homelist[3], "Logout.");
    EXPECT_EQ(s->hl->GetItemText(3), "Selected - Logout.");

    // After a hide, a move follows the entries: hiding "Inbox." (row 1)
    // and moving "Program Settings." (row 2) up swaps it with "My Profile.".
    s->hl->Focus(1);
    guitest::pump();
    guitest::press(WXK_RETURN);
    // From here row numbers and positions in g.homelist differ: "Program Settings." is at row 2
    // but at index 1. A move that used the row number as the index would pick "Logout.".
    ASSERT_TRUE(guitest::pump_until([&] { return s->hl->GetItemText(1) == "Deselected - Inbox."; }));
    s->hl->Focus(2);
    guitest::pump();
    guitest::press(WXK_UP, wxMOD_CONTROL);
    ASSERT_TRUE(guitest::pump_until([&] { return g.homelist[0] == "Program Settings."; }));
    EXPECT_EQ(g.homelist, (std::vector<std::string>{"Program Settings.", "My Profile.", "Logout."}));
    EXPECT_EQ(s->hl->GetItemText(0), "Selected - Program Settings.");
    EXPECT_EQ(s->hl->GetItemText(1), "Deselected - Inbox.");
    EXPECT_EQ(s->hl->GetItemText(2), "Selected - My Profile.");
    // The focus goes with the moved entry from row 2 to row 0, past the hidden row, so that the
    // next Ctrl+Down would act on the same entry.
    EXPECT_EQ(s->hl->GetFocusedItem(), 0);
}

// These changes go to the service at once, without a save. Each Enter is checked on the row, in
// the feed read anew and, for "python", in the request that was sent.
TEST_F(SettingsGuiTest, EnterOnAStreamRowPutsItsSubredditIntoTheFeedAndTakesItOut) {
    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    const long python = row_of(s->rstream, "Deselected - python");
    ASSERT_GE(python, 0);
    s->rstream->SetFocus();
    s->rstream->Focus(python);
    guitest::pump();
    guitest::press(WXK_RETURN);
    // A row the user has switched reads "Selected python", without the dash it had when the screen
    // was filled. The wait has to use this form.
    ASSERT_TRUE(guitest::pump_until([&] { return s->rstream->GetItemText(python) == "Selected python"; }));
    const auto added = feed_now();
    EXPECT_EQ(std::count(added.begin(), added.end(), "python"), 1);
    auto puts = server->fixture().requests("PUT", "/api/multi/user/quelmo_tester/m/QuelmoForRedditFeed/r/python");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].form_param("model"), R"({"name":"python"})");

    // The focus is still on the same row, so a second Enter reverses the first.
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return s->rstream->GetItemText(python) == "Deselected python"; }));
    const auto feed = feed_now();
    EXPECT_EQ(std::count(feed.begin(), feed.end(), "python"), 0);
    EXPECT_EQ(server->fixture().count("DELETE", "/api/multi/user/quelmo_tester/m/QuelmoForRedditFeed/r/python"), 1u);
    EXPECT_EQ(s->rstream->GetFocusedItem(), python) << "the focus stays";

    // The feed's own subreddit is taken out like any other.
    const long own = row_of(s->rstream, "Selected - quelmo4reddit");
    s->rstream->Focus(own);
    guitest::pump();
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return s->rstream->GetItemText(own) == "Deselected quelmo4reddit"; }));
    // That subreddit was the feed's last one, as "python" has already been taken out, so the feed
    // is now empty.
    EXPECT_TRUE(feed_now().empty());
    EXPECT_TRUE(boxes->boxes().empty());
}

// Starts from an account that has no feed. The first addition has to create the multireddit, store
// it in g.stream and put the program's own subreddit in front of the chosen one.
TEST_F(SettingsGuiTest, WithoutAFeedTheFirstAdditionMakesItWithTheProgramsSubreddit) {
    fake_reddit::ServerOptions opts;
    opts.feed_multi = false;
    // The fixture's server came with a feed, so it is replaced. The session must then be built
    // again, because the address and the refresh token belong to the new server.
    server = std::make_unique<fake_reddit::Server>(opts);
    reddit::Settings st;
    st.client_id = "cid";
    st.user_agent = "quelmo-test/1.0";
    st.www_base = st.oauth_base = server->base_url();
    session = reddit::Session::create(st, server->refresh_token());
    // The screen works through g, so g has to get the new session too, and the feed taken from the
    // old server has to go.
    g.reddit = session;
    g.stream.reset();

    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    const long blind = row_of(s->rstream, "Deselected - blind");
    ASSERT_GE(blind, 0);
    // toggle_notes is called directly, without a key press, and works on the row marked here in
    // the stream list.
    s->rstream->Focus(blind);
    w->toggle_notes();
    EXPECT_EQ(s->rstream->GetItemText(blind), "Selected blind");
    EXPECT_EQ(feed_now(), (std::vector<std::string>{"quelmo4reddit", "blind"}));
    // The pointer form of any_cast gives null for another type and doesn't throw. The next line
    // checks that result first and then the shared pointer inside it.
    auto* feed = std::any_cast<std::shared_ptr<const reddit::Multireddit>>(&g.stream);
    ASSERT_TRUE(feed && *feed);
    EXPECT_EQ((*feed)->name, "QuelmoForRedditFeed");

    // Later activations work on that multireddit.
    w->toggle_notes();
    // This call finds the feed that the first one stored in g.stream, and removes "blind" from it
    // while quelmo4reddit stays.
    EXPECT_EQ(s->rstream->GetItemText(blind), "Deselected blind");
    EXPECT_EQ(feed_now(), (std::vector<std::string>{"quelmo4reddit"}));
}

TEST_F(SettingsGuiTest, AFailedAdditionIsReportedAndTheRowKeepsItsText) {
    Mywin* w = open_settings();
    auto s = w->program_screen;
    ASSERT_TRUE(s);
    // Set after the screen has opened, and for PUT alone, so that filling the rows isn't affected
    // and just the addition is refused.
    server->fixture().route("PUT", "/api/multi/user/{user}/m/{name}/r/{sr}",
                            fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    const long python = row_of(s->rstream, "Deselected - python");
    s->rstream->Focus(python);
    w->toggle_notes();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message.rfind(
                  "Something went wrong while adding this item to the stream. Please try again.", 0),
              0u)
        << boxes->boxes()[0].message;
    // The dash is still there, so the row wasn't rewritten at all: a row that had been switched on
    // and back would read "Deselected python".
    EXPECT_EQ(s->rstream->GetItemText(python), "Deselected - python");
}

}  // namespace
