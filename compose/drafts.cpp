// The main window's side of composing: the post editor and the crosspost
// editor opened from other screens, and the drafts screen.
#include <thread>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "browse/browse_screen.h"
#include "compose/crosspost.h"
#include "compose/editor_logic.h"
#include "compose/post_editor.h"
#include "core/errors_report.h"
#include "core/mywin.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"

namespace {

using compose::Draft;

// The drafts behind the rows of the drafts screen (g.drafts).
std::vector<Draft>& stored_drafts() {
    auto* v = std::any_cast<std::vector<Draft>>(&g.drafts);
    if (!v) {
        g.drafts = std::vector<Draft>();
        v = std::any_cast<std::vector<Draft>>(&g.drafts);
    }
    return *v;
}

template <class W>
void hide_home_of(W& w) {
    if constexpr (requires { w.hide_home(); }) {
        w.hide_home();
    }
}

template <class W>
void back_home(W& w) {
    if constexpr (requires { w.gohome(); }) {
        w.gohome();
    }
}

// The worker of one load: reads the drafts and hands them over one by one
// while its load is still the one wanted.
void drafts_worker(std::shared_ptr<browse::GuiTarget> target, std::shared_ptr<reddit::Session> s, std::int64_t id) {
    std::vector<Draft> found;
    try {
        found = compose::fetch_drafts(*s);
    } catch (...) {
        // The screen keeps its single "Back." row.
        return;
    }
    for (Draft& d : found) {
        if (core::thread_pool.id1.load() != id) return;
        target->post([id, d = std::move(d)](Mywin& w) {
            if (!w.drafts || core::thread_pool.id1.load() != id) return;
            stored_drafts().push_back(d);
            // Before "Back.": the focused row keeps its place.
            w.drafts->InsertItem(w.drafts->GetItemCount() - 1, d.title);
        });
    }
    target->post([](Mywin& w) {
        if (w.drafts) w.drafts->Refresh();
    });
}

}  // namespace

// ------------------------------------------------------------ editors

template <class Reddits>
int Mywin::new_post(const Reddits& reddits, long which, const std::string& title, const std::string& body,
                    int draft) {
    compose::DeleteDraft remove;
    if (draft != 0) remove = [this] { return delete_focused_draft(); };
    return compose::new_post(reddits, which, title, body, draft, std::move(remove));
}
template int Mywin::new_post<compose::Choices>(const compose::Choices&, long, const std::string&, const std::string&,
                                               int);

void Mywin::crosspost(core::ThingPtr origin) {
    compose::crosspost(std::dynamic_pointer_cast<const reddit::Submission>(origin));
}

// ------------------------------------------------------------ drafts screen

void Mywin::draftlist() {
    hide_home_of(*this);
    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    p->SetBackgroundColour(*wxWHITE);
    p->help = compose::kDraftsHelp;
    auto* label = new wxStaticText(p, wxID_ANY, compose::kYourDrafts);
    auto* list = new platform::AccessibleList(p, compose::kDraftsTitle);
    list->Append(compose::kBack);
    list->Focus(0);
    list->Select(0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, 0, wxALL, 5);
    row->Add(list, 1, wxEXPAND | wxALL, 5);
    p->SetSizer(row);

    // An earlier drafts screen that was not left through "Back." goes now.
    if (panel && panel != homepanel && panel != p) retire_screen(*this, panel);
    panel = p;
    draftpanel = p;
    drafts = list;
    p->Bind(wxEVT_DESTROY, [this, p](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == p) {
            if (draftpanel == p) {
                draftpanel = nullptr;
                drafts = nullptr;
            }
            if (panel == p) panel = nullptr;
        }
        e.Skip();
    });
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { edit_draft(e.GetIndex()); });

    showpanel(p);
    list->SetFocus();

    const std::int64_t id = core::thread_pool.id.load() + 1;
    core::thread_pool.id1 = id;
    core::thread_pool.id = id;
    stored_drafts().clear();
    load_drafts(id);
}

void Mywin::load_drafts(std::int64_t id) {
    auto s = compose::session();
    if (!s) return;
    std::thread(drafts_worker, browse::GuiTarget::make(this), s, id).detach();
}

void Mywin::edit_draft(long row) {
    std::vector<Draft>& v = stored_drafts();
    if (row < 0 || v.empty() || static_cast<std::size_t>(row) >= v.size()) {
        // "Back.": no row arrives on a screen that was left.
        drafts = nullptr;
        draftpanel = nullptr;
        back_home(*this);
        return;
    }
    const Draft d = v[static_cast<std::size_t>(row)];
    // A draft that names no subreddit has nowhere to be posted.
    if (!d.subreddit) return;
    compose::Choices reddits{{d.subreddit, d.subreddit->display_name}};
    new_post(reddits, 0, d.title, d.selftext, 1);
}

bool Mywin::delete_focused_draft() {
    std::vector<Draft>& v = stored_drafts();
    try {
        if (!drafts) throw std::runtime_error("the drafts screen is gone");
        const long i = drafts->GetFocusedItem();
        if (i < 0 || static_cast<std::size_t>(i) >= v.size()) throw std::runtime_error("no draft is chosen");
        auto s = compose::session();
        if (!s) throw std::runtime_error("not signed in");
        compose::delete_draft(*s, v[static_cast<std::size_t>(i)].id);
        v.erase(v.begin() + i);
        drafts->DeleteItem(i);
        Refresh();
    } catch (...) {
        core::send_error2(std::current_exception(), "");
        return false;
    }
    core::show_dialog(compose::kDraftDeleted, "Great!", core::INFO_BOX);
    return true;
}
