// The chat protocol's rules without a network: which service addresses are
// accepted, how names reach paths, and how answers and frames are read.
#include "chat/emoji.h"
#include "chat/errors.h"
#include "chat/protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <string>

namespace {

using namespace chat;
using namespace chat::protocol;

// Each row either names the rebuilt address an accepted base must give, or the kind of Failure a
// refused one must throw. Accepted rows leave the failure kind value-initialised and refused rows
// leave the address empty, and neither filler is compared.
TEST(ChatProtocol, ServiceAddresses) {
    struct Case {
        const char* base;
        bool ok;
        FailureKind failure;
        const char* http_base;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8123", true, {}, "http://127.0.0.1:8123"},
        {"http://localhost:9/", true, {}, "http://localhost:9"},
        {"http://[::1]:7000/chat/", true, {}, "http://[::1]:7000/chat"},
        {"https://chat.example.com", true, {}, "https://chat.example.com:443"},
        {"https://chat.example.com:8443/x", true, {}, "https://chat.example.com:8443/x"},
        // The password and the session key never cross a network in the clear.
        {"http://chat.example.com", false, FailureKind::Insecure, ""},
        {"http://127.0.0.1.example.com", false, FailureKind::Insecure, ""},
        {"http://10.0.0.5:80", false, FailureKind::Insecure, ""},
        {"ws://127.0.0.1:80", false, FailureKind::RequestFailed, ""},
        {"https://user@chat.example.com", false, FailureKind::RequestFailed, ""},
        {"https://chat.example.com:99999", false, FailureKind::RequestFailed, ""},
        {"https://", false, FailureKind::RequestFailed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        if (c.ok) {
            // No try block is needed here: a Failure thrown for a row that should pass escapes to
            // GoogleTest, which fails the test and runs no further rows.
            EXPECT_EQ(parse_base(c.base).http_base(), c.http_base);
        } else {
            try {
                parse_base(c.base);
                // Reached when parse_base returns instead of throwing. The failure is not fatal,
                // so the remaining rows are still checked.
                ADD_FAILURE() << "accepted";
            } catch (const Failure& f) {
                EXPECT_EQ(f.kind(), c.failure);
            }
        }
    }
}

TEST(ChatProtocol, ChannelAddressesArePercentEncodedInPaths) {
    // The base carries a path of its own, "/p", which has to come before "/api/v1" in both
    // results.
    Endpoint ep = parse_base("http://127.0.0.1:1/p");
    // The slashes inside the channel address become %2F, so "chan/../x" stays one path segment and
    // its dots cannot climb to another path. The percent sign is encoded as well (%25), otherwise
    // "1%" would read as the start of an escape. The "/messages" suffix is added as it is.
    EXPECT_EQ(channel_path(ep, "chan/../x y?z#1%", "/messages"), "/p/api/v1/channels/chan%2F..%2Fx%20y%3Fz%231%25/messages");
    EXPECT_EQ(channel_path(ep, "plain_url-1.2~", "/leave"), "/p/api/v1/channels/plain_url-1.2~/leave");
}

TEST(ChatProtocol, BodiesAreJsonWhateverTheText) {
    // The text passed in holds real quotes, a line break and one backslash. The raw string on the
    // right shows them as two-character JSON escapes.
    EXPECT_EQ(text_body("say \"hi\"\n\\"), R"({"message":"say \"hi\"\n\\"})");
    // The bodies are compared as exact text, so key order and the lack of spaces count too.
    EXPECT_EQ(group_body({"alice", "bob"}, "G"), R"({"name":"G","type":"group","users":["alice","bob"]})");
    // The comma does not split the name: a direct chat is always sent with one user, here "a, b".
    EXPECT_EQ(direct_body("a, b"), R"({"type":"direct","users":["a, b"]})");
    EXPECT_EQ(users_body({}), R"({"users":[]})");
}

TEST(ChatProtocol, HistoryIsNewestFirstAndAtMostForty) {
    // The service's order is not trusted: oldest first here, with two
    // messages of the same time that keep their order.
    std::string body = R"({"messages":[)";
    // Times rise from 0 to 43 with the index, so the answer arrives oldest first. Cutting to forty
    // before sorting would keep texts 0 to 39 and lose the newest ones.
    for (int i = 0; i < 45; ++i) {
        if (i) body += ",";
        // The last message shares time 43 with the one before it, which makes the tie. Message 43
        // also has a null user, so the first row of the result checks the missing sender as well.
        int at = i == 44 ? 43 : i;
        body += R"({"message_id":"m)" + std::to_string(i) + R"(","channel_url":"c","user":)" +
                (i == 43 ? std::string("null") : R"({"user_id":"t2_a","nickname":"alice"})") +
                R"(,"message":"text )" + std::to_string(i) + R"(","created_at":)" + std::to_string(at) + "}";
    }
    body += "]}";
    auto h = parse_history(body);
    // Fatal on purpose, because the lines below index up to 39.
    ASSERT_EQ(h.size(), 40u);
    // The tie keeps the order of the answer, 43 before 44, which calls for a stable sort.
    EXPECT_EQ(h[0].text, "text 43");
    EXPECT_FALSE(h[0].sender.has_value());
    EXPECT_EQ(h[1].text, "text 44");
    EXPECT_EQ(h[2].text, "text 42");
    // From index 2 on, the text number is 44 minus the index, so index 39 holds text 5, and texts
    // 0 to 4 fall off the end.
    EXPECT_EQ(h[39].text, "text 5");
    EXPECT_EQ(h[2].sender->nickname, "alice");
}

TEST(ChatProtocol, UnreadableAnswersAreFailuresOfTheirOwnKind) {
    // These wrappers drop the parsed result, which gives three parsers with different return types
    // one signature for the table.
    auto channels = [](const char* b) { parse_channels(b); };
    auto history = [](const char* b) { parse_history(b); };
    auto sign_in = [](const char* b) { parse_sign_in(b); };
    // The rows go from no JSON at all, through a wrong outer shape, to a missing or mistyped field
    // deep inside. The row with \xff is an ordinary literal because a raw string would keep the
    // escape as text, and that byte is never valid UTF-8.
    const std::pair<const char*, std::function<void(const char*)>> cases[] = {
        {"", channels},
        {"not json", channels},
        {"[]", channels},
        {R"({"channels":{}})", channels},
        {R"({"channels":[{"name":"x"}]})", channels},
        {R"({"channels":[{"channel_url":"c","members":[1]}]})", channels},
        {"{\"channels\":[{\"channel_url\":\"\xff\"}]}", channels},
        {R"({"messages":[{"created_at":"soon"}]})", history},
        {R"({"messages":[{"message":5}]})", history},
        {R"({"user":{"nickname":"a"}})", sign_in},
        {R"({"session_key":"k"})", sign_in},
    };
    for (const auto& [body, read] : cases) {
        SCOPED_TRACE(body);
        try {
            read(body);
            ADD_FAILURE() << "read";
        } catch (const Failure& f) {
            // Only Failure is caught, so an exception of another type, such as one from a JSON
            // library, fails the test if a parser lets it through.
            EXPECT_EQ(f.kind(), FailureKind::BadAnswer);
        }
    }
}

TEST(ChatProtocol, ChannelRecords) {
    auto c = parse_channel(R"({"channel_url":"c1","name":"","custom_type":"group",
        "members":[{"user_id":"t2_a","nickname":"alice"},{"user_id":"t2_b","nickname":"bob"}],
        "member_state":"invited","inviter":{"user_id":"t2_b","nickname":"bob"},
        "last_message":{"message_id":"m","channel_url":"c1","user":null,"message":"hi","created_at":5}})");
    EXPECT_EQ(c.channel_url, "c1");
    // An empty name is kept as empty, not treated as an error or filled in by the parser.
    EXPECT_EQ(c.name, "");
    ASSERT_EQ(c.members.size(), 2u);
    EXPECT_EQ(c.members[1].nickname, "bob");
    EXPECT_EQ(c.member_state, "invited");
    ASSERT_TRUE(c.inviter);
    EXPECT_EQ(c.inviter->nickname, "bob");
    ASSERT_TRUE(c.last_message);
    // A null user gives a message without a sender, and its text is still read.
    EXPECT_FALSE(c.last_message->sender);
    EXPECT_EQ(c.last_message->text, "hi");
}

TEST(ChatProtocol, EventFrames) {
    struct Case {
        const char* frame;
        bool read;
        EventKind kind;
        const char* channel;
        const char* nickname;
    };
    // What a frame must hold depends on its type: typing without a user is skipped, while an
    // invitation without a channel is still read and has an empty address. For a message, the
    // channel comes from the nested record and the event's own user stays empty, since the sender
    // belongs to the message.
    const Case cases[] = {
        {R"({"type":"ready","user":{"user_id":"t2_a","nickname":"alice"}})", true, EventKind::Ready, "", "alice"},
        {R"({"type":"message","message":{"channel_url":"c","user":{"nickname":"bob"},"message":"","emoji":"cake"}})",
         true, EventKind::Message, "c", ""},
        {R"({"type":"invitation","channel":{"channel_url":"c2"}})", true, EventKind::Invitation, "c2", ""},
        {R"({"type":"invitation"})", true, EventKind::Invitation, "", ""},
        {R"({"type":"user_joined","channel_url":"c","user":{"nickname":"carol"}})", true, EventKind::UserJoined, "c", "carol"},
        {R"({"type":"user_left","channel_url":"c","user":{"nickname":"carol"}})", true, EventKind::UserLeft, "c", "carol"},
        {R"({"type":"typing","channel_url":"c","user":{"nickname":"bob"}})", true, EventKind::UserTyping, "c", "bob"},
        // Skipped: unknown, unreadable, or missing what the handlers read.
        {R"({"type":"read_receipt","channel_url":"c"})", false, {}, "", ""},
        {R"({"type":"typing","channel_url":"c"})", false, {}, "", ""},
        {R"({"type":"message"})", false, {}, "", ""},
        {R"({"type":"message","message":{"user":5}})", false, {}, "", ""},
        {R"({"type":7})", false, {}, "", ""},
        {"[1,2]", false, {}, "", ""},
        {"{", false, {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        auto e = parse_event(c.frame);
        // Fatal, so a frame wrongly read or wrongly skipped ends the test before an empty event
        // could be dereferenced here or after the loop.
        ASSERT_EQ(e.has_value(), c.read);
        if (!e) continue;
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->channel_url, c.channel);
        EXPECT_EQ(e->user.nickname, c.nickname);
    }
    // This relies on the emoji message staying second in the table.
    auto emoji = parse_event(cases[1].frame);
    EXPECT_EQ(emoji->message.emoji, "cake");
    EXPECT_EQ(emoji->message.sender->nickname, "bob");
}

TEST(ChatProtocol, RefusalCodesOnlyAsPlainCodes) {
    EXPECT_EQ(error_code(R"({"error":"wrong_credentials"})"), "wrong_credentials");
    // A refusal that repeats what was sent never reaches a failure's text.
    EXPECT_EQ(error_code(R"({"error":"bad password hunter2"})"), "");
    // An error that is not a string, or an answer that is not JSON, gives an empty code instead of
    // an exception, so a caller can use this on any refusal.
    EXPECT_EQ(error_code(R"({"error":{"code":1}})"), "");
    EXPECT_EQ(error_code("<html>"), "");
}

TEST(ChatProtocol, SnooEmojiTravelInLowerCase) {
    EXPECT_EQ(emoji_key("CAKE"), "cake");
    EXPECT_EQ(emoji_key("SNOO_ANGRY"), "snoo_angry");
    EXPECT_EQ(emoji_key("upvote_pride"), "upvote_pride");
    // A space does not stand in for the underscore, and an unknown code gives no key at all, not
    // an empty one.
    EXPECT_EQ(emoji_key("SNOO ANGRY"), std::nullopt);
    EXPECT_EQ(emoji_key(""), std::nullopt);
    // Collecting the codes in a set makes a duplicate show up as a size below forty.
    std::set<std::string_view> codes;
    for (const auto& e : kSnooEmoji) codes.insert(e.code);
    EXPECT_EQ(codes.size(), 40u);
    EXPECT_EQ(kSnooEmoji.front().code, "CAKE");
    // Together with the first and last entries this fixes the table's order, not just its
    // contents.
    EXPECT_EQ(kSnooEmoji[15].name, "Snoo");
    EXPECT_EQ(kSnooEmoji.back().code, "UPVOTE_PRIDE");
}

}  // namespace
