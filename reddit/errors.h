// The failure kinds of the Reddit client. Every failed operation throws one
// of these; the screens tell them apart to pick the message the user hears.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace reddit {

enum class FailureKind {
    BadJson,                     // the answer was not the JSON we expected to read
    BadRequest,                  // 400, or the API's own error list in a 200 answer
    Forbidden,                   // 403
    InsufficientScope,           // 403 with insufficient_scope
    InvalidToken,                // 401 that survives one token renewal
    NotFound,                    // 404
    OAuth,                       // the token endpoint refused (invalid_grant, ...)
    ClientError,                 // any other 4xx
    RequestFailed,               // no answer: connection, DNS, time-out
    UnexpectedResponse,          // an answer of a shape or status we cannot use
    ServerError,                 // 5xx
    TooLarge,                    // 413
    TooManyRequests,             // 429
    UriTooLong,                  // 414
    UnavailableForLegalReasons,  // 451
    ApiError,                    // the API's own error list ({"json": {"errors": [...]}}) in a 2xx answer
};

// Name of a kind for reports and logs ("BadRequest", ...).
const char* kind_name(FailureKind k);

// Makes text safe to show: invalid UTF-8 sequences (an answer cut inside a
// character, bytes of another encoding) become U+FFFD.
std::string valid_utf8(std::string_view text);

class Failure : public std::runtime_error {
public:
    // Every text is kept as valid UTF-8, and the message is never empty, so
    // a box built from it always has something to say.
    Failure(FailureKind kind, int status, std::string reason, const std::string& what,
            std::string explanation = {});
    FailureKind kind() const { return kind_; }
    int status() const { return status_; }           // HTTP status, 0 when there was no answer
    const std::string& reason() const { return reason_; }  // HTTP reason or the API's error text
    // The answer's own words on why it refused (its "explanation", "message"
    // or "reason" member, or its "json.errors" list); empty when it gave
    // none. Also part of what().
    const std::string& explanation() const { return explanation_; }
private:
    FailureKind kind_;
    int status_;
    std::string reason_;
    std::string explanation_;
};

// One type per kind, so callers may catch a single kind.
#define QUELMO_REDDIT_FAILURE(Name)                                                   \
    class Name : public Failure {                                                     \
    public:                                                                           \
        Name(int status, std::string reason, const std::string& what,                 \
             std::string explanation = {})                                            \
            : Failure(FailureKind::Name, status, std::move(reason), what,             \
                      std::move(explanation)) {}                                      \
    };
QUELMO_REDDIT_FAILURE(BadJson)
QUELMO_REDDIT_FAILURE(BadRequest)
QUELMO_REDDIT_FAILURE(Forbidden)
QUELMO_REDDIT_FAILURE(InsufficientScope)
QUELMO_REDDIT_FAILURE(InvalidToken)
QUELMO_REDDIT_FAILURE(NotFound)
QUELMO_REDDIT_FAILURE(OAuth)
QUELMO_REDDIT_FAILURE(ClientError)
QUELMO_REDDIT_FAILURE(RequestFailed)
QUELMO_REDDIT_FAILURE(UnexpectedResponse)
QUELMO_REDDIT_FAILURE(ServerError)
QUELMO_REDDIT_FAILURE(TooLarge)
QUELMO_REDDIT_FAILURE(TooManyRequests)
QUELMO_REDDIT_FAILURE(UriTooLong)
QUELMO_REDDIT_FAILURE(UnavailableForLegalReasons)
QUELMO_REDDIT_FAILURE(ApiError)

// A request that got no answer because the secure connection failed (a
// certificate or TLS failure). It is a request failure like any other lost
// connection (its kind is RequestFailed); sign-in catches this type to give
// its own advice about the certificate setup.
class Certificate : public RequestFailed {
public:
    Certificate(int status, std::string reason, const std::string& what, std::string explanation = {})
        : RequestFailed(status, std::move(reason), what, std::move(explanation)) {}
};
#undef QUELMO_REDDIT_FAILURE

}  // namespace reddit

namespace reddit {
// Throws the exception type of `kind`.
[[noreturn]] void raise(FailureKind kind, int status, std::string reason, const std::string& what,
                        std::string explanation = {});
}  // namespace reddit
