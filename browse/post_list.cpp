// The post list screen, its loads and paging.
#include <atomic>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "browse/browse_screen.h"
#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_name.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/scrolling_gui.h"
#include "text/templates.h"

namespace browse {

// ------------------------------------------------------------ GuiTarget

std::shared_ptr<GuiTarget> GuiTarget::make(Mywin* window) {
    // The weak reference belongs to the GUI thread: whoever lets go of the
    // last copy, it is deleted there.
    return std::shared_ptr<GuiTarget>(new GuiTarget(window), [](GuiTarget* t) {
        // Request and load threads hold copies, so the last one may go on a worker. Deletion is
        // then queued with CallAfter, which may be called from any thread.
        if (wxThread::IsMain()) {
            delete t;
        } else if (wxTheApp) {
            wxTheApp->CallAfter([t] { delete t; });
        }
    });
}

void GuiTarget::post(std::function<void(Mywin&)> fn) {
    if (!wxTheApp) return;
    // The queued call keeps the target alive and asks for the window only when it runs, on the GUI
    // thread; if the window is gone by then, fn is dropped. Calls from one thread run in the order
    // posted, which the loads rely on: rows first, then the refocus.
    wxTheApp->CallAfter([self = shared_from_this(), fn = std::move(fn)] {
        if (Mywin* w = self->win_.get()) fn(*w);
    });
}

// ------------------------------------------------------------ helpers

ItemPtr focused_item(Mywin& w, long* row) {
    auto s = w.browse_screen;
    if (!s || !s->alive()) return nullptr;
    const long r = s->list->GetFocusedItem();
    if (row) *row = r;
    // Row i of the list is g.subrc[i]. With 25 posts, rows 25 and 26 are Load More and Back; they
    // give null, though the caller's row has then been set.
    if (r < 0 || static_cast<std::size_t>(r) >= core::g.subrc.size()) return nullptr;
    return core::g.subrc[static_cast<std::size_t>(r)];
}

namespace {
// Counts the rows insert_sub turned away because their load was no longer wanted or the list was
// gone.
std::atomic<std::size_t> g_dropped{0};
}  // namespace

std::size_t dropped_rows() { return g_dropped.load(); }

void not_available(const std::string& what) {
    core::show_dialog(what + " is not available yet.", "Not available.", core::INFO_BOX);
}

namespace {

// Being a template lets a missing member of W discard the branch instead of breaking the build.
// Without a home panel both pointers stay as they were, which show_came_from takes as no target.
template <class W>
void focus_home(W& w, wxWindow*& target, wxWindow*& focus) {
    if constexpr (requires { w.homepanel; w.homelist; }) {
        target = w.homepanel;
        focus = w.homelist;
    }
}

template <class W>
void set_tt1(W& w, wxTextCtrl* field) {
    if constexpr (requires { w.tt1 = field; }) w.tt1 = field;
}

// Searches depth first: a child's whole subtree is looked through before its next sibling. The
// root itself is not tested, and null means nothing of that type was found.
template <class T>
T* first_child_of(wxWindow* root) {
    for (wxWindow* c : root->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(c)) return t;
        if (T* t = first_child_of<T>(c)) return t;
    }
    return nullptr;
}

}  // namespace

// Picks the panel in order: home when backto asks for it, otherwise the remembered opener; if that
// yields nothing, the opener again and then home. When none exists it returns without changing the
// screen.
void show_came_from(Mywin& w, BrowseScreen& s) {
    wxWindow* target = nullptr;
    wxWindow* focus = nullptr;
    const ReturnTo where = return_target(w.backto);
    if (where == ReturnTo::Home) {
        focus_home(w, target, focus);
    } else {
        target = s.came_from.get();
        focus = s.came_from_focus.get();
    }
    if (!target) {
        target = s.came_from.get();
        focus = s.came_from_focus.get();
    }
    if (!target) focus_home(w, target, focus);
    if (!target) return;
    // A remembered control outside the chosen panel must not get the keyboard, since it is the
    // chosen panel that is about to be shown.
    if (focus && !target->IsDescendant(focus)) focus = nullptr;
    if (where == ReturnTo::Profile) {
        if (auto* field = first_child_of<wxTextCtrl>(target)) {
            focus = field;
            set_tt1(w, field);
        }
    }
    // Without a usable control the first list in the panel takes the keyboard, and failing that
    // the panel itself, so the focus still lands on the new screen.
    if (!focus) focus = first_child_of<platform::AccessibleList>(target);
    if (!focus) focus = target;
    w.showpanel(target);
    focus->SetFocus();
}

// Runs on the GUI thread some time after the worker failed, so a newer load or a closed list makes
// the failure moot. A failed further page costs only a message. A failed reload, for instance
// after a new sort, also keeps the screen; only the first load takes it down.
void report_load_failure(Mywin& w, std::int64_t id, std::exception_ptr error, bool paging) {
    auto s = w.browse_screen;
    if (!s || !s->alive() || id != core::thread_pool.id1) return;
    if (paging) {
        core::send_error2(error, kCannotLoadMore);
        return;
    }
    core::send_error2(error, kCannotAccess);
    if (id == s->first_load) {
        // Nothing of the listing could be read: an empty screen would help
        // no one, so the user goes back to where they were.
        withdraw_list_load(core::thread_pool);
        // The withdrawal above also disposes of the Load More row that the worker may have queued
        // behind this failure: insert_sub finds id1 at -1 and drops it. The members are cleared
        // because they point at the panel being destroyed and its lists.
        s->panel->Destroy();
        w.subredditpanel = nullptr;
        w.creddit = nullptr;
        w.sort_by = nullptr;
        show_came_from(w, *s);
    }
}

namespace {

// Each output is called on the worker thread and does no more than queue a call to the window, so
// g.subrc and the list are touched on the GUI thread alone. The worker learns from the atomic id1
// that it is no longer wanted.
void start_worker(BrowseScreen& s, LoadJob job) {
    auto target = s.target;
    // Read before the job is moved into the thread. load_more sets change_focus, which is what
    // tells a further page from a fresh list here.
    const bool paging = job.change_focus;
    LoadOutput out;
    out.row = [target](BrowseRow r) { target->post([r](Mywin& w) { w.insert_sub(r); }); };
    out.refocus = [target](std::int64_t id, long n) {
        target->post([id, n](Mywin& w) {
            auto st = w.browse_screen;
            if (!st || !st->alive() || id != core::thread_pool.id1) return;
            // Row subrc.size() is Load More, so a greater index is the Back row. Going from 25 to
            // 50 posts, Load More sits at 50 and Back at 51; focus resting on 51 moves to row 24,
            // the last post of the earlier page, with the new ones right below it.
            if (st->list->GetFocusedItem() > static_cast<long>(core::g.subrc.size()) && n >= 0) {
                st->list->Focus(n);
                st->list->Select(n);
            }
        });
    };
    out.flairs = [target](std::vector<BrowseFlair> f) {
        auto list = std::make_shared<const std::vector<BrowseFlair>>(std::move(f));
        target->post([list](Mywin& w) { w.flairs = list; });
    };
    out.failed = [target, paging](std::int64_t id, std::exception_ptr e, long items) {
        if (items > 0) return;  // what came is shown; "Load More." tries again
        target->post([id, e, paging](Mywin& w) { report_load_failure(w, id, e, paging); });
    };
    std::thread([job = std::move(job), out = std::move(out)] { load_sub(job, core::thread_pool.id1, out); })
        .detach();
}

std::string list_title(BrowseSource& source, const std::optional<std::string>& title) {
    if (title) return *title;
    try {
        return source.title();
    } catch (...) {
        return "Front Page";
    }
}

// The handlers of the buttons live with their own screens; a screen that is
// not part of this build says so plainly.
template <class W>
void new_post_button(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.new_post(ev); }) w.new_post(ev);
    else not_available("Writing a new post");
}
template <class W>
void search_button(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.search_r(ev); }) w.search_r(ev);
    else not_available("Searching the subreddit");
}
template <class W>
void wiki_button(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.view_wiki2(ev); }) w.view_wiki2(ev);
    else not_available("The wiki");
}
template <class W>
void rules_button(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.show_rules(ev); }) w.show_rules(ev);
    else not_available("The rules screen");
}
template <class W>
void mod_button(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.mod_inbox(ev); }) w.mod_inbox(ev);
    else not_available("The moderation panel");
}
template <class W>
void widgets_button(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.topside(ev); }) w.topside(ev);
    else not_available("The top and side bar items");
}
template <class W>
void context_menu(W& w, platform::RowEvent& ev) {
    if constexpr (requires { w.submissioncontext(ev); }) {
        w.submissioncontext(ev);
    } else {
        if (!focused_item(w)) {
            core::show_dialog("No item was selected.", "Oops.", core::INFO_BOX);
            return;
        }
        not_available("The post menu");
    }
}

}  // namespace
}  // namespace browse

using namespace browse;

// ---------------------------------------------------------------- screen

void Mywin::browse_sub(int event, std::optional<std::string> title, BrowseSearch search) {
    auto old = browse_screen;
    auto s = std::make_shared<BrowseScreen>();
    // The opener has hidden its screen; it is the one to come back to.
    wxWindow* opener = shown_panel.get();
    // A list opened from the list now shown inherits that list's way back, so leaving it leads to
    // the screen before both and not to the list it replaced.
    if (old && opener && opener == old->panel.get()) {
        s->came_from = old->came_from.get();
        s->came_from_focus = old->came_from_focus.get();
    } else {
        s->came_from = opener;
        s->came_from_focus = wxWindow::FindFocus();
    }
    s->source = current_source();
    s->target = GuiTarget::make(this);

    // The first listing is made before the screen: when there is none to
    // show, the user stays where they were.
    std::shared_ptr<BrowseListing> first;
    core::SortPreference u = g.sort_preference.as_pair();
    std::int64_t l = g.limit;
    try {
        if (!s->source) throw std::runtime_error("there is no listing to show");
        const std::optional<std::string> name = s->source->display_name();
        u = core::unique(name, "sp", g.sort_preference).as_pair();
        l = core::unique(name, "limit", g.limit);
        // A search takes the place of the source's own sort and is given only the time filter. A
        // null result is turned into an exception below, so it takes the same way out as a failed
        // call.
        first = search ? search(u.time_filter) : s->source->sort(u.method, u.time_filter, l, {});
        if (!first) throw std::runtime_error("the listing could not be made");
    } catch (...) {
        core::send_error2(std::current_exception(), kCannotAccess);
        backto = event;
        show_came_from(*this, *s);
        return;
    }

    auto* panel = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(*wxWHITE);
    panel->help = kHelp;
    subredditpanel = panel;
    panel->Bind(wxEVT_DESTROY, [this, panel](wxWindowDestroyEvent& e) {
        // Destroy events of child controls also travel up to the panel, so the sender is checked.
        // The second test matters when a newer list is already open: the late destruction of this
        // panel must not clear its successor's pointers.
        if (e.GetEventObject() == panel && subredditpanel == panel) {
            subredditpanel = nullptr;
            creddit = nullptr;
            sort_by = nullptr;
        }
        e.Skip();
    });
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    auto add = [h](wxWindow* c, int proportion) { h->Add(c, proportion, wxALL | wxEXPAND | wxALIGN_LEFT, 5); };

    add(new wxStaticText(panel, wxID_ANY, "Subreddit content."), 0);
    backto = event;
    auto* list = new platform::AccessibleList(panel, kColumn, wxID_ANY, wxDefaultPosition, wxSize(200, 300));
    list->SetAccessibleName("Post list.");
    creddit = list;
    add(list, 1);
    s->panel = panel;
    s->list = list;
    // fill_creddit below works through browse_screen, so the panel and list have to be in place
    // before this is set and this before the call.
    browse_screen = s;

    // Scrolling mode and the quick comment view work on the focused row.
    auto focused_post = [this]() -> text::ScrollingMode::Post {
        return reddit::as<reddit::Submission>(focused_item(*this));
    };
    s->scrolling = std::make_unique<text::ScrollingMode>(text::make_wx_one_shot(),
                                                         text::ScrollingMode::Hooks{focused_post, {}});
    s->quick = std::make_unique<text::QuickComments>(*s->scrolling, text::QuickComments::signed_in_fetch(),
                                                     [this] { playmore.play(); });

    fill_creddit(first);
    // fill_creddit has just stored its id in id1. The worker is already running, but a failure
    // comes through the event queue and so cannot overtake this line.
    s->first_load = core::thread_pool.id1;

    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { pre_thread(e); });
    list->Bind(platform::EVT_ROW_FOCUSED, [this](platform::RowEvent& e) {
        play_vote(e);
        auto st = browse_screen;
        if (st && st->scrolling) st->scrolling->doomscroll();
    });
    list->Bind(platform::EVT_ROW_KEY_DOWN, [this](platform::RowEvent& e) {
        auto st = browse_screen;
        if (!st || !st->quick) return e.Skip();
        // This is a copy, so a Skip called on it does not reach the row event and has to be
        // carried over by hand. Keys the quick view lets pass thereby keep their usual effect.
        wxKeyEvent key = e.GetKeyEvent();
        text::quick_comments_key(*st->quick, key);
        if (key.GetSkipped()) e.Skip();
    });
    list->Bind(platform::EVT_ROW_CONTEXT_MENU, [this](platform::RowEvent& e) { context_menu(*this, e); });

    add(new wxStaticText(panel, wxID_ANY, "Sort by."), 0);
    auto* sorts = new platform::AccessibleList(panel, "Sort By.", wxID_ANY, wxDefaultPosition, wxSize(200, 300));
    sorts->SetAccessibleName("Sort by.");
    sort_by = sorts;
    s->sorts = sorts;
    add(sorts, 1);
    for (const std::string& t : text::sort_choice_texts()) sorts->Append(t);
    // This is -1 when the opening sort is not among the choices. No row is focused then, and
    // callstr falls back on the stored preference.
    const long chosen = sort_row(u);
    if (chosen >= 0) {
        sorts->Focus(chosen);
        sorts->Select(chosen);
    }
    sorts->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { change_sort(e); });

    list->SetAccessibleName(list_title(*s->source, title));

    auto button = [&](const char* label, std::function<void()> fn) {
        auto* b = new wxButton(panel, wxID_ANY, label);
        b->Bind(wxEVT_BUTTON, [fn](wxCommandEvent&) { fn(); });
        add(b, 1);
    };
    BrowseSource& src = *s->source;
    button("New Post.", [this] { new_post_button(*this); });
    if (src.is_subreddit()) button("Search.", [this] { search_button(*this); });
    if (src.held_wiki_enabled().value_or(false)) button("Wiki.", [this] { wiki_button(*this); });
    if (src.is_subreddit()) button("Rules.", [this] { rules_button(*this); });
    if (src.held_user_is_moderator().value_or(false)) button("Moderation.", [this] { mod_button(*this); });
    if (src.is_subreddit()) {
        try {
            if (src.widget_count() > 0) button("Top and side bar items.", [this] { widgets_button(*this); });
        } catch (...) {
            // No widgets to be had: the button is left out.
        }
    }

    v->Add(h, 0, 0, 0);
    panel->SetSizer(v);
    bind_subreddit(panel);
    showpanel(panel);
    list->SetFocus();
}

// ----------------------------------------------------------------- loads

void Mywin::fill_creddit(std::shared_ptr<BrowseListing> e) {
    auto s = browse_screen;
    if (!s || !s->alive() || !e) return;
    lastload = e;
    is_col = 0;
    // The new id makes rows still queued from an earlier load stale, so none of them can land in
    // the emptied list. g.subrc and the list are emptied together because row i must go on meaning
    // g.subrc[i].
    const std::int64_t id = issue_list_load(core::thread_pool);
    g.subrc.clear();
    platform::AccessibleList* list = s->list.get();
    list->DeleteAllItems();
    list->SetColumnTitle(kColumn);
    const std::string name = s->source ? s->source->display_name() : std::string();
    rn = name == kFrontPageName ? "%subreddit, " : "";
    s->pinned_ids.clear();
    s->paging_load = -1;
    s->rows_of_load = 0;
    if (s->quick) s->quick->forget();
    try {
        // Back goes in first and stays last, since insert_sub puts each new row just above the
        // final one. It also gives the user a way out before anything has arrived.
        list->InsertItem(0, kBack);
        list->Focus(0);
        list->Select(0);
        LoadJob job;
        job.id = id;
        job.listing = e;
        job.y = 1;
        BrowseSource* src = s->source.get();
        if (src && shows_pinned(name, src->is_subreddit(), core::unique(name, "ass", g.always_show_sticky))) {
            // The closure holds the source itself, so the worker can go on using it after the
            // screen has been left.
            job.sticky = [source = s->source](int number) { return source->sticky(number); };
        }
        if (src && src->is_subreddit()) {
            job.flairs = [source = s->source] { return source->link_flairs(); };
        } else {
            // A listing that is not a subreddit asks for no flairs, so those of the list before
            // are cleared here.
            flairs = std::make_shared<const std::vector<BrowseFlair>>();
        }
        start_worker(*s, std::move(job));
    } catch (...) {
        core::send_error2(std::current_exception(), kCannotAccess);
    }
}

void Mywin::insert_sub(const BrowseRow& a) {
    auto s = browse_screen;
    // Rows of a withdrawn load, or for a list that is gone, are dropped.
    if (!s || !s->alive() || a.load_id != core::thread_pool.id1) {
        ++g_dropped;
        return;
    }
    platform::AccessibleList* list = s->list.get();
    // One less than the count is the index of the Back row. Right after a reset the count is 1, so
    // the first post lands at 0 and pushes Back to 1.
    const long at = std::max<long>(0, list->GetItemCount() - 1);
    if (!a.item) {
        list->InsertItem(at, kLoadMore);
    } else {
        std::string line;
        try {
            // The line is made before anything is inserted, so a failure leaves the list and
            // g.subrc matching row for row.
            line = row_text(*a.item, rn);
        } catch (...) {
            return;  // an item that has no line of its own is not listed
        }
        list->InsertItem(at, line);
        g.subrc.push_back(a.item);
        if (a.pinned) s->pinned_ids.insert(id_of(*a.item));
        ++s->rows_of_load;
    }
    // The first row of a fresh load has y 1; for an empty listing that is Load More. A further
    // page starts at 2 or higher, so the user's focus is left alone here.
    if (a.y == 1) {
        list->Focus(0);
        list->Select(0);
        // The program's move is heard like the user's: the row's cues and,
        // in scrolling mode, the post's body.
        platform::RowEvent moved(platform::EVT_ROW_FOCUSED, list->GetId());
        moved.SetEventObject(list);
        moved.SetIndex(0);
        list->GetEventHandler()->ProcessEvent(moved);
    }
}

void Mywin::load_more() {
    auto s = browse_screen;
    if (!s || !s->alive()) return;
    std::shared_ptr<BrowseListing> next;
    try {
        if (g.subrc.empty()) throw std::runtime_error("there is no item to continue after");
        if (!lastload) throw std::runtime_error("there is no listing to continue");
        // The next listing is made before the load id changes, so a failure leaves the current
        // load and its rows as they were. It continues after the last post shown.
        next = lastload->after(fullname_of(*g.subrc.back()));
    } catch (...) {
        core::send_error2(std::current_exception(), kCannotLoadMore);
        return;
    }
    const std::int64_t id = issue_list_load(core::thread_pool);
    platform::AccessibleList* list = s->list.get();
    const long more = static_cast<long>(g.subrc.size());
    // While the present load is still running, its Load More row may not have come yet and this
    // row is Back, so the text is checked before deleting.
    if (list->GetItemText(more) == kLoadMore) list->DeleteItem(more);
    s->paging_load = id;
    s->rows_of_load = 0;
    LoadJob job;
    job.id = id;
    job.listing = next;
    // With 25 posts listed, y starts at 26 and n is 24, the row of the last post so far.
    job.y = static_cast<long>(g.subrc.size()) + 1;
    job.change_focus = true;
    job.n = static_cast<long>(g.subrc.size()) - 1;
    // Pinned posts lead the list once; a further page only skips them.
    job.skip_ids = s->pinned_ids;
    start_worker(*s, std::move(job));
}

// Makes a new listing in the sort selected on screen, without loading it into the list. It throws
// when the list is gone, so callers need a try, as delete_submission has.
std::shared_ptr<BrowseListing> Mywin::callstr(const std::vector<std::pair<std::string, std::string>>& params) {
    auto s = browse_screen;
    if (!s || !s->alive() || !s->source) throw std::runtime_error("the post list is not shown");
    text::SortPair pair;
    const long r = s->sorts ? s->sorts->GetFocusedItem() : -1;
    if (r >= 0) {
        pair = text::convert_choice(s->sorts->GetItemText(r));
    } else {
        // The listing's sort is none of the fifteen: reload in the sort the
        // screen was opened with.
        core::SortPreference u = core::unique(s->source->display_name(), "sp", g.sort_preference).as_pair();
        pair = {u.method, u.time_filter};
    }
    return s->source->sort(pair.first, pair.second, g.limit, params);
}

void Mywin::change_sort(platform::RowEvent& event) {
    if (!sort_by || event.GetIndex() < 0) return;
    change_sort(sort_by->GetItemText(event.GetIndex()));
}

void Mywin::change_sort(const std::string& choice) {
    auto s = browse_screen;
    if (!s || !s->alive() || !s->source) return;
    text::SortPair pair;
    try {
        pair = text::convert_choice(choice);
    } catch (...) {
        return;
    }
    // The listing is made before fill_creddit empties anything, so when that fails the user keeps
    // the old rows and is told.
    try {
        auto listing = s->source->sort(pair.first, pair.second, g.limit, {});
        fill_creddit(listing);
    } catch (...) {
        core::send_error2(std::current_exception(), kSortUnavailable);
    }
}
