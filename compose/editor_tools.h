// The spell check and markdown menu of an editor's multi-line text field,
// one class for the comment, message and post editors (the text prompt has
// the same tools from core/spell_menu.h, whose steps this shares):
//   - F7: the spell-check pass over the whole text, then "Great!" with the
//     count of corrections; the key goes no further;
//   - with "Enable spell checking as you type." on, Space or Return first
//     checks the last word of the text and plays the pack's "badword" sound
//     when it is unknown;
//   - every key but F7 then goes on: to the field, or to the editor's own
//     step first (the post editor refreshes its statistics);
//   - the context-menu key, Shift+F10 or a right click: "Suggestions..." for
//     an unknown word at the caret, "Heading Level 1." to "Heading Level 6.",
//     "Link." and "Block Quote.".
#pragma once

#include <functional>

class wxContextMenuEvent;
class wxKeyEvent;
class wxTextCtrl;

namespace compose {

class EditorTools {
public:
    // What an editor does with a key after the check while typing; it calls
    // Skip() on the event to pass the key on to the field.
    using AfterKey = std::function<void(wxKeyEvent& event)>;

    // Binds the tools to the field; they live as long as the field's dialog.
    explicit EditorTools(wxTextCtrl* field, AfterKey after_key = {});
    EditorTools(const EditorTools&) = delete;
    EditorTools& operator=(const EditorTools&) = delete;

    void spellcheck(wxKeyEvent& event);
    void contextmenu(wxContextMenuEvent& event);

    wxTextCtrl* field() const { return field_; }

private:
    wxTextCtrl* field_;
    AfterKey after_key_;
};

}  // namespace compose
