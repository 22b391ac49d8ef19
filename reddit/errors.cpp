/*
 * Builds the exceptions that carry a failed Reddit operation to its caller. raise turns a
 * FailureKind into the matching exception type, whose constructor passes everything to Failure.
 * There valid_utf8 cleans each text and message_of joins the cleaned pieces into what(), falling
 * back on kind_name when both are empty. The functions share no state, so they may run on several
 * threads at once.
 */
#include "reddit/errors.h"

namespace reddit {

const char* kind_name(FailureKind k) {
    switch (k) {
    case FailureKind::BadJson: return "BadJson";
    case FailureKind::BadRequest: return "BadRequest";
    case FailureKind::Forbidden: return "Forbidden";
    case FailureKind::InsufficientScope: return "InsufficientScope";
    case FailureKind::InvalidToken: return "InvalidToken";
    case FailureKind::NotFound: return "NotFound";
    case FailureKind::OAuth: return "OAuth";
    case FailureKind::ClientError: return "ClientError";
    case FailureKind::RequestFailed: return "RequestFailed";
    case FailureKind::UnexpectedResponse: return "UnexpectedResponse";
    case FailureKind::ServerError: return "ServerError";
    case FailureKind::TooLarge: return "TooLarge";
    case FailureKind::TooManyRequests: return "TooManyRequests";
    case FailureKind::UriTooLong: return "UriTooLong";
    case FailureKind::UnavailableForLegalReasons: return "UnavailableForLegalReasons";
    case FailureKind::ApiError: return "ApiError";
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer; raise falls
    // back on the same kind.
    return "ClientError";
}

// Cleaning twice changes nothing, since the replacement is itself valid UTF-8. The result can be
// up to three times as long as the input, so the reserve is only a first guess.
std::string valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const char* const replacement = "\xEF\xBF\xBD";
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == 0) {
            // A NUL would end the text early where it is handed on as a C string.
            out += replacement;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Stays 0 for a byte that cannot start a sequence, such as 0x80 or 0xC0; that byte alone
        // is then replaced.
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;       // no overlong forms
            else if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            else if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        }
        // Take the longest valid start of a sequence; a broken one becomes
        // one replacement character.
        std::size_t k = 1;
        if (len > 0) {
            while (k < len && i + k < s.size()) {
                auto b = static_cast<unsigned char>(s[i + k]);
                unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
                if (b < l || b > h) break;
                ++k;
            }
        }
        // E2 82 41 stops at k = 2 of 3: one replacement is written, i moves by 2, and 41 is read
        // afresh as "A".
        if (len > 0 && k == len) out.append(s.substr(i, len));
        else out += replacement;
        i += k;
    }
    return out;
}

namespace {
// Expects the explanation already cleaned, so that the search compares like with like and does not
// repeat words already in the message. With both texts empty, NotFound and 404 give "NotFound
// (HTTP 404)".
std::string message_of(FailureKind kind, int status, const std::string& what, const std::string& explanation) {
    std::string m = valid_utf8(what);
    if (!explanation.empty() && m.find(explanation) == std::string::npos)
        m += (m.empty() ? "" : ": ") + explanation;
    if (m.empty()) {
        m = kind_name(kind);
        if (status > 0) m += " (HTTP " + std::to_string(status) + ")";
    }
    return m;
}
}  // namespace

Failure::Failure(FailureKind kind, int status, std::string reason, const std::string& what, std::string explanation)
    : std::runtime_error(message_of(kind, status, what, valid_utf8(explanation))),
      kind_(kind),
      status_(status),
      reason_(valid_utf8(reason)),
      explanation_(valid_utf8(explanation)) {}

// Throws the concrete type, not a plain Failure, so that a handler for a single kind matches.
[[noreturn]] void raise(FailureKind kind, int status, std::string reason, const std::string& what,
                        std::string explanation) {
    switch (kind) {
#define QUELMO_CASE(Name) \
    case FailureKind::Name: throw Name(status, std::move(reason), what, std::move(explanation));
    QUELMO_CASE(BadJson)
    QUELMO_CASE(BadRequest)
    QUELMO_CASE(Forbidden)
    QUELMO_CASE(InsufficientScope)
    QUELMO_CASE(InvalidToken)
    QUELMO_CASE(NotFound)
    QUELMO_CASE(OAuth)
    QUELMO_CASE(ClientError)
    QUELMO_CASE(RequestFailed)
    QUELMO_CASE(UnexpectedResponse)
    QUELMO_CASE(ServerError)
    QUELMO_CASE(TooLarge)
    QUELMO_CASE(TooManyRequests)
    QUELMO_CASE(UriTooLong)
    QUELMO_CASE(UnavailableForLegalReasons)
    QUELMO_CASE(ApiError)
#undef QUELMO_CASE
    }
    throw ClientError(status, std::move(reason), what, std::move(explanation));
}

}  // namespace reddit
