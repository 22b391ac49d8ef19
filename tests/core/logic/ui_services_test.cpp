/*
 * Checks the dialog, sound and installation helpers against recorders that stand in for the real
 * services. Dialog tests queue answers first, then call the helper, then read back what was shown
 * or spoken. Sound tests rely on a recorder whose sounds last until something stops them, which
 * lets a test decide when a waiting call may return. The fixtures put the shared state g and the
 * installed services back after each test, so the order of the tests does not matter to them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/ui_services.h"
#include "core/wxg.h"
#include "test_support.h"
#include "tests/support/temp_dir.h"

using namespace core;

namespace {

class Dialogs : public coretest::CoreTest {};

TEST_F(Dialogs, RecorderAnswersFromItsScriptInOrder) {
    boxes->answer(DialogResult::Yes);
    boxes->answer(DialogResult::No);
    EXPECT_TRUE(ask_yes_no("Delete this?", "Confirmation."));
    // Called without a title, the question gets the default one, which the second recorded box
    // shows below.
    EXPECT_FALSE(ask_yes_no("Really?"));
    // A plain OK box answers itself and takes no scripted answer.
    boxes->answer(DialogResult::Yes);
    EXPECT_EQ(show_dialog("Reply posted!", "Great!", INFO_BOX), DialogResult::Ok);
    // The Yes queued just before is still there, so the OK box did not use it up.
    EXPECT_EQ(boxes->pending_answers(), 1u);
    const auto all = boxes->boxes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].title, "Confirmation.");
    EXPECT_EQ(all[0].style, unsigned(YES_NO | ICON_QUESTION));
    EXPECT_EQ(all[1].title, "Question.");
    EXPECT_EQ(all[1].answer, DialogResult::No);
}

TEST(Recorder, AnEmptyScriptAnswersNoAnswerAndComplains) {
    // A recorder of its own, because the fixture's one turns an unanswered box into a test
    // failure.
    RecordingMessageBoxes r;
    int complaints = 0;
    r.on_unanswered = [&](const RecordingMessageBoxes::Box& b) {
        ++complaints;
        EXPECT_EQ(b.title, "Question.");
    };
    EXPECT_EQ(r.show("Go on?", "Question.", YES_NO | ICON_QUESTION), DialogResult::NoAnswer);
    EXPECT_EQ(complaints, 1);
    EXPECT_EQ(r.unanswered(), 1u);
    // Built with false, the recorder no longer answers OK boxes by itself, so even an information
    // box needs a scripted answer and complains without one.
    RecordingMessageBoxes strict(false);
    strict.on_unanswered = [&](const RecordingMessageBoxes::Box&) { ++complaints; };
    EXPECT_EQ(strict.show("m", "t", INFO_BOX), DialogResult::NoAnswer);
    EXPECT_EQ(complaints, 2);
}

TEST_F(Dialogs, MspSpeaksInformationBoxesOnly) {
    g.msp = true;
    // The message is spoken in place of a box, so there is no button to report and the result is
    // None, not Ok.
    EXPECT_EQ(show_dialog("Reply posted!", "Great!", INFO_BOX), DialogResult::None);
    ASSERT_EQ(speech->all().size(), 1u);
    EXPECT_EQ(speech->all()[0].text, "Great!: Reply posted!");
    EXPECT_TRUE(speech->all()[0].interrupt);
    EXPECT_TRUE(boxes->boxes().empty());
    // Questions and other styles are still shown.
    boxes->answer(DialogResult::Yes);
    EXPECT_TRUE(ask_yes_no("Delete?", "Confirmation."));
    EXPECT_EQ(show_dialog("Careful.", "Warning", OK | ICON_WARNING), DialogResult::Ok);
    EXPECT_EQ(boxes->boxes().size(), 2u);
    EXPECT_EQ(speech->all().size(), 1u);
}

TEST_F(Dialogs, FromAnotherThreadTheBoxIsHandedToTheGuiThread) {
    const auto gui_id = std::this_thread::get_id();
    std::mutex m;
    std::vector<std::function<void()>> queue;
    // The first function tells whether the caller is on the GUI thread, the second queues work for
    // it. The id is captured by value from the test's own thread, which plays the GUI thread here.
    install_gui_thread({[gui_id] { return std::this_thread::get_id() == gui_id; },
                        [&](std::function<void()> f) {
                            std::lock_guard<std::mutex> l(m);
                            queue.push_back(std::move(f));
                        }});
    // Starts as Ok so that the None expected below must have come from the call.
    DialogResult from_worker = DialogResult::Ok;
    // This thread sits in join while the worker runs, so show_dialog must queue the box and return
    // at once. If it waited for the box to be answered, neither thread could go on.
    std::thread([&] { from_worker = show_dialog("Saved.", "Done", INFO_BOX); }).join();
    EXPECT_EQ(from_worker, DialogResult::None);
    EXPECT_TRUE(boxes->boxes().empty());  // nothing shown off the GUI thread
    ASSERT_EQ(queue.size(), 1u);
    queue[0]();  // the GUI thread runs it
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message, "Saved.");
}

// Audio that records what it plays; a sound "plays" until the test stops it.
class RecordingAudio : public platform::Audio {
public:
    bool open() override { return true; }
    void close() override {}
    platform::SoundHandle play_file(const std::string& path, double volume) override {
        std::lock_guard<std::mutex> l(m);
        // A path containing "missing" acts as a sound that cannot be played; 0 is the handle for
        // failure.
        if (path.find("missing") != std::string::npos) return 0;
        played.push_back({path, volume});
        playing.push_back(true);
        // The handle is the sound's position plus one, which keeps 0 free for failure. The first
        // sound gets 1 and is kept in playing[0].
        return playing.size();
    }
    platform::SoundHandle play_memory(const std::vector<std::uint8_t>&, double) override { return 0; }
    void set_volume(platform::SoundHandle, double) override {}
    bool is_playing(platform::SoundHandle h) override {
        std::lock_guard<std::mutex> l(m);
        // The range is tested before indexing, since handle 0 would turn h - 1 into a huge index.
        return h >= 1 && h <= playing.size() && playing[h - 1];
    }
    void stop(platform::SoundHandle h) override {
        std::lock_guard<std::mutex> l(m);
        if (h >= 1 && h <= playing.size()) playing[h - 1] = false;
    }
    // Guards both vectors, because a waiting play runs on a second thread while the test starts
    // and stops sounds.
    std::mutex m;
    std::vector<std::pair<std::string, double>> played;
    std::vector<bool> playing;
};

class Sounds : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        auto a = std::make_unique<RecordingAudio>();
        audio = a.get();
        platform::install_audio(std::move(a));
        // A short interval lets a waiting play notice the end of a sound quickly; TearDown sets it
        // to 100 again.
        set_play_poll_interval_ms(1);
        // The handle lives outside the fixture, so one left by an earlier test would mean nothing
        // to this fresh recorder. The waiting test also needs it to start at 0.
        handle = 0;
    }
    void TearDown() override {
        platform::install_audio(nullptr);
        set_play_poll_interval_ms(100);
        handle = 0;
        CoreTest::TearDown();
    }
    RecordingAudio* audio = nullptr;
};

TEST_F(Sounds, PlayUsesThePackAndVolumeAndCutsOffThePreviousSound) {
    g.volume = 0.4;
    const auto first = play(pack_sound("upvote"));
    const auto second = play(pack_sound("downvote"));
    ASSERT_EQ(audio->played.size(), 2u);
    EXPECT_EQ(audio->played[0].first, "sounds/packs/default/upvote.ogg");
    EXPECT_DOUBLE_EQ(audio->played[0].second, 0.4);
    EXPECT_FALSE(audio->is_playing(first));
    EXPECT_TRUE(audio->is_playing(second));
    EXPECT_EQ(current_sound(), second);
    // A sound that cannot be played leaves the current one alone.
    EXPECT_EQ(play("packs/default/missing.ogg"), 0u);
    EXPECT_EQ(current_sound(), second);
}

TEST_F(Sounds, NoSoundsPlaysNothingEvenWhenWaiting) {
    play(pack_sound("chat"));
    const auto before = current_sound();
    g.pack = "No sounds.";
    // The earlier sound is still playing in the recorder, so a call that really waited here would
    // not return.
    EXPECT_EQ(play(pack_sound("chat"), true), 0u);
    EXPECT_EQ(current_sound(), before);
    EXPECT_EQ(audio->played.size(), 1u);
}

TEST_F(Sounds, WaitLastsUntilTheNewestSoundEnds) {
    // Atomic because the waiter thread writes it while the test reads it.
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        play(pack_sound("new_message"), true);
        done = true;
    });
    while (current_sound() == 0) std::this_thread::yield();
    const auto first = current_sound();
    // Another caller starts a sound meanwhile: the wait goes on for it.
    const auto newer = play(pack_sound("upvote"));
    EXPECT_FALSE(audio->is_playing(first));
    // The first sound was cut off by the newer one, yet the waiter must still be inside play, as
    // the newer sound has not ended.
    EXPECT_FALSE(done.load());
    audio->stop(newer);
    waiter.join();
    EXPECT_TRUE(done.load());
}

TEST(Sonavel, FolderMustExist) {
    const auto dir = test_support::make_temp_dir("quelmo-sonavel-");
    ::setenv("sonavelinstalldir", dir.c_str(), 1);
    // The variable names the folder that must exist; the result is that folder with /sonavel
    // appended. A folder that does not exist and an unset variable both give an empty string.
    EXPECT_EQ(check_sonavel_installation(), dir.string() + "/sonavel");
    ::setenv("sonavelinstalldir", (dir / "nope").c_str(), 1);
    EXPECT_EQ(check_sonavel_installation(), "");
    ::unsetenv("sonavelinstalldir");
    EXPECT_EQ(check_sonavel_installation(), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
