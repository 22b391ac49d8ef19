// The pieces the people screens share.
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "people/people_screens.h"
#include "platform/widgets/key_table.h"
#include "reddit/session.h"

namespace people {

PeopleState& state(Mywin& w) {
    // Created on first use, so a window that never opens a people screen holds none. The reference
    // returned stays good only while the window keeps this object.
    if (!w.people_state) w.people_state = std::make_shared<PeopleState>();
    return *w.people_state;
}

SessionPtr session() {
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing. The second check covers a stored but null session, so callers always get a usable
    // pointer or the exception.
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&core::g.reddit);
    if (!s || !*s) throw std::runtime_error("no one is signed in");
    return *s;
}

ScreenPanel* make_panel(Mywin& w, const std::string& help) {
    auto* panel = new ScreenPanel(&w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(*wxWHITE);
    panel->help = help;
    return panel;
}

platform::AccessibleList* caption_and_list(ScreenPanel* panel, const std::string& caption,
                                           const std::string& column, const std::string& name) {
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    h->Add(new wxStaticText(panel, wxID_ANY, caption), 0, flags, 5);
    auto* list = new platform::AccessibleList(panel, column, wxID_ANY, wxDefaultPosition, wxSize(300, 300));
    list->SetAccessibleName(name);
    h->Add(list, 1, flags, 5);
    v->Add(h, 1, wxEXPAND, 0);
    // The panel takes ownership of v, and v already owns h, so neither sizer is deleted by hand.
    panel->SetSizer(v);
    return list;
}

// The handlers hold w by reference, so the window must outlive the key table. An empty escape
// leaves the Escape key out of the table.
void give_keys(Mywin& w, ScreenPanel* panel, std::function<void()> escape, bool ctrl_h) {
    auto keys = std::make_shared<platform::KeyTable>();
    if (escape) keys->add(platform::kModNone, WXK_ESCAPE, std::move(escape));
    if (ctrl_h) keys->add(platform::kModCtrl, 'H', [&w] { w.makemin(); });
    keys->add(platform::kModNone, WXK_F1, [&w] { w.speakhelp(); });
    panel->accel_tbl = keys;
}

void focus_row(platform::AccessibleList* list, long row) {
    // An empty list has a count of 0, so even row 0 is refused; callers can ask for the first row
    // without checking.
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    list->Focus(row);
    list->Select(row);
}

void show_lookup_screen(Mywin& w, const std::string& help, const std::string& name,
                        const std::vector<std::string>& rows, std::function<void(long)> activate,
                        const std::function<void(ScreenPanel*, platform::AccessibleList*)>& keep) {
    w.hide_home();
    ScreenPanel* p = make_panel(w, help);
    auto* list = caption_and_list(p, name, name, name);
    for (const auto& r : rows) list->Append(r);
    // The caller gets the panel and list once the rows are in but before the screen is shown, so
    // it can store the pointers in time. An empty function here would throw.
    keep(p, list);
    focus_row(list, 0);
    list->Bind(platform::EVT_ROW_ACTIVATED,
               [activate = std::move(activate)](platform::RowEvent& e) { activate(e.GetIndex()); });
    give_keys(w, p, [&w] { w.gohome(); });
    list->SetFocus();
    w.showpanel(p);
    list->SetFocus();
}

bool show_screen(Mywin& w, wxWindow* panel, wxWindow* focus) {
    if (!panel || panel->IsBeingDeleted()) return false;
    w.showpanel(panel);
    // The focus goes to the panel itself when no child is given or the child sits elsewhere. A
    // non-null focus must still be a live window, as its parents are walked.
    if (focus && panel->IsDescendant(focus)) focus->SetFocus();
    else panel->SetFocus();
    return true;
}

}  // namespace people
