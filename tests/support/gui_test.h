// Helpers for tests that drive real windows under Xvfb: pump events until a
// condition holds, press keys, and save a window's picture for manual checks.
// Link the test with quelmo_gui_test_main (see GuiTest.cmake), which starts
// the toolkit and an event loop before the tests run.
#pragma once

#include <functional>
#include <string>

class wxTopLevelWindow;
class wxWindow;

namespace guitest {

// Processes pending events, queued calls and idle handlers until `cond` holds.
// Returns false when it still does not after `max_ms`: that limit is a safety
// net against a hang, not a timing assertion.
bool pump_until(const std::function<bool()>& cond, int max_ms = 10000);
// Processes what is pending now (events, queued calls, idle handlers).
void pump();

// Shows the window, raises it and makes it the active window with the
// keyboard focus in the X server, so simulated keys reach it. True when the
// window became active.
bool activate(wxTopLevelWindow* window, int max_ms = 5000);

// Key codes are wx key codes (WXK_* or a character, letters in lower case;
// send_key_event takes ASCII and Latin-1 characters); modifiers are wxMOD_*
// flags. After sending, pump until the effect shows.
//
// Presses and releases a key through the X server (wxUIActionSimulator, XTest),
// exactly as a user would: it reaches the window with the X keyboard focus.
bool send_key(int key_code, int modifiers = 0);
// Presses and releases a key by putting native key events straight into the
// toolkit's queue for the top-level window of `target` (the focused window when
// null). Works without X focus; the focused control handles it as a real key.
bool send_key_event(int key_code, int modifiers = 0, wxWindow* target = nullptr);
// send_key when the application has the X keyboard focus, else send_key_event.
bool press(int key_code, int modifiers = 0);

// True when the keyboard focus is in `w` or in a window inside it.
bool focus_in(wxWindow* w);

// Saves what the window shows as a PNG file (for manual checks of a layout).
bool save_screenshot(wxWindow* window, const std::string& png_path);

// Reads, without waiting, the commands a driving script writes to standard
// input, one a line, and calls on_command for each whole line. Returns
// false once standard input is closed.
bool read_stdin_commands(std::string& pending, const std::function<void(const std::string&)>& on_command);

}  // namespace guitest
