#include "platform/widgets/accessible_window.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace platform {

void expose_window(wxWindow* window, WindowRole role, const std::string& name, const std::string& description) {
    if (!window) return;
#ifdef __WXGTK__
    // The window's own widget (not the client area wx draws into): that is
    // the object the screen reader announces when the window takes focus.
    GtkWidget* w = window->GetHandle();
    if (!w) return;
    AtkObject* acc = gtk_widget_get_accessible(w);
    if (!acc) return;
    atk_object_set_role(acc, role == WindowRole::alert ? ATK_ROLE_ALERT : ATK_ROLE_DIALOG);
    if (!name.empty()) atk_object_set_name(acc, name.c_str());
    if (!description.empty()) atk_object_set_description(acc, description.c_str());
#else
    // Elsewhere the native dialog is already announced by its title.
    (void)role;
    (void)name;
    (void)description;
#endif
}

}  // namespace platform
