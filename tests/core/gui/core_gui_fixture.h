// A clean program state for each test of the core windows: a temporary home,
// data folder and working directory (with the sound packs of the source
// tree), recorders for speech, sounds and message boxes, and the wx hooks
// through which other threads reach the GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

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
template <class T>
void when_dialog_up(std::function<void(T*)> drive, int tries = 500) {
    wxTheApp->CallAfter([drive, tries] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<T*>(w);
            if (d && d->IsShown() && d->IsModal()) {
                drive(d);
                return;
            }
        }
        if (tries > 0) {
            when_dialog_up<T>(drive, tries - 1);
        } else {
            ADD_FAILURE() << "the dialog never came up";
        }
    });
}

// Types text into the focused control, key by key.
void type_text(const std::string& text);
