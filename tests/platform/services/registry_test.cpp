/*
 * Checks the process-wide registry of platform services and the recording doubles that tests
 * install in it. Callers reach a service through an accessor such as platform::speech(), which
 * hands out whatever is installed at that moment, or a default that does nothing and reports
 * failure. The Registry tests go through these accessors and so share state across the process,
 * while the Recorders tests build their own objects and stay independent of it. A recorder keeps
 * its calls so that a test can compare them afterwards.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/recorders.h"

using platform::OpenResult;

// Needs a process in which no recorder is installed, so it stands before the tests that install
// them; the thread test below leaves its recorders in place.
TEST(Registry, DefaultsDoNothingAndReportFailure) {
    EXPECT_FALSE(platform::speech().speak("hello", true));
    EXPECT_FALSE(platform::audio().open());
    EXPECT_EQ(platform::audio().play_file("sounds/packs/default/upvote.ogg", 1.0), 0u);
    EXPECT_EQ(platform::audio().play_memory({1, 2, 3}, 1.0), 0u);
    EXPECT_FALSE(platform::audio().is_playing(1));
    EXPECT_FALSE(platform::notifier().notify("title", "message"));
    EXPECT_FALSE(platform::clipboard().put_text("text"));
    EXPECT_EQ(platform::shell().open_link("https://example.org"), OpenResult::Failed);
    // The link rule applies even when no shell is installed: a forbidden scheme gives Refused,
    // while an allowed link that cannot be opened gives Failed.
    EXPECT_EQ(platform::shell().open_link("javascript:alert(1)"), OpenResult::Refused);
    EXPECT_EQ(platform::shell().open_folder("/tmp"), OpenResult::Failed);
    EXPECT_FALSE(platform::shell().start_program({"true"}));
}

TEST(Registry, InstalledRecordersReceiveCallsUntilReplaced) {
    auto& first = platform::install_recording_speech();
    platform::speech().speak("one", true);
    // Taken while the first recorder is installed, so later calls through it must reach that
    // recorder and not its successor.
    platform::Speech& held = platform::speech();
    auto& second = platform::install_recording_speech();
    platform::speech().speak("two", false);
    held.speak("late", true);  // a reference taken before the swap stays usable
    EXPECT_EQ(first.spoken(), (std::vector<platform::RecordingSpeech::Utterance>{{"one", true}, {"late", true}}));
    EXPECT_EQ(second.spoken(), (std::vector<platform::RecordingSpeech::Utterance>{{"two", false}}));
    // Installing null brings back the silent default, whose speak returns false. The replaced
    // recorder must stay alive, since its texts are read again below.
    platform::install_speech(nullptr);
    EXPECT_FALSE(platform::speech().speak("gone", true));
    EXPECT_EQ(second.texts(), std::vector<std::string>{"two"});
}

TEST(Registry, RecordersAreSafeAcrossThreads) {
    auto& speech = platform::install_recording_speech();
    auto& audio = platform::install_recording_audio();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Each thread looks the service up anew on every call, so both the accessors and the
            // recorders are used concurrently. Four threads with 100 rounds each must leave
            // exactly 400 entries, with none lost.
            for (int i = 0; i < 100; ++i) {
                platform::speech().speak("x", true);
                auto h = platform::audio().play_file("sounds/packs/default/new_message.ogg", 1.0);
                platform::audio().is_playing(h);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(speech.spoken().size(), 400u);
    EXPECT_EQ(audio.files().size(), 400u);
}

TEST(Recorders, AudioScriptsIsPlayingAndChecksFiles) {
    platform::RecordingAudio audio;
    // The scripted answers are used up one per call, then the second argument answers. With {true,
    // true, false} and false, the third call takes the last scripted value and the fourth gets the
    // fallback.
    audio.script_is_playing({true, true, false}, false);
    const auto h = audio.play_file("sounds/packs/default/upvote.ogg", 0.5);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(audio.is_playing(h));
    EXPECT_TRUE(audio.is_playing(h));
    EXPECT_FALSE(audio.is_playing(h));
    EXPECT_FALSE(audio.is_playing(h));
    EXPECT_EQ(audio.is_playing_calls(), 4);

    // Replaces the script with an empty one, so the fallback true answers at once. Stopping a
    // handle must override that fallback.
    audio.script_is_playing({}, true);
    const auto m = audio.play_memory({1, 2, 3}, 0.5);
    EXPECT_TRUE(audio.is_playing(m));
    audio.stop(m);
    EXPECT_FALSE(audio.is_playing(m));
    audio.set_volume(h, 0.25);

    // From here play_file looks for the file on disk. The earlier play succeeded with a relative
    // path because this check was off.
    audio.set_check_files(true);
    EXPECT_EQ(audio.play_file("/nonexistent/badword.ogg", 1.0), 0u);
    const auto plays = audio.plays();
    // The failed play is recorded too, with handle 0, which makes three entries; a test can thus
    // see attempts as well as successes.
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0], (platform::RecordingAudio::Play{h, "sounds/packs/default/upvote.ogg", 0, 0.5}));
    // A play from memory has no path and records its byte count, here 3; a play from a file
    // records its path and a count of 0.
    EXPECT_EQ(plays[1], (platform::RecordingAudio::Play{m, "", 3, 0.5}));
    EXPECT_EQ(plays[2].handle, 0u);
    EXPECT_EQ(audio.volume_changes(), (std::vector<std::pair<platform::SoundHandle, double>>{{h, 0.25}}));
    EXPECT_EQ(audio.stopped(), std::vector<platform::SoundHandle>{m});
}

TEST(Recorders, ShellAppliesTheLinkRule) {
    platform::RecordingShell shell;
    EXPECT_EQ(shell.open_link("https://www.reddit.com/"), OpenResult::Opened);
    EXPECT_EQ(shell.open_link("javascript:alert(1)"), OpenResult::Refused);
    EXPECT_EQ(shell.open_folder("/home/u/Downloads"), OpenResult::Opened);
    EXPECT_TRUE(shell.start_program({"/opt/sonavel/sonavel", "playimm https://v.redd.it/x"}));
    // The forced result applies only to links that pass the rule: mailto now gives Failed, but
    // file: is still Refused.
    shell.set_open_result(OpenResult::Failed);
    EXPECT_EQ(shell.open_link("mailto:a@example.org"), OpenResult::Failed);
    EXPECT_EQ(shell.open_link("file:///etc/passwd"), OpenResult::Refused);
    // An allowed link is listed even when opening it failed. Refused links go to a list of their
    // own, so the two never mix.
    EXPECT_EQ(shell.links(), (std::vector<std::string>{"https://www.reddit.com/", "mailto:a@example.org"}));
    EXPECT_EQ(shell.refused_links(), (std::vector<std::string>{"javascript:alert(1)", "file:///etc/passwd"}));
    EXPECT_EQ(shell.folders(), std::vector<std::string>{"/home/u/Downloads"});
    EXPECT_EQ(shell.programs(),
              (std::vector<std::vector<std::string>>{{"/opt/sonavel/sonavel", "playimm https://v.redd.it/x"}}));
}

TEST(Recorders, NotifierAndClipboardRecord) {
    platform::RecordingNotifier notes;
    EXPECT_TRUE(notes.notify("New message", "from u/someone"));
    // Changes only the returned value; the failed notification is still recorded as the second
    // note.
    notes.set_result(false);
    EXPECT_FALSE(notes.notify("t", "m"));
    EXPECT_EQ(notes.notes(), (std::vector<platform::RecordingNotifier::Note>{{"New message", "from u/someone"}, {"t", "m"}}));
    platform::RecordingClipboard clip;
    // Before any text is put, the last text is an empty string and not an error.
    EXPECT_EQ(clip.last_text(), "");
    clip.put_text("first");
    clip.put_text("https://redd.it/abc");
    EXPECT_EQ(clip.last_text(), "https://redd.it/abc");
    EXPECT_EQ(clip.texts().size(), 2u);
}
