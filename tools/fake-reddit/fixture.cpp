#include "tools/fake-reddit/fixture.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fake_reddit {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: a negative char, as in UTF-8 text, is undefined input for tolower.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty pieces are dropped, so "/r//new/" gives "r" and "new", and "/" gives none.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) out.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// The inode of the TCP socket whose own end has local_port and whose peer
// has remote_port, from the kernel's socket tables; 0 when there is none.
unsigned long socket_inode(int local_port, int remote_port) {
    // An IPv4 connection can be listed in the second table when its socket is an IPv6 one, so both
    // are read.
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the column titles
        while (std::getline(in, line)) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string sl, local, remote, skip;
            unsigned long inode = 0;
            fields >> sl >> local >> remote;
            // Skips the six columns from st to timeout, which leaves the inode next.
            for (int i = 0; i < 6; ++i) fields >> skip;
            fields >> inode;
            // Ports are in hexadecimal after the last colon: "0100007F:1F90" is port 8080.
            auto port_of = [](const std::string& address) {
                const auto colon = address.rfind(':');
                return colon == std::string::npos ? -1 : static_cast<int>(std::strtol(address.c_str() + colon + 1, nullptr, 16));
            };
            // The order of the ports picks the server's end. A client in the same process has a
            // row with the two swapped, which must not match.
            if (fields && port_of(local) == local_port && port_of(remote) == remote_port) return inode;
        }
    }
    return 0;
}

// The HTTP library gives a handler no access to its connection, so a dropped
// connection is made by finding the accepted socket by its two ports and
// shutting it down; the library's own write of the answer then fails and it
// closes the socket. The client sees the connection end with no answer.
// The socket is found by its inode through the names of the process's
// descriptors, so no other descriptor is touched: the client in the same
// process may be closing its own at that moment.
void drop_connection(int local_port, int remote_port) {
    const unsigned long inode = socket_inode(local_port, remote_port);
    if (inode == 0) return;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    int found = -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char target[64];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink does not end the text with a zero, so the length it returns marks the end of
        // the target.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        if (std::string_view(target, static_cast<std::size_t>(n)) == wanted) {
            found = std::atoi(e->d_name);
            break;
        }
    }
    closedir(dir);
    if (found < 0) return;
    linger lg{1, 0};  // reset rather than a polite close: nothing more is sent
    setsockopt(found, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    // The descriptor is shut down but not closed, since the library still owns it. Closing it here
    // would free its number for another file, which the library would then close by mistake.
    shutdown(found, SHUT_RDWR);
}

// The pattern is split once, when the route is added. A segment in braces, as in "/r/{sub}/about",
// matches any one segment and gives it a name.
struct Route {
    std::string method;
    std::vector<std::string> segments;
    bool rest = false;  // pattern ended in "/*"
    Handler handler;
};

bool match_route(const Route& r, const std::string& method, const std::vector<std::string>& segs,
                 std::map<std::string, std::string>& params) {
    if (r.method != "*" && r.method != method) return false;
    if (r.rest ? segs.size() < r.segments.size() : segs.size() != r.segments.size()) return false;
    std::map<std::string, std::string> found;
    for (std::size_t i = 0; i < r.segments.size(); ++i) {
        const std::string& p = r.segments[i];
        if (p.size() >= 2 && p.front() == '{' && p.back() == '}') {
            found[p.substr(1, p.size() - 2)] = segs[i];
        } else if (p != segs[i]) {
            return false;
        }
    }
    // Written only after a full match, so a route that fails halfway leaves nothing in params for
    // the next one tried.
    params = std::move(found);
    return true;
}

}  // namespace

// ---- Request ----

std::string Request::query_param(std::string_view name) const {
    // The first value wins when a name is repeated. A missing name and an empty value both give an
    // empty string; has_param() tells them apart.
    for (const auto& [k, v] : query)
        if (k == name) return v;
    return {};
}

std::string Request::form_param(std::string_view name) const {
    for (const auto& [k, v] : form)
        if (k == name) return v;
    return {};
}

// The query wins over the form when both have the name.
std::string Request::param(std::string_view name) const {
    for (const auto& [k, v] : query)
        if (k == name) return v;
    return form_param(name);
}

bool Request::has_param(std::string_view name) const {
    for (const auto& [k, v] : query)
        if (k == name) return true;
    for (const auto& [k, v] : form)
        if (k == name) return true;
    return false;
}

// All values of a repeated name, those of the query first and then those of the form, each in the
// order they were sent.
std::vector<std::string> Request::params(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : query)
        if (k == name) out.push_back(v);
    for (const auto& [k, v] : form)
        if (k == name) out.push_back(v);
    return out;
}

std::string Request::header(std::string_view name) const {
    // Only the name asked for needs lowering, because handle() stores header names in lower case.
    std::string n = lower(name);
    for (const auto& [k, v] : headers)
        if (k == n) return v;
    return {};
}

bool Request::has_header(std::string_view name) const {
    std::string n = lower(name);
    for (const auto& [k, v] : headers)
        if (k == n) return true;
    return false;
}

// ---- canned answers ----

Response json(int status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Response text(int status, std::string body, std::string content_type) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = std::move(content_type);
    return r;
}

Response html(int status, std::string body) { return text(status, std::move(body), "text/html; charset=UTF-8"); }

Response not_found() { return json(404, R"({"message": "Not Found", "error": 404})"); }

Response server_error(int status) {
    return html(status, "<html><body><h1>" + std::to_string(status) +
                            " Internal Server Error</h1>Our servers are having some trouble.</body></html>");
}

Response rate_limited(int retry_after_seconds, double remaining, int reset_seconds, int used) {
    Response r = json(429, R"({"message": "Too Many Requests", "error": 429})");
    r.header("Retry-After", std::to_string(retry_after_seconds));
    with_ratelimit(r, remaining, reset_seconds, used);
    return r;
}

// The body stops inside an open array, so a client's JSON parser fails whatever the status says.
Response invalid_json(int status) { return json(status, R"({"kind": "Listing", "data": {"children": [)"); }

Response delayed(Response response, std::chrono::milliseconds delay) {
    // Only sets the time; handle() does the waiting after the handler has returned.
    response.delay = delay;
    return response;
}

Response dropped() {
    Response r;
    // handle() looks at this flag before it uses the status, headers or body, so those are never
    // sent.
    r.drop_connection = true;
    return r;
}

Response& with_ratelimit(Response& r, double remaining, int reset_seconds, int used) {
    // The remaining count is written with one decimal, so 599 becomes "599.0", while reset and
    // used are whole numbers.
    std::ostringstream rem;
    rem.setf(std::ios::fixed);
    rem.precision(1);
    rem << remaining;
    r.header("x-ratelimit-remaining", rem.str());
    r.header("x-ratelimit-reset", std::to_string(reset_seconds));
    r.header("x-ratelimit-used", std::to_string(used));
    return r;
}

// ---- encoding ----

std::string url_decode(std::string_view s, bool plus_is_space) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // An escape needs two hex digits after the sign: "%41" gives 4 * 16 + 1 = 65, "A". A
        // cut-off or malformed one such as "%4" or "%zz" is kept as it stands.
        if (c == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (c == '+' && plus_is_space) ? ' ' : c;
    }
    return out;
}

std::string url_encode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so each byte of a UTF-8 character gets its own escape: 0xC3 becomes "%C3". A
    // space becomes "%20", never "+".
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Keeps the order and repeated names. Pairs are split before decoding, so an encoded "&" or "="
// stays inside its value. "a=1&&b" gives a with "1" and b with an empty value.
Params parse_form(std::string_view body) {
    Params out;
    std::size_t i = 0;
    while (i < body.size()) {
        std::size_t j = body.find('&', i);
        if (j == std::string_view::npos) j = body.size();
        std::string_view pair = body.substr(i, j - i);
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(url_decode(pair), std::string());
            else
                out.emplace_back(url_decode(pair.substr(0, eq)), url_decode(pair.substr(eq + 1)));
        }
        i = j + 1;
    }
    return out;
}

// Makes "/r/x/" and "/r/x" compare equal. An empty path becomes "/", and "/" itself is kept.
std::string normalize_path(std::string_view path) {
    std::string p(path);
    if (p.empty()) return "/";
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// ---- Fixture ----

struct Fixture::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards the routes, the fallback and the rewrite function, which can be changed while
    // requests are being answered.
    std::mutex routes_mu;
    std::vector<Route> routes;
    Handler fallback = [](const Request&) { return not_found(); };
    std::function<std::string(const std::string&)> rewrite;

    // Guards recorded. It is mutable, like the condition variable, so that the const methods can
    // lock and wait.
    mutable std::mutex requests_mu;
    mutable std::condition_variable requests_cv;
    std::vector<Request> recorded;
    std::atomic<std::size_t> bytes_served{0};

    // Guards stopping, which ends the waits of delayed answers early.
    std::mutex stop_mu;
    std::condition_variable stop_cv;
    bool stopping = false;

    void handle(const httplib::Request& hreq, httplib::Response& hres, const httplib::ContentReader* body = nullptr);
};

void Fixture::Impl::handle(const httplib::Request& hreq, httplib::Response& hres, const httplib::ContentReader* body) {
    Request req;
    req.method = hreq.method;
    req.path = hreq.path;
    // The query is taken from the raw target and parsed here, which keeps the order and repeats of
    // its parameters as sent.
    std::size_t q = hreq.target.find('?');
    if (q != std::string::npos) req.query_string = hreq.target.substr(q + 1);
    req.query = parse_form(req.query_string);
    for (const auto& [k, v] : hreq.headers) req.headers.emplace_back(lower(k), v);
    // Bodies are read here rather than by the library, which refuses form
    // bodies over 8 KB (Reddit takes them: "load more" with many ids).
    if (body && hreq.is_multipart_form_data()) {
        // Each part starts with an empty value, and the chunks that follow are appended to the
        // newest entry, as one part can arrive in several pieces. Multipart data goes into form
        // only; body stays empty.
        std::string name;
        (*body)(
            [&](const httplib::MultipartFormData& part) {
                name = part.name;
                req.form.emplace_back(name, std::string());
                return true;
            },
            [&](const char* data, std::size_t n) {
                if (!req.form.empty()) req.form.back().second.append(data, n);
                return true;
            });
    } else if (body) {
        (*body)([&](const char* data, std::size_t n) {
            req.body.append(data, n);
            return true;
        });
    } else {
        req.body = hreq.body;
    }
    // Only the start is compared, because a charset may follow the type.
    if (lower(hreq.get_header_value("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0)
        req.form = parse_form(req.body);

    // The handler is copied under the lock and run outside it. A slow handler then does not hold
    // up other requests, and a handler can itself add routes without a deadlock.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(routes_mu);
        // The rewrite affects matching alone; the recorded request keeps the path the client sent.
        std::vector<std::string> segs = split_path(normalize_path(rewrite ? rewrite(req.path) : req.path));
        // Going backwards lets a later route replace an earlier one for the same path.
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            if (match_route(*it, req.method, segs, req.path_params)) {
                handler = it->handler;
                break;
            }
        }
        if (!handler) handler = fallback;
    }
    {
        // Recorded before the handler runs, so a waiter in wait_for_requests() can wake before the
        // client has its answer.
        std::lock_guard<std::mutex> lock(requests_mu);
        recorded.push_back(req);
    }
    requests_cv.notify_all();

    Response res;
    // A handler that throws becomes a 500 with its message, which shows the cause to the client.
    try {
        res = handler(req);
    } catch (const std::exception& e) {
        res = json(500, nlohmann::json({{"message", std::string("handler failed: ") + e.what()}, {"error", 500}}).dump());
    }

    if (res.delay.count() > 0) {
        std::unique_lock<std::mutex> lock(stop_mu);
        // Waits on the condition variable rather than sleeping, so stop() need not sit out a long
        // delay. The predicate also covers a stop that came before the wait began.
        stop_cv.wait_for(lock, res.delay, [this] { return stopping; });
    }
    if (res.drop_connection) {
        drop_connection(hreq.local_port > 0 ? hreq.local_port : port, hreq.remote_port);
        hres.status = 500;
        return;
    }
    hres.status = res.status;
    for (const auto& [k, v] : res.headers) hres.set_header(k, v);
    // Counts bodies only, without headers, and leaves out dropped connections, which return above.
    bytes_served += res.body.size();
    hres.set_content(res.body, res.content_type);
}

Fixture::Fixture(int port) : impl_(std::make_unique<Impl>()) {
    // A dropped connection makes the server write to a closed socket.
    signal(SIGPIPE, SIG_IGN);
    // The callbacks keep this raw pointer. That works because stop() joins the server thread
    // before impl_ is destroyed.
    Impl* impl = impl_.get();
    auto h = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    impl->server.Get(".*", h);
    // Methods that may carry a body get a reader, so that handle() reads the body itself.
    auto with_body = [impl](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& body) {
        impl->handle(req, res, &body);
    };
    impl->server.Post(".*", with_body);
    impl->server.Put(".*", with_body);
    impl->server.Patch(".*", with_body);
    impl->server.Delete(".*", with_body);
    impl->server.Options(".*", h);
    // Headers and body go out in separate writes: without this every answer
    // would wait for the client's delayed acknowledgement.
    impl->server.set_tcp_nodelay(true);
    impl->server.set_keep_alive_timeout(2);
    impl->server.set_read_timeout(5, 0);
    // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB.
    impl->server.set_payload_max_length(64u << 20);

    // Binding happens before the thread starts, so the port is known and a failure can be thrown
    // to the caller. Port 0 lets the system choose a free one.
    if (port == 0) {
        impl->port = impl->server.bind_to_any_port("127.0.0.1");
        if (impl->port <= 0) throw std::runtime_error("fake reddit: could not bind a port on 127.0.0.1");
    } else {
        if (!impl->server.bind_to_port("127.0.0.1", port))
            throw std::runtime_error("fake reddit: could not bind 127.0.0.1:" + std::to_string(port));
        impl->port = port;
    }
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // stop() only works once the accept loop runs; the socket already listens,
    // so this wait is brief.
    for (int i = 0; i < 5000 && !impl->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Fixture::~Fixture() { stop(); }

// The flag is set and the waiters woken first, or the join would wait for delayed answers to run
// out. A second call finds the thread already joined and does nothing more.
void Fixture::stop() {
    if (!impl_) return;
    {
        std::lock_guard<std::mutex> lock(impl_->stop_mu);
        impl_->stopping = true;
    }
    impl_->stop_cv.notify_all();
    if (impl_->thread.joinable()) {
        impl_->server.stop();
        impl_->thread.join();
    }
}

void Fixture::route(std::string method, std::string path, Handler handler) {
    Route r;
    // Stored in upper case, since matching compares it exactly with the method of the request. "*"
    // stands for any method.
    r.method = method == "*" ? method : [&] {
        std::string m = method;
        for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return m;
    }();
    std::string p = normalize_path(path);
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, "/*") == 0) {
        r.rest = true;
        p.resize(p.size() - 2);
    }
    r.segments = split_path(p);
    r.handler = std::move(handler);
    std::lock_guard<std::mutex> lock(impl_->routes_mu);
    impl_->routes.push_back(std::move(r));
}

void Fixture::route(std::string method, std::string path, Response fixed) {
    route(std::move(method), std::move(path), [fixed](const Request&) { return fixed; });
}

void Fixture::route_sequence(std::string method, std::string path, std::vector<Response> responses) {
    // Keeps the list from being empty, as the handler below takes size() - 1.
    if (responses.empty()) responses.push_back(not_found());
    // Shared through a pointer because handle() copies the handler for each request. A position
    // kept in the handler itself would start again with each copy, and a mutex cannot be copied.
    struct State {
        std::mutex mu;
        std::size_t next = 0;
        std::vector<Response> responses;
    };
    auto state = std::make_shared<State>();
    state->responses = std::move(responses);
    route(std::move(method), std::move(path), [state](const Request&) {
        std::lock_guard<std::mutex> lock(state->mu);
        // The last answer repeats: with three responses, four requests get those at 0, 1, 2 and 2.
        std::size_t i = std::min(state->next, state->responses.size() - 1);
        ++state->next;
        return state->responses[i];
    });
}

void Fixture::clear_routes() {
    std::lock_guard<std::mutex> lock(impl_->routes_mu);
    // The fallback and the rewrite function stay in place, so a cassette being served goes on
    // answering.
    impl_->routes.clear();
}

void Fixture::rewrite_paths(std::function<std::string(const std::string&)> rewrite) {
    std::lock_guard<std::mutex> lock(impl_->routes_mu);
    impl_->rewrite = std::move(rewrite);
}

void Fixture::fallback(Handler handler) {
    std::lock_guard<std::mutex> lock(impl_->routes_mu);
    // An empty handler brings back the plain 404, so fallback always holds something that can be
    // called.
    impl_->fallback = handler ? std::move(handler) : Handler([](const Request&) { return not_found(); });
}

std::string Fixture::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

int Fixture::port() const { return impl_->port; }

std::vector<Request> Fixture::requests() const {
    std::lock_guard<std::mutex> lock(impl_->requests_mu);
    return impl_->recorded;
}

std::vector<Request> Fixture::requests(std::string_view method, std::string_view path) const {
    std::string p = normalize_path(path);
    std::vector<Request> out;
    std::lock_guard<std::mutex> lock(impl_->requests_mu);
    // Compares the path as the client sent it, before any rewrite and without the query. The
    // method must be in upper case, or "*" for any.
    for (const Request& r : impl_->recorded)
        if ((method == "*" || r.method == method) && normalize_path(r.path) == p) out.push_back(r);
    return out;
}

std::size_t Fixture::count(std::string_view method, std::string_view path) const {
    return requests(method, path).size();
}

std::size_t Fixture::request_count() const {
    std::lock_guard<std::mutex> lock(impl_->requests_mu);
    return impl_->recorded.size();
}

Request Fixture::last_request() const {
    std::lock_guard<std::mutex> lock(impl_->requests_mu);
    // With nothing recorded this is an empty Request rather than an error.
    return impl_->recorded.empty() ? Request{} : impl_->recorded.back();
}

std::size_t Fixture::bytes_served() const { return impl_->bytes_served.load(); }

void Fixture::clear_requests() {
    std::lock_guard<std::mutex> lock(impl_->requests_mu);
    // bytes_served keeps its total.
    impl_->recorded.clear();
}

bool Fixture::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->requests_mu);
    // Counts from the last clear_requests(), so requests already recorded satisfy it at once.
    // Returns false when the time runs out first.
    return impl_->requests_cv.wait_for(lock, timeout, [&] { return impl_->recorded.size() >= n; });
}

// ---- Cassette ----

Cassette Cassette::load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open cassette " + file);
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot parse cassette " + file + ": " + e.what());
    }
    Cassette c;
    // at() throws when a key is missing, so a file of the wrong shape fails to load instead of
    // giving an empty cassette.
    for (const auto& it : doc.at("interactions")) {
        const auto& rq = it.at("request");
        const auto& rs = it.at("response");
        Interaction x;
        x.method = rq.value("method", "GET");
        std::string uri = rq.value("uri", "");
        // Drop scheme and host: one server stands in for www and oauth alike.
        std::size_t start = uri.find("://");
        // The first "/" after the host starts the target. A URI with a host and no path finds none
        // and becomes "/"; one without a scheme is used whole.
        start = start == std::string::npos ? 0 : uri.find('/', start + 3);
        std::string target = start == std::string::npos ? "/" : uri.substr(start);
        std::size_t q = target.find('?');
        std::string query = q == std::string::npos ? "" : target.substr(q + 1);
        // A "+" in a path is a real plus sign, so it is not decoded as a space as it is in the
        // query.
        x.path = normalize_path(url_decode(target.substr(0, q), false));
        x.query = parse_form(query);
        if (rq.contains("body") && rq["body"].is_string()) x.body = rq["body"].get<std::string>();
        bool form_body = false;
        if (rq.contains("headers") && rq["headers"].is_object()) {
            for (const auto& [k, v] : rq["headers"].items()) {
                // A header's value may be a list or a single string; the first entry of a list is
                // used.
                if (lower(k) != "content-type") continue;
                std::string ct = v.is_array() && !v.empty() ? v[0].get<std::string>()
                                 : v.is_string()          ? v.get<std::string>()
                                                          : "";
                form_body = lower(ct).rfind("application/x-www-form-urlencoded", 0) == 0;
            }
        }
        if (form_body) x.form = parse_form(x.body);
        if (rs.contains("status")) {
            const auto& st = rs["status"];
            // The status may be an object with a code or a bare number; anything else counts as
            // 200.
            x.status = st.is_object() ? st.value("code", 200) : st.is_number() ? st.get<int>() : 200;
        }
        if (rs.contains("headers") && rs["headers"].is_object()) {
            for (const auto& [k, v] : rs["headers"].items()) {
                if (v.is_array())
                    for (const auto& one : v) x.response_headers.emplace_back(k, one.get<std::string>());
                else if (v.is_string())
                    x.response_headers.emplace_back(k, v.get<std::string>());
            }
        }
        if (rs.contains("body") && rs["body"].is_object() && rs["body"].contains("string"))
            x.response_body = rs["body"]["string"].get<std::string>();
        c.interactions_.push_back(std::move(x));
    }
    return c;
}

std::string Cassette::directory(const std::string& fallback_dir) {
    const char* env = std::getenv("QUELMO_CASSETTES");
    // A directory named in the environment replaces the fallback even when it does not exist; the
    // result is then empty. The error code form of is_directory keeps a bad path from throwing.
    std::string dir = env && *env ? env : fallback_dir;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return {};
    return dir;
}

// The first of equally large responses wins, and an empty cassette gives null. The pointer is into
// interactions_, so it lasts no longer than the cassette.
const Interaction* Cassette::largest_response() const {
    const Interaction* best = nullptr;
    for (const Interaction& x : interactions_)
        if (!best || x.response_body.size() > best->response_body.size()) best = &x;
    return best;
}

namespace {

Params without(const Params& in, const std::vector<std::string>& ignore) {
    Params out;
    for (const auto& kv : in)
        if (std::find(ignore.begin(), ignore.end(), kv.first) == ignore.end()) out.push_back(kv);
    // Sorted so that two requests compare equal whatever the order of their parameters. Repeats
    // are kept and must agree in number.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void Cassette::serve(Fixture& fixture, CassetteOptions options) const {
    struct State {
        std::vector<Interaction> interactions;
        CassetteOptions options;
        std::mutex mu;
        std::map<std::vector<std::size_t>, std::size_t> served;  // matching set -> times served
    };
    // The handler owns a copy of the recordings, so it can outlive the cassette. Only served
    // changes later, which is why only it is used under the mutex.
    auto state = std::make_shared<State>();
    state->interactions = interactions_;
    state->options = std::move(options);

    fixture.fallback([state](const Request& req) {
        const CassetteOptions& o = state->options;
        std::string path = normalize_path(req.path);
        Params q = without(req.query, o.ignore_params);
        Params f = without(req.form, o.ignore_params);
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < state->interactions.size(); ++i) {
            const Interaction& x = state->interactions[i];
            if (x.method != req.method || x.path != path) continue;
            // Recordings are filtered by the same ignore list as the request, or an ignored
            // parameter present on one side would still prevent a match.
            if (o.match_params && without(x.query, o.ignore_params) != q) continue;
            matches.push_back(i);
        }
        // The form body decides only between recordings that differ in it.
        if (o.match_params && o.match_form && matches.size() > 1) {
            std::vector<std::size_t> same_form;
            std::set<Params> forms;
            for (std::size_t i : matches) {
                Params xf = without(state->interactions[i].form, o.ignore_params);
                forms.insert(xf);
                if (xf == f) same_form.push_back(i);
            }
            // When all matches share one form, a different form in the request is let through.
            // When they differ, only equal forms stay, and none may be left, which leads to the
            // 404 below.
            if (forms.size() > 1) matches = same_form;
        }
        if (matches.empty()) {
            // The answer repeats the request, so a failing test shows what had no recording.
            nlohmann::json err = {{"message", "Not Found"},
                                  {"error", 404},
                                  {"unmatched", req.method + " " + req.path + "?" + req.query_string},
                                  {"form", req.body}};
            return json(404, err.dump());
        }
        std::size_t k;
        {
            std::lock_guard<std::mutex> lock(state->mu);
            // Each set of matches has its own count, which starts at 0. Two recordings of the same
            // request are thus played in file order, and the last repeats for later requests.
            k = state->served[matches]++;
        }
        const Interaction& x = state->interactions[matches[std::min(k, matches.size() - 1)]];
        Response r;
        r.status = x.status;
        r.body = x.response_body;
        for (const auto& [name, value] : x.response_headers) {
            std::string n = lower(name);
            // The recorded length, encoding and connection headers describe the original transfer.
            // The server frames this body itself, and they could contradict what it sends.
            if (n == "content-type")
                r.content_type = value;
            else if (n != "content-length" && n != "transfer-encoding" && n != "content-encoding" &&
                     n != "connection")
                r.headers.emplace_back(name, value);
        }
        return r;
    });
}

}  // namespace fake_reddit
