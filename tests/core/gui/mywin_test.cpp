// The main window: its title and name, the screens' keys, F1 help, hiding
// with Ctrl+H, the marker file that brings it back, and the account screen.
#include "tests/core/gui/core_gui_fixture.h"

#include <fstream>

#include <wx/button.h>
#include <wx/snglinst.h>
#include <wx/timer.h>

#include "core/account_screen.h"
#include "core/marker.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/key_table.h"

namespace fs = std::filesystem;

namespace {

// Builds a screen for showpanel. The panel and its button belong to their wx parents, so they go
// with the window unless a test destroys them sooner. A null key table is allowed: the window's
// default keys then apply, which the F1 and Ctrl+H tests rely on.
ScreenPanel* screen_with(Mywin* w, const std::string& help, std::shared_ptr<platform::KeyTable> keys) {
    auto* p = new ScreenPanel(w);
    p->help = help;
    p->accel_tbl = std::move(keys);
    new wxButton(p, wxID_ANY, "Close.");
    return p;
}

// Opening truncates, so an existing file is cut down to one null byte. The temporary stream closes
// at the end of the statement, so the file is complete before the caller's next line.
void touch(const fs::path& p) { std::ofstream(p).put('\0'); }

}  // namespace

TEST_F(CoreGuiTest, MainWindowHasItsTitleAndName) {
    Mywin* w = make_window();
    EXPECT_EQ(w->GetTitle().utf8_string(), "Quelmo For Reddit Version 1.4.7. By Brennor Tech.");
    EXPECT_EQ(w->GetName().utf8_string(), "Quelmo For Reddit.");
    EXPECT_TRUE(w->posthistory.empty());
    EXPECT_FALSE(w->IsShown()) << "the account screen shows the window, not its creation";
}

TEST_F(CoreGuiTest, SecondCopyWritesTheMarkerAndCreatesNoWindow) {
    // Another process holds the guard: a checker of this process stands in
    // for it through a lock file with a live process id that is not ours.
    fs::path lock = tmp / "home" / "Quelmo For Reddit.";
    std::ofstream(lock) << "1\n";  // pid 1 is always alive
    // On Unix, wxSingleInstanceChecker accepts a lock file only if its rights are exactly read and
    // write for the owner. With wider rights it reports an error and does not see another copy.
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
    size_t windows_before = wxTopLevelWindows.size();
    // The constructor throws, so there is no object to destroy. The window count below shows that
    // no half-made frame stays in wx's list.
    EXPECT_THROW(new Mywin(nullptr, "second"), AnotherCopyRunning);
    EXPECT_TRUE(fs::exists(core::marker_path(g.path)));
    // The second copy leaves an empty file: its presence, not its content, carries the request.
    EXPECT_EQ(fs::file_size(core::marker_path(g.path)), 0u);
    EXPECT_EQ(wxTopLevelWindows.size(), windows_before);
}

TEST_F(CoreGuiTest, ShowpanelInstallsTheScreensKeysOrTheDefaults) {
    Mywin* w = make_window();
    int pressed = 0;
    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [&] { ++pressed; });
    ScreenPanel* own = screen_with(w, "", keys);
    w->showpanel(own);
    // This compares pointers: the screen's own table is installed, not a copy of it or a merge
    // with the defaults.
    EXPECT_EQ(platform::installed_key_table(w), keys);
    EXPECT_TRUE(w->IsShown()) << "showing a screen shows the window";
    EXPECT_EQ(w->shown_panel.get(), own);
    activate(w);
    guitest::send_key_event(WXK_ESCAPE, 0, own);
    EXPECT_EQ(pressed, 1);

    // Destroy deletes a child window at once, so own must not be used after this line.
    own->Destroy();
    auto* plain = new wxPanel(w);
    w->showpanel(plain);
    auto table = platform::installed_key_table(w);
    ASSERT_TRUE(table);
    EXPECT_EQ(table, w->accel_tbl);
    ASSERT_EQ(table->size(), 2u) << "Ctrl+H and F1 only";
    EXPECT_TRUE(table->matches(platform::kModCtrl, 'H'));
    EXPECT_TRUE(table->matches(platform::kModNone, WXK_F1));
    // Escape belonged to the first screen's table. That it no longer matches shows the defaults
    // replace the earlier table instead of adding to it.
    EXPECT_FALSE(table->matches(platform::kModNone, WXK_ESCAPE));
}

TEST_F(CoreGuiTest, F1SpeaksTheHelpOfTheShownScreen) {
    Mywin* w = make_window();
    // With no key table of its own, the screen gets F1 from the window's defaults.
    ScreenPanel* help = screen_with(w, "This is a test screen.", nullptr);
    w->showpanel(help);
    activate(w);
    guitest::send_key_event(WXK_F1, 0, help);
    ASSERT_EQ(speech->spoken().size(), 1u);
    EXPECT_EQ(speech->spoken()[0].text, "This is a test screen.");
    EXPECT_TRUE(speech->spoken()[0].interrupt);

    // A screen without help text, and a panel of another class.
    help->Destroy();
    w->showpanel(screen_with(w, "", nullptr));
    guitest::send_key_event(WXK_F1, 0, w->shown_panel.get());
    auto* plain = new wxPanel(w);
    // No local variable holds this screen, so it is reached through shown_panel, and that must
    // happen before showpanel points it at the plain panel.
    w->shown_panel->Destroy();
    w->showpanel(plain);
    guitest::send_key_event(WXK_F1, 0, plain);
    // kNoHelp answers both cases: a ScreenPanel whose help is empty, and a plain wxPanel, which
    // has no help member at all.
    EXPECT_EQ(speech->texts(), (std::vector<std::string>{"This is a test screen.", kNoHelp, kNoHelp}));
}

TEST_F(CoreGuiTest, CtrlHHidesAndTheMarkerBringsTheWindowBack) {
    Mywin* w = make_window();
    auto* t = new taskbar(w);
    g.taskbaricon = t;
    w->showpanel(screen_with(w, "", nullptr));
    activate(w);
    // A marker written while the window was visible is stale: the first
    // Ctrl+H deletes it, so the window does not come straight back.
    touch(core::marker_path(g.path));
    guitest::send_key_event('h', wxMOD_CONTROL, w->shown_panel.get());
    EXPECT_FALSE(fs::exists(core::marker_path(g.path)));
    // Ctrl+H leaves a running timer behind. The ASSERT guards the use of the pointer on the next
    // line.
    ASSERT_TRUE(w->mtimer);
    EXPECT_TRUE(w->mtimer->IsRunning());
    // A desktop without a tray installs no icon, and the window is then iconised instead of
    // hidden, so this is checked only where an icon exists.
    if (t->IsIconInstalled()) {
        EXPECT_FALSE(w->IsShown()) << "hidden to the tray";
    }

    // A second start while hidden: the marker is taken and the window shown.
    touch(core::marker_path(g.path));
    // The wait is for the file to vanish. The checks after it pump no more events, so the window
    // must be back by the time the marker's removal is noticed.
    EXPECT_TRUE(guitest::pump_until([&] { return !fs::exists(core::marker_path(g.path)); }, 5000));
    EXPECT_TRUE(w->IsShown());
    EXPECT_FALSE(w->IsIconized());
}

TEST_F(CoreGuiTest, CtrlHWithoutATrayKeepsTheWindowOnTheTaskbar) {
    // Unlike the test before, this one makes no taskbar object, so Ctrl+H has no tray icon to hide
    // behind.
    Mywin* w = make_window();
    w->showpanel(screen_with(w, "", nullptr));
    activate(w);
    guitest::send_key_event('h', wxMOD_CONTROL, w->shown_panel.get());
    ASSERT_TRUE(w->mtimer);
    EXPECT_TRUE(w->IsShown()) << "with no tray the window is iconised, never hidden";
    // A tray click (or a marker) brings it back: the handler restores it.
    touch(core::marker_path(g.path));
    EXPECT_TRUE(guitest::pump_until([&] { return !fs::exists(core::marker_path(g.path)); }, 5000));
    EXPECT_TRUE(w->IsShown());
}

TEST_F(CoreGuiTest, TrayClickRestoresTheHiddenWindow) {
    Mywin* w = make_window();
    auto* t = new taskbar(w);
    g.taskbaricon = t;
    w->showpanel(screen_with(w, "", nullptr));
    // Hidden directly and not with Ctrl+H, so no marker is involved and the click handler alone
    // must bring the window back.
    w->Hide();
    wxTaskBarIconEvent click(wxEVT_TASKBAR_LEFT_DOWN, t);
    // ProcessEvent runs the handler before it returns, so the checks need no pumping, and the test
    // works on a desktop without a tray.
    t->ProcessEvent(click);
    EXPECT_TRUE(w->IsShown());
    EXPECT_FALSE(w->IsMaximized()) << "a tray click restores the fitted size";
}

TEST_F(CoreGuiTest, MoreItemsSoundIsTheDefaultPacksHasmoreAtTheStartVolume) {
    // Set before the window is made, because the sound takes its volume at that moment: the plays
    // below still have 0.25 after g.volume becomes 0.9.
    g.volume = 0.25;
    Mywin* w = make_window();
    g.volume = 0.9;  // a later change counts only after the sound is remade
    ASSERT_TRUE(w->playmore.available());
    w->playmore.play();
    w->playmore.play();
    auto plays = audio->plays();
    ASSERT_EQ(plays.size(), 2u);
    // The recorded byte count equals the file's size, so the whole file was handed over from
    // memory.
    EXPECT_EQ(plays[0].bytes, fs::file_size(fs::path(QUELMO_SOURCE_DIR) / "sounds/packs/default/hasmore.ogg"));
    EXPECT_DOUBLE_EQ(plays[0].volume, 0.25);
    EXPECT_EQ(audio->stopped(), std::vector<platform::SoundHandle>{plays[0].handle})
        << "each use starts the sound again from the beginning";

    g.pack = "missing pack";
    // Changing g.pack alone does not touch the sound already made. Remaking it from a folder that
    // does not exist leaves it unavailable, and the play count stays at 2.
    w->remake_playmore();
    EXPECT_FALSE(w->playmore.available());
    w->playmore.play();  // plays nothing, fails nothing
    EXPECT_EQ(audio->plays().size(), 2u);
}

TEST_F(CoreGuiTest, AccountScreenListsTheAccountFiles) {
    // Only zed, Alice and bob may be listed. x.dat.pid contains ".dat" but does not end in it, and
    // folder.dat below has the right ending but is a directory.
    for (const char* name : {"zed.dat", "Alice.dat", "bob.dat", "quelmoforreddit.pid", "other.pid",
                             "notes.txt", "x.dat.pid"})
        touch(fs::path(g.path) / name);
    fs::create_directory(fs::path(g.path) / "folder.dat");
    // The names come without their ending and sorted; the files were made in the order zed, Alice,
    // bob.
    EXPECT_EQ(core::account_names(g.path), (std::vector<std::string>{"Alice", "bob", "zed"}));
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(core::account_names((tmp / "nowhere").string()).empty());

    Mywin* w = make_window();
    w->setup_login();
    ASSERT_TRUE(w->accountlist);
    EXPECT_TRUE(w->IsShown());
    ASSERT_EQ(w->accountlist->GetItemCount(), 3);
    EXPECT_EQ(w->accountlist->GetItemText(0), "Alice");
    EXPECT_EQ(w->accountlist->GetItemText(2), "zed");
    EXPECT_EQ(w->accountlist->GetFocusedItem(), 0);
    EXPECT_TRUE(w->accountlist->IsSelected(0));
    EXPECT_EQ(w->accountlist->GetColumnTitle(), "Accounts.");
    EXPECT_EQ(static_cast<ScreenPanel*>(w->panel)->help, core::kAccountScreenHelp);

    activate(w);
    EXPECT_TRUE(guitest::pump_until([&] {
        // FindFocus may give null until the window is active. The focus may also sit on an inner
        // window of the list, so a direct child counts as well.
        wxWindow* f = wxWindow::FindFocus();
        return f && (f == w->accountlist || f->GetParent() == w->accountlist);
    })) << "the focus starts in the account list";
    guitest::send_key_event(WXK_F1);
    EXPECT_EQ(speech->texts(), std::vector<std::string>{core::kAccountScreenHelp});

}

TEST_F(CoreGuiTest, EmptyAccountScreenStillOffersItsButtons) {
    Mywin* w = make_window();
    w->setup_login();
    EXPECT_EQ(w->accountlist->GetItemCount(), 0);
    // -1 means no selection: with no accounts there is no first row to select.
    EXPECT_EQ(w->accountlist->GetFirstSelected(), -1);
    std::vector<std::string> labels;
    // Children are listed in the order of their creation, which is also the default Tab order, so
    // swapping two buttons fails the comparison. The cast passes over whatever is not a button.
    for (wxWindow* c : w->panel->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(c)) labels.push_back(b->GetLabel().utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"Add Account.", "Open accounts folder.", "Exit."}));
}
