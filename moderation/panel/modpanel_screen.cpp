// The moderation panel: opening it over the post list, its two lists, the
// category loads, "New Conversation." and "Close.".
#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "browse/source.h"
#include "core/errors_report.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "moderation/panel/modpanel_gui.h"
#include "moderation/panel/modpanel_logic.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"

#if defined(QUELMO_COMPOSE) && __has_include("compose/editors.h")
#include "compose/editor_logic.h"
#include "compose/editors.h"
// Needs both the build flag and the header on the include path. new_conversation and new_message
// test this macro, so a build without the editors still compiles and shows a notice instead.
#define QUELMO_MODPANEL_COMPOSE 1
#endif

using core::g;

namespace modpanel {

// The pointer form of any_cast gives null instead of throwing, so an empty g.reddit, one of
// another type and a null session all end in the same runtime_error. Call it inside a try block,
// as mod_inbox and change_mod_view do, so that being signed out is reported like a failed request.
SessionPtr session() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (!s || !*s) throw std::runtime_error("no one is signed in");
    return *s;
}

// Made on first use and owned by the window. The reference stays good while w.mod_state keeps the
// same object, which is why mod_inbox assigns a fresh value into it rather than replacing the
// pointer.
ModPanelState& state(Mywin& w) {
    if (!w.mod_state) w.mod_state = std::make_shared<ModPanelState>();
    return *w.mod_state;
}

// List rows and g.messages share their indexes. The action row that change_mod_view may append has
// no element: with 3 elements it is row 3, which is past the end and gives null. Callers must
// expect null for it.
core::ThingPtr element(long row) {
    if (row < 0 || static_cast<std::size_t>(row) >= g.messages.size()) return nullptr;
    return g.messages[static_cast<std::size_t>(row)];
}

// Falls back to the selected row when no row has the focus, and gives an empty name when there is
// neither or the list is gone.
std::string focused_category(Mywin& w) {
    if (!w.cats) return {};
    long row = w.cats->GetFocusedItem();
    if (row < 0) row = w.cats->GetFirstSelected();
    return row < 0 ? std::string() : w.cats->GetItemText(row);
}

// change_mod_view writes the category into the column title, so the title tells which category the
// rows on show belong to.
std::string list_name(Mywin& w) { return w.messagelist ? w.messagelist->GetColumnTitle() : std::string(); }

// An out-of-range row is ignored, so asking for row 0 of an empty list is harmless.
void focus_row(platform::AccessibleList* list, long row) {
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    list->Focus(row);
    list->Select(row);
    list->EnsureVisible(row);
}

ScreenPanel* make_panel(Mywin& w, const std::string& help) {
    auto* p = new ScreenPanel(&w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    p->SetBackgroundColour(*wxWHITE);
    p->help = help;
    return p;
}

namespace {

// g.subr is a std::any that may hold a browse source or a plain name. A source without a subreddit
// name falls back to its display name; any other content gives an empty string.
std::string panel_subreddit() {
    if (auto* src = std::any_cast<browse::SourcePtr>(&g.subr); src && *src) {
        if (!(*src)->subreddit_name().empty()) return (*src)->subreddit_name();
        return (*src)->display_name();
    }
    if (auto* name = std::any_cast<std::string>(&g.subr)) return *name;
    return {};
}

// The text of one element's row in a category; throws when it cannot be built.
std::string row_text(const std::string& category, const reddit::Thing& e, const SessionPtr& s) {
    if (category == "Conversations.") return record_text(e, "subject");
    if (category == "Queue." || category == "Reports." || category == "spam" || category == "Edited" ||
        category == "Unmoderated")
        return item_row(e, [&s](const reddit::Comment& c) { return post_title_of(s, c); });
    if (category == "Log.") return log_row(e);
    if (category == "Bans") {
        // A Redditor carries the ban date as a field; any other record is read from its JSON, with
        // 0 standing for a missing date.
        auto* r = dynamic_cast<const reddit::Redditor*>(&e);
        const double date = r ? r->date : e.json_number("date").value_or(0);
        return ban_row(user_name(e), date, days_left(e));
    }
    if (category == "Moderators, including invites." || category == "Subreddit Contributors" ||
        category == "Wiki Contributors")
        return user_name(e);
    if (category == "Rules") return record_text(e, "short_name");
    if (category == "Collections" || category == "Removal Reasons") return record_text(e, "title");
    if (category == "user flairs" || category == "Post Flairs.") return record_text(e, "text");
    if (category == "Settings.") {
        Setting st{record_text(e, "key"), e.json_field("value")};
        return setting_row(st);
    }
    // A category not handled above yields an empty row text, not an exception.
    return {};
}

// The post list the panel was opened from, when the build has it.
template <class W>
void hide_post_list(W& w) {
    // The requires test works only because W is a template parameter: for a window class without
    // these members the branch is dropped, whereas in an ordinary function the missing name would
    // not compile.
    if constexpr (requires { w.subredditpanel->Hide(); }) {
        if (w.subredditpanel) w.subredditpanel->Hide();
    }
}
template <class W>
void show_post_list(W& w) {
    if constexpr (requires { w.subredditpanel; w.creddit->SetFocus(); }) {
        if (w.subredditpanel) {
            w.showpanel(w.subredditpanel);
            if (w.creddit) w.creddit->SetFocus();
        }
    }
}

}  // namespace
}  // namespace modpanel

using namespace modpanel;

void Mywin::mod_inbox(wxCommandEvent&) { mod_inbox(); }

// Loads the conversations first, then builds the screen around whatever came back. A failed fetch
// is reported and the panel still opens, with an empty item list, so the other categories stay
// reachable.
void Mywin::mod_inbox() {
    ModPanelState& st = state(*this);
    // Clears what an earlier opening left behind, such as the kept settings record, before the new
    // subreddit is stored.
    st = ModPanelState{};
    st.sub = panel_subreddit();
    g.messages.clear();
    try {
        g.messages = fetch_category(session(), st.sub, "Conversations.");
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while fetching your Moderator Conversations.");
        g.messages.clear();
    }
    // The post list stays alive, hidden, with its rows.
    hide_post_list(*this);
    if (modpanel) retire_screen(*this, modpanel);

    ScreenPanel* p = make_panel(*this, kHelp);
    modpanel = p;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    row->Add(new wxStaticText(p, wxID_ANY, "Categories."), 0, flags, 5);
    cats = new platform::AccessibleList(p, "Categories.", wxID_ANY, wxDefaultPosition, wxSize(250, 400));
    cats->SetAccessibleName("Screen Selection.");
    row->Add(cats, 1, flags, 5);
    row->Add(new wxStaticText(p, wxID_ANY, "Items."), 0, flags, 5);
    messagelist = new platform::AccessibleList(p, "Items.", wxID_ANY, wxDefaultPosition, wxSize(350, 400));
    messagelist->SetAccessibleName("Screen Selection.");
    row->Add(messagelist, 1, flags, 5);

    for (const Category& c : categories()) cats->Append(c.name);
    // Before "::" only namespaces and types are looked up, so the member named modpanel does not
    // hide the namespace here.
    modpanel::focus_row(cats, 0);
    // Bound only now, so building the list loads nothing beyond the conversations.
    cats->Bind(platform::EVT_ROW_SELECTED, [this](platform::RowEvent& e) {
        if (cats && e.GetIndex() >= 0) change_mod_view(cats->GetItemText(e.GetIndex()));
    });
    cats->SetAccessibleName("Categories.");

    // A null element still gets a row, an empty one, because skipping it would shift every later
    // row away from its element.
    for (const auto& c : g.messages) messagelist->Append(c ? record_text(*c, "subject") : std::string());
    messagelist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { handle_mod(e); });
    messagelist->SetAccessibleName("Items.");
    messagelist->Bind(platform::EVT_ROW_KEY_DOWN, [this](platform::RowEvent& e) { movestuff(e); });
    if (!g.messages.empty()) modpanel::focus_row(messagelist, 0);

    auto* conv = new wxButton(p, wxID_ANY, "New Conversation.");
    conv->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { new_conversation(e); });
    row->Add(conv, 1, flags, 5);
    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { endmod(e); });
    row->Add(close, 1, flags, 5);
    p->SetSizer(row);

    // Clear the members when the panel goes, however it goes.
    p->Bind(wxEVT_DESTROY, [this, p](wxWindowDestroyEvent& e) {
        // Destroy events of child windows travel up to this handler too, hence the test on the
        // event's object. The second test matters when the panel was reopened: the old panel may
        // go after modpanel already points to the new one, whose lists must not be cleared.
        if (e.GetEventObject() == p && modpanel == p) {
            modpanel = nullptr;
            cats = nullptr;
            messagelist = nullptr;
        }
        e.Skip();
    });
    showpanel(p);
    cats->SetFocus();
}

// Empties both the list and g.messages before any request, so a failure cannot leave the old
// category's rows under the new title. The requests run inside this call, and the rows are in
// place when it returns.
void Mywin::change_mod_view(const std::string& category) {
    if (!messagelist) return;
    messagelist->DeleteAllItems();
    messagelist->SetColumnTitle(category);
    messagelist->SetAccessibleName(category);
    g.messages.clear();
    // An unknown or empty name gives null: the list stays empty, with no request and no action
    // row.
    const Category* c = find_category(category);
    if (c) {
        ModPanelState& st = state(*this);
        bool ok = true;
        std::size_t written = 0;
        try {
            SessionPtr s = session();
            // The whole answer first, then the rows, so both have one order.
            std::vector<core::ThingPtr> elements;
            if (category == "Settings.") {
                // The whole record is kept: a change sends every setting.
                std::string all = fetch_settings(s, st.sub);
                elements = setting_records(all);
                // Stored only after setting_records has read the text: a parse failure keeps the
                // previous record, and moving earlier would leave nothing to parse.
                st.settings = std::move(all);
            } else {
                elements = fetch_category(s, st.sub, category);
            }
            g.messages = elements;
            for (std::size_t i = 0; i < g.messages.size(); ++i) {
                messagelist->InsertItem(static_cast<long>(i), row_text(category, *g.messages[i], s));
                // Counts finished rows only. If 5 elements arrive and the row at index 3 throws,
                // written is 3 and the handler cuts g.messages to 3. If the fetch itself throws,
                // written is 0 and nothing is kept.
                written = i + 1;
            }
        } catch (...) {
            ok = false;
            // The rows already written keep their elements, and no element
            // is left without a row: rows and elements stay in step.
            g.messages.resize(std::min(written, g.messages.size()));
            core::send_error2(std::current_exception(), c->error_sentence);
        }
        // Appended after the element rows, so it never takes an element's index. An OnSuccess row
        // is left out after any failure, even when some rows were written.
        if (c->action_row == ActionRow::Always || (c->action_row == ActionRow::OnSuccess && ok))
            messagelist->InsertItem(messagelist->GetItemCount(), c->action_label);
    }
    modpanel::focus_row(messagelist, 0);
}

void Mywin::reload_mod_view() { change_mod_view(focused_category(*this)); }

// Passes the panel's subreddit as the sender; new_message below opens the same editor without one.
void Mywin::new_conversation(wxCommandEvent&) {
#ifdef QUELMO_MODPANEL_COMPOSE
    compose::new_message(this, compose::send_from_subreddit(state(*this).sub));
#else
    core::show_dialog("Writing messages is not available in this version.", "Not available.", core::INFO_BOX);
#endif
}

void Mywin::new_message(wxCommandEvent&) {
#ifdef QUELMO_MODPANEL_COMPOSE
    compose::new_message(this);
#else
    core::show_dialog("Writing messages is not available in this version.", "Not available.", core::INFO_BOX);
#endif
}

void Mywin::endmod(wxCommandEvent&) { endmod(); }

void Mywin::endmod() {
    ModPanelState& st = state(*this);
    // The pointer is cleared along with the window, so a second call finds nothing to destroy.
    if (st.cpanel) {
        st.cpanel->Destroy();
        st.cpanel = nullptr;
    }
    if (modpanel) {
        ScreenPanel* p = modpanel;
        // Cleared before Destroy, so the panel's own destroy handler sees that modpanel is no
        // longer this panel and leaves the members alone.
        modpanel = nullptr;
        cats = nullptr;
        messagelist = nullptr;
        p->Destroy();
    }
    show_post_list(*this);
}
