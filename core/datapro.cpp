/*
 * Asks a yes-or-no consent question in a dialog and keeps the answer in the shared flag g.log_ok.
 * run_datapro builds the dialog, blocks in ShowModal and ignores its return code, since the button
 * handlers put the answer in the flag. g.log_asked, which reports_allowed() needs as well, is not
 * set here.
 */
#include "core/datapro.h"

#include "core/wxg.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace core {

const char* const kConsentTitle = "Quick piece of admin.";
const char* const kConsentMessage =
    "Quelmo For Reddit is programmed with the ability to catch the reason why a post or comment did "
    "not go through. this information is then sent to the Brennor Tech server where it is logged so "
    "that the program can be improved. However this data may contain some information about you. It "
    "will not include your password or any information that could be used to access your account, "
    "but could include the content of what you wrote for that post or comment. As such, Quelmo is "
    "asking for your permission to collect this information. You can change this later in settings "
    "if you change your mind.";

datapro::datapro(wxWindow* parent, const wxString& title, const wxString& message)
    : wxDialog(parent, wxID_ANY, wxString()) {
    // A read-only field, unlike a label, can take the focus and be read with the caret; -1 leaves
    // the height to wxWidgets.
    t1 = new wxTextCtrl(this, wxID_ANY, message, wxDefaultPosition, wxSize(500, -1),
                        wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(t1, title.utf8_string());
    // The title bar stays empty, so the title is what the dialog is heard by.
    platform::expose_window(this, platform::WindowRole::dialog, title.utf8_string());
    allow_button = new wxButton(
        this, wxID_ANY,
        "Allow Quelmo For Reddit to report errors to our server for program improvement.");
    disallow_button = new wxButton(
        this, wxID_ANY,
        "Do not allow Quelmo For Reddit to report errors to our server for program improvement.");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(t1, 0, wxEXPAND | wxALL, 5);
    column->Add(allow_button, 0, wxEXPAND | wxALL, 5);
    column->Add(disallow_button, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    allow_button->Bind(wxEVT_BUTTON, &datapro::allow, this);
    disallow_button->Bind(wxEVT_BUTTON, &datapro::disallow, this);
    // Escape means "do not allow", not a plain cancel.
    Bind(wxEVT_CHAR_HOOK, &datapro::on_char_hook, this);
    // Starts on the text, so the question is heard before its buttons.
    t1->SetFocus();
}

// The hook sees a key before the focused control does. Keys other than a plain Escape must be
// skipped on, or Tab and Enter would stop working.
void datapro::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        wxCommandEvent unused;
        disallow(unused);
        return;
    }
    event.Skip();
}

void datapro::allow(wxCommandEvent&) {
    g.log_ok = true;
    // EndModal is only valid while ShowModal runs; a dialog shown with Show() is closed instead.
    if (IsModal()) EndModal(wxID_OK); else Close();
}

void datapro::disallow(wxCommandEvent&) {
    g.log_ok = false;
    if (IsModal()) EndModal(wxID_CANCEL); else Close();
}

void run_datapro(wxWindow* parent, const wxString& title, const wxString& message) {
    auto* dialog = new datapro(parent, title, message);
    dialog->ShowModal();
    // wxWidgets windows are deleted through Destroy, not delete, and only once ShowModal has
    // returned.
    dialog->Destroy();
}

}  // namespace core
