#include "compose/editor_tools.h"

#include <wx/event.h>
#include <wx/textctrl.h>

#include "core/spell_menu.h"

namespace compose {

EditorTools::EditorTools(wxTextCtrl* field, AfterKey after_key) : field_(field), after_key_(std::move(after_key)) {
    field_->Bind(wxEVT_KEY_DOWN, &EditorTools::spellcheck, this);
    // The field's own edit menu gives way to the formatting menu.
    field_->Bind(wxEVT_CONTEXT_MENU, &EditorTools::contextmenu, this);
}

void EditorTools::spellcheck(wxKeyEvent& event) {
    if (core::spelling_key(field_, event)) return;  // F7: the pass ran
    if (after_key_) {
        after_key_(event);
    } else {
        event.Skip();
    }
}

void EditorTools::contextmenu(wxContextMenuEvent&) { core::formatting_menu(field_); }

}  // namespace compose
