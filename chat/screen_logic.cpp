/*
 * Turns chat records and events into the words, rows and sounds of the chat screens. sender_name
 * and message_text feed the rows, the invitation question and event_effect, so a message reads
 * alike in each. event_effect changes nothing itself: it returns a description for the caller to
 * apply. TypingIndicator is the one part with state, and its caller must act on each returned step
 * to keep the timer and the reports in line with it.
 */
#include "chat/screen_logic.h"

#include <utility>

namespace chat {

std::string format_channel_name(const Channel& c, const std::string& me) {
    if (!c.name.empty()) return c.name;
    // Pointers into c.members, good for this call only; no nickname is copied until the name is
    // built.
    std::vector<const std::string*> others;
    for (const User& m : c.members)
        if (m.nickname != me) others.push_back(&m.nickname);
    const std::string start = "Conversation with ";
    switch (others.size()) {
    case 0:
        return start + "deleted user.";
    case 1:
        return start + *others[0];
    case 2:
        return start + *others[0] + " and " + *others[1];
    case 3:
        return start + *others[0] + ", " + *others[1] + " and 1 other";
    default:
        // Reached from four others up, so the count is at least 2 and the plural holds: five
        // others give the first two nicknames "and 3 others."
        return start + *others[0] + ", " + *others[1] + " and " + std::to_string(others.size() - 2) + " others.";
    }
}

std::vector<std::string> split_names(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t first = piece.find_first_not_of(' ');
        // A piece of spaces alone has no first character and is dropped, so "ann, ,bob " gives
        // "ann" and "bob".
        if (first != std::string::npos) out.push_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string message_text(const Message& m) {
    if (m.text.empty() && !m.emoji.empty()) return "Emoji: " + m.emoji;
    return m.text;
}

std::string sender_name(const Message& m) { return m.sender ? m.sender->nickname : std::string("System"); }

std::string message_row(const Message& m) { return sender_name(m) + ": " + message_text(m); }

std::string invitation_question(const Channel& c, const std::string& me) {
    std::string q = "You have been invited to " + format_channel_name(c, me) + " by " +
                    (c.inviter ? c.inviter->nickname : std::string("System")) + ". ";
    if (c.last_message)
        q += "The last message in this channel was from " + sender_name(*c.last_message) +
             " and reads: " + message_text(*c.last_message) + ". ";
    else
        q += "There are no messages in this channel yet. ";
    return q + "Would you like to accept the invitation?";
}

// ------------------------------------------------------------------ typing

TypingIndicator::TypingIndicator(std::function<double()> now) : now_(std::move(now)) {}

TypingIndicator::Step TypingIndicator::changed() {
    Step step = Step::None;
    // Zero marks that no typing is under way, so the clock must not give 0 for a real change.
    // Later changes only move the time forward.
    if (last_type_ == 0) {
        step = Step::Start;
        active_ = true;
    }
    last_type_ = now_();
    return step;
}

TypingIndicator::Step TypingIndicator::tick() {
    if (!active_) return Step::None;
    // A change at 10.0 gives None at a tick of 10.4 and Stop at 10.5. A zero time, left by sent(),
    // skips the wait.
    if (last_type_ != 0 && now_() - last_type_ < kPause) return Step::None;
    active_ = false;
    last_type_ = 0;
    return Step::Stop;
}

// active_ stays set on purpose: the next tick() needs it to return Stop, and clearing it here
// would lose that report.
void TypingIndicator::sent() { last_type_ = 0; }

TypingIndicator::Step TypingIndicator::left() {
    const bool was = active_;
    active_ = false;
    last_type_ = 0;
    return was ? Step::Stop : Step::None;
}

// ------------------------------------------------------------------ events

EventEffect event_effect(const Event& e, const std::optional<std::string>& open_url) {
    EventEffect out;
    // An event without a channel never counts as open, even if open_url holds an empty string.
    const bool open = open_url && !e.channel_url.empty() && *open_url == e.channel_url;
    switch (e.kind) {
    case EventKind::Ready:
        out.ready = true;
        break;
    case EventKind::Message: {
        const std::string name = sender_name(e.message);
        const std::string text = message_text(e.message);
        out.sound = "chat";
        if (open) {
            out.row = name + ": " + text;
            out.speech = name + " says: " + text;
        } else {
            // The text is left out and no row is set, since the rows on screen belong to another
            // conversation or to none.
            out.speech = "New message from " + name + ".";
        }
        break;
    }
    case EventKind::Invitation:
        out.speech = kInvitedSpeech;
        break;
    case EventKind::UserJoined:
    case EventKind::UserLeft:
        if (open) {
            out.speech = e.user.nickname + (e.kind == EventKind::UserJoined ? " joined the chat." : " left the chat.");
            out.row = out.speech;
        }
        break;
    case EventKind::UserTyping:
        if (open) {
            out.speech = e.user.nickname + " is typing.";
            out.sound = "typing";
        }
        break;
    }
    return out;
}

}  // namespace chat
