// The consent dialog that asks once per account whether error reports may
// be sent to the maker's server.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxKeyEvent;
class wxTextCtrl;

namespace core {

// The title (the dialog's and the text field's accessible name) and the text
// that signing in shows.
extern const char* const kConsentTitle;
extern const char* const kConsentMessage;

class datapro : public wxDialog {
public:
    // The dialog has no caption of its own: `title` names the dialog and its
    // text field for the screen reader.
    datapro(wxWindow* parent, const wxString& title, const wxString& message);

    void allow(wxCommandEvent& event);     // reports on, close
    void disallow(wxCommandEvent& event);  // reports off, close (also Escape)

    wxTextCtrl* t1 = nullptr;
    wxButton* allow_button = nullptr;
    wxButton* disallow_button = nullptr;

private:
    void on_char_hook(wxKeyEvent& event);
};

// Shows the consent dialog modally and destroys it. Its only effect is the
// value of g.log_ok; closing it from the title bar leaves that unchanged.
void run_datapro(wxWindow* parent, const wxString& title, const wxString& message);

}  // namespace core
