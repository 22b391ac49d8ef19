/*
 * Drives key tables and popup menus through their public calls and compares what ran or was
 * returned with fixed lists. A table is filled with add, asked with matches, run with dispatch,
 * and tied to a frame by install_key_table, after which key events sent to that frame reach it.
 * The menu tests answer popup_menu either through a chooser function, which has to be cleared
 * again afterwards, or with real keys sent to a real menu.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "platform/widgets/key_table.h"
#include "platform/widgets/popup_menu.h"
#include "tests/support/gui_test.h"

using platform::KeyTable;

namespace {

TEST(KeyTable, MatchesExactModifiersAndLettersInEitherCase) {
    std::vector<std::string> ran;
    KeyTable t;
    t.add(platform::kModCtrl, 104, [&] { ran.push_back("ctrl+h"); })  // 104 is 'h'
        .add(platform::kModNone, WXK_F1, [&] { ran.push_back("f1"); })
        .add(platform::kModAlt, '1', [&] { ran.push_back("alt+1"); })
        .add(platform::kModCtrl | platform::kModShift, WXK_UP, [&] { ran.push_back("ctrl+shift+up"); })
        .add(platform::kModNone, WXK_F1, [&] { ran.push_back("second f1"); });

    struct Case {
        int mods, key;
        bool matched;
    } cases[] = {
        {wxMOD_CONTROL, 'H', true},           // the key event's upper case
        {wxMOD_CONTROL, 'h', true},
        {wxMOD_CONTROL | wxMOD_SHIFT, 'H', false},
        {wxMOD_NONE, 'H', false},
        {wxMOD_NONE, WXK_F1, true},           // the first of two entries wins
        {wxMOD_SHIFT, WXK_F1, false},
        {wxMOD_ALT, '1', true},
        {wxMOD_ALT, '2', false},
        {wxMOD_CONTROL | wxMOD_SHIFT, WXK_UP, true},
        {wxMOD_CONTROL, WXK_UP, false},
        {wxMOD_META | wxMOD_CONTROL, 'H', false},  // another modifier held
    };
    // Both calls are made for each case, yet ran must end with five entries for the five true
    // cases. If matches ran handlers as well, there would be ten.
    for (const auto& c : cases) {
        EXPECT_EQ(t.matches(c.mods, c.key), c.matched) << c.mods << " " << c.key;
        EXPECT_EQ(t.dispatch(c.mods, c.key), c.matched) << c.mods << " " << c.key;
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"ctrl+h", "ctrl+h", "f1", "alt+1", "ctrl+shift+up"}));

    // The event overload has to take key and modifiers from the event itself, so the fields are
    // filled by hand as for Ctrl+H.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = 'H';
    key.m_controlDown = true;
    EXPECT_TRUE(t.dispatch(key));
    EXPECT_EQ(ran.back(), "ctrl+h");
}

TEST(KeyTable, HandlerMayReplaceTheInstalledTable) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keys");
    auto first = std::make_shared<KeyTable>();
    auto second = std::make_shared<KeyTable>();
    int second_ran = 0;
    // After these two statements neither the frame nor the local pointer holds the first table, so
    // the dispatching code has to keep the handler alive until it returns.
    first->add(platform::kModNone, WXK_ESCAPE, [&] {
        platform::install_key_table(frame, second);
        first.reset();  // the running handler outlives its table
    });
    second->add(platform::kModNone, WXK_ESCAPE, [&] { ++second_ran; });
    platform::install_key_table(frame, first);

    auto send = [&] {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(frame);
        return frame->GetEventHandler()->ProcessEvent(key);
    };
    // The first Escape only swaps the tables and the second one runs the new handler. A count of 2
    // would mean that the swapping key was also offered to the new table.
    EXPECT_TRUE(send());
    EXPECT_EQ(platform::installed_key_table(frame), second);
    EXPECT_TRUE(send());
    EXPECT_EQ(second_ran, 1);

    platform::install_key_table(frame, nullptr);
    EXPECT_FALSE(send());  // no table: the key goes on

    // Destroy only queues the deletion of a top-level window, so the events must be pumped before
    // checking that its table is gone.
    frame->Destroy();
    guitest::pump();
    EXPECT_EQ(platform::installed_key_table(frame), nullptr);
}

TEST(PopupMenu, BuildsFixedIdsAndTestsCanAnswerIt) {
    const std::vector<platform::MenuEntry> entries{
        {101, "Open.", true}, {platform::kMenuSeparator, "", true}, {102, "Delete.", false}};
    auto menu = platform::build_menu(entries);
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 101);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Open.");
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());
    EXPECT_FALSE(menu->IsEnabled(102));

    std::vector<int> seen;
    // Returning 102, the disabled entry, shows that popup_menu passes the chooser's answer on
    // without checking it against the entry's state.
    platform::set_menu_chooser([&](wxWindow*, const std::vector<platform::MenuEntry>& e) {
        for (const auto& x : e) seen.push_back(x.id);
        return 102;
    });
    EXPECT_EQ(platform::popup_menu(nullptr, entries), 102);
    EXPECT_EQ(seen, (std::vector<int>{101, platform::kMenuSeparator, 102}));
    // The chooser outlives this test unless cleared, and it refers to the local vector seen.
    platform::set_menu_chooser({});
    EXPECT_EQ(platform::popup_menu(nullptr, entries), platform::kMenuNone);
}

TEST(PopupMenu, RealMenuReturnsTheChosenIdOrNoneWhenDismissed) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menu", wxDefaultPosition, wxSize(300, 200));
    ASSERT_TRUE(guitest::activate(frame));
    const std::vector<platform::MenuEntry> entries{{201, "First.", true}, {202, "Second.", true}};

    // The menu is modal: answer it with keys once it is up.
    std::vector<int> pending;
    frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        // CallAfter delays the keys until the menu is up, because popup_menu does not return
        // before it is answered.
        frame->CallAfter([&] {
            for (int k : pending) guitest::send_key(k);
        });
        e.Skip();
    });
    auto answer = [&](std::vector<int> keys) {
        pending = std::move(keys);
        return platform::popup_menu(frame, entries, 10, 10);
    };
    // The menu opens with nothing highlighted: the first Down reaches 201, the second 202.
    EXPECT_EQ(answer({WXK_DOWN, WXK_DOWN, WXK_RETURN}), 202);
    EXPECT_EQ(answer({WXK_ESCAPE}), platform::kMenuNone);
    frame->Destroy();
    guitest::pump();
}

}  // namespace
