// Accounts end to end on real windows, against the fake Reddit server on
// loopback: adding an account through the code flow, signing in, logging
// out through the wait screen, closing the window while signed in, and
// sign-ins that fail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <zlib.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/account_record.h"
#include "core/account_screen.h"
#include "core/datapro.h"
#include "core/errors_report.h"
#include "core/feedback.h"
#include "core/mywin.h"
#include "core/prompts.h"
#include "core/scheduler.h"
#include "core/signin_logic.h"
#include "core/ui_services.h"
#include "home/stream_jobs.h"
#include "platform/recorders.h"
#include "platform/services.h"
#include "platform/widgets/accessible_list.h"
#include "reddit/objects.h"
#include "tests/support/gui_test.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Answers the consent dialog with "Allow" once it is up, from inside its
// modal loop. Queue it just before the step that shows the dialog.
void allow_consent_when_up(std::chrono::steady_clock::time_point until =
                               std::chrono::steady_clock::now() + std::chrono::seconds(20)) {
    // CallAfter queues the work, and the dialog's own modal loop runs it, so it can act while the
    // code that opened the dialog is still blocked. The deadline is captured by value because the
    // call that queued this has long returned.
    wxTheApp->CallAfter([until] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<core::datapro*>(w);
            // Waits for IsModal as well as IsShown, so that the click arrives when the dialog is
            // in its modal loop and can end it.
            if (d && d->IsShown() && d->IsModal()) {
                wxCommandEvent click(wxEVT_BUTTON, d->allow_button->GetId());
                click.SetEventObject(d->allow_button);
                // The event goes straight to the button, so this works without keyboard focus or
                // an active window.
                d->allow_button->ProcessWindowEvent(click);
                return;
            }
        }
        if (std::chrono::steady_clock::now() < until) {
            // Queues itself again with the same deadline. The default argument is worked out at
            // the first call only, so the 20 seconds are a limit for the whole wait and do not
            // start afresh with each try.
            allow_consent_when_up(until);
        } else {
            ADD_FAILURE() << "the consent dialog never came up";
        }
    });
}

// Loads into a fresh record, so what it returns comes from the file or the defaults and never from
// the live settings in g.
core::wxg record_in(const fs::path& file) {
    core::wxg r;
    core::load_record(core::read_account_file(file.string()), r);
    return r;
}

// Runs the real window against a fake server in this process. Speech, sound, notices, links,
// message boxes, prompts and process exit are replaced by recorders that the tests read
// afterwards. Account files must be written before open_account_screen, whose list shows the files
// present at that time.
class AccountsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp = test_support::make_temp_dir("quelmo-accounts-gui-");
        fs::create_directories(tmp / "home");
        fs::create_directories(tmp / "data");
        fs::create_directories(tmp / "keys");
        fs::create_directories(tmp / "work");
        // The process moves into the work folder below, and this link lets a relative path to
        // "sounds" lead to the source tree.
        fs::create_directory_symlink(fs::path(QUELMO_SOURCE_DIR) / "sounds", tmp / "work" / "sounds");
        old_cwd = fs::current_path();
        fs::current_path(tmp / "work");
        ::setenv("HOME", (tmp / "home").c_str(), 1);
        // Needed before a test protects or reads a token; the account files the tests write hold
        // tokens protected under this folder.
        platform::set_key_folder((tmp / "keys").string());

        // The server comes first because the two base addresses below are taken from it.
        server = std::make_unique<fake_reddit::Server>();
        ::setenv("QUELMO_WWW_BASE", server->base_url().c_str(), 1);
        ::setenv("QUELMO_OAUTH_BASE", server->base_url().c_str(), 1);

        g = core::wxg();
        // Account files are written to and listed from this folder, apart from the home and key
        // folders.
        g.path = (tmp / "data").string();
        g.taskbaricon = static_cast<taskbar*>(nullptr);

        speech = &platform::install_recording_speech();
        platform::install_recording_audio();
        platform::install_recording_notifier();
        shell = &platform::install_recording_shell();
        auto recorder = std::make_unique<core::RecordingMessageBoxes>();
        // The plain pointer is taken before the move. The installed service owns the recorder from
        // then on, and the pointer is good until TearDown installs something else; the same holds
        // for prompts.
        boxes = recorder.get();
        // A question for which the test prepared no answer is a failure, so an unexpected dialog
        // does not slip by.
        boxes->on_unanswered = [](const core::RecordingMessageBoxes::Box& b) {
            ADD_FAILURE() << "unexpected question: " << b.title << ": " << b.message;
        };
        core::install_message_boxes(std::move(recorder));
        auto p = std::make_unique<core::RecordingPrompts>();
        prompts = p.get();
        core::install_prompts(std::move(p));
        core::install_wx_gui_thread();
        // This and the lambdas below capture the fixture, so TearDown has to uninstall them before
        // the fixture goes away.
        core::install_error_reporter([this](const std::string& report) { reports.push_back(report); });
        core::install_direct_box([this](const std::string& message, const std::string& title) {
            direct_boxes.push_back(title + ": " + message);
        });
        // Records the status instead of ending the process; otherwise closing the window would end
        // the whole test run.
        core::install_process_exit([this](int status) { exits.push_back(status); });
        // A fixed hour keeps the greeting the same whenever the tests run: 9 gives "Good
        // morning!".
        core::install_hour_source([] { return std::optional<int>(9); });
    }

    void TearDown() override {
        // No scheduler of this test may run into the next one.
        core::break_thread = 1;
        // The stop flag is already up, so a running scheduler can end and wait can return.
        for (const auto& t : g.threads)
            if (t) t->wait();
        g.threads.clear();
        // Lowered only after the threads have ended; a scheduler that had not yet looked at the
        // flag would otherwise go on running.
        core::break_thread = 0;
        // The jobs, waiting stream entries and first-run marks belong to the whole program, not to
        // the window, so they have to be emptied by hand.
        core::thread_pool.main.replace({});
        core::boxes[1].clear();
        core::first_run.reset();
        home::end_stream_session();
        // Stopped before the event loop is pumped below, or it could fire on a window that is
        // being taken down.
        if (win && win->waittimer) win->waittimer->Stop();
        // Destroy on a top-level window puts the deletion off until the event loop is idle, so the
        // pump after it is what lets the windows go.
        for (wxWindow* w : wxTopLevelWindows) w->Destroy();
        guitest::pump();
        win = nullptr;
        g.cl = nullptr;
        core::install_message_boxes(nullptr);
        core::install_prompts(nullptr);
        core::install_direct_box(nullptr);
        core::install_process_exit(nullptr);
        core::install_hour_source(nullptr);
        core::install_error_reporter(nullptr);
        server.reset();
        // Leaves the work folder before the tree that holds it is removed.
        fs::current_path(old_cwd);
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing out of TearDown.
        fs::remove_all(tmp, ec);
    }

    // Shows the account list without signing in. The window is also stored in g.cl, and TearDown
    // clears both pointers after destroying it.
    Mywin* open_account_screen() {
        win = new Mywin(nullptr, "Quelmo For Reddit Version 1.4.7. By Brennor Tech.");
        g.cl = win;
        win->setup_login();
        return win;
    }

    // An account file as an earlier run left it: the server's token, the
    // one-time questions already answered.
    fs::path write_account(const std::string& name, const std::string& token, std::int64_t limit = 33,
                           std::vector<std::string> livethreads = {}) {
        core::wxg r;
        r.livethreads = std::move(livethreads);
        // The order matters to the sign-in tests: "Exit." is dropped and "Logout." goes at the
        // end, which gives Inbox., Friends., Logout.
        r.homelist = {"Inbox.", "Exit.", "Friends."};
        r.refresh = core::protect_token(token);
        // With these two set, sign-in shows neither the hint nor the consent dialog, and with the
        // greeting off it shows no box at all, so a test can count the boxes it caused.
        r.known_help = true;
        r.log_asked = true;
        r.greeting = false;
        r.limit = limit;
        fs::path file = fs::path(g.path) / (name + ".dat");
        core::write_account_file(file.string(), core::build_record(r));
        return file;
    }

    bool home_is_shown() { return win && win->homepanel && win->homepanel->IsShown(); }
    // The wait screen is also kept in win->panel, so a shown panel is not enough; the help text
    // tells the two apart.
    bool account_screen_is_shown() {
        return win && win->accountlist && win->panel && win->panel->IsShown() &&
               static_cast<ScreenPanel*>(win->panel)->help == core::kAccountScreenHelp;
    }
    std::vector<std::string> box_titles() const {
        std::vector<std::string> t;
        for (const auto& b : boxes->boxes()) t.push_back(b.title);
        return t;
    }

    fs::path tmp, old_cwd;
    std::unique_ptr<fake_reddit::Server> server;
    // These four are not owned. They point at recorders held by the services installed in SetUp.
    platform::RecordingSpeech* speech = nullptr;
    platform::RecordingShell* shell = nullptr;
    core::RecordingMessageBoxes* boxes = nullptr;
    core::RecordingPrompts* prompts = nullptr;
    std::vector<std::string> reports, direct_boxes;
    std::vector<int> exits;
    Mywin* win = nullptr;
};

// One account goes through its whole life here: added by code, signed in with all first-time
// questions, logged out, and checked on disk. The steps build on each other, so their order cannot
// be changed.
TEST_F(AccountsGuiTest, AddAccountSignInAndLogOut) {
    // Only account files are listed: not the marker file, nor what an
    // interrupted save may leave.
    for (const char* other : {"quelmoforreddit.pid", "notes.txt", "old.dat.tmp"})
        std::ofstream(fs::path(g.path) / other) << "x";
    open_account_screen();
    ASSERT_EQ(win->accountlist->GetItemCount(), 0);
    // Real focus and key events need an active window, so tests that send keys activate it first;
    // those that call the methods directly need not.
    ASSERT_TRUE(guitest::activate(win));

    // ---- "Add Account.": the browser opens the authorisation page, the
    // user pastes the code the redirect page showed.
    prompts->answer_text("  " + server->issue_code(g.redirect_uri) + "\n");
    auto* add = dynamic_cast<wxButton*>(wxWindow::FindWindowByLabel("Add Account.", win));
    ASSERT_TRUE(add);
    add->SetFocus();
    // Focus arrives through the event loop, and a key sent too early would miss the button.
    ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == add; }));
    guitest::send_key_event(WXK_SPACE, 0, add);
    // Two boxes make up the flow: the instructions before the browser opens and the success
    // message at its end. Waiting for the second means the account has been stored.
    ASSERT_TRUE(guitest::pump_until([&] { return boxes->boxes().size() >= 2; }));

    EXPECT_EQ(box_titles(), (std::vector<std::string>{"Hello!", "Yay!"}));
    EXPECT_EQ(boxes->boxes()[0].message, core::kAuthoriseMessage);
    EXPECT_EQ(boxes->boxes()[1].message, core::kAccountAdded);
    ASSERT_EQ(shell->links().size(), 1u);
    const std::string link = shell->links()[0];
    // rfind with position 0 can match only at the start, so this asks whether the link begins with
    // that address.
    EXPECT_EQ(link.rfind(server->base_url() + "/api/v1/authorize", 0), 0u) << link;
    // The star may be sent as it is or percent-encoded as %2A; both ask for the same scope.
    EXPECT_TRUE(link.find("scope=%2A") != std::string::npos || link.find("scope=*") != std::string::npos) << link;
    EXPECT_NE(link.find("duration=permanent"), std::string::npos) << link;
    auto at = link.find("state=");
    ASSERT_NE(at, std::string::npos);
    // "state=" is six characters long, and the number has five digits because it lies between
    // 11111 and 99999; "state=48213" gives 48213.
    int state = std::stoi(link.substr(at + 6, 5));
    EXPECT_GE(state, 11111);
    EXPECT_LE(state, 99999);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].parent, core::kCodePrompt);

    // The user typed no name. The file is named after the account the server reports for the code.
    const fs::path file = fs::path(g.path) / "quelmo_tester.dat";
    ASSERT_TRUE(fs::exists(file));
    {
        core::wxg stored = record_in(file);
        ASSERT_TRUE(stored.refresh);
        EXPECT_TRUE(platform::is_protected_blob(*stored.refresh)) << "the token is never stored in the clear";
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Searches the raw file, so a readable token would be found in whatever item it stood.
        EXPECT_EQ(bytes.find(server->refresh_token()), std::string::npos);
        EXPECT_EQ(core::read_token(stored), server->refresh_token());
        EXPECT_FALSE(stored.known_help) << "a new account starts from the defaults";
    }
    ASSERT_EQ(win->accountlist->GetItemCount(), 1);
    EXPECT_EQ(win->accountlist->GetItemText(0), "quelmo_tester");
    // After the account is added, scrub_secrets knows its token and takes it out of text meant for
    // reports.
    EXPECT_EQ(core::scrub_secrets("token " + server->refresh_token()).find(server->refresh_token()),
              std::string::npos);

    // ---- Enter on the new row signs in.
    boxes->clear();
    win->accountlist->Focus(0);
    win->accountlist->SetFocus();
    // The list may hand the focus to a window inside it, so a child counts as focused too.
    ASSERT_TRUE(guitest::pump_until([&] {
        wxWindow* f = wxWindow::FindFocus();
        return f && (f == win->accountlist || f->GetParent() == win->accountlist);
    }));
    // This record still has the default answers, so sign-in asks for consent. The call is queued
    // right before the key because the dialog then blocks in its own loop.
    allow_consent_when_up();
    guitest::send_key_event(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return home_is_shown(); }, 20000));

    EXPECT_EQ(g.accountname, "quelmo_tester");
    // The hint goes through the direct box and not the recorded message boxes, which is why the
    // count below is one, for the greeting alone.
    EXPECT_EQ(direct_boxes, std::vector<std::string>{std::string(core::kHintTitle) + ": " + core::kHintMessage});
    EXPECT_TRUE(g.known_help);
    EXPECT_TRUE(g.log_asked);
    EXPECT_TRUE(g.log_ok) << "the consent dialog was answered with Allow";
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].title, "Good morning!");
    EXPECT_EQ(boxes->boxes()[0].message, "Welcome back quelmo_tester. I hope you are enjoying your day!");
    EXPECT_EQ(g.homelist.back(), "Logout.");
    // back() alone would not notice a second "Logout." higher up in the list.
    EXPECT_EQ(std::count(g.homelist.begin(), g.homelist.end(), "Logout."), 1);
    // any_cast on a pointer gives null for another type instead of throwing, so the next line
    // checks both the type and the shared pointer inside.
    auto feed = std::any_cast<std::shared_ptr<const reddit::Multireddit>>(&g.stream);
    ASSERT_TRUE(feed && *feed);
    EXPECT_EQ((*feed)->name, "QuelmoForRedditFeed");
    // The three jobs share one scheduler thread, as the next check shows.
    EXPECT_EQ(core::thread_pool.main.size(), 3u);
    ASSERT_EQ(g.threads.size(), 1u);
    EXPECT_TRUE(g.threads[0]->is_alive());
    EXPECT_TRUE(core::reddit_session());
    EXPECT_FALSE(win->accountlist) << "the account screen is gone";

    // ---- "Logout.": the wait screen until the scheduler has ended, then
    // the account screen.
    g.limit = 42;
    // Returns while the scheduler may still be running: the wait screen is up and the stop flag
    // raised, but the account screen comes later, from the event loop.
    win->endit2();
    ASSERT_TRUE(win->panel);
    EXPECT_EQ(static_cast<ScreenPanel*>(win->panel)->help, core::kWaitHelp);
    auto* field = dynamic_cast<wxTextCtrl*>(win->waitfield);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetValue().utf8_string(), core::kWaitText);
    // The same text is the field's name as well as its value, so a screen reader has it from
    // either.
    EXPECT_EQ(field->GetName().utf8_string(), core::kWaitText);
    EXPECT_FALSE(win->homepanel);
    EXPECT_EQ(core::break_thread.load(), 1);
    // What the scheduler hands over in its last cycle stays behind.
    core::StreamEntry late;
    late.line = "a post of the old account";
    late.first_batch = 1;
    // Added after logout began, so clearing the box at the start of logout would not be enough; it
    // has to be emptied once the scheduler has ended.
    core::boxes[1].append(late);

    ASSERT_TRUE(guitest::pump_until([&] { return account_screen_is_shown(); }, 20000));
    EXPECT_TRUE(g.threads.empty());
    // The flag must be lowered again, or the scheduler of the next sign-in would stop at once.
    EXPECT_EQ(core::break_thread.load(), 0);
    // The session's shorter list has given way to the 21 entries of the default one.
    EXPECT_EQ(g.homelist.size(), 21u);
    EXPECT_EQ(core::boxes[1].size(), 0u) << "nothing of this account's streams waits for the next";
    EXPECT_EQ(core::first_run.inbox.load() + core::first_run.threads.load() + core::first_run.other.load() +
                  core::first_run.friends.load(),
              0);
    EXPECT_EQ(core::thread_pool.main.size(), 0u);
    EXPECT_EQ(win->accountlist->GetItemCount(), 1);
    // Logging out returns to the account screen; it does not end the program.
    EXPECT_TRUE(exits.empty());

    core::wxg saved = record_in(file);
    EXPECT_EQ(saved.limit, 42) << "logout saved the session's settings";
    EXPECT_TRUE(saved.known_help);
    EXPECT_TRUE(saved.log_asked);
    ASSERT_TRUE(saved.refresh);
    EXPECT_TRUE(platform::is_protected_blob(*saved.refresh));
    EXPECT_TRUE(reports.empty());
}

// Covers the other way out of a session: closing the window saves as logging out does, then ends
// the process. It also starts from a token in the zlib form, to follow that form through a sign-in
// and a save.
TEST_F(AccountsGuiTest, ClosingTheWindowAfterSignInSavesTheAccount) {
    // A file of an earlier version: the token in the older zlib form.
    const fs::path file = write_account("quelmo_tester", server->refresh_token());
    {
        core::wxg r = record_in(file);
        const std::string token = server->refresh_token();
        // compressBound gives the largest size the result can have. compress2 takes size as the
        // room available and sets it to the bytes really used, so the resize below must come after
        // it.
        uLongf size = compressBound(token.size());
        std::vector<std::uint8_t> packed(size);
        ASSERT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(token.data()), token.size(),
                            Z_DEFAULT_COMPRESSION),
                  Z_OK);
        packed.resize(size);
        r.refresh = packed;
        // build_record passes the packed bytes on as they are, so the file really holds the older
        // form when the window opens.
        core::write_account_file(file.string(), core::build_record(r));
    }
    open_account_screen();
    ASSERT_EQ(win->accountlist->GetItemCount(), 1);
    win->login_as("quelmo_tester");
    ASSERT_TRUE(home_is_shown());
    EXPECT_TRUE(direct_boxes.empty()) << "the hint was given before";
    EXPECT_TRUE(boxes->boxes().empty()) << "no greeting when it is off";
    EXPECT_EQ(g.limit, 33);

    g.limit = 77;
    win->Close();
    // Exit was called once, with status 1, and recorded instead of carried out.
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(core::break_thread.load(), 1);
    // The real program ends here; the test lets the scheduler end first.
    for (const auto& t : g.threads) t->wait();
    g.threads.clear();
    guitest::pump();
    // The pump has let the closed window be deleted, so the pointer is cleared; TearDown would
    // otherwise reach for its timer.
    win = nullptr;
    core::wxg saved = record_in(file);
    EXPECT_EQ(saved.limit, 77);
    ASSERT_TRUE(saved.refresh);
    EXPECT_TRUE(platform::is_protected_blob(*saved.refresh)) << "the older form is protected at the next save";
    EXPECT_EQ(core::read_token(saved), server->refresh_token());
}

// Signs in twice in one run, to show that logging out leaves nothing behind that the second
// session would add to.
TEST_F(AccountsGuiTest, LogoutFromTheHomeListThenSignInAgain) {
    auto live = server->world().live_thread_ids();
    ASSERT_FALSE(live.empty());
    // The id comes from the server's own data, so the followed thread exists and its update stream
    // can start.
    const fs::path file = write_account("quelmo_tester", server->refresh_token(), 33, {live[0]});
    open_account_screen();
    ASSERT_TRUE(guitest::activate(win));
    win->login_as("quelmo_tester");
    ASSERT_TRUE(home_is_shown());
    EXPECT_EQ(g.homelist, (std::vector<std::string>{"Inbox.", "Friends.", "Logout."}));
    EXPECT_EQ(g.streamthreads.size(), 1u);

    // Enter on "Logout.", the last entry of the home list.
    ASSERT_TRUE(win->homelist);
    // Rows count from 0, so the last one is the count less one.
    const long last = win->homelist->GetItemCount() - 1;
    ASSERT_EQ(win->homelist->GetItemText(last), "Logout.");
    win->homelist->Focus(last);
    win->homelist->SetFocus();
    ASSERT_TRUE(guitest::pump_until([&] {
        wxWindow* f = wxWindow::FindFocus();
        return f && (f == win->homelist || f->GetParent() == win->homelist);
    }));
    guitest::send_key_event(WXK_RETURN);
    // The timer exists once the wait screen has been set up, so a non-null pointer marks that
    // moment. The key press is handled by the event loop, hence the polling.
    ASSERT_TRUE(guitest::pump_until([&] { return win->waittimer != nullptr; })) << "the wait screen came up";
    ASSERT_TRUE(guitest::pump_until([&] { return account_screen_is_shown(); }, 20000));
    EXPECT_EQ(g.homelist.size(), 21u);

    // The same account again: its own settings, one scheduler, three jobs,
    // one update stream per followed live thread.
    win->login_as("quelmo_tester");
    ASSERT_TRUE(home_is_shown());
    EXPECT_EQ(g.homelist, (std::vector<std::string>{"Inbox.", "Friends.", "Logout."}));
    // The same counts as after a first sign-in. Six jobs or two threads would mean that the first
    // session was never cleared away.
    EXPECT_EQ(core::thread_pool.main.size(), 3u);
    EXPECT_EQ(g.threads.size(), 1u);
    EXPECT_EQ(g.streamthreads.size(), 1u);
    EXPECT_EQ(core::break_thread.load(), 0);
}

TEST_F(AccountsGuiTest, LogoutResetsTheSettingsOnlyOnceTheSchedulerHasEnded) {
    const fs::path file = write_account("quelmo_tester", server->refresh_token());
    {
        core::wxg r = record_in(file);
        // The pack and format differ from the defaults, so a reset that came too early would show
        // in what the job reads.
        r.pack = "quiet";
        r.postformat = "%title";
        core::write_account_file(file.string(), core::build_record(r));
    }
    open_account_screen();
    win->login_as("quelmo_tester");
    ASSERT_TRUE(home_is_shown());
    ASSERT_EQ(g.pack, "quiet");

    // A job of the scheduler's last cycle (a vote, a stream run) is still
    // running when the user logs out, and reads the settings afterwards.
    std::atomic<bool> started{false}, release{false};
    std::string pack_seen, format_seen;
    std::size_t homelist_seen = 0;
    // The job refers to local variables of this test, so it must end before the test returns; its
    // own 20 second limit sees to that even if release is never set.
    core::add_thread([&] {
        started = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pack_seen = core::pack_sound("x");
        homelist_seen = g.homelist.size();
        // The formats are read under their lock because another thread may change them.
        std::lock_guard<std::mutex> lock(core::formats_lock);
        format_seen = g.postformat;
    });
    // Logout must meet a job that is already running, so nothing goes on until the job has
    // started.
    ASSERT_TRUE(guitest::pump_until([&] { return started.load(); }, 20000));
    win->endit2();
    // Released only after logout has begun, so the job reads the settings in the very stretch
    // where a hasty reset would have replaced them.
    release = true;
    ASSERT_TRUE(guitest::pump_until([&] { return account_screen_is_shown(); }, 20000));

    EXPECT_EQ(pack_seen, "packs/quiet/x.ogg") << "the running job met the account's own settings";
    EXPECT_EQ(homelist_seen, 3u);
    EXPECT_EQ(format_seen, "%title");
    // Reset for the next account once the scheduler has ended.
    EXPECT_EQ(g.pack, "default");
    EXPECT_EQ(g.homelist.size(), 21u);
    EXPECT_EQ(g.postformat, "%flair %title by %author");
    EXPECT_EQ(record_in(file).pack, "quiet") << "logout saved the account's own settings";
}

// Two different values tell the saves apart: 61 is written by the logout, and 62 is set afterwards
// and must not reach the file.
TEST_F(AccountsGuiTest, ClosingTheWaitScreenEndsWithoutSavingAgain) {
    const fs::path file = write_account("quelmo_tester", server->refresh_token());
    open_account_screen();
    win->login_as("quelmo_tester");
    ASSERT_TRUE(home_is_shown());
    g.limit = 61;
    win->endit2();
    EXPECT_EQ(record_in(file).limit, 61);
    g.limit = 62;
    win->Close();
    EXPECT_EQ(exits, std::vector<int>{1});
    for (const auto& t : g.threads) t->wait();
    g.threads.clear();
    guitest::pump();
    win = nullptr;
    EXPECT_EQ(record_in(file).limit, 61) << "logout saved the record; closing does not again";
}

TEST_F(AccountsGuiTest, FailedSaveIsReportedLeavesTheOldFileAndLogoutGoesOn) {
    const fs::path file = write_account("quelmo_tester", server->refresh_token(), 33);
    open_account_screen();
    win->login_as("quelmo_tester");
    ASSERT_TRUE(home_is_shown());
    // The save's temporary file cannot be made.
    fs::create_directory(file.string() + ".tmp");
    g.limit = 90;
    win->endit2();
    // One box and no more: the failed save is reported once. The message begins with the fixed
    // text and may go on with details, so only its start is compared.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message.rfind(core::kSaveFailed, 0), 0u) << boxes->boxes()[0].message;
    // 33 is the limit the file was made with, and 90 is what the failed save would have written.
    EXPECT_EQ(record_in(file).limit, 33) << "the old file is whole";
    // The session still ends; a save that fails does not hold the user on the wait screen.
    ASSERT_TRUE(guitest::pump_until([&] { return account_screen_is_shown(); }, 20000));
}

// The server's account has the same name as the file, so adding it meets a record that is already
// there. The limit of 25 shows the old settings were kept, and the token shows it was exchanged.
TEST_F(AccountsGuiTest, AddingAnAccountThatHasAFileKeepsItsSettings) {
    const fs::path file = write_account("quelmo_tester", "an old token", 25);
    open_account_screen();
    prompts->answer_text(server->issue_code(g.redirect_uri));
    win->addaccount();
    ASSERT_EQ(box_titles(), (std::vector<std::string>{"Hello!", "Yay!"}));
    core::wxg stored = record_in(file);
    EXPECT_EQ(stored.limit, 25);
    EXPECT_TRUE(stored.known_help);
    EXPECT_EQ(core::read_token(stored), server->refresh_token());
    EXPECT_EQ(win->accountlist->GetItemCount(), 1) << "the account keeps its one row";
}

TEST_F(AccountsGuiTest, AddingFailsWithoutACodeOrWithARefusedOne) {
    open_account_screen();
    // An empty answer and a code the server never issued must end the same way, though only the
    // second is a code the server could refuse.
    for (const std::string code : {"", "not-a-code"}) {
        boxes->clear();
        prompts->answer_text(code);
        win->addaccount();
        ASSERT_EQ(boxes->boxes().size(), 2u) << code;
        EXPECT_EQ(boxes->boxes()[0].title, "Hello!");
        // Compares the start only, because a reason may follow; the next check makes sure that
        // this reason does not repeat the code.
        EXPECT_EQ(boxes->boxes()[1].message.rfind(core::kLoginFailed, 0), 0u) << boxes->boxes()[1].message;
        EXPECT_EQ(boxes->boxes()[1].message.find("not-a-code"), std::string::npos) << "codes are secrets";
    }
    // The folder must be wholly empty, so neither an account file nor a temporary one is left by
    // the failed tries.
    EXPECT_TRUE(fs::is_empty(g.path));
    EXPECT_EQ(win->accountlist->GetItemCount(), 0);
    for (const auto& r : reports) EXPECT_EQ(r.find("not-a-code"), std::string::npos);
}

// The token can be read from the file, but the server refuses it, so the failure comes before
// anything of a session exists: no home screen, no jobs and no thread.
TEST_F(AccountsGuiTest, RefusedTokenLeavesTheAccountScreenUp) {
    write_account("quelmo_tester", "a token the service does not know");
    open_account_screen();
    wxWindow* screen = win->panel;
    win->login_as("quelmo_tester");
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message.rfind(core::kLoginFailed, 0), 0u);
    // The same pointer as before shows that the screen was never taken down, not that a new one
    // was built in its place.
    EXPECT_EQ(win->panel, screen);
    EXPECT_FALSE(win->homepanel);
    EXPECT_TRUE(g.threads.empty());
    EXPECT_EQ(core::thread_pool.main.size(), 0u);
}

// The addresses are changed after SetUp and before the sign-in, and the next SetUp sets them
// again. The box must be the one for secure connections, not the general login failure.
TEST_F(AccountsGuiTest, SecureConnectionFailureHasItsOwnMessage) {
    write_account("quelmo_tester", server->refresh_token());
    // The plain loopback server cannot speak TLS.
    const std::string https = "https://127.0.0.1:" + std::to_string(server->port());
    ::setenv("QUELMO_WWW_BASE", https.c_str(), 1);
    ::setenv("QUELMO_OAUTH_BASE", https.c_str(), 1);
    open_account_screen();
    win->login_as("quelmo_tester");
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].title, core::kSslTitle);
    EXPECT_EQ(boxes->boxes()[0].message, core::kSslMessage);
    EXPECT_TRUE(account_screen_is_shown());
    EXPECT_TRUE(g.threads.empty());
}

// Here the token is good, and the failure comes later, while the feed is being prepared. Unlike
// with a refused token, only a shown account screen is required, not the same panel as before.
TEST_F(AccountsGuiTest, LateFailureBringsTheAccountScreenBack) {
    write_account("quelmo_tester", server->refresh_token());
    // No feed multireddit, and adding one fails on the service.
    server->fixture().route("GET", "/api/multi/mine", fake_reddit::json("[]"));
    server->fixture().route("PUT", "/api/multi/user/{user}/m/{name}/r/{sr}", fake_reddit::server_error());
    open_account_screen();
    win->login_as("quelmo_tester");
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message.rfind(core::kLoginFailed, 0), 0u);
    EXPECT_TRUE(account_screen_is_shown());
    // The account is listed once, so bringing the screen back did not add its row a second time.
    EXPECT_EQ(win->accountlist->GetItemCount(), 1);
    EXPECT_FALSE(win->homepanel);
    EXPECT_TRUE(g.threads.empty());
}

// An empty list is a readable record without a token. The other settings are at their defaults, so
// the consent dialog comes up first and has to be answered before the refusal.
TEST_F(AccountsGuiTest, RecordWithoutTokenIsRefusedWithItsMessage) {
    core::write_account_file((fs::path(g.path) / "empty.dat").string(), pickle::Value(pickle::List{}));
    open_account_screen();
    allow_consent_when_up();
    // A token still in g must be dropped when the record is loaded; otherwise choosing this
    // account would sign in with the previous one's token.
    g.refresh = core::protect_token("left from an earlier sign-in");
    win->login_as("empty");
    EXPECT_FALSE(g.refresh);
    ASSERT_FALSE(boxes->boxes().empty());
    // Looks at the last box because others may come before the refusal.
    EXPECT_EQ(boxes->boxes().back().title, core::kNoTokenTitle);
    EXPECT_EQ(boxes->boxes().back().message, core::kNoTokenMessage);
    EXPECT_TRUE(account_screen_is_shown());
    // A missing file signs nothing in and says nothing.
    boxes->clear();
    direct_boxes.clear();
    win->login_as("nobody");
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_TRUE(direct_boxes.empty());
}

}  // namespace
