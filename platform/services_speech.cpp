// Speech through speech-dispatcher, the speech service that screen readers
// on Linux (Orca) speak through.
#include "platform/services.h"

#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace platform {
namespace {

bool valid_utf8(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// libspeechd writes to its socket without guarding against SIGPIPE, so a
// daemon that went away would end the whole program. While the guard
// lives, SIGPIPE is blocked on this thread; one raised meanwhile is taken
// off again before the old mask returns.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &old_);
    }
    ~SigpipeGuard() {
        if (!was_pending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{};
            while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t old_;
    bool was_pending_ = false;
};

class SystemSpeech final : public Speech {
public:
    ~SystemSpeech() override {
        std::lock_guard<std::mutex> lock(mutex_);
        SigpipeGuard guard;
        disconnect();
    }

    bool speak(const std::string& text, bool interrupt) override {
        if (!valid_utf8(text)) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        SigpipeGuard guard;
        if (!connect()) return false;
        if (say(text, interrupt)) return true;
        // The daemon may have restarted since we connected: try once more
        // on a fresh connection.
        disconnect();
        last_failure_ = {};
        if (!connect()) return false;
        return say(text, interrupt);
    }

private:
    // Connects on first use. After a failed attempt the next one waits a
    // few seconds, so a missing daemon costs nothing on every call, yet a
    // screen reader started later is still found.
    bool connect() {
        if (conn_) return true;
        const auto now = std::chrono::steady_clock::now();
        if (tried_ && now - last_failure_ < std::chrono::seconds(5)) return false;
        tried_ = true;
        char* error = nullptr;
        conn_ = spd_open2("quelmo", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
        std::free(error);
        if (!conn_) {
            last_failure_ = now;
            return false;
        }
        return true;
    }

    void disconnect() {
        if (conn_) spd_close(conn_);
        conn_ = nullptr;
    }

    // Interrupting speech cancels what this program still has queued and
    // is said at message priority, which also cuts off text the screen
    // reader is speaking; other speech queues behind what is being said.
    bool say(const std::string& text, bool interrupt) {
        if (interrupt && spd_cancel(conn_) != 0) return false;
        if (text.empty()) return true;  // nothing to say; the cancel was the point
        return spd_say(conn_, interrupt ? SPD_MESSAGE : SPD_TEXT, text.c_str()) >= 0;
    }

    std::mutex mutex_;
    SPDConnection* conn_ = nullptr;
    bool tried_ = false;
    std::chrono::steady_clock::time_point last_failure_{};
};

}  // namespace

std::unique_ptr<Speech> make_system_speech() { return std::make_unique<SystemSpeech>(); }

}  // namespace platform
