// The main of GUI tests: listing the tests needs no display (test discovery
// runs it at build time), running them starts the toolkit once for the whole
// process with an active event loop that the helpers pump.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
