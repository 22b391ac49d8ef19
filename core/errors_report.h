// The one report of a failed operation (send_error2) and the error report
// to the maker's server (send_error).
//
// send_error2 picks the message for the failure's kind, adds the reason and
// status of the answer and the failure's own message, reports the failure
// when its kind is worth a report and the user agreed (g.log_ok), and shows
// the result in an information box under a random light-hearted title.
//
// A report never carries a secret: the refresh token, the access token, the
// client secret, OAuth codes and passwords are removed from the trace first.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "reddit/errors.h"

namespace core {

// One row of the failure table.
struct ErrorRow {
    reddit::FailureKind kind;
    const char* message;
    bool report;
};
// The fifteen rows, in the order they are looked at.
const std::array<ErrorRow, 15>& error_table();
// The eleven titles.
const std::array<const char*, 11>& error_titles();

// The report sentences, each beginning with a blank.
extern const char* const kSentSentence;
extern const char* const kSendFailedSentence;
extern const char* const kReportsOffSentence;
extern const char* const kNotReportableSentence;

// What send_error2 reads of a failure.
struct FailureInfo {
    std::optional<reddit::FailureKind> kind;  // none: not a Reddit client failure
    std::string type_name;                    // "NotFound", "std::runtime_error", ...
    bool has_response = false;                // an HTTP answer with reason and status
    std::string reason;
    int status = 0;
    std::optional<std::string> message;       // the failure's own message text
    std::string trace;                        // kind, message and the chain of failures
};
// Reads a failure (nested failures, std::throw_with_nested, join the chain).
// `context` is what the program was doing (the caller's sentence), first in
// the chain.
FailureInfo describe_failure(std::exception_ptr error, const std::string& context = {});
FailureInfo describe_failure(const std::exception& error, const std::string& context = {});
// The traceback text of a failure, as the scheduler hands it to error handlers.
std::string failure_trace(std::exception_ptr error, const std::string& context = {});

// The message and flag for a kind (exact match; "Unknown"/true otherwise).
std::pair<std::string, bool> error_message_for(const std::optional<reddit::FailureKind>& kind);

// The box that send_error2 shows.
struct ErrorBox {
    std::string message;  // msg + " Extra information: " + ...
    std::string title;
    bool report_attempted = false;
    bool report_sent = false;
};
// Steps 1 to 5 (including the report, through send_error) and the box text.
ErrorBox build_error_box(const FailureInfo& failure, const std::string& msg);

// Builds the box and shows it through show_dialog (OK | ICON_INFORMATION).
// Call it inside a catch block with std::current_exception().
void send_error2(std::exception_ptr error, const std::string& msg);
void send_error2(const std::exception& error, const std::string& msg);

// Reports may be sent: the user was asked (g.log_asked) and allowed it
// (g.log_ok). Nothing is sent before the consent question was answered.
bool reports_allowed();

// Sends one report when reports are allowed (the text scrubbed of secrets
// first) and writes it to standard output. A failure to send reaches the
// caller.
void send_error(const std::string& e);

// The function that delivers a report: POSTs form field "error" to the
// maker's host + "/log_q4r.php". Throws when it could not be sent (no answer,
// or the host refused it). Without one installed, sending fails.
using ErrorReporter = std::function<void(const std::string& report)>;
void install_error_reporter(ErrorReporter reporter);
// Chooses an index 0..n-1 uniformly; tests install a fixed one.
using RandomIndex = std::function<int(int n)>;
void install_random_index(RandomIndex random);

// Secrets that must never leave the program: the sign-in code keeps the
// current access and refresh tokens here (and the chat password while it is
// used). Empty texts are ignored.
void remember_secret(const std::string& secret);
void forget_secret(const std::string& secret);
void forget_all_secrets();
// Removes every remembered secret, g.secret, g.refresh (as text), and the
// values of "code", "token", "secret", "password" and "authorization"
// fields (as query or form fields, JSON members or headers) from text.
std::string scrub_secrets(std::string text);

}  // namespace core
