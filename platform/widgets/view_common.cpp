/*
 * Reaches beneath wxDataViewCtrl to the GTK tree view to set it up, move or read its cursor and
 * watch that cursor. Rows are named by a path of zero-based positions: {2, 0} is the first child
 * of the third top-level row. A cursor hook lasts until disconnect_native or the end of the view.
 * Without GTK the same functions do nothing, and native_cursor gives an empty path.
 */
#include "platform/widgets/view_common.h"

#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace platform::detail {

#ifdef __WXGTK__
namespace {

GtkTreeView* tree_view(wxDataViewCtrl* ctrl) { return GTK_TREE_VIEW(ctrl->GtkGetTreeView()); }

// A GTK signal carries one user pointer, so the function and its data travel together in this heap
// object, which the signal connection owns.
struct CursorHook {
    void (*fn)(void*);
    void* data;
};

void cursor_changed_cb(GtkTreeView*, gpointer user) {
    auto* hook = static_cast<CursorHook*>(user);
    hook->fn(hook->data);
}

// GLib calls this when the connection's closure goes, by a disconnect or with the view, so nobody
// else may delete the hook.
void free_hook(gpointer user, GClosure*) { delete static_cast<CursorHook*>(user); }

}  // namespace

void setup_native_view(wxDataViewCtrl* ctrl) {
    GtkTreeView* tv = tree_view(ctrl);
    gtk_tree_view_set_enable_search(tv, FALSE);
    keep_header_out_of_focus(ctrl);
}

namespace {

void unclickable(GtkTreeViewColumn* column) {
    // Clearing the flag raises notify::clickable, which enters this function again. The flag is
    // already false by then, so the test ends the recursion.
    if (gtk_tree_view_column_get_clickable(column)) gtk_tree_view_column_set_clickable(column, FALSE);
    if (GtkWidget* button = gtk_tree_view_column_get_button(column)) gtk_widget_set_can_focus(button, FALSE);
}

void clickable_changed_cb(GObject* column, GParamSpec*, gpointer) { unclickable(GTK_TREE_VIEW_COLUMN(column)); }

}  // namespace

void keep_header_out_of_focus(wxDataViewCtrl* ctrl) {
    // The toolkit makes every column title a clickable button (again, once
    // the view is realised, to see clicks on it), and GTK then gives the
    // header a focus stop of its own, where arrows and Enter do nothing. The
    // lists are never sorted by a click, so the titles only show; the screen
    // reader still reads them as the column's header.
    static const char* const kWatched = "quelmo-header-watched";
    GList* columns = gtk_tree_view_get_columns(tree_view(ctrl));
    for (GList* c = columns; c; c = c->next) {
        auto* column = GTK_TREE_VIEW_COLUMN(c->data);
        unclickable(column);
        // The mark stays on the column itself, so repeated calls connect the signal once per
        // column, while a column added later still gets its own.
        if (!g_object_get_data(G_OBJECT(column), kWatched)) {
            g_object_set_data(G_OBJECT(column), kWatched, GINT_TO_POINTER(1));
            g_signal_connect(column, "notify::clickable", G_CALLBACK(clickable_changed_cb), nullptr);
        }
    }
    g_list_free(columns);
}

void set_native_cursor(wxDataViewCtrl* ctrl, const int* indices, int depth) {
    if (depth <= 0) return;
    GtkTreePath* path = gtk_tree_path_new_from_indicesv(const_cast<int*>(indices), depth);
    // The move emits cursor-changed, so hooks hear it just as they hear a move by the user. FALSE
    // keeps the cell from going into editing.
    gtk_tree_view_set_cursor(tree_view(ctrl), path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

std::vector<int> native_cursor(wxDataViewCtrl* ctrl) {
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(tree_view(ctrl), &path, nullptr);
    std::vector<int> out;
    if (path) {
        int depth = 0;
        int* idx = gtk_tree_path_get_indices_with_depth(path, &depth);
        // The indices belong to the path, so they are copied out before it is freed.
        out.assign(idx, idx + depth);
        gtk_tree_path_free(path);
    }
    return out;
}

void native_has_child_toggled(wxDataViewCtrl* ctrl, const int* indices, int depth) {
    if (depth <= 0) return;
    GtkTreeModel* model = gtk_tree_view_get_model(tree_view(ctrl));
    if (!model) return;
    GtkTreePath* path = gtk_tree_path_new_from_indicesv(const_cast<int*>(indices), depth);
    GtkTreeIter iter;
    // A path that no longer leads to a row yields no iterator, and then no signal is sent.
    if (gtk_tree_model_get_iter(model, &iter, path)) gtk_tree_model_row_has_child_toggled(model, path, &iter);
    gtk_tree_path_free(path);
}

void on_native_cursor_changed(wxDataViewCtrl* ctrl, void (*fn)(void*), void* data) {
    g_signal_connect_data(tree_view(ctrl), "cursor-changed", G_CALLBACK(cursor_changed_cb),
                          new CursorHook{fn, data}, free_hook, GConnectFlags(0));
}

void disconnect_native(wxDataViewCtrl* ctrl) {
    // Matches on the callback alone, so every hook set through on_native_cursor_changed goes from
    // this view, whatever its data.
    g_signal_handlers_disconnect_matched(tree_view(ctrl), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(cursor_changed_cb), nullptr);
}

#else  // other platforms: the generic control keeps its own cursor

void setup_native_view(wxDataViewCtrl*) {}
void keep_header_out_of_focus(wxDataViewCtrl*) {}
void set_native_cursor(wxDataViewCtrl*, const int*, int) {}
std::vector<int> native_cursor(wxDataViewCtrl*) { return {}; }
void native_has_child_toggled(wxDataViewCtrl*, const int*, int) {}
void on_native_cursor_changed(wxDataViewCtrl*, void (*)(void*), void*) {}
void disconnect_native(wxDataViewCtrl*) {}

#endif

bool is_context_menu_key(const wxKeyEvent& e) {
    // Modifiers outside these three are ignored. Of the three, exactly the expected set must be
    // held: Ctrl+Shift+F10 is not a context menu key.
    const int mods = e.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT);
    if (e.GetKeyCode() == WXK_MENU && mods == 0) return true;
    return e.GetKeyCode() == WXK_F10 && mods == wxMOD_SHIFT;
}

}  // namespace platform::detail
