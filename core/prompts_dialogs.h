// The two small modal prompts as dialog classes: the text prompt `mkm` and
// the enable/disable prompt `mkm2`. Their openers `ask` and `boolask` are in
// core/prompts.h, which callers include; this header is for the openers and
// for the tests that drive the dialogs.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <optional>

class wxButton;
class wxKeyEvent;
class wxTextCtrl;

namespace core {

// The text prompt: a question, a single- or multi-line field, an optional
// read-only box with a text for reference, OK and Cancel.
class mkm : public wxDialog {
public:
    mkm(wxWindow* parent, const wxString& title, const wxString& caption, bool new_lines = false,
        const wxString& default_value = wxString(),
        const std::optional<wxString>& original = std::nullopt,
        long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // The field's current text, exactly as it stands.
    wxString GetValue() const;

    wxTextCtrl* input = nullptr;     // the input field
    wxTextCtrl* body = nullptr;      // the same field under the name the spell check uses
    wxTextCtrl* original_box = nullptr;  // "Original content.", when a text was given

private:
    // Key-down on the field. Spell checking while typing (and F7) joins in
    // here; until then every key goes on to the field untouched.
    void spellcheck(wxKeyEvent& event);
};

// Spell checking of the prompt's field (F7, the check while typing, and the
// formatting menu of the multi-line field) attaches here: the hook runs at
// the end of each text prompt's construction and may bind the field's
// key-down and context-menu events. Without one, keys go to the field
// untouched and the toolkit's own edit menu is shown.
using PromptFieldHook = std::function<void(mkm& dialog, bool new_lines)>;
void set_prompt_field_hook(PromptFieldHook hook);

// The enable/disable prompt: "Enable." or "Disable".
class mkm2 : public wxDialog {
public:
    mkm2();
    bool GetValue() const { return value; }
    void enable(wxCommandEvent& event);
    void disable(wxCommandEvent& event);

    wxButton* enable_button = nullptr;
    wxButton* disable_button = nullptr;

private:
    bool value = false;
};

}  // namespace core
