// The account screen: the first screen after start-up, listing the accounts
// whose files lie in the data folder.
#include "core/account_screen.h"

#include "core/mywin.h"
#include "core/signin_logic.h"
#include "core/ui_services.h"
#include "platform/services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/row_event.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace core {

const char* const kAccountScreenHelp =
    "This is the account screen. Accounts that Quelmo is able to log in to appear in the only list "
    "on screen. Use your arrow keys to navigate this list and hit enter on one of the accounts to log "
    "in. Press tab to add another account.";
const char* const kAddAccountNotYet = "Adding an account is not available yet in this version.";
const char* const kSignInNotYet = "Signing in is not available yet in this version.";

std::vector<std::string> account_names(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // Only account files: a folder or any other file is no account and
        // could not be signed in with.
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        std::string name = it->path().filename().string();
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
        names.push_back(name.substr(0, name.size() - 4));
    }
    // The order a file manager shows: by name, letter case aside.
    auto lower = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        auto la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

}  // namespace core

void Mywin::setup_login() {
    auto* screen = new ScreenPanel(this);
    screen->help = core::kAccountScreenHelp;
    panel = screen;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* label = new wxStaticText(screen, wxID_ANY, "Accounts.");
    accountlist = new platform::AccessibleList(screen, "Accounts.");
    accountlist->SetName("Accounts.");
    for (const auto& name : core::account_names(g.path)) accountlist->Append(name);
    if (accountlist->GetItemCount() > 0) accountlist->Focus(0);
    accountlist->Bind(platform::EVT_ROW_ACTIVATED, &Mywin::login, this);
    auto* add = new wxButton(screen, wxID_ANY, "Add Account.");
    auto* open = new wxButton(screen, wxID_ANY, "Open accounts folder.");
    auto* exit = new wxButton(screen, wxID_ANY, "Exit.");
    add->Bind(wxEVT_BUTTON, static_cast<void (Mywin::*)(wxCommandEvent&)>(&Mywin::addaccount), this);
    open->Bind(wxEVT_BUTTON, &Mywin::openaccounts, this);
    exit->Bind(wxEVT_BUTTON, static_cast<void (Mywin::*)(wxCommandEvent&)>(&Mywin::closewindow),
               this);
    for (wxWindow* w : {static_cast<wxWindow*>(label), static_cast<wxWindow*>(accountlist),
                        static_cast<wxWindow*>(add), static_cast<wxWindow*>(open),
                        static_cast<wxWindow*>(exit)}) {
        sizer->Add(w, 1, wxEXPAND | wxALIGN_LEFT | wxALL, 5);
    }
    accountlist->SetMinSize(wxSize(200, 150));
    screen->SetSizer(sizer);
    showpanel(screen);
    accountlist->SetFocus();
#ifdef QUELMO_ACCOUNT_FLOW
    set_close_handler(static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::closewindow));
#else
    Unbind(wxEVT_CLOSE_WINDOW, static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::closewindow),
           this);
    Bind(wxEVT_CLOSE_WINDOW, static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::closewindow), this);
#endif
}

#ifdef QUELMO_ACCOUNT_FLOW
void Mywin::set_close_handler(void (Mywin::*handler)(wxCloseEvent&)) {
    // One handler at a time: the close request follows the screen built last.
    Unbind(wxEVT_CLOSE_WINDOW, static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::closewindow), this);
    Unbind(wxEVT_CLOSE_WINDOW, static_cast<void (Mywin::*)(wxCloseEvent&)>(&Mywin::endit), this);
    Bind(wxEVT_CLOSE_WINDOW, handler, this);
}
#endif

void Mywin::login(platform::RowEvent& event) {
#ifdef QUELMO_ACCOUNT_FLOW
    long row = event.GetIndex();
    if (row < 0 && accountlist) row = accountlist->GetFocusedItem();
    if (!accountlist || row < 0 || row >= accountlist->GetItemCount()) return;
    // Signing in takes the account screen down, list included, so it runs
    // once the list's own event handling is over; a second Enter queued
    // meanwhile finds the screen gone and does nothing.
    CallAfter([this, name = accountlist->GetItemText(row), list = wxWeakRef<wxWindow>(accountlist)] {
        if (!list || list.get() != accountlist || signing_in) return;
        login_as(name);
    });
#else
    (void)event;
    core::show_dialog(core::kSignInNotYet, "Not yet.", core::INFO_BOX);
#endif
}

void Mywin::addaccount(wxCommandEvent&) {
#ifdef QUELMO_ACCOUNT_FLOW
    addaccount();
#else
    core::show_dialog(core::kAddAccountNotYet, "Not yet.", core::INFO_BOX);
#endif
}

void Mywin::openaccounts(wxCommandEvent&) {
    // A file manager that cannot be started is not worth a message.
    platform::shell().open_folder(g.path);
}

void Mywin::closewindow(wxCommandEvent&) { closewindow(); }
void Mywin::closewindow(wxCloseEvent&) { closewindow(); }

void Mywin::closewindow() {
#ifdef QUELMO_ACCOUNT_FLOW
    // The wait screen's timer must not tick into a window that is gone.
    if (waittimer) {
        waittimer->Stop();
        delete waittimer;
        waittimer = nullptr;
    }
#endif
    if (taskbar* icon = tray()) {
        icon->RemoveIcon();
        g.taskbaricon = static_cast<taskbar*>(nullptr);
        icon->Destroy();
    }
    Destroy();
#ifdef QUELMO_ACCOUNT_FLOW
    // Nothing is signed in here (or the account was saved when logout
    // began), so nothing is saved.
    core::exit_process(1);
#else
    // Nothing is signed in, so nothing is saved. Every close of the main
    // window ends the program with status 1, as the signed-in close does.
    core::end_program(1);
#endif
}
