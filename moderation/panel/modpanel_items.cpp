// The moderation item list: activation per category, the settings and post
// flair handling, the removal reasons menu and the list's own keys.
#include <wx/event.h>

#include "browse/side_dialogs.h"
#include "browse/side_logic.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "moderation/panel/modpanel_gui.h"
#include "moderation/panel/modpanel_logic.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/popup_menu.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"
// After everything that brings in the main window's parts.
#include "core/part_check.h"

using core::g;
using namespace modpanel;

namespace {

// The fallback that the templates below share when the main window has no such method. It only
// tells the user and changes neither the list nor the elements.
void not_available(const std::string& what) {
    core::show_dialog(what + " is not available in this version.", "Not available.", core::INFO_BOX);
}

// Fixed ids of the pop-up menus (the screen reader hears one menu at a time).
enum MenuId { kEditLabel = 1, kFlip, kDeleteFlair, kEditReason, kDeleteReason };

// Gives -1 when there is no list, the same value that stands for no focused row, so callers need
// one test for both. The menu handlers below read the focus through this instead of taking a row
// as an argument.
long focused(Mywin& w) { return w.messagelist ? w.messagelist->GetFocusedItem() : -1; }

// The number of elements. Elements fill the rows from 0, so in a list with an action row this is
// also that row's index: with 3 elements they sit at rows 0 to 2 and the action row at 3.
std::size_t count() { return g.messages.size(); }

void set_row(Mywin& w, long row, const std::string& text) {
    if (w.messagelist) w.messagelist->SetItemText(row, text);
}

// Row and element removed together.
void remove_at(Mywin& w, long row) {
    // Row and element share one index, so both must go or neither. The test turns away -1 (no
    // focus) and the action row, whose index equals the size and which has no element to erase.
    if (row < 0 || static_cast<std::size_t>(row) >= g.messages.size()) return;
    g.messages.erase(g.messages.begin() + row);
    if (w.messagelist) w.messagelist->DeleteItem(row);
}

// A new element and its row, just before the action row.
void insert_before_action(Mywin& w, const core::ThingPtr& e, const std::string& text) {
    if (!w.messagelist) return;
    // Taken before the push, while the size is still the action row's index. With 3 elements the
    // action row is at 3: the new element becomes number 3, its row goes in at 3, and the action
    // row moves down to 4. Taken after the push, the index would be 4 and the new row would land
    // below the action row.
    const long at = static_cast<long>(g.messages.size());
    g.messages.push_back(e);
    w.messagelist->InsertItem(at, text);
    w.Refresh();
}

// Swaps in a changed record without moving anything. Index and row stay the same, so a row outside
// the elements, such as the action row, is left alone.
void replace_at(Mywin& w, long row, const core::ThingPtr& e, const std::string& text) {
    if (row < 0 || static_cast<std::size_t>(row) >= g.messages.size()) return;
    g.messages[static_cast<std::size_t>(row)] = e;
    set_row(w, row, text);
}

// The relation name under which an invitation is sent. Whatever is not one of the two contributor
// lists falls through to the moderator invitation, so a further category that invites people needs
// its own line here.
const char* relation_of(const std::string& category) {
    if (category == "Wiki Contributors") return "wikicontributor";
    if (category == "Subreddit Contributors") return "contributor";
    return "moderator_invite";
}

// A template because the test in the if constexpr must depend on W. Only then does a missing
// banauthor make the requires expression false and drop the first branch; in an ordinary function
// the same call would stop the build. The other helpers taking W work the same way.
template <class W>
void ban_dialog(W& w, const std::string& sub) {
    if constexpr (requires { w.banauthor(std::string(), std::string()); }) {
        w.banauthor("", sub);
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        not_available("The ban dialog");
    }
}

// Here action means that the row is the action row, so a template is made; otherwise the row's own
// template is edited. A null answer from either method leaves the list as it was.
template <class W>
void user_flair_row(W& w, long row, bool action) {
    if constexpr (requires { w.new_flair(); w.edit_flair("", "", false, false); }) {
        if (action) {
            core::ThingPtr made = w.new_flair();
            if (made) insert_before_action(w, made, record_text(*made, "text"));
            return;
        }
        core::ThingPtr e = element(row);
        if (!e) return;
        // The two flags fall back to false when the record lacks them, so a record with only an id
        // and a text can still be edited.
        core::ThingPtr edited = w.edit_flair(record_text(*e, "id"), record_text(*e, "text"),
                                             e->json_bool("mod_only").value_or(false),
                                             e->json_bool("text_editable").value_or(false));
        if (edited) replace_at(w, row, edited, record_text(*edited, "text"));
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        not_available("Editing user flair templates");
    }
}

// Making a collection adds an element and a row with its title. Editing one passes the element
// itself along with its present title and description.
template <class W>
void collection_row(W& w, long row, bool action) {
    if constexpr (requires { w.new_collection(); w.edit_collection(core::ThingPtr(), "", ""); }) {
        if (action) {
            core::ThingPtr made = w.new_collection();
            if (made) insert_before_action(w, made, record_text(*made, "title"));
            return;
        }
        core::ThingPtr e = element(row);
        if (!e) return;
        // The row keeps its title until the category is loaded again.
        w.edit_collection(e, record_text(*e, "title"), record_text(*e, "description"));
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        not_available("Editing collections");
    }
}

// One method serves both cases: a null record asks for a new rule, an element asks for that rule
// to be edited. The row shows short_name, the field mod_key also uses to relabel rows after a
// move.
template <class W>
void rule_row(W& w, long row, bool action) {
    if constexpr (requires { w.make_rule(core::ThingPtr()); }) {
        if (action) {
            core::ThingPtr made = w.make_rule(nullptr);
            if (made) insert_before_action(w, made, record_text(*made, "short_name"));
            return;
        }
        core::ThingPtr e = element(row);
        if (!e) return;
        core::ThingPtr edited = w.make_rule(e);
        if (edited) replace_at(w, row, edited, record_text(*edited, "short_name"));
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        not_available("The rule editor");
    }
}

// The flag available separates two kinds of empty answer: false means that the window has no such
// dialog, while true with no value means that the dialog ran and gave no title. removal_context
// tells the user about the first and ends quietly on the second.
template <class W>
std::optional<std::string> call_newreason(W& w, bool& available) {
    if constexpr (requires { w.newreason(); }) {
        available = true;
        return w.newreason();
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        available = false;
        return std::nullopt;
    }
}

template <class W>
std::optional<std::string> call_update_reason(W& w, const core::ThingPtr& e) {
    if constexpr (requires { w.update_reason(e); }) {
        return w.update_reason(e);
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        return std::nullopt;
    }
}

// The tuple holds the label, the moderator-only flag and the text-editable flag, in that order.
// Both flags are bool, so exchanging them would still compile; post_flair_row unpacks them by
// position.
template <class W>
std::optional<std::tuple<std::string, bool, bool>> flair_values(W& w) {
    if constexpr (requires { w.new_flair_values(); }) {
        return w.new_flair_values();
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        return std::nullopt;
    }
}

}  // namespace

// ------------------------------------------------------------ activation

void Mywin::handle_mod(platform::RowEvent& event) { handle_mod(event.GetIndex()); }

// Activation of a row in the item list. The category decides the handler, and the row's place
// decides between an element and the action row. The category names are compared exactly, dots and
// case included, so they must match the names in categories().
void Mywin::handle_mod(long row) {
    if (!messagelist || row < 0) return;
    const std::string category = focused_category(*this);
    ModPanelState& st = state(*this);
    // Elements come first in the list, so a row below their count has one behind it. The row is
    // known not to be negative here, which keeps the cast from turning -1 into a huge number.
    const bool element_row = static_cast<std::size_t>(row) < count();
    const bool last_row = row == messagelist->GetItemCount() - 1;

    if (category == "Conversations.") {
        read_conversation2(row);
    } else if (category == "Removal Reasons") {
        removal_context();
    } else if (category == "Reports." || category == "Queue." || category == "Log." || category == "Edited" ||
               category == "Unmoderated" || category == "spam") {
        handle_report(row);
    } else if (category == "Bans") {
        if (element_row) {
            bandialog(element(row));
        } else {
            ban_dialog(*this, st.sub);
            // The category is loaded again whatever the dialog did, since banauthor's result is
            // not looked at here. The reload brings in a ban that was just added.
            reload_mod_view();
        }
    } else if (category == "Post Flairs.") {
        post_flair_row(row);
    } else if (category == "Settings.") {
        edit_setting(row);
    } else if (category == "Wiki Contributors" || category == "Subreddit Contributors" ||
               category == "Moderators, including invites.") {
        // The invite row must be both the last row and without an element. A list that ends in a
        // person therefore never opens the invitation, and any other row without an element is
        // dropped by the null test further down.
        if (last_row && !element_row) {
            const std::string name = core::ask("Please enter the name of someone to invite.");
            // A blank name ends the action before any request is sent.
            if (name.empty()) return;
            try {
                add_relation(session(), st.sub, name, relation_of(category));
                core::show_dialog("Invite sent!", "Great!", core::INFO_BOX);
                reload_mod_view();
            } catch (...) {
                core::send_error2(std::current_exception(),
                                  "I couldn't send the invite. did you enter the name correctly?");
            }
            return;
        }
        core::ThingPtr e = element(row);
        if (!e) return;
        const std::string name = user_name(*e);
        std::string type = category == "Wiki Contributors" ? "wikicontributor" : "contributor";
        std::string question = "Are you sure you wish to remove this person?";
        // Moderators and people still invited share this list, but leaving it takes a different
        // relation for each. The invitations are read afresh and compared by name: a match changes
        // both the relation to remove and the question asked, and without one the person counts as
        // a moderator.
        if (category == "Moderators, including invites.") {
            type = "moderator";
            try {
                for (const auto& u : invited_moderators(session(), st.sub))
                    if (u && user_name(*u) == name) {
                        type = "moderator_invite";
                        question = "Are you sure you wish to uninvite this person?";
                    }
            } catch (...) {
                // Without the invitations there is no telling which relation to remove, so nothing
                // is asked and nothing is removed.
                return;
            }
        }
        // Asked after the lookup above, because the wording depends on whether the person is a
        // moderator or only invited.
        if (!core::ask_yes_no(question, "Question.")) return;
        try {
            remove_relation(session(), st.sub, name, type);
            core::show_dialog("That's all done!", "Great!", core::INFO_BOX);
            reload_mod_view();
        } catch (...) {
            core::send_error2(std::current_exception(), "Something went wrong. How helpful is that?");
        }
    } else if (category == "user flairs") {
        // Only the row exactly at the element count is taken as the action row; rows beyond it do
        // nothing. Collections and Rules below follow the same pattern.
        if (element_row || static_cast<std::size_t>(row) == count()) user_flair_row(*this, row, !element_row);
    } else if (category == "Collections") {
        if (element_row || static_cast<std::size_t>(row) == count()) collection_row(*this, row, !element_row);
    } else if (category == "Rules") {
        if (element_row || static_cast<std::size_t>(row) == count()) rule_row(*this, row, !element_row);
    }
}

// ------------------------------------------------------------ settings

void Mywin::edit_setting(long row) {
    core::ThingPtr e = element(row);
    if (!e || !messagelist) return;
    ModPanelState& st = state(*this);
    // The element holds the value, while the key is taken from the row's text, the part before the
    // first colon. Row texts of settings must therefore keep the form "key: value".
    const std::string key = key_of_row(messagelist->GetItemText(row));
    const std::string current = e->json_field("value");
    std::string value;  // JSON text of the new value
    // Three ways lead to the new value, each ending in JSON text: a list for keys with fixed
    // choices, a yes or no question for a value that is now a boolean, and a typed answer for the
    // rest.
    const Choices choices = setting_choices(key);
    if (!choices.texts.empty()) {
        std::vector<browse::ChooserValue> ids;
        // Choices become typed values, so the answer can be turned back into the right JSON.
        // "None" becomes the empty alternative and later null, "2" under a numeric key becomes the
        // number 2, and "self" stays text and is later put in quotes.
        for (const auto& t : choices.texts) {
            if (t == "None") ids.emplace_back(std::monostate{});
            else if (choices.numbers) ids.emplace_back(static_cast<std::int64_t>(std::stoll(t)));
            else ids.emplace_back(t);
        }
        // Starts as the empty alternative, so an unset value matches the "None" choice where a key
        // offers it.
        browse::ChooserValue cur = std::monostate{};
        const ValueKind kind = value_kind(current);
        if (kind == ValueKind::Number) cur = static_cast<std::int64_t>(e->json_int("value").value_or(0));
        else if (auto s = e->json_string("value")) cur = *s;
        // A numeric list holds only numbers, so a current value that is null or text is replaced
        // by 0 to give the chooser an entry of the same type.
        if (choices.numbers && !std::holds_alternative<std::int64_t>(cur)) cur = std::int64_t{0};
        const browse::ChooserValue chosen = browse::choose_from_list(ids, cur);
        if (std::holds_alternative<std::monostate>(chosen)) value = "null";
        else if (auto* n = std::get_if<std::int64_t>(&chosen)) value = std::to_string(*n);
        else value = "\"" + std::get<std::string>(chosen) + "\"";
    } else {
        const ValueKind kind = value_kind(current);
        // The type of the present value decides how the new one is asked for, so a boolean setting
        // stays a boolean.
        if (kind == ValueKind::Boolean) {
            value = core::boolask() ? "true" : "false";
        } else {
            const std::string typed =
                core::ask("Please enter the new value for the setting " + key + ". Leave blank to clear.");
            if (kind == ValueKind::Number) {
                std::size_t used = 0;
                long long n = 0;
                try {
                    n = std::stoll(typed, &used);
                } catch (...) {
                    return;  // not a whole number: nothing is sent
                }
                // stoll stops at the first character that is no digit, so "12abc" gives 12 with
                // used at 2 while the text has 5 characters. Comparing the two refuses such input
                // instead of sending 12.
                if (used != typed.size()) return;
                // Written out again from the number and not copied from the input: "007" is no
                // valid JSON number, but 7 is.
                value = std::to_string(n);
            } else if (typed.empty()) {
                value = "null";
            } else {
                value = json_quote(typed);
            }
        }
    }
    try {
        // The request comes first. If it throws, the settings record, the element and the row all
        // keep the old value and so still agree with each other.
        update_setting(session(), st.settings, key, value);
        // What the service now holds: the next change sends it along.
        st.settings = settings_with(st.settings, key, value);
        // The element gets the new value too, because the next edit of this row reads its current
        // value and type from here.
        g.messages[static_cast<std::size_t>(row)] = record_with(*e, "value", value);
        set_row(*this, row, changed_setting_row(key, value));
        Refresh();
    } catch (...) {
        core::send_error2(std::current_exception(), "I couldn't update the setting for some reason.");
    }
}

// ------------------------------------------------------------ post flairs

void Mywin::post_flair_row(long row) {
    ModPanelState& st = state(*this);
    if (static_cast<std::size_t>(row) == count()) {
        auto values = flair_values(*this);
        if (!values) {
            not_available("The flair template dialog");
            return;
        }
        const auto& [text, mod_only, editable] = *values;
        try {
            // Sent before the list is touched, so a failure leaves no row for a flair that does
            // not exist.
            create_flair(session(), st.sub, "LINK_FLAIR", text, mod_only, editable);
            // The service answers without the record: the row stands for
            // what was typed until the category is loaded again.
            core::ThingPtr e = record_with(*make_record("flair_template", "{}"), "text", json_quote(text));
            e = record_with(*e, "mod_only", mod_only ? "true" : "false");
            e = record_with(*e, "text_editable", editable ? "true" : "false");
            insert_before_action(*this, e, text);
            core::show_dialog("Flair created! to see it, refresh the list.", "Great!", core::INFO_BOX);
        } catch (...) {
            core::send_error2(std::current_exception(), "Flair could not be created!");
        }
        return;
    }
    core::ThingPtr e = element(row);
    if (!e) return;
    // The record built above for a new flair has no id, and changing or deleting needs one. This
    // test keeps the menu away from such rows until a reload brings the full record.
    if (record_text(*e, "id").empty()) {
        // Added in this visit: the service has not named it yet.
        core::show_dialog("Refresh the list to edit this flair.", "Oops.", core::INFO_BOX);
        return;
    }
    const bool mod_only = e->json_bool("mod_only").value_or(false);
    // The flip entry names the state it would set, not the present one: a flair for moderators
    // only offers "Set as anyone can use this." A result that matches none of the three ids does
    // nothing.
    const int chosen = platform::popup_menu(
        this, {{kEditLabel, "Edit Label."},
               {kFlip, mod_only ? "Set as anyone can use this." : "Set as moderator only."},
               {kDeleteFlair, "Delete."}});
    if (chosen == kEditLabel) edit_label_of_flair();
    else if (chosen == kFlip) flip_flair();
    else if (chosen == kDeleteFlair) delete_flair();
}

// Works on the focused row. A blank label ends it, so a flair's text cannot be emptied here.
void Mywin::edit_label_of_flair() {
    const long row = focused(*this);
    core::ThingPtr e = element(row);
    if (!e) return;
    const std::string text = core::ask("Please enter the new text label for the flair.");
    if (text.empty()) return;
    try {
        // record_with returns a copy, so the element in the list keeps its old label until the
        // request has gone through. The text must pass through json_quote because record_with
        // parses its last argument as JSON.
        core::ThingPtr changed = record_with(*e, "text", json_quote(text));
        update_flair(session(), state(*this).sub, "LINK_FLAIR", *changed);
        replace_at(*this, row, changed, text);
        Refresh();
    } catch (...) {
        core::send_error2(std::current_exception(), "Something went wrong. How helpful is that?");
    }
}

// Reverses mod_only on a copy and sends that; a record without the field counts as false and
// becomes true. The row's text needs no change, since it shows only the label.
void Mywin::flip_flair() {
    const long row = focused(*this);
    core::ThingPtr e = element(row);
    if (!e) return;
    const bool now = !e->json_bool("mod_only").value_or(false);
    core::ThingPtr changed = record_with(*e, "mod_only", now ? "true" : "false");
    try {
        update_flair(session(), state(*this).sub, "LINK_FLAIR", *changed);
        // Kept only once the service has it, so the menu never offers the
        // wrong way back.
        g.messages[static_cast<std::size_t>(row)] = changed;
        Refresh();
        core::show_dialog("All done.", "Great.", core::INFO_BOX);
    } catch (...) {
        core::send_error2(std::current_exception(), "Something went wrong. How helpful is that?");
    }
}

void Mywin::delete_flair() {
    const long row = focused(*this);
    core::ThingPtr e = element(row);
    if (!e) return;
    if (!core::ask_yes_no("Are you sure you wish to delete the flair?", "Question.")) return;
    try {
        // The namespace must be written out: inside this member function the bare name would find
        // Mywin::delete_flair, which takes no arguments and hides the other one. The row goes only
        // after the request succeeds.
        modpanel::delete_flair(session(), state(*this).sub, record_text(*e, "id"));
        remove_at(*this, row);
    } catch (...) {
        core::send_error2(std::current_exception(), "Something went wrong. How helpful is that?");
    }
}

// ------------------------------------------------------------ removal reasons

void Mywin::removal_context() {
    if (!messagelist) return;
    const long row = focused(*this);
    if (row < 0) return;
    // The action row is told apart by its label, which must match the one in categories(). It has
    // no element, so the edit and delete menu must not open on it.
    if (messagelist->GetItemText(row) == "Add.") {
        bool available = false;
        std::optional<std::string> title = call_newreason(*this, available);
        if (!available) {
            not_available("The removal reason dialog");
            return;
        }
        if (!title) return;
        // The new reason has an element of its own once the list is read
        // again, so rows and elements stay in step.
        reload_mod_view();
        return;
    }
    const int chosen = platform::popup_menu(this, {{kEditReason, "Edit."}, {kDeleteReason, "Delete."}});
    if (chosen == kEditReason) editreason();
    else if (chosen == kDeleteReason) deletereason();
}

void Mywin::editreason() {
    const long row = focused(*this);
    core::ThingPtr e = element(row);
    if (!e) return;
    std::optional<std::string> title = call_update_reason(*this, e);
    if (!title) {
        not_available("The removal reason dialog");
        return;
    }
    set_row(*this, row, *title);
    Refresh();
}

void Mywin::deletereason() {
    const long row = focused(*this);
    try {
        core::ThingPtr e = element(row);
        // Thrown inside the try block so that a row without an element ends in the same message as
        // a failed request, before anything is deleted or removed.
        if (!e) throw std::out_of_range("the row stands for no removal reason");
        delete_removal_reason(session(), state(*this).sub, record_text(*e, "id"));
        remove_at(*this, row);
        Refresh();
    } catch (...) {
        core::send_error2(std::current_exception(), "I could not delete the removal reason.");
    }
}

// ------------------------------------------------------------ keys

void Mywin::movestuff(platform::RowEvent& event) {
    const bool alt = (event.GetModifiers() & wxMOD_ALT) != 0;
    // Skip passes the key on to the list's normal handling. mod_key returns true when the key is
    // used up, which keeps an Alt+arrow move from also acting as a plain arrow key.
    if (!mod_key(event.GetKeyCode(), alt)) event.Skip();
}

bool Mywin::mod_key(int key, bool alt) {
    if (!messagelist) return false;
    // Keys act on the loaded list, so its own name counts and not the focus in the category list,
    // which may already stand on another category.
    const std::string name = list_name(*this);
    ModPanelState& st = state(*this);
    const bool del = key == WXK_DELETE || key == WXK_NUMPAD_DELETE;
    const bool up = alt && (key == WXK_UP || key == WXK_NUMPAD_UP);
    const bool down = alt && (key == WXK_DOWN || key == WXK_NUMPAD_DOWN);
    const long i = focused(*this);

    if (name == "Collections" || name == "user flairs") {
        if (del) {
            if (i < 0) return false;
            const std::string action = name == "Collections" ? "New." : "Add.";
            // On the action row, or on one without an element, Delete is used up without a
            // question, as there is nothing to remove.
            if (messagelist->GetItemText(i) == action || !element(i)) return true;
            const bool coll = name == "Collections";
            if (!core::ask_yes_no(coll ? "Are you sure you wish to delete this collection?"
                                       : "Are you sure you wish to delete this flair?",
                                  "Confirmation."))
                return false;
            try {
                core::ThingPtr e = element(i);
                // Collections are named by collection_id and flairs by id. The row is removed only
                // if the request did not throw.
                if (coll) delete_collection(session(), record_text(*e, "collection_id"));
                else modpanel::delete_flair(session(), st.sub, record_text(*e, "id"));
                remove_at(*this, focused(*this));
            } catch (...) {
                core::send_error2(std::current_exception(), coll ? "an error occurred while deleting your collection."
                                                                 : "an error occurred while deleting your flair.");
            }
            return false;
        }
        if (name == "Collections") return false;
    }
    // Only these three lists have an order that can be changed here. In other lists the arrows,
    // with or without Alt, go back to the list itself.
    if (name != "user flairs" && name != "Post Flairs." && name != "Rules") return false;
    if (!up && !down) return false;
    if (i < 0) return false;
    if (up && i == 0) {
        core::show_dialog("You can't move any further up.", "Aw, snap.", core::INFO_BOX);
        return true;
    }
    // Also protects the next test: past this point there is at least one element, so count() - 1
    // cannot wrap around.
    if (static_cast<std::size_t>(i) >= count()) return true;  // the action row: nothing moves
    // The last element stays above the action row. With 4 elements, moving row 3 down would
    // exchange it with row 4, which has no element.
    if (down && static_cast<std::size_t>(i) == count() - 1) {
        core::show_dialog("You can't move any further down.", "Aw, snap.", core::INFO_BOX);
        return true;
    }
    const long j = up ? i - 1 : i + 1;
    const char* field = name == "Rules" ? "short_name" : "text";
    // Exchanges two elements, then writes both rows again from the elements, so that text and
    // element cannot drift apart. Running it twice restores the start, and the error path below
    // relies on that.
    auto swap_rows = [&] {
        swap_at(g.messages, i, j);
        set_row(*this, i, record_text(*g.messages[static_cast<std::size_t>(i)], field));
        set_row(*this, j, record_text(*g.messages[static_cast<std::size_t>(j)], field));
    };
    // Done before the request because the order sent is read from g.messages. With A, B, C and
    // Alt+Up on B, the list becomes B, A, C and that order is sent; if the call throws, the second
    // swap brings back A, B, C.
    swap_rows();
    try {
        // The order sent is the order shown, built from the elements.
        if (name == "Rules") modpanel::rule_order(session(), st.sub, g.messages);
        else flair_order(session(), st.sub, name == "user flairs" ? "USER_FLAIR" : "LINK_FLAIR", g.messages);
    } catch (...) {
        swap_rows();  // Reddit kept the old order: so does the list
        core::send_error2(std::current_exception(), "I couldn't move that item.");
    }
    return true;
}
