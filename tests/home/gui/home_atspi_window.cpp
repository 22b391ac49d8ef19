// The home screen of a session on the fake Reddit server, for the
// accessibility check (home_atspi.py) to read through AT-SPI.
//
// It signs a session in to an in-process fake server, builds the home
// screen, runs each stream job once and shows what they found. It then
// prints one line per row ("home: ..." and "stream: ..."), then "ready".
// "quit" on standard input ends it; it also ends by itself after two
// minutes, so a failed check never leaves it behind.
#include <poll.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include "core/feedback.h"
#include "core/mywin.h"
#include "core/ui_services.h"
#include "home/stream_jobs.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "platform/widgets/accessible_list.h"
#include "reddit/session.h"
#include "tests/support/gui_test.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class App : public wxApp {
public:
    bool OnInit() override {
        tmp_ = test_support::make_temp_dir("quelmo-home-atspi-");
        fs::create_directories(tmp_ / "home");
        fs::create_directories(tmp_ / "data");
        ::setenv("HOME", (tmp_ / "home").c_str(), 1);
        g.path = (tmp_ / "data").string();
        g.msp = false;
        g.show_windows_notes = false;
        platform::install_recording_speech();
        platform::install_recording_audio();
        platform::install_recording_notifier();
        core::install_message_boxes(std::make_unique<core::RecordingMessageBoxes>());
        core::install_wx_gui_thread();

        server_ = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-atspi/1.0";
        st.www_base = st.oauth_base = server_->base_url();
        session_ = reddit::Session::create(st, server_->refresh_token());
        g.reddit = session_;
        g.homelist = core::default_homelist();

        win_ = new Mywin(nullptr, "Quelmo For Reddit");
        g.cl = win_;
        win_->setup_main();

        using StreamPtr = std::shared_ptr<reddit::Stream>;
        auto& world = server_->world();
        win_->run_stream(core::JobArgs::stream_pair(
            StreamPtr(session_->multireddit_stream(world.options().username, world.feed_multi_name()))));
        win_->run_inbox(core::JobArgs::stream_pair(StreamPtr(session_->inbox_stream())));
        win_->run_friends_stream(core::JobArgs::stream_pair(StreamPtr(session_->subreddit_stream("friends"))));
        win_->handle_stream();

        win_->SetSize(1000, 600);
        win_->Show();
        win_->homelist->SetFocus();
        if (GdkWindow* gw = gtk_widget_get_window(win_->GetHandle())) gdk_window_focus(gw, GDK_CURRENT_TIME);

        // After the inbox row's count, which the inbox job handed over.
        CallAfter([this] {
            for (long i = 0; i < win_->homelist->GetItemCount(); ++i)
                std::printf("home: %s\n", win_->homelist->GetItemText(i).c_str());
            for (long i = 0; i < win_->stream->GetItemCount(); ++i)
                std::printf("stream: %s\n", win_->stream->GetItemText(i).c_str());
            std::printf("ready\n");
            std::fflush(stdout);
        });

        input_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { read_commands(); });
        input_.Start(50);
        deadline_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { quit(); });
        deadline_.StartOnce(120000);
        return true;
    }

    int OnExit() override {
        g.reddit.reset();
        session_.reset();
        platform::http::close_connections();
        server_.reset();
        std::error_code ec;
        fs::remove_all(tmp_, ec);
        return wxApp::OnExit();
    }

private:
    void quit() {
        input_.Stop();
        // The account is not saved: this window stands for no real account.
        home::end_stream_session();
        win_->Destroy();
        ExitMainLoop();
    }

    void read_commands() {
        // Stopped by "quit" or by standard input closing.
        bool quit_asked = false;
        const bool open = guitest::read_stdin_commands(pending_, [&](const std::string& cmd) {
            if (cmd == "quit") quit_asked = true;
        });
        if (quit_asked || !open) quit();
    }

    fs::path tmp_;
    std::unique_ptr<fake_reddit::Server> server_;
    std::shared_ptr<reddit::Session> session_;
    Mywin* win_ = nullptr;
    wxTimer input_, deadline_;
    std::string pending_;
};

}  // namespace

wxIMPLEMENT_APP(App);
