// The feedback services on the desktop: spoken information boxes, boxes
// handed from other threads to the GUI thread, the sound pack and the
// start-up sound, and the sender of error reports.
#include "tests/core/gui/core_gui_fixture.h"

#include <csignal>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/base64.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include "platform/widgets/accessible_name.h"

#include "core/errors_report.h"
#include "core/feedback.h"
#include "core/logo.h"

namespace fs = std::filesystem;

// The fixture's recorders stand in for the speech and box services, so the test counts what each
// received. With g.msp on, an information box turns into speech; the flags passed with the call
// decide whether that is allowed.
TEST_F(CoreGuiTest, InformationBoxIsSpokenWhenMspIsOn) {
    g.msp = true;
    // Nothing was shown and no button was pressed, so the result is None here; the same flags on a
    // real box give Ok.
    EXPECT_EQ(core::show_dialog("Reply posted!", "Great!", core::INFO_BOX), core::DialogResult::None);
    EXPECT_TRUE(boxes->boxes().empty());
    ASSERT_EQ(speech->spoken().size(), 1u);
    // The title comes first, joined to the message by a colon and a blank: "Great!" and "Reply
    // posted!" become "Great!: Reply posted!".
    EXPECT_EQ(speech->spoken()[0].text, "Great!: Reply posted!");
    EXPECT_TRUE(speech->spoken()[0].interrupt);

    // A question is always a box, and its answer comes back.
    boxes->answer(core::DialogResult::Yes);
    EXPECT_EQ(core::show_dialog("Delete it?", "Confirmation.", core::YES_NO | core::ICON_QUESTION),
              core::DialogResult::Yes);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].title, "Confirmation.");

    // With g.msp off the same call reaches the box service: the box count goes from 1 to 2, while
    // the spoken count stays at the 1 from the first call.
    g.msp = false;
    core::show_dialog("Reply posted!", "Great!", core::INFO_BOX);
    EXPECT_EQ(boxes->boxes().size(), 2u);
    EXPECT_EQ(speech->spoken().size(), 1u);
}

TEST_F(CoreGuiTest, BoxFromAWorkerIsShownOnTheGuiThread) {
    std::thread::id shown_on;
    // Starts as Ok, a value the call must not give back, so finding None later proves that the
    // worker's assignment took place.
    core::DialogResult worker_result = core::DialogResult::Ok;
    std::thread worker([&] {
        worker_result = core::show_dialog("Could not load.", "Oops!", core::INFO_BOX);
    });
    // The GUI thread handles no events during join. If show_dialog waited in the worker for its
    // box to be closed, join would never return. After it, worker_result can be read without a
    // lock.
    worker.join();
    EXPECT_EQ(worker_result, core::DialogResult::None) << "the worker does not wait for the box";
    // The box is still waiting for the GUI thread at this point; it appears only once events are
    // pumped.
    ASSERT_TRUE(guitest::pump_until([&] { return boxes->boxes().size() == 1; }));
    EXPECT_EQ(boxes->boxes()[0].message, "Could not load.");
    EXPECT_TRUE(core::on_gui_thread());
}

TEST_F(CoreGuiTest, DefaultPackHasEverySoundAndPlayUsesIt) {
    const std::vector<std::string> names = {"chat",    "typing",      "badword",     "hasmore",
                                            "upvote",  "downvote",    "clearvote",   "new_message",
                                            "new_comment", "new_submission"};
    // The recorder names what would play; the real mixer (without a sound
    // device) shows that each file decodes.
    g.volume = 0.5;
    for (const auto& n : names) core::play(core::pack_sound(n));
    std::vector<std::string> expected;
    for (const auto& n : names) expected.push_back("sounds/packs/default/" + n + ".ogg");
    auto files = audio->files();
    // The loop below indexes files by the position of each name, so a differing count has to stop
    // the test first.
    ASSERT_EQ(files.size(), names.size());
    // Plays must come in the order of the names. Comparing normalised paths lets a spelling such
    // as "./sounds" pass.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fs::path(files[i]).lexically_normal(), fs::path(expected[i])) << names[i];
    EXPECT_DOUBLE_EQ(audio->plays().back().volume, 0.5);

    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL chooses its audio driver when audio starts, so the environment variable is set before
    // open is called.
    platform::install_audio(platform::make_system_audio());
    ASSERT_TRUE(platform::audio().open());
    for (const auto& n : names) {
        // The path is relative: the working directory must hold the sounds folder.
        auto h = platform::audio().play_file("sounds/packs/default/" + n + ".ogg", 0.1);
        EXPECT_NE(h, 0u) << n << ".ogg does not decode";
        platform::audio().stop(h);
        // The limit is 16384 bytes, and a file of exactly that size already fails.
        EXPECT_LT(fs::file_size("sounds/packs/default/" + n + ".ogg"), 16u * 1024) << n;
    }
    // The start-up sound decodes from its base64 text.
    wxMemoryBuffer flac = wxBase64Decode(wxString::FromUTF8(std::string(core::logo_base64())));
    // wxBase64Decode gives an empty buffer for text it cannot decode, so this stops the test
    // before the bytes are used.
    ASSERT_FALSE(flac.IsEmpty());
    const auto* bytes = static_cast<const std::uint8_t*>(flac.GetData());
    auto h = platform::audio().play_memory(std::vector<std::uint8_t>(bytes, bytes + flac.GetDataLen()), 0.5);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(platform::audio().is_playing(h));
    // The mixer is closed before null takes its place, so its device is not left open for later
    // tests.
    platform::audio().close();
    platform::install_audio(nullptr);
}

TEST_F(CoreGuiTest, DesktopMessageBoxCarriesItsTitleAndReturnsTheButton) {
    core::install_message_boxes(core::make_wx_message_boxes());
    std::string title, name;
    // show_dialog blocks until the box is closed, so the key press has to be arranged beforehand.
    // The handler runs inside the box's modal loop, and the strings it fills are read after the
    // call returns.
    when_dialog_up<wxGenericMessageDialog>([&](wxGenericMessageDialog* d) {
        title = d->GetTitle().utf8_string();
        name = platform::get_accessible_name(d);
        guitest::send_key_event(WXK_RETURN);
    });
    EXPECT_EQ(core::show_dialog("You've added the account!", "Yay!", core::INFO_BOX), core::DialogResult::Ok);
    EXPECT_EQ(title, "Yay!");
    // The box may go without an accessible name of its own, but if it has one, it must repeat the
    // title.
    EXPECT_TRUE(name.empty() || name == "Yay!") << name;

    // Return takes the default button, which on a question is Yes.
    when_dialog_up<wxGenericMessageDialog>([](wxGenericMessageDialog*) { guitest::send_key_event(WXK_RETURN); });
    EXPECT_EQ(core::show_dialog("Delete it?", "Confirmation.", core::YES_NO | core::ICON_QUESTION),
              core::DialogResult::Yes);
    when_dialog_up<wxGenericMessageDialog>([](wxGenericMessageDialog*) { guitest::send_key_event(WXK_ESCAPE); });
    EXPECT_EQ(core::show_dialog("Delete it?", "Confirmation.", core::YES_NO | core::ICON_QUESTION),
              core::DialogResult::No)
        << "Escape on a question answers No";
}

// A toast reaches the desktop's notification service (a stand-in on the
// session bus) with the program's application id, its title and its text.
TEST_F(CoreGuiTest, ToastCarriesTheApplicationId) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (dbus-run-session)";
    const fs::path log = tmp / "notes.log";
    const std::string script = std::string(QUELMO_SOURCE_DIR) + "/tests/core/gui/fake_notifications.py";
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    // Only the child enters here. execl returns only if it fails, and _exit then ends the child
    // without running the test program's exit handlers or flushing its copied output buffers.
    if (server == 0) {
        ::execl("/usr/bin/python3", "python3", script.c_str(), log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A skip or a failed ASSERT returns from the test body, so a destructor does the stopping on
    // those paths too. waitpid collects the ended child, which would otherwise stay as a zombie.
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{server};
    // The script is given the log's path, and the test sends nothing until that path with ".ready"
    // added, here notes.log.ready, exists.
    if (!guitest::pump_until([&] { return fs::exists(log.string() + ".ready"); }))
        GTEST_SKIP() << "the stand-in notification service could not start (python3-gi missing?)";

    platform::install_notifier(platform::make_system_notifier());
    g.show_windows_notes = true;
    const std::string before = wxTheApp->GetAppName().utf8_string();
    core::show_note("New message from ann", "Hello there");
    // Existence is tested first because file_size throws for a missing file. The size test waits
    // out the moment when the log is created but still empty.
    ASSERT_TRUE(guitest::pump_until([&] { return fs::exists(log) && fs::file_size(log) > 0; }))
        << "no notification reached the service";
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    // The log line holds application name, title and text, separated by tabs.
    EXPECT_EQ(line, "Quelmo For reddit\tNew message from ann\tHello there");
    // The application name is lent to the notification only.
    EXPECT_EQ(wxTheApp->GetAppName().utf8_string(), before);
    platform::install_recording_notifier();
}
