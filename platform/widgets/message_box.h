// The program's one message box: the toolkit's own box, exposed to the screen
// reader as an alert whose name is the title and whose description is the
// message. A plain top-level window is read by its title alone, and GTK's
// native box replaces the title with "Information" or "Question"; the title
// here often carries half of what is said ("Yay!", "Uh oh!").
#pragma once

#include <string>

#include <wx/generic/msgdlgg.h>

namespace platform {

class MessageBoxDialog : public wxGenericMessageDialog {
public:
    // style: the toolkit's box flags (wxOK, wxYES_NO, wxCANCEL, the icons,
    // wxNO_DEFAULT); a style without buttons gets OK.
    MessageBoxDialog(wxWindow* parent, const wxString& message, const wxString& title, long style);

protected:
    // The toolkit makes the window only when the box is shown; this is
    // called once it exists and before it appears, so the screen reader
    // meets the box already in its accessible form.
    void AddMessageDialogDetails(wxSizer* sizer) override;
};

// Shows one modal box (GUI thread only) and returns the id of the button
// pressed: wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL. Escape on a Yes/No
// question without Cancel answers wxID_NO.
int show_message_box(const std::string& message, const std::string& title, long style,
                     wxWindow* parent = nullptr);

}  // namespace platform
