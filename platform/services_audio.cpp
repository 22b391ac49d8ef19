// Sounds through SDL2_mixer. Each sound is decoded whole into a chunk and
// played on a mixer channel; a handle names one (channel, chunk) pair, and
// chunks are freed once their channel no longer plays them.
#include "platform/services.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform {
namespace {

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
        Mix_HaltChannel(-1);
        for (auto& [h, s] : sounds_) Mix_FreeChunk(s.chunk);
        sounds_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened_ = false;
        failed_ = false;
    }

    SoundHandle play_file(const std::string& path, double volume) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_locked()) return 0;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        return start(chunk, volume);
    }

    SoundHandle play_memory(const std::vector<std::uint8_t>& bytes, double volume) override {
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_locked()) return 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (!rw) return 0;
        // The chunk is decoded completely here, so the bytes may go afterwards.
        // The stream is closed here too: on some load failures the mixer
        // would not close it itself.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
        return start(chunk, volume);
    }

    void set_volume(SoundHandle h, double volume) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto* s = find_playing(h)) Mix_Volume(s->channel, mixer_volume(volume));
    }

    bool is_playing(SoundHandle h) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return find_playing(h) != nullptr;
    }

    void stop(SoundHandle h) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sounds_.find(h);
        if (it == sounds_.end()) return;
        if (plays(it->second)) Mix_HaltChannel(it->second.channel);
        Mix_FreeChunk(it->second.chunk);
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
        // SDL would otherwise catch SIGTERM and SIGINT and turn them into a
        // quit event that nobody reads, so the program would never end on
        // them; the program handles both itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failed_ = true;
            return false;
        }
        Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            failed_ = true;
            return false;
        }
        Mix_AllocateChannels(channels_);
        opened_ = true;
        return true;
    }

    static bool plays(const Sound& s) {
        return Mix_Playing(s.channel) != 0 && Mix_GetChunk(s.channel) == s.chunk;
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
                Mix_FreeChunk(it->second.chunk);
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
        Mix_VolumeChunk(chunk, MIX_MAX_VOLUME);
        int channel = -1;
        while (true) {
            channel = Mix_GroupAvailable(-1);
            if (channel >= 0 || channels_ >= kMaxChannels) break;
            channels_ = std::min(channels_ * 2, kMaxChannels);
            Mix_AllocateChannels(channels_);
        }
        if (channel < 0) {
            Mix_FreeChunk(chunk);
            return 0;
        }
        Mix_Volume(channel, mixer_volume(volume));
        channel = Mix_PlayChannel(channel, chunk, 0);
        if (channel < 0) {
            Mix_FreeChunk(chunk);
            return 0;
        }
        // A sound that ended between the sweep and now may have left this
        // channel to the new one: its chunk is free to go.
        for (auto it = sounds_.begin(); it != sounds_.end();) {
            if (it->second.channel == channel) {
                Mix_FreeChunk(it->second.chunk);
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
