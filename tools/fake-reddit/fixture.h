// A scriptable fake Reddit server for tests: listens on 127.0.0.1 only, serves
// the routes a test gives it, records every request, and can produce the
// failures a real server produces (500, 429, a slow answer, broken JSON, a
// dropped connection). The HTTP library stays behind a pointer so that tests
// including this header compile fast.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fake_reddit {

// Parameters in arrival order; names may repeat (Reddit's `id=a&id=b`).
using Params = std::vector<std::pair<std::string, std::string>>;

// What a handler sees of a request, and what the fixture records.
struct Request {
    std::string method;             // "GET", "POST", ...
    std::string path;               // decoded path without the query, e.g. "/r/python/hot"
    std::string query_string;       // raw query as sent, without '?'
    Params query;                   // decoded query parameters
    Params form;                    // decoded form body (application/x-www-form-urlencoded)
    std::string body;               // raw body
    Params headers;                 // header names in lower case
    std::map<std::string, std::string> path_params;  // values of `{name}` segments of the matched route

    // First value of a query parameter, else of a form field; empty when absent.
    std::string param(std::string_view name) const;
    bool has_param(std::string_view name) const;
    std::string query_param(std::string_view name) const;
    std::string form_param(std::string_view name) const;
    // Every value of a parameter (query first, then form).
    std::vector<std::string> params(std::string_view name) const;
    // Header value by name, case-insensitive; empty when absent.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

// What a handler answers. Besides a normal answer it can ask for a delay
// before answering, or for the connection to be dropped with no answer.
struct Response {
    int status = 200;
    Params headers;
    std::string body;
    std::string content_type = "application/json; charset=UTF-8";
    std::chrono::milliseconds delay{0};  // wait this long before answering
    bool drop_connection = false;        // close the connection without any answer

    Response& header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

using Handler = std::function<Response(const Request&)>;

// Canned answers.
Response json(int status, std::string body);
inline Response json(std::string body) { return json(200, std::move(body)); }
Response text(int status, std::string body, std::string content_type = "text/plain; charset=UTF-8");
Response html(int status, std::string body);
Response not_found();                                  // 404 {"message": "Not Found", "error": 404}
Response server_error(int status = 500);               // 500 with an HTML body, as Reddit's front end does
Response rate_limited(int retry_after_seconds = 5,     // 429 with Retry-After and x-ratelimit-* headers
                      double remaining = 0.0, int reset_seconds = 5, int used = 600);
Response invalid_json(int status = 200);               // a JSON content type with a broken body
Response delayed(Response response, std::chrono::milliseconds delay);
Response dropped();                                    // close the connection without answering
// The x-ratelimit headers Reddit adds to every API answer.
Response& with_ratelimit(Response& r, double remaining = 599.0, int reset_seconds = 300, int used = 1);

// Percent-decoding and form parsing, shared with the fake-reddit program.
std::string url_decode(std::string_view s, bool plus_is_space = true);
std::string url_encode(std::string_view s);
Params parse_form(std::string_view body);
// Path compared without a trailing '/', so "/comments/abc/" and "/comments/abc" are one.
std::string normalize_path(std::string_view path);

class Fixture {
public:
    // Starts serving at once on 127.0.0.1; port 0 picks a free port.
    explicit Fixture(int port = 0);
    // Stops serving and joins the server thread; a handler waiting on a delay is woken.
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Adds a route. `path` is exact ("/api/v1/me"), may hold `{name}` segments
    // that match one path segment ("/r/{sub}/about"), and may end in "/*" to
    // match any rest. A trailing '/' is ignored on both sides. The route added
    // last wins where several match, so a test can override a default.
    // `method` "*" matches any method.
    void route(std::string method, std::string path, Handler handler);
    void route(std::string method, std::string path, Response fixed);
    // Answers the same route with these responses one by one, then keeps giving the last one.
    void route_sequence(std::string method, std::string path, std::vector<Response> responses);
    // Removes every route (recorded requests stay).
    void clear_routes();
    // Answer for requests that match no route (default: not_found()).
    void fallback(Handler handler);
    // Rewrites a path before it is matched against the routes (for example to
    // drop a ".json" suffix); the recorded request keeps the path as sent.
    void rewrite_paths(std::function<std::string(const std::string&)> rewrite);

    std::string base_url() const;  // "http://127.0.0.1:PORT"
    int port() const;

    // Recorded requests, in arrival order.
    std::vector<Request> requests() const;
    std::vector<Request> requests(std::string_view method, std::string_view path) const;
    std::size_t count(std::string_view method, std::string_view path) const;
    std::size_t request_count() const;
    Request last_request() const;  // empty Request when none
    void clear_requests();
    // Bytes of response bodies sent so far.
    std::size_t bytes_served() const;
    // Waits (condition variable, not a sleep loop) until at least n requests arrived.
    bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;

    // Stops serving now (the destructor does it too). Safe to call twice.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Recorded traffic (a cassette file) served by a fixture: every request is
// matched on method, path and query, and on its form body where recordings
// of that request differ in it; repeated requests get the recorded answers in
// recorded order, the last one repeating.
struct CassetteOptions {
    // Parameters left out of matching, in the query and in the form alike.
    std::vector<std::string> ignore_params;
    // Match on method and path only, serving in recorded order.
    bool match_params = true;
    // Tell recordings of one request apart by their form bodies.
    bool match_form = true;
};

struct Interaction {
    std::string method;
    std::string path;         // normalized
    Params query;
    Params form;
    std::string body;         // raw request body
    int status = 200;
    Params response_headers;  // as recorded (names as recorded)
    std::string response_body;
};

class Cassette {
public:
    // Loads a cassette file; throws std::runtime_error when it cannot be read or parsed.
    static Cassette load(const std::string& file);
    // The cassettes folder: QUELMO_CASSETTES from the environment, else `fallback_dir`.
    // Empty when that folder does not exist.
    static std::string directory(const std::string& fallback_dir);

    const std::vector<Interaction>& interactions() const { return interactions_; }
    // Adds another recording's interactions after this one's.
    void add(const Cassette& other) {
        interactions_.insert(interactions_.end(), other.interactions_.begin(), other.interactions_.end());
    }
    // The body of the largest response (handy for benchmarks).
    const Interaction* largest_response() const;

    // Serves this cassette from the fixture (as its fallback, so routes the
    // test adds still win). Requests that match nothing get 404 with a JSON
    // body naming the request, so a failing test says what was missing.
    void serve(Fixture& fixture, CassetteOptions options = {}) const;

private:
    std::vector<Interaction> interactions_;
};

}  // namespace fake_reddit
