#include "platform/widgets/accessible_name.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <wx/dataview.h>
#include <gtk/gtk.h>
#endif

namespace platform {

#ifdef __WXGTK__
namespace {

// The native widget that takes the keyboard focus and that the screen reader
// announces: the tree view of a data view control, the text view or entry of a
// text field, else the widget wx connects its events to.
GtkWidget* focus_widget(wxWindow* window) {
    if (auto* dv = dynamic_cast<wxDataViewCtrl*>(window)) return dv->GtkGetTreeView();
    GtkWidget* w = window->GetConnectWidget();
    return w ? w : window->GetHandle();
}

}  // namespace
#endif

void set_accessible_name(wxWindow* window, const std::string& name) {
    if (!window) return;
    window->SetName(wxString::FromUTF8(name));
#ifdef __WXGTK__
    if (GtkWidget* w = focus_widget(window)) {
        if (AtkObject* acc = gtk_widget_get_accessible(w)) atk_object_set_name(acc, name.c_str());
    }
#endif
}

std::string get_accessible_name(wxWindow* window) {
    if (!window) return {};
#ifdef __WXGTK__
    if (GtkWidget* w = focus_widget(window)) {
        if (AtkObject* acc = gtk_widget_get_accessible(w)) {
            const char* n = atk_object_get_name(acc);
            return n ? std::string(n) : std::string();
        }
    }
    return {};
#else
    return window->GetName().utf8_string();
#endif
}

}  // namespace platform
