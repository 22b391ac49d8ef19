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

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "core/feedback.h"
#include "core/ui_services.h"
#include "core/updator.h"
#include "core/updator_gui.h"
#include "core/wxg.h"
#include "tests/support/gui_test.h"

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

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class App : public wxApp {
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

        input_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!guitest::read_stdin_commands(pending_input_, [this](const std::string& c) { run(c); }))
                input_.Stop();
        });
        input_.Start(50);
        deadline_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { quit(); });
        deadline_.StartOnce(90000);
        // Commands given as arguments run at once, for listening to a box
        // with a screen reader without a driving script.
        for (int i = 1; i < argc; ++i) run(argv[i].utf8_string());
        say("ready");
        return true;
    }

private:
    void run(const std::string& cmd) {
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

    core::updator::CheckStatus pending_;
    core::updator::Updator* updator_ = nullptr;
    wxTimer input_, deadline_;
    std::string pending_input_;
};

}  // namespace

wxIMPLEMENT_APP(App);
