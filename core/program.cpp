#include "core/program.h"

#include "core/feedback.h"
#include "core/logo.h"
#include "core/marker.h"
#include "core/mywin.h"
#include "core/prefs_table.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/services.h"

#include <wx/app.h>
#include <wx/base64.h>
#include <wx/init.h>
#include <wx/taskbar.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <thread>

namespace {

class QuelmoApp : public wxApp {
public:
    bool OnInit() override { return true; }

    // A failure that an event handler does not catch ends that handler
    // only; the program goes on with the next event.
    bool OnExceptionInMainLoop() override {
        try {
            throw;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quelmo: an event handler failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "quelmo: an event handler failed\n");
        }
        return true;
    }
    void OnUnhandledException() override {}
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(QuelmoApp);

namespace core {

const char* const kNoDataFolderMessage =
    "I couldn't create the directory for saving accounts and settings, so I can't actually continue.";
const char* const kNoDataFolderTitle = "Uh oh!";

std::function<void(const std::string&, const std::string&)> start_update_check;

std::string window_title(const std::string& version) {
    return "Quelmo For Reddit Version " + version + ". By Brennor Tech.";
}

namespace {

// Ends wx however start-up leaves it.
struct WxSession {
    bool started = false;
    ~WxSession() {
        if (started) wxEntryCleanup();
    }
};

// SIGTERM and SIGINT end the program the way closing the window does (the
// signed-in account saved, the single-instance guard released). The toolkit
// runs this on the GUI thread from its event loop, not in the signal's
// context, so the close handlers may do their ordinary work.
void on_stop_signal(int) {
    if (g.cl && !g.cl->IsBeingDeleted()) {
        g.cl->Close(true);
    } else {
        end_program(1);
    }
}

// The start-up sound waits for the output that a worker opens; the GUI
// thread does not wait for either.
std::thread play_logo(std::shared_future<bool> audio_ready) {
    wxMemoryBuffer flac = wxBase64Decode(wxString::FromUTF8(g.logo.data(), g.logo.size()));
    if (flac.IsEmpty()) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(flac.GetData());
    std::vector<std::uint8_t> sound(bytes, bytes + flac.GetDataLen());
    return std::thread([audio_ready, sound = std::move(sound)] {
        // Played from memory at a fixed half volume, whatever the volume setting.
        if (audio_ready.get()) platform::audio().play_memory(sound, 0.5);
    });
}

// The sound output and the start-up sound. Opening the output loads the
// mixer and a score of libraries; on a worker while the toolkit starts, that
// loading holds the lock of the dynamic loader the GUI thread needs too, and
// the window came up some 30 ms later. So the worker starts once the window
// is shown, and the start-up sound waits for it. A sound asked for before
// then opens the output itself. When the program ends before the output was
// asked for, the start-up sound is dropped.
class StartupAudio {
public:
    StartupAudio() : ready_(opened_.get_future().share()) {}
    ~StartupAudio() {
        if (!asked_) opened_.set_value(false);
        if (opener_.joinable()) opener_.join();
        if (logo_.joinable()) logo_.join();
    }
    StartupAudio(const StartupAudio&) = delete;
    StartupAudio& operator=(const StartupAudio&) = delete;

    // Opens the output on a worker, then plays the start-up sound. Once.
    void open_and_greet() {
        if (asked_) return;
        asked_ = true;
        opener_ = std::thread([this] {
            const bool ok = platform::audio().open();
            // A machine without a sound device still gets a working program,
            // only without sounds.
            if (!ok) std::fprintf(stderr, "quelmo: no audio output could be opened; sounds are off\n");
            opened_.set_value(ok);
        });
        logo_ = play_logo(ready_);
    }

private:
    std::promise<bool> opened_;
    std::shared_future<bool> ready_;
    bool asked_ = false;
    std::thread opener_;
    std::thread logo_;
};

int run(int argc, char** argv) {
    g.logo = logo_base64();
    g.table = read_award_table("table.json");
    g.prefs = read_prefs_table("prefs.json");

    platform::install_audio(platform::make_system_audio());
    // Declared before the toolkit's session, so it outlives the session's
    // end and the start-up call that may still be queued in it.
    StartupAudio audio;
    g.secret = build_client_secret();
    g.refresh.reset();

    // The program draws nothing with OpenGL; without this GTK probes it at
    // start and loads a software renderer that costs memory and time. A
    // value the user set wins.
    setenv("GDK_GL", "disable", 0);

    WxSession wx;
    wx.started = wxEntryStart(argc, argv);
    if (!wx.started) throw std::runtime_error("the GUI could not be started");
    if (!wxTheApp->CallOnInit()) throw std::runtime_error("the GUI could not be started");
    install_desktop_services();
    wxTheApp->SetSignalHandler(SIGTERM, on_stop_signal);
    wxTheApp->SetSignalHandler(SIGINT, on_stop_signal);

    g.path = choose_data_folder();
    try {
        g.cl = new Mywin(nullptr, wxString::FromUTF8(window_title(g.version)));
    } catch (const AnotherCopyRunning&) {
        return 1;
    }
    if (!create_data_folder(g.path, platform::config_folder())) {
        show_dialog(kNoDataFolderMessage, kNoDataFolderTitle, INFO_BOX);
        g.cl->Destroy();
        g.cl = nullptr;
        wxTheApp->ProcessIdle();
        return 0;
    }
    taskbar* icon = nullptr;
    if (wxTaskBarIcon::IsAvailable()) icon = new taskbar(g.cl);
    g.taskbaricon = icon;
    g.cl->setup_login();
    g.cl->channelurl.reset();
    wxTheApp->CallAfter([&audio] { audio.open_and_greet(); });
    // The update check starts once the event loop runs, after the window is
    // shown: its request loads the HTTP library (a score of libraries), which
    // on a worker while the window is being made slows the window down.
    if (start_update_check) wxTheApp->CallAfter([] { start_update_check("Quelmo For Reddit", g.version); });

    wxTheApp->OnRun();
    wxTheApp->OnExit();
    return program_exit_status();
}

}  // namespace

int program_main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quelmo: start-up failed: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "quelmo: start-up failed\n");
        return 1;
    }
}

}  // namespace core
