// What the chat service tells about its users, messages and channels, as the
// chat screens read it. Plain values: copied freely between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chat {

struct User {
    std::string user_id;
    std::string nickname;
};

struct Message {
    std::string message_id;
    std::string channel_url;
    std::optional<User> sender;  // absent for messages the service posts itself
    std::string text;
    std::string emoji;           // a Snoo emoji's key in lower case ("cake"); empty for text
    std::int64_t created_at = 0; // milliseconds since 1970
};

struct Channel {
    std::string channel_url;
    std::string name;            // empty for a conversation without a name
    std::string custom_type;     // "group" or "direct"
    std::vector<User> members;
    std::string member_state;    // of the signed-in user: "invited" or "joined"
    std::optional<User> inviter;
    std::optional<Message> last_message;
};

// The chat client's events, delivered to the handlers in arrival order.
enum class EventKind { Ready, Message, Invitation, UserJoined, UserLeft, UserTyping };

struct Event {
    EventKind kind = EventKind::Ready;
    std::string channel_url;         // Message, UserJoined, UserLeft, UserTyping, Invitation
    User user;                       // Ready: the signed-in user; member events: the member
    Message message;                 // Message
    std::optional<Channel> channel;  // Invitation: the channel, when the service sent it
};

}  // namespace chat
