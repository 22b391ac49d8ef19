#include "core/updator_gui.h"

#include <unistd.h>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/ui_services.h"
#include "platform/services.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"

namespace core::updator {

namespace {

// The module's boxes go to the program's box service directly, not through
// show_dialog, so they are shown even when information boxes are otherwise
// spoken.
void toolkit_box(const std::string& message, const std::string& title) {
    core::message_boxes().show(message, title, core::INFO_BOX);
}

void ensure_message_box() {
    if (!has_message_box()) set_message_box(toolkit_box);
}

}  // namespace

// ------------------------------------------------------------- ATextCtrl

void ATextCtrl::SetLabel(const wxString& label) {
    // The label names the field; its text stays as it is.
    SetName(label);
    platform::set_accessible_name(this, label.utf8_string());
}

// ------------------------------------------------------------ update_dlg

update_dlg::update_dlg(const std::string& version, const std::string& newversion, const std::string& changes)
    : wxDialog(nullptr, wxID_ANY, wxString()) {
    const wxString title = wxString::FromUTF8("A New version is available. You are running version " + version +
                                              " but version " + newversion + " is now available for download.");
    SetTitle(title);
    SetName(title);
    platform::expose_window(this, platform::WindowRole::dialog, title.utf8_string());
    auto* label = new wxStaticText(this, wxID_ANY, "Changes.");
    t1 = new ATextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(900, 800),
                       wxTE_MULTILINE | wxTE_READONLY);
    t1->SetLabel("Changes.");
    t1->SetValue(wxString::FromUTF8(changes));
    t1->SetInsertionPoint(0);
    update_button = new wxButton(this, wxID_ANY, "Update now.");
    skip_button = new wxButton(this, wxID_ANY, "Skip.");
    subscribe_button = new wxButton(this, wxID_ANY, "Subscribe to the updates and new releases newsletter.");

    // The changes box takes the room; the buttons keep their height, so the
    // dialog fits on the screen.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxEXPAND | wxALL, 5);
    column->Add(t1, 1, wxEXPAND | wxALL, 5);
    column->Add(update_button, 0, wxEXPAND | wxALL, 5);
    column->Add(skip_button, 0, wxEXPAND | wxALL, 5);
    column->Add(subscribe_button, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);

    update_button->Bind(wxEVT_BUTTON, &update_dlg::positive, this);
    skip_button->Bind(wxEVT_BUTTON, &update_dlg::negative, this);
    subscribe_button->Bind(wxEVT_BUTTON, &update_dlg::subscribe, this);
    t1->SetFocus();
}

void update_dlg::positive(wxCommandEvent& event) {
    value = 2;
    endit(event);
}

void update_dlg::negative(wxCommandEvent& event) {
    value = 0;
    endit(event);
}

void update_dlg::endit(wxCommandEvent&) {
    if (IsModal()) EndModal(1);
}

void update_dlg::subscribe(wxCommandEvent&) {
    platform::shell().open_link(newsletter_url());
    t1->SetFocus();
}

int show_update(const std::string& version, const std::string& newversion, const std::string& changes) {
    auto* dialog = new update_dlg(version, newversion, changes);
    dialog->ShowModal();
    int value = dialog->GetValue();
    dialog->Destroy();
    return value;
}

// --------------------------------------------------------------- Updator

Updator::Updator(wxWindow* parent, const std::string& t, const std::string& v, long p, CheckStatus& status)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(t), wxDefaultPosition, wxSize(350, 250)),
      title(t), version(v), pid(p), status_(status) {
    ensure_message_box();
    dtimer = new wxTimer(this);
    Bind(wxEVT_TIMER, &Updator::checkstuff, this, dtimer->GetId());
    Bind(wxEVT_CLOSE_WINDOW, &Updator::close_window, this);
    dtimer->Start(300);
}

Updator::~Updator() {
    if (dtimer) {
        dtimer->Stop();
        delete dtimer;
    }
    // A transfer still running has nothing left to report to.
    if (download && !download->finished()) download->cancel();
}

void Updator::close_window(wxCloseEvent&) {
    // The progress window closed during the download: the transfer is
    // abandoned and the poll stops with the window.
    if (dtimer) dtimer->Stop();
    if (download && !download->finished()) download->cancel();
    Destroy();
}

void Updator::checkstuff(wxTimerEvent&) {
    const auto state = status_.state();
    if (state == CheckStatus::State::Pending) return;
    dtimer->Stop();
    if (state == CheckStatus::State::None) {
        Destroy();
        return;
    }
    try {
        auto answer = status_.answer();
        if (answer && should_offer(*answer, version) &&
            show_update(version, answer->version, answer->changes) == 2) {
            version = answer->version;
            runstuff();
            return;
        }
    } catch (...) {
        // Nothing is shown; the program goes on.
    }
    // Nothing more to do: the same version, or the offer declined.
    Destroy();
}

void Updator::runstuff() {
    SetName(wxString::FromUTF8("Updating " + title + " to " + version));
    update2(title, version);
}

void Updator::update2(const std::string& t, const std::string& v) {
    // The file name is ours: title and version, with a version that can
    // stand in a file name; nothing of it comes from the download's answer.
    if (usable_in_file_name(v)) download = Download::open(installer_url(t, v), installer_path(t, v));
    if (!download) {
        message_box(kMsgCannotDownload, kMsgCannotDownloadTitle);
        Destroy();
        return;
    }
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, "Downloading Update."), 0, wxALL, 5);
    progress = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                           wxDefaultValidator, "File Progress");
    platform::set_accessible_name(progress, "File Progress");
    row->Add(progress, 1, wxEXPAND | wxALL, 5);
    box->Add(row, 0, wxEXPAND);
    panel->SetSizer(box);
    progress->SetFocus();
    // Announced as a dialog over the main window, by its title and the
    // "Downloading Update." line, before the gauge.
    platform::expose_window(this, platform::WindowRole::dialog, t);
    showpanel(panel);

    download->start();
    // The timer now drives the poll of the download. (It is not replaced:
    // this may run inside its own tick.)
    Unbind(wxEVT_TIMER, &Updator::checkstuff, this, dtimer->GetId());
    Bind(wxEVT_TIMER, &Updator::download_update, this, dtimer->GetId());
    dtimer->StartOnce(300);
}

void Updator::showpanel(wxPanel* p) {
    SetAcceleratorTable(wxAcceleratorTable());
    p->Show();
    p->Fit();
    p->Layout();
    p->Refresh();
    Show();
    Fit();
    Refresh();
    Centre();
}

void Updator::download_update(wxTimerEvent&) {
    dtimer->Stop();
    const std::int64_t status = download->status();
    if (status >= 0) {
        if (auto percent = Download::percent(status, download->file_size())) progress->SetValue(*percent);
        Refresh();
        dtimer->StartOnce(100);
        return;
    }
    if (panel) {
        panel->Destroy();
        panel = nullptr;
        progress = nullptr;
    }
    // Shows the end's message; a verified installer is started and the
    // program ends here. Anything else leaves the program running.
    finish(*download);
    Destroy();
}

void check_update(const std::string& title, const std::string& version, long pid) {
    there_is_an_update().reset();
    new Updator(nullptr, title, version, pid);
    start_check_thread(title, there_is_an_update());
}

void run(const std::string& title, const std::string& version) {
    check_update(title, version, static_cast<long>(::getpid()));
}

}  // namespace core::updator
