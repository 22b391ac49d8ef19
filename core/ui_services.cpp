/*
 * Gives the rest of the program message boxes, speech, sounds and notifications behind replaceable
 * services. Calls that need the GUI pass through the installed GuiThread hooks: off the GUI thread
 * they are queued and the caller goes on without a result. Installed services, hooks and the
 * sounds folder are shared under one mutex, while the current sound is kept in an atomic handle. A
 * recording implementation of the message boxes answers from a script and keeps what was shown.
 */
#include "core/ui_services.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/wxg.h"
#include "platform/services.h"

namespace core {

// ------------------------------------------------------------ message boxes

namespace {

class NoBoxes : public MessageBoxes {
public:
    // Stands in until real boxes are installed. None differs from Yes, so ask_yes_no answers false
    // in that state.
    DialogResult show(const std::string&, const std::string&, unsigned) override { return DialogResult::None; }
};

// Guards g_boxes, the kept list, g_gui and the sounds folder. It is not recursive, so hooks must
// be called after it is released.
std::mutex g_service_lock;
MessageBoxes* g_boxes = nullptr;
// Replaced services stay alive until the process ends, so a reference that
// another thread obtained stays valid.
std::vector<std::unique_ptr<MessageBoxes>>& kept_boxes() {
    static std::vector<std::unique_ptr<MessageBoxes>> kept;
    return kept;
}

GuiThread g_gui;

std::string g_sounds_folder = "sounds";
std::atomic<int> g_poll_ms{100};

}  // namespace

MessageBoxes& message_boxes() {
    std::lock_guard<std::mutex> l(g_service_lock);
    if (g_boxes) return *g_boxes;
    static NoBoxes none;
    return none;
}

void install_message_boxes(std::unique_ptr<MessageBoxes> boxes) {
    std::lock_guard<std::mutex> l(g_service_lock);
    // The raw pointer is taken before the move empties the unique_ptr. Installing null keeps the
    // older boxes alive but sends message_boxes() back to the fallback.
    g_boxes = boxes.get();
    if (boxes) kept_boxes().push_back(std::move(boxes));
}

void install_gui_thread(GuiThread hooks) {
    std::lock_guard<std::mutex> l(g_service_lock);
    g_gui = std::move(hooks);
}

bool on_gui_thread() {
    std::function<bool()> f;
    {
        std::lock_guard<std::mutex> l(g_service_lock);
        // The hook is copied under the lock and called outside it; a hook that uses one of these
        // services would otherwise deadlock.
        f = g_gui.is_gui_thread;
    }
    // Without a hook each thread counts as the GUI thread, and call_after likewise runs its
    // function at once.
    return f ? f() : true;
}

void call_after(std::function<void()> fn) {
    std::function<void(std::function<void()>)> f;
    {
        std::lock_guard<std::mutex> l(g_service_lock);
        f = g_gui.call_after;
    }
    if (f) f(std::move(fn));
    else fn();
}

DialogResult show_dialog(const std::string& message, const std::string& title, unsigned style) {
    if (!on_gui_thread()) {
        // The strings are captured by value because the caller may have returned before the queue
        // runs. The caller gets None without waiting, so a real answer is available only on the
        // GUI thread.
        call_after([message, title, style] { show_dialog(message, title, style); });
        return DialogResult::None;
    }
    // The style must equal INFO_BOX exactly; a box with further flags, such as a question, is
    // still shown because it may need an answer.
    if (style == INFO_BOX && g.msp) {
        speak(title + ": " + message, true);
        return DialogResult::None;
    }
    return message_boxes().show(message, title, style);
}

bool ask_yes_no(const std::string& message, const std::string& title) {
    return show_dialog(message, title, YES_NO | ICON_QUESTION) == DialogResult::Yes;
}

// ------------------------------------------------------------ speech and sound

void speak(const std::string& text, bool interupt) { platform::speech().speak(text, interupt); }

void set_sounds_folder(const std::string& folder) {
    std::lock_guard<std::mutex> l(g_service_lock);
    g_sounds_folder = folder;
}

// The lower limit of 1 keeps the waiting loop in play from spinning without a pause.
void set_play_poll_interval_ms(int ms) { g_poll_ms = ms < 1 ? 1 : ms; }

std::string pack_sound(const std::string& name) { return "packs/" + g.pack + "/" + name + ".ogg"; }

std::uint64_t current_sound() { return handle.load(); }

std::uint64_t play(const std::string& x, bool wait) {
    if (g.pack == "No sounds.") return 0;
    std::string folder;
    {
        std::lock_guard<std::mutex> l(g_service_lock);
        folder = g_sounds_folder;
    }
    const double volume = g.volume;
    auto& audio = platform::audio();
    const platform::SoundHandle h = audio.play_file(folder + "/" + x, volume);
    if (h == 0) return 0;  // could not be played: the current sound stays
    // The new sound becomes the current one and cuts off the one before.
    const std::uint64_t previous = handle.exchange(h);
    // The exchange is atomic, so when two threads play at the same time each stops the sound it
    // displaced, and the last one stored stays current.
    if (previous != 0 && previous != h) audio.stop(previous);
    if (wait) {
        // The current sound is read anew at each look: a sound started
        // meanwhile by another caller is waited for too.
        for (;;) {
            const std::uint64_t cur = handle.load();
            if (cur == 0 || !audio.is_playing(cur)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(g_poll_ms.load()));
        }
    }
    return h;
}

void show_note(const std::string& name, const std::string& msg) {
    if (!g.show_windows_notes) return;
    try {
        if (!on_gui_thread()) {
            call_after([name, msg] {
                // The queued function runs after the outer try block has been left, so it needs
                // its own handler to keep a failed notification from reaching the event loop.
                try {
                    platform::notifier().notify(name, msg);
                } catch (...) {
                }
            });
            return;
        }
        platform::notifier().notify(name, msg);
    } catch (...) {
    }
}

// The media player's program file inside its install folder.
#ifdef _WIN32
static constexpr const char* kSonavelProgram = "sonavel.exe";
#else
static constexpr const char* kSonavelProgram = "sonavel";
#endif

std::string check_sonavel_installation() {
    auto dir = platform::getenv_value("sonavelinstalldir");
    if (!dir || dir->empty()) return {};
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // and the result is then empty like that of an unset variable.
    if (!std::filesystem::is_directory(*dir, ec)) return {};
    std::string path = *dir;
    if (path.back() != '/') path += '/';
    return path + kSonavelProgram;
}

// ------------------------------------------------------------ recorder

DialogResult RecordingMessageBoxes::show(const std::string& message, const std::string& title, unsigned style) {
    Box box{message, title, style, DialogResult::None};
    std::function<void(const Box&)> unanswered;
    {
        std::lock_guard<std::mutex> l(lock_);
        // A box with neither YES_NO nor CANCEL offers no choice. With auto_ok_ set it is answered
        // Ok without using up a scripted answer, so the queue serves the real questions in order.
        const bool plain_ok = (style & (YES_NO | CANCEL)) == 0;
        if (plain_ok && auto_ok_) {
            box.answer = DialogResult::Ok;
        } else if (!answers_.empty()) {
            box.answer = answers_.front();
            answers_.pop_front();
        } else {
            box.answer = DialogResult::NoAnswer;
            ++unanswered_;
            unanswered = on_unanswered;
        }
        boxes_.push_back(box);
    }
    // The callback was copied under the lock and runs after its release, with the box already
    // recorded, so it may itself call boxes() or answer().
    if (box.answer == DialogResult::NoAnswer) {
        if (unanswered) unanswered(box);
        else std::fprintf(stderr, "message box without a scripted answer: %s | %s\n", title.c_str(), message.c_str());
    }
    return box.answer;
}

void RecordingMessageBoxes::answer(DialogResult r) {
    std::lock_guard<std::mutex> l(lock_);
    answers_.push_back(r);
}

std::vector<RecordingMessageBoxes::Box> RecordingMessageBoxes::boxes() const {
    std::lock_guard<std::mutex> l(lock_);
    return boxes_;
}

std::size_t RecordingMessageBoxes::unanswered() const {
    std::lock_guard<std::mutex> l(lock_);
    return unanswered_;
}

std::size_t RecordingMessageBoxes::pending_answers() const {
    std::lock_guard<std::mutex> l(lock_);
    return answers_.size();
}

// Resets the record, the queued answers and the counter together; auto_ok_ and on_unanswered keep
// their settings.
void RecordingMessageBoxes::clear() {
    std::lock_guard<std::mutex> l(lock_);
    boxes_.clear();
    answers_.clear();
    unanswered_ = 0;
}

}  // namespace core
