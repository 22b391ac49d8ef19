#include "core/feedback.h"

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform/widgets/message_box.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/thread.h>

#include <stdexcept>
#include <string>

namespace core {

namespace {

long wx_style(unsigned style) {
    long s = 0;
    if (style & OK) s |= wxOK;
    if (style & CANCEL) s |= wxCANCEL;
    if (style & YES_NO) s |= wxYES_NO;
    if (style & ICON_INFORMATION) s |= wxICON_INFORMATION;
    if (style & ICON_QUESTION) s |= wxICON_QUESTION;
    if (style & ICON_WARNING) s |= wxICON_WARNING;
    if (style & ICON_ERROR) s |= wxICON_ERROR;
    if (style & NO_DEFAULT) s |= wxNO_DEFAULT;
    if (!(s & (wxOK | wxYES_NO | wxCANCEL))) s |= wxOK;
    return s;
}

// The program's one box (platform/widgets/message_box.h), which the screen
// reader announces with its title and its message.
class WxMessageBoxes final : public MessageBoxes {
public:
    DialogResult show(const std::string& message, const std::string& title, unsigned style) override {
        switch (platform::show_message_box(message, title, wx_style(style))) {
            case wxID_OK: return DialogResult::Ok;
            case wxID_YES: return DialogResult::Yes;
            case wxID_NO: return DialogResult::No;
            case wxID_CANCEL: return DialogResult::Cancel;
            default: return DialogResult::None;
        }
    }
};

}  // namespace

std::unique_ptr<MessageBoxes> make_wx_message_boxes() { return std::make_unique<WxMessageBoxes>(); }

void install_wx_gui_thread() {
    GuiThread hooks;
    hooks.is_gui_thread = [] { return wxThread::IsMain(); };
    hooks.call_after = [](std::function<void()> fn) {
        if (wxTheApp) wxTheApp->CallAfter(std::move(fn));
    };
    install_gui_thread(std::move(hooks));
}

void post_error_report(const std::string& report) {
    platform::http::Request request;
    request.method = "POST";
    request.url = maker_host() + "/log_q4r.php";
    request.form = {{"error", report}};
    request.user_agent = g.user_agent;
    // The report is sent before its message box is shown, often on the GUI
    // thread: keep the wait short when the host cannot be reached.
    request.connect_timeout_ms = 5000;
    request.timeout_ms = 10000;
    const auto answer = platform::http::perform(request);
    // A refusal (a 4xx or 5xx, or a redirect we did not follow) means the
    // report was not taken in; the box must not thank the user for it.
    if (answer.status < 200 || answer.status >= 300)
        throw std::runtime_error("the error-report host answered " + std::to_string(answer.status));
}

void install_desktop_services() {
    platform::install_speech(platform::make_system_speech());
    platform::install_notifier(platform::make_system_notifier());
    platform::install_clipboard(platform::make_system_clipboard());
    platform::install_shell(platform::make_system_shell());
    install_wx_gui_thread();
    install_message_boxes(make_wx_message_boxes());
    install_error_reporter(post_error_report);
}

}  // namespace core
