/*
 * Turns a caught exception into text for the user and, with consent, into a report for the
 * developer. The exception chain is read level by level into Level records, describe() folds them
 * into a FailureInfo, and build_error_box() adds the table's message, sends the trace and words
 * the outcome before send_error2() shows the box. Text is scrubbed on the way, first of known
 * secrets and then of values in fields with sensitive names. The installed hooks and the
 * remembered secrets are shared state, each group under its own mutex.
 */
#include "core/errors_report.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <typeinfo>
#include <vector>

#include "core/ui_services.h"
#include "core/wxg.h"

namespace core {

using reddit::FailureKind;

const char* const kSentSentence =
    " I have sent the error to the developer. He says thanks from behind his cup of tea.";
const char* const kSendFailedSentence =
    " An additional error prevented me from letting the developer know about this.";
const char* const kReportsOffSentence =
    " This is usually an error the developer would like to know about, but as per your settings I have "
    "not told him. He probably appreciates not having to work.";
const char* const kNotReportableSentence =
    " The developer probably doesn't need to know about this, though feel free to let him know if it's "
    "troubling you!";

// The 15 in the type must match the rows: with fewer rows, the rest would be zero-filled and carry
// a null message. A kind without a row, such as ApiError, falls back to the default in
// error_message_for().
const std::array<ErrorRow, 15>& error_table() {
    static const std::array<ErrorRow, 15> rows = {{
        {FailureKind::BadJson, "Bad JSON response", true},
        {FailureKind::BadRequest, "Bad request.", true},
        {FailureKind::Forbidden, "forbidden.", false},
        {FailureKind::InsufficientScope, "Insufficient Scopes.", true},
        {FailureKind::InvalidToken, "Invalid token. Try logging out then in again.", false},
        {FailureKind::NotFound, "Not found. Has this been deleted?", false},
        {FailureKind::OAuth, "OAuth Exception. try reauthorising.", false},
        {FailureKind::ClientError, "something went wrong in the underlying medium.", true},
        {FailureKind::RequestFailed,
         "Something went wrong with the request. Are you actually, you know, connected to the internet?", false},
        {FailureKind::UnexpectedResponse,
         "I did not expect that response. Did you copy and paste everything correctly?", false},
        {FailureKind::ServerError, "Server error. Probably not my fault. I hope.", false},
        {FailureKind::TooLarge, "Something is too large!", false},
        {FailureKind::TooManyRequests, "There are too many things going on. Try again later.", false},
        {FailureKind::UriTooLong, "The URL is too long. Somehow.", true},
        {FailureKind::UnavailableForLegalReasons, "Unavailable for legal reasons.", false},
    }};
    return rows;
}

const std::array<const char*, 11>& error_titles() {
    static const std::array<const char*, 11> titles = {
        "Aw, Snap!", "Oops!", "Oh no!", "Uh oh.", "Curses, foiled again!", "Oh, what now!",
        "Another error?", "Check it out! an error!", "error!", "You broke it.",
        "Someone tell the developer to put down his tea.",
    };
    return titles;
}

namespace {


// __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
// "St13runtime_error" becomes "std::runtime_error"; a name it can't decode is returned as it was.
std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return (status == 0 && out) ? std::string(out.get()) : std::string(name);
}

// One level of a failure chain.
struct Level {
    // Empty for an exception that is not a reddit::Failure; status, reason and explanation then
    // keep their defaults too.
    std::optional<FailureKind> kind;
    std::string type_name;
    std::string what;
    int status = 0;
    std::string reason;
    std::string explanation;
    // Null at the end of the chain; otherwise it keeps the inner exception alive until
    // read_level() opens it.
    std::exception_ptr nested;
};

Level level_of(const std::exception& x) {
    Level lv;
    if (auto* f = dynamic_cast<const reddit::Failure*>(&x)) {
        lv.kind = f->kind();
        lv.type_name = reddit::kind_name(f->kind());
        lv.status = f->status();
        lv.reason = f->reason();
        lv.explanation = f->explanation();
    } else {
        // typeid on a reference to a polymorphic object gives the thrown type, not std::exception.
        lv.type_name = demangle(typeid(x).name());
    }
    lv.what = x.what();
    // std::throw_with_nested throws a type derived from both the original exception and
    // std::nested_exception, so this sideways cast finds the cause although std::exception knows
    // nothing of it.
    if (auto* n = dynamic_cast<const std::nested_exception*>(&x)) lv.nested = n->nested_ptr();
    return lv;
}

// An exception_ptr can't be inspected directly, so it is rethrown and caught here. Something
// thrown that is not a std::exception has no text to read and ends the chain; a null pointer gives
// "no failure" instead of reaching rethrow_exception, which must not get null.
Level read_level(std::exception_ptr e) {
    Level lv;
    if (!e) {
        lv.type_name = "no failure";
        return lv;
    }
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return level_of(x);
    } catch (...) {
        lv.type_name = "unknown failure";
    }
    return lv;
}

// Guards both hooks below. They are copied under the lock and called after it is released, so a
// slow hook blocks nobody and a hook may itself install another.
std::mutex g_hooks_lock;
ErrorReporter g_reporter;
RandomIndex g_random;

std::mutex g_secrets_lock;
std::vector<std::string> g_secrets;

// n must be at least 1, or the range 0 to n - 1 is empty. The result of an installed hook is
// clamped too: for 11 titles, a hook that returns 20 selects index 10.
int random_index(int n) {
    RandomIndex r;
    {
        std::lock_guard<std::mutex> l(g_hooks_lock);
        r = g_random;
    }
    int i;
    if (r) {
        i = r(n);
    } else {
        // The generator is shared by all threads and changes with each draw, so it needs a lock of
        // its own.
        static std::mutex m;
        static std::mt19937 gen{std::random_device{}()};
        std::lock_guard<std::mutex> l(m);
        i = std::uniform_int_distribution<int>(0, n - 1)(gen);
    }
    return std::clamp(i, 0, n - 1);
}

}  // namespace

namespace {

FailureInfo describe(const Level& top, const std::string& context) {
    FailureInfo info;
    info.kind = top.kind;
    info.type_name = top.type_name;
    // An answer of the service carries its reason and status, and its own
    // words on why it refused when it gave some ("SUBREDDIT_NOEXIST: that
    // subreddit doesn't exist" tells the user far more than "Bad Request").
    // The API's own error list (a 2xx answer) and failures without an
    // answer carry their message instead.
    const bool api_list = top.kind && *top.kind == FailureKind::ApiError;
    // For a 404 with reason "Not Found" the box later reads "Not found. Has this been deleted? Not
    // Found(404)". An explanation follows in brackets; without one, message stays empty and what()
    // shows up only in the trace.
    if (top.kind && !api_list && top.status > 0 && !top.reason.empty()) {
        info.has_response = true;
        info.reason = scrub_secrets(top.reason);
        info.status = top.status;
        if (!top.explanation.empty()) info.message = scrub_secrets(top.explanation);
    } else if (!top.what.empty()) {
        info.message = scrub_secrets(top.what);
    }

    std::string trace = "Traceback (Quelmo For Reddit " + g.version + "):\n";
    if (!context.empty()) trace += "  while: " + context + "\n";
    Level lv = top;
    // Prints the top failure and then each cause, outermost first. The limit of 16 levels bounds
    // the trace for a very long chain.
    for (int depth = 0; depth < 16; ++depth) {
        trace += (depth == 0 ? "" : "caused by: ") + lv.type_name;
        if (!lv.what.empty()) trace += ": " + lv.what;
        trace += "\n";
        if (lv.kind && lv.status > 0) trace += "  HTTP " + std::to_string(lv.status) + " " + lv.reason + "\n";
        if (!lv.explanation.empty()) trace += "  explanation: " + lv.explanation + "\n";
        if (!lv.nested) break;
        lv = read_level(lv.nested);
    }
    // Scrubbed as one text after assembly, so the caller's context and the messages of the inner
    // causes are covered as well.
    info.trace = scrub_secrets(trace);
    return info;
}

}  // namespace

FailureInfo describe_failure(std::exception_ptr error, const std::string& context) {
    return describe(read_level(error), context);
}

// Reads the object in place without a rethrow; nested causes are still followed through their
// exception_ptr.
FailureInfo describe_failure(const std::exception& error, const std::string& context) {
    return describe(level_of(error), context);
}

std::string failure_trace(std::exception_ptr error, const std::string& context) {
    return describe_failure(error, context).trace;
}

std::pair<std::string, bool> error_message_for(const std::optional<FailureKind>& kind) {
    // The default reports: a failure with no kind, or with a kind the table lacks, is one the
    // developer has not foreseen.
    std::pair<std::string, bool> out{"Unknown", true};
    if (!kind) return out;
    for (const auto& row : error_table())
        if (row.kind == *kind) out = {row.message, row.report};
    return out;
}

// The report goes out before the text is complete, because the closing sentence depends on its
// outcome. The caller therefore waits for the reporter before any box appears.
ErrorBox build_error_box(const FailureInfo& failure, const std::string& msg) {
    auto [text, report] = error_message_for(failure.kind);
    if (failure.has_response)
        text += " " + failure.reason + "(" + std::to_string(failure.status) + ")";
    if (failure.message) text += "(" + *failure.message + ")";

    ErrorBox box;
    const auto& titles = error_titles();
    box.title = titles[static_cast<std::size_t>(random_index(static_cast<int>(titles.size())))];

    if (report && reports_allowed()) {
        box.report_attempted = true;
        try {
            // The caller's msg is not sent separately; send_error2() has already put it into the
            // trace as the context.
            send_error(failure.trace);
            box.report_sent = true;
            text += kSentSentence;
        } catch (...) {
            // Whatever the reporter throws ends here, as does the error for a missing reporter, so
            // a failed report can't hide the failure the user is to be told about.
            text += kSendFailedSentence;
        }
    } else if (report) {
        text += kReportsOffSentence;
    } else {
        text += kNotReportableSentence;
    }
    // The caller's sentence may quote what the user typed: it is scrubbed
    // like the rest, so no secret reaches the screen or the speech.
    box.message = scrub_secrets(msg + " Extra information: " + text);
    return box;
}

// msg is used twice: as the "while:" line of the trace and as the opening sentence of the box.
void send_error2(std::exception_ptr error, const std::string& msg) {
    ErrorBox box = build_error_box(describe_failure(error, msg), msg);
    show_dialog(box.message, box.title, INFO_BOX);
}

void send_error2(const std::exception& error, const std::string& msg) {
    ErrorBox box = build_error_box(describe_failure(error, msg), msg);
    show_dialog(box.message, box.title, INFO_BOX);
}

bool reports_allowed() {
    // g.log_ok starts true for a new account, so on its own it would let a
    // report go before the user ever saw the question (adding an account,
    // or a failure before the first sign-in asked it).
    return g.log_ok && g.log_asked;
}

// Scrubs again because callers may pass any text, not just a trace from describe(). Without
// consent the report is only printed. With consent, a reporter that throws leaves the function
// before the printing, so a failed report does not appear on standard output.
void send_error(const std::string& e) {
    const std::string report = scrub_secrets(e);
    if (reports_allowed()) {
        ErrorReporter r;
        {
            std::lock_guard<std::mutex> l(g_hooks_lock);
            r = g_reporter;
        }
        // Calling an empty std::function would throw bad_function_call; this gives a readable
        // reason instead.
        if (!r) throw std::runtime_error("no error reporter is installed");
        r(report);
    }
    // The report goes through "%s" because a percent sign in it would otherwise be read as a
    // format.
    std::fprintf(stdout, "%s\n", report.c_str());
    std::fflush(stdout);
}

void install_error_reporter(ErrorReporter reporter) {
    std::lock_guard<std::mutex> l(g_hooks_lock);
    g_reporter = std::move(reporter);
}

// An empty function brings back the built-in generator.
void install_random_index(RandomIndex random) {
    std::lock_guard<std::mutex> l(g_hooks_lock);
    g_random = std::move(random);
}

// ------------------------------------------------------------ secrets

void remember_secret(const std::string& secret) {
    if (secret.empty()) return;
    std::lock_guard<std::mutex> l(g_secrets_lock);
    // Each secret is stored once and holders are not counted, so a single forget_secret() drops it
    // however often it was remembered.
    if (std::find(g_secrets.begin(), g_secrets.end(), secret) == g_secrets.end()) g_secrets.push_back(secret);
}

void forget_secret(const std::string& secret) {
    std::lock_guard<std::mutex> l(g_secrets_lock);
    g_secrets.erase(std::remove(g_secrets.begin(), g_secrets.end(), secret), g_secrets.end());
}

void forget_all_secrets() {
    std::lock_guard<std::mutex> l(g_secrets_lock);
    g_secrets.clear();
}

namespace {

constexpr const char* kRemoved = "[removed]";

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, which plain char can hold for non-ASCII
    // bytes; the cast prevents that.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ends_with(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The listed words match anywhere in the key, so "access_token" and "X-Api_Key" both count. "code"
// is too common for that: "code" and "auth_code" match, "encode" and "codec" don't.
bool sensitive_key(std::string_view key) {
    const std::string k = lower(key);
    for (const char* word : {"token", "secret", "password", "passwd", "authorization", "api_key", "apikey"})
        if (k.find(word) != std::string::npos) return true;
    return k == "code" || ends_with(k, "_code") || ends_with(k, "-code");
}

// Slash is deliberately not a key character: "/api/v1/access_token" yields "access_token" as a
// word of its own, and the path check in scrub_fields() can look at the slash before it.
bool key_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '-' || c == '.';
}

bool value_end(char c) {
    return c == '&' || c == '"' || c == '\'' || c == '<' || c == '>' || c == ',' || c == ';' || c == ')' ||
           c == '}' || c == ']' || std::isspace(static_cast<unsigned char>(c));
}

// End of a JSON string starting at the opening quote q; npos when unclosed.
std::size_t json_string_end(const std::string& t, std::size_t q) {
    for (std::size_t i = q + 1; i < t.size(); ++i) {
        // Skips the escaped character as well, so the \" inside "a\"b" does not end the string.
        if (t[i] == '\\') ++i;
        else if (t[i] == '"') return i;
    }
    return std::string::npos;
}

void replace_all(std::string& text, const std::string& secret) {
    if (secret.size() < 4) return;  // too short to tell apart from ordinary text
    // The search resumes behind the inserted marker. From the same position, a secret such as
    // "removed" would be found again inside its own marker and the loop would never end.
    for (std::size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p + std::char_traits<char>::length(kRemoved)))
        text.replace(p, secret.size(), kRemoved);
}

// Removes the values of sensitive fields: key=value (query and form
// fields), "key": value (JSON), "key: value" headers, and bearer tokens.
std::string scrub_fields(const std::string& t) {
    // One pass from left to right: i is the next unread character and out holds the finished text.
    // Each branch must move i forward, or the loop would not end.
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        // JSON member: "key" : value
        if (t[i] == '"') {
            std::size_t kend = json_string_end(t, i);
            if (kend == std::string::npos) {
                out.append(t, i, std::string::npos);
                break;
            }
            std::string_view key(t.data() + i + 1, kend - i - 1);
            std::size_t j = kend + 1;
            while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
            if (j < t.size() && t[j] == ':' && sensitive_key(key)) {
                ++j;
                while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
                out.append(t, i, j - i);
                // The marker is put in quotes so the JSON keeps its form: "password": "a\"b"
                // becomes "password": "[removed]". If the closing quote is missing, the rest of
                // the text is dropped.
                if (j < t.size() && t[j] == '"') {
                    std::size_t vend = json_string_end(t, j);
                    out += '"';
                    out += kRemoved;
                    out += '"';
                    i = (vend == std::string::npos) ? t.size() : vend + 1;
                } else {
                    // A bare value such as a number runs up to the next delimiter: "token": 123}
                    // becomes "token": [removed]}. An empty value gets no marker.
                    std::size_t v = j;
                    while (v < t.size() && !value_end(t[v])) ++v;
                    if (v > j) out += kRemoved;
                    i = v;
                }
                continue;
            }
            out.append(t, i, kend + 1 - i);
            i = kend + 1;
            continue;
        }
        // A bare key at a word start.
        if (key_char(t[i]) && (i == 0 || !key_char(t[i - 1]))) {
            std::size_t kend = i;
            while (kend < t.size() && key_char(t[kend])) ++kend;
            std::string_view key(t.data() + i, kend - i);
            const std::string lk = lower(key);
            // Here the word itself announces the credential, with no colon or equals sign: "Bearer
            // abc" becomes "Bearer [removed]". Without a blank after it, the word is treated like
            // other keys.
            if (lk == "bearer" || lk == "basic") {
                std::size_t j = kend;
                if (j < t.size() && t[j] == ' ') {
                    while (j < t.size() && t[j] == ' ') ++j;
                    std::size_t v = j;
                    while (v < t.size() && !value_end(t[v])) ++v;
                    out.append(t, i, j - i);
                    if (v > j) out += kRemoved;
                    i = v;
                    continue;
                }
            }
            if (kend < t.size() && sensitive_key(key)) {
                // The value stops at "&", so the next field survives: "code=abc&state=x" becomes
                // "code=[removed]&state=x".
                if (t[kend] == '=') {
                    std::size_t v = kend + 1;
                    while (v < t.size() && !value_end(t[v])) ++v;
                    out.append(t, i, kend + 1 - i);
                    if (v > kend + 1) out += kRemoved;
                    i = v;
                    continue;
                }
                // "Header: value". A key that ends a path ("POST
                // /api/v1/access_token: Connection refused") names an
                // address, not a field: what follows is the cause, which
                // the user and the report need.
                const bool path_segment = i > 0 && t[i - 1] == '/';
                if (t[kend] == ':' && kend + 1 < t.size() && t[kend + 1] == ' ' && !path_segment) {
                    std::size_t j = kend + 1;
                    while (j < t.size() && t[j] == ' ') ++j;
                    std::size_t v = j;
                    // A quote is itself a value_end character, so without this branch the value
                    // would seem empty and stay in the text. "password: 'a b', retry" becomes
                    // "password: '[removed]', retry".
                    if (j < t.size() && (t[j] == '"' || t[j] == '\'')) {
                        // A quoted value goes whole, quotes kept.
                        std::size_t close = t.find(t[j], j + 1);
                        std::size_t end = close == std::string::npos ? t.size() : close + 1;
                        out.append(t, i, j - i);
                        out += t[j];
                        out += kRemoved;
                        if (close != std::string::npos) out += t[j];
                        i = end;
                        continue;
                    }
                    while (v < t.size() && !value_end(t[v])) ++v;
                    // In "Authorization: Bearer abc" the value up to the blank is just "Bearer".
                    // Removing that would leave "abc" standing, so the scan restarts at the scheme
                    // word and the bearer branch takes the credential on the next round.
                    const std::string scheme = lower(std::string_view(t.data() + j, v - j));
                    if (scheme == "bearer" || scheme == "basic") {
                        // Leave the scheme word to the bearer rule below.
                        out.append(t, i, j - i);
                        i = j;
                        continue;
                    }
                    // Only the value goes; the sentence around it stays.
                    out.append(t, i, j - i);
                    if (v > j) out += kRemoved;
                    i = v;
                    continue;
                }
            }
            // An ordinary word is copied whole, so the scan never starts in the middle of one.
            out.append(t, i, kend - i);
            i = kend;
            continue;
        }
        out += t[i++];
    }
    return out;
}

}  // namespace

// Known secrets are removed by their exact text wherever they stand; the field pass then catches
// values that nobody remembered. The list is copied so that the lock is not held during the
// replacing.
std::string scrub_secrets(std::string text) {
    std::vector<std::string> secrets;
    {
        std::lock_guard<std::mutex> l(g_secrets_lock);
        secrets = g_secrets;
    }
    // May be empty: replace_all() ignores anything under four characters, and an empty search text
    // would match at every position.
    secrets.push_back(g.secret);
    if (g.refresh && !g.refresh->empty()) secrets.emplace_back(g.refresh->begin(), g.refresh->end());
    // Longest first, so a secret that contains another is removed whole.
    std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const auto& s : secrets) replace_all(text, s);
    return scrub_fields(text);
}

}  // namespace core
