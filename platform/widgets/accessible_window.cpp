#include "platform/widgets/accessible_window.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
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

FocusReturn::FocusReturn() : before_(wxWindow::FindFocus()) {}

namespace {

// Asks the window manager to activate the window. Under X the request carries
// the server's present time: a request stamped with the last key press (what
// the toolkit sends by default) can lose to the window manager's own focus
// change after that key, such as the fallback when the message box closed,
// and is then ignored as an attempt to steal the focus.
void activate(wxWindow* top) {
#if defined(__WXGTK__) && defined(GDK_WINDOWING_X11)
    GtkWidget* w = top->GetHandle();
    GdkWindow* gw = w ? gtk_widget_get_window(w) : nullptr;
    if (gw && GDK_IS_X11_WINDOW(gw)) {
        gtk_window_present_with_time(GTK_WINDOW(w), gdk_x11_get_server_time(gw));
        return;
    }
#endif
    top->Raise();
}

}  // namespace

FocusReturn::~FocusReturn() {
    if (!before_) return;
    if (wxWindow* top = wxGetTopLevelParent(before_.get())) activate(top);
    before_->SetFocus();
}

}  // namespace platform
