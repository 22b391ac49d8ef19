#include "compose/comment_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"

namespace compose {

namespace {

// The code every ending of the editor's own gives; only the title bar and
// Alt+F4 give wxID_CANCEL.
constexpr int kEnded = 1;

CommentHook& comment_hook() {
    static CommentHook h;
    return h;
}

}  // namespace

comment_dlg::comment_dlg(wxWindow* parent, const std::string& prompt, const std::string& original,
                         SendComment funct, const std::string& default_value)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      funct_(std::move(funct)) {
    // Creation order is the keyboard order: the text answered, the entry
    // field, then the buttons.
    label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(prompt));
    original_box = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(original), wxDefaultPosition, wxSize(500, 700),
                                  wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(original_box, kOriginalContent);
    original_box->SetName(kOriginalContent);
    input = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(default_value), wxDefaultPosition, wxSize(400, 300),
                           wxTE_MULTILINE);
    body = input;
    platform::set_accessible_name(input, prompt);
    input->SetName(wxString::FromUTF8(prompt));
    post_button = new wxButton(this, wxID_ANY, kPostButton);
    cancel_button = new wxButton(this, wxID_ANY, kCancelButton);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxALL, 5);
    column->Add(input, 1, wxEXPAND | wxALL, 5);
    column->Add(post_button, 1, wxEXPAND | wxALL, 5);
    column->Add(cancel_button, 1, wxEXPAND | wxALL, 5);
    // The text answered stands beside the column, inside the layout, so it
    // never lies over the label or the entry field and the dialog's size
    // holds it.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(original_box, 0, wxEXPAND | wxALL, 5);
    row->Add(column, 1, wxEXPAND);
    SetSizerAndFit(row);

    tools_ = std::make_unique<EditorTools>(body);
    post_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { dopost(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
    // The dialog's keys come before the focused control's: Escape cancels
    // and Ctrl+Enter posts from any control; Enter alone is a new line.
    Bind(wxEVT_CHAR_HOOK, &comment_dlg::on_key, this);
    SetEscapeId(wxID_NONE);

    input->SetFocus();
    input->SetInsertionPointEnd();
}

void comment_dlg::on_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const int mods = event.GetModifiers();
    if (key == WXK_ESCAPE && mods == wxMOD_NONE) {
        cancel();
        return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && mods == wxMOD_CONTROL) {
        dopost();
        return;
    }
    event.Skip();
}

void comment_dlg::dopost() {
    if (!outcome.post(funct_, input->GetValue().utf8_string())) return;  // reported; still open
    if (IsModal()) EndModal(kEnded);
}

void comment_dlg::cancel() {
    outcome.cancel();
    if (IsModal()) EndModal(kEnded);
}

void comment_dlg::SetValue(const std::string& value) { input->SetValue(wxString::FromUTF8(value)); }

reddit::ThingPtr make_comment(wxWindow* parent, const std::string& prompt, const std::string& original,
                              SendComment send, const std::string& default_value) {
    if (comment_hook()) return comment_hook()(prompt, original, send, default_value);
    platform::FocusReturn focus_return;
    auto* dialog = new comment_dlg(parent, prompt, original, std::move(send), default_value);
    dialog->SetName(wxString::FromUTF8(prompt));
    // Heard by its prompt, as its name, since the title bar is empty.
    platform::expose_window(dialog, platform::WindowRole::dialog, prompt);
    const int code = dialog->ShowModal();
    reddit::ThingPtr result;
    if (code == wxID_CANCEL) {
        dialog->outcome.close();
    } else {
        result = dialog->GetValue();
    }
    dialog->Destroy();
    return result;
}

void set_comment_hook(CommentHook hook) { comment_hook() = std::move(hook); }

}  // namespace compose
