// A signed-in session over the fake Reddit server in g.reddit, recorders for
// boxes, speech, sounds and the clipboard, and helpers that drive a modal
// editor from inside its loop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <wx/textctrl.h>

#include "core/wxg.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

// Runs `drive` on the first shown modal dialog of type T from inside its
// modal loop, once it is up and active (the editors' keys go to the active
// window).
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

class ComposeGuiTest : public CoreGuiTest {
protected:
    void SetUp() override {
        CoreGuiTest::SetUp();
        saved_ = g;
        g.log_ok = false;
        g.spc = false;
        clipboard = &platform::install_recording_clipboard();
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        g.reddit = session;
    }
    void TearDown() override {
        CoreGuiTest::TearDown();
        session.reset();
        g = saved_;
        platform::http::close_connections();
        server.reset();
    }

    std::size_t posted(const std::string& method, const std::string& path) const {
        return server->fixture().count(method, path);
    }

    // Puts the focus on a control of the shown dialog and waits until it holds.
    static bool focus(wxWindow* w) {
        w->SetFocus();
        return guitest::pump_until([w] { return wxWindow::FindFocus() == w; }, 3000);
    }
    // Types a text into a field the way the tests of other screens do.
    static void type_into(wxTextCtrl* field, const std::string& text) {
        focus(field);
        field->SetInsertionPointEnd();
        field->WriteText(wxString::FromUTF8(text));
    }

    platform::RecordingClipboard* clipboard = nullptr;
    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;

private:
    core::wxg saved_;
};
