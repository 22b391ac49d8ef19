/*
 * Runs two modal dialogs and turns what was picked in them into a value or a request. In the
 * search dialog the rows' own texts hold the state: good() reads them back, has build_search_query
 * make the query and search_listing open the listing, which waits in t until do_search collects
 * it. The list chooser works the same way on a single list, where chooser_result turns the focused
 * row's text back into a value. The functions that show the dialogs read GetValue before they call
 * Destroy, and that order has to stay.
 */
#include "browse/side_dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"
#include "platform/widgets/key_table.h"
#include "platform/widgets/row_event.h"
#include "reddit/objects.h"
#include "reddit/session.h"

namespace browse {

namespace {

// Gives an empty string when no row has the focus, so a negative index never reaches GetItemText.
std::string focused_text(const platform::AccessibleList* list) {
    const long r = list->GetFocusedItem();
    return r < 0 ? std::string() : list->GetItemText(r);
}

platform::AccessibleList* make_list(wxWindow* parent, const char* label, const std::vector<std::string>& rows) {
    auto* list = new platform::AccessibleList(parent, label, wxID_ANY, wxDefaultPosition, wxSize(300, 150));
    for (const std::string& r : rows) list->Append(r);
    // The first row starts focused, so a list the user never visits still yields a choice, such as
    // "relevance" for the sort and "all" for the time. An empty list has no row 0 to focus.
    if (!rows.empty()) {
        list->Focus(0);
        list->Select(0);
    }
    return list;
}

}  // namespace

// --------------------------------------------------------------- search

ListingPtr search_listing(BrowseSource& source, reddit::Session& session, const std::string& query,
                          const std::string& sort, const std::string& time_filter) {
    // good() catches this and reports it, leaving the dialog open.
    if (!source.is_subreddit()) throw std::runtime_error("only a subreddit can be searched");
    reddit::Listing l = session.search(source.subreddit_name(), query, reddit::Sort{sort, time_filter});
    // The first listing serves as a pattern: its path, parameters and limit go into a second
    // listing that differs by the added syntax parameter. The field prefixes and AND terms from
    // build_search_query are written in that syntax.
    reddit::Params p = l.params();
    p.emplace_back("syntax", "lucene");
    return client_listing(session.listing(l.path(), p, l.limit()));
}

searchdialog::searchdialog(SourcePtr s, std::shared_ptr<reddit::Session> sess, const std::vector<std::string>& f)
    : wxDialog(nullptr, wxID_ANY, wxString()), subreddit(std::move(s)), session(std::move(sess)), flairs(f) {
    // Without a title the toolkit's frame is heard as nothing at all; as a
    // dialog it is heard as one, then its focused field by its name.
    platform::expose_window(this, platform::WindowRole::dialog, {});
    auto* col = new wxBoxSizer(wxVERTICAL);
    auto add = [col](wxWindow* c) { col->Add(c, 0, wxALL | wxEXPAND, 5); };

    // wxTE_PROCESS_ENTER makes the field send wxEVT_TEXT_ENTER; without it Enter would not start
    // the search from here.
    t1 = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(300, 300),
                        wxTE_PROCESS_ENTER | wxHSCROLL);
    platform::set_accessible_name(t1, "What would you like to search for?");
    t1->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { good(); });
    add(t1);

    idlist = make_list(this, "Options.", search_options(flairs));
    idlist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent&) { good(); });
    add(idlist);
    filterlist = make_list(this, "Additional Filters.", search_filter_rows());
    // Activating a row here changes a filter, while in the other three lists it starts the search.
    filterlist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { togglefilter(e); });
    add(filterlist);
    sortlist = make_list(this, "Sort.", search_sorts());
    sortlist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent&) { good(); });
    add(sortlist);
    timelist = make_list(this, "Time filter.", search_time_filters());
    timelist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent&) { good(); });
    add(timelist);

    // Tab reaches "Search." before "Cancel.", though "Cancel." stands above it.
    auto* search = new wxButton(this, wxID_ANY, "Search.");
    auto* cancel = new wxButton(this, wxID_ANY, "Cancel.");
    search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { good(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { bad(); });
    add(cancel);
    add(search);
    SetSizerAndFit(col);

    auto keys = std::make_shared<platform::KeyTable>();
    // Neither button has the id wxID_CANCEL, which wxWidgets looks for when Escape is pressed, so
    // the key is bound to bad() by hand.
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { bad(); });
    platform::install_key_table(this, keys);
    t1->SetFocus();
    t1->SetInsertionPoint(0);
}

void searchdialog::togglefilter(platform::RowEvent& event) {
    const long row = event.GetIndex();
    if (row < 0) return;
    // The new row text is the only record of the filter's setting. good() later reads rows 0 and 1
    // by position, so their order must match search_filter_rows.
    filterlist->SetItemText(row, toggle_filter(row, filterlist->GetItemText(row)));
    Refresh();
}

// Collects the choices, then searches. It closes the dialog only on success: a refusal or an error
// leaves it open with the entries still in place.
void searchdialog::good() {
    const std::string time = focused_text(timelist);
    const std::string option = focused_text(idlist);
    const std::string text = t1->GetValue().utf8_string();
    const std::string nsfw = filterlist->GetItemText(0);
    const std::string self = filterlist->GetItemText(1);
    const std::string sort = focused_text(sortlist);
    try {
        const SearchQuery q = build_search_query(option, text, nsfw, self);
        if (q.outcome == SearchQuery::Outcome::Refused) {
            core::show_dialog(kSearchRequired, "Oops", core::INFO_BOX);
            return;
        }
        // This is only a notice; the flair search goes ahead once the box is closed.
        if (q.warn_text_ignored) core::show_dialog(kFlairIgnoresText, "Warning", core::INFO_BOX);
        // Thrown inside the try block, so a null source or session is reported like a failed
        // search and is not dereferenced on the next line.
        if (!subreddit || !session) throw std::runtime_error("there is nothing to search");
        // t is set only after search_listing has returned. If it throws, endit() is skipped and t
        // keeps its earlier value.
        t = search_listing(*subreddit, *session, q.query, sort, time);
        endit();
    } catch (...) {
        core::send_error2(std::current_exception(), kSearchFailed);
    }
}

void searchdialog::bad() {
    t = nullptr;
    endit();
}

void searchdialog::endit() {
    // EndModal may only be called while the dialog is modal. The code 1 carries no result, since
    // do_search ignores it and reads t instead.
    if (IsModal()) EndModal(1);
}

ListingPtr do_search(SourcePtr source, std::shared_ptr<reddit::Session> session,
                     const std::vector<std::string>& flairs) {
    // A warning box can close just before the dialog does.
    platform::FocusReturn focus_return;
    auto* dlg = new searchdialog(std::move(source), std::move(session), flairs);
    dlg->ShowModal();
    // Copies the shared pointer out while the dialog still exists, so the listing outlives it.
    ListingPtr out = dlg->GetValue();
    dlg->Destroy();
    return out;
}

// --------------------------------------------------------- list chooser

listdialog::listdialog(std::vector<ChooserValue> entries, ChooserValue value)
    : wxDialog(nullptr, wxID_ANY, wxString()), ids(std::move(entries)), orig(std::move(value)) {
    platform::expose_window(this, platform::WindowRole::dialog, {});
    auto* col = new wxBoxSizer(wxVERTICAL);
    idlist = new platform::AccessibleList(this, "Options.", wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    // Rows hold text only, so an entry's type is lost here; chooser_result restores it later from
    // the type of orig.
    for (const ChooserValue& e : ids) idlist->Append(chooser_text(e));
    const Preselection p = chooser_preselect(ids, orig);
    for (long r : p.selected) idlist->Select(r);
    // focused stays negative when no entry matches the given value, and the list then opens
    // without a preselected row.
    if (p.focused >= 0) {
        idlist->Focus(p.focused);
        for (long r : p.selected) idlist->Select(r);
    }
    idlist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent&) { endit(); });
    col->Add(idlist, 1, wxALL | wxEXPAND, 5);
    SetSizerAndFit(col);
    // A dialog without a Cancel button ignores Escape; here it leaves the
    // value as it was, as the close box does.
    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [this] {
        if (IsModal()) EndModal(wxID_CANCEL);
    });
    platform::install_key_table(this, keys);
    idlist->SetFocus();
}

void listdialog::endit() {
    // Set before the dialog ends, because GetValue uses this flag, not the modal return code, to
    // tell a choice from Escape or the close box.
    chosen = true;
    if (IsModal()) EndModal(1);
}

ChooserValue listdialog::GetValue() const {
    if (!chosen) return orig;
    const long r = idlist->GetFocusedItem();
    // An activation with no focused row counts as no choice.
    if (r < 0) return orig;
    return chooser_result(idlist->GetItemText(r), orig);
}

ChooserValue choose_from_list(const std::vector<ChooserValue>& ids, const ChooserValue& value) {
    auto* dlg = new listdialog(ids, value);
    dlg->ShowModal();
    ChooserValue out = dlg->GetValue();
    dlg->Destroy();
    return out;
}

void sort_mode(const reddit::Submission& post, reddit::Session& session) {
    // "blank" stands for no suggested sort.
    const std::string current = post.suggested_sort.empty() ? "blank" : post.suggested_sort;
    std::vector<ChooserValue> entries;
    for (const std::string& s : suggested_sorts()) entries.emplace_back(s);
    // A current sort that is not among the suggested sorts simply leaves nothing preselected.
    const ChooserValue chosen = choose_from_list(entries, current);
    const std::string sort = chooser_text(chosen);
    try {
        // The row text itself is sent as the sort, so the words in suggested_sorts must be ones
        // the server accepts. A thrown error skips the success message and is reported below.
        session.post_raw("/api/set_suggested_sort", {{"id", post.name}, {"sort", sort}});
        core::show_dialog("Suggested sort order now set.", "Great.", core::INFO_BOX);
    } catch (...) {
        core::send_error2(std::current_exception(), "An error cropped up while setting the sort order.");
    }
}

}  // namespace browse
