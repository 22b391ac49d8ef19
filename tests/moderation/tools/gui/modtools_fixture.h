// A signed-in session over the fake Reddit server in g.reddit, g.subr on the
// subreddit the user moderates, recorders for boxes and speech, and helpers
// that drive a modal dialog from inside its loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "browse/source.h"
#include "core/wxg.h"
#include "platform/http.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

// Runs `drive` on the first shown modal dialog of type T from inside its loop.
template <class T>
void drive_dialog(std::function<void(T*)> drive, int max_ms = 20000) {
    when_dialog_up<T>(
        [drive](T* found) {
            wxWeakRef<wxWindow> alive(found);
            guitest::activate(found);
            if (alive) drive(found);
        },
        max_ms);
}

class ModtoolsGuiTest : public CoreGuiTest {
protected:
    static constexpr const char* kSub = "quelmo4reddit";  // the subreddit the user moderates

    void SetUp() override {
        CoreGuiTest::SetUp();
        saved_ = core::g;
        core::g.log_ok = false;
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        core::g.reddit = session;
        core::g.subr = browse::subreddit_source(session, kSub);
    }
    void TearDown() override {
        CoreGuiTest::TearDown();
        session.reset();
        core::g = saved_;
        platform::http::close_connections();
        server.reset();
    }

    std::vector<fake_reddit::Request> sent(const std::string& method, const std::string& path) const {
        return server->fixture().requests(method, path);
    }
    std::size_t count(const std::string& method, const std::string& path) const {
        return server->fixture().count(method, path);
    }
    // Requests other than the sign-in's token exchange.
    std::size_t api_requests() const {
        std::size_t n = 0;
        for (const auto& r : server->fixture().requests())
            if (r.path.find("access_token") == std::string::npos) ++n;
        return n;
    }

    static void click(wxButton* b) {
        wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
        ev.SetEventObject(b);
        b->ProcessWindowEvent(ev);
    }
    static bool focus(wxWindow* w) {
        w->SetFocus();
        return guitest::pump_until([w] { return wxWindow::FindFocus() == w; }, 3000);
    }
    static void type_into(wxTextCtrl* field, const std::string& text) {
        focus(field);
        field->SetInsertionPointEnd();
        field->WriteText(wxString::FromUTF8(text));
    }
    // The three ways out of a dialog without confirming it: Escape in
    // `field`, the `cancel` button, and the window's close box.
    enum class Leave { Escape, Cancel, CloseBox };
    static void leave(wxDialog* d, Leave how, wxWindow* field, wxButton* cancel) {
        switch (how) {
            case Leave::Escape:
                focus(field);
                guitest::send_key_event(WXK_ESCAPE, 0, field);
                break;
            case Leave::Cancel:
                click(cancel);
                break;
            case Leave::CloseBox:
                d->Close();
                break;
        }
        guitest::pump_until([d] { return !d->IsModal(); }, 5000);
    }

    // The texts of the boxes shown so far, "title|message".
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& b : boxes->boxes()) out.push_back(b.title + "|" + b.message);
        return out;
    }

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;

private:
    core::wxg saved_;
};
