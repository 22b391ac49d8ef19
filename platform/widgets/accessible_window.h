// How a window of our own is announced when it opens. GTK exposes every
// top-level window wx makes as a frame named by its title bar; Orca reads a
// frame by that name alone and reads nothing for a frame without a title, so a
// dialog whose title bar is empty (or whose name should differ from it) is
// heard as just "frame". A dialog or alert is read with its name and the
// labels inside it, as the desktop's own dialogs are.
#pragma once

#include <string>

class wxWindow;

namespace platform {

enum class WindowRole { dialog, alert };

// Gives the top-level window the role and, when not empty, the accessible
// name (UTF-8) and description. Call it once the toolkit's window exists (a
// wxDialog or wxFrame has it from its construction on) and before the window
// is shown, so the screen reader meets the window already in this form. An
// empty name keeps the one the toolkit derives from the title bar.
void expose_window(wxWindow* window, WindowRole role, const std::string& name,
                   const std::string& description = {});

}  // namespace platform
