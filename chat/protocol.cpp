/*
 * Builds the chat service's request paths and JSON bodies, and turns its answers and event frames
 * into users, messages and channels. An address goes through parse_base first; the Endpoint it
 * yields is what http_base, path and channel_path work from. Answers pass through parse and then
 * the small readers for one object each, which throw a BadAnswer Failure at the first field of a
 * wrong type. Event frames and error bodies use the same library but give an empty result instead
 * of throwing. No state is kept between calls.
 */
#include "chat/protocol.h"

#include "chat/emoji.h"
#include "chat/errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace chat {

const char* kind_name(FailureKind k) {
    switch (k) {
    case FailureKind::WrongCredentials: return "WrongCredentials";
    case FailureKind::Refused: return "Refused";
    case FailureKind::ServerError: return "ServerError";
    case FailureKind::RequestFailed: return "RequestFailed";
    case FailureKind::BadAnswer: return "BadAnswer";
    case FailureKind::Insecure: return "Insecure";
    case FailureKind::Ended: return "Ended";
    case FailureKind::UnknownEmoji: return "UnknownEmoji";
    }
    return "Unknown";
}

// The input is matched in upper case against the codes, not the names, and the key is built from
// the table's code: Snoo_Hug gives snoo_hug, while hug alone gives nothing.
std::optional<std::string> emoji_key(std::string_view code) {
    std::string upper;
    // toupper and tolower are undefined for negative values other than EOF, and plain char may be
    // signed, hence the cast.
    for (char c : code) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    for (const auto& e : kSnooEmoji) {
        if (e.code == upper) {
            std::string key;
            for (char c : e.code) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            return key;
        }
    }
    return std::nullopt;
}

}  // namespace chat

namespace chat::protocol {

using nlohmann::json;

namespace {

std::string lower(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// Percent-encodes each byte outside the unreserved set, so a channel address stays one path
// segment: in a/b the slash is 0x2F, so 2 and 15 index the digits and a%2Fb comes out.
std::string encode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Never returns, so callers use the value after a check without an else. They pass field names and
// fixed words only, which keeps the content of the answer out of the failure's text.
[[noreturn]] void bad(const std::string& what) {
    throw Failure(FailureKind::BadAnswer, "the chat service's answer could not be read: " + what);
}

json parse(std::string_view body) {
    // The parser rejects ill-formed UTF-8, so every text read from an
    // answer is valid UTF-8.
    json j = json::parse(body, nullptr, false);
    // With exceptions turned off the parser marks bad input as discarded; turning that into a
    // Failure keeps the library's own parse errors from callers.
    if (j.is_discarded()) bad("not JSON");
    return j;
}

// Missing and null both read as an empty text; another type is an error. Callers that cannot do
// without the value test for empty themselves, as channel_of does with the address.
std::string text_of(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) bad(std::string("\"") + key + "\" is not a text");
    return it->get<std::string>();
}

User user_of(const json& j) {
    if (!j.is_object()) bad("a user is not an object");
    return User{text_of(j, "user_id"), text_of(j, "nickname")};
}

std::optional<User> optional_user(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return user_of(*it);
}

Message message_of(const json& j) {
    if (!j.is_object()) bad("a message is not an object");
    Message m;
    m.message_id = text_of(j, "message_id");
    m.channel_url = text_of(j, "channel_url");
    m.sender = optional_user(j, "user");
    m.text = text_of(j, "message");
    m.emoji = text_of(j, "emoji");
    auto at = j.find("created_at");
    if (at != j.end() && !at->is_null()) {
        if (!at->is_number_integer()) bad("\"created_at\" is not a whole number");
        m.created_at = at->get<std::int64_t>();
    }
    return m;
}

Channel channel_of(const json& j) {
    if (!j.is_object()) bad("a channel is not an object");
    Channel c;
    c.channel_url = text_of(j, "channel_url");
    if (c.channel_url.empty()) bad("a channel without its address");
    c.name = text_of(j, "name");
    c.custom_type = text_of(j, "custom_type");
    c.member_state = text_of(j, "member_state");
    auto members = j.find("members");
    if (members != j.end() && !members->is_null()) {
        if (!members->is_array()) bad("\"members\" is not a list");
        for (const auto& m : *members) c.members.push_back(user_of(m));
    }
    c.inviter = optional_user(j, "inviter");
    auto last = j.find("last_message");
    if (last != j.end() && !last->is_null()) c.last_message = message_of(*last);
    return c;
}

// Returns a reference into j, so j must outlive its use. That is why parse_channels and
// parse_history keep the parsed document in a named variable before looping.
const json& list_of(const json& j, const char* key) {
    if (!j.is_object()) bad("not an object");
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) bad(std::string("no list \"") + key + "\"");
    return *it;
}

}  // namespace

// A colon in the host marks an IPv6 address, which needs back the brackets parse_base took off:
// host ::1, port 8080 and prefix /chat end in [::1]:8080/chat.
std::string Endpoint::http_base() const {
    return std::string(secure ? "https://" : "http://") + (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
           ":" + port + prefix;
}

bool is_loopback_host(std::string_view host) {
    std::string h = lower(host);
    if (h == "localhost" || h == "::1" || h == "[::1]") return true;
    // 127.0.0.0/8 in dotted form, digits only.
    if (h.rfind("127.", 0) != 0) return false;
    // After the 127. start, only digits and exactly three dots in all are accepted: 127.1 has too
    // few dots, and a single letter is enough to fail.
    int dots = 0;
    for (char c : h) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return dots == 3;
}

// Splits an address into scheme, host, port and path prefix, or throws. The scheme must be in
// lower case; trailing slashes of the prefix are dropped so that path can append to it directly.
Endpoint parse_base(const std::string& base) {
    auto invalid = [] { return Failure(FailureKind::RequestFailed, "the chat service's address is not valid"); };
    Endpoint ep;
    std::string_view rest(base);
    if (rest.rfind("https://", 0) == 0) {
        rest.remove_prefix(8);
    } else if (rest.rfind("http://", 0) == 0) {
        ep.secure = false;
        rest.remove_prefix(7);
    } else {
        throw invalid();
    }
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::string_view prefix = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
    if (authority.empty() || authority.find('@') != std::string_view::npos) throw invalid();
    // The colons inside the brackets belong to the host, so the port is looked for only after the
    // closing one.
    if (authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) throw invalid();
        ep.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') throw invalid();
            ep.port = std::string(after.substr(1));
        }
    } else {
        std::size_t colon = authority.rfind(':');
        ep.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) ep.port = std::string(authority.substr(colon + 1));
    }
    if (ep.host.empty()) throw invalid();
    if (ep.port.empty()) ep.port = ep.secure ? "443" : "80";
    // Digits and length are tested before stoi, so it can neither throw nor overflow: 99999
    // converts and fails the range test, 123456 is stopped by its length.
    if (!std::all_of(ep.port.begin(), ep.port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        ep.port.size() > 5 || std::stoi(ep.port) == 0 || std::stoi(ep.port) > 65535)
        throw invalid();
    ep.prefix = std::string(prefix);
    if (!ep.secure && !is_loopback_host(ep.host))
        throw Failure(FailureKind::Insecure,
                      "the chat service's address is not secure (https is needed for anything but this computer)");
    return ep;
}

std::string path(const Endpoint& ep, std::string_view tail) { return ep.prefix + "/api/v1" + std::string(tail); }

// Only the channel address is encoded; tail is added as it is and has to be fit for a path
// already.
std::string channel_path(const Endpoint& ep, const std::string& channel_url, std::string_view tail) {
    return path(ep, "/channels/" + encode(channel_url) + std::string(tail));
}

// dump escapes quotes and control characters, so any valid UTF-8 text fits; ill-formed UTF-8 makes
// it throw the library's own type_error, not a Failure.
std::string sign_in_body(const std::string& username, const std::string& password) {
    return json{{"username", username}, {"password", password}}.dump();
}

std::string text_body(const std::string& text) { return json{{"message", text}}.dump(); }
std::string emoji_body(const std::string& key) { return json{{"emoji", key}}.dump(); }
std::string users_body(const std::vector<std::string>& usernames) { return json{{"users", usernames}}.dump(); }

std::string group_body(const std::vector<std::string>& usernames, const std::string& name) {
    return json{{"type", "group"}, {"name", name}, {"users", usernames}}.dump();
}

std::string direct_body(const std::string& username) {
    return json{{"type", "direct"}, {"users", json::array({username})}}.dump();
}

SignedIn parse_sign_in(std::string_view body) {
    json j = parse(body);
    if (!j.is_object()) bad("not an object");
    SignedIn s;
    s.session_key = text_of(j, "session_key");
    if (s.session_key.empty()) bad("no session key");
    auto user = j.find("user");
    if (user == j.end()) bad("no user");
    s.user = user_of(*user);
    return s;
}

std::vector<Channel> parse_channels(std::string_view body) {
    json j = parse(body);
    std::vector<Channel> out;
    for (const auto& c : list_of(j, "channels")) out.push_back(channel_of(c));
    return out;
}

Channel parse_channel(std::string_view body) { return channel_of(parse(body)); }

std::vector<Message> parse_history(std::string_view body) {
    json j = parse(body);
    std::vector<Message> out;
    for (const auto& m : list_of(j, "messages")) out.push_back(message_of(m));
    // The screens put row 0 on the newest message whatever order the
    // service chose.
    std::stable_sort(out.begin(), out.end(),
                     [](const Message& a, const Message& b) { return a.created_at > b.created_at; });
    // Cut after sorting, so the oldest messages are dropped whatever the order of the answer.
    if (out.size() > kHistoryLimit) out.resize(kHistoryLimit);
    return out;
}

// Anything unreadable gives an empty code instead of a Failure. Only 1 to 64 lower-case letters,
// digits and underscores pass: not_found is returned, but Not found, with its capital and space,
// is not.
std::string error_code(std::string_view body) {
    json j = json::parse(body, nullptr, false);
    if (!j.is_object()) return {};
    auto it = j.find("error");
    if (it == j.end() || !it->is_string()) return {};
    std::string code = it->get<std::string>();
    if (code.empty() || code.size() > 64) return {};
    for (char c : code)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return {};
    return code;
}

// Unknown types and malformed frames give nothing, so a caller can skip them and read on. Catching
// the readers' Failure below lets events share them with the answers, where it is passed on to the
// caller.
std::optional<Event> parse_event(std::string_view frame) {
    json j = json::parse(frame, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    try {
        std::string type = text_of(j, "type");
        Event e;
        if (type == "ready") {
            e.kind = EventKind::Ready;
            if (auto u = optional_user(j, "user")) e.user = *u;
        } else if (type == "message") {
            auto m = j.find("message");
            if (m == j.end()) return std::nullopt;
            e.kind = EventKind::Message;
            e.message = message_of(*m);
            e.channel_url = e.message.channel_url;
        } else if (type == "invitation") {
            // An invitation counts even without its channel; channel and channel_url then keep
            // their defaults.
            e.kind = EventKind::Invitation;
            auto c = j.find("channel");
            if (c != j.end() && !c->is_null()) {
                e.channel = channel_of(*c);
                e.channel_url = e.channel->channel_url;
            }
        } else if (type == "user_joined" || type == "user_left" || type == "typing") {
            e.kind = type == "user_joined" ? EventKind::UserJoined
                     : type == "user_left" ? EventKind::UserLeft
                                           : EventKind::UserTyping;
            e.channel_url = text_of(j, "channel_url");
            auto u = optional_user(j, "user");
            if (!u) return std::nullopt;
            e.user = *u;
        } else {
            return std::nullopt;
        }
        return e;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

}  // namespace chat::protocol
