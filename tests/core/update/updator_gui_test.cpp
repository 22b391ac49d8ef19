// The hidden checker frame, the offer dialog and the progress window, on real
// windows under Xvfb against a loopback stand-in for the maker's host.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "core/updator_gui.h"
#include "platform/recorders.h"
#include "platform/widgets/accessible_name.h"
#include "tests/core/update/maker_host.h"
#include "tests/support/gui_test.h"

namespace up = core::updator;
using updatetest::Installer;

namespace {

// Runs `drive` on the shown modal dialog of type T from inside its modal
// loop. The checker's timer shows it a little later, so a timer of our own
// looks for it (queued calls alone would never let the checker's timer run).
template <class T>
void when_dialog_up(std::function<void(T*)> drive) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // On the heap because this function returns before the dialog is up; the handler arranges the
    // deletion on both ways out. What `drive` captures by reference must live until the dialog has
    // been driven.
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, drive, deadline](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<T*>(w);
            if (d && d->IsShown() && d->IsModal()) {
                // Stopped before driving: `drive` may pump events, and another tick would then
                // drive the same dialog again.
                timer->Stop();
                drive(d);
                wxTheApp->CallAfter([timer] { delete timer; });  // not while its handler runs
                return;
            }
        }
        // Without a limit, a dialog that never appears would leave the timer ticking into later
        // tests.
        if (std::chrono::steady_clock::now() > deadline) {
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            ADD_FAILURE() << "the dialog never came up";
        }
    });
    timer->Start(20);
}

// Presses the button as a keyboard user would, with focus and the space bar, so the dialog's own
// key handling takes part.
void press_button(wxButton* b) {
    b->SetFocus();
    guitest::send_key_event(WXK_SPACE, 0, b);
}

using Box = std::pair<std::string, std::string>;

class UpdatorGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::make_unique<updatetest::TempHome>(host.base_url());
        shell = &platform::install_recording_shell();
        up::set_message_box([this](const std::string& m, const std::string& t) { boxes.push_back({m, t}); });
        up::set_starter([this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        });
        up::set_exit([this](int status) { exits.push_back(status); });
    }
    void TearDown() override {
        // Lets queued work, such as the deletion of a dialog timer, run while the hooks and the
        // home are still in place.
        guitest::pump();
        up::set_message_box({});
        up::set_starter({});
        up::set_exit({});
        platform::install_shell(nullptr);
        home.reset();
    }

    // A checker for the running version 1.4.7 whose check has answered.
    wxWeakRef<up::Updator> checker_with(std::optional<up::VersionFile> answer) {
        // Published before the checker exists, so no check thread is needed and the host's log
        // holds download requests only.
        status.publish(std::move(answer));
        // The frame destroys itself when it is done and the weak reference then turns null, which
        // is how the tests see that the checker has ended.
        return new up::Updator(nullptr, up::kProductTitle, "1.4.7", 1, status);
    }

    updatetest::MakerHost host;
    std::unique_ptr<updatetest::TempHome> home;
    up::CheckStatus status;
    platform::RecordingShell* shell = nullptr;
    std::vector<Box> boxes;
    std::vector<std::vector<std::string>> started;
    std::vector<int> exits;
};

}  // namespace

TEST_F(UpdatorGuiTest, OfferShowsTheChangesAndSkipEndsQuietly) {
    // Filled in from inside the dialog and compared later, because the dialog is gone by then.
    std::string title, changes, name;
    bool changes_focused = false, still_open = false, focus_back = false;
    // Set up before the checker is made; it does its work later, while pump_until below runs the
    // event loop.
    when_dialog_up<up::update_dlg>([&](up::update_dlg* d) {
        title = d->GetTitle().utf8_string();
        changes = d->t1->GetValue().utf8_string();
        name = platform::get_accessible_name(d->t1);
        // The cursor is at the start, so reading begins with the first line of the changes.
        EXPECT_EQ(d->t1->GetInsertionPoint(), 0);
        changes_focused = guitest::pump_until([&] { return wxWindow::FindFocus() == d->t1; }, 3000);
        press_button(d->subscribe_button);
        // The link reaches the recording shell, so no browser opens. Subscribing must leave the
        // dialog open and bring the focus back to the changes.
        guitest::pump_until([&] { return !shell->links().empty(); }, 3000);
        still_open = d->IsModal();
        focus_back = guitest::pump_until([&] { return wxWindow::FindFocus() == d->t1; }, 3000);
        // Comes last, because skipping ends the dialog.
        press_button(d->skip_button);
    });
    auto checker = checker_with(up::VersionFile{"1.4.8", "Faster loading."});
    ASSERT_TRUE(guitest::pump_until([&] { return !checker; })) << "the checker frame stays";
    EXPECT_EQ(title,
              "A New version is available. You are running version 1.4.7 but version 1.4.8 is now available "
              "for download.");
    EXPECT_EQ(changes, "Faster loading.");
    EXPECT_EQ(name, "Changes.");
    EXPECT_TRUE(changes_focused);
    EXPECT_EQ(shell->links(), std::vector<std::string>{host.base_url() + "/subscribe.php"});
    EXPECT_TRUE(still_open);
    EXPECT_TRUE(focus_back);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(host.requests().empty()) << "nothing was downloaded";
}

TEST_F(UpdatorGuiTest, TheSameVersionOrNoAnswerShowsNothing) {
    // Nothing is set up to answer a dialog here: an unwanted one would stay open, and the checker
    // would not go away.
    auto same = checker_with(up::VersionFile{"1.4.7", "anything"});
    ASSERT_TRUE(guitest::pump_until([&] { return !same; }));
    status.reset();
    auto none = checker_with(std::nullopt);
    ASSERT_TRUE(guitest::pump_until([&] { return !none; }));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdatorGuiTest, UpdateNowDownloadsVerifiesStartsAndEnds) {
    host.set_installer(Installer::Good);
    when_dialog_up<up::update_dlg>([&](up::update_dlg* d) { press_button(d->update_button); });
    auto checker = checker_with(up::VersionFile{"1.4.8", "Faster loading."});
    // Waits for the recorded exit, which does not end the process here; the checker must still
    // close by itself afterwards.
    ASSERT_TRUE(guitest::pump_until([&] { return !exits.empty(); }, 20000));
    EXPECT_EQ(exits, std::vector<int>{15});
    EXPECT_EQ(boxes, (std::vector<Box>{{up::kMsgComplete, "Success!"}}));
    const std::string file = (home->downloads / "Quelmo For Reddit v1.4.8 setup.exe").string();
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{file}}));
    ASSERT_TRUE(guitest::pump_until([&] { return !checker; }));
}

TEST_F(UpdatorGuiTest, FailedDownloadsAreReportedAndNothingStarts) {
    struct Case {
        Installer mode;
        std::string version;
        Box box;
    };
    const std::vector<Case> cases = {
        {Installer::BadSignature, "1.4.8", {up::kMsgNotVerified, "Error!"}},
        {Installer::Truncated, "1.4.8", {up::kMsgBrokeOff, "Error!"}},
        {Installer::NotFound, "1.4.8", {"Unable to download update.", "Warning."}},
        {Installer::Good, "1.4\\8", {"Unable to download update.", "Warning."}},  // not a file name
    };
    for (const auto& c : cases) {
        boxes.clear();
        status.reset();
        host.set_installer(c.mode);
        // Needed in each round, since a driver handles one dialog and is then deleted.
        when_dialog_up<up::update_dlg>([&](up::update_dlg* d) { press_button(d->update_button); });
        auto checker = checker_with(up::VersionFile{c.version, "Notes."});
        ASSERT_TRUE(guitest::pump_until([&] { return !checker; }, 20000)) << c.version;
        EXPECT_EQ(boxes, std::vector<Box>{c.box}) << c.version;
    }
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(exits.empty());
    // The unusable version must be turned down before any request is sent, so it may not appear in
    // the host's log.
    for (const auto& r : host.requests()) EXPECT_EQ(r.find("1.4\\8"), std::string::npos) << r;
}

TEST_F(UpdatorGuiTest, ClosingTheProgressWindowAbandonsTheDownload) {
    host.set_installer(Installer::Good);
    when_dialog_up<up::update_dlg>([&](up::update_dlg* d) { press_button(d->update_button); });
    auto checker = checker_with(up::VersionFile{"1.4.8", "Notes."});
    // The checker is tested first because the weak reference turns null if the frame goes away
    // early.
    ASSERT_TRUE(guitest::pump_until([&] { return checker && checker->progress; }));
    EXPECT_EQ(checker->progress->GetName(), "File Progress");
    EXPECT_TRUE(checker->IsShown());
    // Taken before closing, so the download can still be asked about once the frame is gone.
    auto download = checker->download;
    checker->Close();
    ASSERT_TRUE(guitest::pump_until([&] { return !checker; }));
    // The transfer may end later than its window, so this is a separate wait. The host serves a
    // good installer, yet even one that arrives whole must not be started.
    ASSERT_TRUE(guitest::pump_until([&] { return download->finished(); }, 20000));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(exits.empty());
}
