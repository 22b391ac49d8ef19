// Pieces shared by the accessible list and tree (internal).
#pragma once

#include <string>
#include <vector>

#include <wx/dataview.h>

namespace platform::detail {

// Counts programmatic changes in progress: events caused by them are not
// passed on to the screen.
class QuietGuard {
public:
    explicit QuietGuard(int& depth) : depth_(depth) { ++depth_; }
    ~QuietGuard() { --depth_; }
    QuietGuard(const QuietGuard&) = delete;
    QuietGuard& operator=(const QuietGuard&) = delete;

private:
    int& depth_;
};

// Native set-up common to both controls: no type-ahead search pop-up (it
// would take the letter keys the screens use), the column title, the name.
void setup_native_view(wxDataViewCtrl* ctrl);
// Keeps the column header out of the keyboard's way: Tab and Shift+Tab go
// from the view straight to the neighbouring controls. Called again after a
// column changes, since the toolkit may make the header clickable anew.
void keep_header_out_of_focus(wxDataViewCtrl* ctrl);
// Moves the native cursor (the focus the screen reader follows) to the row at
// `indices` (the path of positions from the top level), selecting it.
void set_native_cursor(wxDataViewCtrl* ctrl, const int* indices, int depth);
// The path of the native cursor; empty when there is none.
std::vector<int> native_cursor(wxDataViewCtrl* ctrl);
// Tells the native view that the row at `indices` gained or lost children.
void native_has_child_toggled(wxDataViewCtrl* ctrl, const int* indices, int depth);
// Calls `fn` whenever the native cursor moves.
void on_native_cursor_changed(wxDataViewCtrl* ctrl, void (*fn)(void* data), void* data);
// Stops the cursor hooks (before the control goes).
void disconnect_native(wxDataViewCtrl* ctrl);

// True for the keys that open a context menu: the menu key and Shift+F10.
bool is_context_menu_key(const wxKeyEvent& e);

}  // namespace platform::detail
