// The Reddit chat client: signs in with a user name and password, asks the
// chat service for channels, invitations and history, sends messages, Snoo
// emoji and typing reports, and keeps one websocket open through which the
// service tells what happens. No windows here.
//
// The wire protocol (the fake chat server in tools/fake-chat speaks it too)
// ------------------------------------------------------------------------
// The service has one base address, `http(s)://host[:port][/prefix]`. Plain
// http (and ws) is accepted only for a loopback host; anything else must be
// https (and wss), with the certificate and host name checked, since the
// password and the session key travel over it.
//
// HTTP requests carry JSON bodies and answer JSON. Names in paths are
// percent-encoded. Every request after sign-in carries the header
// `Authorization: Session <key>`; the key is kept in memory only.
//
//   POST   /api/v1/session                 {"username","password"}
//          200 {"session_key","user":{"user_id","nickname"}}
//          401 {"error":"wrong_credentials"}
//   DELETE /api/v1/session                 ends the session (logout, exit)
//   GET    /api/v1/invitations             {"channels":[channel...]}
//   GET    /api/v1/channels                {"channels":[channel...]}
//   POST   /api/v1/channels                {"type":"group","name","users":[...]}
//                                          or {"type":"direct","users":[one]}
//                                          -> channel
//   GET    /api/v1/channels/{url}/messages?limit=40
//                                          {"messages":[message...]}, newest first
//   POST   /api/v1/channels/{url}/messages {"message":text} or {"emoji":key}
//   POST   /api/v1/channels/{url}/accept   -> channel
//   POST   /api/v1/channels/{url}/decline
//   POST   /api/v1/channels/{url}/leave
//   POST   /api/v1/channels/{url}/invite   {"users":[...]}
//   POST   /api/v1/channels/{url}/typing/start, .../typing/stop
//
//   user:    {"user_id","nickname"}
//   message: {"message_id","channel_url","user":user|null,"message",
//             "emoji"?,"created_at":ms}
//   channel: {"channel_url","name","custom_type","members":[user...],
//             "member_state":"invited"|"joined","inviter":user|null,
//             "last_message":message|null}
// A refusal answers 4xx or 5xx with {"error":"<code>"}.
//
// Events: GET /api/v1/events upgraded to a websocket (ws or wss like the
// base), with the same Authorization header. The service sends text frames,
// one JSON object each, and reads nothing but control frames:
//   {"type":"ready","user":user}            after every (re)connection
//   {"type":"message","message":message}   to every member, the sender too
//   {"type":"invitation","channel":channel}
//   {"type":"user_joined"|"user_left"|"typing","channel_url","user":user}
// Frames of other types, and frames that cannot be read, are skipped.
//
// Threads
// -------
// Requests may be made from any thread; each waits for its answer. After
// start(), one connection thread keeps the websocket open, reconnecting by
// itself after a lost connection (waiting 0.5 s, doubling up to 30 s), and
// one event thread calls the handlers, one event at a time in arrival order.
// stop() ends both and waits for them; once it has returned no handler runs
// and every request fails with FailureKind::Ended.
#pragma once

#include "chat/errors.h"
#include "chat/records.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace chat {

struct Settings {
    std::string base_url;          // the service's base address
    std::string user_agent;
    long timeout_ms = 30000;       // a whole HTTP request
    std::chrono::milliseconds reconnect_first{500};
    std::chrono::milliseconds reconnect_max{30000};
    // Without anything from the service for this long (pings are sent at
    // half of it), the connection counts as lost.
    std::chrono::milliseconds idle_limit{60000};
};

// The service's base address: QUELMO_CHAT_BASE from the environment, else
// the build's setting.
std::string base_from_environment();

using Handler = std::function<void(const Event&)>;

struct Handlers {
    Handler ready;
    Handler message;
    Handler invitation;
    Handler user_joined;
    Handler user_left;
    Handler user_typing;
};

class Client {
public:
    // Signs in. The password is used for this request only and kept
    // nowhere. Throws WrongCredentials for a wrong user name or password,
    // Failure for anything else.
    static std::shared_ptr<Client> sign_in(const Settings& settings, const std::string& username,
                                           const std::string& password);
    ~Client();  // stops
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const User& me() const;

    // Set before start(); a handler left empty skips its events. A handler
    // that throws ends the handling of that event only.
    void set_handlers(Handlers handlers);
    // Starts the connection and event threads (once; later calls do nothing).
    void start();
    // Ends the session: the threads end and are joined, the service is told
    // (briefly; an unanswered sign-out is not waited for), the session key
    // is forgotten. Idempotent. Never call it from a handler.
    void stop();
    bool stopped() const;

    std::vector<Channel> invitations();
    std::vector<Channel> channels();
    // The channel's latest messages, at most 40, newest first.
    std::vector<Message> history(const std::string& channel_url);
    Channel accept_invitation(const std::string& channel_url);
    void decline_invitation(const std::string& channel_url);
    Channel create_group(const std::vector<std::string>& usernames, const std::string& name);
    Channel create_direct(const std::string& username);
    void send_message(const std::string& text, const std::string& channel_url);
    // `code` is one of the Snoo emoji codes (chat/emoji.h), any case.
    void send_emoji(const std::string& code, const std::string& channel_url);
    void typing_start(const std::string& channel_url);
    void typing_stop(const std::string& channel_url);
    void leave(const std::string& channel_url);
    void invite(const std::string& channel_url, const std::vector<std::string>& usernames);

    struct Impl;

private:
    explicit Client(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace chat
