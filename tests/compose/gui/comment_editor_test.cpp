// The comment editor on real windows: what it shows and in which order,
// Ctrl+Enter posting to the fake Reddit, a refused post that keeps the
// editor open, Escape, "Cancel." and the close box.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>

#include "compose/comment_dlg.h"
#include "compose/editors.h"
#include "core/correction_dlg.h"
#include "core/spelling.h"
#include "platform/widgets/accessible_name.h"
#include "reddit/errors.h"
#include "tests/compose/gui/compose_fixture.h"

using compose::comment_dlg;

namespace {

// The send action goes through the real session to the fake server and also notes each text. A
// test can thus tell an editor that never called the action from a request that never arrived.
// GoogleTest builds a new fixture for each test, so the list starts out empty.
class CommentEditorTest : public ComposeGuiTest {
protected:
    // Replies to the fake world's big post, as the post screen's new-comment
    // action does.
    compose::SendComment reply_to_post() {
        // Reddit's full name for a post is "t3_" followed by its id, and a comment needs that form
        // as its parent.
        const std::string parent = "t3_" + server->world().big_post_id();
        auto s = session;
        return [s, parent, this](const std::string& text) -> reddit::ThingPtr {
            // Noted before the request goes out, so an attempt that then throws is counted too.
            sent.push_back(text);
            return s->reply(parent, text);
        };
    }
    std::vector<std::string> sent;
};

bool inside(const wxRect& outer, const wxRect& inner) { return outer.Contains(inner); }

}  // namespace

TEST_F(CommentEditorTest, ShowsTheAnsweredTextBesideTheEntryInKeyboardOrderAndPostsWithCtrlEnter) {
    std::vector<std::string> order, names;
    std::string original_text, entry_text;
    // The starting values are chosen to fail: caret and last differ, overlaps is true and fits is
    // false. If the callback never runs, the checks at the end cannot pass by accident.
    long caret = -1, last = -2;
    bool original_read_only = false, overlaps = true, fits = false, entry_focused = false;
    std::string dialog_name;
    // The callback is set up before make_comment opens the dialog and acts on it while that call
    // is still running. Everything the checks need is copied into locals, because the dialog is
    // gone once the call returns.
    drive_dialog<comment_dlg>([&](comment_dlg* d) {
        // wxWidgets lists children in the order they were created, which is by default also the
        // order in which Tab visits them.
        for (wxWindow* c : d->GetChildren()) {
            order.push_back(c->GetLabel().utf8_string());
            names.push_back(platform::get_accessible_name(c));
        }
        dialog_name = d->GetName().utf8_string();
        original_text = d->original_box->GetValue().utf8_string();
        original_read_only = !d->original_box->IsEditable();
        entry_text = d->input->GetValue().utf8_string();
        // Focus may arrive only after some events have been handled, so this waits for up to three
        // seconds instead of asking once.
        entry_focused = guitest::pump_until([d] { return wxWindow::FindFocus() == d->input; }, 3000);
        caret = d->input->GetInsertionPoint();
        last = d->input->GetLastPosition();
        // The answered text lies in the layout: inside the dialog and apart
        // from the label, the entry field and the buttons.
        const wxRect client(wxPoint(0, 0), d->GetClientSize());
        // Positions of child windows are relative to the parent's client area, so they can be
        // compared with a rectangle that starts at (0, 0).
        const wxRect o = d->original_box->GetRect();
        fits = inside(client, o);
        overlaps = o.Intersects(d->label->GetRect()) || o.Intersects(d->input->GetRect()) ||
                   o.Intersects(d->post_button->GetRect()) || o.Intersects(d->cancel_button->GetRect());
        // This has to come last, since a successful post closes the editor and its fields could no
        // longer be read.
        guitest::send_key_event(WXK_RETURN, wxMOD_CONTROL, d->input);
    });
    // The last argument fills the entry field in advance. The caret is expected behind it, so that
    // typing continues the text.
    auto made = compose::make_comment(nullptr, "What is your comment?", "The post's text.", reply_to_post(),
                                      "Agreed.");
    ASSERT_NE(made, nullptr);
    auto comment = reddit::as<reddit::Comment>(made);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->body, "Agreed.");
    EXPECT_EQ(sent, std::vector<std::string>{"Agreed."});
    // One call of the action must also be exactly one request, which shows that Ctrl+Enter did not
    // post twice.
    auto reqs = server->fixture().requests("POST", "/api/comment");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("text"), "Agreed.");

    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], "What is your comment?");
    // The two text fields are checked by their accessible names, which is what a screen reader
    // announces for them.
    EXPECT_EQ(names[1], "Original content.");
    EXPECT_EQ(names[2], "What is your comment?");
    EXPECT_EQ(order[3], "Post.");
    EXPECT_EQ(order[4], "Cancel.");
    EXPECT_EQ(dialog_name, "What is your comment?");
    EXPECT_EQ(original_text, "The post's text.");
    EXPECT_TRUE(original_read_only);
    EXPECT_EQ(entry_text, "Agreed.");
    EXPECT_TRUE(entry_focused);
    EXPECT_EQ(caret, last);
    EXPECT_TRUE(fits);
    EXPECT_FALSE(overlaps);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(CommentEditorTest, ARefusedPostKeepsTheEditorOpenAndEscapeThenGivesNothing) {
    int attempts = 0;
    compose::SendComment refuse = [&](const std::string& text) -> reddit::ThingPtr {
        ++attempts;
        EXPECT_EQ(text, "");  // an empty entry is handed on as it is
        // The exception leaves the action inside the editor's own handling, which has to turn it
        // into a message box and keep the dialog running.
        throw reddit::ApiError(200, "NO_TEXT", "we need something here");
    };
    bool still_open = false;
    std::string text_after;
    drive_dialog<comment_dlg>([&](comment_dlg* d) {
        guitest::send_key_event(WXK_RETURN, wxMOD_CONTROL, d->input);
        // Waits for both the attempt and the box, because the state read next means something only
        // once the refusal has been shown.
        guitest::pump_until([&] { return attempts == 1 && !boxes->boxes().empty(); }, 3000);
        still_open = d->IsShown() && d->IsModal();
        text_after = d->input->GetValue().utf8_string();
        // Ends the modal dialog; without it make_comment would not return. The single attempt
        // counted below also shows that Escape does not post again.
        guitest::send_key_event(WXK_ESCAPE, 0, d->input);
    });
    EXPECT_EQ(compose::make_comment(nullptr, "What is your reply?", "", refuse), nullptr);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(text_after, "");
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the message and leaves the details after it open.
    EXPECT_EQ(shown[0].message.rfind("Uh oh! Something has gone wrong here! Extra information: ", 0), 0u);
}

TEST_F(CommentEditorTest, KeysOfTheWholeDialogWorkFromTheOriginalContentField) {
    // Ctrl+Enter there posts the entry text...
    drive_dialog<comment_dlg>([&](comment_dlg* d) {
        EXPECT_TRUE(focus(d->original_box));
        type_into(d->input, "Typed reply");
        // Focus is set once more after typing, so that the key is pressed in the read-only field
        // and not in the entry field.
        EXPECT_TRUE(focus(d->original_box));
        guitest::send_key_event(WXK_RETURN, wxMOD_CONTROL, d->original_box);
    });
    auto made = compose::make_comment(nullptr, "What is your reply?", "", reply_to_post());
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(sent, std::vector<std::string>{"Typed reply"});

    // ...and Escape there cancels.
    drive_dialog<comment_dlg>([&](comment_dlg* d) {
        EXPECT_TRUE(focus(d->original_box));
        guitest::send_key_event(WXK_ESCAPE, 0, d->original_box);
    });
    EXPECT_EQ(compose::make_comment(nullptr, "What is your reply?", "Quoted", reply_to_post()), nullptr);
    // The one text is still the reply from the first half, so cancelling added nothing, and the
    // server's count agrees.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(posted("POST", "/api/comment"), 1u);
}

TEST_F(CommentEditorTest, CancelAndTheCloseBoxGiveNothingAndDestroyTheEditor) {
    drive_dialog<comment_dlg>([&](comment_dlg* d) {
        type_into(d->input, "never sent");
        EXPECT_TRUE(focus(d->cancel_button));
        // Space presses the focused button, so this takes the keyboard's way to "Cancel." and not
        // a direct call of its handler.
        guitest::send_key_event(WXK_SPACE, 0, d->cancel_button);
    });
    EXPECT_EQ(compose::make_comment(nullptr, "What is your comment?", "", reply_to_post()), nullptr);

    // Close() sends the same close event as the box in the title bar.
    drive_dialog<comment_dlg>([&](comment_dlg* d) { d->Close(); });
    EXPECT_EQ(compose::make_comment(nullptr, "What is your comment?", "", reply_to_post()), nullptr);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(posted("POST", "/api/comment"), 0u);

    // wxWidgets deletes a destroyed top-level window only later, when events are handled. Without
    // this the loop below could still find an editor that is already on its way out.
    guitest::pump();
    for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<comment_dlg*>(w), nullptr);
}

TEST_F(CommentEditorTest, F7InTheEntryFieldRunsTheSharedSpellCheckPass) {
    g.dict = "en";
    g.added.clear();
    core::build_spellchecker();
    // The result depends on a dictionary installed on the machine, so the test is skipped where
    // there is none.
    if (!core::spellchecker()) GTEST_SKIP() << "no English Hunspell dictionary installed";
    // The hook answers in place of the correction dialog, which would otherwise wait for a user.
    // Handing a word back unchanged leaves it as it is.
    core::set_correction_hook([](const std::string& w) { return w == "teh" ? std::string("the") : w; });
    std::string after;
    drive_dialog<comment_dlg>([&](comment_dlg* d) {
        type_into(d->input, "teh cat and teh tehran");
        guitest::send_key_event(WXK_F7, 0, d->input);
        // The closing message appears once the pass is over, so the text is read only after it.
        guitest::pump_until([&] { return !boxes->boxes().empty(); }, 3000);
        after = d->input->GetValue().utf8_string();
        guitest::send_key_event(WXK_ESCAPE, 0, d->input);
    });
    EXPECT_EQ(compose::make_comment(nullptr, "What is your comment?", "", reply_to_post()), nullptr);
    // The hook is shared by the whole program and would otherwise keep answering in later tests.
    core::set_correction_hook({});
    // Whole words only, and one correction for the word however often it stands.
    EXPECT_EQ(after, "the cat and the tehran");
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    // The total is 1 although two places changed, since it counts corrected words and not
    // replacements.
    EXPECT_EQ(shown[0].message, "Spell check complete. A total of 1 corrections were mmade.");
}
