// The update check and the installer download, without windows: the
// addresses on the maker's host, the version file, the check status that
// the check thread hands to the GUI thread, and the download of the
// installer with its signature check. The windows (the hidden checker
// frame, the offer dialog and the progress window) are in
// core/updator_gui.h; start-up calls core::updator::run() from there.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::updator {

inline constexpr const char* kProductTitle = "Quelmo For Reddit";

// ------------------------------------------------------------- addresses
// The maker's host + "/files/update files/" + title + " Version.txt", blanks
// percent-encoded.
std::string version_file_url(const std::string& title);
// title + " v" + version + " setup.exe"
std::string installer_file_name(const std::string& title, const std::string& version);
// The maker's host + "/download.php?file=" + the file name, percent-encoded.
std::string installer_url(const std::string& title, const std::string& version);
// Where the detached Ed25519 signature of the installer is: beside it.
std::string signature_url(const std::string& installer);
// The newsletter page.
std::string newsletter_url();
// True when a version text can stand in a file name: not empty, at most 64
// bytes, no path separator, none of the characters Windows forbids
// (< > : " / \ | ? *), no control character, not only dots.
bool usable_in_file_name(const std::string& version);

// ---------------------------------------------------------- version file
struct VersionFile {
    std::string version;  // the text before the first "/"
    std::string changes;  // the text after it, as it stands
    bool operator==(const VersionFile&) const = default;
};
// A usable answer: a 2xx status, a UTF-8 body holding "/", and a non-empty
// version before it. Nothing is trimmed.
std::optional<VersionFile> parse_version_answer(int status, std::string_view body);
// Any version text other than the running one is offered (exact text).
bool should_offer(const VersionFile& file, const std::string& running);

// The check status: -1 (pending) until the check thread publishes, then 0
// (no usable answer) or the version file. Published once, whole.
class CheckStatus {
public:
    enum class State { Pending, None, Answer };
    State state() const;
    std::optional<VersionFile> answer() const;
    void publish(std::optional<VersionFile> answer);
    void reset();  // back to pending

private:
    mutable std::mutex lock_;
    State state_ = State::Pending;
    std::optional<VersionFile> answer_;
};
// The program's one check status (never destroyed, so a check thread still
// running at exit has something to write to).
CheckStatus& there_is_an_update();

// The check thread's work: GET the version file and publish the result.
void check_thread(const std::string& title, CheckStatus& status);
// Starts check_thread on a thread of its own that nobody waits for; the
// status must outlive it (there_is_an_update() always does).
void start_check_thread(const std::string& title, CheckStatus& status);

// -------------------------------------------------------------- download
// Statuses of a download: a byte count (0 and up) while it runs, then one
// of these negative values, once.
enum DownloadEnd : std::int64_t {
    kComplete = -1,     // every byte written and the signature verified
    kWriteFailed = -2,  // the installer file could not be written
    kCannotBegin = -3,  // no answer, or an answer other than 2xx
    kBrokenOff = -4,    // the transfer broke off before the end
    kNotVerified = -5,  // the signature is missing or does not verify
    kCancelled = -6,    // the progress window went away
};

class Download : public std::enable_shared_from_this<Download> {
public:
    // Opens (creates or empties) the installer file. nullptr when it cannot
    // be opened for writing (for example a missing downloads folder).
    static std::shared_ptr<Download> open(std::string url, std::string path);
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Runs run() on a thread of its own that nobody waits for; the thread
    // keeps the download alive until it ends.
    void start();
    // Streams the answer into the file in chunks of 1,048,576 bytes, then
    // fetches and checks the signature. Always ends with a negative status;
    // any file that is not verified is removed, except after a write
    // failure, which leaves the file as far as it was written.
    void run();

    std::int64_t status() const { return status_.load(); }
    bool finished() const { return status_.load() < 0; }
    // The answer's content-length; 0 when it gave none (or not yet known).
    std::uint64_t file_size() const { return size_.load(); }
    // The gauge value (0-100) for a byte count; nullopt when the size is unknown.
    static std::optional<int> percent(std::int64_t bytes, std::uint64_t size);
    // Asks the transfer to stop; the status becomes kCancelled.
    void cancel() { cancelled_ = true; }
    const std::string& path() const { return path_; }
    const std::string& url() const { return url_; }

private:
    Download(std::string url, std::string path, std::FILE* file);
    void end(std::int64_t status, bool remove_file);

    std::string url_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::atomic<std::int64_t> status_{0};
    std::atomic<std::uint64_t> size_{0};
    std::atomic<bool> cancelled_{false};
};

// ------------------------------------------------ the end and its messages
// The module's message boxes are always shown (never spoken). The GUI
// installs the toolkit's box; tests install a recorder.
using MessageBoxHook = std::function<void(const std::string& message, const std::string& title)>;
void set_message_box(MessageBoxHook hook);
bool has_message_box();
void message_box(const std::string& message, const std::string& title);
// Starts the verified installer (argv[0] is the file). Default: the shell's
// start_program.
using StarterHook = std::function<bool(const std::vector<std::string>& argv)>;
void set_starter(StarterHook hook);
// Ends the process with the given status. Default: an immediate exit.
using ExitHook = std::function<void(int status)>;
void set_exit(ExitHook hook);

// Texts of the ends of a download.
inline constexpr const char* kMsgCannotDownload = "Unable to download update.";
inline constexpr const char* kMsgCannotDownloadTitle = "Warning.";
inline constexpr const char* kMsgCannotWrite = "Unable to write to file.";
inline constexpr const char* kMsgCannotWriteTitle = "Error!";
inline constexpr const char* kMsgBrokeOff =
    "The download of the update broke off before it was complete, so the update was not installed. "
    "Please try again later.";
inline constexpr const char* kMsgNotVerified =
    "The downloaded update could not be verified as coming from Brennor Tech, so it was not started "
    "and has been removed.";
inline constexpr const char* kMsgFailedTitle = "Error!";
inline constexpr const char* kMsgComplete =
    "The download is now complete. We will now launch the installer for you and exit the program.";
inline constexpr const char* kMsgCompleteTitle = "Success!";
inline constexpr const char* kMsgCannotStart = "Unable to start the installer. It is in your downloads folder: ";

// What the poll does with a finished download: shows the message of its
// end; for a verified installer, the success message, then starts it and
// ends the process with status 15. Returns true when the installer was
// started. A download that has not finished is left alone (false).
bool finish(const Download& download);

// The installer file in the downloads folder; the name is ours, built from
// the title and the version, never taken from the server.
std::string installer_path(const std::string& title, const std::string& version);

}  // namespace core::updator
