// The chat client's failures. Their texts name the operation and the
// service's status only: never a password, a session key or a message.
#pragma once

#include <stdexcept>
#include <string>

namespace chat {

enum class FailureKind {
    WrongCredentials,  // sign-in refused: wrong user name or password
    Refused,           // the service refused a request (4xx)
    ServerError,       // the service failed (5xx)
    RequestFailed,     // no answer: connection, time-out, TLS
    BadAnswer,         // an answer we cannot read
    Insecure,          // the service address would send secrets in the clear
    Ended,             // the chat session has ended (stopped at logout or exit)
    UnknownEmoji,      // not one of the Snoo emoji codes
};

const char* kind_name(FailureKind k);

class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string& what, int status = 0)
        : std::runtime_error(what), kind_(kind), status_(status) {}
    FailureKind kind() const { return kind_; }
    int status() const { return status_; }  // HTTP status, 0 when there was none
private:
    FailureKind kind_;
    int status_;
};

// The sign-in's own failure, which the sign-in screen tells apart.
class WrongCredentials : public Failure {
public:
    explicit WrongCredentials(const std::string& what, int status = 401)
        : Failure(FailureKind::WrongCredentials, what, status) {}
};

}  // namespace chat
