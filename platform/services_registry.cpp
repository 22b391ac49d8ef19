// The installed instance of each service, with do-nothing defaults, and the
// link rule shared by every shell.
#include "platform/services.h"

#include <atomic>

namespace platform {
namespace {

class NoSpeech final : public Speech {
public:
    bool speak(const std::string&, bool) override { return false; }
};

class NoAudio final : public Audio {
public:
    bool open() override { return false; }
    void close() override {}
    SoundHandle play_file(const std::string&, double) override { return 0; }
    SoundHandle play_memory(const std::vector<std::uint8_t>&, double) override { return 0; }
    void set_volume(SoundHandle, double) override {}
    bool is_playing(SoundHandle) override { return false; }
    void stop(SoundHandle) override {}
};

class NoNotifier final : public Notifier {
public:
    bool notify(const std::string&, const std::string&) override { return false; }
};

class NoClipboard final : public Clipboard {
public:
    bool put_text(const std::string&) override { return false; }
};

class NoShell final : public Shell {
public:
    OpenResult open_link(const std::string& url) override {
        return is_openable_link(url) ? OpenResult::Failed : OpenResult::Refused;
    }
    OpenResult open_folder(const std::string&) override { return OpenResult::Failed; }
    bool start_program(const std::vector<std::string>&) override { return false; }
};

// One slot per service. The current instance is read without a lock; a
// replaced one is retired, never destroyed, so a reference held by another
// thread stays valid. Slots are never destroyed either: a detached worker
// may still use a service while the process ends.
template <class T, class Default>
class Slot {
public:
    T& get() { return *current_.load(std::memory_order_acquire); }
    void install(std::unique_ptr<T> next) {
        std::lock_guard<std::mutex> lock(mutex_);
        T* raw = next ? next.get() : &fallback_;
        if (next) owned_.push_back(std::move(next));
        current_.store(raw, std::memory_order_release);
    }

private:
    Default fallback_;
    std::atomic<T*> current_{&fallback_};
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> owned_;
};

template <class T, class Default>
Slot<T, Default>& slot() {
    static auto* s = new Slot<T, Default>();
    return *s;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Speech& speech() { return slot<Speech, NoSpeech>().get(); }
void install_speech(std::unique_ptr<Speech> s) { slot<Speech, NoSpeech>().install(std::move(s)); }

Audio& audio() { return slot<Audio, NoAudio>().get(); }
void install_audio(std::unique_ptr<Audio> a) { slot<Audio, NoAudio>().install(std::move(a)); }

Notifier& notifier() { return slot<Notifier, NoNotifier>().get(); }
void install_notifier(std::unique_ptr<Notifier> n) { slot<Notifier, NoNotifier>().install(std::move(n)); }

Clipboard& clipboard() { return slot<Clipboard, NoClipboard>().get(); }
void install_clipboard(std::unique_ptr<Clipboard> c) { slot<Clipboard, NoClipboard>().install(std::move(c)); }

Shell& shell() { return slot<Shell, NoShell>().get(); }
void install_shell(std::unique_ptr<Shell> s) { slot<Shell, NoShell>().install(std::move(s)); }

bool is_openable_link(const std::string& url) {
    // A control character or DEL anywhere could make the browser or the
    // launcher read the link differently from the way it is checked here.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    if (url.empty() || !is_alpha(url[0])) return false;  // relative, blank-led or empty
    std::size_t colon = 0;
    while (colon < url.size() && (is_alpha(url[colon]) || is_digit(url[colon]) || url[colon] == '+' ||
                                  url[colon] == '-' || url[colon] == '.'))
        ++colon;
    if (colon >= url.size() || url[colon] != ':') return false;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) scheme += lower(url[i]);
    const std::string rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.size() < 3 || rest.compare(0, 2, "//") != 0) return false;
        const char host0 = rest[2];
        return host0 != '/' && host0 != '?' && host0 != '#' && host0 != ' ';
    }
    if (scheme == "mailto") return !rest.empty() && rest[0] != ' ';
    return false;
}

}  // namespace platform
