/*
 * Connects a wx text control to the functions of core::spelling, which know nothing of wx. Text
 * changes take one path: the field's value is read as UTF-8, a complete new text is computed, and
 * SetValue writes it back, after which the caret must be set again. Key and context-menu events
 * enter through attach_spelling. The word under the caret is read before the popup opens and
 * passed to the command together with the chosen id.
 */
#include "core/spell_menu.h"

#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "core/correction_dlg.h"
#include "core/prompts.h"
#include "core/spelling.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/widgets/popup_menu.h"

namespace core {

namespace sp = spelling;

namespace {

std::string text_of(wxTextCtrl* field) { return field->GetValue().utf8_string(); }

// Puts a new text into the field and the caret at a code-point index
// (positions in a GTK text field count code points).
void put_text(wxTextCtrl* field, const std::string& text, std::size_t caret) {
    field->SetValue(wxString::FromUTF8(text));
    // SetValue comes first, since the limit is the last position of the new text; a correction can
    // make it shorter than the saved caret.
    field->SetInsertionPoint(static_cast<long>(std::min<std::size_t>(caret, field->GetLastPosition())));
}

void redraw(wxTextCtrl* field) {
    if (wxWindow* top = wxGetTopLevelParent(field)) top->Refresh();
}

std::size_t caret_of(wxTextCtrl* field) {
    long p = field->GetInsertionPoint();
    return p < 0 ? 0 : static_cast<std::size_t>(p);
}

void insert(wxTextCtrl* field, const std::string& markup) {
    auto edit = sp::insert_at(text_of(field), caret_of(field), markup);
    put_text(field, edit.text, edit.caret);
    redraw(field);
}

std::string word_at_caret(wxTextCtrl* field) {
    long column = 0, line = 0;
    // A position the field cannot map to a line gives an empty word, which is_unknown treats as
    // known, so the menu opens without the suggestions entry.
    if (!field->PositionToXY(field->GetInsertionPoint(), &column, &line)) return {};
    return sp::word_at(field->GetLineText(line).utf8_string(), static_cast<std::size_t>(std::max(0L, column)));
}

}  // namespace

bool spelling_key(wxTextCtrl* field, const wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_F7) {
        spell_check_pass(field);
        return true;
    }
    // The check runs before the blank or the line break reaches the text.
    if (g.spc && (key == WXK_SPACE || key == WXK_RETURN)) sp::check_while_typing(text_of(field));
    // Space and Return are reported as not taken even after a check, otherwise attach_spelling
    // would not skip the event and the character would be lost.
    return false;
}

void spell_check_pass(wxTextCtrl* field) {
    const std::size_t caret = caret_of(field);
    const std::string before = text_of(field);
    sp::PassResult result = sp::spell_pass(before, [](const std::string& w) { return correction(w); });
    // An unchanged text is not written back, because SetValue would still send a text event to
    // listeners.
    if (result.text != before) field->SetValue(wxString::FromUTF8(result.text));
    show_dialog(sp::pass_message(result.corrections), "Great!", INFO_BOX);
    redraw(field);
    // The caret goes back to the same index, within the text as it now is.
    field->SetInsertionPoint(static_cast<long>(std::min<std::size_t>(caret, field->GetLastPosition())));
}

void formatting_command(wxTextCtrl* field, int id, const std::string& word) {
    if (id == kIdSuggestions) {
        const std::size_t caret = caret_of(field);
        std::string answer = correction(word);
        if (answer == word) return;
        std::string text = text_of(field);
        if (sp::replace_whole_word(text, word, answer) == 0) return;
        put_text(field, text, caret);
        redraw(field);
        return;
    }
    // The six ids map to levels 1 to 6: 7113 gives "Heading Level 3." and inserts "### ".
    // markup_for has a value for each of these labels, which is why the optional is dereferenced
    // unchecked.
    if (id >= kIdHeading1 && id < kIdHeading1 + 6) {
        insert(field, *sp::markup_for("Heading Level " + std::to_string(id - kIdHeading1 + 1) + "."));
        return;
    }
    if (id == kIdBlockQuote) {
        insert(field, *sp::markup_for(sp::kQuoteItem));
        return;
    }
    if (id == kIdLink) {
        // The destination is asked for first, yet link_markup takes the text first; keep the
        // arguments in that order.
        std::string destination = ask(sp::kLinkDestinationQuestion);
        std::string text = ask(sp::kLinkTextQuestion);
        insert(field, sp::link_markup(text, destination));
    }
}

void formatting_menu(wxTextCtrl* field) {
    const std::string word = word_at_caret(field);
    const bool unknown = sp::is_unknown(word);
    std::vector<platform::MenuEntry> entries;
    const auto labels = sp::menu_labels(unknown);
    int heading = kIdHeading1;
    for (const auto& label : labels) {
        // Labels other than the three named ones take heading ids in list order, so menu_labels
        // must keep its headings ascending, or an entry would insert another level's markup.
        int id = label == sp::kSuggestions ? kIdSuggestions
                 : label == sp::kLinkItem  ? kIdLink
                 : label == sp::kQuoteItem ? kIdBlockQuote
                                           : heading++;
        entries.push_back({id, label, true});
    }
    const int chosen = platform::popup_menu(field, entries);
    if (chosen == platform::kMenuNone) return;
    formatting_command(field, chosen, word);
}

void attach_spelling(wxTextCtrl* field, bool menu) {
    field->Bind(wxEVT_KEY_DOWN, [field](wxKeyEvent& e) {
        if (!spelling_key(field, e)) e.Skip();
    });
    if (menu) {
        // The field's own edit menu gives way to the formatting menu.
        field->Bind(wxEVT_CONTEXT_MENU, [field](wxContextMenuEvent&) { formatting_menu(field); });
    }
}

}  // namespace core
