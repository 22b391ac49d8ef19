// The program's HTTP client (libcurl underneath, loaded by the first request
// rather than at start-up). Thread-safe: each call uses an easy handle of the
// calling thread, so any number of threads may send requests at once. No wx
// here; the Reddit client, error reports, the update check and the installer
// download all use it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Why a request got no answer.
enum class Error {
    Network,    // connection refused or dropped, DNS failure, protocol trouble
    Timeout,    // connect or overall time-out
    Tls,        // TLS handshake or certificate failure
    Cancelled,  // a callback asked to stop
    Invalid,    // the request itself could not be made (bad URL, libcurl missing, ...)
    TooLarge,   // the answer's body was larger than the request allows
};
const char* error_name(Error e);

class Failure : public std::runtime_error {
public:
    Failure(Error kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Error kind() const { return kind_; }
private:
    Error kind_;
};

// Largest answer bodies: an API answer (the biggest real pages are a few
// megabytes), and a download such as the installer.
inline constexpr std::uint64_t kApiBodyCap = 64ull << 20;
inline constexpr std::uint64_t kDownloadBodyCap = 1ull << 30;

// A file sent in a multipart form.
struct FilePart {
    std::string field;
    std::string filename;
    std::string content_type = "application/octet-stream";
    std::string data;
};

struct Request {
    std::string method = "GET";  // GET, POST, PUT, PATCH, DELETE, ...
    std::string url;
    Fields headers;              // sent as given
    // Body, one of: `form` (url-encoded; or multipart when `files` is not
    // empty), or `body` with `content_type`.
    Fields form;
    std::vector<FilePart> files;
    std::string body;
    std::string content_type;
    std::string user_agent;
    std::optional<std::pair<std::string, std::string>> basic_auth;  // user, password
    long connect_timeout_ms = 15000;
    long timeout_ms = 60000;  // whole request; 0 for none (streamed downloads)
    // Redirects are followed only to the same host with the same scheme
    // (http or https); any other redirect is the answer. A request that
    // carries a secret (basic auth or an Authorization header) never
    // follows one, whatever this says.
    bool follow_redirects = true;
    // A body larger than this (as received, after decoding) ends the
    // transfer with Error::TooLarge.
    std::uint64_t max_body_bytes = kApiBodyCap;
    // Ends the transfer with Error::Timeout when fewer than
    // `low_speed_bytes` a second arrive for `low_speed_seconds` in a row.
    // 0: no such limit (a request with timeout_ms 0 still gives up after a
    // minute without a byte).
    long low_speed_bytes = 0;
    long low_speed_seconds = 0;
    // Asked about once a second, or more often, while the transfer runs,
    // also while no byte arrives; true stops it with Error::Cancelled.
    std::function<bool()> cancelled;
};

struct Response {
    int status = 0;
    std::string reason;   // from the status line ("OK"); empty for HTTP/2
    Fields headers;       // of the final answer, names as sent
    std::string body;
    std::string url;      // the final address after redirects

    // First value of a header, case-insensitive; empty when absent.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

// Sends a request and waits for the whole answer. Any HTTP status is an
// answer; throws Failure only when there is none.
Response perform(const Request& request);
Response get(const std::string& url, const Fields& headers = {});
Response post_form(const std::string& url, const Fields& form, const Fields& headers = {});

// Receives a downloaded body in pieces of `kChunkSize` bytes (the last one
// shorter); return false to stop the download.
using ChunkSink = std::function<bool(std::string_view chunk)>;
// Told after each chunk: total size (0 when the server does not say) and
// bytes received so far; return false to cancel.
using Progress = std::function<bool(std::uint64_t total, std::uint64_t done)>;
inline constexpr std::size_t kChunkSize = 1048576;

// A streamed GET: the body goes to `sink` instead of Response::body.
// Cancelling (sink or progress returning false) throws Failure(Cancelled).
Response stream_get(const Request& request, const ChunkSink& sink, const Progress& progress = {});

// Closes the calling thread's kept-alive connections (each thread keeps its
// own; they are closed anyway when the thread ends).
void close_connections();

// Percent-encoding of RFC 3986 unreserved characters kept as they are.
std::string url_encode(std::string_view s);
// "a=1&b=2" with both sides percent-encoded.
std::string form_encode(const Fields& fields);

}  // namespace platform::http
