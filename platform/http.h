// The program's HTTP client (libcurl underneath). Thread-safe: each call
// uses an easy handle of the calling thread, so any number of threads may
// send requests at once. No wx here; the Reddit client, error reports, the
// update check and the installer download all use it.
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
    Invalid,    // the request itself could not be made (bad URL, ...)
};
const char* error_name(Error e);

class Failure : public std::runtime_error {
public:
    Failure(Error kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Error kind() const { return kind_; }
private:
    Error kind_;
};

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
    bool follow_redirects = true;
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
