// Recording services for tests: each remembers what the program asked of
// it, so a test can assert what the user would have heard and seen.
// All are thread-safe. The install_recording_* helpers install a fresh
// recorder and return it; it stays valid for the rest of the process.
#pragma once

#include "platform/services.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class RecordingSpeech final : public Speech {
public:
    struct Utterance {
        std::string text;
        bool interrupt;
        bool operator==(const Utterance&) const = default;
    };
    bool speak(const std::string& text, bool interrupt) override;
    std::vector<Utterance> spoken() const;
    std::vector<std::string> texts() const;  // the texts alone, in order
    void clear();
    void set_result(bool result);  // what speak() answers (default true)

private:
    mutable std::mutex mutex_;
    std::vector<Utterance> spoken_;
    bool result_ = true;
};

class RecordingAudio final : public Audio {
public:
    struct Play {
        SoundHandle handle;      // 0 when the play failed
        std::string path;        // empty for a play from memory
        std::size_t bytes;       // size of the memory played; 0 for a file
        double volume;
        bool operator==(const Play&) const = default;
    };
    bool open() override;
    void close() override;
    SoundHandle play_file(const std::string& path, double volume) override;
    SoundHandle play_memory(const std::vector<std::uint8_t>& bytes, double volume) override;
    void set_volume(SoundHandle h, double volume) override;
    bool is_playing(SoundHandle h) override;
    void stop(SoundHandle h) override;

    std::vector<Play> plays() const;
    std::vector<std::string> files() const;  // paths of the file plays, in order
    std::vector<std::pair<SoundHandle, double>> volume_changes() const;
    std::vector<SoundHandle> stopped() const;
    int opens() const;
    int is_playing_calls() const;
    void clear();
    // is_playing answers these in order, then `steady` (default false).
    // A stopped sound is never playing.
    void script_is_playing(std::vector<bool> answers, bool steady = false);
    // When on, a file that does not exist plays nothing and gives 0, as
    // the real service does (default off: every path "plays").
    void set_check_files(bool on);

private:
    mutable std::mutex mutex_;
    std::vector<Play> plays_;
    std::vector<std::pair<SoundHandle, double>> volumes_;
    std::vector<SoundHandle> stopped_;
    std::deque<bool> answers_;
    bool steady_ = false;
    bool check_files_ = false;
    int opens_ = 0;
    int is_playing_calls_ = 0;
    SoundHandle last_ = 0;
};

class RecordingNotifier final : public Notifier {
public:
    struct Note {
        std::string title;
        std::string message;
        bool operator==(const Note&) const = default;
    };
    bool notify(const std::string& title, const std::string& message) override;
    std::vector<Note> notes() const;
    void clear();
    void set_result(bool result);  // default true

private:
    mutable std::mutex mutex_;
    std::vector<Note> notes_;
    bool result_ = true;
};

class RecordingClipboard final : public Clipboard {
public:
    bool put_text(const std::string& text) override;
    std::vector<std::string> texts() const;
    std::string last_text() const;  // empty when nothing was put
    void clear();
    void set_result(bool result);  // default true

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    bool result_ = true;
};

// Applies the link rule like the real shell: a refused link is recorded
// under refused_links(), never under links().
class RecordingShell final : public Shell {
public:
    OpenResult open_link(const std::string& url) override;
    OpenResult open_folder(const std::string& path) override;
    bool start_program(const std::vector<std::string>& argv) override;

    std::vector<std::string> links() const;          // links that were opened
    std::vector<std::string> refused_links() const;
    std::vector<std::string> folders() const;
    std::vector<std::vector<std::string>> programs() const;
    void clear();
    void set_open_result(OpenResult r);   // answer for allowed links and folders (default Opened)
    void set_start_result(bool r);        // default true

private:
    mutable std::mutex mutex_;
    std::vector<std::string> links_, refused_, folders_;
    std::vector<std::vector<std::string>> programs_;
    OpenResult open_result_ = OpenResult::Opened;
    bool start_result_ = true;
};

RecordingSpeech& install_recording_speech();
RecordingAudio& install_recording_audio();
RecordingNotifier& install_recording_notifier();
RecordingClipboard& install_recording_clipboard();
RecordingShell& install_recording_shell();

}  // namespace platform
