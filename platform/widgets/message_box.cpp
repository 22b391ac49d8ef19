#include "platform/widgets/message_box.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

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
#ifdef __WXGTK__
    // GTK exposes a window made by wx as a frame; Orca reads a frame by its
    // name only, but an alert with its name and its text, as it reads the
    // desktop's own boxes. The description carries the message for screen
    // readers that look there rather than at the labels inside.
    if (GtkWidget* w = GetHandle()) {
        if (AtkObject* acc = gtk_widget_get_accessible(w)) {
            atk_object_set_role(acc, ATK_ROLE_ALERT);
            atk_object_set_name(acc, GetTitle().utf8_str());
            atk_object_set_description(acc, GetMessage().utf8_str());
        }
    }
#endif
}

int show_message_box(const std::string& message, const std::string& title, long style, wxWindow* parent) {
    MessageBoxDialog box(parent, wxString::FromUTF8(message), wxString::FromUTF8(title), style);
    return box.ShowModal();
}

}  // namespace platform
