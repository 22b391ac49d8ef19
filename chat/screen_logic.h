// The rules of the chat screens that need no window: how a channel is named,
// how a list of typed names is split, when the typing indication starts and
// ends, and what an event of the chat service puts into the open
// conversation and says.
#pragma once

#include "chat/records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chat {

// The channel's name as the channel list shows it. A nameless channel is
// named by its members other than `me`, which must be the chat session's own
// nickname: the chat account may differ from the Reddit account, and with
// the Reddit name the user would be listed as a partner in every chat.
// Names are compared exactly (letter case counts).
std::string format_channel_name(const Channel& c, const std::string& me);

// A typed list of user names: split at every comma, spaces (and only spaces)
// cut from both ends of each piece, empty pieces dropped; the order stays.
std::vector<std::string> split_names(const std::string& text);

// The text of a message as the conversation shows and speaks it: its text,
// or "Emoji: " and the emoji's key for a Snoo emoji without text.
std::string message_text(const Message& m);
// The sender's nickname, "System" for a message the service posted itself.
std::string sender_name(const Message& m);
// A conversation row: sender, ": ", text.
std::string message_row(const Message& m);

// The question asked before an invitation is opened.
std::string invitation_question(const Channel& c, const std::string& me);

// The typing indication of the entry field. The field's changes start it
// (one "started" report) and the ticks of a half-second timer end it once
// half a second has passed without a change (one "stopped" report). The
// clock gives seconds; tests pass their own.
class TypingIndicator {
public:
    enum class Step { None, Start, Stop };  // Start: start the timer, report; Stop: stop it, report
    explicit TypingIndicator(std::function<double()> now);

    Step changed();  // the entry's text changed while the user typed
    Step tick();     // a tick of the timer
    // Enter sent the entry: the indication ends at the next tick, and the
    // next change starts a new one. Emptying the field after sending is not
    // typing and must not come here.
    void sent();
    // The screen is left: a running indication ends now, for its channel.
    Step left();
    bool active() const { return active_; }

    static constexpr double kPause = 0.5;  // seconds without a change that end it

private:
    std::function<double()> now_;
    double last_type_ = 0;
    bool active_ = false;
};

// What one event of the chat service does to the chat screens. `open_url`
// is the channel of the open conversation, none when no conversation is
// open.
struct EventEffect {
    std::optional<std::string> row;  // inserted as row 0 of the conversation
    std::string speech;              // spoken (interrupting) when not empty
    std::string sound;               // a sound of the pack when not empty ("chat", "typing")
    bool ready = false;              // the chat client is ready
};
EventEffect event_effect(const Event& e, const std::optional<std::string>& open_url);

inline constexpr const char* kInvitedSpeech =
    "You have been invited to a new chat channel. Refresh the chat list to find out more.";

}  // namespace chat
