// Sounds through SDL2_mixer. Each sound is decoded whole into a chunk and
// played on a mixer channel; a handle names one (channel, chunk) pair, and
// chunks are freed once their channel no longer plays them.
//
// The mixer and SDL are loaded when the output is opened, not when the
// program starts: with their own dependencies they are dozens of libraries
// that the first window does not need, and the program opens the output on
// a worker while the window comes up.
#include "platform/services.h"

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace platform {
namespace {

// The functions of SDL and SDL2_mixer the output uses, looked up once.
struct Mixer {
#define QUELMO_MIXER_FUNCTIONS(X)                                                                   \
    X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_RWFromConstMem) X(SDL_RWFromFile) \
    X(SDL_RWclose) X(Mix_Init) X(Mix_Quit) X(Mix_OpenAudio) X(Mix_CloseAudio) X(Mix_AllocateChannels) \
    X(Mix_LoadWAV_RW) X(Mix_FreeChunk) X(Mix_HaltChannel) X(Mix_Volume) X(Mix_VolumeChunk)           \
    X(Mix_GroupAvailable) X(Mix_PlayChannelTimed) X(Mix_Playing) X(Mix_GetChunk)
#define QUELMO_MIXER_MEMBER(f) decltype(&::f) f = nullptr;
    QUELMO_MIXER_FUNCTIONS(QUELMO_MIXER_MEMBER)
#undef QUELMO_MIXER_MEMBER
    bool ok = false;
};

// Loads the libraries on first use; `ok` is false when they or a function
// are missing (the program then runs without sounds). The libraries stay
// loaded until the process ends.
const Mixer& mixer() {
    static const Mixer m = [] {
        Mixer out;
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* mix = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!sdl || !mix) return out;
        bool all = true;
#define QUELMO_MIXER_LOAD(f)                                                              \
    out.f = reinterpret_cast<decltype(out.f)>(dlsym(std::string_view(#f).substr(0, 4) == "Mix_" ? mix : sdl, #f)); \
    all = all && out.f != nullptr;
        QUELMO_MIXER_FUNCTIONS(QUELMO_MIXER_LOAD)
#undef QUELMO_MIXER_LOAD
        out.ok = all;
        return out;
    }();
    return m;
}
#undef QUELMO_MIXER_FUNCTIONS

int mixer_volume(double volume) {
    if (!(volume > 0.0)) return 0;  // also NaN
    if (volume >= 1.0) return MIX_MAX_VOLUME;
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

class SystemAudio final : public Audio {
public:
    ~SystemAudio() override { close(); }

    bool open() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_locked();
    }

    void close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!opened_) return;
        mixer().Mix_HaltChannel(-1);
        for (auto& [h, s] : sounds_) mixer().Mix_FreeChunk(s.chunk);
        sounds_.clear();
        mixer().Mix_CloseAudio();
        mixer().Mix_Quit();
        mixer().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened_ = false;
        failed_ = false;
    }

    SoundHandle play_file(const std::string& path, double volume) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_locked()) return 0;
        Mix_Chunk* chunk = mixer().Mix_LoadWAV_RW(mixer().SDL_RWFromFile(path.c_str(), "rb"), 1);
        return start(chunk, volume);
    }

    SoundHandle play_memory(const std::vector<std::uint8_t>& bytes, double volume) override {
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_locked()) return 0;
        SDL_RWops* rw = mixer().SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (!rw) return 0;
        // The chunk is decoded completely here, so the bytes may go afterwards.
        // The stream is closed here too: on some load failures the mixer
        // would not close it itself.
        Mix_Chunk* chunk = mixer().Mix_LoadWAV_RW(rw, 0);
        mixer().SDL_RWclose(rw);
        return start(chunk, volume);
    }

    void set_volume(SoundHandle h, double volume) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto* s = find_playing(h)) mixer().Mix_Volume(s->channel, mixer_volume(volume));
    }

    bool is_playing(SoundHandle h) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return find_playing(h) != nullptr;
    }

    void stop(SoundHandle h) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sounds_.find(h);
        if (it == sounds_.end()) return;
        if (plays(it->second)) mixer().Mix_HaltChannel(it->second.channel);
        mixer().Mix_FreeChunk(it->second.chunk);
        sounds_.erase(it);
    }

private:
    struct Sound {
        int channel;
        Mix_Chunk* chunk;
    };

    bool open_locked() {
        if (opened_) return true;
        if (failed_) return false;  // no output: do not retry on every sound
        if (!mixer().ok) {
            failed_ = true;
            return false;
        }
        // SDL would otherwise catch SIGTERM and SIGINT and turn them into a
        // quit event that nobody reads, so the program would never end on
        // them; the program handles both itself.
        mixer().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (mixer().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failed_ = true;
            return false;
        }
        mixer().Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC);
        if (mixer().Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            mixer().Mix_Quit();
            mixer().SDL_QuitSubSystem(SDL_INIT_AUDIO);
            failed_ = true;
            return false;
        }
        mixer().Mix_AllocateChannels(channels_);
        opened_ = true;
        return true;
    }

    static bool plays(const Sound& s) {
        return mixer().Mix_Playing(s.channel) != 0 && mixer().Mix_GetChunk(s.channel) == s.chunk;
    }

    Sound* find_playing(SoundHandle h) {
        auto it = sounds_.find(h);
        if (it == sounds_.end() || !plays(it->second)) return nullptr;
        return &it->second;
    }

    // Frees the chunks of sounds that have ended.
    void sweep() {
        for (auto it = sounds_.begin(); it != sounds_.end();) {
            if (!plays(it->second)) {
                mixer().Mix_FreeChunk(it->second.chunk);
                it = sounds_.erase(it);
            } else {
                ++it;
            }
        }
    }

    SoundHandle start(Mix_Chunk* chunk, double volume) {
        if (!chunk) return 0;
        sweep();
        // Set the volume before the sound starts so it never begins loud.
        mixer().Mix_VolumeChunk(chunk, MIX_MAX_VOLUME);
        int channel = -1;
        while (true) {
            channel = mixer().Mix_GroupAvailable(-1);
            if (channel >= 0 || channels_ >= kMaxChannels) break;
            channels_ = std::min(channels_ * 2, kMaxChannels);
            mixer().Mix_AllocateChannels(channels_);
        }
        if (channel < 0) {
            mixer().Mix_FreeChunk(chunk);
            return 0;
        }
        mixer().Mix_Volume(channel, mixer_volume(volume));
        channel = mixer().Mix_PlayChannelTimed(channel, chunk, 0, -1);
        if (channel < 0) {
            mixer().Mix_FreeChunk(chunk);
            return 0;
        }
        // A sound that ended between the sweep and now may have left this
        // channel to the new one: its chunk is free to go.
        for (auto it = sounds_.begin(); it != sounds_.end();) {
            if (it->second.channel == channel) {
                mixer().Mix_FreeChunk(it->second.chunk);
                it = sounds_.erase(it);
            } else {
                ++it;
            }
        }
        const SoundHandle h = ++last_handle_;
        sounds_[h] = Sound{channel, chunk};
        return h;
    }

    static constexpr int kMaxChannels = 64;
    std::mutex mutex_;
    bool opened_ = false;
    bool failed_ = false;
    int channels_ = 16;
    SoundHandle last_handle_ = 0;
    std::map<SoundHandle, Sound> sounds_;
};

}  // namespace

std::unique_ptr<Audio> make_system_audio() { return std::make_unique<SystemAudio>(); }

}  // namespace platform
