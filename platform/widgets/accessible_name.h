// Accessible names of controls. On GTK the name must reach ATK: SetName()
// alone is not seen by the screen reader.
#pragma once

#include <string>

class wxWindow;

namespace platform {

// Sets the name the screen reader announces for the control (UTF-8), on the
// native widget that takes the focus (the tree view of a list or tree, the
// text view or entry of a text field), and also as the window's name.
void set_accessible_name(wxWindow* window, const std::string& name);

// The accessible name the screen reader would read, "" when none.
std::string get_accessible_name(wxWindow* window);

}  // namespace platform
