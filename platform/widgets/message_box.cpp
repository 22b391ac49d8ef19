#include "platform/widgets/message_box.h"

#include "platform/widgets/accessible_window.h"

namespace platform {

namespace {

long with_buttons(long style) {
    if (!(style & (wxOK | wxYES_NO | wxCANCEL))) style |= wxOK;
    return style;
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const wxString& message, const wxString& title, long style)
    : wxGenericMessageDialog(parent, message, title, with_buttons(style) | wxCENTRE) {
    // Escape on a Yes/No question must never answer Yes (the toolkit would
    // fall back on the affirmative button when there is no Cancel).
    if ((style & wxYES_NO) && !(style & wxCANCEL)) SetEscapeId(wxID_NO);
}

void MessageBoxDialog::AddMessageDialogDetails(wxSizer* sizer) {
    wxGenericMessageDialog::AddMessageDialogDetails(sizer);
    // An alert is read with its name and its text, as the desktop's own
    // boxes are. The description carries the message for screen readers
    // that look there rather than at the labels inside.
    expose_window(this, WindowRole::alert, GetTitle().utf8_string(), GetMessage().utf8_string());
}

int show_message_box(const std::string& message, const std::string& title, long style, wxWindow* parent) {
    MessageBoxDialog box(parent, wxString::FromUTF8(message), wxString::FromUTF8(title), style);
    return box.ShowModal();
}

}  // namespace platform
