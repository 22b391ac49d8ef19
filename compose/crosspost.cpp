/*
 * Runs a modal editor that crossposts one submission to a subscribed subreddit. crosspost() reads
 * the subscriptions and the first one's flairs before it builds the dialog, and each later
 * selection refills the flairs through fillflairs. A row of bmenu is used as an index into
 * reddits, so the two must keep the same order. post() passes the chosen rows to
 * crosspost_from_editor and leaves the editor open unless that returns true.
 */
#include "compose/crosspost.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "compose/editor_logic.h"
#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"

namespace compose {

namespace {
// The opener ignores what ShowModal returns, so this code does not tell a post from a cancel;
// posted() does.
constexpr int kEnded = 1;
}  // namespace

crosspost_dlg::crosspost_dlg(std::shared_ptr<const reddit::Submission> origin, Choices reddits_in,
                             std::vector<FlairTemplate> first_flairs)
    : wxDialog(nullptr, wxID_ANY, kCrosspostTitle), original(std::move(origin)), reddits(std::move(reddits_in)) {
    SetName(kCrosspostTitle);
    bmenu = new platform::AccessibleList(this, kReddits);
    bmenu->SetAccessibleName(kSubreddits);
    for (const auto& r : reddits) bmenu->Append(r.second);
    if (bmenu->GetItemCount() > 0) {
        bmenu->Focus(0);
        bmenu->Select(0);
    }
    subject = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(original ? original->title.str() : std::string()));
    platform::set_accessible_name(subject, kSubjectField);
    subject->SetName(kSubjectField);
    subject->SetInsertionPointEnd();
    flairs = new platform::AccessibleList(this, kFlairs);
    for (const auto& row : flair_rows(first_flairs)) flairs->Append(row);
    if (flairs->GetItemCount() > 0) {
        flairs->Focus(0);
        flairs->Select(0);
    }
    post_button = new wxButton(this, wxID_ANY, kPostButton);
    cancel_button = new wxButton(this, wxID_ANY, kCancelButton);

    auto* column = new wxBoxSizer(wxVERTICAL);
    // GetChildren() follows creation order, so the order of the constructor's lines sets both the
    // layout and the Tab order.
    for (wxWindow* w : GetChildren()) column->Add(w, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    subject->SetFocus();

    // Bound after row 0 is selected and its flairs are filled in, so an event sent during that
    // selection does not fetch them again.
    bmenu->Bind(platform::EVT_ROW_SELECTED, [this](platform::RowEvent& e) { fillflairs(e.GetIndex()); });
    post_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { post(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Returning without Skip() ends the key here; other keys must be skipped on or the
        // controls would not get them.
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) return cancel();
        e.Skip();
    });
    // Turns off the dialog's built-in Escape handling, leaving the key to the hook above.
    SetEscapeId(wxID_NONE);
}

void crosspost_dlg::fillflairs(long row) {
    // Cleared before the fetch, so a failure or a row out of range leaves an empty list, not the
    // flairs of the subreddit chosen before.
    flairs->DeleteAllItems();
    std::vector<FlairTemplate> templates;
    if (row >= 0 && static_cast<std::size_t>(row) < reddits.size()) {
        try {
            auto s = session();
            // Thrown so that a missing session takes the same path to the report as a failed
            // fetch.
            if (!s) throw std::runtime_error("not signed in");
            templates = fetch_link_flairs(*s, reddits[static_cast<std::size_t>(row)].second);
        } catch (...) {
            core::send_error2(std::current_exception(), kFlairsFailed);
        }
    }
    flairs->SetColumnTitle(kFlairs);
    for (const auto& r : flair_rows(templates)) flairs->Append(r);
    if (flairs->GetItemCount() > 0) {
        flairs->Focus(0);
        flairs->Select(0);
    }
}

void crosspost_dlg::post() {
    if (!original) return;
    auto s = session();
    // With no flairs listed the row is -1, as there is nothing to choose from.
    const long flair_row = flairs->GetItemCount() > 0 ? flairs->GetFocusedItem() : -1;
    if (crosspost_from_editor(s.get(), *original, reddits, bmenu->GetFocusedItem(), subject->GetValue().utf8_string(),
                              flair_row)) {
        posted_ = true;
        end();
    }
}

void crosspost_dlg::cancel() { end(); }

void crosspost_dlg::end() {
    if (IsModal()) EndModal(kEnded);
}

void crosspost(std::shared_ptr<const reddit::Submission> origin) {
    if (!origin) return;
    auto s = session();
    if (!s) return;
    Choices reddits;
    std::vector<FlairTemplate> first;
    try {
        reddits = subscribed_choices(*s);
    } catch (...) {
        return;
    }
    // Without subscriptions the editor still opens, with both lists empty. If the first flairs
    // cannot be read, the failure is reported and nothing opens.
    if (!reddits.empty()) {
        try {
            first = fetch_link_flairs(*s, reddits.front().second);
        } catch (...) {
            core::send_error2(std::current_exception(), kFlairsFailed);
            return;
        }
    }
    platform::FocusReturn focus_return;
    auto* dialog = new crosspost_dlg(std::move(origin), std::move(reddits), std::move(first));
    platform::expose_window(dialog, platform::WindowRole::dialog, kCrosspostTitle);
    dialog->ShowModal();
    dialog->Destroy();
}

}  // namespace compose
