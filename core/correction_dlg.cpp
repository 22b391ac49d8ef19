/*
 * Asks the user what to put in place of a misspelt word and returns the text to use. correction is
 * the way in: it runs a modal correction_dlg, whose handlers set or clear result and then end the
 * dialog through finish. No choice means that the word comes back unchanged. A hook, once set,
 * answers instead of the dialog.
 */
#include "core/correction_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/spelling.h"
#include "platform/spell.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"

namespace core {

namespace {

// The static is built on first use, so the hook can be set even while other files' globals are
// still being initialised.
std::function<std::string(const std::string&)>& hook() {
    static std::function<std::string(const std::string&)> h;
    return h;
}

// "  a b " gives "a b": the first kept character is at 2, the last at 4, so three are taken. Text
// of blanks alone returns early, as there is no such position.
std::string trim_blanks(const std::string& s) {
    const char* blanks = " \t\r\n\v\f";
    auto b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

}  // namespace

correction_dlg::correction_dlg(const std::string& w)
    : wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      word(w) {
    recip = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(word), wxDefaultPosition, wxDefaultSize,
                           wxTE_READONLY);
    platform::set_accessible_name(recip, "Word to be corrected.");
    bmenu = new platform::AccessibleList(this, "Suggestions.");
    add_button = new wxButton(this, wxID_ANY, "Add word to dictionary.");
    nothing_button = new wxButton(this, wxID_ANY, "Do nothing.");

    std::vector<std::string> candidates;
    // Without a spell checker the list simply stays empty; the word can still be added or left
    // alone.
    if (auto checker = spellchecker()) candidates = checker->suggest(word);
    for (const auto& c : spelling::sort_candidates(std::move(candidates))) bmenu->Append(c);
    // With the first row focused, Enter takes the first suggestion at once.
    if (bmenu->GetItemCount() > 0) bmenu->Focus(0);

    // The list takes the room; the word and the buttons keep their height.
    bmenu->SetMinSize(wxSize(300, 200));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(recip, 0, wxEXPAND | wxALL, 5);
    column->Add(bmenu, 1, wxEXPAND | wxALL, 5);
    column->Add(add_button, 0, wxEXPAND | wxALL, 5);
    column->Add(nothing_button, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);

    bmenu->Bind(platform::EVT_ROW_ACTIVATED, &correction_dlg::endit2, this);
    add_button->Bind(wxEVT_BUTTON, &correction_dlg::addword, this);
    nothing_button->Bind(wxEVT_BUTTON, &correction_dlg::endit, this);
    // Escape leaves without a choice, like "Do nothing."; so does the close box.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
            wxCommandEvent none;
            endit(none);
            return;
        }
        // Other keys must be skipped, or the list and buttons would never receive them.
        e.Skip();
    });
    // Turns off wxWidgets' own Escape handling, leaving the key to the hook above.
    SetEscapeId(wxID_NONE);
    bmenu->SetFocus();
    // It has no title; announced as a dialog, then the list of suggestions.
    platform::expose_window(this, platform::WindowRole::dialog, {});
}

void correction_dlg::finish() {
    // EndModal is valid only while ShowModal is running.
    if (IsModal()) EndModal(1);
}

void correction_dlg::endit2(platform::RowEvent&) {
    long row = bmenu->GetFocusedItem();
    if (row < 0) return;  // nothing to take
    result = bmenu->GetItemText(row);
    finish();
}

void correction_dlg::endit(wxCommandEvent&) {
    result.reset();
    finish();
}

void correction_dlg::addword(wxCommandEvent&) {
    // The word itself was right, so it is learnt and no replacement is set.
    add_to_dictionary(word);
    result.reset();
    finish();
}

// A blank word and the hook's answer are returned untrimmed; only a choice from the dialog is
// trimmed.
std::string correction(const std::string& word) {
    if (trim_blanks(word).empty()) return word;
    if (hook()) return hook()(word);
    auto* dialog = new correction_dlg(word);
    dialog->ShowModal();
    // Copied out before Destroy, after which the dialog must not be used.
    std::optional<std::string> value = dialog->GetValue();
    dialog->Destroy();
    if (!value) return word;
    return trim_blanks(*value);
}

void set_correction_hook(std::function<std::string(const std::string&)> h) { hook() = std::move(h); }

}  // namespace core
