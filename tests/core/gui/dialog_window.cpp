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

#include <string>

#include <wx/weakref.h>

#include "core/correction_dlg.h"
#include "core/datapro.h"
#include "core/feedback.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "core/updator.h"
#include "core/updator_gui.h"
#include "text/viewer_dlg.h"
#include "tests/support/command_app.h"

namespace {

using guitest::say;

class App : public guitest::CommandApp {
public:
    bool OnInit() override {
        // No main window here: closing a dialog must not end the program.
        SetExitOnFrameDelete(false);
        core::install_wx_gui_thread();
        core::install_message_boxes(core::make_wx_message_boxes());
        start_commands();
        return true;
    }

private:
    void run(const std::string& cmd) override {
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
        }
    }

    void on_quit() override {
        if (updator_) updator_->Destroy();
        updator_ = nullptr;
    }

    // A check that never answers: the frame only shows what runstuff builds.
    // The frame destroys itself when its download ends.
    core::updator::CheckStatus pending_;
    wxWeakRef<core::updator::Updator> updator_;
};

}  // namespace

wxIMPLEMENT_APP(App);
