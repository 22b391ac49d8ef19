// The sound preview: opened from the home list, it plays each of the seven
// sounds of the chosen pack on Enter, has no Escape key, and "Close." returns
// to the home list.
#include "tests/home/gui/home_fixture.h"

#include <wx/button.h>

#include "core/wxg.h"
#include "platform/widgets/key_table.h"

namespace {

using guitest::focus_in;

// Most steps go through real key presses, so the test covers the path from Enter on a focused row
// to a play call. The screen itself is opened by calling run_reddit with the entry's text.
TEST_F(HomeGuiTest, LearnSoundsPlaysTheSevenSoundsOfThePack) {
    Mywin* w = open_home({"Learn Sounds.", "Logout."});
    activate(w);
    g.pack = "default";
    w->run_reddit(std::string("Learn Sounds."));
    ASSERT_NE(w->soundslist, nullptr);
    EXPECT_FALSE(w->homepanel->IsShown());
    EXPECT_EQ(rows(w->soundslist), (std::vector<std::string>{"Misspelling", "clear vote", "up vote", "down vote",
                                                              "new comment", "new message", "new submission"}));
    EXPECT_EQ(w->soundslist->GetColumnTitle(), "Sounds.");
    EXPECT_EQ(w->soundslist->GetFocusedItem(), 0);
    EXPECT_TRUE(w->soundslist->IsSelected(0));
    ASSERT_TRUE(guitest::pump_until([&] { return focus_in(w->soundslist); }));

    // With file checking on, the recorded handle tells a found file from an absent one: non-zero
    // for the default pack's sounds, 0 for the pack without files at the end.
    audio->set_check_files(true);
    audio->clear();
    // The wait for row + 1 files keeps the presses in step: row 0 waits for one file, row 6 for
    // seven. Without it a late play could be recorded under the next row.
    for (long row = 0; row < 7; ++row) {
        w->soundslist->Focus(row);
        guitest::pump();
        guitest::press(WXK_RETURN);
        ASSERT_TRUE(guitest::pump_until([&] { return audio->files().size() == static_cast<std::size_t>(row + 1); }))
            << "row " << row;
    }
    // These follow the row order, not the row texts: row 2, "up vote", plays upvote.ogg.
    const std::vector<std::string> names = {"badword",     "clearvote",   "upvote",        "downvote",
                                            "new_comment", "new_message", "new_submission"};
    const auto plays = audio->plays();
    ASSERT_EQ(plays.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(plays[i].path, "sounds/packs/default/" + names[i] + ".ogg");
        EXPECT_NE(plays[i].handle, 0u) << "the pack has the file " << names[i];
    }

    // The pack is read at each press; a pack without the file plays nothing
    // and the screen stays usable.
    g.pack = "missing_pack";
    // The seven earlier plays are dropped, so that index 0 below is the play of this press.
    audio->clear();
    w->soundslist->Focus(2);
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return !audio->plays().empty(); }));
    EXPECT_EQ(audio->plays()[0].path, "sounds/packs/missing_pack/upvote.ogg");
    EXPECT_EQ(audio->plays()[0].handle, 0u);
    EXPECT_NE(w->soundslist, nullptr);
}

TEST_F(HomeGuiTest, LearnSoundsHasNoEscapeAndClosesToTheHomeList) {
    Mywin* w = open_home({"My Profile.", "Learn Sounds.", "Logout."});
    activate(w);
    w->homelist->Focus(1);
    w->run_reddit(std::string("Learn Sounds."));
    ASSERT_NE(w->soundslist, nullptr);
    auto keys = platform::installed_key_table(w);
    ASSERT_TRUE(keys);
    EXPECT_FALSE(keys->matches(platform::kModNone, WXK_ESCAPE));
    EXPECT_TRUE(keys->matches(platform::kModCtrl, 'H'));

    // No change is expected here, so there is no condition to wait for and the events are simply
    // pumped once.
    guitest::press(WXK_ESCAPE);
    guitest::pump();
    EXPECT_NE(w->soundslist, nullptr) << "Escape leaves the screen open";

    guitest::press(WXK_F1);
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(),
              "this is the learn sounds screen. Press enter on a sound in the list to hear its sound. to go back, go "
              "to the bottom of the list.");

    wxButton* close = nullptr;
    // The button is looked up by its label among the list's sibling windows.
    for (wxWindow* c : w->soundslist->GetParent()->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel() == "Close.") close = b;
    ASSERT_NE(close, nullptr);
    close->SetFocus();
    guitest::pump();
    guitest::press(WXK_SPACE);
    ASSERT_TRUE(guitest::pump_until([&] { return w->soundslist == nullptr; }));
    EXPECT_TRUE(w->homepanel->IsShown());
    EXPECT_TRUE(guitest::pump_until([&] { return focus_in(w->homelist); }));
    // Row 1 was focused before the screen opened, so this shows that the home list keeps its
    // place.
    EXPECT_EQ(w->homelist->GetFocusedItem(), 1);
}

}  // namespace
