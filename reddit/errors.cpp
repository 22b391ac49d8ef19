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
    case FailureKind::Certificate: return "Certificate";
    case FailureKind::ApiError: return "ApiError";
    }
    return "ClientError";
}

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
    QUELMO_CASE(Certificate)
    QUELMO_CASE(ApiError)
#undef QUELMO_CASE
    }
    throw ClientError(status, std::move(reason), what, std::move(explanation));
}

}  // namespace reddit
