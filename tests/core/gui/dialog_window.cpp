// Opens the program's own dialogs on command, for dialog_atspi_test.py to read
// through AT-SPI as a screen reader meets them when they open.
//
// Commands on standard input, one a line (or as arguments):
//   consent     the error-report consent dialog of the first sign-in
//   prompt      the text prompt, as a screen asks for a search term
//   captioned   the text prompt with a caption of its own
//   enable      the enable/disable prompt
//   correction  the spelling-suggestion dialog for one word
//   viewer      the text viewer dialog, as the sidebar widgets open it
//   offer       the update offer
//   progress    the update's download progress window (the download goes to
//               QUELMO_MAKER_HOST, which the test keeps from answering)
//   quit        ends the program
// Each dialog, once closed, prints "closed <command>". The program ends by
// itself after ninety seconds, so a failed test never leaves it behind.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "core/correction_dlg.h"
#include "core/datapro.h"
#include "core/feedback.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "core/updator.h"
#include "core/updator_gui.h"
#include "text/viewer_dlg.h"
#include "tests/support/gui_test.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class App : public wxApp {
public:
    bool OnInit() override {
        // No main window here: closing a dialog must not end the program.
        SetExitOnFrameDelete(false);
        core::install_wx_gui_thread();
        core::install_message_boxes(core::make_wx_message_boxes());

        input_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!guitest::read_stdin_commands(pending_input_, [this](const std::string& c) { run(c); }))
                input_.Stop();
        });
        input_.Start(50);
        deadline_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { quit(); });
        deadline_.StartOnce(90000);
        for (int i = 1; i < argc; ++i) run(argv[i].utf8_string());
        say("ready");
        return true;
    }

private:
    void run(const std::string& cmd) {
        // Each dialog is shown after the timer's handler has returned, so
        // commands are still read while it is up.
        if (cmd == "consent") {
            CallAfter([cmd] {
                core::run_datapro(nullptr, core::kConsentTitle, core::kConsentMessage);
                say("closed " + cmd);
            });
        } else if (cmd == "prompt") {
            CallAfter([cmd] {
                core::ask("Please enter something to search for.");
                say("closed " + cmd);
            });
        } else if (cmd == "captioned") {
            CallAfter([cmd] {
                core::ask("What is your reason for reporting?", "Report.", {}, true);
                say("closed " + cmd);
            });
        } else if (cmd == "enable") {
            CallAfter([cmd] {
                core::boolask();
                say("closed " + cmd);
            });
        } else if (cmd == "correction") {
            CallAfter([cmd] {
                core::correction("wrogn");
                say("closed " + cmd);
            });
        } else if (cmd == "viewer") {
            CallAfter([cmd] {
                text::show_text_viewer(nullptr, "Widget information.", "Rules of **this** place.");
                say("closed " + cmd);
            });
        } else if (cmd == "offer") {
            CallAfter([cmd] {
                core::updator::show_update("1.0.0", "1.1.0", "Faster start.");
                say("closed " + cmd);
            });
        } else if (cmd == "progress") {
            CallAfter([this] {
                if (!updator_) {
                    updator_ = new core::updator::Updator(nullptr, "Quelmo For Reddit", "1.1.0", ::getpid(),
                                                          pending_);
                    updator_->runstuff();
                }
            });
        } else if (cmd == "quit") {
            quit();
        }
    }

    void quit() {
        input_.Stop();
        if (updator_) updator_->Destroy();
        updator_ = nullptr;
        ExitMainLoop();
    }

    // A check that never answers: the frame only shows what runstuff builds.
    // The frame destroys itself when its download ends.
    core::updator::CheckStatus pending_;
    wxWeakRef<core::updator::Updator> updator_;
    wxTimer input_, deadline_;
    std::string pending_input_;
};

}  // namespace

wxIMPLEMENT_APP(App);
