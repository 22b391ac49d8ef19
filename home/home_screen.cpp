// The home screen: the home list of destinations and the stream list, side
// by side, with the Alt+digit keys of the first ten entries.
#include "core/mywin.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <stdexcept>
#include <thread>

#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "home/home_logic.h"
#include "home/stream_jobs.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/key_table.h"
#include "reddit/session.h"

#ifdef QUELMO_HOME_SCROLLING
#include "text/quick_comments.h"
#include "text/scrolling.h"
#include "text/scrolling_gui.h"
#endif

namespace {

constexpr const char* kHomeHelp =
    "This is the home screen. Use your up and down arrow keys to navigate through the home list. Press tab "
    "or shift tab to cycle through the home list, the stream and the login to chat button. For more "
    "information on the stream, consult the readme file.";

// Each home screen gets a number of its own, so work handed to the GUI
// thread for an earlier one (or after logout) is recognised and dropped.
std::atomic<std::uint64_t> home_serial{0};

}  // namespace

#ifdef QUELMO_HOME_SCROLLING
struct HomeScrolling {
    std::unique_ptr<text::ScrollingMode> scrolling;
    std::unique_ptr<text::QuickComments> quick;
};

namespace {

// Scrolling mode speaks the body of the post behind a newly selected row;
// Alt with the arrows walks its comments without opening it.
void bind_scrolling(Mywin& w, platform::AccessibleList* list) {
    auto st = std::make_shared<HomeScrolling>();
    auto post = [&w]() -> text::ScrollingMode::Post { return reddit::as<reddit::Submission>(w.stream_item()); };
    st->scrolling = std::make_unique<text::ScrollingMode>(text::make_wx_one_shot(),
                                                         text::ScrollingMode::Hooks{post, {}});
    st->quick = std::make_unique<text::QuickComments>(*st->scrolling, text::QuickComments::signed_in_fetch(),
                                                      [&w] { w.playmore.play(); });
    w.home_scrolling = st;

    std::weak_ptr<HomeScrolling> weak = st;
    list->Bind(platform::EVT_ROW_SELECTED, [weak](platform::RowEvent& e) {
        auto s = weak.lock();
        if (!s || !s->scrolling->doomscroll()) e.Skip();
    });
    list->Bind(platform::EVT_ROW_KEY_DOWN, [weak](platform::RowEvent& e) {
        auto s = weak.lock();
        if (!s) return e.Skip();
        wxKeyEvent key = e.GetKeyEvent();
        text::quick_comments_key(*s->quick, key);
        if (key.GetSkipped()) e.Skip();
    });
}

}  // namespace
#else
namespace {
void bind_scrolling(Mywin&, platform::AccessibleList*) {}
}  // namespace
#endif

void Mywin::setup_main() {
    set_close_handler(static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::endit));

    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    homepanel = p;
    p->help = kHomeHelp;
    p->SetBackgroundColour(*wxWHITE);
    home_generation = ++home_serial;
    // Logout destroys the panel; from then on the stream list is gone and
    // the session's waiting entries must not reach the next account.
    p->Bind(wxEVT_DESTROY, [this, p](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() != p) return;
        if (homepanel == p) {
            homepanel = nullptr;
            homelist = nullptr;
            stream = nullptr;
            home_generation = 0;
            home_scrolling.reset();
            home::end_stream_session();
        }
    });

    // A new stream list starts empty, whatever an earlier sign-in left.
    g.savedsubs.clear();
    stream_ids.clear();
    stream_times.clear();

    auto* vbox = new wxBoxSizer(wxVERTICAL);
    auto* hbox = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxEXPAND | wxALIGN_LEFT | wxALL;

    hbox->Add(new wxStaticText(p, wxID_ANY, "Home."), 0, flags, 5);
    // Lists tall enough to show rows: the row of controls is not stretched
    // vertically.
    const wxSize list_size(300, 400);
    homelist = new platform::AccessibleList(p, "Home.", wxID_ANY, wxDefaultPosition, list_size);
    for (std::size_t i = 0; i < g.homelist.size(); ++i) homelist->InsertItem(static_cast<long>(i), g.homelist[i]);
    if (homelist->GetItemCount() > 0) {
        homelist->Focus(0);
        homelist->Select(0);
    }
    homelist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { run_reddit(e); });
    hbox->Add(homelist, 1, flags, 5);

    hbox->Add(new wxStaticText(p, wxID_ANY, "Stream."), 0, flags, 5);
    stream = new platform::AccessibleList(p, "Stream.", wxID_ANY, wxDefaultPosition, list_size);
    stream->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { find_subf(e); });
    bind_scrolling(*this, stream);
    hbox->Add(stream, 1, flags, 5);
#ifdef QUELMO_WITH_CHAT
    add_chat_entry(p, hbox);
#endif

    vbox->Add(hbox, 0);
    p->SetSizer(vbox);

    auto keys = std::make_shared<platform::KeyTable>();
    using H = void (Mywin::*)(wxCommandEvent&);
    const H alts[10] = {&Mywin::altone, &Mywin::alttwo,   &Mywin::altthree, &Mywin::altfour, &Mywin::altfive,
                        &Mywin::altsix, &Mywin::altseven, &Mywin::alteight, &Mywin::altnine, &Mywin::altzero};
    const int digits[10] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
    for (int i = 0; i < 10; ++i) {
        H h = alts[i];
        keys->add(platform::kModAlt, digits[i], [this, h] {
            wxCommandEvent e;
            (this->*h)(e);
        });
    }
    keys->add(platform::kModCtrl, 'H', [this] { makemin(); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    p->accel_tbl = keys;

    showpanel(p);
    homelist->SetFocus();

    // Kept for logout to stop; the stream list is fed by the scheduler's
    // hand-off, so the timer is never started.
    if (timer) timer->Stop();  // the previous sign-in's goes now
    timer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) { handle_stream(e); }, timer->GetId());
}

void Mywin::hide_home() {
    if (homepanel) homepanel->Hide();
}

void Mywin::gohome(wxCommandEvent&) { gohome(); }

void Mywin::gohome() {
    if (!homepanel) return;
    if (panel && panel != homepanel) {
        wxWindow* leaving = panel;
        panel = nullptr;
        retire_screen(*this, leaving);
    }
    showpanel(homepanel);
    if (homelist) homelist->SetFocus();
}

void Mywin::focus_homelist() {
    if (homelist) homelist->SetFocus();
}

void Mywin::focus_stream() {
    if (stream) stream->SetFocus();
}

void Mywin::gohomefrominbox(wxCommandEvent&) { gohomefrominbox(); }

void Mywin::gohomefrominbox() {
    // The count arrives a moment later; a failed request leaves the row as it was.
    std::thread([this] {
        try {
            refresh_inbox();
        } catch (...) {
        }
    }).detach();
    gohome();
}

void Mywin::refresh_inbox() {
    const std::uint64_t generation = home_generation;
    if (generation == 0) return;

    auto* session = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (!session || !*session) return;
    std::size_t count = 0;
    try {
        reddit::Listing unread = (*session)->inbox("unread");
        while (unread.next()) ++count;
    } catch (const std::exception&) {
        // The row keeps its last count; the next inbox run tries again.
        return;
    }

    const std::string text = home::inbox_row_text(count);
    // The home list is read on the GUI thread: logout and sign-in rewrite
    // it there while this worker may still be counting.
    core::call_after([this, generation, text] {
        if (g.cl != this || home_generation != generation || !homelist) return;
        auto index = home::inbox_entry_index(g.homelist);
        if (!index) return;
        homelist->SetItemText(static_cast<long>(*index), text);
    });
    core::call_after([this, generation] {
        if (g.cl != this || home_generation != generation) return;
        Refresh();
    });
}
