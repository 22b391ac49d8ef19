/*
 * Looks up a version text on the maker's host, downloads the installer for it and starts that
 * installer once its signature verifies. check_thread publishes its answer through the
 * mutex-guarded CheckStatus, which the GUI polls. Download::run works on a detached thread and
 * reports through one atomic status: a byte count while it runs, a negative end code afterwards. A
 * Download comes from open, is set going by start, and goes to finish once its status is negative.
 * Message boxes, the installer start and the process exit go through replaceable hooks that share
 * one mutex.
 */
#include "core/updator.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/marker.h"
#include "core/wxg.h"
#include "platform/http.h"
#include "platform/services.h"

namespace core::updator {

namespace http = platform::http;

// ------------------------------------------------------------- addresses

std::string version_file_url(const std::string& title) {
    // The folder and the file name are encoded separately, so the slash between them stays a path
    // separator.
    return maker_host() + "/files/" + http::url_encode("update files") + "/" +
           http::url_encode(title + " Version.txt");
}

std::string installer_file_name(const std::string& title, const std::string& version) {
    return title + " v" + version + " setup.exe";
}

std::string installer_url(const std::string& title, const std::string& version) {
    return maker_host() + "/download.php?file=" + http::url_encode(installer_file_name(title, version));
}

// The suffix lands inside the file= value of an installer_url address, so the request asks for
// "... setup.exe.sig".
std::string signature_url(const std::string& installer) { return installer + ".sig"; }

std::string newsletter_url() { return maker_host() + "/subscribe.php"; }

// "2.1" passes; "", "2/1" and ".." do not. Bytes from 0x80 up pass, so the limit of 64 counts
// bytes, not characters.
bool usable_in_file_name(const std::string& version) {
    if (version.empty() || version.size() > 64) return false;
    bool only_dots = true;
    for (unsigned char c : version) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
        if (c != '.') only_dots = false;
    }
    return !only_dots;
}

// The version is not checked here. update2 calls usable_in_file_name first, since a separator in
// the version would lead to another folder.
std::string installer_path(const std::string& title, const std::string& version) {
    return (std::filesystem::path(platform::downloads_folder()) / installer_file_name(title, version)).string();
}

// ---------------------------------------------------------- version file

namespace {

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // Refuses stray continuation bytes, sequences cut off by the end of the text, and the
        // two-byte lead bytes C0 and C1, which could only encode ASCII the long way. The length
        // test must come before the loop, which reads up to s[i + len - 1].
        if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2)) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (len == 3) {
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC and passes. ED A0 80 gives 0xD800, a
            // surrogate, and is refused.
            unsigned cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        }
        if (len == 4) {
            unsigned cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace

std::optional<VersionFile> parse_version_answer(int status, std::string_view body) {
    if (status < 200 || status > 299) return std::nullopt;
    if (!valid_utf8(body)) return std::nullopt;
    std::size_t slash = body.find('/');
    // Only the first slash divides: "2.1/Fixed a/b" gives version "2.1" and changes "Fixed a/b".
    // An empty changes part is accepted.
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    return VersionFile{std::string(body.substr(0, slash)), std::string(body.substr(slash + 1))};
}

// There is no ordering of versions: a running 2.5 is offered 2.4 as well.
bool should_offer(const VersionFile& file, const std::string& running) { return file.version != running; }

CheckStatus::State CheckStatus::state() const {
    std::lock_guard<std::mutex> l(lock_);
    return state_;
}

std::optional<VersionFile> CheckStatus::answer() const {
    std::lock_guard<std::mutex> l(lock_);
    return answer_;
}

void CheckStatus::publish(std::optional<VersionFile> answer) {
    std::lock_guard<std::mutex> l(lock_);
    state_ = answer ? State::Answer : State::None;
    answer_ = std::move(answer);
}

void CheckStatus::reset() {
    std::lock_guard<std::mutex> l(lock_);
    state_ = State::Pending;
    answer_.reset();
}

CheckStatus& there_is_an_update() {
    static auto* status = new CheckStatus();
    return *status;
}

void check_thread(const std::string& title, CheckStatus& status) {
    std::optional<VersionFile> answer;
    try {
        http::Request request;
        request.url = version_file_url(title);
        request.connect_timeout_ms = 15000;
        request.timeout_ms = 30000;
        auto response = http::perform(request);
        answer = parse_version_answer(response.status, response.body);
    } catch (...) {
        // Any failure becomes "no usable answer". An exception leaving the detached thread would
        // end the process, and without the publish below the GUI's timer would go on polling a
        // pending status.
        answer.reset();
    }
    status.publish(std::move(answer));
}

void start_check_thread(const std::string& title, CheckStatus& status) {
    // The title is copied because the caller's string may be gone before the thread reads it; the
    // status is held by reference only.
    std::thread([title, &status] { check_thread(title, status); }).detach();
}

// -------------------------------------------------------------- download

Download::Download(std::string url, std::string path, std::FILE* file)
    : url_(std::move(url)), path_(std::move(path)), file_(file) {}

Download::~Download() {
    if (file_) std::fclose(file_);
}

std::shared_ptr<Download> Download::open(std::string url, std::string path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    return std::shared_ptr<Download>(new Download(std::move(url), std::move(path), f));
}

void Download::start() {
    // Needs a shared_ptr owner, which open provides. The copy in the lambda lets the window drop
    // its own pointer while run is still working.
    auto self = shared_from_this();
    std::thread([self] { self->run(); }).detach();
}

std::optional<int> Download::percent(std::int64_t bytes, std::uint64_t size) {
    if (size == 0 || bytes < 0) return std::nullopt;
    // 1,572,864 of 4,194,304 bytes is 37.5, cut to 37. The cap keeps the gauge in range when more
    // bytes arrive than were announced.
    double p = static_cast<double>(bytes) / static_cast<double>(size) * 100.0;
    if (p > 100.0) p = 100.0;
    return static_cast<int>(p);
}

void Download::end(std::int64_t status, bool remove_file) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (remove_file) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    // Stored last: a poller that sees a negative status may act on the file at once, so closing
    // and removing must be done by then.
    status_ = status;
}

namespace {

// The detached signature: 64 raw bytes, or their 128 hexadecimal digits.
std::optional<std::vector<std::uint8_t>> read_signature(const std::string& body) {
    if (body.size() == 64) return std::vector<std::uint8_t>(body.begin(), body.end());
    return platform::parse_hex(body, 64);
}

}  // namespace

void Download::run() {
    // The chunk callback can only answer false, so this flag tells the handler below that the
    // disk, not the network, stopped the transfer.
    bool write_failed = false;
    std::int64_t written = 0;
    http::Response response;
    try {
        http::Request request;
        request.url = url_;
        request.connect_timeout_ms = 15000;
        request.timeout_ms = 0;  // a long download, limited by its speed instead
        // A line that brings less than 1 KB a second for a minute has stalled.
        request.low_speed_bytes = 1024;
        request.low_speed_seconds = 60;
        request.max_body_bytes = http::kDownloadBodyCap;
        // Asked about once a second even while no byte arrives, so closing
        // the window stops a server that trickles.
        request.cancelled = [this] { return cancelled_.load(); };
        response = http::stream_get(
            request,
            [&](std::string_view chunk) {
                if (cancelled_) return false;
                if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size()) {
                    write_failed = true;
                    return false;
                }
                written += static_cast<std::int64_t>(chunk.size());
                status_ = written;
                return true;
            },
            [&](std::uint64_t total, std::uint64_t) {
                size_ = total;
                return !cancelled_.load();
            });
    } catch (const http::Failure&) {
        if (write_failed) return end(kWriteFailed, false);
        if (cancelled_) return end(kCancelled, true);
        // Nothing written counts as never begun; a connection lost after the first 4,096 bytes
        // counts as broken off.
        return end(written == 0 ? kCannotBegin : kBrokenOff, true);
    } catch (...) {
        return end(written == 0 ? kCannotBegin : kBrokenOff, true);
    }
    if (cancelled_) return end(kCancelled, true);
    // The chunk callback does not look at the status, so the body of an error page may already be
    // in the file; it is removed.
    if (response.status < 200 || response.status > 299) return end(kCannotBegin, true);
    // A server that announced more than it sent.
    if (response.has_header("content-length")) {
        try {
            // 5,000,000 announced and 4,999,000 written ends as kBrokenOff. A header that is not a
            // number makes stoull throw, and the comparison is skipped.
            if (std::stoull(response.header("content-length")) != static_cast<std::uint64_t>(written))
                return end(kBrokenOff, true);
        } catch (...) {
        }
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show here. The file
    // must be closed before the signature check, which reads it by its path.
    if (std::fflush(file_) != 0 || std::fclose(file_) != 0) {
        file_ = nullptr;
        return end(kWriteFailed, false);
    }
    file_ = nullptr;

    // Only an installer signed with the publisher's key is ever started.
    bool verified = false;
    try {
        // Without a key, verified stays false and the download ends as kNotVerified; a failed
        // signature request ends the same way.
        auto key = platform::publisher_key();
        if (key) {
            http::Request request;
            request.url = signature_url(url_);
            request.connect_timeout_ms = 15000;
            request.timeout_ms = 30000;
            auto answer = http::perform(request);
            if (answer.status >= 200 && answer.status <= 299) {
                if (auto sig = read_signature(answer.body))
                    verified = platform::verify_file_signature(path_, *sig, *key);
            }
        }
    } catch (...) {
        verified = false;
    }
    // A cancel during the signature check wins even over a good signature, so no installer starts
    // after its window was closed.
    if (cancelled_) return end(kCancelled, true);
    if (!verified) return end(kNotVerified, true);
    end(kComplete, false);
}

// ------------------------------------------------ the end and its messages

namespace {

// Guards the three hooks. Callers copy a hook under the lock and run it after release: a box may
// stay open for long, and a hook that calls a setter would otherwise deadlock on this
// non-recursive mutex.
std::mutex hooks_lock;
MessageBoxHook box_hook;
StarterHook starter_hook;
ExitHook exit_hook;

}  // namespace

void set_message_box(MessageBoxHook hook) {
    std::lock_guard<std::mutex> l(hooks_lock);
    box_hook = std::move(hook);
}

bool has_message_box() {
    std::lock_guard<std::mutex> l(hooks_lock);
    return static_cast<bool>(box_hook);
}

void message_box(const std::string& message, const std::string& title) {
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> l(hooks_lock);
        hook = box_hook;
    }
    if (hook) hook(message, title);
}

void set_starter(StarterHook hook) {
    std::lock_guard<std::mutex> l(hooks_lock);
    starter_hook = std::move(hook);
}

void set_exit(ExitHook hook) {
    std::lock_guard<std::mutex> l(hooks_lock);
    exit_hook = std::move(hook);
}

namespace {

bool start_installer(const std::string& path) {
    // The file was written by us without the execute bit.
    std::error_code ec;
    // An error here is not reported; the start is attempted anyway and its result decides.
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
    StarterHook hook;
    {
        std::lock_guard<std::mutex> l(hooks_lock);
        hook = starter_hook;
    }
    std::vector<std::string> argv{path};
    if (hook) return hook(argv);
    return platform::shell().start_program(argv);
}

void end_process(int status) {
    ExitHook hook;
    {
        std::lock_guard<std::mutex> l(hooks_lock);
        hook = exit_hook;
    }
    if (hook) return hook(status);
    // The installer replaces this program; the single-instance guard must
    // not outlive it, or the new version's first start would end at once.
    core::end_process_now(status);
}

}  // namespace

bool finish(const Download& download) {
    switch (download.status()) {
    case kComplete:
        message_box(kMsgComplete, kMsgCompleteTitle);
        // On failure the verified installer stays on disk, and the message gives its path so the
        // user can start it by hand.
        if (!start_installer(download.path())) {
            message_box(std::string(kMsgCannotStart) + download.path(), kMsgFailedTitle);
            return false;
        }
        end_process(15);
        // Reached only when an installed exit hook returns, as a test's recorder would.
        return true;
    case kWriteFailed:
        message_box(kMsgCannotWrite, kMsgCannotWriteTitle);
        return false;
    case kCannotBegin:
        message_box(kMsgCannotDownload, kMsgCannotDownloadTitle);
        return false;
    case kBrokenOff:
        message_box(kMsgBrokeOff, kMsgFailedTitle);
        return false;
    case kNotVerified:
        message_box(kMsgNotVerified, kMsgFailedTitle);
        return false;
    default:  // still running, or cancelled with its window
        return false;
    }
}

}  // namespace core::updator
