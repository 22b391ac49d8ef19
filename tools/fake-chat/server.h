// A stand-in for the Reddit chat service, for tests and for trying the chat
// without network: it speaks the protocol described in chat/client.h on
// 127.0.0.1 (a free port), holds users, channels, invitations and messages
// in memory, echoes every message to every member (the sender too), tells
// the other members when someone types, and can drop its websockets on
// command. The destructor stops it and waits for its thread, so a test
// cannot hang on it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace fakechat {

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent, percent-encoding kept
    std::string body;
};

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string base_url() const;  // "http://127.0.0.1:<port>"
    unsigned short port() const;

    void add_user(const std::string& name, const std::string& password);
    // A group channel whose members have all joined; returns its address
    // (`url` when given, else a new one).
    std::string add_group(const std::string& name, const std::vector<std::string>& members,
                          const std::string& url = {});
    void add_invitation(const std::string& channel_url, const std::string& invitee, const std::string& inviter);
    // Appends a message as the channel's newest, without events; an empty
    // sender is the service itself.
    void add_message(const std::string& channel_url, const std::string& sender, const std::string& text,
                     const std::string& emoji = {});
    std::vector<std::string> members(const std::string& channel_url) const;
    // A message that `sender` writes now: appended as the channel's newest
    // and sent to every member, as the service does with a sent message.
    void post_message(const std::string& channel_url, const std::string& sender, const std::string& text);
    // Tells the channel's members other than `user` that `user` joined,
    // left or is typing (`type`: "user_joined", "user_left", "typing").
    void member_event(const std::string& channel_url, const std::string& type, const std::string& user);

    // Off: a new websocket gets no "ready" frame, as from a service that
    // never gets ready. On by default.
    void set_ready_frames(bool on);
    // Requests with this method whose path ends with `suffix` (for example
    // "POST", "/leave") are refused with `status` from now on.
    void refuse_requests(const std::string& method, const std::string& suffix, unsigned status);

    // Closes every open websocket at once, as a lost connection would.
    void drop_connections();
    // Websocket connections accepted since start, and those open now.
    int handshakes() const;
    int open_connections() const;
    // Waits (at most `limit`) until `handshakes() >= n`.
    bool wait_for_handshakes(int n, std::chrono::milliseconds limit) const;
    // Session keys in use (signed in and not signed out).
    int sessions() const;

    std::vector<RecordedRequest> requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace fakechat
