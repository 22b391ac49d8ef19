/*
 * Builds and dismantles the surroundings of a window test. SetUp redirects the working directory,
 * HOME and fields of the global g, then installs the recorders. make_window records its window in
 * win and g.cl, and TearDown uses win to reach the tray icon before destroying the windows.
 */
#include "tests/core/gui/core_gui_fixture.h"

#include <cstdlib>
#include <memory>

#include "core/feedback.h"
#include "core/prompts.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

void CoreGuiTest::SetUp() {
    tmp = test_support::make_temp_dir("quelmo-core-gui-");
    fs::create_directories(tmp / "home");
    fs::create_directories(tmp / "data");
    fs::create_directories(tmp / "work");
    fs::create_directory_symlink(fs::path(QUELMO_SOURCE_DIR) / "sounds", tmp / "work" / "sounds");
    old_cwd = fs::current_path();
    fs::current_path(tmp / "work");
    // The single-instance guard keeps its lock in the home folder.
    ::setenv("HOME", (tmp / "home").c_str(), 1);

    g.path = (tmp / "data").string();
    g.msp = false;
    g.pack = "default";
    g.volume = 1.0;
    g.log_ok = true;
    g.taskbaricon = static_cast<taskbar*>(nullptr);
    speech = &platform::install_recording_speech();
    audio = &platform::install_recording_audio();
    auto recorder = std::make_unique<core::RecordingMessageBoxes>();
    // Taken before the move below, which hands over ownership and leaves recorder null.
    boxes = recorder.get();
    boxes->on_unanswered = [](const core::RecordingMessageBoxes::Box& b) {
        ADD_FAILURE() << "unexpected question: " << b.title << ": " << b.message;
    };
    core::install_message_boxes(std::move(recorder));
    core::install_wx_gui_thread();
    core::install_prompts(nullptr);
}

void CoreGuiTest::TearDown() {
    // A tray icon is not a wxWindow, so the loop below would miss it.
    if (taskbar* t = win ? win->tray() : nullptr) {
        t->RemoveIcon();
        t->Destroy();
        g.taskbaricon = static_cast<taskbar*>(nullptr);
    }
    for (wxWindow* w : wxTopLevelWindows) w->Destroy();
    // Destroying a top-level window is deferred; pumping lets it finish while the message box
    // recorder is still installed.
    guitest::pump();
    win = nullptr;
    core::install_message_boxes(nullptr);
    fs::current_path(old_cwd);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    fs::remove_all(tmp, ec);
}

Mywin* CoreGuiTest::make_window() {
    win = new Mywin(nullptr, "Quelmo For Reddit Version 1.4.7. By Brennor Tech.");
    g.cl = win;
    return win;
}

void CoreGuiTest::activate(wxTopLevelWindow* w) {
    ASSERT_TRUE(guitest::activate(w)) << "the window never became active";
}

void type_text(const std::string& text) {
    // Without the cast, bytes above 127 could turn negative.
    for (char c : text) guitest::send_key_event(static_cast<unsigned char>(c));
}
