// Spell checking on a text field, and the formatting menu of a multi-line
// field. A prompt or an editor calls attach_spelling() once on its field:
//   - F7 runs the spell-check pass over the whole text (one suggestion
//     dialog per distinct unknown word, then "Great!" with the count);
//   - with g.spc on, a blank or Enter first checks the last word of the text
//     and plays the pack's "badword" sound when it is unknown;
//   - with `menu`, the context-menu key or a right click opens the menu
//     "Suggestions..." (for an unknown word at the caret), "Heading Level 1."
//     to "Heading Level 6.", "Link." and "Block Quote.".
// Other keys go on to the field (and to other key handlers) untouched.
#pragma once

#include <string>

class wxKeyEvent;
class wxTextCtrl;

namespace core {

void attach_spelling(wxTextCtrl* field, bool menu);

// The single steps, for a field whose key handler wants to forward by itself.
// True when the key was taken (F7); otherwise the key must go on (Skip).
bool spelling_key(wxTextCtrl* field, const wxKeyEvent& event);
void spell_check_pass(wxTextCtrl* field);
void formatting_menu(wxTextCtrl* field);

// Fixed ids of the menu's entries.
enum SpellMenuId : int {
    kIdSuggestions = 7101,
    kIdHeading1 = 7111,  // up to kIdHeading1 + 5 for level 6
    kIdLink = 7121,
    kIdBlockQuote = 7122,
};
// Runs one menu command on the field; `word` is the word at the caret when
// the menu opened.
void formatting_command(wxTextCtrl* field, int id, const std::string& word);

}  // namespace core
