/*
 * Walks the ATK children of a control's GTK tree view and collects the cell names in order,
 * leaving out column headers and turning a missing name into an empty string.
 */
#include "tests/platform/widgets/widget_fixture.h"

#include <gtk/gtk.h>

std::vector<std::string> accessible_cell_names(wxDataViewCtrl* ctrl) {
    std::vector<std::string> names;
    AtkObject* table = gtk_widget_get_accessible(ctrl->GtkGetTreeView());
    const int n = atk_object_get_n_accessible_children(table);
    for (int i = 0; i < n; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(table, i);
        if (!child) continue;
        if (atk_object_get_role(child) != ATK_ROLE_TABLE_COLUMN_HEADER) {
            const char* name = atk_object_get_name(child);
            names.emplace_back(name ? name : "");
        }
        // Each child was returned with a reference that has to be given back.
        g_object_unref(child);
    }
    return names;
}
