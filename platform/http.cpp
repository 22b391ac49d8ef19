#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace platform::http {

namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle per thread, reset before each use: requests of one thread
// reuse its connections, and no handle is ever shared between threads.
struct HandleHolder {
    CURL* h = nullptr;
    ~HandleHolder() {
        if (h) curl_easy_cleanup(h);
    }
};

HandleHolder& holder() {
    thread_local HandleHolder h;
    return h;
}

CURL* thread_handle() {
    global_init();
    HandleHolder& hh = holder();
    if (!hh.h) hh.h = curl_easy_init();
    else curl_easy_reset(hh.h);
    return hh.h;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

struct Transfer {
    Response* response = nullptr;
    const ChunkSink* sink = nullptr;
    const Progress* progress = nullptr;
    std::string pending;      // streamed bytes not yet handed on
    std::uint64_t total = 0;  // from Content-Length of the final answer
    std::uint64_t done = 0;
    bool cancelled = false;
};

size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    std::string_view line(data, len);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: a redirect or an interim answer came before.
        t->response->headers.clear();
        line = trim(line);
        auto sp = line.find(' ');
        std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        auto sp2 = rest.find(' ');
        t->response->reason = sp2 == std::string_view::npos ? std::string() : std::string(trim(rest.substr(sp2 + 1)));
        return len;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string_view name = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        t->response->headers.emplace_back(std::string(name), std::string(value));
        if (iequals(name, "content-length")) {
            try {
                t->total = std::stoull(std::string(value));
            } catch (...) {
                t->total = 0;
            }
        }
    }
    return len;
}

bool flush_chunk(Transfer* t, std::string_view chunk) {
    if (!(*t->sink)(chunk)) return false;
    t->done += chunk.size();
    if (t->progress && *t->progress && !(*t->progress)(t->total, t->done)) return false;
    return true;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    if (!t->sink) {
        t->response->body.append(data, len);
        return len;
    }
    t->pending.append(data, len);
    while (t->pending.size() >= kChunkSize) {
        if (!flush_chunk(t, std::string_view(t->pending).substr(0, kChunkSize))) {
            t->cancelled = true;
            return 0;  // makes curl stop with a write error
        }
        t->pending.erase(0, kChunkSize);
    }
    return len;
}

Error classify(CURLcode rc) {
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
        return Error::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return Error::Tls;
    case CURLE_ABORTED_BY_CALLBACK:
        return Error::Cancelled;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Error::Invalid;
    default:
        return Error::Network;
    }
}

Response run(const Request& req, const ChunkSink* sink, const Progress* progress) {
    CURL* h = thread_handle();
    if (!h) throw Failure(Error::Invalid, "the HTTP library could not start");
    Response response;
    Transfer t;
    t.response = &response;
    t.sink = sink;
    t.progress = progress;

    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, req.connect_timeout_ms);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, req.timeout_ms);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // any encoding curl can decode
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    if (!req.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, req.user_agent.c_str());
    if (req.basic_auth) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(h, CURLOPT_USERNAME, req.basic_auth->first.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, req.basic_auth->second.c_str());
    }
    if (req.connect_timeout_ms > 0 && req.timeout_ms == 0) {
        // A long download: give up only when the line has been dead for a minute.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    }

    struct curl_slist* headers = nullptr;
    for (const auto& [k, v] : req.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());

    std::string encoded;
    curl_mime* mime = nullptr;
    const std::string& method = req.method;
    bool has_body = !req.form.empty() || !req.files.empty() || !req.body.empty() || !req.content_type.empty();
    if (!req.files.empty()) {
        mime = curl_mime_init(h);
        for (const auto& [k, v] : req.form) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, k.c_str());
            curl_mime_data(part, v.data(), v.size());
        }
        for (const auto& f : req.files) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, f.field.c_str());
            curl_mime_filename(part, f.filename.c_str());
            curl_mime_type(part, f.content_type.c_str());
            curl_mime_data(part, f.data.data(), f.data.size());
        }
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    } else if (has_body) {
        if (!req.form.empty()) {
            encoded = form_encode(req.form);
            headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        } else {
            encoded = req.body;
            if (!req.content_type.empty())
                headers = curl_slist_append(headers, ("Content-Type: " + req.content_type).c_str());
        }
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(encoded.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, encoded.c_str());
    }
    if (method == "GET" && !has_body) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        if (!has_body) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
        }
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // Without this curl waits a second for "100 Continue" on larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK && sink && !t.pending.empty()) {
        if (!flush_chunk(&t, t.pending)) t.cancelled = true;
        t.pending.clear();
    }
    if (rc == CURLE_OK && sink && t.pending.empty() && t.done == 0 && progress && *progress) {
        // An empty body still reports its end once.
        if (!(*progress)(t.total, 0)) t.cancelled = true;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* eff = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &eff);
    if (eff) response.url = eff;

    curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);
    // Leave no reference to this call's buffers in the kept handle.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);

    if (t.cancelled) throw Failure(Error::Cancelled, "the download was cancelled");
    if (rc != CURLE_OK) {
        Error kind = classify(rc);
        throw Failure(kind, std::string("no answer: ") + curl_easy_strerror(rc));
    }
    response.status = static_cast<int>(status);
    return response;
}

}  // namespace

const char* error_name(Error e) {
    switch (e) {
    case Error::Network: return "Network";
    case Error::Timeout: return "Timeout";
    case Error::Tls: return "Tls";
    case Error::Cancelled: return "Cancelled";
    case Error::Invalid: return "Invalid";
    }
    return "Network";
}

std::string Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return v;
    return {};
}

bool Response::has_header(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& kv) { return iequals(kv.first, name); });
}

Response perform(const Request& request) { return run(request, nullptr, nullptr); }

Response get(const std::string& url, const Fields& headers) {
    Request r;
    r.url = url;
    r.headers = headers;
    return perform(r);
}

Response post_form(const std::string& url, const Fields& form, const Fields& headers) {
    Request r;
    r.method = "POST";
    r.url = url;
    r.form = form;
    r.headers = headers;
    if (form.empty()) r.content_type = "application/x-www-form-urlencoded";
    return perform(r);
}

Response stream_get(const Request& request, const ChunkSink& sink, const Progress& progress) {
    return run(request, &sink, &progress);
}

void close_connections() {
    HandleHolder& hh = holder();
    if (hh.h) {
        curl_easy_cleanup(hh.h);
        hh.h = nullptr;
    }
}

std::string url_encode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (unsigned char c : s) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string form_encode(const Fields& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out.push_back('&');
        out += url_encode(k);
        out.push_back('=');
        out += url_encode(v);
    }
    return out;
}

}  // namespace platform::http
