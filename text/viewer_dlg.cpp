#include "text/viewer_dlg.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/wxg.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"
#include "text/markdown.h"
#include "text/navigation_gui.h"

namespace text {

datapro2::datapro2(wxWindow* parent, const std::string& title, const std::string& message)
    : wxDialog(parent, wxID_ANY, wxString()) {
    auto* pane = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    t1 = new wxTextCtrl(pane, wxID_ANY, wxString(), wxDefaultPosition, wxSize(900, 900),
                        wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(t1, title);
    // The title bar stays empty, so the title is what the dialog is heard by.
    platform::expose_window(this, platform::WindowRole::dialog, title);
    sizer->Add(t1, 1, wxEXPAND);

    // The viewer's text is converted markdown: it has no element list, so the
    // keys find nothing in it and its menu holds only link items where there
    // are none; Enter and the menu never act on another view's text.
    ReadOnlyView& view = ReadOnlyView::bind(t1);
    view.actions().post_body = false;
    view.show_plain(parse_markdown(message, core::g.mode));

    close = new wxButton(pane, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, &datapro2::disallow, this);
    sizer->Add(close, 0);

    pane->SetSizer(sizer);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(pane, 1, wxEXPAND);
    SetSizerAndFit(outer);

    t1->SetFocus();

    escape_id = wxWindow::NewControlId();
    Bind(wxEVT_MENU, &datapro2::disallow, this, escape_id);
    wxAcceleratorEntry entries[1];
    entries[0].Set(wxACCEL_NORMAL, WXK_ESCAPE, escape_id);
    SetAcceleratorTable(wxAcceleratorTable(1, entries));
}

void datapro2::disallow(wxCommandEvent&) {
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Close();
}

void show_text_viewer(wxWindow* parent, const std::string& title, const std::string& message) {
    auto* dlg = new datapro2(parent, title, message);
    dlg->ShowModal();
    dlg->Destroy();
}

}  // namespace text
