// The editors' rules without windows: the comment editor's result, the
// message editor's checks and its send with the report of how it went, the
// compose request, and the redditor search. The dialogs (compose/*_dlg.h)
// read the fields and call these.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compose/editors.h"
#include "reddit/objects.h"

namespace reddit { class Session; }

namespace compose {

// ---------------------------------------------------------------- texts
inline constexpr const char* kPostFailed = "Uh oh! Something has gone wrong here!";
inline constexpr const char* kOriginalContent = "Original content.";
inline constexpr const char* kPostButton = "Post.";
inline constexpr const char* kCancelButton = "Cancel.";

inline constexpr const char* kNewMessage = "New Message.";
inline constexpr const char* kRecipientLabel = "recipient:";
inline constexpr const char* kRecipientField = "Recipient.";
inline constexpr const char* kSearchButton = "Search for Redditor.";
inline constexpr const char* kSubjectField = "Subject.";
inline constexpr const char* kBodyField = "body.";
inline constexpr const char* kSendButton = "Send.";
inline constexpr const char* kSubjectRequired = "Subject is required.";
inline constexpr const char* kRecipientRequired = "Recipient is required.";
inline constexpr const char* kUhOh = "Uh oh!";
inline constexpr const char* kMessageSent = "Message sent.";
inline constexpr const char* kGreat = "Great!";
inline constexpr const char* kSendFailed =
    "The message did not send. I've copied the body to your clipboard ready for the next attempt.";

inline constexpr const char* kSearchField = "Search.";
inline constexpr const char* kSearchResults = "Search results.";

// ------------------------------------------------------- comment editor
// How the comment editor ended, and what it hands back. Open until a post
// succeeds, the user cancels or the window is closed; a failed post leaves
// it open with its earlier result.
class CommentOutcome {
public:
    enum class State { Open, Posted, Cancelled, Closed };

    // Calls send(text) with the text as typed (an empty one too). On success
    // the result is kept and the state is Posted; on a failure the failure is
    // reported once ("Uh oh! Something has gone wrong here!") and nothing
    // else changes. True when posted.
    bool post(const SendComment& send, const std::string& text);
    void cancel();  // "Cancel." and Escape: no result
    void close();   // the title bar or Alt+F4: no result

    State state() const { return state_; }
    // What make_comment returns: the posted result, else nullptr.
    reddit::ThingPtr result() const { return state_ == State::Posted ? result_ : nullptr; }

private:
    State state_ = State::Open;
    reddit::ThingPtr result_;
};

// ------------------------------------------------------- message editor
// The two checks before a message goes out, in this order.
enum class MessageCheck { Ready, NoSubject, NoRecipient };
// Only an empty text fails a check: blanks count as filled in.
MessageCheck check_message(const std::string& recipient, const std::string& subject);

enum class SendResult {
    NoSubject,    // "Subject is required." shown; the subject field takes the focus
    NoRecipient,  // "Recipient is required." shown
    Sent,         // "Message sent." shown
    Failed,       // the body is on the clipboard and the failure was reported
};
// The send of the message editor: the checks, then send(recipient, subject,
// body) and its report. A refused check and a failed send both leave the
// editor open with what was typed.
SendResult send_message(const std::string& recipient, const std::string& subject, const std::string& body,
                        const SendMessage& send);

// The Reddit session of the signed-in account (g.reddit); null when none.
std::shared_ptr<reddit::Session> session();

// The compose request: a private message to `to` (a redditor's name, as
// typed), sent in the name of `from_subreddit` when that is not empty.
// A refusal of the service is a failure.
void compose_message(reddit::Session& s, const std::string& to, const std::string& subject,
                     const std::string& text, const std::string& from_subreddit = {});
// Senders for the message editor: as the signed-in user, or in the name of
// a subreddit (a new modmail conversation). Each reads g.reddit when it sends.
SendMessage send_as_user();
SendMessage send_from_subreddit(const std::string& subreddit);

// ------------------------------------------------------- redditor search
// Reads items until the end or the first failure, which ends the collection
// quietly; the names of the redditors among them, in the order received.
std::vector<std::string> collect_redditor_names(const std::function<reddit::ThingPtr()>& next);
// The redditors Reddit finds for a text (at most 100, the listing's default
// size); empty when the search failed at once.
std::vector<std::string> search_redditors(reddit::Session& s, const std::string& text);

}  // namespace compose
