// Loopback servers that misbehave in ways the fake Reddit fixture cannot:
// bodies that never end or trickle, and raw answers written byte for byte.
// Every loop is bounded, and stopping wakes whatever waits.
#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace loopback {

// An httplib server on 127.0.0.1 with routes for endless and trickling bodies.
class StreamServer {
public:
    StreamServer() {
        // A body without an end: 64 KB blocks until the client goes away (or
        // 1 GB). Sent as it is: a type the server would not compress.
        server.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                static const std::string block(65536, ' ');
                if (stopping || offset > (1u << 30)) return false;
                return sink.write(block.data(), block.size());
            });
        });
        // A body that announces 1,000 bytes and sends one byte per 100 ms.
        server.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink& sink) {
                                         if (!wait_or_stop(std::chrono::milliseconds(100))) return false;
                                         return sink.write("x", 1);
                                     });
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StreamServer() {
        {
            std::lock_guard<std::mutex> l(lock);
            stopping = true;
        }
        wake.notify_all();
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    int port = 0;

private:
    // False when the server is stopping.
    bool wait_or_stop(std::chrono::milliseconds d) {
        std::unique_lock<std::mutex> l(lock);
        return !wake.wait_for(l, d, [this] { return stopping.load(); });
    }
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> stopping{false};
};

// Answers every connection with the same raw bytes, then closes it; counts
// the connections. With an empty answer it only counts (nothing is accepted
// until asked), so a test can tell whether anybody came.
class RawServer {
public:
    explicit RawServer(std::string answer = {}) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        if (!answer_.empty()) thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    // True when a connection is waiting to be accepted (silent mode).
    bool anybody_came() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    int connections() const { return connections_.load(); }

    int port = 0;

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++connections_;
            // Read the request head (bounded), then answer and hang up.
            std::string head;
            char buf[4096];
            for (int i = 0; i < 100 && head.find("\r\n\r\n") == std::string::npos; ++i) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 50) <= 0) continue;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, static_cast<size_t>(n));
            }
            ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::shutdown(c, SHUT_RDWR);
            ::close(c);
        }
    }
    std::string answer_;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
};

}  // namespace loopback
