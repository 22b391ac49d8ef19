// Scrolling mode: the 50 ms delayed speech that a newer one replaces.
#include <gtest/gtest.h>

#include <memory>

#include "core/wxg.h"
#include "platform/recorders.h"
#include "reddit/objects.h"
#include "tests/text/views/manual_timer.h"
#include "text/scrolling.h"

namespace {

// Drives text::ScrollingMode with a timer fired by hand and a recorder in place of speech, so the
// delay is checked without waiting. The get_sub hook reads `row` and `fail` at the moment of the
// call, so a test sets them first and then calls doomscroll(). Speech then stays pending until
// timer->elapse(), or is spoken at once with doomscroll(true). The last test needs no fixture and
// checks how scrolling_body follows core::g.mode.
class Scrolling : public ::testing::Test {
protected:
    void SetUp() override {
        speech = &platform::install_recording_speech();
        core::g.doomscroll = true;
        hooks.get_sub = [this]() -> text::ScrollingMode::Post {
            if (fail) throw std::runtime_error("gone");
            return row;
        };
        hooks.body = [](const reddit::Submission& p) { return "body of " + p.title; };
        // The mode owns the ManualTimer, but the timer's state is shared with the fixture, so a
        // test can still fire and inspect it.
        mode = std::make_unique<text::ScrollingMode>(std::make_unique<ManualTimer>(timer), hooks);
    }
    void TearDown() override { core::g.doomscroll = false; }

    void select(const char* title) {
        auto p = std::make_shared<reddit::Submission>();
        p->title = title;
        row = p;
        EXPECT_TRUE(mode->doomscroll());
    }

    platform::RecordingSpeech* speech = nullptr;
    std::shared_ptr<ManualTimerState> timer = std::make_shared<ManualTimerState>();
    text::ScrollingMode::Hooks hooks;
    std::unique_ptr<text::ScrollingMode> mode;
    text::ScrollingMode::Post row;
    bool fail = false;
};

TEST_F(Scrolling, OnlyTheRowReachedLastIsSpokenAfterTheDelay) {
    select("one");
    select("two");
    select("three");
    // Each select() replaced the pending speech, so after three rows nothing is spoken and only
    // "three" waits for elapse().
    EXPECT_TRUE(speech->texts().empty());
    EXPECT_EQ(timer->last_ms, 50);
    timer->elapse();
    ASSERT_EQ(speech->spoken().size(), 1u);
    EXPECT_EQ(speech->spoken()[0].text, "body of three");
    EXPECT_FALSE(speech->spoken()[0].interrupt);  // queued behind the row's announcement
    EXPECT_FALSE(mode->speech().pending());
}

TEST_F(Scrolling, ImmediateSpeechInterruptsAndLeavesNothingPending) {
    select("one");
    auto p = std::make_shared<reddit::Submission>();
    p->title = "now";
    row = p;
    EXPECT_TRUE(mode->doomscroll(true));
    // Were the timer still armed, "body of one" would follow the newer row's text.
    EXPECT_FALSE(timer->armed());
    ASSERT_EQ(speech->spoken().size(), 1u);
    EXPECT_EQ(speech->spoken()[0].text, "body of now");
    EXPECT_TRUE(speech->spoken()[0].interrupt);
}

TEST_F(Scrolling, OffPassesTheEventOnAndKeepsThePath) {
    core::g.doomscroll = false;
    mode->commentview = {1, 2};
    EXPECT_FALSE(mode->doomscroll());
    EXPECT_EQ(mode->commentview, (std::vector<int>{1, 2}));
    EXPECT_EQ(timer->starts, 0);
}

TEST_F(Scrolling, RowsWithoutAPostOrFailuresSpeakNothing) {
    select("one");
    mode->commentview = {0};
    row = nullptr;  // "Load More.", or a stream row that is not a post
    EXPECT_TRUE(mode->doomscroll());
    // A null row clears the path {0} yet leaves the speech of "one" armed, as the later checks
    // show.
    EXPECT_TRUE(mode->commentview.empty());
    // A failed lookup keeps the earlier row's pending speech.
    fail = true;
    EXPECT_TRUE(mode->doomscroll());
    EXPECT_TRUE(timer->armed());
    timer->elapse();
    EXPECT_EQ(speech->texts(), std::vector<std::string>{"body of one"});
}

TEST(ScrollingBody, ComposesThePostBodyInTheReadingMode) {
    reddit::Submission p;
    p.is_self = true;
    p.selftext_html = "<div class=\"md\"><h1>Hi</h1></div>";
    core::g.mode = true;
    EXPECT_EQ(text::scrolling_body(p), "\r\nHeading Level 1 Hi");
    core::g.mode = false;
    EXPECT_EQ(text::scrolling_body(p).find("Heading Level"), std::string::npos);
    core::g.mode = true;
}

}  // namespace
