// How a window of our own is announced when it opens. GTK exposes every
// top-level window wx makes as a frame named by its title bar; Orca reads a
// frame by that name alone and reads nothing for a frame without a title, so a
// dialog whose title bar is empty (or whose name should differ from it) is
// heard as just "frame". A dialog or alert is read with its name and the
// labels inside it, as the desktop's own dialogs are.
#pragma once

#include <string>

#include <wx/weakref.h>
#include <wx/window.h>

namespace platform {

enum class WindowRole { dialog, alert };

// Gives the top-level window the role and, when not empty, the accessible
// name (UTF-8) and description. Call it once the toolkit's window exists (a
// wxDialog or wxFrame has it from its construction on) and before the window
// is shown, so the screen reader meets the window already in this form. An
// empty name keeps the one the toolkit derives from the title bar.
void expose_window(wxWindow* window, WindowRole role, const std::string& name,
                   const std::string& description = {});

// Gives the keyboard back, when it goes out of scope, to the control that had
// it when it was made, raising that control's window. A dialog and the message
// box over it close one after the other; the window manager may then leave no
// window active, and the user would hear nothing at all. Make it before the
// dialog opens and let it go after the dialog is destroyed; a caller that moves
// the keyboard elsewhere afterwards still has the last word.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    wxWeakRef<wxWindow> before_;
};

}  // namespace platform
