// The text viewer dialog: one long markdown text in a read-only field for
// reading with a screen reader, with the quick-navigation keys and the link
// menu of the read-only views, and a "Close." button.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;
class wxButton;

namespace text {

class datapro2 : public wxDialog {
public:
    // `title` becomes the field's and the dialog's accessible name (the
    // dialog keeps an empty title bar); `message` is the markdown text shown, converted in the reading
    // mode g.mode.
    datapro2(wxWindow* parent, const std::string& title, const std::string& message);

    // Ends the modal loop with the cancel result.
    void disallow(wxCommandEvent& evt);

    wxTextCtrl* t1 = nullptr;
    wxButton* close = nullptr;
    int escape_id = 0;
};

// Shows the dialog modally and destroys it.
void show_text_viewer(wxWindow* parent, const std::string& title, const std::string& message);

}  // namespace text
