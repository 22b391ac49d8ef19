/*
 * Builds the modal dialogs of the item actions and the functions that run them. An opener creates
 * its dialog on the heap, runs it with ShowModal, reads GetValue and then calls Destroy; the value
 * comes from the child controls, so it has to be read first. The award dialog reports the focused
 * row however it was closed, while a chooser reports a row only after endit has set its flag. A
 * row number is an index into the vector the list was filled from, so both must keep the same
 * order.
 */
#include "actions/action_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"

namespace actions {

// ------------------------------------------------------------------ award

award::award(const std::vector<core::AwardRow>& table)
    : wxDialog(nullptr, wxID_ANY, wxString()), table_(table) {
    platform::expose_window(this, platform::WindowRole::dialog, {});
    auto* col = new wxBoxSizer(wxVERTICAL);
    bmenu = new platform::AccessibleList(this, kAwardQuestion, wxID_ANY, wxDefaultPosition, wxSize(500, 250));
    for (const std::string& r : award_rows(table_)) bmenu->Append(r);
    // An empty list has no row 0 to focus. Otherwise the first award starts as the answer, ready
    // for a user who presses OK at once.
    if (!table_.empty()) {
        bmenu->Focus(0);
        bmenu->Select(0);
    }
    anon = new wxCheckBox(this, wxID_ANY, kAnonymous);
    platform::set_accessible_name(anon, kAnonymous);
    t1 = new wxTextCtrl(this, wxID_ANY);
    platform::set_accessible_name(t1, kAwardMessage);
    col->Add(bmenu, 1, wxALL | wxEXPAND, 5);
    col->Add(anon, 1, wxALL | wxEXPAND, 5);
    col->Add(t1, 1, wxALL | wxEXPAND, 5);
    col->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 5);
    // The only button is OK: Escape and the close box end the dialog as OK.
    SetEscapeId(wxID_OK);
    SetAffirmativeId(wxID_OK);
    SetSizerAndFit(col);
    bmenu->SetFocus();
}

std::optional<AwardChoice> award::GetValue() const {
    if (table_.empty()) return std::nullopt;
    long r = bmenu->GetFocusedItem();
    // With no usable focus the first award is taken; row 0 exists because an empty table has
    // returned above.
    if (r < 0 || static_cast<std::size_t>(r) >= table_.size()) r = 0;
    return AwardChoice{table_[static_cast<std::size_t>(r)].id, anon->GetValue(), t1->GetValue().utf8_string()};
}

std::optional<AwardChoice> award_dlg(const std::vector<core::AwardRow>& table) {
    if (table.empty()) return std::nullopt;
    auto* dlg = new award(table);
    dlg->ShowModal();
    auto out = dlg->GetValue();
    dlg->Destroy();
    return out;
}

// ------------------------------------------------------------- choosers

one_list_chooser::one_list_chooser(const std::string& column, const std::string& name,
                                   const std::vector<std::string>& texts)
    : wxDialog(nullptr, wxID_ANY, wxString()), rows(texts.size()) {
    platform::expose_window(this, platform::WindowRole::dialog, {});
    auto* col = new wxBoxSizer(wxVERTICAL);
    bmenu = new platform::AccessibleList(this, column, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    bmenu->SetAccessibleName(name);
    for (const std::string& t : texts) bmenu->Append(t);
    if (!texts.empty()) {
        bmenu->Focus(0);
        bmenu->Select(0);
    }
    // Activating a row takes the same path as the OK button, so both set the flag before the modal
    // loop ends.
    bmenu->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent&) { endit(); });
    col->Add(bmenu, 1, wxALL | wxEXPAND, 5);
    col->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 5);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endit(); }, wxID_OK);
    // Escape and the close box dismiss the chooser: nothing is applied.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // The hook sees keys before the focused control does, so other keys must be skipped on or
        // the list would not get them.
        if (e.GetKeyCode() == WXK_ESCAPE && IsModal()) EndModal(wxID_CANCEL);
        else e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (IsModal()) EndModal(wxID_CANCEL);
        else e.Skip();
    });
    SetSizerAndFit(col);
    bmenu->SetFocus();
}

void one_list_chooser::endit() {
    // GetValue looks at this flag and not at the modal return code, so it has to be set on each
    // accepting path.
    chosen = true;
    if (IsModal()) EndModal(1);
}

std::optional<std::size_t> one_list_chooser::GetValue() const {
    return chooser_result(chosen, bmenu->GetFocusedItem(), rows);
}

distinguish::distinguish() : one_list_chooser(kDistinguishColumn, kDistinguishName, distinction_kinds()) {}

std::optional<std::string> distinguish_dlg() {
    auto* dlg = new distinguish();
    dlg->ShowModal();
    auto r = dlg->GetValue();
    dlg->Destroy();
    if (!r) return std::nullopt;
    // The index fits because the list was filled from this same vector.
    return distinction_kinds()[*r];
}

namespace {
std::vector<std::string> flair_texts(const std::vector<FlairChoice>& s) {
    std::vector<std::string> out;
    for (const FlairChoice& f : s) out.push_back(f.text);
    return out;
}
}  // namespace

// The base class shows one text for each choice in the same order, so row 2 stands for s[2].
cflair::cflair(const std::vector<FlairChoice>& s) : one_list_chooser(kPickFlair, kPickFlair, flair_texts(s)), flairs(s) {}

std::optional<std::string> choose_flair(const std::vector<FlairChoice>& s) {
    if (s.empty()) return std::nullopt;
    auto* dlg = new cflair(s);
    dlg->ShowModal();
    auto r = dlg->GetValue();
    dlg->Destroy();
    if (!r) return std::nullopt;
    return s[*r].template_id;
}

}  // namespace actions
