/*
 * Stands in for the desktop services by storing each request in memory and answering with a value
 * set beforehand. A test installs a recorder and keeps the returned reference, the program calls
 * it through the service interface, and the test then reads back what was stored. Each recorder
 * guards its lists and settings with its own mutex, and the readers return copies, so a result
 * stays unchanged while other threads go on adding entries. The clear methods empty the records
 * but leave the configured answers in place, except for the scripted playing answers of the audio
 * recorder.
 */
#include "platform/recorders.h"

#include <algorithm>
#include <filesystem>

namespace platform {

using Lock = std::lock_guard<std::mutex>;

// ---------------------------------------------------------------- speech
bool RecordingSpeech::speak(const std::string& text, bool interrupt) {
    Lock l(mutex_);
    // Stored whatever result_ is, so a test that simulates failing speech can still see what was
    // attempted.
    spoken_.push_back({text, interrupt});
    return result_;
}
std::vector<RecordingSpeech::Utterance> RecordingSpeech::spoken() const {
    Lock l(mutex_);
    return spoken_;
}
std::vector<std::string> RecordingSpeech::texts() const {
    Lock l(mutex_);
    std::vector<std::string> out;
    for (const auto& u : spoken_) out.push_back(u.text);
    return out;
}
void RecordingSpeech::clear() {
    Lock l(mutex_);
    spoken_.clear();
}
void RecordingSpeech::set_result(bool result) {
    Lock l(mutex_);
    result_ = result;
}

// ----------------------------------------------------------------- audio
bool RecordingAudio::open() {
    Lock l(mutex_);
    ++opens_;
    return true;
}
void RecordingAudio::close() {}

SoundHandle RecordingAudio::play_file(const std::string& path, double volume) {
    Lock l(mutex_);
    SoundHandle h = 0;
    std::error_code ec;
    // The error_code overload makes a path that can't be examined count as a missing file instead
    // of throwing. A failed play leaves last_ alone: with checking on, a missing file followed by
    // an existing one gives handles 0 and 1 on a new recorder.
    if (!check_files_ || std::filesystem::is_regular_file(path, ec)) h = ++last_;
    plays_.push_back({h, path, 0, volume});
    return h;
}
SoundHandle RecordingAudio::play_memory(const std::vector<std::uint8_t>& bytes, double volume) {
    Lock l(mutex_);
    SoundHandle h = bytes.empty() ? 0 : ++last_;
    // The empty path marks a play from memory; files() relies on it to leave these entries out.
    plays_.push_back({h, "", bytes.size(), volume});
    return h;
}
void RecordingAudio::set_volume(SoundHandle h, double volume) {
    Lock l(mutex_);
    volumes_.emplace_back(h, volume);
}
// Takes one scripted answer per call, whichever handle is asked about, and before the handle is
// checked. With answers true, false, a query for handle 0 uses up the true and returns false, so
// the next query, for a live handle, gets the false.
bool RecordingAudio::is_playing(SoundHandle h) {
    Lock l(mutex_);
    ++is_playing_calls_;
    bool answer = steady_;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    if (h == 0 || std::find(stopped_.begin(), stopped_.end(), h) != stopped_.end()) return false;
    return answer;
}
void RecordingAudio::stop(SoundHandle h) {
    Lock l(mutex_);
    stopped_.push_back(h);
}
std::vector<RecordingAudio::Play> RecordingAudio::plays() const {
    Lock l(mutex_);
    return plays_;
}
std::vector<std::string> RecordingAudio::files() const {
    Lock l(mutex_);
    std::vector<std::string> out;
    for (const auto& p : plays_)
        if (!p.path.empty()) out.push_back(p.path);
    return out;
}
std::vector<std::pair<SoundHandle, double>> RecordingAudio::volume_changes() const {
    Lock l(mutex_);
    return volumes_;
}
std::vector<SoundHandle> RecordingAudio::stopped() const {
    Lock l(mutex_);
    return stopped_;
}
int RecordingAudio::opens() const {
    Lock l(mutex_);
    return opens_;
}
int RecordingAudio::is_playing_calls() const {
    Lock l(mutex_);
    return is_playing_calls_;
}
// Keeps last_, so later plays never reuse a handle from before, and also keeps opens_. Because
// stopped_ is emptied, a handle stopped earlier follows the scripted or steady answer again.
void RecordingAudio::clear() {
    Lock l(mutex_);
    plays_.clear();
    volumes_.clear();
    stopped_.clear();
    answers_.clear();
    is_playing_calls_ = 0;
}
void RecordingAudio::script_is_playing(std::vector<bool> answers, bool steady) {
    Lock l(mutex_);
    // Replaces answers left over from an earlier script instead of adding to them.
    answers_.assign(answers.begin(), answers.end());
    steady_ = steady;
}
void RecordingAudio::set_check_files(bool on) {
    Lock l(mutex_);
    check_files_ = on;
}

// --------------------------------------------------------- notifications
bool RecordingNotifier::notify(const std::string& title, const std::string& message) {
    Lock l(mutex_);
    notes_.push_back({title, message});
    return result_;
}
std::vector<RecordingNotifier::Note> RecordingNotifier::notes() const {
    Lock l(mutex_);
    return notes_;
}
void RecordingNotifier::clear() {
    Lock l(mutex_);
    notes_.clear();
}
void RecordingNotifier::set_result(bool result) {
    Lock l(mutex_);
    result_ = result;
}

// ------------------------------------------------------------- clipboard
bool RecordingClipboard::put_text(const std::string& text) {
    Lock l(mutex_);
    texts_.push_back(text);
    return result_;
}
std::vector<std::string> RecordingClipboard::texts() const {
    Lock l(mutex_);
    return texts_;
}
std::string RecordingClipboard::last_text() const {
    Lock l(mutex_);
    // Calling back() on an empty vector is undefined, hence the check first.
    return texts_.empty() ? std::string() : texts_.back();
}
void RecordingClipboard::clear() {
    Lock l(mutex_);
    texts_.clear();
}
void RecordingClipboard::set_result(bool result) {
    Lock l(mutex_);
    result_ = result;
}

// ----------------------------------------------------------------- shell
OpenResult RecordingShell::open_link(const std::string& url) {
    Lock l(mutex_);
    // The link rule comes before the configured answer, so a refused link gives Refused even when
    // open_result_ is Opened. An allowed link is listed in links_ even when the configured answer
    // is Failed.
    if (!is_openable_link(url)) {
        refused_.push_back(url);
        return OpenResult::Refused;
    }
    links_.push_back(url);
    return open_result_;
}
OpenResult RecordingShell::open_folder(const std::string& path) {
    Lock l(mutex_);
    folders_.push_back(path);
    return open_result_;
}
bool RecordingShell::start_program(const std::vector<std::string>& argv) {
    Lock l(mutex_);
    programs_.push_back(argv);
    return start_result_;
}
std::vector<std::string> RecordingShell::links() const {
    Lock l(mutex_);
    return links_;
}
std::vector<std::string> RecordingShell::refused_links() const {
    Lock l(mutex_);
    return refused_;
}
std::vector<std::string> RecordingShell::folders() const {
    Lock l(mutex_);
    return folders_;
}
std::vector<std::vector<std::string>> RecordingShell::programs() const {
    Lock l(mutex_);
    return programs_;
}
void RecordingShell::clear() {
    Lock l(mutex_);
    links_.clear();
    refused_.clear();
    folders_.clear();
    programs_.clear();
}
void RecordingShell::set_open_result(OpenResult r) {
    Lock l(mutex_);
    open_result_ = r;
}
void RecordingShell::set_start_result(bool r) {
    Lock l(mutex_);
    start_result_ = r;
}

// ------------------------------------------------------------ installing
namespace {
template <class R, class Install>
R& install_fresh(Install install) {
    auto rec = std::make_unique<R>();
    // Taken before the move, which empties rec but leaves the object at the same address.
    R& ref = *rec;
    install(std::move(rec));  // kept alive by the registry for the rest of the process
    return ref;
}
}  // namespace

RecordingSpeech& install_recording_speech() { return install_fresh<RecordingSpeech>(install_speech); }
RecordingAudio& install_recording_audio() { return install_fresh<RecordingAudio>(install_audio); }
RecordingNotifier& install_recording_notifier() { return install_fresh<RecordingNotifier>(install_notifier); }
RecordingClipboard& install_recording_clipboard() { return install_fresh<RecordingClipboard>(install_clipboard); }
RecordingShell& install_recording_shell() { return install_fresh<RecordingShell>(install_shell); }

}  // namespace platform
