// The wiki's page screen, its page list and the moderator menu of the list.
#include <any>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "browse/source.h"
#include "core/errors_report.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/popup_menu.h"
#include "platform/widgets/row_event.h"
#include "text/navigation_gui.h"
#include "wiki/wiki_logic.h"
#include "wiki/wiki_screens.h"

using core::g;

namespace wikis {
namespace {

const char* const kPageHelp =
    "This is a wiki page of a subreddit. You can use your web navigation keystrokes: h for heading, k for link, l "
    "for list and q for block quote to quickly jump through the page. Use tab to find the back button.";
const char* const kFetchWiki = "An error occurred while fetching the wiki.";
const char* const kSettingsFailed = "An error cropped up while updating the settings of this page.";

// The subreddit list and the post list belong to other parts of the program;
// the wiki reaches them where they are built.
template <class W>
wxWindow* subreddit_list_panel(W& w) {
    // The test is made on the template parameter, so a window type without this member still
    // compiles and the function yields null. Callers must be ready for that null.
    if constexpr (requires { w.subpanel; }) return w.subpanel;
    else return nullptr;
}
template <class W>
wxWindow* subreddit_list_control(W& w) {
    if constexpr (requires { w.subreddits; }) return w.subreddits;
    else return nullptr;
}
template <class W>
wxWindow* home_panel(W& w) {
    if constexpr (requires { w.homepanel; }) return w.homepanel;
    else return nullptr;
}
template <class W>
wxWindow* home_list(W& w) {
    if constexpr (requires { w.homelist; }) return w.homelist;
    else return nullptr;
}
// The text view the shared keys of the main window read.
template <class W>
void set_text_view(W& w, wxTextCtrl* field) {
    if constexpr (requires { w.t1 = field; }) w.t1 = field;
}

// Hides the outer panels but keeps them, so that show_screen can bring them back with their
// contents. Either panel may be missing.
void hide_outer_screens(Mywin& w) {
    if (wxWindow* p = subreddit_list_panel(w)) p->Hide();
    if (w.subredditpanel) w.subredditpanel->Hide();
}

// Only the focus target is checked for null. The panel goes to showpanel as it is, so the caller
// must know that it exists.
void show_again(Mywin& w, wxWindow* panel, wxWindow* focus) {
    w.showpanel(panel);
    if (focus) focus->SetFocus();
}

// Expects a screen chosen from the result of present(). The page list checks its own existence
// again, and without a home panel the last case does nothing.
void show_screen(Mywin& w, Screen s) {
    WikiScreens& ws = screens(w);
    switch (s) {
        case Screen::PageScreen: show_again(w, w.wppanel, ws.page_text); return;
        case Screen::PageList: show_page_list(w); return;
        case Screen::PostList: show_again(w, w.subredditpanel, w.creddit); return;
        case Screen::SubredditList: show_again(w, subreddit_list_panel(w), subreddit_list_control(w)); return;
        case Screen::None:
            // Nothing the wiki was entered from is left: home is better than
            // an empty window.
            if (wxWindow* h = home_panel(w)) show_again(w, h, home_list(w));
            return;
    }
}

// A snapshot of the screens that exist now. Take it after retiring the screen being left: the
// retire functions clear the panel pointer, and a snapshot taken earlier would still report that
// screen as a place to return to.
Present present(Mywin& w) {
    Present p;
    p.page_screen = w.wppanel.get() != nullptr;
    p.page_list = page_list_exists(w);
    p.post_list = w.subredditpanel != nullptr;
    p.subreddit_list = subreddit_list_panel(w) != nullptr;
    return p;
}

void retire_page_screen(Mywin& w) {
    if (w.wppanel) retire_screen(w, w.wppanel);
    w.wppanel = nullptr;
}

void retire_page_list(Mywin& w) {
    if (w.wpanel) retire_screen(w, w.wpanel);
    w.wpanel = nullptr;
}

// Decides what the screens offer: the Edit and Page list buttons, and the context menu of the
// list. A missing sign-in also throws inside the try and so counts as no.
bool moderates(const std::string& subreddit) {
    // Without a clear answer the reader gets the screen every reader gets.
    try {
        return client().user_is_moderator(subreddit);
    } catch (...) {
        return false;
    }
}

// Replaces any earlier page screen with a new one. When html is empty the screen is still built,
// with the kPageUnavailable text, so the reader can always use Close.
void build_page_screen(Mywin& w, const WikiPage& page, const std::optional<std::string>& html) {
    WikiScreens& ws = screens(w);
    hide_outer_screens(w);
    retire_page_screen(w);

    ScreenPanel* panel = wiki_panel(w, kPageHelp);
    w.wppanel = panel;
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxEXPAND | wxALIGN_LEFT | wxALL;
    h->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(page.name)), 0, flags, 5);
    auto* field = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(700, 700),
                                 wxTE_READONLY | wxTE_MULTILINE | wxHSCROLL);
    platform::set_accessible_name(field, page.name);
    h->Add(field, 1, flags, 5);
    if (moderates(page.subreddit)) {
        auto* edit = new wxButton(panel, wxID_ANY, "Edit.");
        // The handlers keep a reference to the main window. That holds because the panel is a
        // child of this window and cannot outlive it.
        edit->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { w.edit_page(); });
        h->Add(edit, 1, flags, 5);
        auto* list = new wxButton(panel, wxID_ANY, "Page list.");
        list->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { w.list_wiki(); });
        h->Add(list, 1, flags, 5);
    }
    auto* close = new wxButton(panel, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { w.backwiki(); });
    h->Add(close, 1, flags, 5);
    v->Add(h);
    panel->SetSizer(v);

    // Copies are kept because page may refer to an element of listed_pages(), which list_wiki
    // clears. wikiadmin later points cur_page at the focused row, while shown_page stays with the
    // page on this screen.
    w.cur_page = std::make_shared<WikiPage>(page);
    ws.shown_page = page;
    ws.page_text = field;
    text::ReadOnlyView& view = text::ReadOnlyView::bind(field);
    view.show_html(html ? *html : std::string(kPageUnavailable));
    set_text_view(w, field);
    // Set after the text is filled in, so that reading starts at the top of the page.
    field->SetInsertionPoint(0);
    w.showpanel(panel);
    field->SetFocus();
}

}  // namespace

WikiScreens& screens(Mywin& w) {
    if (!w.wiki_screens) w.wiki_screens = std::make_shared<WikiScreens>();
    return *w.wiki_screens;
}

std::vector<WikiPage>& listed_pages() {
    using Pages = std::shared_ptr<std::vector<WikiPage>>;
    // The pointer form of any_cast gives null instead of throwing, so an empty g.pages, one
    // holding another type and one holding a null pointer are all replaced by an empty vector.
    auto* held = std::any_cast<Pages>(&g.pages);
    if (!held || !*held) {
        g.pages = std::make_shared<std::vector<WikiPage>>();
        // The cast is repeated because the assignment replaced the object inside g.pages, and the
        // earlier pointer no longer refers to it.
        held = std::any_cast<Pages>(&g.pages);
    }
    return **held;
}

// Makes a new Wiki for each call. As it can throw, the callers here keep the call inside their try
// blocks.
Wiki client() { return Wiki(browse::signed_in_session()); }

bool page_list_exists(Mywin& w) {
    WikiScreens& ws = screens(w);
    // A live list is not enough: it must also be a child of the current wpanel. If another screen
    // has put its own panel there, the parents differ and the answer is false.
    return w.wpanel && ws.pages && ws.pages->GetParent() == w.wpanel.get();
}

void show_page_list(Mywin& w) {
    if (!page_list_exists(w)) return;
    show_again(w, w.wpanel, screens(w).pages);
}

ScreenPanel* wiki_panel(Mywin& w, const char* help) {
    auto* panel = new ScreenPanel(&w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(*wxWHITE);
    panel->help = help;
    return panel;
}

}  // namespace wikis

using namespace wikis;

// ------------------------------------------------------------ page screen

void Mywin::view_wiki2(wxCommandEvent&) {
    browse::SourcePtr source = browse::current_source();
    if (!source || !source->is_subreddit()) return;
    show_wiki_page(source->subreddit_name(), kFromPostList);
}

// An empty page name means "index". wiki and wikiactual are set before the fetch because the
// fallback, list_wiki, reads wiki to know whose pages to list, and Back in that list reads
// wikiactual.
void Mywin::show_wiki_page(const std::string& subreddit, int actual, const std::string& page) {
    wikiactual = actual;
    wiki = subreddit;
    const WikiPage p{subreddit, page.empty() ? std::string("index") : page, std::nullopt};
    std::string html;
    try {
        html = client().html(p);
    } catch (...) {
        // No such page, no access or no answer: the list of what there is.
        list_wiki();
        return;
    }
    build_page_screen(*this, p, html);
}

// Used for a row of the page list. Unlike the overload by name, a failed fetch does not lead to
// the list: html stays empty and the page screen says that the page is unavailable.
void Mywin::show_wiki_page(const WikiPage& page, int actual) {
    wikiactual = actual;
    wiki = page.subreddit;
    std::optional<std::string> html;
    try {
        html = client().html(page);
    } catch (...) {
    }
    build_page_screen(*this, page, html);
}

void Mywin::backwiki() {
    // Must come before present(), or the page screen being closed would count as still there.
    retire_page_screen(*this);
    show_screen(*this, close_page_returns_to(present(*this)));
}

// -------------------------------------------------------------- page list

void Mywin::list_wiki() {
    WikiScreens& ws = screens(*this);
    hide_outer_screens(*this);
    retire_page_screen(*this);
    retire_page_list(*this);

    ScreenPanel* panel = wiki_panel(*this, kListHelp);
    wpanel = panel;
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxEXPAND | wxALIGN_LEFT | wxALL;
    h->Add(new wxStaticText(panel, wxID_ANY, "Pages."), 0, flags, 5);
    auto* list = new platform::AccessibleList(panel, "Pages.", wxID_ANY, wxDefaultPosition, wxSize(300, 300));
    ws.pages = list;
    h->Add(list, 1, flags, 5);
    v->Add(h);
    panel->SetSizer(v);

    std::vector<WikiPage>& pages = listed_pages();
    // Emptied before the fetch, so that after a failure the pages of an earlier wiki do not remain
    // behind the rows.
    pages.clear();
    try {
        for (const std::string& name : client().page_names(wiki)) pages.push_back(WikiPage{wiki, name, std::nullopt});
    } catch (...) {
        core::send_error2(std::current_exception(), kFetchWiki);
    }
    for (const WikiPage& p : pages) list->Append(p.name);
    // swp finds these two rows by counting from the number of pages, so they must follow the pages
    // in this order. After a failed fetch they can be the only rows.
    list->Append("New Page.");
    list->Append("Back.");
    // Row 0 exists even for a wiki without pages, because the two fixed rows were just added.
    list->Focus(0);
    list->Select(0);

    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { swp(e.GetIndex()); });
    // The moderator check is made once, when the list is built, and not at each opening of the
    // menu.
    if (moderates(wiki)) list->Bind(platform::EVT_ROW_CONTEXT_MENU, [this](platform::RowEvent&) { wikiadmin(); });
    showpanel(panel);
    list->SetFocus();
}

// Turns a row into an action. With three pages, rows 0 to 2 open a page, row 3 starts a new page
// and row 4 goes back. A negative or larger row does nothing.
void Mywin::swp(long row) {
    const std::vector<WikiPage>& pages = listed_pages();
    if (row < 0) return;
    const auto n = static_cast<long>(pages.size());
    if (row < n) {
        show_wiki_page(pages[static_cast<std::size_t>(row)], kFromPageList);
    } else if (row == n) {
        newpage();
    } else if (row == n + 1) {
        retire_page_list(*this);
        // wikiactual still holds where the wiki was entered from, and present() runs after the
        // list is retired, so the list cannot be chosen as its own return screen.
        show_screen(*this, back_from_list_returns_to(wikiactual, present(*this)));
    }
}

// ---------------------------------------------------------- moderator menu

void Mywin::wikiadmin() {
    WikiScreens& ws = screens(*this);
    if (!ws.pages) return;
    const long row = ws.pages->GetFocusedItem();
    const std::vector<WikiPage>& pages = listed_pages();
    // Leaves out the "New Page." and "Back." rows, which have no page object, and the negative
    // index of a list without a focused row.
    if (row < 0 || row >= static_cast<long>(pages.size())) return;
    cur_page = std::make_shared<WikiPage>(pages[static_cast<std::size_t>(row)]);
    PageSettings s;
    try {
        // Read before the menu opens because the wording of the last entry depends on whether the
        // page is listed now. If the read fails, no menu appears.
        s = client().settings(*cur_page);
    } catch (...) {
        return;
    }
    enum { kEdit = 1, kRevisions, kContributors, kListing };
    const int chosen = platform::popup_menu(ws.pages, {{kEdit, "Edit page."},
                                                       {kRevisions, "Revisions."},
                                                       {kContributors, "Contributors."},
                                                       {kListing, listing_label(s.listed)}});
    switch (chosen) {
        case kEdit: editwpage(); break;
        case kRevisions: revisionsp(); break;
        case kContributors: editorsw(); break;
        // Uses the same state that produced the label, so the action matches the entry the
        // moderator chose.
        case kListing: togglepagew(listing_value(s.listed)); break;
        default: break;
    }
}

// Works on cur_page, which wikiadmin sets just before. The update sends listing and permission
// level together, so the level has to be read first. A failed read ends quietly, while a failed
// update is reported.
void Mywin::togglepagew(bool listed) {
    if (!cur_page) return;
    PageSettings s;
    try {
        // The permission level goes back as the service has it now.
        s = client().settings(*cur_page);
    } catch (...) {
        return;
    }
    try {
        client().update_settings(*cur_page, listed, s.permlevel);
        // Reached only when update_settings returns normally; an exception skips it and goes to
        // the error report.
        core::show_dialog("Setting updated!", "Right Oh.", core::INFO_BOX);
    } catch (...) {
        core::send_error2(std::current_exception(), kSettingsFailed);
    }
}
