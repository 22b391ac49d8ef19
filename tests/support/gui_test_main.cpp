// The main of GUI tests: listing the tests needs no display (test discovery
// runs it at build time), running them starts the toolkit once for the whole
// process with an active event loop that the helpers pump.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include "tests/support/gui_test.h"

namespace {

class GuiTestApp : public wxApp {
public:
    // No command-line parsing: the arguments are GoogleTest's.
    bool OnInit() override { return true; }
};

// A failed toolkit assertion fails the running test instead of opening a
// dialog that would wait for a click forever.
void fail_on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion failed at " << file.utf8_string() << ":" << line << " in "
                  << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

// An X server of the program's own, so window tests can run side by side:
// keyboard focus and the active window belong to a display, and two test
// programs on one display would take them from each other. Xvfb picks a free
// display number and writes it to a pipe; it ends with this process, however
// this process ends.
class OwnDisplay {
public:
    bool start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            // The write end must survive exec: it is the display-number pipe.
            if (dup2(fds[1], 3) < 0) _exit(1);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~OwnDisplay() { stop(); }

private:
    pid_t pid_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    ::testing::InitGoogleTest(&argc, argv);

    // The controls' accessibility objects live in the process and tests read
    // them there; exporting them to the accessibility bus is the AT-SPI smoke
    // test's business. Without the bridge no test depends on that bus (whose
    // socket other sessions of the same user can take away).
    setenv("NO_AT_BRIDGE", "1", 0);

    OwnDisplay own_display;
    const char* own = std::getenv("QUELMO_TEST_OWN_DISPLAY");
    if (own && std::strcmp(own, "1") == 0 && !own_display.start()) {
        std::fprintf(stderr, "Could not start an X server of the test's own (Xvfb).\n");
        return 1;
    }

    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "GUI tests need a display (run them under xvfb-run).\n");
        return 1;
    }
    if (!wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The test application failed to start.\n");
        wxEntryCleanup();
        return 1;
    }

    wxSetAssertHandler(fail_on_assert);

    int rc = 0;
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());
        rc = RUN_ALL_TESTS();
        // Windows a test left behind go before the toolkit does.
        for (wxWindow* w : wxTopLevelWindows) w->Destroy();
        guitest::pump();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
