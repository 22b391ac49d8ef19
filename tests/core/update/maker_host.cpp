/*
 * Runs an HTTP server on a loopback port that answers as the test has chosen, and sets up a
 * temporary home whose environment leads the updater to that server. The test thread sets the
 * version answer and the installer mode, while the server's threads read them and log each
 * request, all under one mutex. Signatures and the published key come from a single key pair, so
 * they match within one run. A host has to exist before the home, because the home is given its
 * address.
 */
#include "tests/core/update/maker_host.h"

#include <sodium.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace updatetest {

namespace {

struct Keys {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Keys() {
        // sodium_init returns 1 when the library is already set up, so only a negative result is a
        // failure.
        if (sodium_init() < 0) throw std::runtime_error("sodium");
        crypto_sign_keypair(pk, sk);
    }
};

Keys& keys() {
    // Built on first use and only once, even when a server thread and the test thread arrive
    // together, so both sign and publish with the same pair.
    static Keys k;
    return k;
}

}  // namespace

std::string sign(const std::string& bytes) {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         keys().sk);
    // The signature is raw bytes and may hold zeros, so its length is passed explicitly.
    return std::string(reinterpret_cast<char*>(sig), sizeof sig);
}

std::string publisher_key_hex() {
    // Two digits for each byte and a closing zero: 32 key bytes need 65 characters.
    char hex[crypto_sign_PUBLICKEYBYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, keys().pk, crypto_sign_PUBLICKEYBYTES);
    return hex;
}

struct MakerHost::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards the version answer, the mode, the request log and the stopping flag.
    mutable std::mutex lock;
    int version_status = 200;
    std::string version_body;
    Installer mode = Installer::Good;
    std::vector<std::string> requests;
    // Wakes a trickling answer when the host stops.
    std::condition_variable wake;
    bool stopping = false;
};

MakerHost::MakerHost() : impl_(std::make_unique<Impl>()) {
    // Three whole chunks and a short one.
    std::mt19937 rng(7);
    // That is 3146962 bytes. The fixed seed makes them the same in each run.
    installer_.resize(3 * 1048576 + 1234);
    for (auto& c : installer_) c = static_cast<char>(rng() & 0xFF);

    auto* impl = impl_.get();
    // The handlers read these bytes without the lock: they are complete before the server starts,
    // do not change afterwards, and outlive the server thread, which the destructor joins.
    const std::string* data = &installer_;
    impl->server.Get(R"(/files/.*)", [impl](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> l(impl->lock);
        impl->requests.push_back(req.path);
        res.status = impl->version_status;
        res.set_content(impl->version_body, "text/plain");
    });
    impl->server.Get("/download.php", [impl, data](const httplib::Request& req, httplib::Response& res) {
        const std::string file = req.get_param_value("file");
        Installer mode;
        {
            std::lock_guard<std::mutex> l(impl->lock);
            impl->requests.push_back(req.path + "?" + file);
            // Copied so that the lock is free while the answer is made. The signature request
            // reads the mode again for itself.
            mode = impl->mode;
        }
        const bool sig = file.size() > 4 && file.compare(file.size() - 4, 4, ".sig") == 0;
        if (sig) {
            if (mode == Installer::NoSignature) {
                res.status = 404;
                return;
            }
            // The bad signature is well formed and made with the right key, but over one extra
            // byte, so only real verification can reject it.
            res.set_content(mode == Installer::BadSignature ? sign(*data + "x") : sign(*data),
                            "application/octet-stream");
            return;
        }
        switch (mode) {
        case Installer::NotFound:
            res.status = 404;
            res.set_content("<html>Not here</html>", "text/html");
            return;
        case Installer::Chunked:
            res.set_chunked_content_provider("application/octet-stream",
                                             [data](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= data->size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // 48 pieces of 65536 bytes and a last one of 1234;
                                                 // the next call finds the offset at the end and
                                                 // closes the body.
                                                 size_t n = std::min<size_t>(65536, data->size() - offset);
                                                 sink.write(data->data() + offset, n);
                                                 return true;
                                             });
            return;
        case Installer::Trickle:
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [impl, data](size_t offset, size_t, httplib::DataSink& sink) {
                                         std::unique_lock<std::mutex> l(impl->lock);
                                         // Gives true only when the host is stopping, which ends
                                         // the answer; a timeout gives false and one more byte is
                                         // sent.
                                         if (impl->wake.wait_for(l, std::chrono::milliseconds(100),
                                                                 [impl] { return impl->stopping; }))
                                             return false;
                                         // Released before writing, so a slow client cannot hold
                                         // up the setters or the destructor.
                                         l.unlock();
                                         return sink.write(data->data() + offset, 1);
                                     });
            return;
        case Installer::Truncated:
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [data](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Half is 1573481. The piece at offset 1572864 still goes
                                         // out, so the client gets 1638400 bytes before the answer
                                         // breaks off.
                                         if (offset >= data->size() / 2) return false;  // hang up
                                         sink.write(data->data() + offset, 65536);
                                         return true;
                                     });
            return;
        default:
            res.set_content(*data, "application/octet-stream");
            return;
        }
    });
    // One request per connection, so no idle connection lingers.
    impl->server.set_keep_alive_max_count(1);
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MakerHost::~MakerHost() {
    {
        // Set under the lock, so a trickling handler cannot miss the wake-up between testing the
        // flag and going to sleep.
        std::lock_guard<std::mutex> l(impl_->lock);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->server.stop();
    impl_->thread.join();
}

std::string MakerHost::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void MakerHost::set_version_file(int status, std::string body) {
    std::lock_guard<std::mutex> l(impl_->lock);
    impl_->version_status = status;
    impl_->version_body = std::move(body);
}

void MakerHost::set_installer(Installer mode) {
    std::lock_guard<std::mutex> l(impl_->lock);
    impl_->mode = mode;
}

std::vector<std::string> MakerHost::requests() const {
    std::lock_guard<std::mutex> l(impl_->lock);
    return impl_->requests;
}

TempHome::TempHome(const std::string& host) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quelmo-update-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    root = tmpl;
    downloads = root / "Downloads";
    std::filesystem::create_directories(downloads);
    // Copied before HOME is overwritten below.
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    ::setenv("HOME", root.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("QUELMO_PUBLISHER_KEY", publisher_key_hex().c_str(), 1);
    ::setenv("QUELMO_MAKER_HOST", host.c_str(), 1);
}

TempHome::~TempHome() {
    std::error_code ec;
    // The form with an error code does not throw, which would end the process from a destructor.
    std::filesystem::remove_all(root, ec);
    ::unsetenv("QUELMO_MAKER_HOST");
    ::unsetenv("QUELMO_PUBLISHER_KEY");
    if (!old_home_.empty()) ::setenv("HOME", old_home_.c_str(), 1);
}

}  // namespace updatetest
