// The chat wire protocol as pure functions (see chat/client.h for the
// protocol itself): the service address, request paths and bodies, and the
// reading of answers and event frames. No sockets here, so each rule is
// tested directly.
#pragma once

#include "chat/records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chat::protocol {

inline constexpr std::size_t kHistoryLimit = 40;

struct Endpoint {
    bool secure = true;       // https and wss
    std::string host;
    std::string port;         // always set ("443" by default for https)
    std::string prefix;       // path before /api, without a trailing '/'
    std::string http_base() const;  // "http(s)://host:port/prefix"
};

bool is_loopback_host(std::string_view host);
// Reads a base address. Throws Failure(Insecure) for plain http to a host
// that is not loopback, Failure(RequestFailed) for an address it cannot read.
Endpoint parse_base(const std::string& base);

// "/api/v1/channels/<url percent-encoded><tail>", after the prefix.
std::string channel_path(const Endpoint& ep, const std::string& channel_url, std::string_view tail);
std::string path(const Endpoint& ep, std::string_view tail);

std::string sign_in_body(const std::string& username, const std::string& password);
std::string text_body(const std::string& text);
std::string emoji_body(const std::string& key);
std::string users_body(const std::vector<std::string>& usernames);
std::string group_body(const std::vector<std::string>& usernames, const std::string& name);
std::string direct_body(const std::string& username);

struct SignedIn {
    std::string session_key;
    User user;
};
// Each throws Failure(BadAnswer) when the body is not what it reads.
SignedIn parse_sign_in(std::string_view body);
std::vector<Channel> parse_channels(std::string_view body);
Channel parse_channel(std::string_view body);
// Newest first (by time, the service's order kept between equals), at most
// kHistoryLimit messages.
std::vector<Message> parse_history(std::string_view body);
// The service's error code of a refusal ("wrong_credentials"), when it is
// a plain code; empty otherwise, so no text of the service's choosing
// reaches a failure report.
std::string error_code(std::string_view body);

// An event frame; nothing for a frame of another type or one it cannot read.
std::optional<Event> parse_event(std::string_view frame);

}  // namespace chat::protocol
