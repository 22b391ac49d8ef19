// The chat client: HTTP requests through the program's HTTP client, and the
// event websocket (Boost.Beast) on a connection thread of its own, whose
// events an event thread hands to the handlers in arrival order.
#include <utility>  // Boost.Asio's awaitable uses std::exchange without including it

#include "chat/client.h"

#include "chat/emoji.h"
#include "chat/protocol.h"
#include "platform/http.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#ifndef QUELMO_CHAT_BASE_DEFAULT
// Applies only when the build does not define the macro itself.
#define QUELMO_CHAT_BASE_DEFAULT "https://chat.reddit.com"
#endif

namespace chat {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = platform::http;
using net::use_awaitable;

std::string base_from_environment() {
    const char* env = std::getenv("QUELMO_CHAT_BASE");
    // A variable that is set but empty counts as unset and leads to the build's setting.
    if (env && *env) return env;
    return QUELMO_CHAT_BASE_DEFAULT;
}

namespace {

// Answers of the chat service are small; a larger one is not one of its.
constexpr std::uint64_t kBodyCap = 8ull << 20;
// 1,048,576 bytes. A longer websocket message makes the read fail, which ends the connection and
// leads to a reconnect.
constexpr std::size_t kFrameCap = 1u << 20;

// OPENSSL_cleanse is used because a plain memset on a buffer that is not read again may be
// optimised away. It must come before clear(), which sets the size to zero without overwriting the
// characters.
void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// Holds an answer of any status; send() does not judge it, call() and sign_in() do.
struct Answer {
    int status = 0;
    std::string body;
};

}  // namespace

// State shared by the callers' threads, the connection thread and the event thread. key_lock
// guards the session key, queue_lock the queue and its closed flag, and stop_lock keeps start()
// and stop() apart. Settings, endpoint and user are filled in by sign_in() and not changed
// afterwards, so they are read without a lock.
struct Client::Impl {
    Settings settings;
    protocol::Endpoint ep;
    User me;

    mutable std::mutex key_lock;
    std::string session_key;  // empty once the session has ended

    Handlers handlers;
    std::atomic<bool> started{false};
    // Goes from false to true once and never back, so a stopped client cannot be started again. It
    // is atomic because running requests read it without a lock.
    std::atomic<bool> ended{false};
    std::mutex stop_lock;

    std::mutex queue_lock;
    std::condition_variable queue_cv;
    std::deque<Event> queue;
    // Once set, push() drops new events and event_loop() returns.
    bool queue_closed = false;
    std::thread event_thread;

    // Last, so it goes first: the connection's coroutine frames, which it
    // holds while it is not running, refer to the members above.
    net::io_context ioc{1};
    std::thread io_thread;

    // Returns a copy, since stop() may take the key away on another thread while a request is
    // being built. Callers wipe their copy after use.
    std::string key() const {
        std::lock_guard<std::mutex> lock(key_lock);
        return session_key;
    }

    // Makes one HTTP exchange and returns whatever status came back; only a failed transport
    // throws. An empty key leaves out the Authorization header, as the sign-in needs, and the body
    // is ignored for GET.
    Answer send(const std::string& method, const std::string& path, std::string body, const std::string& key,
                long timeout_ms, bool cancellable) {
        http::Request r;
        r.method = method;
        r.url = ep.http_base() + path;
        r.user_agent = settings.user_agent;
        r.headers.emplace_back("Accept", "application/json");
        if (!key.empty()) r.headers.emplace_back("Authorization", "Session " + key);
        if (method != "GET") {
            r.body = std::move(body);
            r.content_type = "application/json";
        }
        // The request may carry the password or the session key, which must not travel on to
        // another address. A 3xx answer therefore comes back as it is and its callers treat it as
        // a failure.
        r.follow_redirects = false;
        r.max_body_bytes = kBodyCap;
        r.timeout_ms = timeout_ms;
        // Connecting gets at most 15 s of the whole time: a limit of 30000 ms gives 15000, while
        // the sign-out's 2000 ms stays 2000.
        r.connect_timeout_ms = std::min<long>(timeout_ms, 15000);
        // Lets stop() break off requests that other threads are waiting for. The sign-out passes
        // false, because `ended` is already true by then and would cancel it at once.
        if (cancellable) r.cancelled = [this] { return ended.load(); };
        Answer a;
        try {
            http::Response resp = http::perform(r);
            a.status = resp.status;
            a.body = std::move(resp.body);
        } catch (const http::Failure& f) {
            // The body can hold the password and a header the session key, so both are overwritten
            // before the exception leaves; the normal path below does the same.
            wipe(r.body);
            for (auto& h : r.headers) wipe(h.second);
            // A request broken off by stop() also arrives here as a transport failure; the flag
            // tells it apart from an unreachable service.
            if (cancellable && ended) throw Failure(FailureKind::Ended, "the chat session has ended");
            throw Failure(FailureKind::RequestFailed,
                          std::string("the chat service could not be reached (") + http::error_name(f.kind()) + ")");
        }
        wipe(r.body);
        for (auto& h : r.headers) wipe(h.second);
        return a;
    }

    // A request of the signed-in session; `what` names it in a failure.
    std::string call(const std::string& method, const std::string& path, std::string body, const char* what) {
        std::string k = key();
        // Checked before anything is sent, so a request made after stop() fails at once with
        // Ended.
        if (ended || k.empty()) throw Failure(FailureKind::Ended, "the chat session has ended");
        Answer a = send(method, path, std::move(body), k, settings.timeout_ms, true);
        wipe(k);
        if (a.status >= 200 && a.status < 300) return std::move(a.body);
        std::string text = std::string("the chat service refused ") + what + " (status " + std::to_string(a.status);
        std::string code = protocol::error_code(a.body);
        if (!code.empty()) text += ", " + code;
        text += ")";
        // The status decides the kind: 503 gives ServerError, 404 gives Refused, and anything else
        // outside 2xx, such as 302, gives BadAnswer.
        if (a.status >= 500) throw Failure(FailureKind::ServerError, text, a.status);
        if (a.status >= 400) throw Failure(FailureKind::Refused, text, a.status);
        throw Failure(FailureKind::BadAnswer, text, a.status);
    }

    // Called on the connection thread. The lock is released before the notification, so the woken
    // event thread does not have to wait for it.
    void push(Event e) {
        {
            std::lock_guard<std::mutex> lock(queue_lock);
            if (queue_closed) return;
            queue.push_back(std::move(e));
        }
        queue_cv.notify_one();
    }

    void event_loop() {
        for (;;) {
            Event e;
            {
                std::unique_lock<std::mutex> lock(queue_lock);
                // The condition is tested before sleeping and after each wake-up, so an event
                // pushed earlier is not missed and a spurious wake-up does no harm.
                queue_cv.wait(lock, [this] { return queue_closed || !queue.empty(); });
                // Closing wins over waiting events: what is still queued is not delivered.
                if (queue_closed) return;
                // The event is moved out and the lock released before the handler runs, so a slow
                // handler does not hold up the connection thread.
                e = std::move(queue.front());
                queue.pop_front();
            }
            const Handler* h = nullptr;
            switch (e.kind) {
            case EventKind::Ready: h = &handlers.ready; break;
            case EventKind::Message: h = &handlers.message; break;
            case EventKind::Invitation: h = &handlers.invitation; break;
            case EventKind::UserJoined: h = &handlers.user_joined; break;
            case EventKind::UserLeft: h = &handlers.user_left; break;
            case EventKind::UserTyping: h = &handlers.user_typing; break;
            }
            // Calling an empty std::function would throw, so events without a handler are skipped
            // here.
            if (!h || !*h) continue;
            try {
                (*h)(e);
            } catch (...) {
                // A failing handler ends the handling of its own event only.
            }
        }
    }

    // Works for both the plain and the TLS stream. Once connected it leaves its loop only by an
    // exception, so the ready state goes out through the reference; a return value would be lost.
    template <class Ws>
    net::awaitable<void> read_events(Ws& ws, bool& got_ready) {
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(15);
        t.idle_timeout = settings.idle_limit;
        // Without pings a healthy connection on which nothing happens would be cut when the idle
        // limit runs out.
        t.keep_alive_pings = true;
        ws.set_option(t);
        std::string k = key();
        // Without a key no handshake is tried; keep_connected() then waits as after a failed
        // attempt.
        if (k.empty()) co_return;
        // The decorator runs later, when the handshake request is built, so it holds its own
        // copies; `k` is wiped before that.
        ws.set_option(websocket::stream_base::decorator(
            [auth = "Session " + k, ua = settings.user_agent](websocket::request_type& req) {
                req.set(beast::http::field::authorization, auth);
                if (!ua.empty()) req.set(beast::http::field::user_agent, ua);
            }));
        wipe(k);
        ws.read_message_max(kFrameCap);
        // An IPv6 address needs brackets to keep its colons apart from the port's: host ::1 with
        // port 8080 becomes [::1]:8080. A name or an IPv4 address stays as it is.
        std::string host = ep.host.find(':') != std::string::npos ? "[" + ep.host + "]" : ep.host;
        co_await ws.async_handshake(host + ":" + ep.port, ep.prefix + "/api/v1/events", use_awaitable);
        beast::flat_buffer buffer;
        for (;;) {
            co_await ws.async_read(buffer, use_awaitable);
            std::string frame = beast::buffers_to_string(buffer.data());
            // async_read appends to the buffer, so without this the next frame would come out
            // joined to this one.
            buffer.consume(buffer.size());
            if (auto e = protocol::parse_event(frame)) {
                // The kind is read before the event is moved into the queue.
                if (e->kind == EventKind::Ready) got_ready = true;
                push(std::move(*e));
            }
        }
    }

    // Makes one connection from name lookup to its end. Failures come out as exceptions, which
    // keep_connected() catches.
    net::awaitable<void> connect_once(bool& got_ready) {
        auto ex = co_await net::this_coro::executor;
        net::ip::tcp::resolver resolver(ex);
        auto found = co_await resolver.async_resolve(ep.host, ep.port, use_awaitable);
        if (!ep.secure) {
            websocket::stream<beast::tcp_stream> ws(ex);
            beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(15));
            co_await beast::get_lowest_layer(ws).async_connect(found, use_awaitable);
            // The 15 s were for connecting only. From here the websocket's own timeouts apply; a
            // deadline left on the TCP stream would cut the running connection.
            beast::get_lowest_layer(ws).expires_never();
            co_await read_events(ws, got_ready);
            co_return;
        }
        net::ssl::context tls(net::ssl::context::tls_client);
        tls.set_default_verify_paths();
        tls.set_verify_mode(net::ssl::verify_peer);
        websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(ex, tls);
        // Sends the host name in the TLS handshake, so that a server with several names can pick
        // the matching certificate. It has to be set before the handshake starts.
        if (!SSL_set_tlsext_host_name(ws.next_layer().native_handle(), ep.host.c_str()))
            throw std::runtime_error("TLS set-up failed");
        // verify_peer checks the certificate chain only; this also requires the certificate to be
        // issued for this host.
        ws.next_layer().set_verify_callback(net::ssl::host_name_verification(ep.host));
        // One deadline covers both the TCP connection and the TLS handshake: if connecting takes
        // 10 s, 5 s are left for the handshake.
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(15));
        co_await beast::get_lowest_layer(ws).async_connect(found, use_awaitable);
        co_await ws.next_layer().async_handshake(net::ssl::stream_base::client, use_awaitable);
        beast::get_lowest_layer(ws).expires_never();
        co_await read_events(ws, got_ready);
    }

    // Never returns by itself. stop() halts the io_context while this coroutine is suspended, and
    // its frame is destroyed with the context.
    net::awaitable<void> keep_connected() {
        auto wait = settings.reconnect_first;
        net::steady_timer timer(co_await net::this_coro::executor);
        for (;;) {
            bool got_ready = false;
            try {
                co_await connect_once(got_ready);
            } catch (const std::exception&) {
                // A lost or refused connection: try again after a while.
            }
            // Only a ready event resets the wait. A service that accepts connections and drops
            // them at once is still tried less and less often.
            if (got_ready) wait = settings.reconnect_first;
            // The wait stands outside the catch block because co_await is not allowed inside one.
            timer.expires_after(wait);
            co_await timer.async_wait(use_awaitable);
            // With the default settings the waits are 500, 1000, 2000, 4000, 8000, 16000 and then
            // 30000 ms, where doubling would give 32000.
            wait = std::min(wait * 2, settings.reconnect_max);
        }
    }
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The thread that drops the last reference may have to wait here for both threads and the
// sign-out. After an earlier stop() this returns at once.
Client::~Client() { stop(); }

// Makes the Client only after the service accepted the sign-in, so callers never hold one without
// a session. No thread runs yet; that is left to start().
std::shared_ptr<Client> Client::sign_in(const Settings& settings, const std::string& username,
                                        const std::string& password) {
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->ep = protocol::parse_base(settings.base_url);
    std::string body = protocol::sign_in_body(username, password);
    Answer a = impl->send("POST", protocol::path(impl->ep, "/session"), std::move(body), {}, settings.timeout_ms,
                          false);
    if (a.status == 401 || a.status == 403)
        throw WrongCredentials("the chat service did not accept the user name and password", a.status);
    if (a.status < 200 || a.status >= 300) {
        std::string text = "the chat service refused the sign-in (status " + std::to_string(a.status) + ")";
        // Here every status below 500 that is not a success counts as Refused, 302 included,
        // unlike in call().
        throw Failure(a.status >= 500 ? FailureKind::ServerError : FailureKind::Refused, text, a.status);
    }
    protocol::SignedIn s = protocol::parse_sign_in(a.body);
    // The answer's text contains the session key.
    wipe(a.body);
    impl->me = s.user;
    impl->session_key = std::move(s.session_key);
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<Client>(new Client(std::move(impl)));
}

const User& Client::me() const { return impl_->me; }

void Client::set_handlers(Handlers handlers) {
    // The event thread reads the handlers without a lock, so they must not change once it runs.
    if (impl_->started) throw std::logic_error("chat handlers are set before the client starts");
    impl_->handlers = std::move(handlers);
}

void Client::start() {
    // The same lock as in stop(), so stop() finds either no threads or both of them, never a
    // half-finished start.
    std::lock_guard<std::mutex> lock(impl_->stop_lock);
    if (impl_->ended || impl_->started.exchange(true)) return;
    Impl* impl = impl_.get();
    impl->event_thread = std::thread([impl] { impl->event_loop(); });
    // Spawned before the connection thread starts, because run() returns at once when the context
    // has no work.
    net::co_spawn(impl->ioc, impl->keep_connected(), net::detached);
    // The threads use a bare pointer to Impl, which works because stop() joins them before Impl is
    // destroyed.
    impl->io_thread = std::thread([impl] {
        for (;;) {
            try {
                impl->ioc.run();
                return;
            } catch (...) {
                // Nothing the loop runs is meant to throw; go on rather
                // than end the connection thread.
            }
        }
    });
}

// The order matters: mark the session ended so that running requests break off, end the connection
// thread that produces events, then the event thread that consumes them, and last take the key and
// sign out. A second caller waits at the lock until the first has finished, then returns.
void Client::stop() {
    Impl* impl = impl_.get();
    std::lock_guard<std::mutex> lock(impl->stop_lock);
    if (impl->ended.exchange(true)) return;
    if (impl->event_thread.joinable() && impl->event_thread.get_id() == std::this_thread::get_id())
        throw std::logic_error("the chat client is stopped from outside its handlers");
    // run() returns without finishing the open read; the websocket gets no closing handshake.
    impl->ioc.stop();
    if (impl->io_thread.joinable()) impl->io_thread.join();
    {
        std::lock_guard<std::mutex> q(impl->queue_lock);
        impl->queue_closed = true;
        impl->queue.clear();
    }
    impl->queue_cv.notify_all();
    // Waits for a handler that is still running. A handler that itself waited for the thread
    // calling stop() would block both for good.
    if (impl->event_thread.joinable()) impl->event_thread.join();
    std::string k;
    {
        std::lock_guard<std::mutex> key_guard(impl->key_lock);
        k = std::move(impl->session_key);
        // A moved-from string has no defined content, so it is emptied explicitly; key() must give
        // an empty string from now on.
        impl->session_key.clear();
    }
    if (!k.empty()) {
        // The service is told the session is over, but a logout or an exit
        // does not wait long for it.
        try {
            // Goes through send() directly, because call() refuses every request once `ended` is
            // set.
            impl->send("DELETE", protocol::path(impl->ep, "/session"), {}, k, 2000, false);
        } catch (const Failure&) {
        }
    }
    wipe(k);
}

bool Client::stopped() const { return impl_->ended; }

std::vector<Channel> Client::invitations() {
    return protocol::parse_channels(impl_->call("GET", protocol::path(impl_->ep, "/invitations"), {}, "the invitations"));
}

std::vector<Channel> Client::channels() {
    return protocol::parse_channels(impl_->call("GET", protocol::path(impl_->ep, "/channels"), {}, "the channel list"));
}

std::vector<Message> Client::history(const std::string& channel_url) {
    // The query is added after channel_path() has built the path, so its question mark is not
    // taken for part of the channel's name.
    std::string path = protocol::channel_path(impl_->ep, channel_url, "/messages") + "?limit=" +
                       std::to_string(protocol::kHistoryLimit);
    return protocol::parse_history(impl_->call("GET", path, {}, "the history"));
}

Channel Client::accept_invitation(const std::string& channel_url) {
    return protocol::parse_channel(
        impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/accept"), "{}", "the acceptance"));
}

void Client::decline_invitation(const std::string& channel_url) {
    // The answer's body is dropped; a refusal by the service still reaches the caller as an
    // exception from call().
    impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/decline"), "{}", "the refusal");
}

Channel Client::create_group(const std::vector<std::string>& usernames, const std::string& name) {
    return protocol::parse_channel(impl_->call("POST", protocol::path(impl_->ep, "/channels"),
                                               protocol::group_body(usernames, name), "the new group"));
}

// Posts to the same path as create_group(); only the body tells the service which type to create.
Channel Client::create_direct(const std::string& username) {
    return protocol::parse_channel(impl_->call("POST", protocol::path(impl_->ep, "/channels"),
                                               protocol::direct_body(username), "the new chat"));
}

void Client::send_message(const std::string& text, const std::string& channel_url) {
    impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/messages"), protocol::text_body(text),
                "the message");
}

void Client::send_emoji(const std::string& code, const std::string& channel_url) {
    std::optional<std::string> key = emoji_key(code);
    // An unknown code fails here, before any request is made.
    if (!key) throw Failure(FailureKind::UnknownEmoji, "not a Snoo emoji of the chat service");
    impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/messages"), protocol::emoji_body(*key),
                "the emoji");
}

// Like the other requests this blocks the calling thread until the service answers or the time
// limit ends.
void Client::typing_start(const std::string& channel_url) {
    impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/typing/start"), "{}", "the typing report");
}

void Client::typing_stop(const std::string& channel_url) {
    impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/typing/stop"), "{}", "the typing report");
}

void Client::leave(const std::string& channel_url) {
    impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/leave"), "{}", "leaving the channel");
}

void Client::invite(const std::string& channel_url, const std::vector<std::string>& usernames) {
    impl_->call("POST", protocol::channel_path(impl_->ep, channel_url, "/invite"), protocol::users_body(usernames),
                "the invitation");
}

}  // namespace chat
