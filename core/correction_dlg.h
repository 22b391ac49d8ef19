// The spelling-suggestion dialog: one word the checker does not know, its
// candidate corrections, "Add word to dictionary." and "Do nothing.".
// correction(word) is what the text fields and editors call.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <optional>
#include <string>

class wxButton;
class wxCommandEvent;
class wxTextCtrl;
namespace platform { class AccessibleList; class RowEvent; }

namespace core {

class correction_dlg : public wxDialog {
public:
    explicit correction_dlg(const std::string& word);

    // The chosen candidate; nullopt when none was taken.
    const std::optional<std::string>& GetValue() const { return result; }

    void endit2(platform::RowEvent& event);  // a row activated
    void endit(wxCommandEvent& event);       // "Do nothing." and Escape
    void addword(wxCommandEvent& event);     // "Add word to dictionary."

    wxTextCtrl* recip = nullptr;
    platform::AccessibleList* bmenu = nullptr;
    wxButton* add_button = nullptr;
    wxButton* nothing_button = nullptr;
    std::string word;

private:
    void finish();
    std::optional<std::string> result;
};

// The replacement for one word: the chosen candidate with blanks trimmed,
// or the word itself when none was chosen. A blank word comes back at once.
// GUI thread only; modal.
std::string correction(const std::string& word);

// Tests of other editors answer for the dialog; an empty function shows it
// again.
void set_correction_hook(std::function<std::string(const std::string& word)> hook);

}  // namespace core
