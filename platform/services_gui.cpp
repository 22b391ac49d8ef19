// The services that need the GUI toolkit: desktop notifications, the
// clipboard and opening links and folders. Windows and the clipboard are
// the GUI thread's; a call from any other thread is handed to it.
#include "platform/services.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/log.h>
#include <wx/dataobj.h>
#include <wx/notifmsg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <deque>
#include <filesystem>

namespace platform {
namespace {

// Runs `work` on the GUI thread: now when called there, else queued.
// False when there is no application to run it.
template <class F>
bool on_gui_thread(F&& work, bool& ran_now) {
    ran_now = false;
    if (wxThread::IsMain()) {
        ran_now = true;
        return true;
    }
    if (!wxTheApp) return false;
    wxTheApp->CallAfter(std::forward<F>(work));
    return true;
}

// The application id the toasts carry.
constexpr const char* kNotificationAppId = "Quelmo For reddit";

class SystemNotifier final : public Notifier {
public:
    bool notify(const std::string& title, const std::string& message) override {
        try {
            bool now = false;
            auto show = [title, message] { show_now(title, message); };
            if (!on_gui_thread(show, now)) return false;
            return now ? show_now(title, message) : true;
        } catch (...) {
            return false;
        }
    }

private:
    static bool show_now(const std::string& title, const std::string& message) {
        try {
            if (!wxTheApp) return false;
            // The desktop's notification service learns the sender's name
            // from the application name the toolkit passes when it first
            // connects, which happens as the first notification is made. The
            // name is lent for this call only, so nothing else that reads the
            // application name changes.
            struct LendAppName {
                wxString before = wxTheApp->GetAppName();
                LendAppName() { wxTheApp->SetAppName(kNotificationAppId); }
                ~LendAppName() {
                    if (wxTheApp) wxTheApp->SetAppName(before);
                }
            } lend;
            auto note = std::make_unique<wxNotificationMessage>(wxString::FromUTF8(title),
                                                                wxString::FromUTF8(message));
            note->SetFlags(wxICON_INFORMATION);
            const bool shown = note->Show();
            // A notification object must outlive its bubble; keep the last few.
            // Never destroyed: at exit the toolkit is gone before statics are.
            static auto* recent = new std::deque<std::unique_ptr<wxNotificationMessage>>();
            recent->push_back(std::move(note));
            while (recent->size() > 8) recent->pop_front();
            return shown;
        } catch (...) {
            return false;
        }
    }
};

class SystemClipboard final : public Clipboard {
public:
    bool put_text(const std::string& text) override {
        bool now = false;
        if (!on_gui_thread([text] { put_now(text); }, now)) return false;
        return now ? put_now(text) : true;
    }

private:
    static bool put_now(const std::string& text) {
        if (!wxTheClipboard || !wxTheClipboard->Open()) return false;
        const bool ok = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
        // Leave the text on the clipboard also after the program ends.
        if (ok) wxTheClipboard->Flush();
        wxTheClipboard->Close();
        return ok;
    }
};

class SystemShell final : public Shell {
public:
    OpenResult open_link(const std::string& url) override {
        if (!is_openable_link(url)) return OpenResult::Refused;
        bool now = false;
        auto launch = [url] { wxLogNull quiet; wxLaunchDefaultBrowser(wxString::FromUTF8(url)); };
        if (!on_gui_thread(launch, now)) return OpenResult::Failed;
        if (!now) return OpenResult::Opened;
        // The caller tells the user in its own words; wx must not add a box of its own.
        wxLogNull quiet;
        return wxLaunchDefaultBrowser(wxString::FromUTF8(url)) ? OpenResult::Opened : OpenResult::Failed;
    }

    // Opens a folder (or a file) with the desktop's program for it.
    OpenResult open_folder(const std::string& path) override {
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec)) return OpenResult::Failed;
        // An absolute path cannot be taken for an option or a link.
        const std::string full = std::filesystem::absolute(path, ec).string();
        if (ec) return OpenResult::Failed;
        bool now = false;
        auto launch = [full] { wxLogNull quiet; wxLaunchDefaultApplication(wxString::FromUTF8(full)); };
        if (!on_gui_thread(launch, now)) return OpenResult::Failed;
        if (!now) return OpenResult::Opened;
        wxLogNull quiet;
        return wxLaunchDefaultApplication(wxString::FromUTF8(full)) ? OpenResult::Opened : OpenResult::Failed;
    }

    bool start_program(const std::vector<std::string>& argv) override { return spawn_program(argv); }
};

}  // namespace

std::unique_ptr<Notifier> make_system_notifier() { return std::make_unique<SystemNotifier>(); }
std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<SystemClipboard>(); }
std::unique_ptr<Shell> make_system_shell() { return std::make_unique<SystemShell>(); }

}  // namespace platform
