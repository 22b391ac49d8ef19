// The chat client over real HTTP and websockets against the fake chat
// service on 127.0.0.1. Every wait has a limit, so a fault fails the test
// instead of hanging it.
#include "chat/client.h"
#include "chat/session_end.h"
#include "tools/fake-chat/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
// An upper bound only: a wait ends as soon as its condition holds, so a passing test does not
// spend this time.
constexpr auto kLimit = 15s;

chat::Settings settings_for(const fakechat::Server& server) {
    chat::Settings s;
    s.base_url = server.base_url();
    s.user_agent = "chat-tests";
    s.timeout_ms = 10000;
    // Short pauses between connection attempts, growing to 200 ms at most, keep the test with
    // dropped connections quick.
    s.reconnect_first = 20ms;
    s.reconnect_max = 200ms;
    return s;
}

// What a client's handlers were given, in order, with waits for what is
// still to come.
class Events {
public:
    // One recorder serves all six handlers, so events of different kinds stand in a single list in
    // the order they came. It holds a pointer to this object, so an Events must outlive the client
    // it is given to; the tests declare it before the client for that reason.
    chat::Handlers handlers() {
        auto record = [this](const chat::Event& e) {
            std::lock_guard<std::mutex> g(lock_);
            events_.push_back(e);
            changed_.notify_all();
        };
        return {record, record, record, record, record, record};
    }
    template <class Pred>
    bool wait(Pred pred) {
        std::unique_lock<std::mutex> g(lock_);
        // The condition is tested before the first sleep, so events that have already come count
        // too. pred runs with the lock held and must not call of() or all(), which would take the
        // same lock again. Gives false when the limit passes.
        return changed_.wait_for(g, kLimit, [&] { return pred(events_); });
    }
    bool wait_count(chat::EventKind kind, std::size_t n) {
        // n is the total since the start, not the number still to come: a test that has seen one
        // invitation waits for 2 to catch the next.
        return wait([&](const std::vector<chat::Event>& es) { return count_in(es, kind) >= n; });
    }
    // Returns copies in the order of arrival, so the caller may go through them while new events
    // are coming in.
    std::vector<chat::Event> of(chat::EventKind kind) const {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<chat::Event> out;
        for (const auto& e : events_)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    std::vector<chat::Event> all() const {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    // Takes no lock itself, which is what lets a condition inside wait() use it.
    static std::size_t count_in(const std::vector<chat::Event>& es, chat::EventKind kind) {
        return static_cast<std::size_t>(std::count_if(es.begin(), es.end(), [&](const auto& e) { return e.kind == kind; }));
    }

private:
    // Mutable because the const readers have to lock it as well.
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<chat::Event> events_;
};

// Each test has a service of its own with three users. Each password is the user's name followed
// by "-pw", which online() relies on. As a member of the fixture, the server outlives the clients
// that a test holds in local variables.
class ChatClient : public ::testing::Test {
protected:
    void SetUp() override {
        server.add_user("alice", "alice-pw");
        server.add_user("bob", "bob-pw");
        server.add_user("carol", "carol-pw");
    }
    // A signed-in, started client whose first ready event has arrived.
    std::shared_ptr<chat::Client> online(const std::string& name, Events& events) {
        auto c = chat::Client::sign_in(settings_for(server), name, name + "-pw");
        // Set before start(), or the first ready event could come while nobody is listening for
        // it.
        c->set_handlers(events.handlers());
        c->start();
        // An ASSERT cannot be used in a function that returns a value, so a missing ready event is
        // noted here and the client is returned all the same.
        EXPECT_TRUE(events.wait_count(chat::EventKind::Ready, 1));
        return c;
    }
    fakechat::Server server;
};

TEST_F(ChatClient, SignInAcceptedAndRefused) {
    auto c = chat::Client::sign_in(settings_for(server), "alice", "alice-pw");
    EXPECT_EQ(c->me().nickname, "alice");
    EXPECT_EQ(server.sessions(), 1);

    struct Case {
        const char* user;
        const char* password;
    };
    // A wrong password, an unknown user with someone else's password, and an empty password must
    // all fail in the same way. The empty one needs its own expected value below, because find()
    // gives 0 when looking for an empty text.
    for (const Case& k : {Case{"alice", "wrong secret"}, Case{"nobody", "alice-pw"}, Case{"alice", ""}}) {
        SCOPED_TRACE(k.user);
        try {
            chat::Client::sign_in(settings_for(server), k.user, k.password);
            ADD_FAILURE() << "signed in";
        } catch (const chat::WrongCredentials& f) {
            // Nothing of what was typed reaches a failure's text.
            EXPECT_EQ(std::string(f.what()).find(k.password), k.password[0] ? std::string::npos : 0u);
        }
    }
    // Still only the first sign-in: a refused one opens no session.
    EXPECT_EQ(server.sessions(), 1);
    // The password travelled in a JSON body, never in the address.
    for (const auto& r : server.requests()) EXPECT_EQ(r.target.find("pw"), std::string::npos) << r.target;
}

TEST_F(ChatClient, SignInWithoutAServiceIsARequestFailure) {
    chat::Settings s = settings_for(server);
    {
        // Lives only to the end of this block, so the address it gave belongs to a server that is
        // no longer there.
        fakechat::Server gone;
        s.base_url = gone.base_url();
    }
    try {
        chat::Client::sign_in(s, "alice", "alice-pw");
        ADD_FAILURE() << "signed in";
    } catch (const chat::WrongCredentials&) {
        // Caught ahead of the general failure, so that it is not mistaken for the expected result.
        ADD_FAILURE() << "taken for a wrong password";
    } catch (const chat::Failure& f) {
        EXPECT_EQ(f.kind(), chat::FailureKind::RequestFailed);
    }
}

TEST_F(ChatClient, ListsAndHistoryNewestFirstAtMostForty) {
    // A channel address that needs percent-encoding in a path.
    std::string url = server.add_group("Book club", {"alice", "bob"}, "club/2024 ?#%");
    for (int i = 0; i < 45; ++i) server.add_message(url, i == 44 ? "" : "bob", "message " + std::to_string(i));
    std::string other = server.add_group("Other", {"bob"});
    server.add_invitation(other, "alice", "bob");

    auto c = chat::Client::sign_in(settings_for(server), "alice", "alice-pw");
    auto invitations = c->invitations();
    // A channel the user is only invited to is listed here and not among channels(), which gives
    // the book club alone.
    ASSERT_EQ(invitations.size(), 1u);
    EXPECT_EQ(invitations[0].channel_url, other);
    EXPECT_EQ(invitations[0].member_state, "invited");
    EXPECT_EQ(invitations[0].inviter->nickname, "bob");
    auto channels = c->channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].channel_url, url);
    EXPECT_EQ(channels[0].last_message->text, "message 44");

    auto history = c->history(url);
    // Of the messages 0 to 44 the newest 40 come back, from 44 down to 45 - 40 = 5.
    ASSERT_EQ(history.size(), 40u);
    EXPECT_EQ(history.front().text, "message 44");
    // The last message was added with an empty sender name, which reaches the client as no sender
    // at all.
    EXPECT_FALSE(history.front().sender.has_value());
    EXPECT_EQ(history[1].sender->nickname, "bob");
    EXPECT_EQ(history.back().text, "message 5");
    bool encoded = false;
    // One matching request is enough. The address holds a slash, a blank, "?", "#" and "%", which
    // become %2F, %20, %3F, %23 and %25. Left as they are, they would split the path or start a
    // query.
    for (const auto& r : server.requests())
        encoded |= r.target == "/api/v1/channels/club%2F2024%20%3F%23%25/messages?limit=40";
    EXPECT_TRUE(encoded);

    // A channel the user is not in is a refusal, not an empty history.
    try {
        c->history(other);
        ADD_FAILURE() << "read";
    } catch (const chat::Failure& f) {
        EXPECT_EQ(f.kind(), chat::FailureKind::Refused);
        // alice has been invited to this channel but has not joined it, so the service answers
        // 403.
        EXPECT_EQ(f.status(), 403);
    }
}

TEST_F(ChatClient, MessagesAndEmojiEchoToEveryMemberInOrder) {
    std::string url = server.add_group("G", {"alice", "bob"});
    Events alice_events, bob_events;
    auto alice = online("alice", alice_events);
    auto bob = online("bob", bob_events);

    for (int i = 0; i < 5; ++i) alice->send_message("hello " + std::to_string(i), url);
    alice->send_message("", url);
    alice->send_emoji("SNOO_ANGRY", url);

    for (Events* e : {&alice_events, &bob_events}) {
        // Five texts, one empty text and one emoji make seven. The wait also makes the indices 0
        // to 6 below valid.
        ASSERT_TRUE(e->wait_count(chat::EventKind::Message, 7));
        auto m = e->of(chat::EventKind::Message);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(m[i].message.text, "hello " + std::to_string(i));
        // An empty text is sent and echoed like any other; it is not dropped on the way.
        EXPECT_EQ(m[5].message.text, "");
        // Given in capitals and echoed in small letters, with no text beside it.
        EXPECT_EQ(m[6].message.emoji, "snoo_angry");
        EXPECT_EQ(m[6].message.text, "");
        EXPECT_EQ(m[0].channel_url, url);
        EXPECT_EQ(m[0].message.sender->nickname, "alice");
    }
    EXPECT_EQ(bob->history(url).front().emoji, "snoo_angry");
    try {
        alice->send_emoji("NOT_AN_EMOJI", url);
        ADD_FAILURE() << "sent";
    } catch (const chat::Failure& f) {
        // A name that is no emoji has a failure kind of its own, apart from Refused, which is used
        // for what the service turns down.
        EXPECT_EQ(f.kind(), chat::FailureKind::UnknownEmoji);
    }
}

TEST_F(ChatClient, TypingReachesTheOtherMembersOnly) {
    std::string url = server.add_group("G", {"alice", "bob"});
    Events alice_events, bob_events;
    auto alice = online("alice", alice_events);
    auto bob = online("bob", bob_events);

    alice->typing_start(url);
    alice->typing_stop(url);
    alice->send_message("done", url);
    // The message was sent last and marks the end: by the time it arrives, the typing events sent
    // before it are on record.
    ASSERT_TRUE(bob_events.wait_count(chat::EventKind::Message, 1));
    auto typing = bob_events.of(chat::EventKind::UserTyping);
    // Two reports went out but one event is expected, as the stop raises none of its own.
    ASSERT_EQ(typing.size(), 1u);
    EXPECT_EQ(typing[0].channel_url, url);
    EXPECT_EQ(typing[0].user.nickname, "alice");
    // The service keeps each connection's order: had alice been told of her
    // own typing, it would have come before her message's echo.
    ASSERT_TRUE(alice_events.wait_count(chat::EventKind::Message, 1));
    EXPECT_TRUE(alice_events.of(chat::EventKind::UserTyping).empty());
    std::vector<std::string> posts;
    for (const auto& r : server.requests())
        if (r.target.find("/typing/") != std::string::npos) posts.push_back(r.target);
    EXPECT_EQ(posts, (std::vector<std::string>{"/api/v1/channels/" + url + "/typing/start",
                                                "/api/v1/channels/" + url + "/typing/stop"}));
}

TEST_F(ChatClient, InvitationsJoiningLeavingAndCreating) {
    Events alice_events, bob_events;
    auto alice = online("alice", alice_events);
    auto bob = online("bob", bob_events);

    chat::Channel group = alice->create_group({"bob", "carol"}, "Trio");
    EXPECT_EQ(group.name, "Trio");
    // Being named in a new group makes bob invited, not joined; he becomes a member only by
    // accepting.
    ASSERT_TRUE(bob_events.wait_count(chat::EventKind::Invitation, 1));
    EXPECT_EQ(bob_events.of(chat::EventKind::Invitation)[0].channel_url, group.channel_url);

    chat::Channel joined = bob->accept_invitation(group.channel_url);
    EXPECT_EQ(joined.member_state, "joined");
    ASSERT_TRUE(alice_events.wait_count(chat::EventKind::UserJoined, 1));
    EXPECT_EQ(alice_events.of(chat::EventKind::UserJoined)[0].user.nickname, "bob");

    bob->leave(group.channel_url);
    ASSERT_TRUE(alice_events.wait_count(chat::EventKind::UserLeft, 1));
    EXPECT_EQ(alice_events.of(chat::EventKind::UserLeft)[0].user.nickname, "bob");
    // carol was invited too but did not accept, so alice is the only member left.
    EXPECT_EQ(server.members(group.channel_url), std::vector<std::string>{"alice"});

    alice->invite(group.channel_url, {"bob"});
    // The invitation to the new group is still on record, so this one is the second.
    ASSERT_TRUE(bob_events.wait_count(chat::EventKind::Invitation, 2));
    bob->decline_invitation(group.channel_url);
    EXPECT_TRUE(bob->invitations().empty());

    chat::Channel direct = alice->create_direct("bob");
    // A direct chat has no name of its own.
    EXPECT_EQ(direct.name, "");
    // Unknown names are the service's refusal, which the screens report.
    for (auto attempt : std::vector<std::function<void()>>{
             [&] { alice->create_group({"bob", "nobody"}, "X"); },
             [&] { alice->create_direct("bob, carol"); },
             [&] { alice->invite(group.channel_url, {"nobody"}); }}) {
        try {
            attempt();
            ADD_FAILURE() << "accepted";
        } catch (const chat::Failure& f) {
            EXPECT_EQ(f.kind(), chat::FailureKind::Refused);
            // The service's own word for the fault must come through in the text. "bob, carol"
            // falls under it as well, because create_direct takes it as a single name.
            EXPECT_NE(std::string(f.what()).find("unknown_user"), std::string::npos);
        }
    }
}

TEST_F(ChatClient, ReconnectsAfterADroppedConnection) {
    std::string url = server.add_group("G", {"alice", "bob"});
    Events events;
    auto alice = online("alice", events);
    ASSERT_TRUE(server.wait_for_handshakes(1, kLimit));

    // Starts at 2 because online() has already waited for the first ready event; each dropped
    // connection must bring one more.
    for (int round = 2; round <= 3; ++round) {
        server.drop_connections();
        ASSERT_TRUE(events.wait_count(chat::EventKind::Ready, round)) << "no reconnection " << round;
    }
    // One for the start and one for each of the two drops, with no needless connection in between.
    EXPECT_EQ(server.handshakes(), 3);
    // Shows that the last connection carries events again, not only that it was opened.
    alice->send_message("still here", url);
    ASSERT_TRUE(events.wait_count(chat::EventKind::Message, 1));
    EXPECT_EQ(events.of(chat::EventKind::Message)[0].message.text, "still here");
}

TEST_F(ChatClient, StopAtLogoutEndsTheSessionAndItsEvents) {
    std::string url = server.add_group("G", {"alice", "bob"});
    Events alice_events, bob_events;
    auto alice = online("alice", alice_events);
    auto bob = online("bob", bob_events);
    // Messages flow while alice's session ends.
    std::atomic<bool> keep_sending{true};
    std::thread sender([&] {
        while (keep_sending) bob->send_message("busy", url);
    });
    // Makes sure that messages are really streaming in when the session is ended.
    ASSERT_TRUE(alice_events.wait_count(chat::EventKind::Message, 3));

    // The program's record holds the client; a copy held elsewhere (a
    // screen's handler) must not keep the session alive.
    std::any chatbot = alice;
    std::any channels = std::vector<chat::Channel>{};
    // Clears both records and stops the client itself, which is why alice, a second owner of the
    // same client, reports that it has stopped.
    chat::end_session(chatbot, channels);
    // Counted once end_session has returned. From then on the number must not change, although bob
    // is still sending.
    std::size_t seen = alice_events.all().size();
    EXPECT_TRUE(alice->stopped());
    EXPECT_FALSE(chatbot.has_value());
    EXPECT_FALSE(channels.has_value());

    // bob goes on; alice's handlers hear nothing more.
    std::size_t bob_seen = bob_events.of(chat::EventKind::Message).size();
    // Five more messages reach bob, so the service is still passing them on and alice's silence
    // means something.
    ASSERT_TRUE(bob_events.wait_count(chat::EventKind::Message, bob_seen + 5));
    // Has to come before join(), since the sender's loop ends only when it sees this flag.
    keep_sending = false;
    sender.join();
    EXPECT_EQ(alice_events.all().size(), seen);

    // The service was told: the next account signs in to chat itself.
    EXPECT_EQ(server.sessions(), 1);
}

TEST_F(ChatClient, RequestsAfterStopFailAsEnded) {
    Events events;
    auto alice = online("alice", events);
    alice->stop();
    // A second stop does no harm and leaves the client stopped.
    alice->stop();
    EXPECT_TRUE(alice->stopped());
    try {
        alice->channels();
        ADD_FAILURE() << "answered";
    } catch (const chat::Failure& f) {
        // Told apart from RequestFailed, so a caller can see that the session is over and not that
        // the service was out of reach.
        EXPECT_EQ(f.kind(), chat::FailureKind::Ended);
    }
    EXPECT_EQ(server.sessions(), 0);
}

TEST_F(ChatClient, NothingOfAChatIsPrinted) {
    std::string url = server.add_group("G", {"alice", "bob"});
    // Capturing starts before the client is made, so its sign-in and connection are covered as
    // well.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // The client is destroyed at the end of this block, before the captured text is fetched,
        // so whatever it prints while closing is checked too.
        Events events;
        auto alice = online("alice", events);
        alice->send_message("a private line", url);
        EXPECT_TRUE(events.wait_count(chat::EventKind::Message, 1));
        alice->history(url);
    }
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("a private line"), std::string::npos) << out;
    // The password that online() made up from the name.
    EXPECT_EQ(out.find("alice-pw"), std::string::npos) << out;
}

}  // namespace
