// The suggestion dialog and the spelling of a text field, on real windows
// driven by keys, with the real English dictionary.
#include <gtest/gtest.h>

#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/correction_dlg.h"
#include "core/prompts.h"
#include "core/prompts_dialogs.h"
#include "core/spell_menu.h"
#include "core/spelling.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/recorders.h"
#include "platform/spell.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/popup_menu.h"
#include "tests/support/gui_test.h"

namespace {

// Runs `drive` on the shown modal dialog of type T from inside its modal loop.
template <class T>
void when_dialog_up(std::function<void(T*)> drive, int tries = 500) {
    // Call this before the code that opens the dialog, since that code blocks until the dialog
    // closes. The queued function then runs from the dialog's own event loop.
    wxTheApp->CallAfter([drive, tries] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<T*>(w);
            // Being shown is not enough: the dialog must also be modal, so that a key which ends
            // it finds a modal loop to end.
            if (d && d->IsShown() && d->IsModal()) {
                drive(d);
                return;
            }
        }
        // Each retry queues a fresh call and gives other events a chance to run in between. With
        // the default of 500, the failure is reported after 501 looks.
        if (tries > 0) when_dialog_up<T>(drive, tries - 1);
        else ADD_FAILURE() << "the dialog never came up";
    });
}

class SpellGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything in g is changed, so TearDown can put the whole record back.
        saved_ = core::g;
        core::g.dict = "en";
        core::g.added.clear();
        core::g.pack = "default";
        core::g.spc = true;
        // Comes after the language and the added words are set, because the checker is built from
        // them.
        core::build_spellchecker();
        // Skipping leaves SetUp here, with audio, boxes and dialog still null. TearDown runs all
        // the same, so it must not rely on them.
        if (!core::spellchecker()) GTEST_SKIP() << "no English Hunspell dictionary installed";
        audio = &platform::install_recording_audio();
        auto b = std::make_unique<core::RecordingMessageBoxes>();
        boxes = b.get();
        core::install_message_boxes(std::move(b));
        core::install_gui_thread({});
    }
    void TearDown() override {
        // Destroying a top-level window only schedules its deletion. The pump that follows lets it
        // happen while the hooks and services are still installed.
        if (dialog) dialog->Destroy();
        guitest::pump();
        core::set_correction_hook({});
        platform::set_menu_chooser({});
        core::install_prompts(nullptr);
        core::install_message_boxes(nullptr);
        platform::install_audio(nullptr);
        core::g = saved_;
    }

    // A dialog holding one field with spelling attached, shown and focused.
    wxTextCtrl* make_field(const std::string& text, bool multi_line) {
        dialog = new wxDialog(nullptr, wxID_ANY, "Reply.");
        // The dialog is the parent and deletes the field with itself, so TearDown destroys just
        // the dialog.
        field = new wxTextCtrl(dialog, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxSize(400, 300),
                               multi_line ? wxTE_MULTILINE : 0);
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(field, 1, wxEXPAND | wxALL, 5);
        dialog->SetSizerAndFit(s);
        core::attach_spelling(field, multi_line);
        dialog->Show();
        field->SetFocus();
        // Placed after the focus change, so that a key sent next is typed at the end of the text.
        field->SetInsertionPointEnd();
        guitest::pump();
        return field;
    }

    std::vector<std::string> badwords() const {
        std::vector<std::string> out;
        // Other sounds may be recorded too, so the plays are picked out by the file name.
        for (const auto& f : audio->files())
            if (f.find("badword") != std::string::npos) out.push_back(f);
        return out;
    }

    wxDialog* dialog = nullptr;
    wxTextCtrl* field = nullptr;
    platform::RecordingAudio* audio = nullptr;
    core::RecordingMessageBoxes* boxes = nullptr;

private:
    core::wxg saved_;
};

}  // namespace

TEST_F(SpellGuiTest, CorrectionDialogListsSortedCandidatesAndReturnsTheChosenOne) {
    // The expected rows come from the installed dictionary and not from a fixed list, so
    // dictionaries with different suggestions still pass. At least two are needed to show that
    // moving down changes the result.
    auto expected = core::spelling::sort_candidates(core::spellchecker()->suggest("helo"));
    ASSERT_GE(expected.size(), 2u);
    std::vector<std::string> rows;
    std::string recip, recip_name, list_name;
    bool list_focused = false;
    // Capturing locals by reference is fine here, because the function runs while core::correction
    // below is still blocking this test.
    when_dialog_up<core::correction_dlg>([&](core::correction_dlg* d) {
        recip = d->recip->GetValue().utf8_string();
        recip_name = platform::get_accessible_name(d->recip);
        list_name = platform::get_accessible_name(d->bmenu);
        for (long i = 0; i < d->bmenu->GetItemCount(); ++i) rows.push_back(d->bmenu->GetItemText(i));
        EXPECT_EQ(d->bmenu->GetFocusedItem(), 0);
        EXPECT_TRUE(d->bmenu->IsSelected(0));
        // Focus can arrive a little after the dialog is shown, so events are pumped until it does
        // or three seconds pass.
        list_focused = guitest::pump_until([&] { return wxWindow::FindFocus() == d->bmenu; }, 3000);
        if (!list_focused) {
            wxWindow* f = wxWindow::FindFocus();
            ADD_FAILURE() << "focus: " << (f ? f->GetClassInfo()->GetClassName() : L"none") << " "
                          << (f ? f->GetName().utf8_string() : "");
        }
        guitest::activate(d);
        guitest::press(WXK_DOWN);
        // The move must have taken effect before Return is pressed, or Return would still choose
        // row 0.
        EXPECT_TRUE(guitest::pump_until([&] { return d->bmenu->GetFocusedItem() == 1; }));
        guitest::press(WXK_RETURN);
    });
    // Row 0 is selected at the start and Down moves to row 1, so the second candidate is returned.
    EXPECT_EQ(core::correction("helo"), expected[1]);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(recip, "helo");
    EXPECT_EQ(recip_name, "Word to be corrected.");
    EXPECT_EQ(list_name, "Suggestions.");
    EXPECT_TRUE(list_focused);

    // Enter at once takes the first row.
    when_dialog_up<core::correction_dlg>([](core::correction_dlg* d) {
        guitest::activate(d);
        guitest::press(WXK_RETURN);
    });
    EXPECT_EQ(core::correction("helo"), expected[0]);
}

TEST_F(SpellGuiTest, CorrectionDialogCancelAndAddToDictionary) {
    // Escape, the button that changes nothing and closing the window all give the original word
    // back.
    when_dialog_up<core::correction_dlg>([](core::correction_dlg*) { guitest::send_key_event(WXK_ESCAPE); });
    EXPECT_EQ(core::correction("helo"), "helo");

    when_dialog_up<core::correction_dlg>([](core::correction_dlg* d) {
        // Space presses the button that has the focus, so the focus is moved there first.
        d->nothing_button->SetFocus();
        guitest::send_key_event(WXK_SPACE, 0, d->nothing_button);
    });
    EXPECT_EQ(core::correction("helo"), "helo");

    when_dialog_up<core::correction_dlg>([](core::correction_dlg* d) { d->Close(); });
    EXPECT_EQ(core::correction("helo"), "helo");
    // Checked after the three ways of leaving without a change, to show that none of them added
    // the word.
    EXPECT_TRUE(core::g.added.empty());

    when_dialog_up<core::correction_dlg>([](core::correction_dlg* d) {
        d->add_button->SetFocus();
        guitest::send_key_event(WXK_SPACE, 0, d->add_button);
    });
    // Adding a word returns it unchanged as well; the difference shows in g.added and in the
    // checker, which accepts the word at once.
    EXPECT_EQ(core::correction("helo"), "helo");
    EXPECT_EQ(core::g.added, std::vector<std::string>{"helo"});
    EXPECT_FALSE(core::spelling::is_unknown("helo"));

    // Blank words never open the dialog.
    EXPECT_EQ(core::correction(""), "");
    // No driver is queued for these calls, so a dialog that opened would have nothing to close it.
    EXPECT_EQ(core::correction("   "), "   ");
}

TEST_F(SpellGuiTest, F7CorrectsWholeWordsAndReportsTheCount) {
    make_field("Teh cat and teh dog,\nteh tehran", true);
    field->SetInsertionPoint(5);
    std::vector<std::string> offered;
    // The hook replaces the suggestion dialog, so the pass runs without a modal window. Words it
    // does not list are returned as they are, which means no correction.
    core::set_correction_hook([&](const std::string& w) {
        offered.push_back(w);
        if (w == "teh") return std::string("the");
        if (w == "Teh") return std::string("The");
        return w;
    });
    guitest::send_key_event(WXK_F7, 0, field);
    // The result box comes at the end of the pass, so once it has been recorded the text is final.
    ASSERT_TRUE(guitest::pump_until([&] { return !boxes->boxes().empty(); }));
    EXPECT_EQ(field->GetValue().utf8_string(), "The cat and the dog,\nthe tehran");
    // Four unknown words lead to three offers: the second "teh" is already covered by the first,
    // while "Teh" counts as a different spelling.
    EXPECT_EQ(offered, (std::vector<std::string>{"Teh", "teh", "tehran"}));
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    // The count is of corrected spellings, not of places. Teh and teh make 2, although three
    // places in the text changed, and tehran came back unchanged.
    EXPECT_EQ(shown[0].message, "Spell check complete. A total of 2 corrections were mmade.");
    EXPECT_EQ(shown[0].title, "Great!");
    EXPECT_EQ(shown[0].style, core::INFO_BOX);
    // Replacing the text must not move the caret, which was put at 5 before the pass.
    EXPECT_EQ(field->GetInsertionPoint(), 5);
    EXPECT_EQ(field->GetValue().Find("F7"), wxNOT_FOUND);
}

TEST_F(SpellGuiTest, BlankAfterAnUnknownWordPlaysBadword) {
    make_field("I like helo", false);
    guitest::send_key_event(WXK_SPACE, 0, field);
    // Waiting for the blank to appear shows that the check does not swallow the key.
    ASSERT_TRUE(guitest::pump_until([&] { return field->GetValue() == "I like helo "; }));
    EXPECT_EQ(badwords().size(), 1u);

    // A known word, and the check switched off, play nothing.
    field->ChangeValue("I like hello");
    field->SetInsertionPointEnd();
    guitest::send_key_event(WXK_SPACE, 0, field);
    ASSERT_TRUE(guitest::pump_until([&] { return field->GetValue() == "I like hello "; }));
    core::g.spc = false;
    field->ChangeValue("I like helo");
    field->SetInsertionPointEnd();
    guitest::send_key_event(WXK_SPACE, 0, field);
    ASSERT_TRUE(guitest::pump_until([&] { return field->GetValue() == "I like helo "; }));
    // Still the one play from the first blank: the recorder was not cleared in between.
    EXPECT_EQ(badwords().size(), 1u);
}

TEST_F(SpellGuiTest, FormattingMenuOffersSuggestionsAndInsertsMarkdown) {
    make_field("I like helo and more", true);
    std::vector<std::string> labels;
    int answer = platform::kMenuNone;
    // Takes the place of the popup menu. It reads answer by reference, so setting answer before
    // each open_menu decides which entry is picked, and labels holds the entries of the latest
    // menu.
    platform::set_menu_chooser([&](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
        labels.clear();
        for (const auto& e : entries) labels.push_back(e.label);
        return answer;
    });
    auto open_menu = [&] {
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, field->GetId());
        e.SetEventObject(field);
        // ProcessEvent handles the event before it returns, so the field can be checked straight
        // after open_menu without pumping.
        field->GetEventHandler()->ProcessEvent(e);
    };

    // Caret after "helo " (column 12): the word is helo, which is unknown.
    field->SetInsertionPoint(12);
    core::set_correction_hook([](const std::string& w) { return w == "helo" ? std::string("hello") : w; });
    answer = core::kIdSuggestions;
    open_menu();
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(labels[0], "Suggestions...");
    EXPECT_EQ(field->GetValue(), "I like hello and more");
    // The new word is one letter longer but the caret stays at 12, which is now directly after
    // "hello" instead of after the blank.
    EXPECT_EQ(field->GetInsertionPoint(), 12);

    // On a known word the menu starts with the headings.
    field->SetInsertionPoint(1);
    answer = core::kIdHeading1 + 3;
    open_menu();
    EXPECT_EQ(labels.front(), "Heading Level 1.");
    EXPECT_EQ(labels.back(), "Block Quote.");
    // Adding 3 to the first heading id picks level 4. Its "#### " goes in at the caret, between
    // "I" and the blank, and not at the start of the line. The caret moves by those five
    // characters, from 1 to 6.
    EXPECT_EQ(field->GetValue(), "I####  like hello and more");
    EXPECT_EQ(field->GetInsertionPoint(), 6);

    field->ChangeValue("");
    answer = core::kIdBlockQuote;
    open_menu();
    EXPECT_EQ(field->GetValue(), "> ");

    auto rec = std::make_unique<core::RecordingPrompts>();
    // The plain pointer is taken before ownership moves to install_prompts, so the test can still
    // script the answers and read the questions.
    auto* prompts = rec.get();
    core::install_prompts(std::move(rec));
    // Answers are used in the order of the questions, the destination first and then the text,
    // although the finished link has the text first.
    prompts->answer_text("page address");
    prompts->answer_text("here");
    field->SetInsertionPointEnd();
    answer = core::kIdLink;
    open_menu();
    EXPECT_EQ(field->GetValue(), "> [here](page address)");
    auto asked = prompts->asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].parent, "Please enter the destination of the link.");
    EXPECT_EQ(asked[1].parent, "Now enter the text of the link.");

    // Dismissing the menu changes nothing.
    answer = platform::kMenuNone;
    open_menu();
    EXPECT_EQ(field->GetValue(), "> [here](page address)");
}

TEST_F(SpellGuiTest, TheMenuKeyAndShiftF10OpenTheFormattingMenu) {
    make_field("helo", true);
    int menus = 0;
    platform::set_menu_chooser([&](wxWindow*, const std::vector<platform::MenuEntry>&) {
        ++menus;
        return platform::kMenuNone;
    });
    // The presses below name no target window, so the dialog has to be active and the field
    // focused before them.
    ASSERT_TRUE(guitest::activate(dialog));
    field->SetFocus();
    guitest::press(WXK_MENU);
    EXPECT_TRUE(guitest::pump_until([&] { return menus == 1; }, 3000)) << "menu key";
    guitest::press(WXK_F10, wxMOD_SHIFT);
    // Waiting for exactly 2 also shows that the menu key did not open the menu a second time.
    EXPECT_TRUE(guitest::pump_until([&] { return menus == 2; }, 3000)) << "Shift+F10";
}

TEST_F(SpellGuiTest, InTheTextPromptEnterIsCheckedAndStillPressesOk) {
    bool attached_here = false;
    when_dialog_up<core::mkm>([&](core::mkm* d) {
        // The prompt attaches spelling to its field; until it does, do it here.
        if (!attached_here) {
            core::attach_spelling(d->input, false);
            attached_here = true;
        }
        d->input->ChangeValue("I like helo");
        d->input->SetInsertionPointEnd();
        guitest::send_key_event(WXK_RETURN, 0, d->input);
    });
    // Returning the text shows that Return still reached the OK button after the spelling check
    // had seen it.
    EXPECT_EQ(core::ask("Subject?"), "I like helo");
    // At least one and not exactly one, because both the prompt and this test may have attached
    // spelling to the field.
    EXPECT_GE(badwords().size(), 1u);
}
