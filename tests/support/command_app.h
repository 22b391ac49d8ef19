// The command loop of a window program that a Python script drives through
// AT-SPI: commands come one a line on standard input (or as arguments, for
// trying a window by hand with a screen reader), "quit" ends the program, and
// the program ends by itself after ninety seconds so a failed test never
// leaves it behind. Lines the script waits for go out through say().
#pragma once

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>

#include "tests/support/gui_test.h"

namespace guitest {

// Writes one line for the driving script, at once (standard output is a pipe,
// so it would otherwise wait in the buffer).
inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class CommandApp : public wxApp {
protected:
    // Called from OnInit once the program's services are in place: runs the
    // argument commands, starts reading standard input and prints "ready".
    void start_commands() {
        input_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!read_stdin_commands(pending_input_, [this](const std::string& c) { dispatch(c); }))
                input_.Stop();
        });
        input_.Start(50);
        deadline_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { quit(); });
        deadline_.StartOnce(90000);
        for (int i = 1; i < argc; ++i) dispatch(argv[i].utf8_string());
        say("ready");
    }

    // One command other than "quit". It runs inside the input timer's
    // handler: a modal window must be opened through CallAfter, so commands
    // are still read while it is up.
    virtual void run(const std::string& cmd) = 0;
    // What must go before the main loop ends (windows the program made).
    virtual void on_quit() {}

private:
    void dispatch(const std::string& cmd) {
        if (cmd == "quit")
            quit();
        else
            run(cmd);
    }

    void quit() {
        input_.Stop();
        on_quit();
        ExitMainLoop();
    }

    wxTimer input_, deadline_;
    std::string pending_input_;
};

}  // namespace guitest
