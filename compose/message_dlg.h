// The message editor "New Message." and its redditor search. new_message
// (compose/editors.h) opens the editor; this header is for the opener and
// the tests that drive the dialogs.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <optional>
#include <string>

#include "compose/editor_logic.h"
#include "compose/editor_tools.h"
#include "compose/editors.h"

class wxButton;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;
namespace platform { class AccessibleList; class RowEvent; }

namespace compose {

class message_dlg : public wxDialog {
public:
    // `func`: what sends the message (null: as the signed-in user);
    // `author`: the recipient the field starts with.
    message_dlg(wxWindow* parent, SendMessage func, const std::string& author = "");

    void search();  // "Search for Redditor."
    void send();    // "Send."
    void end();     // "Cancel." and Escape

    // How the last send went; nullopt before the first.
    std::optional<SendResult> last_send() const { return last_send_; }

    wxStaticText* label = nullptr;
    wxTextCtrl* recip = nullptr;
    wxButton* search_button = nullptr;
    wxTextCtrl* subject = nullptr;
    wxTextCtrl* body = nullptr;
    wxButton* send_button = nullptr;
    wxButton* cancel_button = nullptr;

private:
    SendMessage func_;
    std::unique_ptr<EditorTools> tools_;
    std::optional<SendResult> last_send_;
};

// The redditor search: a search field (Enter searches), the list "Search
// results." and "Cancel.".
class find_redditor : public wxDialog {
public:
    explicit find_redditor(wxWindow* parent = nullptr);

    void search();                        // Enter in the search field
    void endit2(platform::RowEvent& e);   // a row activated
    void endit();                         // "Cancel." and Escape

    // The chosen name; the empty text after "Cancel." or Escape; nullopt
    // while open and when closed through the title bar.
    const std::optional<std::string>& GetValue() const { return value; }

    wxTextCtrl* recip = nullptr;
    platform::AccessibleList* bmenu = nullptr;
    wxButton* cancel_button = nullptr;

private:
    std::optional<std::string> value;
};

}  // namespace compose
