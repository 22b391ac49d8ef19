// The chat screens' rules without windows: channel names, typed name lists,
// the typing indication on a clock of the test's own, and what events add
// to the open conversation and say.
#include "chat/screen_logic.h"

#include <gtest/gtest.h>

namespace {

using chat::Channel;
using chat::Event;
using chat::EventKind;
using chat::Message;
using chat::User;

// Builds a channel whose name stays empty, with the members in the order given, since that order
// decides who is named first. Ids are derived from the nicknames and differ from them, so a mix-up
// of the two would show in the texts.
Channel nameless(std::vector<std::string> nicks) {
    Channel c;
    c.channel_url = "c1";
    for (auto& n : nicks) c.members.push_back(User{"id_" + n, n});
    return c;
}

TEST(ChannelName, NamesNamelessChannelsByTheOtherMembers) {
    struct Case {
        std::string name;
        std::vector<std::string> members;
        std::string expected;
    };
    // A name that is set wins, even with no members. Otherwise the own nickname is taken out
    // wherever it stands, and up to two others are named. Beyond that the first two are named and
    // the rest counted: alice, bob, c, d and e make five, so "3 others". With nobody left, the
    // partner counts as deleted. The full stop is part of some of these texts and not of others,
    // and is compared exactly.
    const std::vector<Case> cases = {
        {"Lobby", {"me", "alice"}, "Lobby"},
        {"Lobby", {}, "Lobby"},
        {"", {"me", "alice"}, "Conversation with alice"},
        {"", {"alice", "me", "bob"}, "Conversation with alice and bob"},
        {"", {"alice", "bob", "me", "carol"}, "Conversation with alice, bob and 1 other"},
        {"", {"alice", "bob", "c", "d", "me", "e"}, "Conversation with alice, bob and 3 others."},
        {"", {"me"}, "Conversation with deleted user."},
        {"", {}, "Conversation with deleted user."},
        // Letter case counts: "Me" is someone else.
        {"", {"me", "Me"}, "Conversation with Me"},
    };
    for (const auto& c : cases) {
        Channel ch = nameless(c.members);
        ch.name = c.name;
        // The rows share this line, so the member count is added to tell which one failed.
        EXPECT_EQ(chat::format_channel_name(ch, "me"), c.expected) << "members: " << c.members.size();
    }
}

TEST(ChannelName, LeavesOutTheChatSessionsOwnNickname) {
    // The chat account signed in as "chatme" while the Reddit account is
    // another name: the channel is named after the partner, not after us.
    Channel ch = nameless({"chatme", "alice"});
    // The second argument has to be the nickname of the chat session. With any other name, both
    // members would count as others and the result would be "Conversation with chatme and alice".
    EXPECT_EQ(chat::format_channel_name(ch, "chatme"), "Conversation with alice");
}

TEST(SplitNames, CutsSpacesAndDropsEmptyPieces) {
    using V = std::vector<std::string>;
    // Spaces go from both ends of each piece, and the pieces that are then empty, between the
    // double commas and after the last one, are dropped. The parentheses around the expected list
    // keep the macro from splitting it at its commas.
    EXPECT_EQ(chat::split_names(" alice , bob,, carol ,"), (V{"alice", "bob", "carol"}));
    EXPECT_EQ(chat::split_names(", , ,"), V{});
    EXPECT_EQ(chat::split_names(""), V{});
    EXPECT_EQ(chat::split_names("solo"), V{"solo"});
    // Only the space is cut: a tab stays part of the name.
    EXPECT_EQ(chat::split_names(" a b ,\tc"), (V{"a b", "\tc"}));
}

TEST(MessageRows, SenderlessAndEmojiMessages) {
    Message m;
    m.text = "hello";
    // A message without a sender is shown as coming from "System".
    EXPECT_EQ(chat::message_row(m), "System: hello");
    m.sender = User{"u1", "alice"};
    EXPECT_EQ(chat::message_row(m), "alice: hello");
    // The text is emptied first, so the row has only the emoji to show. Its key then stands where
    // the text was, behind the same sender prefix.
    m.text.clear();
    m.emoji = "snoo_angry";
    EXPECT_EQ(chat::message_row(m), "alice: Emoji: snoo_angry");
}

TEST(InvitationQuestion, QuotesTheLastMessageOrSaysThereIsNone) {
    Channel c = nameless({"me", "alice"});
    c.inviter = User{"u1", "alice"};
    Message last;
    last.sender = User{"u1", "alice"};
    last.text = "come in";
    c.last_message = last;
    // The channel has no name, so the question uses the name made from its members, leaving out
    // "me". This is the same rule the ChannelName tests check.
    EXPECT_EQ(chat::invitation_question(c, "me"),
              "You have been invited to Conversation with alice by alice. The last message in this channel was "
              "from alice and reads: come in. Would you like to accept the invitation?");
    // With both gone, the inviter falls back to "System" and the sentence about the last message
    // is replaced as a whole, not left with gaps.
    c.last_message.reset();
    c.inviter.reset();
    EXPECT_EQ(chat::invitation_question(c, "me"),
              "You have been invited to Conversation with alice by System. There are no messages in this channel "
              "yet. Would you like to accept the invitation?");
}

// ------------------------------------------------------------------ typing

struct Clock {
    // The time in seconds, moved by hand, so the half-second limit can be tested to the hundredth
    // without sleeping.
    double t = 1000.0;
    std::function<double()> fn() {
        // The function reads the current value through the Clock object at each call, so later
        // changes to t are seen. The Clock must therefore outlive the indicator, which the tests
        // ensure by declaring it first.
        return [this] { return t; };
    }
};

using Step = chat::TypingIndicator::Step;

TEST(Typing, ABurstGivesOneStartAndOneStop) {
    Clock clock;
    chat::TypingIndicator typing(clock.fn());
    EXPECT_EQ(typing.changed(), Step::Start);
    // Five more keys, 0.1 seconds apart. Each restarts the half second, so no tick in between ends
    // the burst, even though the last key comes 0.5 seconds after the first.
    for (int i = 0; i < 5; ++i) {
        clock.t += 0.1;
        EXPECT_EQ(typing.changed(), Step::None);
        EXPECT_EQ(typing.tick(), Step::None) << "less than half a second since the last key";
    }
    clock.t += 0.49;
    EXPECT_EQ(typing.tick(), Step::None);
    // Together with the 0.49 before, this brings the pause since the last key to half a second,
    // the point at which the stop is due.
    clock.t += 0.01;
    EXPECT_EQ(typing.tick(), Step::Stop);
    EXPECT_FALSE(typing.active());
    EXPECT_EQ(typing.tick(), Step::None) << "a stopped indication reports nothing more";
    clock.t += 5;
    EXPECT_EQ(typing.changed(), Step::Start) << "the next burst starts again";
}

TEST(Typing, SendingEndsTheIndicationAtTheNextTickWithoutANewStart) {
    Clock clock;
    chat::TypingIndicator typing(clock.fn());
    ASSERT_EQ(typing.changed(), Step::Start);
    clock.t += 0.1;
    // Sending returns no step itself. It marks the burst as over, and the indication stays active
    // until a tick reports the stop.
    typing.sent();
    EXPECT_TRUE(typing.active());
    // The very next tick ends it, though less than half a second passed.
    clock.t += 0.1;
    // Only 0.2 seconds have passed since the last key, so without the call to sent() this tick
    // would give None.
    EXPECT_EQ(typing.tick(), Step::Stop);
    EXPECT_EQ(typing.tick(), Step::None);

    // Typing again right after sending is a new burst, reported anew.
    typing.changed();
    typing.sent();
    clock.t += 0.05;
    // No tick has run since sent(), yet the key counts as the start of a new burst. Without
    // sent(), a key 0.05 seconds after the previous one would give None.
    EXPECT_EQ(typing.changed(), Step::Start);
}

TEST(Typing, LeavingEndsARunningIndicationAtOnce) {
    Clock clock;
    chat::TypingIndicator typing(clock.fn());
    EXPECT_EQ(typing.left(), Step::None) << "nothing to end";
    typing.changed();
    // Unlike sent(), leaving hands back the stop directly, so the caller need not wait for another
    // tick. It also clears the state, which keeps a tick that still arrives from reporting a
    // second stop.
    EXPECT_EQ(typing.left(), Step::Stop);
    EXPECT_EQ(typing.tick(), Step::None) << "no second stop from a late tick";
}

// ------------------------------------------------------------------ events

Event message_event(const std::string& url, std::optional<std::string> sender, const std::string& text,
                    const std::string& emoji = {}) {
    Event e;
    e.kind = EventKind::Message;
    // The address goes into both the event and its message, so the result does not depend on which
    // of the two is read.
    e.channel_url = url;
    e.message.channel_url = url;
    // Without a nickname the sender stays unset, which is how a system message looks. The id is
    // the same for everyone, so only nicknames can tell people apart in these tests.
    if (sender) e.message.sender = User{"id", *sender};
    e.message.text = text;
    e.message.emoji = emoji;
    return e;
}

// Here the person is stored in the event itself, not in a message. The invitation row uses this
// helper too, with an empty nickname.
Event member_event(EventKind kind, const std::string& url, const std::string& nick) {
    Event e;
    e.kind = kind;
    e.channel_url = url;
    e.user = User{"id", nick};
    return e;
}

TEST(Events, RowsAndSpeechForTheOpenChannelOnly) {
    const std::optional<std::string> open = std::string("c1");
    const std::optional<std::string> none;
    struct Case {
        const char* what;
        Event event;
        // An empty value means that no conversation is open, which is different from another one
        // being open. Both cases have rows below.
        std::optional<std::string> open;
        std::optional<std::string> row;
        std::string speech;
        std::string sound;
    };
    // A message always sounds "chat", but its text is spoken only in its own open channel;
    // elsewhere just the sender is named and no row is added. Joining, leaving and typing outside
    // the open channel have no effect at all. Typing in it is spoken and has its own sound but
    // adds no row, and an invitation is spoken whatever is open, here with nothing open.
    const std::vector<Case> cases = {
        {"message in the open channel", message_event("c1", "alice", "hi"), open, "alice: hi", "alice says: hi", "chat"},
        {"senderless message", message_event("c1", std::nullopt, "rules"), open, "System: rules", "System says: rules",
         "chat"},
        {"emoji message", message_event("c1", "alice", "", "cake"), open, "alice: Emoji: cake",
         "alice says: Emoji: cake", "chat"},
        {"message elsewhere", message_event("c2", "bob", "psst"), open, std::nullopt, "New message from bob.", "chat"},
        {"message with nothing open", message_event("c1", "bob", "psst"), none, std::nullopt,
         "New message from bob.", "chat"},
        {"joined", member_event(EventKind::UserJoined, "c1", "carol"), open, "carol joined the chat.",
         "carol joined the chat.", ""},
        {"left", member_event(EventKind::UserLeft, "c1", "carol"), open, "carol left the chat.",
         "carol left the chat.", ""},
        {"joined elsewhere", member_event(EventKind::UserJoined, "c2", "carol"), open, std::nullopt, "", ""},
        {"left with nothing open", member_event(EventKind::UserLeft, "c1", "carol"), none, std::nullopt, "", ""},
        {"typing", member_event(EventKind::UserTyping, "c1", "dave"), open, std::nullopt, "dave is typing.", "typing"},
        {"typing elsewhere", member_event(EventKind::UserTyping, "c2", "dave"), open, std::nullopt, "", ""},
        {"invitation", member_event(EventKind::Invitation, "c9", ""), none, std::nullopt, chat::kInvitedSpeech, ""},
    };
    for (const auto& c : cases) {
        const chat::EventEffect fx = chat::event_effect(c.event, c.open);
        // A missing row equals only a missing row, so an empty string added to the conversation
        // would fail here.
        EXPECT_EQ(fx.row, c.row) << c.what;
        EXPECT_EQ(fx.speech, c.speech) << c.what;
        EXPECT_EQ(fx.sound, c.sound) << c.what;
        EXPECT_FALSE(fx.ready) << c.what;
    }
    Event ready;
    ready.kind = EventKind::Ready;
    // The loop above expects the flag to be off for every other kind of event. Here it has to be
    // set with no channel, user or message filled in.
    EXPECT_TRUE(chat::event_effect(ready, none).ready);
}

}  // namespace
