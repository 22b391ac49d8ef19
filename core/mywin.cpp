#include "core/mywin.h"

#include "core/marker.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/services.h"
#include "platform/widgets/key_table.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/snglinst.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::atomic<int> g_exit_status{0};

// Screens taken down but kept (hidden) through one screen change, so the
// control the screen reader was on still exists while it reads the new one.
struct RetiredScreen {
    wxWeakRef<wxWindow> panel;
    const wxWindow* frame;
    bool change_seen;
};
std::vector<RetiredScreen> retired_screens;

// Called as `frame` shows `shown`: screens retired before the previous change
// go now; those retired since wait for the next one.
void sweep_retired(const wxWindow* frame, wxWindow* shown) {
    std::vector<wxWindow*> doomed;
    for (auto& r : retired_screens) {
        if (!r.panel || r.frame != frame) continue;
        if (r.panel.get() == shown) {
            r.panel = nullptr;  // shown again: no longer retired
        } else if (r.change_seen) {
            doomed.push_back(r.panel.get());
            r.panel = nullptr;
        } else {
            r.change_seen = true;
        }
    }
    std::erase_if(retired_screens, [](const RetiredScreen& r) { return !r.panel; });
    for (wxWindow* p : doomed) p->Destroy();
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

namespace core {

void end_program(int status) {
    g_exit_status = status;
    if (wxTheApp) wxTheApp->ExitMainLoop();
}

int program_exit_status() { return g_exit_status; }

}  // namespace core

// ------------------------------------------------------------- MoreSound

MoreSound::MoreSound(const std::string& path, double volume)
    : path_(path), volume_(volume), bytes_(read_file(path)) {}

void MoreSound::play() {
    if (bytes_.empty()) return;
    auto& out = platform::audio();
    // Played again from the start on each use, like one stream restarted.
    if (last_ != 0) out.stop(last_);
    last_ = out.play_memory(bytes_, volume_);
}

// ----------------------------------------------------------------- Mywin

Mywin::Mywin(wxWindow* parent, const wxString& title) {
    remake_playmore();
    // The guard is asked before the frame exists, so a second copy never
    // shows a window.
    instance = std::make_unique<wxSingleInstanceChecker>();
    if (instance->Create(kWindowName) && instance->IsAnotherRunning()) {
        core::write_marker(g.path);
        instance.reset();
        throw AnotherCopyRunning();
    }
    // Every way out of the program releases the guard, also those that end
    // the process without destroying this window.
    core::set_instance_release([this] { instance.reset(); });
    Create(parent, wxID_ANY, title, wxDefaultPosition, wxSize(350, 250), wxDEFAULT_FRAME_STYLE,
           kWindowName);
    SetName(kWindowName);
    // Screens are stacked in one column; only the shown one takes room.
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

Mywin::~Mywin() {
    // The screens' destroy handlers read this window's members: let them run
    // while those members still exist, not from wxWindow's destructor after
    // ours has ended.
    DestroyChildren();
    core::set_instance_release({});
    delete mtimer;
    // The logout wait screen's timer belongs to this window, not to a screen.
    delete waittimer;
    waittimer = nullptr;
    if (g.cl == this) g.cl = nullptr;
}

void Mywin::remake_playmore() {
    playmore = MoreSound("sounds/packs/" + g.pack + "/hasmore.ogg", g.volume);
}

taskbar* Mywin::tray() const {
    if (auto* t = std::any_cast<taskbar*>(&g.taskbaricon)) return *t;
    return nullptr;
}

void retire_screen(Mywin& w, wxWindow* panel) {
    if (!panel) return;
    panel->Hide();
    retired_screens.push_back({wxWeakRef<wxWindow>(panel), &w, false});
}

void Mywin::showpanel(wxWindow* shown) {
    sweep_retired(this, shown);
    auto* screen = dynamic_cast<ScreenPanel*>(shown);
    if (screen && screen->accel_tbl) {
        platform::install_key_table(this, screen->accel_tbl);
    } else {
        auto table = std::make_shared<platform::KeyTable>();
        table->add(platform::kModCtrl, 'H', [this] { makemin(); });
        table->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
        accel_tbl = table;
        platform::install_key_table(this, table);
    }
    if (!GetSizer()->GetItem(shown)) GetSizer()->Add(shown, 1, wxEXPAND);
    shown->Show();
    shown->Fit();
    shown->Layout();
    shown_panel = shown;
    shown->Update();
    Show();
    if (IsIconized()) Iconize(false);
    Fit();
    Layout();
    Update();
    Refresh();
}

void Mywin::makemin(wxCommandEvent&) { makemin(); }

void Mywin::makemin() {
    // A marker left from a start made while the window was visible would
    // bring the window straight back.
    if (!core::clear_stale_marker(g.path)) return;
    // A new timer takes the place of one an earlier Ctrl+H started.
    if (mtimer) {
        Unbind(wxEVT_TIMER, &Mywin::check_min, this, mtimer->GetId());
        delete mtimer;
    }
    mtimer = new wxTimer(this);
    Bind(wxEVT_TIMER, &Mywin::check_min, this, mtimer->GetId());
    mtimer->Start(500);
    taskbar* icon = tray();
    if (icon && icon->IsIconInstalled()) {
        Hide();
    } else {
        // Without a tray the window would have no way back but a second
        // start; keep it on the taskbar instead.
        Iconize(true);
    }
}

void Mywin::check_min(wxTimerEvent&) {
    if (core::take_marker(g.path) != core::MarkerCheck::Taken) return;
    Show();
    if (IsIconized()) Iconize(false);
    Fit();
    Update();
    Refresh();
    Centre();
    Maximize();
    Raise();
}

void Mywin::speakhelp(wxCommandEvent&) { speakhelp(); }

void Mywin::speakhelp() {
    std::string help;
    if (auto* screen = dynamic_cast<ScreenPanel*>(shown_panel.get())) help = screen->help;
    core::speak(help.empty() ? kNoHelp : help);
}

// --------------------------------------------------------------- taskbar

namespace {

wxIcon make_tray_icon() {
    // A plain round mark: the tray needs an image, and the program has no
    // picture of its own.
    wxBitmap bitmap(16, 16);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetBrush(wxBrush(wxColour(255, 69, 0)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawCircle(8, 8, 7);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

}  // namespace

taskbar::taskbar(Mywin* frame_) : frame(frame_), tbIcon(make_tray_icon()) {
    SetIcon(tbIcon, kWindowName);
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &taskbar::OnTaskBarActivate, this);
}

void taskbar::OnTaskBarActivate(wxTaskBarIconEvent&) {
    if (!frame) return;
    frame->Show();
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Fit();
    frame->Layout();
    frame->Update();
    frame->Centre();
}
