// No speech daemon is reachable here: the system speech must fail softly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/services.h"

// libspeechd leaks one formatted message per failed connection. The
// sanitizer build reads these hooks; finding the library's frame needs the
// full unwinder, which is why these tests have a binary of their own.
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
// Leaks whose stack includes spd_open2 are left out of the report; others still count.
extern "C" const char* __lsan_default_suppressions() { return "leak:spd_open2\n"; }

namespace {
// The address names a socket that does not exist, which also stops the
// library from starting a daemon.
const bool no_daemon = [] {
    setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/quelmo-test/speechd.sock", 1);
    return true;
}();
}  // namespace

TEST(Speech, WithoutADaemonNothingIsSpokenAndNothingBreaks) {
    auto speech = platform::make_system_speech();
    EXPECT_FALSE(speech->speak("Reply posted!", true));
    EXPECT_FALSE(speech->speak("Second try, not interrupting.", false));
    // Empty text and bytes that are not UTF-8 must also return false without throwing or crashing.
    EXPECT_FALSE(speech->speak("", true));
    EXPECT_FALSE(speech->speak("\xff\xfe not text", true));
}

TEST(Speech, SeveralThreadsAtOnce) {
    // One object is shared by all four threads, so 80 failing connection attempts overlap on it.
    // The odd rounds do not interrupt, which covers both ways of speaking.
    auto speech = platform::make_system_speech();
    std::vector<std::thread> threads;
    std::atomic<int> spoken{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (speech->speak("New message.", i % 2 == 0)) ++spoken;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(spoken.load(), 0);
}

// ------------------------------------------------------------------------
// A stand-in speech daemon on a Unix socket speaking just enough of the
// speech-dispatcher protocol to record what the program asked for.
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "temp_dir.h"

namespace {

// Accepts on its own thread and serves one connection at a time. The mutex guards log_ and
// client_, which the test thread also touches; message_id_ belongs to the serving thread alone.
class FakeSpeechDaemon {
public:
    explicit FakeSpeechDaemon(const std::string& path) : path_(path) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address is zeroed and at most size - 1 bytes are copied, so the path stays
        // null-terminated.
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 4) != 0)
            std::abort();
        // Started only after listen has succeeded, so a client can connect as soon as the
        // constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeSpeechDaemon() { shut_down(); }

    // Closes the socket and every connection, as a daemon that went away.
    void shut_down() {
        // A second call does nothing, so the destructor may follow an explicit shut_down. Shutting
        // the listener down wakes the blocked accept4, which then fails and ends the thread.
        if (listener_ < 0) return;
        ::shutdown(listener_, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> l(mutex_);
            // Wakes a read that is blocked in talk; without it the join below would wait until the
            // client closed its end.
            if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
        }
        // The descriptor is closed only after the thread has ended, so serve never calls accept4
        // on a number that has been closed or reused.
        thread_.join();
        ::close(listener_);
        listener_ = -1;
        // Closing a Unix socket leaves its file behind, and a later bind to the same path would
        // fail on it.
        unlink(path_.c_str());
    }

    // The commands received, with SPEAK followed by its text.
    std::vector<std::string> log() {
        std::lock_guard<std::mutex> l(mutex_);
        return log_;
    }

private:
    void serve() {
        while (true) {
            int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            {
                std::lock_guard<std::mutex> l(mutex_);
                client_ = fd;
            }
            talk(fd);
            {
                // Cleared before the close, so shut_down cannot act on a descriptor number that
                // already belongs to something else.
                std::lock_guard<std::mutex> l(mutex_);
                client_ = -1;
            }
            ::close(fd);
        }
    }

    // The negation and cast only silence the unused-result warning; a failed write shows up as the
    // end of the connection in the next read.
    void reply(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }

    void talk(int fd) {
        // Holds bytes across reads, because a line may arrive in pieces or several at once. After
        // "SPEAK\r\nHel" the line SPEAK is handled and "Hel" waits for its CRLF.
        std::string buffer;
        bool in_text = false;
        std::string text;
        char chunk[512];
        while (true) {
            auto n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0) return;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = buffer.find("\r\n")) != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                if (in_text) {
                    // A line with a single dot ends the text. The whole message is then logged as
                    // one entry and answered with a message number.
                    if (line == ".") {
                        in_text = false;
                        {
                            std::lock_guard<std::mutex> l(mutex_);
                            // Logged before the reply goes out, so a client that has seen the
                            // reply can rely on finding the text in log().
                            log_.push_back("TEXT " + text);
                        }
                        reply(fd, "225-" + std::to_string(++message_id_) + "\r\n225 OK MESSAGE QUEUED\r\n");
                    } else {
                        // The sender doubles a leading dot so that it cannot be taken for the end
                        // mark: a text line "." arrives as ".." and is stored as "." again.
                        if (line.rfind("..", 0) == 0) line.erase(0, 1);  // the protocol's dot escape
                        text += (text.empty() ? "" : "\n") + line;
                    }
                    continue;
                }
                {
                    std::lock_guard<std::mutex> l(mutex_);
                    // Commands are logged as received, SPEAK included; the text lines never get
                    // here because of the continue above.
                    log_.push_back(line);
                }
                if (strcasecmp(line.c_str(), "SPEAK") == 0) {
                    in_text = true;
                    text.clear();
                    reply(fd, "230 OK RECEIVING DATA\r\n");
                } else if (strcasecmp(line.c_str(), "QUIT") == 0) {
                    reply(fd, "231 HAPPY HACKING\r\n");
                    return;
                } else {
                    // Settings such as the priority are accepted without being interpreted, which
                    // is enough for the client to go on.
                    reply(fd, "200 OK\r\n");
                }
            }
        }
    }

    std::string path_;
    int listener_ = -1;
    int client_ = -1;
    int message_id_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> log_;
};

// The commands that matter: cancels, priorities and texts.
std::vector<std::string> speech_commands(const std::vector<std::string>& log) {
    // Keeps the order of the log and drops set-up commands, so the comparison does not depend on
    // how the library opens its connection. rfind with position 0 tests for a prefix.
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.rfind("CANCEL", 0) == 0 || l.rfind("SET SELF PRIORITY", 0) == 0 || l.rfind("TEXT ", 0) == 0)
            out.push_back(l);
    return out;
}

}  // namespace

TEST(Speech, InterruptCancelsThenSpeaks) {
    TempDir dir;
    const std::string sock = dir / "speechd.sock";
    FakeSpeechDaemon daemon(sock);
    // Set before the speech object is used, so its connection goes to this daemon and not to the
    // missing socket chosen at start-up.
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + sock).c_str(), 1);
    auto speech = platform::make_system_speech();

    EXPECT_TRUE(speech->speak("Reply posted!", true));
    // Without interruption no CANCEL SELF is expected and the priority is TEXT instead of MESSAGE.
    // The lone dot checks that the text is not cut off at the second line.
    EXPECT_TRUE(speech->speak("Two lines\n.\nwith a lone dot", false));
    EXPECT_TRUE(speech->speak("Ünïcödé привет", true));
    EXPECT_EQ(speech_commands(daemon.log()), (std::vector<std::string>{
                                                 "CANCEL SELF",
                                                 "SET SELF PRIORITY MESSAGE",
                                                 "TEXT Reply posted!",
                                                 "SET SELF PRIORITY TEXT",
                                                 "TEXT Two lines\n.\nwith a lone dot",
                                                 "CANCEL SELF",
                                                 "SET SELF PRIORITY MESSAGE",
                                                 "TEXT Ünïcödé привет",
                                             }));
}

TEST(Speech, ADaemonThatWentAwayAndCameBackIsFoundAgain) {
    TempDir dir;
    const std::string sock = dir / "speechd.sock";
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + sock).c_str(), 1);
    auto speech = platform::make_system_speech();
    {
        // Leaving this block destroys the daemon, which cuts the connection and removes the socket
        // file, so the next one can bind to the same path.
        FakeSpeechDaemon daemon(sock);
        EXPECT_TRUE(speech->speak("first", true));
    }
    // The old connection is dead; the next speech reconnects on its own.
    FakeSpeechDaemon restarted(sock);
    EXPECT_TRUE(speech->speak("second", true));
    const auto commands = speech_commands(restarted.log());
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "TEXT second");
}
