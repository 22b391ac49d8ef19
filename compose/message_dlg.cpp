/*
 * Runs the private-message editor and the redditor search that opens on top of it, both as modal
 * dialogs whose outcome is kept in a member, not in ShowModal's return code. new_message hands the
 * call to a hook when one is set, and otherwise shows a message_dlg until it ends. A successful
 * send closes the editor, while a refused or failed one leaves it open. The search stores its
 * choice before it ends, and the editor copies that into the recipient field.
 */
#include "compose/message_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"
#include "reddit/session.h"

namespace compose {

namespace {

// The one code both dialogs end with; it says nothing of the outcome, which is in last_send_ or
// value.
constexpr int kEnded = 1;

MessageHook& message_hook() {
    static MessageHook h;
    return h;
}

wxTextCtrl* named_field(wxWindow* parent, const std::string& name, const std::string& value, long style) {
    auto* f = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, wxDefaultSize, style);
    platform::set_accessible_name(f, name);
    f->SetName(wxString::FromUTF8(name));
    return f;
}

// Escape runs `fn`; every other key goes on to the focused control.
template <class Fn>
void bind_escape(wxDialog* d, Fn fn) {
    // The char hook reaches the dialog before the focused control, so returning without Skip()
    // keeps Escape from the text fields. Escape with a modifier held is not matched and passes on.
    d->Bind(wxEVT_CHAR_HOOK, [fn](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
            fn();
            return;
        }
        e.Skip();
    });
    d->SetEscapeId(wxID_NONE);
}

}  // namespace

// ---------------------------------------------------------------- editor

message_dlg::message_dlg(wxWindow* parent, SendMessage func, const std::string& author)
    : wxDialog(parent, wxID_ANY, kNewMessage), func_(std::move(func)) {
    SetName(kNewMessage);
    // Creation order is the keyboard order.
    label = new wxStaticText(this, wxID_ANY, kRecipientLabel);
    recip = named_field(this, kRecipientField, author, 0);
    search_button = new wxButton(this, wxID_ANY, kSearchButton);
    subject = named_field(this, kSubjectField, {}, 0);
    body = named_field(this, kBodyField, {}, wxTE_MULTILINE);
    body->SetMinSize(wxSize(400, 200));
    send_button = new wxButton(this, wxID_ANY, kSendButton);
    cancel_button = new wxButton(this, wxID_ANY, kCancelButton);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxALL, 5);
    for (wxWindow* w : std::initializer_list<wxWindow*>{recip, search_button, subject, body, send_button, cancel_button})
        column->Add(w, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);

    tools_ = std::make_unique<EditorTools>(body);
    search_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { search(); });
    send_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { send(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { end(); });
    bind_escape(this, [this] { end(); });

    recip->SetFocus();
    recip->SetInsertionPointEnd();
}

void message_dlg::search() {
    auto* dialog = new find_redditor(this);
    dialog->ShowModal();
    // Copied out before Destroy(), because GetValue returns a reference into the dialog.
    std::optional<std::string> name = dialog->GetValue();
    dialog->Destroy();
    // Closed through the title bar: no choice, the field keeps its text.
    if (!name) return;
    recip->SetValue(wxString::FromUTF8(*name));
}

void message_dlg::send() {
    // Stored before the switch, so last_send() also tells of refused and failed attempts, after
    // which the editor is still open.
    last_send_ = send_message(recip->GetValue().utf8_string(), subject->GetValue().utf8_string(),
                              body->GetValue().utf8_string(), func_);
    switch (*last_send_) {
        case SendResult::NoSubject:
            subject->SetFocus();
            return;
        case SendResult::NoRecipient:
        case SendResult::Failed:
            // Still open with everything as typed, for another attempt.
            return;
        case SendResult::Sent:
            // EndModal is valid only while ShowModal is running; the check lets send() also be
            // called on a dialog that was not shown modally.
            if (IsModal()) EndModal(kEnded);
            return;
    }
}

void message_dlg::end() {
    if (IsModal()) EndModal(kEnded);
}

void new_message(wxWindow* parent, SendMessage send, const std::string& author) {
    if (message_hook()) {
        message_hook()(send, author);
        return;
    }
    platform::FocusReturn focus_return;
    auto* dialog = new message_dlg(parent, std::move(send), author);
    platform::expose_window(dialog, platform::WindowRole::dialog, kNewMessage);
    dialog->ShowModal();
    dialog->Destroy();
}

void set_message_hook(MessageHook hook) { message_hook() = std::move(hook); }

// ---------------------------------------------------------------- search

find_redditor::find_redditor(wxWindow* parent) : wxDialog(parent, wxID_ANY, wxString()) {
    // Without wxTE_PROCESS_ENTER the field raises no wxEVT_TEXT_ENTER, and Enter would not start
    // the search.
    recip = named_field(this, kSearchField, {}, wxTE_PROCESS_ENTER);
    bmenu = new platform::AccessibleList(this, kSearchResults);
    bmenu->SetMinSize(wxSize(300, 200));
    cancel_button = new wxButton(this, wxID_ANY, kCancelButton);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(recip, 1, wxEXPAND | wxALL, 5);
    column->Add(bmenu, 1, wxEXPAND | wxALL, 5);
    column->Add(cancel_button, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);

    recip->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { search(); });
    bmenu->Bind(platform::EVT_ROW_ACTIVATED, &find_redditor::endit2, this);
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endit(); });
    bind_escape(this, [this] { endit(); });

    recip->SetFocus();
    // No title: announced as a dialog, then the search field.
    platform::expose_window(this, platform::WindowRole::dialog, {});
}

// Replaces the rows with the result of one lookup. An empty field returns early and keeps the
// earlier rows, but without a session names stays empty and the list is cleared.
void find_redditor::search() {
    const std::string text = recip->GetValue().utf8_string();
    if (text.empty()) return;
    std::vector<std::string> names;
    if (auto s = session()) names = search_redditors(*s, text);
    bmenu->DeleteAllItems();
    bmenu->SetColumnTitle(kSearchResults);
    for (const auto& n : names) bmenu->Append(n);
    // The first row is chosen only when there is one, ready to be activated at once; the keyboard
    // focus moves to the list even when nothing was found.
    if (bmenu->GetItemCount() > 0) {
        bmenu->Focus(0);
        bmenu->Select(0);
    }
    bmenu->SetFocus();
}

void find_redditor::endit2(platform::RowEvent&) {
    // Takes the list's focused row, not the row in the event. With none focused the dialog stays
    // open and value is untouched.
    const long row = bmenu->GetFocusedItem();
    if (row < 0) return;
    value = bmenu->GetItemText(row);
    if (IsModal()) EndModal(kEnded);
}

void find_redditor::endit() {
    // An empty text, unlike nullopt, counts as an answer: message_dlg::search writes it into the
    // recipient field.
    value = std::string();
    if (IsModal()) EndModal(kEnded);
}

}  // namespace compose
