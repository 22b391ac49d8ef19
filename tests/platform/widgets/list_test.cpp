/*
 * Exercises the list widget in a real window, with simulated keys and mouse clicks, and compares
 * its own model, the events it sends and what the accessibility layer exposes. The fixture fills
 * four rows and records row events in vectors that the tests then read. A test that sends input
 * first calls show, since keys go to the focused control, and then waits with pump_until, since
 * input takes effect only while events are processed. The last two tests use the plain frame
 * fixture to check tab order and accessible names across several controls.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/filename.h>

#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_tree.h"
#include "platform/widgets/key_table.h"
#include "tests/platform/widgets/widget_fixture.h"

using platform::AccessibleList;
using platform::RowEvent;

namespace {

std::vector<std::string> texts(const AccessibleList& list) {
    std::vector<std::string> out;
    for (long i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i));
    return out;
}

std::string tag(const AccessibleList& list, long i) {
    auto p = list.GetItemDataAs<std::string>(i);
    return p ? *p : "<none>";
}

// Rows A to D are added before the window is shown, and each test decides when to call show.
// Handlers store the row index carried by the event, so later insertions do not alter what was
// recorded.
class ListTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        list = new AccessibleList(panel, "Post list.");
        sizer->Add(list, 1, wxEXPAND | wxALL, 5);
        // Each row's data repeats its text, so tag reveals whether the data moved along with its
        // row.
        for (const char* t : {"A", "B", "C", "D"}) list->Append(t, std::make_shared<std::string>(t));
        list->Bind(platform::EVT_ROW_FOCUSED, [this](RowEvent& e) { focused.push_back(e.GetIndex()); });
        list->Bind(platform::EVT_ROW_ACTIVATED, [this](RowEvent& e) { activated.push_back(e.GetIndex()); });
        list->Bind(platform::EVT_ROW_KEY_DOWN, [this](RowEvent& e) {
            const int k = e.GetKeyCode();
            // Pressing Ctrl+H also produces a key event for Ctrl itself, and such events would
            // clutter the expected key lists.
            if (k != WXK_CONTROL && k != WXK_SHIFT && k != WXK_ALT) keys.push_back(k);
            // Without Skip the key would count as handled and the list would not move on arrows.
            e.Skip();
        });
        list->Bind(platform::EVT_ROW_CONTEXT_MENU, [this](RowEvent& e) { menus.push_back(e.GetIndex()); });
        list->Bind(platform::EVT_ROW_SELECTED, [this](RowEvent& e) { selected.push_back(e.GetIndex()); });
    }

    AccessibleList* list = nullptr;
    std::vector<long> focused, activated, menus, selected;
    std::vector<int> keys;
};

TEST_F(ListTest, InsertDeleteAndItemDataFollowTheirRows) {
    // Starting from A B C D, X at 1 gives A X B C D. Index 99 then becomes 5, the current count,
    // and -4 becomes 0, which shifts the earlier rows down by one.
    EXPECT_EQ(list->InsertItem(1, "X", std::make_shared<std::string>("x")), 1);
    EXPECT_EQ(list->InsertItem(99, "Z"), 5);  // clamped to the end
    EXPECT_EQ(list->InsertItem(-4, "F", std::make_shared<std::string>("f")), 0);
    EXPECT_EQ(texts(*list), (std::vector<std::string>{"F", "A", "X", "B", "C", "D", "Z"}));
    EXPECT_EQ(tag(*list, 3), "B");
    EXPECT_EQ(tag(*list, 6), "<none>");

    EXPECT_TRUE(list->DeleteItem(1));
    // Seven rows became six with the deletion above, so 6 is now one past the end.
    EXPECT_FALSE(list->DeleteItem(6));
    EXPECT_FALSE(list->DeleteItem(-1));
    EXPECT_EQ(texts(*list), (std::vector<std::string>{"F", "X", "B", "C", "D", "Z"}));
    EXPECT_EQ(tag(*list, 2), "B");

    EXPECT_TRUE(list->SetItemText(2, "B2"));
    EXPECT_FALSE(list->SetItemText(6, "nothing"));
    EXPECT_TRUE(list->SetItemData(5, std::make_shared<std::string>("z")));
    EXPECT_EQ(list->GetItemText(2), "B2");
    EXPECT_EQ(tag(*list, 5), "z");
    // Reading beyond the end gives an empty text and null data instead of failing.
    EXPECT_EQ(list->GetItemText(17), "");
    EXPECT_EQ(list->GetItemData(17), nullptr);

    // The native view shows exactly the model's rows and texts.
    show(list);
    EXPECT_EQ(accessible_cell_names(list), (std::vector<std::string>{"F", "X", "B2", "C", "D", "Z"}));

    // A deleted row releases its data.
    std::weak_ptr<void> watch = list->GetItemData(5);
    // The weak pointer does not keep the data alive, so it expires only if the list held the last
    // reference.
    list->DeleteItem(5);
    EXPECT_TRUE(watch.expired());

    list->DeleteAllItems();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetFocusedItem(), -1);
    // A cleared list has to stay usable: the first row added afterwards is index 0 and can take
    // the focus.
    list->Append("again");
    list->Focus(0);
    EXPECT_EQ(list->GetFocusedItem(), 0);
    EXPECT_EQ(accessible_cell_names(list), (std::vector<std::string>{"again"}));
}

TEST_F(ListTest, FocusFollowsItsRowWhenRowsComeAndGo) {
    list->Focus(2);  // before the list is shown, as screens do when they build
    EXPECT_EQ(list->GetFocusedItem(), 2);
    show(list);
    guitest::pump();
    focused.clear();  // taking the focus may put the cursor on a row
    EXPECT_EQ(list->GetFocusedItem(), 2);
    EXPECT_EQ(list->GetFirstSelected(), 2);
    EXPECT_TRUE(list->IsSelected(2));

    // Inserting above the focused row moves C from index 2 to 3. The focus must stay with the row
    // and not with the number.
    list->InsertItem(0, "new top");
    EXPECT_EQ(list->GetFocusedItem(), 3);
    EXPECT_EQ(list->GetItemText(list->GetFocusedItem()), "C");

    // Removing "new top" and then A leaves B C D, with C at index 1.
    list->DeleteItem(0);
    list->DeleteItem(0);
    EXPECT_EQ(list->GetItemText(list->GetFocusedItem()), "C");
    list->DeleteItem(list->GetFocusedItem());  // the cursor goes to a neighbour
    // Either neighbour of C is accepted, as long as the focus is not lost.
    EXPECT_GE(list->GetFocusedItem(), 0);
    // Queued events are delivered first, otherwise a late focus report would escape the check
    // below.
    guitest::pump();

    // Programmatic changes are not reported as the user's.
    EXPECT_TRUE(focused.empty());
}

TEST_F(ListTest, ArrowsMoveTheFocusAndEnterActivates) {
    show(list);
    list->Focus(0);
    guitest::press(WXK_DOWN);
    ASSERT_TRUE(guitest::pump_until([&] { return list->GetFocusedItem() == 1; }));
    // The focus and selection events may arrive after the focus index has changed, so they get a
    // wait of their own.
    ASSERT_TRUE(guitest::pump_until([&] { return !focused.empty() && !selected.empty(); }));
    EXPECT_EQ(focused.back(), 1);
    EXPECT_EQ(selected.back(), 1);

    guitest::press(WXK_DOWN);
    // Enter must not be sent before the focus has reached row 2, or it could activate row 1.
    ASSERT_TRUE(guitest::pump_until([&] { return list->GetFocusedItem() == 2; }));
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return !activated.empty(); }));
    EXPECT_EQ(activated, std::vector<long>{2});
    EXPECT_EQ(list->GetFirstSelected(), 2);
}

TEST_F(ListTest, ScreenKeysComeBeforeTheListAndOtherKeysReachIt) {
    auto table = std::make_shared<platform::KeyTable>();
    int downs = 0, ctrl_h = 0;
    table->add(platform::kModNone, WXK_DOWN, [&] { ++downs; });
    table->add(platform::kModCtrl, 'h', [&] { ++ctrl_h; });
    // The table belongs to the frame and not to the list, yet it gets the keys before the focused
    // list does.
    platform::install_key_table(frame, table);
    show(list);
    list->Focus(0);

    guitest::press(WXK_DOWN);
    ASSERT_TRUE(guitest::pump_until([&] { return downs == 1; }));
    guitest::press('h', wxMOD_CONTROL);
    ASSERT_TRUE(guitest::pump_until([&] { return ctrl_h == 1; }));
    // The list never saw the table's keys.
    EXPECT_EQ(list->GetFocusedItem(), 0);
    EXPECT_TRUE(keys.empty());

    // Up and End are not in the table: the list gets them and moves.
    guitest::press(WXK_UP);
    // Up on row 0 has nowhere to go, and End then moves to row 3. Both must be recorded, in this
    // order and with nothing before them.
    guitest::press(WXK_END);
    ASSERT_TRUE(guitest::pump_until([&] { return list->GetFocusedItem() == 3; }));
    EXPECT_EQ(keys, (std::vector<int>{WXK_UP, WXK_END}));

    // A new screen's table replaces the old one.
    auto other = std::make_shared<platform::KeyTable>();
    int escapes = 0;
    other->add(platform::kModNone, WXK_ESCAPE, [&] { ++escapes; });
    platform::install_key_table(frame, other);
    guitest::press(WXK_ESCAPE);
    // Home is sent after Escape, so once it has moved the focus the Escape has been dealt with
    // too.
    guitest::press(WXK_HOME);
    ASSERT_TRUE(guitest::pump_until([&] { return list->GetFocusedItem() == 0; }));
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(downs, 1);
}

TEST_F(ListTest, KeyDownHandlerCanConsumeAKey) {
    // wxWidgets calls the handler bound last first, so this one runs before the fixture's recorder
    // and can keep Down from it.
    list->Bind(platform::EVT_ROW_KEY_DOWN, [](RowEvent& e) {
        if (e.GetKeyCode() != WXK_DOWN) e.Skip();  // swallow Down
    });
    show(list);
    list->Focus(1);
    guitest::press(WXK_DOWN);
    guitest::press(WXK_UP);
    // From row 1, a swallowed Down followed by Up ends on row 0. Had Down worked, the path would
    // be 1, 2, 1 and this wait would fail.
    ASSERT_TRUE(guitest::pump_until([&] { return list->GetFocusedItem() == 0; }));
    EXPECT_TRUE(keys.empty() || keys.back() == WXK_UP);
}

TEST_F(ListTest, MenuKeyAndShiftF10OpenTheContextMenuOfTheFocusedRow) {
    show(list);
    list->Focus(2);
    guitest::press(WXK_MENU);
    ASSERT_TRUE(guitest::pump_until([&] { return menus.size() == 1; }));
    // The focus moves between the two menu keys, so the second event must carry 3 and not a
    // remembered 2.
    guitest::press(WXK_DOWN);
    ASSERT_TRUE(guitest::pump_until([&] { return list->GetFocusedItem() == 3; }));
    guitest::press(WXK_F10, wxMOD_SHIFT);
    ASSERT_TRUE(guitest::pump_until([&] { return menus.size() == 2; }));
    EXPECT_EQ(menus, (std::vector<long>{2, 3}));
}

TEST_F(ListTest, RightClickFocusesTheRowAndOpensItsContextMenu) {
    show(list);
    // Starting on row 0 makes sure that a focus on row 2 later comes from the click.
    list->Focus(0);
    const wxRect r = list->GetItemRect(list->ItemAt(2));
    ASSERT_FALSE(r.IsEmpty());
    // Item rectangles are in the coordinates of the control's rows area.
    wxPoint at = list->GetMainWindow()->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    wxUIActionSimulator sim;
    // The simulator moves the real pointer, which is why the point was converted to screen
    // coordinates.
    sim.MouseMove(at);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(guitest::pump_until([&] { return !menus.empty(); }));
    // A second menu event from the same click would arrive here, before the count is checked.
    guitest::pump();
    EXPECT_EQ(menus, std::vector<long>{2});  // once, not also as the toolkit's own event
    EXPECT_EQ(list->GetFocusedItem(), 2);
}

TEST_F(ListTest, LongListsTakeInsertionsAnywhere) {
    list->DeleteAllItems();
    for (int i = 0; i < 10000; ++i) list->Append("row " + std::to_string(i), std::make_shared<int>(i));
    show(list);
    list->Focus(5000);
    // "middle" pushes "row 5000" to 5001, then "first" pushes both down once more, to 5001 and
    // 5002. The focus has to follow "row 5000" through both steps.
    list->InsertItem(5000, "middle");
    list->InsertItem(0, "first");
    EXPECT_EQ(list->GetItemCount(), 10002);
    EXPECT_EQ(list->GetItemText(5001), "middle");
    EXPECT_EQ(*list->GetItemDataAs<int>(5002), 5000);
    EXPECT_EQ(list->GetItemText(list->GetFocusedItem()), "row 5000");
    // This leaves 10001 rows, so the last one, "row 9999", sits at index 10000.
    list->DeleteItem(5001);
    EXPECT_EQ(list->GetItemText(5001), "row 5000");
    EXPECT_EQ(*list->GetItemDataAs<int>(10000), 9999);
}

// The column header is no focus stop: from a list or a tree, Shift+Tab goes to
// the control before it and Tab to the one after, also after the column's
// title changed.
TEST_F(FrameTest, TabAndShiftTabGoPastTheColumnHeader) {
    // Tab order among siblings follows creation order, so the order of these four lines fixes the
    // neighbours expected in the cases below.
    auto* before = new wxTextCtrl(panel, wxID_ANY, "before");
    auto* list = new AccessibleList(panel, "Post list.");
    auto* tree = new platform::AccessibleTree(panel, "Comments.");
    auto* after = new wxTextCtrl(panel, wxID_ANY, "after");
    sizer->Add(before, 0, wxALL, 5);
    sizer->Add(list, 1, wxEXPAND | wxALL, 5);
    sizer->Add(tree, 1, wxEXPAND | wxALL, 5);
    sizer->Add(after, 0, wxALL, 5);
    list->Append("first post");
    list->Append("second post");
    tree->SetNamer([](const platform::ItemData&) { return std::string("a comment"); });
    tree->AppendItem(tree->GetRootItem(), std::make_shared<int>(1));

    struct Case {
        const char* what;
        wxWindow* view;
        wxWindow* previous;
        wxWindow* next;
        std::function<void()> retitle;
    };
    const std::vector<Case> cases = {
        {"list", list, before, tree, [&] { list->SetColumnTitle("Inbox."); }},
        {"tree", tree, list, after, [&] { tree->SetColumnTitle("Replies."); }},
    };
    show(before);
    for (const Case& c : cases) {
        // Round 0 runs with the original title and round 1 after retitle, in case a new title
        // makes the header focusable again.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(c.what) + (round ? " after a new title" : ""));
            c.view->SetFocus();
            ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == c.view; }));
            guitest::press(WXK_TAB, wxMOD_SHIFT);
            EXPECT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == c.previous; }, 3000))
                << "Shift+Tab stopped on the header";
            // The focus is set afresh so that a failed Shift+Tab does not spoil the check of Tab.
            c.view->SetFocus();
            ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == c.view; }));
            guitest::press(WXK_TAB);
            EXPECT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == c.next; }, 3000));
            // Coming back with Shift+Tab from the next control lands in the view.
            guitest::press(WXK_TAB, wxMOD_SHIFT);
            EXPECT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == c.view; }, 3000));
            c.retitle();
        }
    }
}

TEST_F(FrameTest, AccessibleNamesReachTheAccessibilityLayer) {
    auto* list = new AccessibleList(panel, "Home.");
    auto* multi = new wxTextCtrl(panel, wxID_ANY, "body", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY);
    auto* single = new wxTextCtrl(panel, wxID_ANY, "");
    sizer->Add(list, 1, wxEXPAND);
    sizer->Add(multi, 1, wxEXPAND);
    sizer->Add(single, 1, wxEXPAND);
    // The name given to the constructor serves as both the accessible name and the column title.
    EXPECT_EQ(platform::get_accessible_name(list), "Home.");
    EXPECT_EQ(list->GetColumnTitle(), "Home.");

    list->SetAccessibleName("Stream.");
    platform::set_accessible_name(multi, "Post text.");
    // The accented letter checks that UTF-8 text survives being set and read back.
    platform::set_accessible_name(single, "Título.");
    EXPECT_EQ(platform::get_accessible_name(list), "Stream.");
    EXPECT_EQ(platform::get_accessible_name(multi), "Post text.");
    EXPECT_EQ(platform::get_accessible_name(single), "Título.");
    EXPECT_EQ(multi->GetName(), "Post text.");
    // The name sits on the widget that takes the focus.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(list->GtkGetTreeView())), "Stream.");
    // A multi-line text control is a scrolled window around the text view, and a screen reader
    // reads the name of the inner widget that has the focus.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(multi->GetConnectWidget())), "Post text.");

    // The screenshot helper writes a picture of the window.
    show(list);
    const std::string png = wxFileName::CreateTempFileName("widgets").utf8_string() + ".png";
    ASSERT_TRUE(guitest::save_screenshot(frame, png));
    // The size only shows that something was written, and the picture's content is not compared.
    EXPECT_GT(wxFileName::GetSize(wxString::FromUTF8(png)), 100u);
    wxRemoveFile(wxString::FromUTF8(png));
}

}  // namespace
