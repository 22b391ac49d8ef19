// The desktop side of the feedback services: message boxes shown by wx, the
// GUI-thread hooks that let other threads hand work to the GUI thread, and
// the sender of error reports. The services themselves (show_dialog, speak,
// play, show_note) are in core/ui_services.h.
#pragma once

#include <memory>
#include <string>

namespace core {

class MessageBoxes;

// Message boxes as wx modal boxes with no parent window. GUI thread only:
// show_dialog hands calls from other threads to the GUI thread first.
std::unique_ptr<MessageBoxes> make_wx_message_boxes();

// The wx hooks: wxThread::IsMain() and wxApp::CallAfter (dropped when the
// application object is gone).
void install_wx_gui_thread();

// Sends one error report: POST of the form field "error" to the maker's host
// (QUELMO_MAKER_HOST) + "/log_q4r.php", on the calling thread, within a few
// seconds. Only a 2xx answer counts as sent; throws on any other answer and
// when there is none.
void post_error_report(const std::string& report);

// Installs all of the above and the system speech, notifier, clipboard and
// shell. The audio service is installed and opened by start-up itself.
void install_desktop_services();

}  // namespace core
