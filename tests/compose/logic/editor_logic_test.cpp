// The editors' rules: the comment editor's result, the message checks, the
// message send and its report, the compose request on the wire, and the
// redditor search, against the fake Reddit server over real HTTP.
#include <gtest/gtest.h>

#include <stdexcept>

#include "compose/editor_logic.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "reddit/errors.h"
#include "reddit/session.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

using namespace compose;

namespace {

// The tests call the editors' rules directly, with no window. Where a refusal has to be scripted,
// a lambda takes the place of the sender or of the item source; tests that need real requests call
// sign_in first and then send with a null sender or send_from_subreddit, which reach the fake
// server. Outcomes are read from return values, the recorded boxes, the recorded clipboard texts
// and the server's request log. Boxes, clipboard and core::g are shared by the whole process, so
// SetUp installs fresh recorders and saves g, and loops whose cases record something clear the
// recorders for each case.
reddit::ThingPtr redditor(const std::string& name) {
    auto r = std::make_shared<reddit::Redditor>();
    r->name = name;
    return r;
}

// A thing that is not a Redditor, for the case where the search has to skip an item.
reddit::ThingPtr subreddit_thing() { return std::make_shared<reddit::Subreddit>(); }

class ComposeLogic : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole of g is copied, so a test may change or reset any member, g.reddit included,
        // and TearDown undoes it.
        saved_ = core::g;
        core::g.msp = false;
        core::g.log_ok = false;
        auto b = std::make_unique<core::RecordingMessageBoxes>();
        // Ownership moves to core in the next statement, so the plain pointer is taken first. It
        // must not be used once TearDown has installed null in its place.
        boxes = b.get();
        core::install_message_boxes(std::move(b));
        clipboard = &platform::install_recording_clipboard();
    }
    // The order matters: the fixture and g both hold the session, so both let go of it before the
    // connections are closed, and the server they lead to goes last. Without sign_in the session
    // and server are null and resetting them does nothing.
    void TearDown() override {
        session.reset();
        core::g = saved_;
        platform::http::close_connections();
        server.reset();
        core::install_message_boxes(nullptr);
    }
    // A signed-in session over the fake Reddit, as g.reddit.
    void sign_in() {
        // The server has to exist first, because the base address and the refresh token both come
        // from it.
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        core::g.reddit = session;
    }
    // Needs sign_in first, since server is null until then.
    std::vector<fake_reddit::Request> composes() const { return server->fixture().requests("POST", "/api/compose"); }

    core::RecordingMessageBoxes* boxes = nullptr;
    platform::RecordingClipboard* clipboard = nullptr;
    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;

private:
    core::wxg saved_;
};

}  // namespace

// ------------------------------------------------------- comment editor

TEST_F(ComposeLogic, CommentOutcomeEndsOnlyOnPostCancelOrClose) {
    // Any thing will do as the posted comment: the test only checks that result() hands back this
    // same pointer.
    auto made = redditor("new comment");
    std::vector<std::string> sent;
    int failures_left = 0;
    // The text is recorded before the throw, so refused attempts count as sent too. With
    // failures_left at 2, the first two calls throw and the third returns the comment.
    SendComment send = [&](const std::string& text) -> reddit::ThingPtr {
        sent.push_back(text);
        if (failures_left > 0) {
            --failures_left;
            throw reddit::ApiError(200, "TOO_LONG", "this is too long");
        }
        return made;
    };

    struct Case {
        const char* name;
        int failures;                 // posts that fail before the last step
        char last;                    // 'p' post, 'c' cancel, 'x' close
        CommentOutcome::State state;  // after the last step
        bool has_result;
    };
    const Case cases[] = {
        {"posted at once", 0, 'p', CommentOutcome::State::Posted, true},
        {"posted after two refusals", 2, 'p', CommentOutcome::State::Posted, true},
        {"cancelled after a refusal", 1, 'c', CommentOutcome::State::Cancelled, false},
        {"closed after a refusal", 1, 'x', CommentOutcome::State::Closed, false},
        {"cancelled at once", 0, 'c', CommentOutcome::State::Cancelled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->clear();
        sent.clear();
        failures_left = c.failures;
        CommentOutcome o;
        // A refused post returns false and leaves the outcome open without a result, which is what
        // allows the next attempt on the same object.
        for (int i = 0; i < c.failures; ++i) {
            EXPECT_FALSE(o.post(send, "draft"));
            EXPECT_EQ(o.state(), CommentOutcome::State::Open);
            EXPECT_EQ(o.result(), nullptr);
        }
        if (c.last == 'p') {
            EXPECT_TRUE(o.post(send, "draft"));
        }
        if (c.last == 'c') o.cancel();
        if (c.last == 'x') o.close();
        EXPECT_EQ(o.state(), c.state);
        EXPECT_EQ(o.result(), c.has_result ? made : nullptr);
        // One report per refusal, each with the editor's sentence.
        auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.failures));
        for (const auto& b : shown) {
            EXPECT_EQ(b.message.rfind(std::string(kPostFailed) + " Extra information: ", 0), 0u) << b.message;
            EXPECT_EQ(b.style, core::INFO_BOX);
        }
        // Two refusals and a post make 3 calls; one refusal and a cancel make 1, as cancelling and
        // closing send nothing.
        EXPECT_EQ(sent.size(), static_cast<std::size_t>(c.failures + (c.last == 'p' ? 1 : 0)));
        // Once ended, nothing changes it any more.
        o.cancel();
        o.close();
        EXPECT_EQ(o.state(), c.state);
        // failures_left is 0 by now, so the sender itself would succeed; the false comes from the
        // outcome having ended.
        EXPECT_FALSE(o.post(send, "again"));
    }
}

TEST_F(ComposeLogic, AnEmptyCommentIsHandedOnAndAMissingSenderIsAFailure) {
    std::vector<std::string> sent;
    CommentOutcome o;
    // Unlike a message, a comment has no check for empty text: the sender is called with the empty
    // string.
    EXPECT_TRUE(o.post([&](const std::string& t) { sent.push_back(t); return redditor("x"); }, ""));
    EXPECT_EQ(sent, std::vector<std::string>{""});

    CommentOutcome none;
    // A null sender is treated like a refusal: one box, no exception out of post, and the outcome
    // stays open.
    EXPECT_FALSE(none.post(nullptr, "text"));
    EXPECT_EQ(none.state(), CommentOutcome::State::Open);
    EXPECT_EQ(boxes->boxes().size(), 1u);
}

// ------------------------------------------------------- message editor

TEST_F(ComposeLogic, MessageChecksLookAtTheSubjectFirstAndCountBlanksAsText) {
    struct Case {
        const char* recipient;
        const char* subject;
        MessageCheck expected;
    };
    // Two empty fields give NoSubject, which fixes the order of the checks. A single blank is not
    // empty, so blanks in both fields give Ready.
    const Case cases[] = {
        {"", "", MessageCheck::NoSubject},
        {"bob", "", MessageCheck::NoSubject},
        {"", "Hi", MessageCheck::NoRecipient},
        {" ", " ", MessageCheck::Ready},
        {"bob", "Hi", MessageCheck::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.recipient + "] [" + c.subject + "]");
        EXPECT_EQ(check_message(c.recipient, c.subject), c.expected);
    }
}

TEST_F(ComposeLogic, RefusedChecksSendNothingAndSayWhy) {
    int calls = 0;
    // The sender only counts its calls, so a count of 0 proves that the checks run before it.
    SendMessage send = [&](const std::string&, const std::string&, const std::string&) { ++calls; };
    EXPECT_EQ(send_message("", "", "body", send), SendResult::NoSubject);
    EXPECT_EQ(send_message("", "Hi", "body", send), SendResult::NoRecipient);
    EXPECT_EQ(calls, 0);
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "Subject is required.");
    EXPECT_EQ(shown[1].message, "Recipient is required.");
    for (const auto& b : shown) {
        EXPECT_EQ(b.title, "Uh oh!");
        EXPECT_EQ(b.style, core::INFO_BOX);
    }
    // A refused check is not a failed send, so the body is not copied.
    EXPECT_TRUE(clipboard->texts().empty());
}

TEST_F(ComposeLogic, AMessageGoesOutAsTheUserOrFromASubreddit) {
    sign_in();
    // The world may hold sent messages from the start, so the test compares with this count and
    // not with zero.
    const std::size_t before = server->world().sent_messages().size();
    EXPECT_EQ(send_message("maple_keys", "Hello there", "A body\nof two lines", nullptr), SendResult::Sent);
    EXPECT_EQ(send_message("braille_bee", "From the mods", "Modmail", send_from_subreddit("quelmo4reddit")),
              SendResult::Sent);

    auto reqs = composes();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].form_param("to"), "maple_keys");
    EXPECT_EQ(reqs[0].form_param("subject"), "Hello there");
    // The line break has to survive the form encoding and decoding unchanged.
    EXPECT_EQ(reqs[0].form_param("text"), "A body\nof two lines");
    EXPECT_EQ(reqs[0].form_param("api_type"), "json");
    EXPECT_FALSE(reqs[0].has_param("from_sr"));
    EXPECT_EQ(reqs[1].form_param("from_sr"), "quelmo4reddit");
    EXPECT_EQ(reqs[1].form_param("to"), "braille_bee");

    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& b : shown) {
        EXPECT_EQ(b.message, "Message sent.");
        EXPECT_EQ(b.title, "Great!");
        EXPECT_EQ(b.style, core::INFO_BOX);
    }
    auto sent = server->world().sent_messages();
    ASSERT_EQ(sent.size(), before + 2);
    // The fake world keeps a message as recipient, subject, text and sending subreddit, in that
    // order.
    EXPECT_EQ(sent.back(), (std::vector<std::string>{"braille_bee", "From the mods", "Modmail", "quelmo4reddit"}));
    EXPECT_TRUE(clipboard->texts().empty());
}

TEST_F(ComposeLogic, AFailedSendPutsExactlyTheBodyOnTheClipboardAndReportsIt) {
    sign_in();
    const std::size_t before = server->world().sent_messages().size();
    struct Case {
        const char* name;
        const char* recipient;
        const char* subject;
        const char* body;
    };
    const Case cases[] = {
        {"nobody has that name", "no_such_redditor_here", "Hi", "Keep me safe"},
        {"blanks pass the checks, Reddit refuses them", "   ", "   ", "blank fields"},
        {"an empty body", "maple_keys", "Hi", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->clear();
        clipboard->clear();
        EXPECT_EQ(send_message(c.recipient, c.subject, c.body, nullptr), SendResult::Failed);
        // The list must hold exactly one text in each case. For the empty body that is one empty
        // string, not an empty list, so the copy is made even then.
        EXPECT_EQ(clipboard->texts(), std::vector<std::string>{c.body});
        auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message.rfind(std::string(kSendFailed) + " Extra information: ", 0), 0u)
            << shown[0].message;
    }
    // One request for each case: all three pass the local checks, blanks included, and are refused
    // by the server, which stores none of them.
    EXPECT_EQ(composes().size(), 3u);
    EXPECT_EQ(server->world().sent_messages().size(), before);
}

TEST_F(ComposeLogic, SendingWithoutASessionFails) {
    // With a null sender the message needs g.reddit. Its absence comes back as Failed, not as an
    // exception, and the body is still copied.
    core::g.reddit.reset();
    EXPECT_EQ(send_message("maple_keys", "Hi", "text", nullptr), SendResult::Failed);
    EXPECT_EQ(clipboard->last_text(), "text");
}

// ------------------------------------------------------- redditor search

TEST_F(ComposeLogic, CollectingKeepsRedditorsInOrderAndStopsQuietlyAtAFailure) {
    struct Case {
        const char* name;
        std::vector<reddit::ThingPtr> items;
        bool fail_after;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"all redditors", {redditor("b"), redditor("a")}, false, {"b", "a"}},
        {"others skipped", {redditor("a"), subreddit_thing(), redditor("c")}, false, {"a", "c"}},
        {"a failure keeps what came before", {redditor("a"), redditor("b")}, true, {"a", "b"}},
        {"a failure at once", {}, true, {}},
        {"nothing found", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position lives outside the lambda, so each call hands out the next item. After the
        // last one the source either throws or returns null, which marks the normal end.
        std::size_t i = 0;
        auto next = [&]() -> reddit::ThingPtr {
            if (i < c.items.size()) return c.items[i++];
            if (c.fail_after) throw reddit::ServerError(500, "Internal Server Error", "boom");
            return nullptr;
        };
        // With fail_after and the items a and b, the third call throws and the result is still a,
        // b: the exception does not leave the function and the names already read are kept.
        EXPECT_EQ(collect_redditor_names(next), c.expected);
    }
    // The boxes are not cleared between the cases, so this one check covers them all.
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(ComposeLogic, SearchAsksForTheTextWithTheDefaultSizeAndReadsTheRedditors) {
    sign_in();
    // The mixed case shows two things: names in lower case are still found, and the request
    // carries the text exactly as typed.
    auto names = search_redditors(*session, "ReAdEr");
    EXPECT_EQ(names, (std::vector<std::string>{"night_owl_reader", "retro_reader"}));
    auto reqs = server->fixture().requests("GET", "/users/search");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].query_param("q"), "ReAdEr");
    EXPECT_EQ(reqs[0].query_param("limit"), "100");

    EXPECT_TRUE(search_redditors(*session, "nobody_matches_this").empty());

    // A failing service gives no names and no message.
    server->fixture().route("GET", "/users/search", fake_reddit::server_error(500));
    // The same word found two names above, so the empty result comes from the error route and not
    // from a lack of matches.
    EXPECT_TRUE(search_redditors(*session, "reader").empty());
    EXPECT_TRUE(boxes->boxes().empty());
}
