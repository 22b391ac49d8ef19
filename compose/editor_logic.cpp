/*
 * Carries the editors' logic apart from their windows: how a comment ends, how a private message
 * is checked and sent, and how redditors are searched. A failed send becomes a report and a return
 * value instead of an exception, so the calling editor can stay open for another try. The
 * ready-made senders look up the session in core::g when they are called, not when they are
 * created. The search reports no failure and returns the names it got.
 */
#include "compose/editor_logic.h"

#include <any>
#include <exception>
#include <stdexcept>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/services.h"
#include "reddit/session.h"

namespace compose {

// ------------------------------------------------------- comment editor

bool CommentOutcome::post(const SendComment& send, const std::string& text) {
    // Open is the one state that can change. A second post after a success therefore sends
    // nothing, and a late cancel() or close() cannot drop the posted result.
    if (state_ != State::Open) return false;
    reddit::ThingPtr made;
    try {
        if (!send) throw std::logic_error("the comment editor has nothing to post with");
        made = send(text);
    } catch (...) {
        // The editor stays open with the text, so the user can post again.
        core::send_error2(std::current_exception(), kPostFailed);
        return false;
    }
    // Stored only once send has returned, so a failure leaves the outcome Open. A null result
    // still counts as posted.
    result_ = std::move(made);
    state_ = State::Posted;
    return true;
}

void CommentOutcome::cancel() {
    if (state_ != State::Open) return;
    result_.reset();
    state_ = State::Cancelled;
}

void CommentOutcome::close() {
    if (state_ != State::Open) return;
    result_.reset();
    state_ = State::Closed;
}

// ------------------------------------------------------- message editor

MessageCheck check_message(const std::string& recipient, const std::string& subject) {
    // The subject is tested first, so when both are empty only the subject is asked for. The body
    // is not checked here.
    if (subject.empty()) return MessageCheck::NoSubject;
    if (recipient.empty()) return MessageCheck::NoRecipient;
    return MessageCheck::Ready;
}

SendResult send_message(const std::string& recipient, const std::string& subject, const std::string& body,
                        const SendMessage& send) {
    switch (check_message(recipient, subject)) {
        case MessageCheck::NoSubject:
            core::show_dialog(kSubjectRequired, kUhOh, core::INFO_BOX);
            return SendResult::NoSubject;
        case MessageCheck::NoRecipient:
            core::show_dialog(kRecipientRequired, kUhOh, core::INFO_BOX);
            return SendResult::NoRecipient;
        case MessageCheck::Ready:
            break;
    }
    try {
        // An empty function means the default sender, the signed-in user.
        if (send) {
            send(recipient, subject, body);
        } else {
            send_as_user()(recipient, subject, body);
        }
    } catch (...) {
        // The body is kept for the next attempt before the failure is told.
        platform::clipboard().put_text(body);
        core::send_error2(std::current_exception(), kSendFailed);
        return SendResult::Failed;
    }
    // Kept outside the try block: an exception from this dialog would otherwise be reported as a
    // failed send, though the message had gone out.
    core::show_dialog(kMessageSent, kGreat, core::INFO_BOX);
    return SendResult::Sent;
}

std::shared_ptr<reddit::Session> session() {
    // The pointer form of any_cast gives null for an empty or differently typed holder instead of
    // throwing. The returned shared_ptr keeps the session alive while the caller uses it.
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&core::g.reddit);
    return s ? *s : nullptr;
}

void compose_message(reddit::Session& s, const std::string& to, const std::string& subject,
                     const std::string& text, const std::string& from_subreddit) {
    reddit::Params form = {{"api_type", "json"}, {"subject", subject}, {"text", text}, {"to", to}};
    // Left out of the form when empty, which is how send_as_user sends as the user.
    if (!from_subreddit.empty()) form.emplace_back("from_sr", from_subreddit);
    s.post("/api/compose", form);
}

namespace {
// Turns a missing session into an exception, which the catch in send_message reports like any
// other failure.
std::shared_ptr<reddit::Session> signed_in() {
    auto s = session();
    if (!s) throw std::runtime_error("not signed in");
    return s;
}
}  // namespace

SendMessage send_as_user() {
    return [](const std::string& to, const std::string& subject, const std::string& text) {
        compose_message(*signed_in(), to, subject, text);
    };
}

SendMessage send_from_subreddit(const std::string& subreddit) {
    // The name is captured by copy because the sender outlives this call.
    return [subreddit](const std::string& to, const std::string& subject, const std::string& text) {
        compose_message(*signed_in(), to, subject, text, subreddit);
    };
}

// ------------------------------------------------------- redditor search

std::vector<std::string> collect_redditor_names(const std::function<reddit::ThingPtr()>& next) {
    std::vector<std::string> names;
    try {
        // A null item ends the list, and items that are not redditors are passed over. If next()
        // throws after three names, those three are returned.
        while (reddit::ThingPtr item = next()) {
            if (auto r = reddit::as<reddit::Redditor>(item)) names.push_back(r->name);
        }
    } catch (...) {
        // What was collected before the failure is what the list shows.
    }
    return names;
}

std::vector<std::string> search_redditors(reddit::Session& s, const std::string& text) {
    std::shared_ptr<reddit::Listing> listing;
    try {
        listing = std::make_shared<reddit::Listing>(s.listing("/users/search", {{"q", text}}));
    } catch (...) {
        // A search that cannot start looks the same to the caller as one without matches.
        return {};
    }
    // The lambda shares ownership of the listing, so copies of the function go on from one common
    // position.
    return collect_redditor_names([listing] { return listing->next(); });
}

}  // namespace compose
