// The web preferences screen: the account's preferences as Reddit keeps
// them, one list of preferences and one of the chosen preference's options;
// choosing an option changes it on the service at once.
#include "core/mywin.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>
#include <stdexcept>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/key_table.h"
#include "reddit/session.h"
#include "settings/prefs_logic.h"

namespace {

constexpr const char* kPrefsHelp =
    "This screen affects your preferences as stored by Reddit. Not all of these settings will affect Quelmo's "
    "behaviour, but they will affect the website.";
constexpr const char* kUpdateFailed = "An error cropped up and the update failed.";
constexpr const char* kOptionsColumn = "Preference options.";

std::shared_ptr<reddit::Session> session() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (!s || !*s) throw std::runtime_error("not signed in");
    return *s;
}

// Forgets a list's pointer when the list goes, unless the whole window goes
// (its members are gone before its children then).
void forget_on_destroy(Mywin& w, platform::AccessibleList* list, platform::AccessibleList*& member) {
    list->Bind(wxEVT_DESTROY, [&w, list, &member](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() != list || w.IsBeingDeleted()) return;
        if (member == list) member = nullptr;
    });
}

}  // namespace

void Mywin::manage_preferences() {
    hide_home();

    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    panel = p;
    p->help = kPrefsHelp;
    p->SetBackgroundColour(*wxWHITE);

    auto* hbox = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxEXPAND | wxALIGN_LEFT | wxALL;

    hbox->Add(new wxStaticText(p, wxID_ANY, "List of preferences."), 0, flags, 5);
    auto* prefs = new platform::AccessibleList(p, "List of Preferences.", wxID_ANY, wxDefaultPosition,
                                               wxSize(350, 300));
    prefs->SetAccessibleName("List of preferences.");
    for (const auto& row : g.prefs) prefs->Append(row.label);
    prefs->Bind(platform::EVT_ROW_SELECTED, [this](platform::RowEvent& e) { fill_prefs(e); });
    preflist = prefs;
    forget_on_destroy(*this, prefs, preflist);
    hbox->Add(prefs, 1, flags, 5);

    hbox->Add(new wxStaticText(p, wxID_ANY, "Options."), 0, flags, 5);
    auto* options =
        new platform::AccessibleList(p, kOptionsColumn, wxID_ANY, wxDefaultPosition, wxSize(200, 300));
    preflist2 = options;
    forget_on_destroy(*this, options, preflist2);
    hbox->Add(options, 1, flags, 5);

    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { gohome(e); });
    hbox->Add(close, 1, flags, 5);
    options->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { update_pref(e); });

    auto* vbox = new wxBoxSizer(wxVERTICAL);
    vbox->Add(hbox, 0);
    p->SetSizer(vbox);

    prefs->SetFocus();
    if (prefs->GetItemCount() > 0) {
        prefs->Focus(0);
        prefs->Select(0);
        // Selecting from here sends no event: the first options are filled now.
        fill_prefs(0);
    }

    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { gohome(); });
    keys->add(platform::kModCtrl, 'H', [this] { makemin(); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    p->accel_tbl = keys;

    showpanel(p);
    prefs->SetFocus();
}

void Mywin::fill_prefs(platform::RowEvent& event) { fill_prefs(event.GetIndex()); }

void Mywin::fill_prefs(long row) {
    if (!preflist2) return;
    preflist2->DeleteAllItems();
    preflist2->SetColumnTitle(kOptionsColumn);
    // The row stands for the table's entry at the same place.
    if (row < 0 || static_cast<std::size_t>(row) >= g.prefs.size()) return;
    const settings::PrefOptions options = settings::pref_options(g.prefs[static_cast<std::size_t>(row)], g.user_prefs);
    for (const auto& c : options.choices) preflist2->Append(c.text);
    if (!options.choices.empty()) {
        preflist2->Focus(static_cast<long>(options.preselect));
        preflist2->Select(static_cast<long>(options.preselect));
    }
    Refresh();
}

void Mywin::update_pref(platform::RowEvent& event) { update_pref(event.GetIndex()); }

void Mywin::update_pref(long row) {
    if (!preflist || !preflist2) return;
    const long pref = preflist->GetFocusedItem();
    if (pref < 0 || static_cast<std::size_t>(pref) >= g.prefs.size()) return;
    const core::PrefRow& entry = g.prefs[static_cast<std::size_t>(pref)];
    // The options list shows this preference's choices in the same order;
    // the chosen row's value is sent as the table holds it.
    const std::vector<core::PrefChoice> choices = entry.choices();
    if (row < 0 || static_cast<std::size_t>(row) >= choices.size()) return;
    const core::PrefValue value = choices[static_cast<std::size_t>(row)].value;
    try {
        session()->request_raw("PATCH", "/api/v1/me/prefs", {},
                               {{"api_type", "json"}, {"json", settings::pref_change_json(entry.key, value)}});
        g.user_prefs[entry.key] = value;
        core::show_dialog("Preference updated!", "Okay!", core::INFO_BOX);
    } catch (...) {
        core::send_error2(std::current_exception(), kUpdateFailed);
    }
}
