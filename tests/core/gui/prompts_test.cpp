// The text prompt, the enable/disable prompt and the consent dialog, driven
// by keys from inside their modal loops.
#include "tests/core/gui/core_gui_fixture.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "core/datapro.h"
#include "core/prompts.h"
#include "core/prompts_dialogs.h"
#include "platform/widgets/accessible_name.h"

namespace {

// Only the window itself counts, not a child inside it. When no window of the program has the
// focus, FindFocus gives null and the answer is false.
bool has_focus(wxWindow* w) { return wxWindow::FindFocus() == w; }

// With QUELMO_TEST_SCREENSHOTS set to a folder, saves the dialog's picture
// there for a look at its layout.
void picture(wxWindow* w, const std::string& name) {
    if (const char* dir = std::getenv("QUELMO_TEST_SCREENSHOTS")) {
        w->Update();
        // The condition is never true, so events are handled for the full time.
        guitest::pump_until([] { return false; }, 400);  // let it paint; manual checks only
        const wxRect r = w->GetScreenRect();
        // The crop area is written as width, height and offsets: a dialog of 300 by 200 at 10, 20
        // gives "300x200+10+20".
        std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                          std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                          std::to_string(r.y) + " '" + dir + "/" + name + ".png'";
        // Any exit status but zero, for instance when the import command is not installed, falls
        // back to save_screenshot under the same file name.
        if (std::system(cmd.c_str()) != 0) guitest::save_screenshot(w, std::string(dir) + "/" + name + ".png");
    }
}

}  // namespace

TEST_F(CoreGuiTest, AskReturnsTheTypedTextOnEnter) {
    make_window();
    std::string title, label_name;
    // Starts as true, so the EXPECT_FALSE at the end fails if the handler never ran.
    bool multiline = true;
    // ask returns only when its dialog has closed, so the handler is set up first and runs inside
    // the modal loop. It must end the dialog itself, here with Return, and what it notes down is
    // checked after ask returns.
    when_dialog_up<core::mkm>([&](core::mkm* d) {
        title = d->GetTitle().utf8_string();
        label_name = platform::get_accessible_name(d->input);
        multiline = d->input->IsMultiLine();
        EXPECT_TRUE(has_focus(d->input));
        EXPECT_EQ(d->original_box, nullptr);
        type_text("hello there");
        picture(d, "ask");
        guitest::send_key_event(WXK_RETURN);
    });
    EXPECT_EQ(core::ask("Please enter the code you were given when you logged in."), "hello there");
    // No caption was passed, so the question serves both as the window's title and as the
    // accessible name of the input field.
    EXPECT_EQ(title, "Please enter the code you were given when you logged in.");
    EXPECT_EQ(label_name, "Please enter the code you were given when you logged in.");
    EXPECT_FALSE(multiline);
}

TEST_F(CoreGuiTest, AskReturnsNothingOnCancelAndKeepsBlanksOnOk) {
    make_window();
    when_dialog_up<core::mkm>([](core::mkm* d) {
        EXPECT_EQ(d->GetValue(), "abc");
        type_text("def");
        guitest::send_key_event(WXK_ESCAPE);
    });
    // Cancel gives empty text: neither the starting "abc" nor the edited content comes back.
    EXPECT_EQ(core::ask("Subject?", "", "abc"), "");

    when_dialog_up<core::mkm>([](core::mkm* d) {
        EXPECT_EQ(d->input->GetInsertionPoint(), d->input->GetLastPosition()) << "caret after the text";
        // Ends the modal loop with the OK result directly, leaving the text untouched.
        d->EndModal(wxID_OK);
    });
    // The two blanks at either end survive, so the text is not trimmed on its way back.
    EXPECT_EQ(core::ask("Subject?", "", "  two blanks each side  "), "  two blanks each side  ");

    // The close box ends the prompt as Cancel does.
    when_dialog_up<core::mkm>([](core::mkm* d) { d->Close(); });
    EXPECT_EQ(core::ask("Subject?", "", "abc"), "");
}

TEST_F(CoreGuiTest, MultiLineAskTakesEnterAsALineBreakAndShowsTheOriginal) {
    make_window();
    bool box_readonly = false;
    std::string box_text, box_name;
    when_dialog_up<core::mkm>([&](core::mkm* d) {
        ASSERT_TRUE(d->original_box);
        box_readonly = !d->original_box->IsEditable();
        box_text = d->original_box->GetValue().utf8_string();
        box_name = platform::get_accessible_name(d->original_box);
        EXPECT_TRUE(d->input->IsMultiLine());
        type_text("one");
        guitest::send_key_event(WXK_RETURN);
        type_text("two");
        picture(d, "ask_original");
        EXPECT_TRUE(d->IsModal()) << "Enter did not close a multi-line prompt";
        // Return is a line break in this prompt, so the handler has to end the dialog itself;
        // otherwise ask would go on waiting.
        d->EndModal(wxID_OK);
    });
    std::string text = core::ask("Your reply.", "Reply.", "", true, std::string("The message answered."));
    // The Return key arrives in the result as a single "\n".
    EXPECT_EQ(text, "one\ntwo");
    EXPECT_TRUE(box_readonly);
    EXPECT_EQ(box_text, "The message answered.");
    EXPECT_EQ(box_name, "Original content.");

    // An empty original still makes the box, beside a single-line field.
    bool has_box = false;
    when_dialog_up<core::mkm>([&](core::mkm* d) {
        has_box = d->original_box != nullptr;
        d->EndModal(wxID_CANCEL);
    });
    // Leaving the last argument out, as the first test does, makes no box. An empty string counts
    // as given, so the box is made even though it has nothing to show.
    core::ask("Reason?", "", "", false, std::string());
    EXPECT_TRUE(has_box);
}

TEST_F(CoreGuiTest, BoolaskAnswersEnableDisableAndCloseBox) {
    make_window();
    when_dialog_up<core::mkm2>([](core::mkm2* d) {
        // The focus starts on Enable, which is why a bare space bar answers true. The next case
        // moves the focus to Disable first.
        EXPECT_TRUE(has_focus(d->enable_button));
        EXPECT_EQ(d->enable_button->GetLabel(), "Enable.");
        EXPECT_EQ(d->disable_button->GetLabel(), "Disable");
        picture(d, "boolask");
        guitest::send_key_event(WXK_SPACE);  // presses the focused button
    });
    EXPECT_TRUE(core::boolask());

    when_dialog_up<core::mkm2>([](core::mkm2* d) {
        d->disable_button->SetFocus();
        guitest::send_key_event(WXK_SPACE, 0, d->disable_button);
    });
    EXPECT_FALSE(core::boolask());

    when_dialog_up<core::mkm2>([](core::mkm2* d) {
        // Escape must leave the dialog modal, so that the Close after it is what ends the prompt.
        guitest::send_key_event(WXK_ESCAPE);  // means nothing here
        EXPECT_TRUE(d->IsModal());
        d->Close();
    });
    // The close box counts as Disable: a caller cannot tell the two apart.
    EXPECT_FALSE(core::boolask());
}

TEST_F(CoreGuiTest, RecordingPromptsStandInForTheDialogs) {
    auto rec = std::make_unique<core::RecordingPrompts>();
    // install_prompts takes over the unique_ptr, so a plain pointer is kept for scripting and
    // reading the recorder. It must not be used once other prompts are installed, as the last line
    // does.
    auto* prompts = rec.get();
    core::install_prompts(std::move(rec));
    prompts->answer_text("a search");
    prompts->answer_bool(true);
    EXPECT_EQ(core::ask("Please enter something to search for."), "a search");
    EXPECT_TRUE(core::boolask());
    // One text and one yes/no answer were scripted, and the first two calls used them up.
    EXPECT_EQ(core::ask("Again?"), "") << "no scripted answer: as Cancel";
    EXPECT_FALSE(core::boolask());
    // Four calls were made, but only the two text prompts are listed here; unanswered below counts
    // one call of each kind.
    ASSERT_EQ(prompts->asked().size(), 2u);
    // The field called parent holds the question's text.
    EXPECT_EQ(prompts->asked()[0].parent, "Please enter something to search for.");
    EXPECT_EQ(prompts->unanswered(), 2);
    core::install_prompts(nullptr);
}

TEST_F(CoreGuiTest, ConsentDialogEscapeTurnsReportsOff) {
    // Starts as true, so the false found afterwards can only come from Escape.
    g.log_ok = true;
    std::string field_name, field_text;
    bool focus_in_text = false;
    when_dialog_up<core::datapro>([&](core::datapro* d) {
        field_name = platform::get_accessible_name(d->t1);
        field_text = d->t1->GetValue().utf8_string();
        focus_in_text = has_focus(d->t1);
        picture(d, "datapro");
        // The title bar is empty, so the accessible name of the text field, which has the focus,
        // is what introduces the dialog.
        EXPECT_TRUE(d->GetTitle().empty());
        guitest::send_key_event(WXK_ESCAPE);
    });
    // The answer is not returned; it is left in g.log_ok.
    core::run_datapro(nullptr, core::kConsentTitle, core::kConsentMessage);
    EXPECT_FALSE(g.log_ok);
    EXPECT_EQ(field_name, "Quick piece of admin.");
    EXPECT_EQ(field_text, core::kConsentMessage);
    EXPECT_TRUE(focus_in_text);

    when_dialog_up<core::datapro>([](core::datapro* d) {
        EXPECT_EQ(d->allow_button->GetLabel(),
                  "Allow Quelmo For Reddit to report errors to our server for program improvement.");
        d->allow_button->SetFocus();
        guitest::send_key_event(WXK_SPACE, 0, d->allow_button);
    });
    core::run_datapro(nullptr, core::kConsentTitle, core::kConsentMessage);
    // Escape had left the value false, so the Allow button must have changed it.
    EXPECT_TRUE(g.log_ok);

    // Closed from the title bar: neither answer, the value stays.
    when_dialog_up<core::datapro>([](core::datapro* d) { d->Close(); });
    core::run_datapro(nullptr, core::kConsentTitle, core::kConsentMessage);
    EXPECT_TRUE(g.log_ok);
    // Closing is tried from both starting values: a close that stored a fixed answer would pass
    // one of the two checks and fail the other.
    g.log_ok = false;
    when_dialog_up<core::datapro>([](core::datapro* d) { d->Close(); });
    core::run_datapro(nullptr, core::kConsentTitle, core::kConsentMessage);
    EXPECT_FALSE(g.log_ok);
}
