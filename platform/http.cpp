/*
 * Makes HTTP requests through a libcurl that is loaded at run time, and returns a Response or
 * throws a Failure. The public request functions all end in run, which calls run_once for each hop
 * and decides whether a redirect may be followed. run_once sets up the calling thread's kept
 * handle and gives curl's callbacks a Transfer on its own stack, through which headers, body,
 * counts and stop reasons come back. A body is either gathered in the Response or, when a sink is
 * given, handed on in chunks. The encoding helpers at the end build form bodies and can be used
 * alone.
 */
#include "platform/http.h"

#include <dlfcn.h>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>

namespace platform::http {

namespace {

// libcurl is loaded when the first request is made, not when the program
// starts: with what it links (Kerberos, LDAP, SSH, HTTP/2, IDN, Brotli, ...)
// it is a score of libraries that the first window does not need. Only its
// header is built against, for the types and constants.
struct Curl {
// One list of names serves twice: to declare the pointers and to look them up in the library. A
// further curl function needs only its name here, without the "curl_" prefix; X(url) stands for
// curl_url.
#define QUELMO_CURL_FUNCTIONS(X)                                                                      \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_reset) X(easy_setopt) X(easy_getinfo)        \
    X(easy_perform) X(easy_strerror) X(slist_append) X(slist_free_all) X(mime_init) X(mime_addpart) \
    X(mime_name) X(mime_data) X(mime_filename) X(mime_type) X(mime_free) X(url) X(url_set)          \
    X(url_get) X(url_cleanup) X(free)
    // Each pointer has its function's own type, so easy_setopt and
    // easy_getinfo are called as the variadic functions they are.
#define QUELMO_CURL_MEMBER(f) decltype(&::curl_##f) f = nullptr;
    QUELMO_CURL_FUNCTIONS(QUELMO_CURL_MEMBER)
#undef QUELMO_CURL_MEMBER
    bool ok = false;
    // Becomes the message of the Failure that thread_handle throws.
    std::string trouble;  // why it cannot be used, when !ok
};

// Loads the library and starts it (curl_global_init, before any other call)
// once, whichever thread asks first; the library stays loaded until the
// process ends. When it is missing or unusable, `ok` is false and every
// request fails with Error::Invalid.
const Curl& curl() {
    // The language runs a local static's initialiser once and makes other threads wait for it, so
    // no lock is needed and nobody sees a half-filled table.
    static const Curl c = [] {
        Curl out;
        // RTLD_NOW makes unresolved symbols fail here, where the failure can be reported, and not
        // in the middle of a request. RTLD_LOCAL keeps the library's symbols from serving other
        // libraries.
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            out.trouble = std::string("the HTTP library could not be loaded (") + (why ? why : "libcurl.so.4") + ")";
            return out;
        }
        std::string missing;
// Missing names are gathered and not reported one at a time, giving a text such as "curl_url,
// curl_url_set".
#define QUELMO_CURL_LOAD(f)                                              \
    out.f = reinterpret_cast<decltype(out.f)>(::dlsym(lib, "curl_" #f)); \
    if (!out.f) missing += (missing.empty() ? "curl_" : ", curl_") + std::string(#f);
        QUELMO_CURL_FUNCTIONS(QUELMO_CURL_LOAD)
#undef QUELMO_CURL_LOAD
        if (!missing.empty()) {
            // The pointers already found are void once the library is closed. With ok still false,
            // thread_handle and parse_target turn back before using one.
            out.trouble = "the HTTP library lacks " + missing;
            ::dlclose(lib);
            return out;
        }
        if (CURLcode rc = out.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
            out.trouble = std::string("the HTTP library could not start (") + out.easy_strerror(rc) + ")";
            return out;
        }
        out.ok = true;
        return out;
    }();
    return c;
}
#undef QUELMO_CURL_FUNCTIONS

// One easy handle per thread, reset before each use: requests of one thread
// reuse its connections, and no handle is ever shared between threads.
struct HandleHolder {
    // Created by the thread's first request and freed when the thread ends, or earlier by
    // close_connections. The null test also means that a thread which never had a handle does not
    // load the library just to clean up.
    CURL* h = nullptr;
    ~HandleHolder() {
        if (h) curl().easy_cleanup(h);
    }
};

HandleHolder& holder() {
    thread_local HandleHolder h;
    return h;
}

// Throws Failure(Invalid) when libcurl cannot be used.
CURL* thread_handle() {
    const Curl& c = curl();
    if (!c.ok) throw Failure(Error::Invalid, c.trouble);
    HandleHolder& hh = holder();
    // A reset puts the options back to their defaults but keeps open connections, so nothing set
    // for one request leaks into the next and the connection can still be reused.
    if (!hh.h) hh.h = c.easy_init();
    else c.easy_reset(hh.h);
    // May be null when easy_init failed; run_once tests for it.
    return hh.h;
}

// Compares byte by byte without regard to case, as header names, schemes and host names need. The
// casts matter because tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Line ends are removed only at the back, because curl hands over each header line with its
// closing CR LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The state of one run_once call, reached by the callbacks through their user pointer. A null sink
// means that the body is gathered in the response. The flags record why a callback stopped curl,
// which curl's own result code cannot tell.
struct Transfer {
    Response* response = nullptr;
    const ChunkSink* sink = nullptr;
    const Progress* progress = nullptr;
    const Request* request = nullptr;
    std::string pending;      // streamed bytes not yet handed on
    // Stays 0 when the length is absent or unreadable, so progress callers must take 0 as unknown.
    std::uint64_t total = 0;  // from Content-Length of the final answer
    std::uint64_t done = 0;
    std::uint64_t received = 0;  // body bytes of this transfer, for the cap
    int status = 0;              // of the latest status line
    bool skip_redirect_body = false;  // the body of a redirect we follow is never the answer
    bool cancelled = false;
    bool too_large = false;
};

// Other 3xx codes, such as 304, are ordinary answers here and are returned with whatever they
// carry.
bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Curl calls this once for each header line, status lines included. It must return the full
// length, since any other value makes curl give up the transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    std::string_view line(data, len);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: an interim answer came before.
        t->response->headers.clear();
        // The length belonged to the earlier answer and must not be reported for this one.
        t->total = 0;
        line = trim(line);
        auto sp = line.find(' ');
        std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        auto sp2 = rest.find(' ');
        t->status = 0;
        // Takes at most three digits: "HTTP/1.1 404 Not Found" gives 404 and the reason "Not
        // Found". In "HTTP/2 200" there is no second space, so the minimum falls back to 3 and the
        // reason is empty.
        for (char c : rest.substr(0, std::min<std::size_t>(sp2, 3)))
            if (c >= '0' && c <= '9') t->status = t->status * 10 + (c - '0');
        t->response->reason = sp2 == std::string_view::npos ? std::string() : std::string(trim(rest.substr(sp2 + 1)));
        return len;
    }
    // The blank line that ends the headers has no colon and is passed over.
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string_view name = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        t->response->headers.emplace_back(std::string(name), std::string(value));
        if (iequals(name, "content-length")) {
            // stoull throws on text that is no number or is too large. That must be caught here,
            // as an exception must not travel through curl's C code.
            try {
                t->total = std::stoull(std::string(value));
            } catch (...) {
                t->total = 0;
            }
        }
    }
    return len;
}

// Gives the chunk to the sink before counting it, so progress only reports bytes that were
// accepted. A false from either one means stop, which the callers turn into cancelled.
bool flush_chunk(Transfer* t, std::string_view chunk) {
    if (!(*t->sink)(chunk)) return false;
    t->done += chunk.size();
    if (t->progress && *t->progress && !(*t->progress)(t->total, t->done)) return false;
    return true;
}

// Curl calls this with each piece of the decoded body, in sizes of its own choosing. Returning
// less than the given length is the way to stop it, and the flag set beforehand tells run_once the
// reason.
size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    // Counted before a redirect's body is skipped, so the cap holds for dropped bodies too.
    t->received += len;
    if (t->received > t->request->max_body_bytes) {
        t->too_large = true;
        return 0;  // makes curl stop with a write error
    }
    if (t->skip_redirect_body && is_redirect(t->status)) return len;
    if (!t->sink) {
        t->response->body.append(data, len);
        return len;
    }
    t->pending.append(data, len);
    // The sink gets pieces of exactly kChunkSize however the data arrived. A shorter rest stays in
    // pending until run_once hands it on after the transfer.
    while (t->pending.size() >= kChunkSize) {
        if (!flush_chunk(t, std::string_view(t->pending).substr(0, kChunkSize))) {
            t->cancelled = true;
            return 0;  // makes curl stop with a write error
        }
        t->pending.erase(0, kChunkSize);
    }
    return len;
}

// Curl calls this regularly, also while no data flows, so a stalled request can be cancelled too.
int on_xfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->request->cancelled && t->request->cancelled()) {
        t->cancelled = true;
        return 1;  // curl stops with CURLE_ABORTED_BY_CALLBACK
    }
    return 0;
}

// Sees only failures that run_once has not explained already: the size cap and cancelling are
// dealt with before. Codes not named here count as Network.
Error classify(CURLcode rc) {
    switch (rc) {
    case CURLE_FILESIZE_EXCEEDED:
        return Error::TooLarge;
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

// One request, no redirect followed (the caller decides about those).
// `following`: the body of a redirect answer is dropped, since the caller
// is going on to the address it names.
Response run_once(const Request& req, const ChunkSink* sink, const Progress* progress, bool following) {
    // The handle has just been reset, so each option this request needs is set below. Several of
    // them point into this frame, to t, encoded and headers, which must therefore live until
    // easy_perform has returned.
    CURL* h = thread_handle();
    if (!h) throw Failure(Error::Invalid, "the HTTP library could not start");
    const Curl& c = curl();
    Response response;
    Transfer t;
    t.response = &response;
    t.sink = sink;
    t.progress = progress;
    t.request = &req;
    t.skip_redirect_body = following;

    c.easy_setopt(h, CURLOPT_URL, req.url.c_str());
    c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its timeouts, which does not go together with requests on
    // several threads.
    c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Lets curl refuse at once an answer that announces too great a length; on_body enforces the
    // cap on what really arrives. The minimum is needed because curl_off_t is signed and a larger
    // value would turn negative.
    c.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(
        std::min<std::uint64_t>(req.max_body_bytes, static_cast<std::uint64_t>(INT64_MAX))));
    if (req.cancelled) {
        // Curl leaves the transfer callback uncalled unless this is set to 0.
        c.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        c.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_xfer);
        c.easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    }
    c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, req.connect_timeout_ms);
    c.easy_setopt(h, CURLOPT_TIMEOUT_MS, req.timeout_ms);
    c.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // any encoding curl can decode
    c.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    c.easy_setopt(h, CURLOPT_HEADERDATA, &t);
    c.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    c.easy_setopt(h, CURLOPT_WRITEDATA, &t);
    if (!req.user_agent.empty()) c.easy_setopt(h, CURLOPT_USERAGENT, req.user_agent.c_str());
    if (req.basic_auth) {
        c.easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        c.easy_setopt(h, CURLOPT_USERNAME, req.basic_auth->first.c_str());
        c.easy_setopt(h, CURLOPT_PASSWORD, req.basic_auth->second.c_str());
    }
    // The request's own low speed limit comes first, and it needs both values. The fallback
    // applies only where timeout_ms is 0, which curl takes as no limit at all.
    if (req.low_speed_bytes > 0 && req.low_speed_seconds > 0) {
        c.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, req.low_speed_bytes);
        c.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, req.low_speed_seconds);
    } else if (req.timeout_ms == 0) {
        // No overall time limit: give up at least when the line has been dead for a minute.
        c.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        c.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    }

    struct curl_slist* headers = nullptr;
    for (const auto& [k, v] : req.headers) headers = c.slist_append(headers, (k + ": " + v).c_str());

    std::string encoded;
    curl_mime* mime = nullptr;
    const std::string& method = req.method;
    // A content type alone counts as a body, even an empty one. post_form relies on this for an
    // empty form, and run must clear the type when it turns a request into a GET.
    bool has_body = !req.form.empty() || !req.files.empty() || !req.body.empty() || !req.content_type.empty();
    // Files take precedence: the form's fields become parts of the same multipart body, while body
    // and content_type are not used.
    if (!req.files.empty()) {
        mime = c.mime_init(h);
        for (const auto& [k, v] : req.form) {
            curl_mimepart* part = c.mime_addpart(mime);
            c.mime_name(part, k.c_str());
            // Passing the length lets values hold null bytes; curl makes its own copy of the data.
            c.mime_data(part, v.data(), v.size());
        }
        for (const auto& f : req.files) {
            curl_mimepart* part = c.mime_addpart(mime);
            c.mime_name(part, f.field.c_str());
            c.mime_filename(part, f.filename.c_str());
            c.mime_type(part, f.content_type.c_str());
            c.mime_data(part, f.data.data(), f.data.size());
        }
        c.easy_setopt(h, CURLOPT_MIMEPOST, mime);
    } else if (has_body) {
        if (!req.form.empty()) {
            encoded = form_encode(req.form);
            headers = c.slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        } else {
            encoded = req.body;
            if (!req.content_type.empty())
                headers = c.slist_append(headers, ("Content-Type: " + req.content_type).c_str());
        }
        // The size is given explicitly so that null bytes in the body do not cut it short. Curl
        // keeps only the pointer to the data, which is why encoded is declared outside this block.
        c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(encoded.size()));
        c.easy_setopt(h, CURLOPT_POSTFIELDS, encoded.c_str());
    }
    // A GET with a body does not come this way: it goes to the last branch, which keeps the body
    // options and replaces just the method word, as for PUT or DELETE.
    if (method == "GET" && !has_body) {
        c.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        if (!has_body) {
            // Without a size and data curl would try to read the body of a POST from its read
            // callback.
            c.easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
            c.easy_setopt(h, CURLOPT_POSTFIELDS, "");
        }
    } else if (method == "HEAD") {
        c.easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // Without this curl waits a second for "100 Continue" on larger bodies.
    headers = c.slist_append(headers, "Expect:");
    c.easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = c.easy_perform(h);
    const bool redirect_body_skipped = following && is_redirect(t.status);
    // What is left here is shorter than kChunkSize. It is handed on only after a successful
    // transfer, so a sink never gets the tail of a broken one.
    if (rc == CURLE_OK && sink && !t.pending.empty()) {
        if (!flush_chunk(&t, t.pending)) t.cancelled = true;
        t.pending.clear();
    }
    if (rc == CURLE_OK && sink && !redirect_body_skipped && t.pending.empty() && t.done == 0 && progress &&
        *progress) {
        // An empty body still reports its end once.
        if (!(*progress)(t.total, 0)) t.cancelled = true;
    }
    long status = 0;
    c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* eff = nullptr;
    c.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &eff);
    // The text belongs to the handle, so it is copied before the handle is used again.
    if (eff) response.url = eff;

    c.slist_free_all(headers);
    if (mime) c.mime_free(mime);
    // Leave no reference to this call's buffers in the kept handle.
    c.easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    c.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    c.easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    c.easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);

    // The flags are tested before rc, because a stop by on_body reaches this point as a plain
    // write error and would be classified as Network. The limit is shown in units of 2^20 bytes:
    // 5242880 gives "5 MB".
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        throw Failure(Error::TooLarge, "the answer is larger than " + std::to_string(req.max_body_bytes >> 20) +
                                           " MB");
    // Can be set even when rc is CURLE_OK, if the sink or the progress function refused the last
    // piece.
    if (t.cancelled) throw Failure(Error::Cancelled, "the transfer was cancelled");
    if (rc != CURLE_OK) {
        Error kind = classify(rc);
        throw Failure(kind, std::string("no answer: ") + c.easy_strerror(rc));
    }
    response.status = static_cast<int>(status);
    return response;
}

// Scheme, host and the whole address of `location` read against `base`.
struct Target {
    std::string url, scheme, host;
};

// Setting a second address on the same CURLU resolves it against the first: base path "/a/b" with
// location "c" gives "/a/c" on the same host. An empty location gives the base itself in curl's
// parsed form. Anything unreadable gives nullopt.
std::optional<Target> parse_target(const std::string& base, const std::string& location) {
    const Curl& c = curl();
    if (!c.ok) return std::nullopt;
    CURLU* u = c.url();
    if (!u) return std::nullopt;
    std::optional<Target> out;
    char* url = nullptr;
    char* scheme = nullptr;
    char* host = nullptr;
    if (c.url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        (location.empty() || c.url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) &&
        c.url_get(u, CURLUPART_URL, &url, 0) == CURLUE_OK &&
        c.url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        c.url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        out = Target{url, scheme, host};
    // Reached on every outcome. The strings have been copied into out by now, and those never
    // filled are still null, which curl_free accepts.
    c.free(url);
    c.free(scheme);
    c.free(host);
    c.url_cleanup(u);
    return out;
}

// Looks for basic_auth or an Authorization header, whatever its case or surrounding blanks. When
// it is true, run returns a redirect as the answer, with its body.
bool carries_secret(const Request& req) {
    if (req.basic_auth) return true;
    return std::any_of(req.headers.begin(), req.headers.end(),
                       [](const auto& kv) { return iequals(trim(kv.first), "authorization"); });
}

// Follows redirects by hand, so that each one is checked: only to the same
// host with the same scheme, only http(s), never with a secret on board.
Response run(const Request& req, const ChunkSink* sink, const Progress* progress) {
    const bool may_follow = req.follow_redirects && !carries_secret(req);
    const Request* current = &req;
    Request next;
    constexpr int kMaxRedirects = 10;
    for (int hop = 0;; ++hop) {
        Response r = run_once(*current, sink, progress, may_follow);
        // Callers can thus count on an address in the answer even when curl named none.
        if (r.url.empty()) r.url = current->url;
        if (!may_follow || !is_redirect(r.status) || !r.has_header("location")) return r;
        auto from = parse_target(current->url, {});
        auto to = parse_target(current->url, r.header("location"));
        // A redirect that fails one of these checks is not an error: the caller gets the redirect
        // answer itself, with its status and headers, and can decide what to do.
        if (!from || !to) return r;
        const bool web = iequals(to->scheme, "http") || iequals(to->scheme, "https");
        if (!web || !iequals(from->scheme, to->scheme) || !iequals(from->host, to->host)) return r;
        // hop starts at 0, so ten redirects are followed and the eleventh throws.
        if (hop >= kMaxRedirects) throw Failure(Error::Network, "no answer: too many redirects");
        // The request is copied at the first redirect only. Copying again on a later hop would
        // bring back a method and body that an earlier hop had dropped.
        if (current != &next) next = req;
        next.url = to->url;
        // A 303 always turns into a GET, a 301 or 302 only for methods other than GET and HEAD: a
        // redirected POST becomes a GET. 307 and 308 repeat the method and body unchanged.
        const bool to_get = r.status == 303 ||
                            ((r.status == 301 || r.status == 302) && next.method != "GET" && next.method != "HEAD");
        if (to_get) {
            next.method = "GET";
            next.form.clear();
            next.files.clear();
            next.body.clear();
            // Needed as much as the clearing of the body, since a content type left behind would
            // make run_once send the GET with an empty body.
            next.content_type.clear();
        }
        current = &next;
    }
}

}  // namespace

const char* error_name(Error e) {
    switch (e) {
    case Error::Network: return "Network";
    case Error::Timeout: return "Timeout";
    case Error::Tls: return "Tls";
    case Error::Cancelled: return "Cancelled";
    case Error::Invalid: return "Invalid";
    case Error::TooLarge: return "TooLarge";
    }
    // Reached only by a value outside the enumeration.
    return "Network";
}

// Gives the first match when a header occurs more than once. A missing header and an empty one
// both give an empty string; has_header tells them apart.
std::string Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return v;
    return {};
}

bool Response::has_header(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& kv) { return iequals(kv.first, name); });
}

// With no sink, the whole body is held in memory in the Response, up to max_body_bytes.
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
    // An empty form would otherwise look like no body at all; the type makes run_once send an
    // empty one with the right header.
    if (form.empty()) r.content_type = "application/x-www-form-urlencoded";
    return perform(r);
}

// The body goes to the sink and the Response's own body stays empty. The sink must be callable,
// while progress may be an empty function, which is tested before each use.
Response stream_get(const Request& request, const ChunkSink& sink, const Progress& progress) {
    return run(request, &sink, &progress);
}

// Affects the calling thread alone, as holder is per thread. A later request on it simply makes a
// new handle.
void close_connections() {
    HandleHolder& hh = holder();
    if (hh.h) {
        curl().easy_cleanup(hh.h);
        hh.h = nullptr;
    }
}

// Works on bytes, so a UTF-8 character becomes several escapes: "é" gives "%C3%A9". A slash, 0x2F,
// splits into 2 and 15 and gives "%2F". The loop variable is unsigned so that bytes above 127
// index the digit table correctly.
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

// Keeps the order of the fields and any repeated names. The pairs a = "1 2" and b = "" give
// "a=1%202&b="; a space is written as "%20" and not as a plus sign.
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
