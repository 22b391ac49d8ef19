/*
 * Signs in to Reddit with OAuth and turns its JSON API into typed items, listings, comment trees
 * and streams. Session methods build a path and parameters for send(), which adds the token, waits
 * out the rate limit, repeats some refused requests and raises typed failures; the body then goes
 * to a parser. Listing pages through get_page() with a cursor, and Stream polls such listings and
 * drops what it has seen. Token, rate limit and signed-in user are shared between threads, each
 * under its own mutex. A Session must be owned by a shared_ptr, because listings, streams and lazy
 * items take their pointers from it.
 */
#include "reddit/session.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <thread>
#include <unordered_map>

#include "platform/http.h"

namespace reddit {

namespace http = platform::http;
using Clock = std::chrono::steady_clock;

namespace {

// Stands in when an answer carries no reason phrase, as HTTP/2 answers do not. A status outside
// the table gives an empty string, which raise_status leaves out of its message.
const char* standard_reason(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// plain char can hold for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A failed secure connection is a request failure like any other lost
// connection; its own type lets sign-in give its advice on certificates.
[[noreturn]] void raise_no_answer(const http::Failure& f, const std::string& what) {
    // Status 0 in these three throws means the failure carries no HTTP status; the transport
    // error's name fills the place of the reason phrase.
    if (f.kind() == http::Error::Tls)
        throw Certificate(0, "SSL error", what + ": the secure connection failed (" + f.what() + ")");
    if (f.kind() == http::Error::TooLarge) throw TooLarge(0, http::error_name(f.kind()), what + ": " + f.what());
    throw RequestFailed(0, http::error_name(f.kind()), what + ": " + f.what());
}

// True for an empty string as well, since all_of holds on an empty range. Callers rely on that to
// treat a 204 without a body as a success.
bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// The sizes are compared first because std::equal is given no end for b and would read past it if
// b were shorter.
bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The answer's own words on why it refused: its "explanation", the
// messages of its "json.errors" list, its "message" when that says more
// than the status line, or its "reason" code. Empty when it says nothing.
std::string explanation_of(const std::string& body, const std::string& reason_phrase) {
    // Bodies above 1 MiB (1 << 20 bytes) are not parsed just to find an explanation; the failure
    // is then reported without one.
    if (body.empty() || body.size() > (1u << 20)) return {};
    // One parser per thread reuses its buffers between calls. Its next parse invalidates the views
    // into this document, so the text is copied into std::string before returning.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (parser.parse(body.data(), body.size()).get(doc) || !doc.is_object()) return {};
    auto text = [&](const char* key) -> std::string {
        std::string_view v;
        // A missing key and a value that is not a string both come back as an error code here, so
        // either one counts as an empty text.
        if (doc[key].get(v)) return {};
        return std::string(v);
    };
    std::string out = text("explanation");
    if (out.empty()) {
        simdjson::dom::array errors;
        // Errors pass along the chained lookup, so an answer without "json" fails here quietly
        // instead of throwing.
        if (!doc["json"]["errors"].get(errors)) {
            for (auto e : errors) {
                // Each error is [code, message, field], or a bare text.
                auto str = [](auto value) {
                    std::string_view v;
                    return value.get(v) ? std::string_view() : v;
                };
                std::string_view code, msg;
                simdjson::dom::array parts;
                if (!e.get(parts)) {
                    if (parts.size() > 0) code = str(parts.at(0));
                    if (parts.size() > 1) msg = str(parts.at(1));
                } else {
                    msg = str(e);
                }
                // The message is preferred and the code is the fallback: ["NO_TEXT", null, "text"]
                // gives "NO_TEXT", because null is not a string and leaves msg empty. Several
                // errors are joined as "first; second".
                std::string_view one = msg.empty() ? code : msg;
                if (one.empty()) continue;
                if (!out.empty()) out += "; ";
                out += one;
            }
        }
    }
    if (out.empty()) {
        std::string m = text("message");
        // {"message": "Forbidden"} on a 403 Forbidden adds nothing to the status line, so out
        // stays empty and the "reason" code below gets its turn.
        if (!iequal(m, reason_phrase)) out = m;
    }
    if (out.empty()) out = text("reason");
    // A box line, not a page.
    constexpr std::size_t kMax = 1000;
    if (out.size() > kMax) out = out.substr(0, kMax) + "...";
    return out;
}

// Maps a non-2xx answer to its failure kind.
[[noreturn]] void raise_status(int status, std::string reason, const http::Response& r, const std::string& what) {
    // The phrase is filled in before explanation_of runs, because that function compares the
    // answer's "message" with it.
    if (reason.empty()) reason = standard_reason(status);
    std::string explanation = explanation_of(r.body, reason);
    std::string msg = what + " answered " + std::to_string(status) + (reason.empty() ? "" : " " + reason);
    // The exact codes are tested before the ranges, so 413 becomes TooLarge while 409, which has
    // no branch, falls through to ClientError. A 429 gets here once send() has used up its single
    // retry, and a 401 once a renewed token has been refused too.
    FailureKind kind;
    if (status == 400) kind = FailureKind::BadRequest;
    else if (status == 401) kind = FailureKind::InvalidToken;
    else if (status == 403) {
        // A 403 has two meanings: the token lacks a scope, or the account may not do this. The
        // scope case is recognised by its OAuth error code in the header, matched in any letter
        // case, or in the body.
        bool scope = lower(r.header("www-authenticate")).find("insufficient_scope") != std::string::npos ||
                     r.body.find("insufficient_scope") != std::string::npos;
        kind = scope ? FailureKind::InsufficientScope : FailureKind::Forbidden;
    } else if (status == 404) kind = FailureKind::NotFound;
    else if (status == 413) kind = FailureKind::TooLarge;
    else if (status == 414) kind = FailureKind::UriTooLong;
    else if (status == 429) kind = FailureKind::TooManyRequests;
    else if (status == 451) kind = FailureKind::UnavailableForLegalReasons;
    else if (status >= 500) kind = FailureKind::ServerError;
    else if (status >= 400) kind = FailureKind::ClientError;
    else if (status >= 300) kind = FailureKind::NotFound;  // an API path that redirects names nothing
    else kind = FailureKind::UnexpectedResponse;
    // raise must not return, since this function is declared noreturn and has nothing after the
    // call.
    raise(kind, status, std::move(reason), msg, std::move(explanation));
}

// A wait asked for by the service, never longer than `max`. The value comes
// from a header, so it may be anything: negative, NaN or far beyond what a
// clock duration can hold; it is bounded before it is converted.
Clock::duration bounded_wait(double seconds, std::chrono::milliseconds max) {
    // Written as a negated comparison so that NaN, which fails every comparison, takes this branch
    // along with zero and negatives. With a max of 60 s, -5 gives 0, 2.5 gives 2.5 s, and 600 or
    // infinity gives 60 s through the next line, before any cast could overflow.
    if (!(seconds > 0)) return Clock::duration::zero();
    if (seconds >= std::chrono::duration<double>(max).count()) return std::chrono::duration_cast<Clock::duration>(max);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A 2xx answer on an API path is JSON, or empty (204); anything else (an
// HTML page of a proxy or of the site's front end) did not come from the API.
void require_json(const Session::Answer& a, const std::string& what) {
    if (blank(a.body)) return;
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element doc;
    // The parse is done for its error code alone: the DOM parser checks the entire text, so a page
    // that merely starts like JSON is refused too. The document itself is dropped.
    if (parser.parse(a.body.data(), a.body.size()).get(doc))
        throw BadJson(a.status, a.reason, what + ": the answer is not JSON");
}

std::string query_string(const Params& q) {
    http::Fields f(q.begin(), q.end());
    return http::form_encode(f);
}

// Reads a token answer: {"access_token", "refresh_token", "expires_in"} or {"error"}.
struct TokenAnswer {
    std::string access_token, refresh_token, error;
    // Used when the answer has no numeric "expires_in"; access_token() then renews after 3540
    // seconds.
    double expires_in = 3600;
};

TokenAnswer read_token_answer(const http::Response& r) {
    TokenAnswer t;
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    // The type is asked for after the parse has succeeded, since doc holds nothing usable before
    // that.
    if (parser.parse(r.body.data(), r.body.size()).get(doc) || doc.type() != simdjson::dom::element_type::OBJECT) {
        // An unreadable body is a BadJson failure on a 2xx status. On any other status it becomes
        // an error text such as "status 502", so the caller reports a refused sign-in rather than
        // a parsing problem.
        if (r.status >= 200 && r.status < 300)
            throw BadJson(r.status, r.reason, "the token endpoint's answer is not JSON");
        t.error = "status " + std::to_string(r.status);
        return t;
    }
    for (auto field : simdjson::dom::object(doc)) {
        auto v = field.value;
        // Token fields of another type are skipped, so a null access_token stays empty and is
        // treated as a refusal by access_token(). An "error" of any type counts: the number 401 is
        // kept as the text "401".
        if (field.key == "access_token" && v.is_string()) t.access_token = std::string(std::string_view(v));
        else if (field.key == "refresh_token" && v.is_string()) t.refresh_token = std::string(std::string_view(v));
        else if (field.key == "error") t.error = v.is_string() ? std::string(std::string_view(v)) : simdjson::minify(v);
        else if (field.key == "expires_in" && v.is_number()) t.expires_in = double(v.get_double().value_unsafe());
    }
    // The answer's own error text wins over the bare status; the status is used when a non-2xx
    // answer names no error.
    if (t.error.empty() && (r.status < 200 || r.status >= 300)) t.error = "status " + std::to_string(r.status);
    return t;
}

// Shared by both grants, the code and the refresh token. It bypasses send(), so it neither waits
// for the rate limit nor retries, and it returns answers of any status for read_token_answer to
// judge.
http::Response token_request(const Settings& s, const http::Fields& form) {
    http::Request req;
    req.method = "POST";
    req.url = s.www_base + "/api/v1/access_token";
    req.form = form;
    req.user_agent = s.user_agent;
    // The client proves itself with HTTP basic authentication here; the bearer token used by
    // send() does not exist yet at this point.
    req.basic_auth = std::make_pair(s.client_id, s.client_secret);
    req.connect_timeout_ms = s.connect_timeout_ms;
    req.timeout_ms = s.timeout_ms;
    req.max_body_bytes = s.max_answer_bytes;
    // The form carries the refresh token or the code: it goes to this address only.
    req.follow_redirects = false;
    try {
        return http::perform(req);
    } catch (const http::Failure& f) {
        raise_no_answer(f, "POST /api/v1/access_token");
    }
}

// "t3_abc12" gives "abc12". A text without an underscore is taken to be a bare id already and is
// returned whole.
std::string id_of_fullname(const std::string& fullname) {
    auto p = fullname.find('_');
    return p == std::string::npos ? fullname : fullname.substr(p + 1);
}

// `as_param` is false where the sort is part of the path and true where the path is fixed.
// Examples: top without a filter and false adds t=all; new with "week" and false adds nothing; new
// with "week" and true adds sort=new and t=week.
void add_sort(Params& params, const Sort& sort, bool as_param) {
    if (as_param && !sort.method.empty()) params.emplace_back("sort", sort.method);
    if (sort.method == "top" || sort.method == "controversial" || as_param) {
        if (!sort.time_filter.empty()) params.emplace_back("t", sort.time_filter);
        else if (sort.method == "top" || sort.method == "controversial") params.emplace_back("t", "all");
    }
}

}  // namespace

// ------------------------------------------------------------- sign-in

std::string authorization_url(const Settings& s, std::string_view state, std::string_view scope,
                              std::string_view duration) {
    // The redirect_uri comes from the same setting that exchange_code sends again, as OAuth
    // demands the same value in both steps. Reddit gives a refresh token for the duration
    // "permanent", and exchange_code throws when there is none.
    return s.www_base + "/api/v1/authorize?" +
           http::form_encode({{"client_id", s.client_id},
                              {"response_type", "code"},
                              {"state", std::string(state)},
                              {"redirect_uri", s.redirect_uri},
                              {"duration", std::string(duration)},
                              {"scope", std::string(scope)}});
}

std::string exchange_code(const Settings& s, std::string_view code) {
    // An empty code fails here with the same error code the service would use, without a request
    // being sent.
    if (code.empty()) throw OAuth(0, "invalid_grant", "no authorization code was given");
    auto r = token_request(s, {{"grant_type", "authorization_code"},
                               {"code", std::string(code)},
                               {"redirect_uri", s.redirect_uri}});
    TokenAnswer t = read_token_answer(r);
    if (!t.error.empty()) throw OAuth(r.status, t.error, "the authorization code was refused: " + t.error);
    if (t.refresh_token.empty())
        throw OAuth(r.status, "no refresh token", "the token endpoint gave no refresh token");
    // The access token that came along is dropped; a Session built with this refresh token fetches
    // its own on its first request.
    return t.refresh_token;
}

// ------------------------------------------------------------- session

std::shared_ptr<Session> Session::create(Settings settings, std::string refresh_token) {
    // shared_from_this() and weak_from_this(), on which listings, streams and lazy items are
    // built, need an owning shared_ptr to exist. No request is sent here, so a bad refresh token
    // shows up on the first call.
    return std::shared_ptr<Session>(new Session(std::move(settings), std::move(refresh_token)));
}

Session::Session(Settings settings, std::string refresh_token)
    : settings_(std::move(settings)), refresh_token_(std::move(refresh_token)) {}

Session::~Session() = default;

// Meant for one piece of a path at a time: callers escape each name and join the pieces with plain
// slashes themselves.
std::string Session::enc(std::string_view s) { return http::url_encode(s); }

// Returns a valid access token. `failed`: a token the API just refused; a
// new one is fetched unless another thread already replaced it.
std::string Session::access_token(const std::string& failed) {
    // Held across the token request on purpose: threads that find the token expired queue up here,
    // and those after the first see the new token instead of each renewing it.
    std::lock_guard<std::mutex> lock(token_mutex_);
    bool fresh = !access_token_.empty() && Clock::now() < token_expiry_;
    // Two threads may both be refused with token A. The first passes A, finds it still current and
    // fetches B; the second also passes A, sees that B is current and returns it without a
    // request.
    if (fresh && (failed.empty() || failed != access_token_)) return access_token_;
    if (refresh_token_.empty()) throw OAuth(0, "no refresh token", "the session has no refresh token");
    auto r = token_request(settings_, {{"grant_type", "refresh_token"}, {"refresh_token", refresh_token_}});
    ++requests_sent_;
    TokenAnswer t = read_token_answer(r);
    if (!t.error.empty() || t.access_token.empty()) {
        // Dropping the old token makes the next call try a renewal again instead of handing out a
        // token already known to be refused or expired.
        access_token_.clear();
        std::string e = t.error.empty() ? "no access token" : t.error;
        throw OAuth(r.status, e, "the refresh token was refused: " + e);
    }
    access_token_ = t.access_token;
    // Renew a minute early, but never sooner than half the token's life.
    double life = t.expires_in > 0 ? std::min(t.expires_in, 86400.0) : 0.0;  // NaN too
    // A life of 3600 s gives a margin of 60 and renewal after 3540 s; a life of 40 s gives 20 and
    // renewal after 20 s. A life of 0 expires at once: this call still returns the token, and the
    // next one fetches another.
    double margin = std::min(60.0, life / 2);
    token_expiry_ = Clock::now() + std::chrono::milliseconds(static_cast<long long>((life - margin) * 1000));
    // The service may hand out a replacement refresh token, which must then be used for the next
    // renewal. An answer without one keeps the current token.
    if (!t.refresh_token.empty()) refresh_token_ = t.refresh_token;
    return access_token_;
}

void Session::wait_for_rate_limit() {
    Clock::time_point resume;
    {
        // The time is copied and the lock released before sleeping; otherwise one sleeping thread
        // would block every other one that reads or updates the limit.
        std::lock_guard<std::mutex> lock(rate_mutex_);
        resume = rate_resume_;
    }
    auto now = Clock::now();
    // A resume time in the past, including the default one, means no wait. The sleep happens once
    // and is not repeated if another thread moves the resume time meanwhile.
    if (resume > now) std::this_thread::sleep_for(std::min<Clock::duration>(resume - now, settings_.max_rate_wait));
}

void Session::note_rate_limit(const std::string& remaining, const std::string& reset) {
    // An answer without both headers says nothing about the limit, so the resume time already
    // known stays in force.
    if (remaining.empty() || reset.empty()) return;
    double rem = 0, rs = 0;
    try {
        // Parsed as floating point because the header may hold a value such as "598.0". Text that
        // is no number throws, and the answer is then ignored like one without headers.
        rem = std::stod(remaining);
        rs = std::stod(reset);
    } catch (...) {
        return;
    }
    std::lock_guard<std::mutex> lock(rate_mutex_);
    // "0.0" remaining with a reset of "240" and a max_rate_wait of 60 s blocks requests for 60 s;
    // "12.0" remaining clears an earlier block.
    if (rem < 1) {
        rate_resume_ = Clock::now() + bounded_wait(rs, settings_.max_rate_wait);
    } else {
        rate_resume_ = {};
    }
}

Session::Answer Session::send(std::string_view method, std::string_view path, const Params& query,
                              const Params& form, const std::string* json_body, bool allow_redirect_answer) {
    std::string p(path);
    if (p.empty() || p[0] != '/') p.insert(p.begin(), '/');
    std::string what = std::string(method) + " " + p;
    Params q = query;
    // Asks Reddit to send &, < and > in texts as they are rather than as HTML entities. It also
    // means the query is never empty, so the "?" below always has something after it.
    q.emplace_back("raw_json", "1");
    std::string url = settings_.oauth_base + p + "?" + query_string(q);

    bool renewed = false;
    bool retried_429 = false;
    std::string token = access_token();
    // At most three requests are made: each of the two flags permits one repeat, for instance 401,
    // then 429, then the final answer. A lost connection is not retried, so a vote or reply that
    // may have reached the service is not sent again from here.
    for (;;) {
        // Inside the loop so that repeats respect a limit announced by the answer just received.
        wait_for_rate_limit();
        http::Request req;
        req.method = std::string(method);
        req.url = url;
        req.user_agent = settings_.user_agent;
        req.headers.emplace_back("Authorization", "bearer " + token);
        req.connect_timeout_ms = settings_.connect_timeout_ms;
        req.timeout_ms = settings_.timeout_ms;
        // The bearer token is thus sent to oauth_base alone, and a 3xx answer comes back as such,
        // which sticky() needs in order to read its location.
        req.follow_redirects = false;
        req.max_body_bytes = settings_.max_answer_bytes;
        // A JSON body takes precedence over form fields. The last branch gives a POST, PUT or
        // PATCH without fields a form content type; GET and DELETE without fields go out with
        // none.
        if (json_body) {
            req.body = *json_body;
            req.content_type = "application/json";
        } else if (!form.empty()) {
            req.form = http::Fields(form.begin(), form.end());
        } else if (method != "GET" && method != "DELETE") {
            req.content_type = "application/x-www-form-urlencoded";
        }
        http::Response r;
        try {
            // Counted before the call, so attempts that fail without an answer are included.
            ++requests_sent_;
            r = http::perform(req);
        } catch (const http::Failure& f) {
            raise_no_answer(f, what);
        }
        // Done for answers of every status and ahead of the retry branches, so the next
        // wait_for_rate_limit() already knows about this one.
        note_rate_limit(r.header("x-ratelimit-remaining"), r.header("x-ratelimit-reset"));
        if (r.status == 401 && !renewed) {
            renewed = true;
            // Passing the refused token lets access_token() tell a token that is still current,
            // and must be renewed, from one that another thread has replaced.
            token = access_token(token);
            continue;
        }
        if (r.status == 429 && !retried_429) {
            retried_429 = true;
            // One second is the fallback. Retry-After may hold a date instead of seconds;
            // std::stod then throws, the empty catch swallows it and wait_s keeps its value.
            double wait_s = 1;
            try {
                std::string ra = r.header("retry-after");
                if (ra.empty()) ra = r.header("x-ratelimit-reset");
                if (!ra.empty()) wait_s = std::stod(ra);
            } catch (...) {
            }
            // If the answer also set a resume time, the two waits overlap instead of adding up,
            // because that time is a fixed point: with 5 s here and 10 s there, about 5 s remain
            // for wait_for_rate_limit().
            std::this_thread::sleep_for(bounded_wait(wait_s, settings_.max_rate_wait));
            continue;
        }
        Answer a;
        a.status = r.status;
        a.reason = r.reason.empty() ? standard_reason(r.status) : r.reason;
        // Callers that do not ask for this get NotFound for a redirect, through raise_status.
        if (r.status >= 300 && r.status < 400 && allow_redirect_answer) {
            a.location = r.header("location");
            return a;
        }
        if (r.status < 200 || r.status >= 300) raise_status(r.status, r.reason, r, what);
        // The API's own error list in a success answer is a failure.
        std::string_view head(r.body);
        while (!head.empty() && std::isspace(static_cast<unsigned char>(head.front()))) head.remove_prefix(1);
        // rfind with position 0 is a starts-with test. It limits the extra parse to answers
        // wrapped in "json", so ordinary listings are not parsed twice. The result is discarded;
        // parse_page is called for the failure it throws, which is thrown again with the status
        // and request added.
        if (head.rfind("{\"json\"", 0) == 0) {
            try {
                parse_page(r.body);
            } catch (const ApiError& e) {
                throw ApiError(r.status, e.reason(), what + ": " + e.what());
            } catch (const BadJson& e) {
                throw BadJson(r.status, a.reason, what + ": " + e.what());
            }
        }
        a.body = std::move(r.body);
        return a;
    }
}

std::string Session::request_raw(std::string_view method, std::string_view path, const Params& query,
                                  const Params& form) {
    Answer a = send(method, path, query, form);
    // Checks the text but returns it unchanged, so callers get the service's JSON as sent, or a
    // blank body when there was nothing to tell.
    require_json(a, std::string(method) + " " + std::string(path));
    return std::move(a.body);
}

namespace {
// Parses an answer; a failure to read it carries the answer's status and reason.
Page parse_answer(const Session::Answer& a, const std::string& what) {
    // Only BadJson is given the context here; other failures raised by the parser pass through as
    // they are.
    try {
        return parse_page(a.body);
    } catch (const BadJson& e) {
        throw BadJson(a.status, a.reason, what + ": " + e.what());
    }
}
}  // namespace

std::vector<ThingPtr> Session::get(std::string_view path, const Params& query) {
    // Drops the page's cursor, so the result is one page at most. Listing is the way to reach the
    // later ones.
    return get_page(path, query).items;
}

std::vector<ThingPtr> Session::post(std::string_view path, const Params& form) {
    Params f = form;
    // api_type=json makes Reddit wrap its answer in "json" with an error list, the form send()
    // looks for. A caller that already passes the field, as reply() does, does not get it twice.
    if (std::none_of(f.begin(), f.end(), [](const auto& kv) { return kv.first == "api_type"; }))
        f.emplace_back("api_type", "json");
    Answer a = send("POST", path, {}, f);
    if (blank(a.body)) return {};  // done, nothing to tell (204)
    return parse_answer(a, "POST " + std::string(path)).items;
}

Page Session::get_page(std::string_view path, const Params& query) {
    return parse_answer(send("GET", path, query, {}), "GET " + std::string(path));
}

// ---------------------------------------------------------------- the user

std::shared_ptr<const Redditor> Session::me() {
    {
        // The lock covers the look at the cache, not the request below. Two threads may therefore
        // both ask the service the first time, which costs a request but blocks nobody.
        std::lock_guard<std::mutex> lock(me_mutex_);
        if (me_) return me_;
    }
    std::string body = get_raw("/api/v1/me");
    // The answer is the redditor's data without a kind wrapper.
    auto items = parse_things("{\"kind\":\"t2\",\"data\":" + body + "}");
    // Nothing is cached on failure, so a later call asks again.
    auto r = items.empty() ? nullptr : as<Redditor>(items.front());
    if (!r || r->name.empty()) throw UnexpectedResponse(200, "", "the signed-in user's answer holds no name");
    std::lock_guard<std::mutex> lock(me_mutex_);
    // The first result stored wins; a thread that comes second drops its own and returns the
    // shared one, so all callers hold the same object.
    if (!me_) me_ = r;
    return me_;
}

std::string Session::preferences() { return get_raw("/api/v1/me/prefs"); }

std::string Session::update_preferences(const std::string& json) {
    // The JSON text is passed on unchecked as the PATCH body. send() borrows the pointer for the
    // duration of the call.
    Answer a = send("PATCH", "/api/v1/me/prefs", {}, {}, &json);
    require_json(a, "PATCH /api/v1/me/prefs");
    return std::move(a.body);
}

int Session::unread_count() {
    int n = 0;
    // Walks the whole unread listing, with a request for every page of up to 100 messages, so it
    // is slow for a full inbox. inbox() adds mark=false, which keeps the counted messages unread.
    Listing l = inbox("unread", std::nullopt);
    while (l.next()) ++n;
    return n;
}

// ---------------------------------------------------------------- lazy items

namespace {
// Returns the first item of type T and passes over other kinds. An empty list, or one without a T,
// becomes NotFound even though the HTTP request itself succeeded.
template <class T>
std::shared_ptr<const T> first_of(const std::vector<ThingPtr>& items, const std::string& what) {
    for (const auto& t : items)
        if (auto p = as<T>(t)) return p;
    throw NotFound(404, "Not Found", what + " was not found");
}
}  // namespace

std::vector<ThingPtr> Session::info(const std::vector<std::string>& fullnames) {
    std::vector<ThingPtr> out;
    // The ids go out in batches of 100: 250 names take three requests of 100, 100 and 50, and an
    // empty list takes none. A failure in a later batch throws away the items of the earlier ones.
    for (size_t i = 0; i < fullnames.size(); i += 100) {
        std::string ids;
        for (size_t j = i; j < std::min(fullnames.size(), i + 100); ++j) {
            if (!ids.empty()) ids += ',';
            ids += fullnames[j];
        }
        auto items = get("/api/info", {{"id", ids}});
        out.insert(out.end(), items.begin(), items.end());
    }
    return out;
}

Lazy<Submission> Session::submission(std::string id) {
    // The loader keeps a weak pointer, so an unused lazy item does not prolong the session's life;
    // loading after the session has gone throws instead. Nothing is requested here. The id is
    // bare, as the loader puts "t3_" in front. The lazy items below follow the same pattern.
    std::weak_ptr<Session> w = weak_from_this();
    std::string key = id;
    return Lazy<Submission>(std::move(key), [w, id]() {
        auto s = w.lock();
        if (!s) throw RequestFailed(0, "", "the session has ended");
        return first_of<Submission>(s->info({"t3_" + id}), "the post " + id);
    });
}

Lazy<Comment> Session::comment(std::string id) {
    std::weak_ptr<Session> w = weak_from_this();
    std::string key = id;
    return Lazy<Comment>(std::move(key), [w, id]() {
        auto s = w.lock();
        if (!s) throw RequestFailed(0, "", "the session has ended");
        // "t1_" marks a comment's fullname, so `id` must come without it.
        return first_of<Comment>(s->info({"t1_" + id}), "the comment " + id);
    });
}

Lazy<Redditor> Session::redditor(std::string name) {
    std::weak_ptr<Session> w = weak_from_this();
    std::string key = name;
    return Lazy<Redditor>(std::move(key), [w, name]() {
        auto s = w.lock();
        if (!s) throw RequestFailed(0, "", "the session has ended");
        // The name is escaped for the path, while the Lazy's key and the error text keep it as
        // given.
        return first_of<Redditor>(s->get("/user/" + enc(name) + "/about"), "the redditor " + name);
    });
}

Lazy<Subreddit> Session::subreddit(std::string name) {
    std::weak_ptr<Session> w = weak_from_this();
    std::string key = name;
    return Lazy<Subreddit>(std::move(key), [w, name]() {
        auto s = w.lock();
        if (!s) throw RequestFailed(0, "", "the session has ended");
        return first_of<Subreddit>(s->get("/r/" + enc(name) + "/about"), "the subreddit " + name);
    });
}

Lazy<LiveThread> Session::live_thread(std::string id) {
    std::weak_ptr<Session> w = weak_from_this();
    std::string key = id;
    return Lazy<LiveThread>(std::move(key), [w, id]() {
        auto s = w.lock();
        if (!s) throw RequestFailed(0, "", "the session has ended");
        return first_of<LiveThread>(s->get("/live/" + enc(id) + "/about"), "the live thread " + id);
    });
}

Lazy<Multireddit> Session::multireddit(std::string owner, std::string name) {
    std::weak_ptr<Session> w = weak_from_this();
    // A multireddit's name is unique only within its owner, so the key needs both.
    std::string key = owner + "/" + name;
    return Lazy<Multireddit>(std::move(key), [w, owner, name]() {
        auto s = w.lock();
        if (!s) throw RequestFailed(0, "", "the session has ended");
        return s->get_multireddit(owner, name);
    });
}

// ---------------------------------------------------------------- listings

Listing::Listing(std::shared_ptr<Session> session, std::string path, Params params,
                 std::optional<std::size_t> limit)
    : session_(std::move(session)), path_(std::move(path)), params_(std::move(params)), limit_(limit) {}

void Listing::fetch_page() {
    Params q = params_;
    std::size_t want = 100;
    // A limit of 250 asks for 100, 100 and then 50. The subtraction cannot wrap around because
    // next() returns before getting here once yielded_ has reached the limit.
    if (limit_) want = std::min<std::size_t>(100, *limit_ - yielded_);
    q.emplace_back("limit", std::to_string(want));
    if (!after_.empty()) q.emplace_back("after", after_);
    // Members are changed after this call, so if it throws the listing stands where it was and the
    // next next() asks for the same page again.
    Page page = session_->get_page(path_, q);
    // Kept to notice a cursor that does not move on; following it would load the same page for
    // ever.
    std::string previous = after_;
    page_ = std::move(page.items);
    pos_ = 0;
    after_ = page.after;
    started_ = true;
    // No further page, or the service repeats itself: stop here.
    if (after_.empty() || after_ == previous || page_.empty()) exhausted_ = true;
}

ThingPtr Listing::next() {
    // A null result means the end. Further calls keep returning null without sending requests,
    // because either this test or exhausted_ holds from then on.
    if (limit_ && yielded_ >= *limit_) return nullptr;
    while (pos_ >= page_.size()) {
        if (exhausted_) return nullptr;
        fetch_page();
        if (page_.empty()) return nullptr;
    }
    ++yielded_;
    return page_[pos_++];
}

std::vector<ThingPtr> Listing::all() {
    // Without a limit this loads every page the service offers before it returns.
    std::vector<ThingPtr> out;
    while (auto t = next()) out.push_back(std::move(t));
    return out;
}

Listing Session::listing(std::string path, Params params, std::optional<std::size_t> limit) {
    // The listing shares ownership of the session, unlike the lazy items, so it can go on paging
    // after the caller has let the session go.
    return Listing(shared_from_this(), std::move(path), std::move(params), limit);
}

Listing Session::front_page(const Sort& sort, std::optional<std::size_t> limit) {
    Params p;
    // False because the sort is already the last piece of the path; only the time filter may still
    // be needed.
    add_sort(p, sort, false);
    return listing("/" + enc(sort.method), p, limit);
}

Listing Session::subreddit_listing(const std::string& name, const Sort& sort, std::optional<std::size_t> limit) {
    Params p;
    add_sort(p, sort, false);
    return listing("/r/" + enc(name) + "/" + enc(sort.method), p, limit);
}

Listing Session::redditor_submissions(const std::string& name, const Sort& sort,
                                      std::optional<std::size_t> limit) {
    Params p;
    // True because this path has no place for the sort.
    add_sort(p, sort, true);
    return listing("/user/" + enc(name) + "/submitted", p, limit);
}

Listing Session::redditor_comments(const std::string& name, const Sort& sort, std::optional<std::size_t> limit) {
    Params p;
    add_sort(p, sort, true);
    return listing("/user/" + enc(name) + "/comments", p, limit);
}

Listing Session::user_listing(const std::string& which, std::optional<std::size_t> limit, const Sort* sort) {
    Params p;
    if (sort) add_sort(p, *sort, true);
    // The first use may send an extra request, as me() has to learn the user's name for the path.
    return listing("/user/" + enc(me()->name) + "/" + enc(which), p, limit);
}

Listing Session::multireddit_listing(const std::string& owner, const std::string& name, const Sort& sort,
                                     std::optional<std::size_t> limit) {
    Params p;
    add_sort(p, sort, false);
    return listing("/user/" + enc(owner) + "/m/" + enc(name) + "/" + enc(sort.method), p, limit);
}

Listing Session::search(const std::string& subreddit, const std::string& query, const Sort& sort,
                        std::optional<std::size_t> limit) {
    Params p{{"q", query}};
    add_sort(p, sort, true);
    if (!subreddit.empty()) {
        // Without this field Reddit searches the whole site, even on a subreddit's own search
        // path.
        p.emplace_back("restrict_sr", "on");
        return listing("/r/" + enc(subreddit) + "/search", p, limit);
    }
    return listing("/search", p, limit);
}

Listing Session::inbox(const std::string& which, std::optional<std::size_t> limit) {
    Params p;
    // Keeps Reddit from marking the messages as read merely because they were listed.
    if (which == "unread") p.emplace_back("mark", "false");
    return listing("/message/" + enc(which), p, limit);
}

Listing Session::live_updates(const std::string& thread_id, std::optional<std::size_t> limit) {
    return listing("/live/" + enc(thread_id), {}, limit);
}

std::shared_ptr<const Submission> Session::sticky(const std::string& subreddit, int number) {
    // The final true lets a redirect come back as an answer, since its location is what names the
    // post.
    Answer a = send("GET", "/r/" + enc(subreddit) + "/about/sticky", {{"num", std::to_string(number)}}, {},
                    nullptr, true);
    // A 3xx without a location also enters this branch and ends in the UnexpectedResponse below,
    // rather than being parsed as JSON.
    if (!a.location.empty() || (a.status >= 300 && a.status < 400)) {
        // The answer points at the post's page: ".../comments/<id>/<title>/".
        auto pos = a.location.find("/comments/");
        if (pos == std::string::npos)
            throw UnexpectedResponse(a.status, a.reason, "the pinned post's address holds no post id");
        // 10 is the length of "/comments/". From "/r/x/comments/abc12/hello/" this leaves
        // "abc12/hello/", and the next line cuts it to "abc12"; without a closing separator the
        // whole rest is the id.
        std::string id = a.location.substr(pos + 10);
        id = id.substr(0, id.find_first_of("/?#"));
        return first_of<Submission>(info({"t3_" + id}), "the pinned post");
    }
    auto items = parse_things(a.body);
    return first_of<Submission>(items, "the pinned post");
}

// ---------------------------------------------------------------- streams

Stream::Stream(Fetch fetch, std::optional<int> pause_after, bool skip_existing, std::chrono::milliseconds max_wait)
    : fetch_(std::move(fetch)), pause_after_(pause_after), skip_existing_(skip_existing), max_wait_(max_wait) {}

// Tests and records in one step: a key that is new is stored and reported as unseen. The set
// answers lookups and the queue remembers the order, so both must change together. Key number 302
// pushes out the oldest one.
bool Stream::seen(const std::string& key) {
    if (seen_set_.count(key)) return true;
    seen_set_.insert(key);
    seen_order_.push_back(key);
    // Bounded: the listing never brings back items older than a few pages.
    constexpr std::size_t kMaxSeen = 301;
    while (seen_order_.size() > kMaxSeen) {
        seen_set_.erase(seen_order_.front());
        seen_order_.pop_front();
    }
    return false;
}

namespace {
// The key serves two purposes, recognising repeats in seen() and acting as the `before` cursor of
// the next poll. A live update without a name falls back to its id, and other kinds to their JSON
// "name" or else their raw text.
std::string key_of(const ThingPtr& t) {
    switch (t->kind) {
    case Kind::Submission: return static_cast<const Submission&>(*t).name;
    case Kind::Comment: return static_cast<const Comment&>(*t).name;
    case Kind::Message: return static_cast<const Message&>(*t).name;
    case Kind::LiveUpdate: {
        auto& u = static_cast<const LiveUpdate&>(*t);
        return u.name.empty() ? u.id : u.name;
    }
    default: return t->json_string("name").value_or(t->raw);
    }
}
}  // namespace

void Stream::poll() {
    std::size_t limit = 100;
    if (before_.empty()) {
        // Vary the page size so a caching layer never answers with a stale page.
        limit -= without_before_;
        // The counter runs from 0 to 29, so successive polls without a cursor ask for 100, 99 and
        // so on down to 71 items, then 100 again.
        without_before_ = (without_before_ + 1) % 30;
    }
    // If this throws, before_ and skip_existing_ are unchanged, so a later next() repeats the poll
    // without losing items.
    std::vector<ThingPtr> items = fetch_(limit, before_);
    bool found = false;
    std::string newest;
    // Listings come newest first; walking backwards hands items out oldest first and leaves the
    // newest unseen key in `newest`. With c, b, a fetched and a already seen, b and c are queued
    // and `newest` is c.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        std::string key = key_of(*it);
        if (seen(key)) continue;
        found = true;
        newest = key;
        // Skipped items have been recorded by seen() all the same, so they do not turn up as new
        // in the next poll.
        if (!skip_existing_) ready_.push_back(*it);
    }
    // A poll without new items clears the cursor, and the next one reads from the top of the
    // listing with seen() filtering repeats. A cursor on an item that has since left the listing
    // thus cannot hold up the stream for good.
    before_ = newest;
    skip_existing_ = false;
    // A negative pause_after hands control back after every poll and skips the back-off, which
    // leaves the pacing to the caller.
    if (pause_after_ && *pause_after_ < 0) {
        marker_due_ = true;
    } else if (found) {
        backoff_s_ = 1;
        polls_without_new_ = 0;
    } else {
        ++polls_without_new_;
        // With pause_after 0 the first empty poll sets the marker; with 2 the third empty poll in
        // a row does. That poll does not sleep.
        if (pause_after_ && polls_without_new_ > *pause_after_) {
            backoff_s_ = 1;
            polls_without_new_ = 0;
            marker_due_ = true;
        } else {
            // Exponential back-off with a little jitter, bounded.
            thread_local std::mt19937 rng{std::random_device{}()};
            // The spread is a sixteenth of the delay, centred on it: a delay of 16 s becomes 15.5
            // to 16.5 s.
            double jitter = backoff_s_ / 16.0;
            double wait = backoff_s_ + std::uniform_real_distribution<double>(-jitter / 2, jitter / 2)(rng);
            double max_s = std::chrono::duration<double>(max_wait_).count();
            // The delay doubles from 1 to 2, 4, 8 and so on up to max_wait_. The floor of 1
            // applies to the stored delay alone; the actual wait is still cut to max_wait_ on the
            // next line.
            backoff_s_ = std::min(backoff_s_ * 2, std::max(1.0, max_s));
            wait = std::min(wait, max_s);
            auto until = Clock::now() + std::chrono::milliseconds(static_cast<long long>(wait * 1000));
            // Sleeps in slices of at most 100 ms so that a cancellation is noticed quickly even
            // during a long wait.
            while (!cancelled_ && Clock::now() < until)
                std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(100)));
        }
    }
}

ThingPtr Stream::next() {
    for (;;) {
        // The order of the checks matters: queued items go first, so a pause marker follows the
        // items of its own poll, and items already fetched are still delivered after a cancel. A
        // null result means either a pause or a cancelled stream.
        if (!ready_.empty()) {
            ThingPtr t = ready_.front();
            ready_.pop_front();
            return t;
        }
        if (marker_due_) {
            marker_due_ = false;
            return nullptr;
        }
        if (cancelled_) return nullptr;
        poll();
    }
}

namespace {
Stream::Fetch listing_fetch(std::shared_ptr<Session> s, std::string path, Params params) {
    // The lambda holds its own copies and a shared pointer, so the session lives at least as long
    // as the stream. Each call starts a new listing, as a Listing pages towards older items while
    // the stream looks for newer ones.
    return [s, path, params](std::size_t limit, const std::string& before) {
        Params q = params;
        if (!before.empty()) q.emplace_back("before", before);
        return s->listing(path, q, limit).all();
    };
}
}  // namespace

std::unique_ptr<Stream> Session::subreddit_stream(const std::string& name, std::optional<int> pause_after,
                                                  bool skip_existing) {
    // Uses the "new" sort because poll() depends on newest-first order.
    return std::make_unique<Stream>(listing_fetch(shared_from_this(), "/r/" + enc(name) + "/new", {}), pause_after,
                                    skip_existing, settings_.max_stream_wait);
}

std::unique_ptr<Stream> Session::multireddit_stream(const std::string& owner, const std::string& name,
                                                    std::optional<int> pause_after, bool skip_existing) {
    return std::make_unique<Stream>(
        listing_fetch(shared_from_this(), "/user/" + enc(owner) + "/m/" + enc(name) + "/new", {}), pause_after,
        skip_existing, settings_.max_stream_wait);
}

std::unique_ptr<Stream> Session::inbox_stream(std::optional<int> pause_after, bool skip_existing) {
    // mark=false leaves the messages unread, so reading the stream does not change the inbox.
    return std::make_unique<Stream>(listing_fetch(shared_from_this(), "/message/unread", {{"mark", "false"}}),
                                    pause_after, skip_existing, settings_.max_stream_wait);
}

std::unique_ptr<Stream> Session::live_stream(const std::string& thread_id, std::optional<int> pause_after,
                                             bool skip_existing) {
    auto s = shared_from_this();
    std::string path = "/live/" + enc(thread_id);
    Stream::Fetch f = [s, path, thread_id](std::size_t limit, const std::string& before) {
        Params q;
        if (!before.empty()) q.emplace_back("before", before);
        auto items = s->listing(path, q, limit).all();
        for (auto& t : items) {
            if (t->kind != Kind::LiveUpdate) continue;
            // The parsed item is read-only, so the thread's id is set on a copy that then takes
            // its place in the list. Items of other kinds pass through untouched.
            auto copy = std::make_shared<LiveUpdate>(static_cast<const LiveUpdate&>(*t));
            copy->thread_id = thread_id;
            t = copy;
        }
        return items;
    };
    return std::make_unique<Stream>(std::move(f), pause_after, skip_existing, settings_.max_stream_wait);
}

// ---------------------------------------------------------------- comments

SubmissionWithComments Session::comments(const std::string& submission_id, const std::string& sort, int limit) {
    Params q;
    // An empty sort and a limit of zero or less are left out, which leaves both choices to the
    // service.
    if (!sort.empty()) q.emplace_back("sort", sort);
    if (limit > 0) q.emplace_back("limit", std::to_string(limit));
    // Parsed at once, which checks the answer as a whole.
    return parse_submission_with_comments(send("GET", "/comments/" + enc(submission_id), q, {}).body);
}

namespace {

// Deep copy of a comment subtree into fresh objects that the caller may
// still change (nobody else holds them yet).
std::shared_ptr<Comment> copy_tree(const Comment& c) {
    // Copying a Comment copies its list of reply pointers, not the replies, so each comment below
    // is copied in turn. Placeholders for more comments stay shared, as they are not modified.
    auto copy = std::make_shared<Comment>(c);
    for (auto& r : copy->replies)
        if (r->kind == Kind::Comment) r = copy_tree(static_cast<const Comment&>(*r));
    return copy;
}

}  // namespace

MoreResult Session::more_comments(const std::string& link_fullname, const MoreComments& more,
                                  const std::string& sort) {
    // `top` receives the items whose parent is outside this answer, for the caller to attach;
    // `items` receives everything as a flat list.
    MoreResult result;
    std::string link_id = id_of_fullname(link_fullname);
    if (more.is_continue_thread()) {
        // "Continue this thread": the parent comment's page holds the replies.
        Params q;
        if (!sort.empty()) q.emplace_back("sort", sort);
        // The underscore in the path fills the place of the post's title.
        auto page = parse_submission_with_comments(
            send("GET", "/comments/" + enc(link_id) + "/_/" + enc(id_of_fullname(more.parent_id)), q, {}).body);
        for (const auto& t : page.comments) {
            auto c = as<Comment>(t);
            // Only the parent's replies are wanted, as the parent itself is already in the
            // caller's tree. If the page does not have it at top level, the result is empty.
            if (!c || c->name != more.parent_id) continue;
            result.top = c->replies;
            break;
        }
        // Flatten, parents before their replies.
        std::vector<ThingPtr> stack(result.top.rbegin(), result.top.rend());
        // Children are pushed in reverse so that they pop in display order. For A with replies B
        // and C, followed by D, the result is A, B, C, D.
        while (!stack.empty()) {
            ThingPtr t = stack.back();
            stack.pop_back();
            result.items.push_back(t);
            if (auto c = as<Comment>(t)) stack.insert(stack.end(), c->replies.rbegin(), c->replies.rend());
        }
        return result;
    }
    // The API takes at most 100 ids at a time.
    std::vector<ThingPtr> flat;
    for (size_t i = 0; i < more.children.size(); i += 100) {
        std::string ids;
        for (size_t j = i; j < std::min(more.children.size(), i + 100); ++j) {
            if (!ids.empty()) ids += ',';
            ids += more.children[j];
        }
        // link_id takes the post's full name with its "t3_" prefix here, while the path used above
        // takes the bare id.
        Params form{{"api_type", "json"}, {"children", ids}, {"link_id", link_fullname}};
        if (!sort.empty()) form.emplace_back("sort", sort);
        auto items = post("/api/morechildren", form);
        flat.insert(flat.end(), items.begin(), items.end());
    }
    // Nest the flat answer: an item whose parent came in the same answer
    // becomes that parent's reply.
    std::vector<std::shared_ptr<Thing>> mutable_items;
    std::unordered_map<std::string, std::shared_ptr<Comment>> by_name;
    // This first pass makes copies that can take replies and registers all of them by name.
    // Nesting needs a second pass because a reply may come before its parent in the answer. Other
    // items are not changed, so they are cast and not copied.
    for (const auto& t : flat) {
        if (auto c = as<Comment>(t)) {
            auto copy = std::make_shared<Comment>(*c);
            by_name.emplace(copy->name, copy);
            mutable_items.push_back(copy);
        } else {
            mutable_items.push_back(std::const_pointer_cast<Thing>(t));
        }
    }
    for (const auto& t : mutable_items) {
        std::string parent;
        if (t->kind == Kind::Comment) {
            parent = static_cast<Comment&>(*t).parent_id;
        } else if (t->kind == Kind::More) {
            parent = static_cast<MoreComments&>(*t).parent_id;
        }
        auto it = by_name.find(parent);
        // For b with parent a and c with parent b, where a is not in the answer, b goes to `top`
        // and c under b. The pointer test keeps an item that names itself as its parent from being
        // hung beneath itself, which would make an endless, self-owning loop.
        if (it != by_name.end() && it->second.get() != t.get()) {
            bool already = std::any_of(it->second->replies.begin(), it->second->replies.end(),
                                       [&](const ThingPtr& r) { return r.get() == t.get(); });
            if (!already) it->second->replies.push_back(t);
        } else {
            result.top.push_back(t);
        }
        result.items.push_back(t);
    }
    return result;
}

std::vector<ThingPtr> Session::replace_more(const std::string& link_fullname, const std::vector<ThingPtr>& forest,
                                            const std::string& sort, std::optional<std::size_t> limit,
                                            std::int64_t threshold) {
    // Work on a private copy: the given forest may be shown by other threads.
    std::vector<ThingPtr> top;
    std::unordered_map<std::string, std::shared_ptr<Comment>> by_name;
    // `where` points at the list holding the placeholder, which is `top` or some comment's
    // replies. Comments live on the heap behind shared pointers, so that address stays valid while
    // lists grow; a pointer to an element would not.
    struct Pending {
        std::shared_ptr<const MoreComments> more;
        std::vector<ThingPtr>* where;
        std::size_t order;
    };
    std::vector<Pending> heap;
    std::size_t order = 0;
    // Puts the largest count on top of the heap, so a limit is spent where it reveals the most.
    // With counts 5, 40 and 40, the 40 registered first is taken first.
    auto cmp = [](const Pending& a, const Pending& b) {
        if (a.more->count != b.more->count) return a.more->count < b.more->count;
        return a.order > b.order;  // earlier first among equals
    };
    // Registers a subtree held in `where`; copies comments so they can take replies.
    std::function<void(std::vector<ThingPtr>&)> adopt = [&](std::vector<ThingPtr>& where) {
        for (auto& t : where) {
            if (t->kind == Kind::Comment) {
                // Casting away const is permissible because adopt is given only comments that
                // copy_tree has just made.
                auto c = std::const_pointer_cast<Comment>(std::static_pointer_cast<const Comment>(t));
                by_name.emplace(c->name, c);
                adopt(c->replies);
            } else if (auto m = as<MoreComments>(t)) {
                heap.push_back({m, &where, order++});
                std::push_heap(heap.begin(), heap.end(), cmp);
            }
        }
    };
    for (const auto& t : forest) {
        if (auto c = as<Comment>(t)) top.push_back(copy_tree(*c));
        else top.push_back(t);
    }
    adopt(top);

    std::size_t done = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), cmp);
        Pending p = heap.back();
        heap.pop_back();
        // Skipped placeholders go on being popped until the heap is empty, without requests. The
        // limit counts placeholders and not requests: one with 250 children takes three posts but
        // adds one to `done`.
        if ((limit && done >= *limit) || p.more->count < threshold) continue;  // stays in the tree
        // A failure here leaves the whole function and the partly filled copy is lost; the
        // caller's forest is untouched.
        MoreResult r = more_comments(link_fullname, *p.more, sort);
        ++done;
        // The placeholder is removed from its list below once its replacement has arrived; p.more
        // keeps it alive beyond that for the pointer comparison.
        auto& where = *p.where;
        where.erase(std::remove_if(where.begin(), where.end(), [&](const ThingPtr& t) { return t.get() == p.more.get(); }),
                    where.end());
        std::vector<ThingPtr> fresh;
        for (const auto& t : r.top) {
            // Items stay where the placeholder was unless they are comments with a known parent:
            // replies to the post go to the top level, and replies to a comment in the tree go
            // under that comment.
            std::vector<ThingPtr>* target = &where;
            if (t->kind == Kind::Comment) {
                auto c = std::static_pointer_cast<const Comment>(t);
                if (by_name.count(c->name)) continue;  // already in the tree: never twice
                if (c->parent_id == link_fullname) target = &top;
                else if (auto it = by_name.find(c->parent_id); it != by_name.end()) target = &it->second->replies;
            }
            ThingPtr item = t;
            if (t->kind == Kind::Comment) item = copy_tree(static_cast<const Comment&>(*t));
            target->push_back(item);
            // Register the new subtree (adopt walks the vector given, so use the stored element).
            std::vector<ThingPtr>& holder = *target;
            std::size_t idx = holder.size() - 1;
            if (item->kind == Kind::Comment) {
                auto c = std::const_pointer_cast<Comment>(std::static_pointer_cast<const Comment>(holder[idx]));
                // Registered before pruning, so a reply with this same name further down is
                // dropped as a repeat.
                by_name.emplace(c->name, c);
                // Drop replies already in the tree before adopting the rest.
                std::function<void(Comment&)> prune = [&](Comment& node) {
                    node.replies.erase(std::remove_if(node.replies.begin(), node.replies.end(),
                                                      [&](const ThingPtr& x) {
                                                          return x->kind == Kind::Comment &&
                                                                 by_name.count(static_cast<const Comment&>(*x).name);
                                                      }),
                                       node.replies.end());
                    for (auto& x : node.replies)
                        if (x->kind == Kind::Comment)
                            prune(*std::const_pointer_cast<Comment>(std::static_pointer_cast<const Comment>(x)));
                };
                // Must run before adopt, which registers the names of the replies: in the other
                // order prune would find every reply already known and remove them all.
                prune(*c);
                adopt(c->replies);
            } else if (auto m = as<MoreComments>(item)) {
                // Placeholders that arrive with an answer compete with the waiting ones, under the
                // same limit and threshold.
                heap.push_back({m, target, order++});
                std::push_heap(heap.begin(), heap.end(), cmp);
            }
        }
    }
    return top;
}

// ---------------------------------------------------------------- actions

void Session::vote(const std::string& fullname, Vote direction) {
    // The enum's integer value is sent as it is, so Vote's values must be the ones the API expects
    // for "dir".
    post_raw("/api/vote", {{"id", fullname}, {"dir", std::to_string(static_cast<int>(direction))}});
}

// These four take a fullname with its kind prefix, such as "t3_abc12", and drop the text of the
// answer.
void Session::save(const std::string& fullname) { post_raw("/api/save", {{"id", fullname}}); }
void Session::unsave(const std::string& fullname) { post_raw("/api/unsave", {{"id", fullname}}); }
void Session::hide(const std::string& fullname) { post_raw("/api/hide", {{"id", fullname}}); }
void Session::unhide(const std::string& fullname) { post_raw("/api/unhide", {{"id", fullname}}); }

std::shared_ptr<const Comment> Session::reply(const std::string& parent_fullname, const std::string& text) {
    auto items = post("/api/comment", {{"thing_id", parent_fullname}, {"text", text}, {"api_type", "json"}});
    for (const auto& t : items)
        if (auto c = as<Comment>(t)) return c;
    // The comment may have been posted by the time this is thrown, so a caller that simply tries
    // again may post it twice.
    throw UnexpectedResponse(200, "", "the new comment was not in the answer");
}

void Session::mark_read(const std::vector<std::string>& fullnames) {
    // Goes out in batches of 25: 60 names take requests of 25, 25 and 10. If one fails, the
    // batches before it stay marked as read.
    for (size_t i = 0; i < fullnames.size(); i += 25) {
        std::string ids;
        for (size_t j = i; j < std::min(fullnames.size(), i + 25); ++j) {
            if (!ids.empty()) ids += ',';
            ids += fullnames[j];
        }
        post_raw("/api/read_message", {{"id", ids}});
    }
}

// ---------------------------------------------------------------- multireddits

std::vector<std::shared_ptr<const Multireddit>> Session::my_multireddits() {
    std::vector<std::shared_ptr<const Multireddit>> out;
    for (const auto& t : get("/api/multi/mine"))
        if (auto m = as<Multireddit>(t)) out.push_back(m);
    return out;
}

std::shared_ptr<const Multireddit> Session::get_multireddit(const std::string& owner, const std::string& name) {
    return first_of<Multireddit>(get("/api/multi/user/" + enc(owner) + "/m/" + enc(name)),
                                 "the multireddit " + name);
}

namespace {

// The model names the subreddit in JSON; the name is kept to characters
// valid in a subreddit name so it can never change the JSON around it.
std::string multireddit_model(const std::string& subreddit) {
    // A name such as a"b is refused with a local BadRequest, without asking the service. The cast
    // matters because std::isalnum is undefined for negative characters.
    for (char c : subreddit)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            throw BadRequest(400, "Bad Request", "not a subreddit name: " + subreddit);
    return "{\"name\":\"" + subreddit + "\"}";
}

}  // namespace

void Session::multireddit_add(const std::string& owner, const std::string& name, const std::string& subreddit) {
    // The model is built while the arguments are evaluated, so a bad subreddit name throws before
    // anything is sent.
    request_raw("PUT", "/api/multi/user/" + enc(owner) + "/m/" + enc(name) + "/r/" + enc(subreddit), {},
                {{"model", multireddit_model(subreddit)}});
}

void Session::multireddit_remove(const std::string& owner, const std::string& name, const std::string& subreddit) {
    // send() attaches form fields whatever the method is, so the model travels with this DELETE as
    // well.
    request_raw("DELETE", "/api/multi/user/" + enc(owner) + "/m/" + enc(name) + "/r/" + enc(subreddit), {},
                {{"model", multireddit_model(subreddit)}});
}

}  // namespace reddit
