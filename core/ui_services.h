// The feedback services every screen uses, without wx: message boxes and
// questions, speech and sounds of the chosen pack, and toasts.
//
// Message boxes go through one installed service (the GUI installs the wx
// one, tests install RecordingMessageBoxes). A box is work of the GUI thread:
// show_dialog called on another thread hands the box (or its spoken form) to
// the GUI thread through the installed GuiThread hooks and returns at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {

// Box style flags. The GUI maps each flag to the wx flag of the same name.
enum DialogStyle : unsigned {
    OK               = 0x0001,
    CANCEL           = 0x0002,
    YES_NO           = 0x0004,
    ICON_INFORMATION = 0x0010,
    ICON_QUESTION    = 0x0020,
    ICON_WARNING     = 0x0040,
    ICON_ERROR       = 0x0080,
    NO_DEFAULT       = 0x0100,
};
inline constexpr unsigned INFO_BOX = OK | ICON_INFORMATION;

// The button pressed. None: nothing was shown (spoken, or handed to the GUI
// thread). NoAnswer: a recorder had no scripted answer left.
enum class DialogResult { None, Ok, Yes, No, Cancel, NoAnswer };

// Shows one modal box on the GUI thread and returns the button pressed.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual DialogResult show(const std::string& message, const std::string& title, unsigned style) = 0;
};
// The installed service; a default that shows nothing and answers None.
MessageBoxes& message_boxes();
// Installs the service (nullptr: the default). Thread-safe; a replaced
// instance stays alive until the process ends.
void install_message_boxes(std::unique_ptr<MessageBoxes> boxes);

// Which thread is the GUI thread, and how to run work on it.
struct GuiThread {
    std::function<bool()> is_gui_thread;                       // default: always true
    std::function<void(std::function<void()>)> call_after;    // default: run at once
};
void install_gui_thread(GuiThread hooks);
bool on_gui_thread();
void call_after(std::function<void()> fn);

// The one message box of the program. With style exactly OK|ICON_INFORMATION
// and g.msp on, speaks title + ": " + message (interrupting) and returns None.
// On a non-GUI thread: hands the call to the GUI thread, returns None at once.
DialogResult show_dialog(const std::string& message, const std::string& title, unsigned style);
// A Yes/No question (style YES_NO | ICON_QUESTION); true for Yes. GUI thread only.
bool ask_yes_no(const std::string& message, const std::string& title = "Question.");

// Speech through the running screen reader; interrupts by default.
void speak(const std::string& text, bool interupt = true);

// Plays "sounds/" + x (callers pass "packs/" + g.pack + "/" + name + ".ogg")
// at g.volume, cutting off the sound started before. Returns the handle, or 0
// when the pack is "No sounds." or the file could not be played. With wait,
// returns once the current sound (read anew at each look) has stopped.
std::uint64_t play(const std::string& x, bool wait = false);
// The path play() gives for one sound name of the current pack.
std::string pack_sound(const std::string& name);
// The folder "sounds/" is looked up below; tests point it elsewhere.
void set_sounds_folder(const std::string& folder);
// The sound that play() started last (the shared `handle`); 0 when none.
std::uint64_t current_sound();
// How long play(..., true) waits between looks; tests shorten it.
void set_play_poll_interval_ms(int ms);

// A desktop notification when g.show_windows_notes is on; never fails
// towards its caller. Handed to the GUI thread when called elsewhere.
void show_note(const std::string& name, const std::string& msg);

// The maker's media player: "sonavelinstalldir" + "/sonavel.exe" when that
// environment variable names an existing folder; empty otherwise.
std::string check_sonavel_installation();

// ------------------------------------------------------------ test support
// Records every box and answers from a queue of scripted answers. With the
// queue empty it answers NoAnswer (never blocks) and calls on_unanswered,
// which a test sets to fail loudly (ADD_FAILURE); by default it writes the
// box to standard error.
class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Box {
        std::string message;
        std::string title;
        unsigned style = 0;
        DialogResult answer = DialogResult::None;
    };
    // Answers OK boxes (style without YES_NO or CANCEL) by themselves with Ok
    // when auto_ok is on, without taking a scripted answer.
    explicit RecordingMessageBoxes(bool auto_ok = true) : auto_ok_(auto_ok) {}

    DialogResult show(const std::string& message, const std::string& title, unsigned style) override;

    void answer(DialogResult r);              // queues one scripted answer
    std::vector<Box> boxes() const;           // every box shown, in order
    std::size_t unanswered() const;           // boxes that found the queue empty
    std::size_t pending_answers() const;      // scripted answers not used yet
    void clear();
    std::function<void(const Box&)> on_unanswered;

private:
    bool auto_ok_;
    mutable std::mutex lock_;
    std::vector<Box> boxes_;
    std::deque<DialogResult> answers_;
    std::size_t unanswered_ = 0;
};

}  // namespace core
