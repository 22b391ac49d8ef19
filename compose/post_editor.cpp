/*
 * Opens the new-post dialog and turns what is entered there into a post, a saved draft or nothing.
 * new_post fetches the chosen subreddit's requirements and flairs before any window exists, and
 * returns 0 if either fetch fails. While the dialog is open, choosing a subreddit fetches its
 * flairs, typing schedules a refresh of the statistics, and the media list edits a map of files by
 * anchor. post() gathers all of this for post_from_editor. List rows serve as indexes into reddits
 * and, shifted by one, into media_order, so rows and vectors must change together.
 */
#include "compose/post_editor.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "compose/editor_logic.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"

namespace compose {

namespace {

constexpr int kEnded = 1;

MediaChooser& media_chooser() {
    static MediaChooser c;
    return c;
}

std::optional<std::string> choose_media_file(wxWindow* parent) {
    if (media_chooser()) return media_chooser()(parent);
    wxFileDialog chooser(parent, kChooseMedia, wxEmptyString, wxEmptyString, wxString::FromUTF8(media_wildcard()),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK) return std::nullopt;
    const std::string path = chooser.GetPath().utf8_string();
    if (path.empty()) return std::nullopt;
    return path;
}

wxTextCtrl* named_field(wxWindow* parent, const char* name, const std::string& value, long style,
                        const wxSize& size = wxDefaultSize) {
    auto* f = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, size, style);
    platform::set_accessible_name(f, name);
    f->SetName(name);
    return f;
}

// A read-only field that Tab still reaches, so its text can be read.
class ReadableField : public wxTextCtrl {
public:
    using wxTextCtrl::wxTextCtrl;
    bool AcceptsFocusFromKeyboard() const override { return true; }
};

wxTextCtrl* readable_field(wxWindow* parent, const char* name, const std::string& value) {
    auto* f = new ReadableField(parent, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(f, name);
    f->SetName(name);
    f->SetInsertionPoint(0);
    return f;
}

// Appends only, so a list being refilled must be emptied first, as fillflairs does. An empty list
// is left without a selection, since it has no row 0.
void fill_list(platform::AccessibleList* list, const std::vector<std::string>& rows) {
    for (const auto& r : rows) list->Append(r);
    if (list->GetItemCount() > 0) {
        list->Focus(0);
        list->Select(0);
    }
}

}  // namespace

void set_media_chooser(MediaChooser chooser) { media_chooser() = std::move(chooser); }

post_dlg::post_dlg(const Choices& reddits_in, long which, const std::string& title, const std::string& body_text,
                   int draft, const Requirements& requirements, std::vector<FlairTemplate> first_flairs,
                   DeleteDraft delete_draft)
    : wxDialog(nullptr, wxID_ANY, kNewPostTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      reddits(reddits_in),
      delete_draft_(std::move(delete_draft)) {
    SetName(kNewPostTitle);
    // Creation order is the keyboard order.
    bmenu = new platform::AccessibleList(this, kReddits);
    bmenu->SetAccessibleName(kSubreddits);
    // Rows are added in the order of reddits, so a row number is also an index into it;
    // destination_row relies on that.
    for (const auto& r : reddits) bmenu->Append(r.second);
    if (which >= 0 && which < bmenu->GetItemCount()) {
        bmenu->Focus(which);
        bmenu->Select(which);
    }
    const std::string guide = guidelines_text(requirements);
    if (!guide.empty()) guidelines = readable_field(this, kGuidelines, guide);
    subject = named_field(this, kSubjectField, title, 0);
    body = named_field(this, kBodyField, body_text, wxTE_MULTILINE, wxSize(700, 700));
    // The 700 by 700 the body asks for is its size at first, not a floor:
    // the dialog shares its height among twelve controls and must fit a screen.
    body->SetMinSize(wxSize(700, 160));
    stats = readable_field(this, kPostStatistics, kNoStatistics);
    flairs = new platform::AccessibleList(this, kFlairs);
    // new_post fetched these for the row it passes as which, so the constructor makes no request
    // of its own.
    s = std::move(first_flairs);
    fill_list(flairs, flair_rows(s));
    medialist = new platform::AccessibleList(this, kMedia);
    // Row 0 is the command that adds a file. The media rows follow from 1, so row n stands for
    // media_order[n - 1].
    fill_list(medialist, {kAddMedia});
    link = new wxCheckBox(this, wxID_ANY, kPostAsLink);
    link->SetName(kPostAsLink);
    notif = new wxCheckBox(this, wxID_ANY, kNotify);
    notif->SetName(kNotify);
    notif->SetValue(true);
    post_button = new wxButton(this, wxID_ANY, kPostButton);
    // draft picks the button's label here and its handler below, and the two tests must agree: 0
    // saves, any other number deletes.
    draft_button = new wxButton(this, wxID_ANY, draft == 0 ? kSaveDraft : kDeleteDraft);
    cancel_button = new wxButton(this, wxID_ANY, kCancelButton);

    auto* column = new wxBoxSizer(wxVERTICAL);
    // GetChildren lists the controls in creation order and includes the guidelines field just when
    // it was made, so the layout follows the keyboard order.
    for (wxWindow* w : GetChildren()) column->Add(w, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);

    (guidelines ? guidelines : subject)->SetFocus();

    // Only now: the first selection above fills nothing by itself.
    bmenu->Bind(platform::EVT_ROW_SELECTED, [this](platform::RowEvent& e) { fillflairs(e.GetIndex()); });
    medialist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { procmedia(e.GetIndex()); });
    post_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { post(); });
    if (draft == 0) {
        draft_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { savedraft(); });
    } else {
        draft_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { deletedraft(); });
    }
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });

    // The body's tools: F7 checks the spelling (and leaves the statistics
    // alone); every other key goes on to the field, then the statistics.
    tools_ = std::make_unique<EditorTools>(body, [this](wxKeyEvent& e) {
        // Once an AfterKey is given, EditorTools no longer skips the event itself; without this
        // Skip() typed keys would not reach the body.
        e.Skip();
        schedule_stats();
    });
    subject->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        e.Skip();
        schedule_stats();
    });

    // The dialog's keys, matched before the focused control sees them.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        const int mods = e.GetModifiers();
        // A match returns without Skip(), so the focused control does not see the key. Modifiers
        // are compared exactly: plain Enter still makes a new line in the body, and
        // Ctrl+Shift+Enter does not post.
        if (key == WXK_ESCAPE && mods == wxMOD_NONE) return end();
        if (key == WXK_F1 && mods == wxMOD_NONE) return speakhelp();
        if (key == WXK_F2 && mods == wxMOD_NONE) return speakstats();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && mods == wxMOD_CONTROL) return post();
        e.Skip();
    });
    SetEscapeId(wxID_NONE);
}

// Gives -1 for no focused row and for one past the end of reddits; callers must test for a
// negative before they index.
long post_dlg::destination_row() const {
    const long row = bmenu->GetFocusedItem();
    if (row < 0 || static_cast<std::size_t>(row) >= reddits.size()) return -1;
    return row;
}

void post_dlg::fillflairs(long row) {
    flairs->DeleteAllItems();
    // Never the templates of the subreddit chosen before: a failed fetch
    // leaves no flair to post with.
    s.clear();
    if (row >= 0 && static_cast<std::size_t>(row) < reddits.size()) {
        try {
            auto session = compose::session();
            // Thrown so that a missing session takes the same path as a failed fetch: one report
            // and no templates in s.
            if (!session) throw std::runtime_error("not signed in");
            s = fetch_link_flairs(*session, reddits[static_cast<std::size_t>(row)].second);
        } catch (...) {
            core::send_error2(std::current_exception(), kFlairsFailed);
        }
    }
    flairs->SetColumnTitle(kFlairs);
    fill_list(flairs, flair_rows(s));
}

void post_dlg::schedule_stats() {
    // The statistics show the text as the key leaves it: they are written
    // once the key has reached the field. Keys that come faster than the
    // window answers them share one refresh.
    if (stats_pending_) return;
    // Three quick keys make one refresh: the first sets the flag and queues the call, the other
    // two return above. The flag is cleared when the call runs, so the next key queues a new one.
    stats_pending_ = true;
    CallAfter([this] {
        stats_pending_ = false;
        update_stats();
    });
}

void post_dlg::update_stats() {
    // Rewriting the field with the text it already holds would only make
    // the screen reader hear a change: Tab from the body lands on this very
    // field, and its name must be what is heard then.
    const wxString now =
        wxString::FromUTF8(stats_text(subject->GetValue().utf8_string(), body->GetValue().utf8_string()));
    if (stats->GetValue() == now) return;
    stats->SetValue(now);
    stats->SetInsertionPoint(0);
}

void post_dlg::speakstats() { core::speak(spoken_stats(stats->GetValue().utf8_string()), true); }

void post_dlg::speakhelp() { core::speak(kNewPostHelp, true); }

// Shared by Escape, the cancel button and a saved or deleted draft: each leaves ok_post at 0, and
// post() alone sets it to 1.
void post_dlg::end() {
    ok_post = 0;
    if (IsModal()) EndModal(kEnded);
}

void post_dlg::cancel() { end(); }

void post_dlg::post() {
    const long row = destination_row();
    if (row < 0) return;
    // Filled with copies of what was entered, so a refusal or a failure leaves the dialog's own
    // flairs and media as they were.
    EditorPost p;
    p.destination = reddits[static_cast<std::size_t>(row)].first;
    p.destination_name = reddits[static_cast<std::size_t>(row)].second;
    p.subject = subject->GetValue().utf8_string();
    p.body = body->GetValue().utf8_string();
    p.flairs = s;
    p.flair_row = flairs->GetItemCount() > 0 ? flairs->GetFocusedItem() : -1;
    p.link = link->GetValue();
    p.notify = notif->GetValue();
    p.media = media;
    auto session = compose::session();
    // The session pointer is passed on even when null; the local shared_ptr keeps the session
    // alive during the call. The callback puts further questions to the user, with start as the
    // third argument of core::ask.
    const PostResult result = post_from_editor(session.get(), p, [](const std::string& q, const std::string& start) {
        return core::ask(q, {}, start);
    });
    switch (result.step) {
        case PostStep::Refused:
            if (result.focus == Field::Subject) subject->SetFocus();
            if (result.focus == Field::Body) body->SetFocus();
            return;
        case PostStep::RequirementsFailed:
        case PostStep::Failed:
            // Still open with everything as entered, for another attempt.
            return;
        case PostStep::Posted:
            ok_post = 1;
            if (IsModal()) EndModal(kEnded);
            return;
    }
}

void post_dlg::procmedia(long row) {
    if (row < 0) return;
    if (row > 0) {
        // A media row goes at once, with its item.
        const std::size_t i = static_cast<std::size_t>(row - 1);
        // With anchors a and b the rows are 0 add, 1 a, 2 b. Activating row 2 gives i = 1, and b
        // leaves the map, the order and the list together; dropping it from one alone would make
        // later rows stand for the wrong file.
        if (i < media_order.size()) {
            media.erase(media_order[i]);
            media_order.erase(media_order.begin() + static_cast<long>(i));
        }
        medialist->DeleteItem(row);
        Refresh();
        return;
    }
    std::optional<std::string> path;
    try {
        path = choose_media_file(this);
    } catch (...) {
        // An exception from the chooser counts as a cancel and is not reported.
        path.reset();
    }
    if (!path) return;
    InlineMedia item{*path, media_kind(*path)};
    const std::string anchor = core::ask(kAnchorPrompt);
    // Checked against the body as it reads now and before anything is stored, so a refused anchor
    // leaves media, media_order and the list unchanged.
    if (!anchor_valid(body->GetValue().utf8_string(), anchor)) {
        core::show_dialog(kBadAnchor, kErrorTitle, core::INFO_BOX);
        return;
    }
    // One row per anchor: a second file for an anchor takes the first's place.
    const bool known = media.count(anchor) > 0;
    // known has to be worked out before this line, since media[anchor] creates the entry.
    media[anchor] = item;
    if (!known) {
        media_order.push_back(anchor);
        medialist->Append(anchor);
    }
    Refresh();
}

void post_dlg::savedraft() {
    const long row = destination_row();
    // Having no chosen row does not stop a draft, unlike a post: dest is then null and goes on to
    // save_draft_from_editor.
    const reddit::Subreddit* dest = row < 0 ? nullptr : reddits[static_cast<std::size_t>(row)].first.get();
    auto session = compose::session();
    if (save_draft_from_editor(session.get(), subject->GetValue().utf8_string(), body->GetValue().utf8_string(), dest))
        end();
}

void post_dlg::deletedraft() {
    // With no delete_draft_ set, or when it returns false, the dialog stays open.
    if (delete_draft_ && delete_draft_()) end();
}

int new_post(const Choices& reddits, long which, const std::string& title, const std::string& body, int draft,
             DeleteDraft delete_draft) {
    if (reddits.empty()) {
        core::show_dialog(kNoReddits, kUhOh, core::INFO_BOX);
        return 0;
    }
    // An unusable index falls back to the first subreddit: with 3 entries, both -1 and 3 become 0.
    if (which < 0 || static_cast<std::size_t>(which) >= reddits.size()) which = 0;
    const std::string& name = reddits[static_cast<std::size_t>(which)].second;
    auto session = compose::session();
    Requirements requirements;
    try {
        // A missing session is reported and returns 0 here, so past this block session is known to
        // be set and the flair fetch can dereference it unchecked.
        if (!session) throw std::runtime_error("not signed in");
        requirements = fetch_requirements(*session, name);
    } catch (...) {
        core::send_error2(std::current_exception(), kRequirementsFailed);
        return 0;
    }
    std::vector<FlairTemplate> first;
    try {
        first = fetch_link_flairs(*session, name);
    } catch (...) {
        core::send_error2(std::current_exception(), kFlairsFailed);
        return 0;
    }
    platform::FocusReturn focus_return;
    auto* dialog = new post_dlg(reddits, which, title, body, draft, requirements, std::move(first),
                                std::move(delete_draft));
    platform::expose_window(dialog, platform::WindowRole::dialog, kNewPostTitle);
    dialog->ShowModal();
    // Read before Destroy(), after which the dialog must not be used.
    const int result = dialog->GetValue();
    dialog->Destroy();
    return result;
}

}  // namespace compose
