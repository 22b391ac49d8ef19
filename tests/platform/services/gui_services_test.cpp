// The toolkit services on a real display (run under Xvfb).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/services.h"

namespace {

// Pumps events until the condition holds (or a generous limit passes).
template <class F>
bool pump_until(F condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // The condition is tested before each round of events, so one that already holds returns
    // without pumping or sleeping.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        wxTheApp->ProcessPendingEvents();
        // Yields through the active event loop if there is one. The tests run without a main loop,
        // so wxYield covers the other case.
        if (auto* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
        else wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Gives an empty string when the clipboard cannot be opened or holds no text. Callers therefore
// poll it instead of trusting a single read.
std::string clipboard_text() {
    std::string text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText().utf8_string();
        // The clipboard must be closed again after every successful open, or later opens would
        // fail.
        wxTheClipboard->Close();
    }
    return text;
}

}  // namespace

TEST(GuiServices, NotifierNeverThrows) {
    auto notifier = platform::make_system_notifier();
    // Whether a notification server runs here decides true or false; it
    // must not throw, on the GUI thread or from a worker.
    EXPECT_NO_THROW(notifier->notify("New message", "From u/someone: Hello ünïcödé"));
    EXPECT_NO_THROW(notifier->notify("", ""));
    // Neither 0xff nor 0xfe can occur in valid UTF-8, so this checks that text which cannot be
    // converted does not throw.
    EXPECT_NO_THROW(notifier->notify("bad \xff bytes", "\xfe"));
    std::atomic<bool> done{false}, queued{false};
    std::thread worker([&] {
        queued = notifier->notify("From the scheduler", "a new post");
        done = true;
    });
    worker.join();
    EXPECT_TRUE(done);
    // From a worker, true means only that the notification was queued, so it is expected whether
    // or not a notification server runs.
    EXPECT_TRUE(queued);
    // Runs what the worker queued while the notifier still exists, before the test's end destroys
    // it.
    pump_until([] { return !wxTheApp->HasPendingEvents(); });
}

TEST(GuiServices, ClipboardPutsText) {
    auto clip = platform::make_system_clipboard();
    ASSERT_TRUE(clip->put_text("Quelmo – ünïcödé 👍"));
    EXPECT_TRUE(pump_until([] { return clipboard_text() == "Quelmo – ünïcödé 👍"; }));
    // From another thread the text is handed to the GUI thread.
    std::thread worker([&] { EXPECT_TRUE(clip->put_text("from a worker")); });
    // The GUI thread is blocked here and handles no events, so put_text must return without
    // waiting for it; otherwise both threads would hang. The text arrives only during the pumping
    // below.
    worker.join();
    EXPECT_TRUE(pump_until([] { return clipboard_text() == "from a worker"; }));
}

TEST(GuiServices, ShellRefusesUnsafeLinksAndMissingFolders) {
    auto shell = platform::make_system_shell();
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "", "/r/x"})
        EXPECT_EQ(shell->open_link(url), platform::OpenResult::Refused) << url;
    // A missing folder is Failed, not Refused: Refused is the answer to a link whose kind is not
    // allowed.
    EXPECT_EQ(shell->open_folder("/nonexistent/quelmo/folder"), platform::OpenResult::Failed);
    EXPECT_EQ(shell->open_folder(""), platform::OpenResult::Failed);
    EXPECT_FALSE(shell->start_program({}));
    EXPECT_FALSE(shell->start_program({"quelmo-no-such-program-anywhere"}));
    EXPECT_TRUE(shell->start_program({"/bin/true"}));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs without a display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // wxWidgets has to be started before the tests run, since they use wxTheApp and the clipboard.
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
