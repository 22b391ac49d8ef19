// Ending a signed-in session: closing the window (the program ends with the
// account saved) and "Logout." (the account is saved, the background
// scheduler stopped, and the account screen comes back once its thread has
// ended).
#include "core/mywin.h"
#include "core/scheduler.h"
#include "core/signin_logic.h"
#include "home/stream_jobs.h"
#include "platform/widgets/accessible_name.h"

#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>

#ifdef QUELMO_WITH_CHAT
#include "chat/session_end.h"
#endif

void Mywin::endit(wxCloseEvent&) { endit(); }

namespace {
// The chat session belongs to the account that signed in to it: it ends,
// threads joined, at logout and at exit, and the next account signs in to
// chat itself.
void end_chat() {
#ifdef QUELMO_WITH_CHAT
    chat::end_session(g.chatbot, g.chatchannels);
    g.gtg = false;
#endif
}
}  // namespace

void Mywin::endit() {
    if (taskbar* icon = tray()) {
        icon->RemoveIcon();
        g.taskbaricon = static_cast<taskbar*>(nullptr);
        icon->Destroy();
    }
    core::break_thread = 1;
    end_chat();
    saveaccount();
    Destroy();
    core::exit_process(1);
}

void Mywin::endit2(wxCommandEvent&) { endit2(); }

void Mywin::endit2() {
    if (timer) timer->Stop();
    saveaccount();
    if (homepanel) {
        // Logout runs from the home list's own event; the panel holding that
        // list goes once the event is over.
        ScreenPanel* gone = homepanel;
        if (panel == gone) panel = nullptr;
        homepanel = nullptr;
        homelist = nullptr;
        stream = nullptr;
        home_generation = 0;
        gone->Hide();
        CallAfter([p = wxWeakRef<wxWindow>(gone)] {
            if (p) p->Destroy();
        });
    }
    core::break_thread = 1;
    end_chat();
    // The settings of the logout reset list are set once the scheduler has
    // ended (handle_threads): until then a job of its last cycle may still
    // read them (the sound pack, the home list, the templates).
    // Nothing of this account's streams may reach the next account: what
    // waits in the hand-off list goes, the first-batch flags start again,
    // and what the scheduler still hands over in its last cycle is dropped.
    home::end_stream_session();
    wait_for_thread();
}

void Mywin::wait_for_thread() {
    auto* screen = new ScreenPanel(this);
    screen->help = core::kWaitHelp;
    panel = screen;
    auto* field = new wxTextCtrl(screen, wxID_ANY, wxString::FromUTF8(core::kWaitText), wxDefaultPosition,
                                 wxSize(700, 700), wxTE_READONLY | wxTE_MULTILINE | wxHSCROLL);
    field->SetName(wxString::FromUTF8(core::kWaitText));
    platform::set_accessible_name(field, core::kWaitText);
    waitfield = field;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(field, 1, wxEXPAND | wxALIGN_LEFT | wxALL, 5);
    screen->SetSizer(sizer);
    showpanel(screen);
    // Closing the window from here ends the program without saving again:
    // the record was saved when logout began.
    set_close_handler(static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::closewindow));
    if (!waittimer) {
        waittimer = new wxTimer(this);
        Bind(wxEVT_TIMER, static_cast<void (Mywin::*)(wxTimerEvent&)>(&Mywin::handle_threads), this,
             waittimer->GetId());
    }
    waittimer->Start(100);
    field->SetFocus();
}

void Mywin::handle_threads(wxTimerEvent&) { handle_threads(); }

void Mywin::handle_threads() {
    auto& threads = g.threads;
    threads.erase(std::remove_if(threads.begin(), threads.end(),
                                 [](const std::shared_ptr<core::BackgroundThread>& t) { return !t || !t->is_alive(); }),
                  threads.end());
    if (!threads.empty()) return;
    if (waittimer) waittimer->Stop();
    if (panel) {
        panel->Destroy();
        panel = nullptr;
    }
    waitfield = nullptr;
    // The scheduler has ended: what it left behind belongs to the old
    // account and goes now, before the next sign-in starts a new one, and
    // the settings are reset for the next account.
    {
        // A worker outside the scheduler may still be building lines from
        // the templates.
        std::lock_guard<std::mutex> lock(core::formats_lock);
        core::logout_reset(g);
    }
    core::boxes[1].clear();
    core::first_run.reset();
    core::thread_pool.main.replace({});
    {
        std::lock_guard<std::mutex> lock(core::streamthreads_lock);
        g.streamthreads.clear();
    }
    core::break_thread = 0;
    setup_login();
}
