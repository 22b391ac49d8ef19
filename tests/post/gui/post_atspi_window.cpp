// The post screen of a post on the fake Reddit server, for the accessibility
// check (post_atspi.py) to read through AT-SPI.
//
// It signs a session in to an in-process fake server, opens the first post
// of the front page whose comments go three levels deep, waits for the
// comments, opens that thread with Alt+slash's operation and prints the
// rows it shows ("info: ...", "tree: ..." for each visible row in order,
// "title: ..."), then "ready". "quit" on standard input ends it; it also
// ends by itself after two minutes.
#include <poll.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include "core/feedback.h"
#include "core/mywin.h"
#include "core/ui_services.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "post/comment_tree.h"
#include "reddit/session.h"
#include "tools/fake-reddit/server.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

int depth_of(const core::ThingPtr& t) {
    auto c = reddit::as<reddit::Comment>(t);
    if (!c) return 0;
    int d = 0;
    for (const auto& r : c->replies) d = std::max(d, depth_of(r));
    return d + 1;
}

// One line per row: a line break becomes "\\n" and a backslash "\\\\".
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

class App : public wxApp {
public:
    bool OnInit() override {
        tmp_ = test_support::make_temp_dir("quelmo-post-atspi-");
        fs::create_directories(tmp_ / "home");
        fs::create_directories(tmp_ / "data");
        ::setenv("HOME", (tmp_ / "home").c_str(), 1);
        g.path = (tmp_ / "data").string();
        g.msp = false;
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

        win_ = new Mywin(nullptr, "Quelmo For Reddit");
        g.cl = win_;
        win_->SetSize(1200, 700);
        win_->Show();

        auto listing = session_->front_page(reddit::Sort{"hot", ""}, 25);
        while (auto item = listing.next()) {
            auto p = reddit::as<reddit::Submission>(item);
            if (!p || !p->crosspost_parent.empty()) continue;
            int deepest = 0;
            for (const auto& t : session_->comments(p->id).comments) deepest = std::max(deepest, depth_of(t));
            if (deepest >= 3) {
                win_->post = p;
                break;
            }
        }
        if (!win_->post) {
            std::printf("no deep post\n");
            std::fflush(stdout);
            return false;
        }
        win_->view_thread(1);
        if (GdkWindow* gw = gtk_widget_get_window(win_->GetHandle())) gdk_window_focus(gw, GDK_CURRENT_TIME);

        wait_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { when_loaded(); });
        wait_.Start(50);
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
    void when_loaded() {
        auto* tree = win_->comments;
        if (!tree || tree->GetChildrenCount(tree->GetRootItem()) == 0) return;
        wait_.Stop();
        for (auto r = tree->GetFirstChild(tree->GetRootItem()); r.IsOk(); r = tree->GetNextSibling(r)) {
            if (depth_of(core::ThingPtr(tree->GetItemData(r), static_cast<const reddit::Thing*>(tree->GetItemData(r).get()))) >= 3) {
                tree->FocusItem(r);
                win_->expand_everything(r);
                break;
            }
        }
        for (long i = 0; i < win_->postinfo->GetItemCount(); ++i)
            std::printf("info: %s\n", escaped(win_->postinfo->GetItemText(i)).c_str());
        std::function<void(const wxDataViewItem&)> visible = [&](const wxDataViewItem& parent) {
            for (auto r = tree->GetFirstChild(parent); r.IsOk(); r = tree->GetNextSibling(r)) {
                std::printf("tree: %s\n", escaped(tree->GetItemText(r)).c_str());
                if (tree->IsExpanded(r)) visible(r);
            }
        };
        visible(tree->GetRootItem());
        std::printf("title: %s\n", escaped(reddit::as<reddit::Submission>(win_->post)->title).c_str());
        std::printf("ready\n");
        std::fflush(stdout);
    }

    void quit() {
        input_.Stop();
        wait_.Stop();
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
    wxTimer wait_, input_, deadline_;
    std::string pending_;
};

}  // namespace

wxIMPLEMENT_APP(App);
