// The program's one top-level window. Every screen is a panel inside it,
// built by a method of Mywin and shown through showpanel(); each subsystem
// defines its screens' methods in its own folder.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/taskbar.h>
#include <wx/weakref.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/wxg.h"

class wxSingleInstanceChecker;
class wxTimer;
class wxTimerEvent;

namespace platform {
class AccessibleList;
class KeyTable;
class RowEvent;
}  // namespace platform

// The window title and the names the window and the single-instance guard go by.
inline constexpr const char* kWindowName = "Quelmo For Reddit.";
inline constexpr const char* kNoHelp = "There is no help available for this screen.";

// A screen's panel: the help text that F1 speaks and the screen's own keys.
// A panel of another class, or one without keys, gets Ctrl+H and F1.
class ScreenPanel : public wxPanel {
public:
    using wxPanel::wxPanel;
    std::string help;                                // empty: no help
    std::shared_ptr<platform::KeyTable> accel_tbl;   // null: the default keys
};

// The more-items sound: made once from one pack's "hasmore.ogg" at one
// volume, played again on each use. A pack without the file gives a sound
// that plays nothing.
class MoreSound {
public:
    MoreSound() = default;
    MoreSound(const std::string& path, double volume);
    void play();
    bool available() const { return !bytes_.empty(); }
    const std::string& path() const { return path_; }
    double volume() const { return volume_; }

private:
    std::string path_;
    double volume_ = 1.0;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t last_ = 0;
};

// Thrown while the window is made when another copy of the program runs:
// the marker file is written and start-up ends with exit status 1.
struct AnotherCopyRunning : std::runtime_error {
    AnotherCopyRunning() : std::runtime_error("another copy of the program is running") {}
};

class taskbar;

class Mywin : public wxFrame {
public:
    // Throws AnotherCopyRunning (after writing the marker file into g.path)
    // when another copy holds the single-instance guard.
    Mywin(wxWindow* parent, const wxString& title);
    ~Mywin() override;

    // ---- the shell
    void showpanel(wxWindow* panel);
    void makemin(wxCommandEvent& event);
    void makemin();
    void check_min(wxTimerEvent& event);
    void speakhelp(wxCommandEvent& event);
    void speakhelp();
    // Remakes the more-items sound from the current pack and volume (the
    // settings screen calls this after saving).
    void remake_playmore();
    // The tray icon start-up made; null when the desktop has no tray.
    taskbar* tray() const;

    std::vector<core::ThingPtr> posthistory;        // stack of open posts
    MoreSound playmore;                             // the more-items sound
    std::unique_ptr<wxSingleInstanceChecker> instance;
    wxTimer* mtimer = nullptr;                      // looks for the marker file
    std::shared_ptr<platform::KeyTable> accel_tbl;  // the default keys (Ctrl+H, F1)
    wxWeakRef<wxWindow> shown_panel;                // the screen shown last
    std::optional<std::string> channelurl;          // open chat conversation; none = 0

    // ---- the account screen
    void setup_login();
    void login(platform::RowEvent& event);
    void addaccount(wxCommandEvent& event);
    void openaccounts(wxCommandEvent& event);
    void closewindow(wxCommandEvent& event);
    void closewindow(wxCloseEvent& event);
    void closewindow();

    wxWindow* panel = nullptr;                      // the current screen's panel
    platform::AccessibleList* accountlist = nullptr;

    // Each subsystem declares the members of its own screens in its folder
    // (a file <folder>/mywin_<name>.inc), inside this class; their
    // definitions live beside them. The build writes the list of those files
    // into this generated header: found by __has_include instead, a part
    // that appeared later would not reach objects the compiler cache already
    // holds, and two files would disagree on the class's layout.
#include "core/mywin_parts.h"
};

// The tray icon: restores the main window on a left click.
class taskbar : public wxTaskBarIcon {
public:
    explicit taskbar(Mywin* frame);
    void OnTaskBarActivate(wxTaskBarIconEvent& evt);
    Mywin* frame;
    wxIcon tbIcon;
};

namespace core {
// Ends the event loop; the program's main then returns `status`.
void end_program(int status);
int program_exit_status();
}  // namespace core
