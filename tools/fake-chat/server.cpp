/*
 * Runs a small chat service on the loopback address: JSON over HTTP for requests and websockets
 * for the frames that tell users what happened. A single io thread runs the coroutines that
 * accept, read and write, and it alone touches the connections while it runs. Users, sessions,
 * channels and the request record sit behind one mutex, because the public methods reach them from
 * other threads. A request is answered in one step under that mutex; the answer carries the frames
 * it causes, which are queued on the sockets after the mutex is released. Public methods that push
 * frames or drop connections post that work to the io loop instead of touching sockets themselves.
 */
#include <utility>  // Boost.Asio's awaitable uses std::exchange without including it

#include "tools/fake-chat/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace fakechat {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using net::use_awaitable;
using nlohmann::json;
using tcp = net::ip::tcp;

namespace {

// One stored message. The id and the time are given by Impl::append, so a message built elsewhere
// would lack both.
struct Msg {
    std::string id;
    std::string sender;  // empty: the service itself
    std::string text;
    std::string emoji;
    std::int64_t created_at = 0;
};

// One channel with its whole history. A user in `invited` isn't yet in `members`, and so can
// accept or decline but not read or post.
struct Chan {
    std::string url;
    std::string name;
    std::string type = "group";
    std::vector<std::string> members;             // joined, in joining order
    std::map<std::string, std::string> invited;   // invitee -> inviter
    std::vector<Msg> messages;                    // oldest first
};

// Undoes percent-encoding: "a%2Fb" becomes "a/b". A '%' without two hex digits after it is kept as
// it stands, so "50%" and "%zz" come out unchanged. A '+' isn't turned into a space.
std::string decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            auto hex = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Together with the loop's own step this moves past all three characters of the
                // escape.
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The id is derived from the name, so "alice" gives user_id "t2_alice". An empty name gives JSON
// null, which is how a message from the service itself shows its sender.
json user_json(const std::string& name) {
    if (name.empty()) return nullptr;
    return json{{"user_id", "t2_" + name}, {"nickname", name}};
}

json message_json(const Chan& c, const Msg& m) {
    json j{{"message_id", m.id}, {"channel_url", c.url}, {"user", user_json(m.sender)}, {"message", m.text},
           {"created_at", m.created_at}};
    // The key is left out, not sent empty, when the message has no emoji.
    if (!m.emoji.empty()) j["emoji"] = m.emoji;
    return j;
}

// The channel as `viewer` sees it: member_state and inviter depend on whether that user has an
// open invitation. A frame holding this object therefore has to be built separately for each
// recipient.
json channel_json(const Chan& c, const std::string& viewer) {
    json members = json::array();
    for (const auto& m : c.members) members.push_back(user_json(m));
    auto inv = c.invited.find(viewer);
    json j{{"channel_url", c.url},
           {"name", c.name},
           {"custom_type", c.type},
           {"members", members},
           {"member_state", inv != c.invited.end() ? "invited" : "joined"},
           {"inviter", inv != c.invited.end() ? user_json(inv->second) : json(nullptr)},
           {"last_message", c.messages.empty() ? json(nullptr) : message_json(c, c.messages.back())}};
    return j;
}

// What one answer sends over the websockets: a frame for each named user.
struct Outgoing {
    std::string user;
    std::string frame;
};

// What `answer` gives back: the HTTP part and the websocket frames it causes. It holds copies, not
// pointers into the channels, so it can be used once the mutex is released.
struct Reply {
    unsigned status = 200;
    json body = json::object();
    std::vector<Outgoing> events;
};

Reply refuse(unsigned status, const char* code) {
    Reply r;
    r.status = status;
    r.body = json{{"error", code}};
    return r;
}

}  // namespace

// One accepted websocket. It is shared between the connection list, its reading coroutine and a
// running `drain`, so a write in progress keeps the stream alive after the connection has left the
// list. Frames wait in `outbox` because a websocket stream allows one write at a time, and
// `writing` tells whether a `drain` is already at work.
struct Conn {
    explicit Conn(beast::tcp_stream&& s) : ws(std::move(s)) {}
    websocket::stream<beast::tcp_stream> ws;
    std::string user;
    std::deque<std::string> outbox;
    bool writing = false;
    bool closed = false;
};

struct Server::Impl {
    // World, guarded by `lock`.
    mutable std::mutex lock;
    // Notified after a request is answered and after a websocket opens or closes, each time with
    // `lock` released.
    mutable std::condition_variable changed;
    std::map<std::string, std::string> users;     // name -> password
    std::map<std::string, std::string> sessions;  // key -> name
    std::vector<Chan> channels;
    std::vector<RecordedRequest> recorded;
    bool ready_frames = true;
    struct Refusal {
        // `suffix` is compared with the end of the path, without the query and before any
        // percent-decoding.
        std::string method, suffix;
        unsigned status;
    };
    std::vector<Refusal> refusals;
    // Counts upward only, while `open` below falls again when a connection ends.
    int handshakes = 0;
    int open = 0;
    // Channels and messages draw from the same counter, so a first channel numbered 1 is followed
    // by a message numbered 2.
    int next_id = 1;
    // Advances by one for each stored message and not with real time, so created_at follows the
    // order of storing across channels too.
    std::int64_t clock_ms = 1700000000000;
    std::mt19937_64 random{std::random_device{}()};

    // Network, on the io thread only (after start).
    std::unique_ptr<net::io_context> ioc = std::make_unique<net::io_context>(1);
    std::unique_ptr<tcp::acceptor> acceptor;
    // Not guarded by `lock`: other threads must post a step to the io loop to reach it. The
    // destructor touches it directly only after the io thread has been joined.
    std::vector<std::shared_ptr<Conn>> conns;
    std::thread thread;
    // Written before the io thread starts and not changed afterwards, so it is read without the
    // mutex.
    unsigned short port = 0;

    // Gives the first channel with this url, or null. The pointer goes stale when `channels`
    // grows, so use it only while `lock` is held and before adding a channel.
    Chan* find(const std::string& url) {
        for (auto& c : channels)
            if (c.url == url) return &c;
        return nullptr;
    }

    std::string new_url() { return "fake_group_channel_" + std::to_string(next_id++); }

    // Stores a message at the end of the channel. The returned reference is good until the next
    // append to the same channel, which may move the vector's storage. The caller holds `lock`.
    Msg& append(Chan& c, const std::string& sender, const std::string& text, const std::string& emoji) {
        Msg m;
        m.id = "msg_" + std::to_string(next_id++);
        m.sender = sender;
        m.text = text;
        m.emoji = emoji;
        m.created_at = clock_ms++;
        c.messages.push_back(std::move(m));
        return c.messages.back();
    }

    static void to_all(Reply& r, const std::vector<std::string>& who, const json& frame, const std::string& except = {}) {
        // Serialised once, since every recipient gets the same text.
        std::string text = frame.dump();
        for (const auto& u : who)
            if (u != except) r.events.push_back({u, text});
    }

    // The chat service's answer to one request; `lock` is held.
    Reply answer(const std::string& method, const std::string& target, const std::string& body,
                 const std::string& authorization) {
        // Splits "/x?limit=5" into path "/x" and query "limit=5"; without a '?' the whole target
        // is the path.
        std::string path = target.substr(0, target.find('?'));
        std::string query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
        // An empty body counts as an empty object, so requests without one pass the check below.
        // With exceptions turned off, a malformed body gives a discarded value instead of
        // throwing; valid JSON that isn't an object, such as [], is refused as well.
        json in = body.empty() ? json::object() : json::parse(body, nullptr, false);
        if (in.is_discarded() || !in.is_object()) return refuse(400, "bad_json");

        // Logging in comes before the refusal rules and the session check: it needs no session,
        // and a rule set by refuse_requests can't block it.
        if (path == "/api/v1/session" && method == "POST") {
            std::string name = in.value("username", std::string());
            auto u = users.find(name);
            if (u == users.end() || u->second != in.value("password", std::string()))
                return refuse(401, "wrong_credentials");
            // Two 64-bit numbers of 16 hex digits each, plus the closing zero byte. Each login
            // makes a new key, so one user may hold several sessions.
            char hex[33];
            std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(random()),
                          static_cast<unsigned long long>(random()));
            sessions[hex] = name;
            Reply r;
            r.body = json{{"session_key", hex}, {"user", user_json(name)}};
            return r;
        }

        // The first rule added that matches wins. This runs before the session check, so the
        // chosen status is given whether or not the key is valid.
        for (const auto& f : refusals)
            if (f.method == method && path.size() >= f.suffix.size() &&
                path.compare(path.size() - f.suffix.size(), f.suffix.size(), f.suffix) == 0)
                return refuse(f.status, "refused");

        std::string me;
        std::string key;
        // Skips the eight characters of "Session ", so "Session ab12" gives "ab12". A header of
        // another form ends in invalid_session.
        if (authorization.rfind("Session ", 0) == 0) key = authorization.substr(8);
        auto s = sessions.find(key);
        if (s == sessions.end()) return refuse(401, "invalid_session");
        me = s->second;

        if (path == "/api/v1/session" && method == "DELETE") {
            // Ends this key only. The user's other sessions stay, and so do open websockets, which
            // look at the key just once, when they are opened.
            sessions.erase(s);
            return Reply{};
        }
        if (path == "/api/v1/invitations" && method == "GET") {
            Reply r;
            r.body = json{{"channels", json::array()}};
            for (const auto& c : channels)
                if (c.invited.count(me)) r.body["channels"].push_back(channel_json(c, me));
            return r;
        }
        if (path == "/api/v1/channels" && method == "GET") {
            Reply r;
            r.body = json{{"channels", json::array()}};
            for (const auto& c : channels)
                if (std::count(c.members.begin(), c.members.end(), me)) r.body["channels"].push_back(channel_json(c, me));
            return r;
        }
        if (path == "/api/v1/channels" && method == "POST") {
            std::string type = in.value("type", std::string());
            if (!in.contains("users") || !in["users"].is_array()) return refuse(400, "bad_request");
            std::vector<std::string> who;
            // Checks the whole list before anything is created, so one unknown name leaves no
            // half-made channel.
            for (const auto& u : in["users"]) {
                if (!u.is_string() || !users.count(u.get<std::string>())) return refuse(400, "unknown_user");
                who.push_back(u.get<std::string>());
            }
            if (type == "direct" && who.size() != 1) return refuse(400, "unknown_user");
            if (type != "direct" && type != "group") return refuse(400, "bad_request");
            Chan c;
            c.url = new_url();
            c.type = type;
            // A direct channel keeps an empty name, whatever name the request gives.
            c.name = type == "group" ? in.value("name", std::string()) : std::string();
            c.members.push_back(me);
            // The creator has joined already and isn't invited, even when named in the list.
            for (const auto& u : who)
                if (u != me) c.invited[u] = me;
            channels.push_back(c);
            Reply r;
            r.body = channel_json(channels.back(), me);
            // One frame per invitee, because channel_json depends on who looks at it.
            for (const auto& [u, inviter] : channels.back().invited)
                to_all(r, {u}, json{{"type", "invitation"}, {"channel", channel_json(channels.back(), u)}});
            return r;
        }

        const std::string prefix = "/api/v1/channels/";
        if (path.rfind(prefix, 0) != 0) return refuse(404, "not_found");
        std::string rest = path.substr(prefix.size());
        std::size_t slash = rest.find('/');
        if (slash == std::string::npos) return refuse(404, "not_found");
        // Decoded only after the split at the slash, so a "%2F" inside a channel url doesn't end
        // it early. For "/api/v1/channels/abc/typing/start" the url is "abc" and the action
        // "/typing/start".
        std::string url = decode(rest.substr(0, slash));
        std::string action = rest.substr(slash);
        Chan* c = find(url);
        if (!c) return refuse(404, "no_channel");
        bool member = std::count(c->members.begin(), c->members.end(), me) > 0;

        // Handled before the membership check, since someone who is only invited would fail it.
        if (action == "/accept" || action == "/decline") {
            auto inv = c->invited.find(me);
            if (inv == c->invited.end()) return refuse(400, "not_invited");
            c->invited.erase(inv);
            Reply r;
            if (action == "/accept") {
                // Joined before the frame is addressed, so the new member gets user_joined too.
                // Declining sends no frame.
                c->members.push_back(me);
                r.body = channel_json(*c, me);
                to_all(r, c->members, json{{"type", "user_joined"}, {"channel_url", c->url}, {"user", user_json(me)}});
            }
            return r;
        }
        if (!member) return refuse(403, "not_member");
        if (action == "/messages" && method == "GET") {
            std::size_t limit = 40;
            // The added "0" makes a missing or non-numeric value read as 0 instead of throwing.
            // "limit=20&x=1" becomes "020&x=1", read in base ten up to the '&' as 20.
            if (query.rfind("limit=", 0) == 0) limit = std::stoul("0" + query.substr(6));
            Reply r;
            r.body = json{{"messages", json::array()}};
            // Walks from the newest message back: with three stored and a limit of 2, the third
            // comes first and then the second.
            for (auto it = c->messages.rbegin(); it != c->messages.rend() && r.body["messages"].size() < limit; ++it)
                r.body["messages"].push_back(message_json(*c, *it));
            return r;
        }
        if (action == "/messages" && method == "POST") {
            std::string text = in.value("message", std::string());
            std::string emoji = in.value("emoji", std::string());
            const Msg& m = append(*c, me, text, emoji);
            Reply r;
            r.body = message_json(*c, m);
            // The sender is among the recipients, so the sender's own websockets also show the
            // message.
            to_all(r, c->members, json{{"type", "message"}, {"message", r.body}});
            return r;
        }
        if (action == "/typing/start") {
            Reply r;
            // The one who types is left out.
            to_all(r, c->members, json{{"type", "typing"}, {"channel_url", c->url}, {"user", user_json(me)}}, me);
            return r;
        }
        if (action == "/typing/stop") return Reply{};
        if (action == "/leave") {
            // Removed first, so user_left goes to the remaining members and not to the one who
            // left.
            c->members.erase(std::remove(c->members.begin(), c->members.end(), me), c->members.end());
            Reply r;
            to_all(r, c->members, json{{"type", "user_left"}, {"channel_url", c->url}, {"user", user_json(me)}});
            return r;
        }
        if (action == "/invite") {
            if (!in.contains("users") || !in["users"].is_array()) return refuse(400, "bad_request");
            std::vector<std::string> who;
            // As when creating a channel, the list is checked in full before an invitation is
            // stored.
            for (const auto& u : in["users"]) {
                if (!u.is_string() || !users.count(u.get<std::string>())) return refuse(400, "unknown_user");
                who.push_back(u.get<std::string>());
            }
            Reply r;
            for (const auto& u : who) {
                // Members are passed over without an error. Someone already invited gets a second
                // frame, and the new inviter replaces the old one.
                if (std::count(c->members.begin(), c->members.end(), u)) continue;
                c->invited[u] = me;
                to_all(r, {u}, json{{"type", "invitation"}, {"channel", channel_json(*c, u)}});
            }
            return r;
        }
        return refuse(404, "not_found");
    }

    // ---- the io thread

    void send(const std::string& user, const std::string& frame) {
        // Queues the frame on each open connection of the user; with none open it is dropped, not
        // kept for later. Runs on the io thread and doesn't take `lock`.
        for (auto& c : conns)
            if (c->user == user && !c->closed) {
                c->outbox.push_back(frame);
                if (!c->writing) {
                    // Set here and not in `drain`, so that a second frame sent before the
                    // coroutine gets going doesn't start another writer on the same stream.
                    c->writing = true;
                    net::co_spawn(*ioc, drain(c), net::detached);
                }
            }
    }

    // Writes queued frames in order until none are left. Frames added during a write are picked up
    // by the next turn of the loop. Nothing suspends between the last check of the queue and
    // clearing `writing`, so no frame can slip in unseen on the single io thread.
    static net::awaitable<void> drain(std::shared_ptr<Conn> c) {
        try {
            while (!c->outbox.empty() && !c->closed) {
                // Moved into a local because the buffer passed to the write refers to this memory
                // until the write completes.
                std::string frame = std::move(c->outbox.front());
                c->outbox.pop_front();
                c->ws.text(true);
                co_await c->ws.async_write(net::buffer(frame), use_awaitable);
            }
        } catch (const std::exception&) {
            // Frames still queued are not sent; the reading coroutine takes the connection off the
            // list.
            c->closed = true;
        }
        c->writing = false;
    }

    // Takes over a connection whose request asks for a websocket, and lives as long as that
    // socket. The mutex is held in short blocks and never across a co_await, where it would stay
    // locked while the io thread ran other work.
    net::awaitable<void> serve_ws(beast::tcp_stream stream, bhttp::request<bhttp::string_body> req) {
        std::string user;
        {
            std::lock_guard<std::mutex> g(lock);
            // Recorded before the checks, so refused upgrades appear in the record too.
            recorded.push_back({std::string(req.method_string()), std::string(req.target()), {}});
            std::string auth(req[bhttp::field::authorization]);
            if (auth.rfind("Session ", 0) == 0) {
                auto s = sessions.find(auth.substr(8));
                if (s != sessions.end()) user = s->second;
            }
        }
        if (user.empty() || req.target() != "/api/v1/events") {
            bhttp::response<bhttp::string_body> res{bhttp::status::unauthorized, req.version()};
            res.set(bhttp::field::content_type, "application/json");
            res.body() = json{{"error", "invalid_session"}}.dump();
            res.prepare_payload();
            co_await bhttp::async_write(stream, res, use_awaitable);
            co_return;
        }
        auto conn = std::make_shared<Conn>(std::move(stream));
        conn->user = user;
        conn->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        co_await conn->ws.async_accept(req, use_awaitable);
        // Listed before the handshake is counted, so once wait_for_handshakes returns true a
        // posted message finds this connection. There is no suspension from here to the ready
        // frame, so a posted step can't put another frame ahead of it.
        conns.push_back(conn);
        {
            std::lock_guard<std::mutex> g(lock);
            ++handshakes;
            ++open;
        }
        changed.notify_all();
        bool ready = false;
        {
            std::lock_guard<std::mutex> g(lock);
            ready = ready_frames;
        }
        if (ready) send(user, json{{"type", "ready"}, {"user", user_json(user)}}.dump());
        try {
            beast::flat_buffer buffer;
            for (;;) {
                // What the client sends is thrown away. The loop reads so that the stream handles
                // pings and closing, and to learn of the end, which arrives as an exception.
                co_await conn->ws.async_read(buffer, use_awaitable);
                buffer.consume(buffer.size());
            }
        } catch (const std::exception&) {
        }
        // Set before leaving the list, so that a `drain` still holding this connection stops after
        // its current write.
        conn->closed = true;
        conns.erase(std::remove(conns.begin(), conns.end(), conn), conns.end());
        {
            std::lock_guard<std::mutex> g(lock);
            --open;
        }
        changed.notify_all();
    }

    // Serves one TCP connection, request after request, until the client closes it, asks not to
    // keep it alive or switches to a websocket. `buffer` lives outside the loop because a read may
    // already take in bytes of the next request.
    net::awaitable<void> serve(tcp::socket socket) {
        beast::tcp_stream stream(std::move(socket));
        beast::flat_buffer buffer;
        try {
            for (;;) {
                // A new message for each turn, because the read fills in the object it is given.
                bhttp::request<bhttp::string_body> req;
                co_await bhttp::async_read(stream, buffer, req, use_awaitable);
                if (websocket::is_upgrade(req)) {
                    co_await serve_ws(std::move(stream), std::move(req));
                    co_return;
                }
                Reply reply;
                {
                    std::lock_guard<std::mutex> g(lock);
                    recorded.push_back({std::string(req.method_string()), std::string(req.target()), req.body()});
                    reply = answer(std::string(req.method_string()), std::string(req.target()), req.body(),
                                   std::string(req[bhttp::field::authorization]));
                }
                changed.notify_all();
                // Queued before the HTTP response is written, so a client may see the frame ahead
                // of the answer that caused it.
                for (const auto& e : reply.events) send(e.user, e.frame);
                bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(reply.status), req.version()};
                res.set(bhttp::field::content_type, "application/json");
                res.keep_alive(req.keep_alive());
                res.body() = reply.body.dump();
                res.prepare_payload();
                co_await bhttp::async_write(stream, res, use_awaitable);
                if (!req.keep_alive()) break;
            }
        } catch (const std::exception&) {
        }
    }

    // Gives each connection its own coroutine, so a slow client doesn't hold up the accepting of
    // others.
    net::awaitable<void> accept_loop() {
        for (;;) {
            tcp::socket s = co_await acceptor->async_accept(use_awaitable);
            net::co_spawn(*ioc, serve(std::move(s)), net::detached);
        }
    }
};

// Port 0 lets the system pick a free port, which is then read back from the acceptor. The acceptor
// is already listening when the constructor returns, so clients may connect at once. The thread
// starts last, after the state it uses is in place.
Server::Server() : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    impl->acceptor = std::make_unique<tcp::acceptor>(*impl->ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    impl->port = impl->acceptor->local_endpoint().port();
    net::co_spawn(*impl->ioc, impl->accept_loop(), net::detached);
    impl->thread = std::thread([impl] {
        // An exception that leaves a handler comes out of run(); calling run() again carries on
        // with the remaining work. A normal return, as after stop(), ends the thread.
        for (;;) {
            try {
                impl->ioc->run();
                return;
            } catch (const std::exception&) {
            }
        }
    });
}

// Stops the loop and joins its thread first; from then on no coroutine runs and the connections
// can be touched from here.
Server::~Server() {
    impl_->ioc->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    // Sockets go before the loop that owns their registrations.
    impl_->conns.clear();
    impl_->acceptor.reset();
    impl_->ioc.reset();
}

std::string Server::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
unsigned short Server::port() const { return impl_->port; }

void Server::add_user(const std::string& name, const std::string& password) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->users[name] = password;
}

// Gives back the channel's url, made from the shared counter when none is passed. The members
// count as joined at once, and no invitation or frame is sent.
std::string Server::add_group(const std::string& name, const std::vector<std::string>& members,
                              const std::string& url) {
    std::lock_guard<std::mutex> g(impl_->lock);
    Chan c;
    c.url = url.empty() ? impl_->new_url() : url;
    c.name = name;
    c.members = members;
    impl_->channels.push_back(c);
    return c.url;
}

// Stores the invitation silently: the invitee finds it by asking for the list, not through a
// frame. An unknown channel is ignored.
void Server::add_invitation(const std::string& channel_url, const std::string& invitee, const std::string& inviter) {
    std::lock_guard<std::mutex> g(impl_->lock);
    if (Chan* c = impl_->find(channel_url)) c->invited[invitee] = inviter;
}

// Adds to the history without sending frames, unlike post_message.
void Server::add_message(const std::string& channel_url, const std::string& sender, const std::string& text,
                         const std::string& emoji) {
    std::lock_guard<std::mutex> g(impl_->lock);
    if (Chan* c = impl_->find(channel_url)) impl_->append(*c, sender, text, emoji);
}

std::vector<std::string> Server::members(const std::string& channel_url) const {
    std::lock_guard<std::mutex> g(impl_->lock);
    if (Chan* c = impl_->find(channel_url)) return c->members;
    return {};
}

// Stores the message and sends it to the members' open websockets. The frames are built under the
// mutex, then handed to the io thread, so the call may return before they are written.
void Server::post_message(const std::string& channel_url, const std::string& sender, const std::string& text) {
    Reply r;
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        Chan* c = impl_->find(channel_url);
        if (!c) return;
        const Msg& m = impl_->append(*c, sender, text, {});
        Impl::to_all(r, c->members, json{{"type", "message"}, {"message", message_json(*c, m)}});
    }
    Impl* impl = impl_.get();
    net::post(*impl->ioc, [impl, events = std::move(r.events)] {
        for (const auto& e : events) impl->send(e.user, e.frame);
    });
}

// Sends a frame of the given type to the members other than `user`. Only the frame is made: the
// member list stays as it is.
void Server::member_event(const std::string& channel_url, const std::string& type, const std::string& user) {
    Reply r;
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        Chan* c = impl_->find(channel_url);
        if (!c) return;
        Impl::to_all(r, c->members, json{{"type", type}, {"channel_url", c->url}, {"user", user_json(user)}}, user);
    }
    Impl* impl = impl_.get();
    net::post(*impl->ioc, [impl, events = std::move(r.events)] {
        for (const auto& e : events) impl->send(e.user, e.frame);
    });
}

// Applies to websockets opened afterwards; those already open are not affected.
void Server::set_ready_frames(bool on) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->ready_frames = on;
}

void Server::refuse_requests(const std::string& method, const std::string& suffix, unsigned status) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->refusals.push_back({method, suffix, status});
}

// Closes the sockets without a websocket closing handshake. The pending reads then fail, and each
// serve_ws does its own clean-up, so open_connections may fall only a little after this returns.
// Don't call it from the io thread, which would be waiting for its own step.
void Server::drop_connections() {
    // Shared with the posted step, which may outlive a wait that gave up.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Impl* impl = impl_.get();
    net::post(*impl->ioc, [done, impl] {
        for (auto& c : impl->conns) {
            boost::system::error_code ec;
            beast::get_lowest_layer(c->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
            beast::get_lowest_layer(c->ws).socket().close(ec);
            c->closed = true;
        }
        done->set_value();
    });
    finished.wait_for(std::chrono::seconds(10));
}

int Server::handshakes() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->handshakes;
}

int Server::open_connections() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->open;
}

// Waits until `n` handshakes have been made since the start, including ones whose connections have
// closed. Gives false if the time runs out first.
bool Server::wait_for_handshakes(int n, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> g(impl_->lock);
    return impl_->changed.wait_for(g, limit, [&] { return impl_->handshakes >= n; });
}

int Server::sessions() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return static_cast<int>(impl_->sessions.size());
}

// A copy in order of arrival, so the caller can read it while the service goes on recording.
// Upgrade requests are included, with an empty body.
std::vector<RecordedRequest> Server::requests() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->recorded;
}

}  // namespace fakechat
