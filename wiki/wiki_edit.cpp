// The wiki's revisions, the page editor, the page's editors and new pages.
#include <algorithm>
#include <functional>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/row_event.h"
#include "text/markdown.h"
#include "text/navigation_gui.h"
#include "wiki/wiki_logic.h"
#include "wiki/wiki_screens.h"

using core::g;

namespace wikis {
namespace {

const int kFlags = wxEXPAND | wxALIGN_LEFT | wxALL;

// Both pointers are borrowed: the panel owns its sizers, and wxWidgets deletes them along with it.
struct RowScreen {
    ScreenPanel* panel;
    wxBoxSizer* row;
};

// A screen of one row of controls.
RowScreen start_screen(Mywin& w, const char* help) {
    ScreenPanel* panel = wiki_panel(w, help);
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    v->Add(h);
    panel->SetSizer(v);
    return {panel, h};
}

// The callback is moved into the button's handler, so it lives as long as the button does and not
// just for this call.
wxButton* add_button(RowScreen& l, const char* label, std::function<void()> fn) {
    auto* b = new wxButton(l.panel, wxID_ANY, label);
    b->Bind(wxEVT_BUTTON, [fn = std::move(fn)](wxCommandEvent&) { fn(); });
    l.row->Add(b, 1, kFlags, 5);
    return b;
}

// The accessible name is set on the control itself because the caption is a separate static text;
// the two may differ, as with "Revision." and "Revision text." in view_revision.
wxTextCtrl* add_field(RowScreen& l, const char* name, long style, wxSize size) {
    auto* f = new wxTextCtrl(l.panel, wxID_ANY, wxString(), wxDefaultPosition, size, style);
    platform::set_accessible_name(f, name);
    l.row->Add(f, 1, kFlags, 5);
    return f;
}

// Proportion 0 keeps a caption at its own width, while fields, lists and buttons, added with 1,
// share the rest of the row.
void add_caption(RowScreen& l, const char* text) { l.row->Add(new wxStaticText(l.panel, wxID_ANY, text), 0, kFlags, 5); }

platform::AccessibleList* add_list(RowScreen& l, const char* caption, const char* column, const char* name) {
    add_caption(l, caption);
    auto* list = new platform::AccessibleList(l.panel, name, wxID_ANY, wxDefaultPosition, wxSize(300, 300));
    list->SetColumnTitle(column);
    l.row->Add(list, 1, kFlags, 5);
    return list;
}

// The reference is cleared at once, so later tests such as the one in closerevert treat the screen
// as gone. A panel that no longer exists is skipped.
void retire(Mywin& w, wxWeakRef<ScreenPanel>& panel) {
    if (panel) retire_screen(w, panel);
    panel = nullptr;
}

// A missing field reads as empty text; otherwise the text comes back as UTF-8.
std::string value_of(const wxTextCtrl* f) { return f ? std::string(f->GetValue().utf8_str()) : std::string(); }

// Fills a read-only view with a page's HTML and leaves the caret at the start.
void fill_view(wxTextCtrl* field, const std::string& html) {
    text::ReadOnlyView& view = text::ReadOnlyView::bind(field);
    view.show_html(html);
    field->SetInsertionPoint(0);
}

}  // namespace
}  // namespace wikis

using namespace wikis;

// -------------------------------------------------------------- revisions

void Mywin::revisionsp() {
    if (!cur_page) return;
    WikiScreens& ws = screens(*this);
    if (wpanel) wpanel->Hide();
    // ewpanel and ws.editors serve both this list and the list of page editors, so whichever was
    // open before is retired first.
    retire(*this, ewpanel);
    RowScreen l = start_screen(*this, kListHelp);
    ewpanel = l.panel;
    platform::AccessibleList* list = add_list(l, "Revisions.", "revisions.", "Revisions.");
    ws.editors = list;

    // ws.ids runs parallel to the rows: row i shows the revision ids[i], and the "Back." row has
    // the index ids.size(). reditors relies on this, so nothing may be put in front of or between
    // the revision rows.
    ws.ids.clear();
    std::vector<std::string> rows;
    try {
        // Revisions arrive one by one, so a failure part way keeps those already read. After three
        // revisions and an error, the list opens with rows 0 to 2 and "Back." at row 3.
        client().each_revision(*cur_page, [&](const Revision& r) {
            ws.ids.push_back(r.id);
            rows.push_back(revision_row(r.reason, r.timestamp, r.author));
        });
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while fetching the revisions.");
    }
    rows.push_back("Back.");
    for (const std::string& r : rows) list->Append(r);
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { reditors(e.GetIndex()); });
    showpanel(l.panel);
    list->SetFocus();
}

void Mywin::reditors(long row) {
    WikiScreens& ws = screens(*this);
    // Tested before the cast below, which would turn -1 into a huge index and take it for "Back.".
    if (row < 0) return;
    if (static_cast<std::size_t>(row) >= ws.ids.size()) {
        retire(*this, ewpanel);
        show_page_list(*this);
        return;
    }
    if (!cur_page) return;
    // Binding the page to the row's id makes html fetch the text at that revision instead of the
    // present one.
    view_revision(WikiPage{cur_page->subreddit, cur_page->name, ws.ids[static_cast<std::size_t>(row)]});
}

void Mywin::view_revision(const WikiPage& revision) {
    WikiScreens& ws = screens(*this);
    // The list is hidden, not retired, because closerevert shows it again with its rows as they
    // were.
    if (ewpanel) ewpanel->Hide();
    retire(*this, rewpanel);
    RowScreen l = start_screen(*this, kDescriptionHelp);
    rewpanel = l.panel;
    add_caption(l, "Revision.");
    wxTextCtrl* field = add_field(l, "Revision text.", wxTE_READONLY | wxTE_MULTILINE | wxHSCROLL, wxSize(700, 700));
    add_button(l, "Revert.", [this] { revert(); });
    add_button(l, "Close.", [this] { closerevert(); });
    ws.revision_text = field;

    std::string html;
    // A failed read puts a fixed sentence in the view instead of letting the exception leave the
    // event handler.
    try {
        html = client().html(revision);
    } catch (...) {
        html = kDescriptionUnavailable;
    }
    fill_view(field, html);
    showpanel(l.panel);
    field->SetFocus();
    // revert takes its target from here and not from cur_page, so it acts on the revision this
    // screen was opened for.
    ws.revision = revision;
}

// Returns to the list that view_revision hid without fetching the revisions again. ws.editors is
// that list, despite its name.
void Mywin::closerevert() {
    WikiScreens& ws = screens(*this);
    retire(*this, rewpanel);
    if (!ewpanel) return;
    showpanel(ewpanel);
    if (ws.editors) ws.editors->SetFocus();
}

void Mywin::revert() {
    WikiScreens& ws = screens(*this);
    if (!ws.revision) return;
    if (!core::ask_yes_no("Are you sure you wish to revert the page to this version?", "Confirmation")) return;
    try {
        client().revert(*ws.revision);
        // Reached only when the service accepted the revert. A new object replaces the old one
        // instead of changing it, so another holder of the old page sees no change. The revision
        // it now carries does not affect the page editor, which asks for the text with no
        // revision.
        cur_page = std::make_shared<WikiPage>(*ws.revision);
        core::show_dialog("I have successfully reverted the page.", "Awesome", core::INFO_BOX);
    } catch (...) {
        core::send_error2(std::current_exception(), "an error occurred while reverting the selected wiki page.");
    }
}

// ------------------------------------------------------------- page editor

void Mywin::edit_page() {
    // The page screen's "Edit." edits the page it shows, even when the page
    // list's menu has made another page the current one since.
    WikiScreens& ws = screens(*this);
    if (ws.shown_page) cur_page = std::make_shared<WikiPage>(*ws.shown_page);
    editwikipage(1);
}

// Opens the same editor with code 2, which makes goawaywiki return to the page list instead of the
// page screen.
void Mywin::editwpage() { editwikipage(2); }

void Mywin::editwikipage(int num) {
    if (!cur_page) return;
    WikiScreens& ws = screens(*this);
    // Remembered until the editor closes: goawaywiki picks the screen to return to by it, and
    // savewiki uses it to decide whether the page screen's text must be refreshed.
    ws.num = num;
    // The revision view, this editor and the new page form share rewpanel, so only one of them is
    // open at a time.
    retire(*this, rewpanel);
    RowScreen l = start_screen(*this, kDescriptionHelp);
    rewpanel = l.panel;

    // The editor starts from the page as it is now, not from a revision.
    std::string markdown;
    // Reset before the request and set only once the text has arrived, so a failure leaves it
    // false and savewiki refuses to write.
    ws.editor_text_read = false;
    try {
        markdown = client().markdown(WikiPage{cur_page->subreddit, cur_page->name, std::nullopt});
        ws.editor_text_read = true;
    } catch (...) {
        markdown = kDescriptionUnavailable;
    }
    add_caption(l, "Page Editor.");
    wxTextCtrl* field = add_field(l, "Page Editor.", wxTE_MULTILINE, wxSize(700, 700));
    add_button(l, "Save.", [this] { savewiki(); });
    add_button(l, "Cancel.", [this] { goawaywiki(); });
    // savewiki reads the text to save through this pointer; newpage stores its body field in the
    // same place.
    ws.nt1 = field;
    field->SetValue(wxString::FromUTF8(markdown));
    field->SetInsertionPoint(0);
    showpanel(l.panel);
    field->SetFocus();
}

// Runs for "Cancel." and after a successful save. The page list is also the way out when the page
// screen has been destroyed since the editor was opened.
void Mywin::goawaywiki() {
    WikiScreens& ws = screens(*this);
    retire(*this, rewpanel);
    if (ws.num == 1 && wppanel) {
        showpanel(wppanel);
        if (ws.page_text) ws.page_text->SetFocus();
    } else {
        show_page_list(*this);
    }
}

void Mywin::savewiki() {
    WikiScreens& ws = screens(*this);
    if (!cur_page) return;
    if (!ws.editor_text_read) {
        // The field holds a failure sentence, not the page: saving it would
        // replace the page's text with that sentence.
        core::show_dialog(kUnreadPageRefused, kOops, core::INFO_BOX);
        return;
    }
    const std::string reason = core::ask("Please enter a reason for your edit. This may not be left blank.");
    // An empty reason ends the save before anything is sent; the editor stays open with its text.
    if (reason.empty()) return;
    const std::string content = value_of(ws.nt1);
    // A failed edit returns with the editor still open, so the typed text is kept for another try.
    try {
        client().edit(*cur_page, content, reason);
    } catch (...) {
        core::send_error2(std::current_exception(), "An error cropped up while editing this page.");
        return;
    }
    // Only an editor opened from the page screen has a view to refresh. This comes before
    // goawaywiki, so that screen reappears with the new text already in it.
    if (ws.num == 1 && ws.page_text) {
        // The page text gets its element list anew from the saved page, so
        // the navigation keys find the new headings and links; should the
        // page not be read back, the saved text is shown as the reading mode
        // converts it.
        try {
            fill_view(ws.page_text, client().html(WikiPage{cur_page->subreddit, cur_page->name, std::nullopt}));
        } catch (...) {
            text::ReadOnlyView::bind(ws.page_text).show_plain(text::parse_markdown(content, g.mode));
            ws.page_text->SetInsertionPoint(0);
        }
    }
    core::show_dialog("Page saved!", "Awesome!", core::INFO_BOX);
    goawaywiki();
}

// ------------------------------------------------------------ page editors

void Mywin::editorsw() {
    if (!cur_page) return;
    WikiScreens& ws = screens(*this);
    if (wpanel) wpanel->Hide();
    retire(*this, ewpanel);
    RowScreen l = start_screen(*this, kListHelp);
    ewpanel = l.panel;
    platform::AccessibleList* list = add_list(l, "Editors.", "Editors.", "Editors.");
    ws.editors = list;
    // Fills the list through ws.editors and so must come after that pointer is set.
    refresh_weditors();
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { weditors(e.GetIndex()); });
    showpanel(l.panel);
    list->SetFocus();
}

// Rebuilds the whole list from the service, both when the screen opens and after each change. The
// rows are the names in order, then "Add.", then "Back."; weditors works out its choices from the
// same layout.
void Mywin::refresh_weditors() {
    WikiScreens& ws = screens(*this);
    platform::AccessibleList* list = ws.editors;
    if (!list || !cur_page) return;
    list->DeleteAllItems();
    // Cleared before the request, so a failed fetch leaves no old names: the list then holds just
    // "Add." at row 0 and "Back." at row 1, which still matches a count of zero in weditors.
    ws.editor_names.clear();
    try {
        ws.editor_names = client().settings(*cur_page).editors;
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while fetching the wiki.");
    }
    for (const std::string& n : ws.editor_names) list->Append(n);
    list->Append("Add.");
    list->Append("Back.");
    // Deleting the rows dropped the focused one, so the first row is chosen again; with no names
    // that is "Add.".
    list->Focus(0);
    list->Select(0);
}

// Sorts the row by the number of names. With two editors, rows 0 and 1 are names, row 2 is "Add."
// and row 3 is "Back.".
void Mywin::weditors(long row) {
    WikiScreens& ws = screens(*this);
    const auto n = static_cast<long>(ws.editor_names.size());
    if (row < 0 || !cur_page) return;
    if (row == n + 1) {
        retire(*this, ewpanel);
        show_page_list(*this);
    } else if (row == n) {
        const std::string name = core::ask("Please enter the name of a redditor you wish to add.");
        if (name.empty()) return;
        try {
            client().allow_editor(*cur_page, name, true);
            // refresh_weditors reports a failed fetch itself, so the catch below is not entered
            // for one and an editor who was added is not announced as a failure.
            refresh_weditors();
            core::show_dialog("I have successfully added the entered redditor as an editor of this wiki page!",
                              "Awesome", core::INFO_BOX);
        } catch (...) {
            core::send_error2(std::current_exception(), "An error cropped up while adding an editor.");
        }
    } else if (row < n) {
        const std::string name = ws.editor_names[static_cast<std::size_t>(row)];
        if (!core::ask_yes_no("Are you sure you wish to remove " + name + " as an editor of this page?", "Question."))
            return;
        try {
            // The same call as for adding, with false to take the name off; the question above has
            // to be answered first.
            client().allow_editor(*cur_page, name, false);
            refresh_weditors();
            core::show_dialog("I have successfully removed the selected redditor as an editor of this wiki page!",
                              "Awesome", core::INFO_BOX);
        } catch (...) {
            core::send_error2(std::current_exception(), "An error cropped up while removing an editor.");
        }
    }
}

// --------------------------------------------------------------- new page

void Mywin::newpage() {
    WikiScreens& ws = screens(*this);
    retire(*this, rewpanel);
    RowScreen l = start_screen(*this, kDescriptionHelp);
    rewpanel = l.panel;
    add_caption(l, "Page Title.");
    ws.nt2 = add_field(l, "Page Title.", 0, wxSize(300, 300));
    add_caption(l, "Page Body.");
    // Shares ws.nt1 with the page editor. The two cannot be mixed up because opening either
    // retires the other's panel.
    ws.nt1 = add_field(l, "Page Editor.", wxTE_MULTILINE, wxSize(700, 700));
    add_caption(l, "Cretqaion reason, optional.");
    ws.nt3 = add_field(l, "Page creation reason, optional.", 0, wxSize(300, 300));
    add_button(l, "Save.", [this] { savenewpage(); });
    add_button(l, "Cancel.", [this] { cancelnewpage(); });
    showpanel(l.panel);
    ws.nt2->SetFocus();
}

void Mywin::cancelnewpage() {
    retire(*this, rewpanel);
    show_page_list(*this);
}

void Mywin::savenewpage() {
    WikiScreens& ws = screens(*this);
    const std::string title = value_of(ws.nt2);
    const std::string body = value_of(ws.nt1);
    const std::string reason = value_of(ws.nt3);
    // Runs before any request: body, title and resulting name are checked, and a refusal leaves
    // the form open with everything typed.
    if (auto refused = new_page_refusal(title, body)) {
        core::show_dialog(*refused, kOops, core::INFO_BOX);
        return;
    }
    try {
        // One client serves both the check and the creation. If exists fails for a reason other
        // than a missing page, its exception goes to the catch below and nothing is created.
        Wiki w = client();
        // The service writes over a page of the same name without a word:
        // a new page must not replace one that is there.
        if (w.exists(wiki, new_page_name(title))) {
            core::show_dialog(kPageExists, kOops, core::INFO_BOX);
            return;
        }
        // The page gets the name made from the title, while the list row below shows the title as
        // typed: "My Page" is listed but stored as "my_page".
        WikiPage created = w.create(wiki, title, body, reason);
        std::vector<WikiPage>& pages = listed_pages();
        if (ws.pages) {
            // The new row goes in front of the last two. A list of 7 rows gives 5, so the page
            // becomes row 5 and entry 5 of the page vector, keeping the two in step. max keeps the
            // position from going negative on a shorter list.
            const long at = std::max(0L, ws.pages->GetItemCount() - 2);
            ws.pages->InsertItem(at, title);
            // min caps the position at the vector's end, since inserting past it would be
            // undefined.
            pages.insert(pages.begin() + std::min<long>(at, static_cast<long>(pages.size())), created);
        }
        // Reached only after the page was created; an exception skips it, so the form and its text
        // stay on screen.
        retire(*this, rewpanel);
        show_page_list(*this);
    } catch (...) {
        core::send_error2(std::current_exception(), "Error creating page.");
    }
}
