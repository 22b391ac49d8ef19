// A clean program state for each test of the core windows: a temporary home,
// data folder and working directory (with the sound packs of the source
// tree), recorders for speech, sounds and message boxes, and the wx hooks
// through which other threads reach the GUI thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "core/mywin.h"
#include "core/ui_services.h"
#include "platform/recorders.h"
#include "tests/support/gui_test.h"

class CoreGuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main window as start-up makes it (not shown yet).
    Mywin* make_window();
    // Shows the window and makes it the active one, so keys reach it.
    void activate(wxTopLevelWindow* w);

    std::filesystem::path tmp;
    std::filesystem::path old_cwd;
    platform::RecordingSpeech* speech = nullptr;
    platform::RecordingAudio* audio = nullptr;
    core::RecordingMessageBoxes* boxes = nullptr;
    // Weak: a test may destroy the window itself (closing it, or a loop of
    // cases each with a window of its own), and tear-down must then not
    // touch it.
    wxWeakRef<Mywin> win;
};

// Runs `drive` on the first shown modal dialog of type T once it is up,
// from inside its modal loop. Queue it before the call that shows the dialog.
//
// A timer looks for the dialog rather than a queued call that queues itself
// again: queued calls run in the same idle pass as the ones they queue, so a
// chain of them used up its turns before the toolkit delivered the key press
// that opens the dialog. `max_ms` is a safety net against a dialog that never
// comes, not a timing.
template <class T>
void when_dialog_up(std::function<void(T*)> drive, int max_ms = 20000) {
    auto* timer = new wxTimer();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    timer->Bind(wxEVT_TIMER, [timer, drive, until](wxTimerEvent&) {
        T* found = nullptr;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<T*>(w);
            if (d && d->IsShown() && d->IsModal()) {
                found = d;
                break;
            }
        }
        const bool late = std::chrono::steady_clock::now() > until;
        if (!found && !late) return;
        timer->Stop();
        // The driving code pumps events, the queued delete of this timer
        // (and of this handler with its copy of `drive`) among them: run a
        // copy that outlives the handler.
        const auto run = drive;
        wxTheApp->CallAfter([timer] { delete timer; });
        if (!found) {
            ADD_FAILURE() << "the dialog never came up";
            return;
        }
        run(found);
    });
    timer->Start(10);
}

// Types text into the focused control, key by key.
void type_text(const std::string& text);
