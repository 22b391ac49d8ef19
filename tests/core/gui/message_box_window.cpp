// Shows the program's message boxes on command, for message_box_atspi_test.py
// to read through AT-SPI as a screen reader reads them.
//
// The desktop box service is installed as the program installs it. Commands
// on standard input, one a line:
//   info      an information box through show_dialog
//   question  a Yes/No question through show_dialog
//   update    a box of the update module, shown directly (not through
//             show_dialog) and so also when information boxes are spoken
//   quit      ends the program
// Commands may also be given as arguments. Each box, once closed, prints "result <button>" (Ok, Yes, No, Cancel,
// None). The program ends by itself after ninety seconds, so a failed test
// never leaves it behind.
#include <unistd.h>

#include <string>

#include <wx/frame.h>

#include "core/feedback.h"
#include "core/ui_services.h"
#include "core/updator.h"
#include "core/updator_gui.h"
#include "core/wxg.h"
#include "tests/support/command_app.h"

namespace {

const char* result_name(core::DialogResult r) {
    switch (r) {
        case core::DialogResult::Ok: return "Ok";
        case core::DialogResult::Yes: return "Yes";
        case core::DialogResult::No: return "No";
        case core::DialogResult::Cancel: return "Cancel";
        case core::DialogResult::NoAnswer: return "NoAnswer";
        case core::DialogResult::None: break;
    }
    return "None";
}

using guitest::say;

class App : public guitest::CommandApp {
public:
    bool OnInit() override {
        // No window of its own is shown: closing a box must not end the
        // program.
        SetExitOnFrameDelete(false);
        core::install_wx_gui_thread();
        core::install_message_boxes(core::make_wx_message_boxes());
        // The update module's boxes come from its hidden frame; a check that
        // never answers keeps the frame waiting quietly.
        updator_ = new core::updator::Updator(nullptr, "Quelmo For Reddit", "1.0.0", ::getpid(), pending_);
        start_commands();
        return true;
    }

private:
    void run(const std::string& cmd) override {
        // The box is shown after the timer's handler has returned, so
        // commands are still read while it is up.
        if (cmd == "info") {
            CallAfter([] { say(std::string("result ") + result_name(core::show_dialog(
                                   "You've added the account!", "Yay!", core::INFO_BOX))); });
        } else if (cmd == "question") {
            CallAfter([] { say(std::string("result ") + result_name(core::show_dialog(
                                   "Are you sure you want to delete this draft?", "Confirmation.",
                                   core::YES_NO | core::ICON_QUESTION))); });
        } else if (cmd == "update") {
            CallAfter([] {
                // Shown even when information boxes are spoken instead.
                g.msp = true;
                core::updator::message_box(core::updator::kMsgCannotDownload,
                                           core::updator::kMsgCannotDownloadTitle);
                g.msp = false;
                say("result shown");
            });
        }
    }

    void on_quit() override {
        if (updator_) updator_->Destroy();
        updator_ = nullptr;
    }

    core::updator::CheckStatus pending_;
    core::updator::Updator* updator_ = nullptr;
};

}  // namespace

wxIMPLEMENT_APP(App);
