// The home screen: its lists, keys, the way back to it, and the inbox row's
// count.
#include "tests/home/gui/home_fixture.h"

#include <thread>

#include <wx/timer.h>

#include "core/wxg.h"
#include "platform/widgets/key_table.h"
#include "tools/fake-reddit/data.h"

namespace {

TEST_F(HomeGuiTest, ShowsTheLayoutAndAnEmptyStreamWithTheHomeListFocused) {
    Mywin* w = open_home();
    activate(w);
    ASSERT_NE(w->homepanel, nullptr);
    EXPECT_EQ(rows(w->homelist), core::default_homelist());
    EXPECT_EQ(w->homelist->GetColumnTitle(), "Home.");
    EXPECT_EQ(w->stream->GetColumnTitle(), "Stream.");
    EXPECT_EQ(w->stream->GetItemCount(), 0);
    EXPECT_EQ(w->homelist->GetFocusedItem(), 0);
    EXPECT_TRUE(w->homelist->IsSelected(0));
    // The focus may sit on the list or on a child window of it, since the list control can hand
    // the keyboard focus to an inner window.
    EXPECT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == w->homelist ||
                                                 (wxWindow::FindFocus() && wxWindow::FindFocus()->GetParent() == w->homelist); }));
    EXPECT_EQ(w->shown_panel.get(), w->homepanel);
    ASSERT_NE(w->timer, nullptr);
    EXPECT_FALSE(w->timer->IsRunning());

    // Twelve keys: Alt+1..0, Ctrl+H, F1.
    auto keys = platform::installed_key_table(w);
    ASSERT_TRUE(keys);
    // Ten digits and the two keys checked below make 12, so the size leaves no room for a stray
    // key.
    EXPECT_EQ(keys->size(), 12u);
    for (int d : {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}) EXPECT_TRUE(keys->matches(platform::kModAlt, d));
    EXPECT_TRUE(keys->matches(platform::kModCtrl, 'H'));
    EXPECT_TRUE(keys->matches(platform::kModNone, WXK_F1));

    guitest::press(WXK_F1);
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    // A result of 0 from rfind with position 0 means "starts with". Only the opening of the help
    // text is fixed, so the rest can be reworded freely.
    EXPECT_EQ(speech->texts().back().rfind("This is the home screen. Use your up and down arrow keys", 0), 0u);
}

TEST_F(HomeGuiTest, AnEmptyLayoutStillHasLogout) {
    // open_home reads an empty list as a request for the default layout, so the shortest layout a
    // test can pass has one entry.
    Mywin* w = open_home({"Logout."});
    EXPECT_EQ(rows(w->homelist), (std::vector<std::string>{"Logout."}));
    EXPECT_EQ(w->homelist->GetFocusedItem(), 0);
}

TEST_F(HomeGuiTest, GohomeDestroysTheScreenLeftAndRestoresKeysAndFocus) {
    Mywin* w = open_home();
    activate(w);
    // Row 3 is used because row 0 has the focus at the start; a return to row 0 would look the
    // same as a reset.
    w->homelist->Focus(3);
    auto home_keys = platform::installed_key_table(w);
    w->hide_home();
    auto* other = new ScreenPanel(w);
    // The new screen has to be in w->panel before it is shown, because gohome and the next screen
    // change find the screen to remove through the window.
    w->panel = other;
    w->showpanel(other);
    EXPECT_NE(platform::installed_key_table(w), home_keys);

    // The weak reference turns null when the window is destroyed, so it can still be asked after
    // the panel itself is gone.
    wxWeakRef<wxWindow> gone(other);
    w->gohome();
    guitest::pump();
    ASSERT_TRUE(gone) << "the screen left stays while the screen reader reads the home list";
    EXPECT_FALSE(gone->IsShown());
    EXPECT_TRUE(w->homepanel->IsShown());
    EXPECT_EQ(platform::installed_key_table(w), home_keys);
    EXPECT_EQ(w->homelist->GetFocusedItem(), 3);

    // The next screen change takes it away.
    w->hide_home();
    auto* next = new ScreenPanel(w);
    w->panel = next;
    w->showpanel(next);
    guitest::pump();
    EXPECT_FALSE(gone) << "the screen left is destroyed at the next screen change";
}

TEST_F(HomeGuiTest, InboxRowShowsTheUnreadCount) {
    auto& world = server->world();
    // The fifth entry is the inbox, whatever the others are.
    Mywin* w = open_home({"My Profile.", "Friends.", "Drafts.", "Redditors.", "Inbox.", "Logout."});
    const int unread = world.unread_count();
    // A count of zero is shown as plain "Inbox", so the numbered form needs at least one unread
    // message.
    ASSERT_GT(unread, 0);
    // The refresh runs off the GUI thread. After the join the count has been fetched, but the row
    // changes only when the GUI thread handles the queued update, hence the pump_until below.
    std::thread([w] { w->refresh_inbox(); }).join();
    // The row's count stops at 100: 130 unread messages would read "Inbox, 100".
    const std::string expected = "Inbox, " + std::to_string(std::min(unread, 100));
    ASSERT_TRUE(guitest::pump_until([&] { return w->homelist->GetItemText(4) == expected; }))
        << w->homelist->GetItemText(4);
    EXPECT_EQ(g.homelist[4], "Inbox.") << "the layout keeps its own text";
    EXPECT_EQ(w->homelist->GetItemText(0), "My Profile.");

    world.mark_all_read();
    w->gohomefrominbox();  // returns at once; the count follows
    ASSERT_TRUE(guitest::pump_until([&] { return w->homelist->GetItemText(4) == "Inbox"; }))
        << w->homelist->GetItemText(4);
}

TEST_F(HomeGuiTest, ALayoutWithoutInboxChangesNoRow) {
    Mywin* w = open_home({"Friends.", "Logout."});
    // After the join, any row change would already be in the queue, so one pump is enough to show
    // that there is none.
    std::thread([w] { w->refresh_inbox(); }).join();
    guitest::pump();
    EXPECT_EQ(rows(w->homelist), (std::vector<std::string>{"Friends.", "Logout."}));
}

TEST_F(HomeGuiTest, ACountArrivingAfterTheHomeScreenIsGoneIsDropped) {
    Mywin* w = open_home();
    // Nothing may pump between this join and the Destroy below, or the change would reach the row
    // while it still exists.
    std::thread([w] { w->refresh_inbox(); }).join();  // the row change is queued
    w->homepanel->Destroy();
    guitest::pump();  // the queued change finds no home screen: no crash
    // The list pointers must be null by now, as late callers have only these to tell that the
    // screen is gone.
    EXPECT_EQ(w->homelist, nullptr);
    EXPECT_EQ(w->stream, nullptr);
    std::thread([w] { w->refresh_inbox(); }).join();  // nothing to count for
    guitest::pump();
}

}  // namespace
