// The post list's search command, new posts from the list, the rules screen
// and the widgets screen.
#include "browse/side_screens.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "browse/browse_screen.h"
#include "browse/side_dialogs.h"
#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "platform/widgets/row_event.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/link_menu.h"
#include "text/navigation_gui.h"
#include "text/viewer_dlg.h"

namespace browse {
namespace {

const char* const kRulesHelp = "There are no special keystrokes for this screen, only the standard arrow keys and tab key.";
const char* const kWidgetsHelp =
    "This is the top and side bar. Navigate this screen using your arrow keys then press tab when you want to close "
    "it.";
const char* const kWidgetsUnavailable = "Unable to retrieve the top and side bar items.";

// The editor of new posts lives with the composing screens; a build without
// it says so.
template <class W>
int open_editor(W& w, const SubredditChoices& reddits, long which) {
    // The test works because W is a template parameter: a missing two-argument new_post then makes
    // the requires expression false, where naming Mywin directly would stop the build. Mywin's own
    // new_post(wxCommandEvent&) does not satisfy it.
    if constexpr (requires(SubredditChoices r) { w.new_post(r, 0L); }) {
        return w.new_post(reddits, which);
    } else {
        not_available("Writing a new post");
        // Anything but 1 means no post was submitted, so new_post_from_list does not reload the
        // list.
        return 0;
    }
}
template <class W>
constexpr bool has_editor() {
    return requires(W& w, SubredditChoices r) { w.new_post(r, 0L); };
}

// The wiki's page view lives with the wiki's screens: a page of a
// subreddit's wiki, 3 naming the post list as the screen it came from.
template <class W>
constexpr bool has_wiki() {
    return requires(W& w, std::string s) { w.show_wiki_page(s, 3, s); };
}
template <class W>
void open_wiki_page(W& w, const std::string& subreddit, const std::string& page) {
    // Does nothing when W has no show_wiki_page, so a caller has to ask has_wiki before it closes
    // the screen the user is on.
    if constexpr (has_wiki<W>()) w.show_wiki_page(subreddit, 3, page);
}

// The text view the quick-navigation keys and the link menu work on.
template <class W>
void set_text_view(W& w, wxTextCtrl* field) {
    if constexpr (requires { w.t1 = field; }) w.t1 = field;
}

// The screen's panel: white, every key to the window, its help for F1.
ScreenPanel* side_panel(Mywin* w, const char* help) {
    auto* panel = new ScreenPanel(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(*wxWHITE);
    panel->help = help;
    return panel;
}

// Shared end of closerules and closewidgets. They destroy their own panel first; without a post
// list panel nothing is shown or focused here.
void back_to_post_list(Mywin& w) {
    if (!w.subredditpanel) return;
    w.showpanel(w.subredditpanel);
    if (w.creddit) w.creddit->SetFocus();
}

}  // namespace

// Works in the order check, offer, reload. Failures to reach the service do not end the attempt:
// each step falls back to what is known locally, and only a stated contributor restriction, a
// missing source or a missing editor stops it before the editor opens.
void new_post_from_list(Mywin& w, const NewPostEditor& editor) {
    SourcePtr source = current_source();
    if (!source) return;
    SessionPtr session;
    try {
        // A failure leaves session null on purpose; the two steps below that need it test for that
        // and take their own fallback.
        session = signed_in_session();
    } catch (...) {
    }
    std::shared_ptr<const reddit::Subreddit> current;
    if (source->is_subreddit()) {
        try {
            if (!session) throw std::runtime_error("no one is signed in");
            current = session->subreddit(source->subreddit_name()).fetch();
            // Only a status the service states counts: an unknown one lets the
            // user try.
            if (current && contributors_only(current->subreddit_type, current->json_bool("user_is_contributor"))) {
                core::show_dialog(kContributorsOnly, "Oops", core::INFO_BOX);
                return;
            }
        } catch (...) {
        }
        if (!current) {
            // An object with nothing but the display name set. It lets the listed subreddit still
            // be offered and preselected although its data could not be read.
            auto sub = std::make_shared<reddit::Subreddit>();
            sub->display_name = source->subreddit_name();
            current = sub;
        }
    }
    // Tested after the contributor check, so in a restricted subreddit the user hears about the
    // restriction and not about the missing editor.
    if (!editor) {
        not_available("Writing a new post");
        return;
    }
    SubredditChoices subs;
    try {
        if (!session) throw std::runtime_error("no one is signed in");
        subs = subscription_choices(*session);
    } catch (...) {
        // The user can still write a post: the choices are then built from an empty subscription
        // list plus the listed subreddit, if there is one.
        subs.clear();
    }
    const NewPostChoices c = new_post_choices(std::move(subs), source->display_name(), current);
    // The editor is not handed a negative index: which = -1 becomes 0, while 4 stays 4. As -1
    // means nothing to offer, c.reddits can be empty when 0 is passed.
    if (editor(c.reddits, std::max<long>(c.which, 0)) != 1) return;
    try {
        // The post is already submitted here, so an error concerns only the reload and is reported
        // as a list that cannot be opened.
        w.fill_creddit(w.callstr());
    } catch (...) {
        core::send_error2(std::current_exception(), kCannotAccess);
    }
}

}  // namespace browse

using namespace browse;

// ----------------------------------------------------------------- search

void Mywin::search_r(wxCommandEvent&) {
    std::vector<std::string> texts;
    if (flairs)
        for (const BrowseFlair& f : *flairs) texts.push_back(f.text);
    SessionPtr session;
    try {
        session = signed_in_session();
    } catch (...) {
    }
    // A missing session is passed on as null. When no listing comes back, the list and the focus
    // stay as they were.
    ListingPtr result = do_search(current_source(), session, texts);
    if (!result) return;
    fill_creddit(result);
    if (creddit) creddit->SetFocus();
}

// --------------------------------------------------------------- new post

void Mywin::new_post(wxCommandEvent&) {
    // Stays an empty function when the window has no editor. new_post_from_list tests for exactly
    // that, so the lambda must not be set unconditionally.
    NewPostEditor editor;
    if constexpr (has_editor<Mywin>()) {
        editor = [this](const SubredditChoices& r, long which) { return open_editor(*this, r, which); };
    }
    new_post_from_list(*this, editor);
}

// ------------------------------------------------------------------ rules

void Mywin::show_rules(wxCommandEvent&) { show_rules(); }

// Reached from the post list and from the rules row of the widgets screen. The panel is built
// before the service is asked, and a failure is written into the text field, so the screen opens
// either way.
void Mywin::show_rules() {
    SourcePtr source = current_source();
    if (subredditpanel) subredditpanel->Hide();
    ScreenPanel* panel = side_panel(this, kRulesHelp);
    rpanel = panel;
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    h->Add(new wxStaticText(panel, wxID_ANY, "Rules."), 0, flags, 5);
    auto* field = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(700, 700),
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(field, "Rules.");
    h->Add(field, 1, flags, 5);
    auto* close = new wxButton(panel, wxID_ANY, "Close.");
    h->Add(close, 1, flags, 5);
    v->Add(h, 0, 0, 0);
    panel->SetSizer(v);

    // Each opening asks the service again: the rules are not kept.
    std::string html;
    try {
        // The catch below turns this into the same text as a failed request, so a source such as
        // the front page shows the unavailable message.
        if (!source || !source->is_subreddit()) throw std::runtime_error("only a subreddit has rules");
        SessionPtr session = signed_in_session();
        html = rules_html(session->get_raw("/r/" + reddit::Session::enc(source->subreddit_name()) + "/about/rules"));
    } catch (...) {
        html = std::string(kRulesUnavailable) + "<br>";
    }
    text::ReadOnlyView& view = text::ReadOnlyView::bind(field);
    view.show_html(html);
    // Points t1 at the field of this screen, after the view has been bound to it and filled.
    set_text_view(*this, field);
    // Puts the caret at the start, so reading with the arrow keys begins at the first line.
    field->SetInsertionPoint(0);

    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { closerules(); });
    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { closerules(); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    panel->accel_tbl = keys;
    showpanel(panel);
    field->SetFocus();
}

// Clearing rpanel after Destroy makes a second call harmless and keeps a dangling pointer out of
// the window.
void Mywin::closerules() {
    if (rpanel) rpanel->Destroy();
    rpanel = nullptr;
    back_to_post_list(*this);
}

// ---------------------------------------------------------------- widgets

void Mywin::topside(wxCommandEvent&) { topside(); }

// Reads the rows before touching any window. From then on vw holds them for activate_widget, which
// finds the widget by its row number in the list.
void Mywin::topside() {
    SourcePtr source = current_source();
    auto rows = std::make_shared<std::vector<BrowseWidgetRow>>();
    try {
        if (!source || !source->is_subreddit()) throw std::runtime_error("only a subreddit has widgets");
        SessionPtr session = signed_in_session();
        *rows = widget_rows(session->get_raw("/r/" + reddit::Session::enc(source->subreddit_name()) + "/api/widgets"));
    } catch (...) {
        // The post list offered the button after reading them; should they
        // fail now, the user stays on the post list and hears why.
        core::send_error2(std::current_exception(), kWidgetsUnavailable);
        return;
    }
    // Replaced only once the read has succeeded. The shared pointer keeps the rows alive after
    // this method returns.
    vw = rows;
    if (subredditpanel) subredditpanel->Hide();
    ScreenPanel* panel = side_panel(this, kWidgetsHelp);
    wpanel = panel;
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    h->Add(new wxStaticText(panel, wxID_ANY, "Widgets."), 0, flags, 5);
    auto* list = new platform::AccessibleList(panel, "Widgets.", wxID_ANY, wxDefaultPosition, wxSize(300, 300));
    widgets = list;
    panel->Bind(wxEVT_DESTROY, [this, panel](wxWindowDestroyEvent& e) {
        // Destroy events travel up from child windows, so the list and the button send theirs
        // through here too. Only the panel's own event may clear widgets, which would otherwise
        // point at a deleted list.
        if (e.GetEventObject() == panel) widgets = nullptr;
        e.Skip();
    });
    h->Add(list, 1, flags, 5);
    auto* close = new wxButton(panel, wxID_ANY, "Close.");
    h->Add(close, 1, flags, 5);
    v->Add(h, 0, 0, 0);
    panel->SetSizer(v);

    // List row i must stay rows[i], since activation uses the index alone. A row of kind "button"
    // named "Guide" reads "button, Guide".
    for (std::size_t i = 0; i < rows->size(); ++i) list->InsertItem(static_cast<long>(i), (*rows)[i].line());
    // With no widgets there is no row 0 to focus or select.
    if (!rows->empty()) {
        list->Focus(0);
        list->Select(0);
    }
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { activate_widget(e); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { closewidgets(); });
    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { closewidgets(); });
    keys->add(platform::kModCtrl, 'H', [this] { makemin(); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    panel->accel_tbl = keys;
    list->SetFocus();
    showpanel(panel);
    list->SetFocus();
}

// Acts by the kind of the row: a button opens the wiki or the browser, a text opens a viewer, and
// the rules row changes to the rules screen. Rows of another kind do nothing.
void Mywin::activate_widget(platform::RowEvent& event) {
    const long row = event.GetIndex();
    // With three rows, indexes 0 to 2 pass; -1 and 3 are ignored.
    if (!vw || row < 0 || static_cast<std::size_t>(row) >= vw->size()) return;
    // A copy, so that the row stays valid whatever happens to vw while another window or screen is
    // opened below.
    const BrowseWidgetRow r = (*vw)[static_cast<std::size_t>(row)];
    if (r.kind == "button") {
        const WidgetLink link = classify_widget_link(r.payload);
        if (link.kind == WidgetLink::Kind::Wiki) {
            // A link names the wiki it leads to: another subreddit's page is
            // read in that subreddit's wiki, not in a page of the same name
            // here that may not exist or say something else.
            SourcePtr source = current_source();
            // On the list of subreddit "a", a link naming "b" gives "b" and a link naming none
            // gives "a". On the front page a link naming none gives an empty text, which is
            // refused next.
            const std::string sub =
                wiki_link_subreddit(link, source && source->is_subreddit() ? source->subreddit_name() : "");
            if (!has_wiki<Mywin>() || sub.empty()) {
                // Without the wiki's screens the widgets screen stays rather
                // than leaving the user nowhere.
                not_available("The wiki");
                return;
            }
            // The widgets screen goes away only now that the wiki is known to be available. link
            // and sub are local, so they outlast the panel.
            if (wpanel) wpanel->Destroy();
            wpanel = nullptr;
            open_wiki_page(*this, sub, link.page);
            return;
        }
        // An address the browser may not open (another scheme) is left alone.
        text::open_in_browser(text::resolve_link(link.address));
    } else if (r.kind == "text") {
        // The widgets panel is not destroyed for this kind, unlike for the wiki and the rules.
        text::show_text_viewer(nullptr, "Widget information.", r.payload);
    } else if (r.kind == "subreddit-rules") {
        // The rules screen replaces this one: closerules later leads to the post list, not back to
        // the widgets.
        if (wpanel) wpanel->Destroy();
        wpanel = nullptr;
        show_rules();
    }
}

// Leaves vw filled; the next topside replaces it, and no list is left that could activate its
// rows.
void Mywin::closewidgets() {
    if (wpanel) wpanel->Destroy();
    wpanel = nullptr;
    back_to_post_list(*this);
}
