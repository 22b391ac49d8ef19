// The message editor and the redditor search on real windows: the fields
// and their order, sending to the fake Reddit, the checks, a failed send
// that keeps the editor open, and the search's rows, Enter, Escape and the
// close box.
#include <gtest/gtest.h>

#include <wx/button.h>

#include "compose/message_dlg.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "tests/compose/gui/compose_fixture.h"

using compose::find_redditor;
using compose::message_dlg;

namespace {

// Each test queues a drive_dialog callback and then calls new_message, which runs the editor
// modally, so the callback works the controls from inside that loop. It copies what it sees into
// locals captured by reference; the expectations afterwards compare them with the recorded boxes,
// the clipboard and the requests the fake server logged. A callback has to end by closing the
// dialog, through a successful send, Escape or end(), because new_message returns only then. The
// search is a second modal dialog inside the first, so its driver is queued in the editor's
// callback just before search().
class MessageEditorTest : public ComposeGuiTest {
protected:
    static void click(wxButton* b) {
        focus(b);
        guitest::send_key_event(WXK_SPACE, 0, b);
    }
    // Fills the three fields of the editor.
    static void fill(message_dlg* d, const std::string& to, const std::string& subject, const std::string& body) {
        // SetValue replaces what the field holds, while type_into writes at the end, so the body
        // comes out exact only in an editor whose body is still empty.
        d->recip->SetValue(wxString::FromUTF8(to));
        d->subject->SetValue(wxString::FromUTF8(subject));
        type_into(d->body, body);
    }
    std::vector<std::string> rows(find_redditor* f) const {
        std::vector<std::string> out;
        for (long i = 0; i < f->bmenu->GetItemCount(); ++i) out.push_back(f->bmenu->GetItemText(i));
        return out;
    }
};

}  // namespace

TEST_F(MessageEditorTest, OpensWithTheAuthorInTheFocusedRecipientFieldAndSends) {
    std::vector<std::string> names;
    std::string title, recipient;
    bool recipient_focused = false, closed_after_send = false;
    drive_dialog<message_dlg>([&](message_dlg* d) {
        title = d->GetTitle().utf8_string();
        // A child without an accessible name is recorded by its label, so every child takes a
        // place in the list and an added, missing or moved control breaks the comparison.
        for (wxWindow* c : d->GetChildren()) {
            std::string n = platform::get_accessible_name(c);
            names.push_back(n.empty() ? c->GetLabel().utf8_string() : n);
        }
        recipient = d->recip->GetValue().utf8_string();
        // The focus can settle after the dialog is up, so this pumps events for up to three
        // seconds instead of asking once.
        recipient_focused = guitest::pump_until([d] { return wxWindow::FindFocus() == d->recip; }, 3000);
        d->subject->SetValue("About your post");
        type_into(d->body, "Thanks for writing it.");
        click(d->send_button);
        // Ending a modal dialog clears its modal flag at once, but new_message returns only after
        // this callback, so d can still be asked here.
        closed_after_send = !d->IsModal();
    });
    compose::new_message(nullptr, nullptr, "maple_keys");

    EXPECT_EQ(title, "New Message.");
    EXPECT_EQ(names, (std::vector<std::string>{"recipient:", "Recipient.", "Search for Redditor.", "Subject.", "body.",
                                               "Send.", "Cancel."}));
    EXPECT_EQ(recipient, "maple_keys");
    EXPECT_TRUE(recipient_focused);
    EXPECT_TRUE(closed_after_send);
    auto reqs = server->fixture().requests("POST", "/api/compose");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("to"), "maple_keys");
    EXPECT_EQ(reqs[0].form_param("subject"), "About your post");
    EXPECT_EQ(reqs[0].form_param("text"), "Thanks for writing it.");
    // The parameter has to be absent, not just empty: the null sender passed to new_message sends
    // as the user.
    EXPECT_FALSE(reqs[0].has_param("from_sr"));
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Message sent.");
    EXPECT_EQ(shown[0].title, "Great!");
}

TEST_F(MessageEditorTest, ChecksKeepTheEditorOpenAndEscapeSendsNothing) {
    bool subject_focused = false, open_after_checks = false;
    std::string recipient;
    drive_dialog<message_dlg>([&](message_dlg* d) {
        recipient = d->recip->GetValue().utf8_string();
        click(d->send_button);  // both empty: only the subject is asked for
        subject_focused = guitest::pump_until([d] { return wxWindow::FindFocus() == d->subject; }, 3000);
        d->subject->SetValue("Hi");
        // The subject passes now, so the check gets as far as the recipient, still empty because
        // new_message was given no name.
        click(d->send_button);  // now the recipient
        open_after_checks = d->IsModal();
        type_into(d->body, "unsent");
        guitest::send_key_event(WXK_ESCAPE, 0, d->body);
    });
    compose::new_message(nullptr);
    EXPECT_EQ(recipient, "");
    EXPECT_TRUE(subject_focused);
    EXPECT_TRUE(open_after_checks);
    auto shown = boxes->boxes();
    // One box for each refused press. Escape with text in the body adds no third.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "Subject is required.");
    EXPECT_EQ(shown[1].message, "Recipient is required.");
    EXPECT_EQ(posted("POST", "/api/compose"), 0u);
}

TEST_F(MessageEditorTest, AFailedSendKeepsWhatWasTypedAndPutsTheBodyOnTheClipboard) {
    bool open_after_failure = false;
    std::vector<std::string> fields;
    drive_dialog<message_dlg>([&](message_dlg* d) {
        fill(d, "no_such_redditor_here", "Hi", "Please keep this.");
        click(d->send_button);
        // The recorded box marks the end of the failed attempt; the modal state and the fields are
        // read only after it.
        guitest::pump_until([&] { return !boxes->boxes().empty(); }, 5000);
        open_after_failure = d->IsModal();
        fields = {d->recip->GetValue().utf8_string(), d->subject->GetValue().utf8_string(),
                  d->body->GetValue().utf8_string()};
        // Corrected, it goes out from the same editor.
        d->recip->SetValue("maple_keys");
        click(d->send_button);
    });
    compose::new_message(nullptr, compose::send_from_subreddit("quelmo4reddit"));
    EXPECT_TRUE(open_after_failure);
    EXPECT_EQ(fields, (std::vector<std::string>{"no_such_redditor_here", "Hi", "Please keep this."}));
    // One text for two sends: the second, successful one copies nothing.
    EXPECT_EQ(clipboard->texts(), std::vector<std::string>{"Please keep this."});
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the wording of the extra information open.
    EXPECT_EQ(shown[0].message.rfind(
                  "The message did not send. I've copied the body to your clipboard ready for the next attempt. "
                  "Extra information: ",
                  0),
              0u)
        << shown[0].message;
    EXPECT_EQ(shown[1].message, "Message sent.");
    auto reqs = server->fixture().requests("POST", "/api/compose");
    // Both attempts reach the server. Index 0 is the refused name, index 1 the corrected one,
    // still sent from the same subreddit.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].form_param("to"), "maple_keys");
    EXPECT_EQ(reqs[1].form_param("from_sr"), "quelmo4reddit");
}

TEST_F(MessageEditorTest, TheSearchFillsTheRecipientFromTheActivatedRow) {
    std::vector<std::string> first, second;
    std::string list_name, after_enter_on_empty;
    bool list_focused = false;
    long focused_row = -1;
    std::string recipient;
    drive_dialog<message_dlg>([&](message_dlg* d) {
        // A name is already there, so the final value shows that the chosen row replaces the text
        // and is not added to it.
        d->recip->SetValue("someone_else");
        drive_dialog<find_redditor>([&](find_redditor* f) {
            list_name = platform::get_accessible_name(f->bmenu);
            // Enter in an empty field does nothing.
            guitest::send_key_event(WXK_RETURN, 0, f->recip);
            EXPECT_EQ(f->bmenu->GetItemCount(), 0);
            f->recip->SetValue("reader");
            guitest::send_key_event(WXK_RETURN, 0, f->recip);
            first = rows(f);
            // A second search replaces every row; an empty field keeps them.
            focus(f->recip);
            f->recip->SetValue("maple");
            guitest::send_key_event(WXK_RETURN, 0, f->recip);
            second = rows(f);
            // A search that has run moves the focus to the list, so the field takes it back before
            // the next Enter.
            focus(f->recip);
            f->recip->SetValue("");
            guitest::send_key_event(WXK_RETURN, 0, f->recip);
            EXPECT_EQ(rows(f), second);
            f->recip->SetValue("reader");
            guitest::send_key_event(WXK_RETURN, 0, f->recip);
            list_focused = guitest::pump_until([f] { return wxWindow::FindFocus() == f->bmenu; }, 3000);
            focused_row = f->bmenu->GetFocusedItem();
            guitest::send_key_event(WXK_DOWN, 0, f->bmenu);
            // Enter acts on the focused row, so the move from row 0 to row 1 has to be complete
            // before it is sent.
            guitest::pump_until([f] { return f->bmenu->GetFocusedItem() == 1; }, 3000);
            guitest::send_key_event(WXK_RETURN, 0, f->bmenu);
        });
        d->search();
        recipient = d->recip->GetValue().utf8_string();
        guitest::send_key_event(WXK_ESCAPE, 0, d->recip);
    });
    compose::new_message(nullptr);
    EXPECT_EQ(list_name, "Search results.");
    EXPECT_EQ(first, (std::vector<std::string>{"night_owl_reader", "retro_reader"}));
    EXPECT_EQ(second, std::vector<std::string>{"maple_keys"});
    EXPECT_TRUE(list_focused);
    EXPECT_EQ(focused_row, 0);
    // The last search for "reader" lists night_owl_reader in row 0 and retro_reader in row 1, and
    // Down moved to row 1.
    EXPECT_EQ(recipient, "retro_reader");
    auto searches = server->fixture().requests("GET", "/users/search");
    // Enter was sent to the field five times; the two on empty text make no request, which leaves
    // "reader", "maple" and "reader".
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(searches[0].query_param("q"), "reader");
    EXPECT_EQ(posted("POST", "/api/compose"), 0u);
}

TEST_F(MessageEditorTest, EscapeInTheSearchEmptiesTheRecipientAndTheCloseBoxKeepsIt) {
    std::string after_escape, after_close;
    bool empty_list_focused = false;
    drive_dialog<message_dlg>([&](message_dlg* d) {
        // Set once for both searches: closing the first must leave the name in place, so that the
        // second has something to empty.
        d->recip->SetValue("kept_name");
        drive_dialog<find_redditor>([&](find_redditor* f) { f->Close(); });
        d->search();
        after_close = d->recip->GetValue().utf8_string();
        drive_dialog<find_redditor>([&](find_redditor* f) {
            // Nobody found: an empty list takes the focus, with no message.
            f->recip->SetValue("nobody_matches_this");
            guitest::send_key_event(WXK_RETURN, 0, f->recip);
            empty_list_focused = f->bmenu->GetItemCount() == 0 &&
                                 guitest::pump_until([f] { return wxWindow::FindFocus() == f->bmenu; }, 3000);
            // Escape is sent to the list, which has the focus after a search, and still ends the
            // search with an empty recipient.
            guitest::send_key_event(WXK_ESCAPE, 0, f->bmenu);
        });
        d->search();
        after_escape = d->recip->GetValue().utf8_string();
        d->end();
    });
    compose::new_message(nullptr);
    EXPECT_EQ(after_close, "kept_name");
    EXPECT_EQ(after_escape, "");
    EXPECT_TRUE(empty_list_focused);
    // Neither way out of the search, nor a search without matches, nor end() shows a box.
    EXPECT_TRUE(boxes->boxes().empty());
}
