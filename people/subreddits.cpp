// "My Subscriptions.", the subreddit lookup screen, the lookup worker and
// the subreddit list screen the results are shown on.
#include <thread>

#include <wx/button.h>
#include <wx/sizer.h>

#include "browse/browse_screen.h"
#include "browse/source.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "people/people_screens.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"
// After everything that brings in the main window's parts.
#include "core/part_check.h"

using namespace people;

namespace {

// Handed to make_panel as the help text of the screen that list_subs builds.
const char* const kSubsHelp =
    "This is a list of subreddits. Press enter to open it, or press the context menu (shift f10 on some systems) to "
    "bring up more options such as subscribe, messaging the mods and more.";

// The feed multireddit's subreddits: asked anew, else as the account holds them.
std::vector<std::string> feed_subreddits(const SessionPtr& s) {
    // An any_cast matches the exact type held, so a pointer to const and a pointer to non-const
    // need a test each. When the stream holds neither, feed stays null and the throw below ends
    // the lookup.
    std::shared_ptr<const reddit::Multireddit> feed;
    if (auto* m = std::any_cast<std::shared_ptr<const reddit::Multireddit>>(&core::g.stream)) feed = *m;
    if (auto* m = std::any_cast<std::shared_ptr<reddit::Multireddit>>(&core::g.stream)) feed = *m;
    if (!feed) throw std::runtime_error("the account has no feed");
    std::string owner = feed->owner;
    const std::string prefix = "/user/";
    // The owner is cut out of a path that starts with the prefix: in "/user/ann/m/feed" the next
    // slash is at 9, so 9 - 6 = 3 characters from position 6 give "ann". With no further slash the
    // count becomes huge and substr stops at the end of the path.
    if (owner.empty() && feed->path.rfind(prefix, 0) == 0)
        owner = feed->path.substr(prefix.size(), feed->path.find('/', prefix.size()) - prefix.size());
    try {
        // A failure here is swallowed on purpose: the copy already held is then returned, perhaps
        // older but usable.
        if (!owner.empty()) return s->get_multireddit(owner, feed->name)->subreddits;
    } catch (...) {
    }
    return feed->subreddits;
}

// The generic screen slot gets a new screen; the one it held goes.
void take_slot(Mywin& w, ScreenPanel* panel, platform::AccessibleList* list) {
    // The home screen is spared because it can sit in the same slot and must outlive the screens
    // opened from it; the test against the new panel keeps a repeated call from retiring the
    // screen just put there.
    if (w.panel && w.panel != w.homepanel && w.panel != panel) retire_screen(w, w.panel);
    w.panel = panel;
    w.rlist = list;
    clear_on_destroy<wxWindow>(panel, w.panel, panel);
    clear_on_destroy<platform::AccessibleList>(panel, w.rlist, list);
}

// The lookup worker: reads, labels and sorts the whole source, then hands
// the rows over one by one, unless a newer load or another screen has come.
void threaded_load(std::shared_ptr<browse::GuiTarget> target, SessionPtr s, SubSource source, bool sml,
                   std::int64_t id, std::uint64_t ticket) {
    // Runs on its own detached thread, so it touches no window directly: each change to the screen
    // is posted to the target and gets the Mywin there.
    std::vector<SubEntry> entries;
    try {
        entries = load_subreddits(s, std::move(source), sml);
    } catch (...) {
        // The exception is captured here because current_exception is only meaningful inside the
        // handler; the posted function runs later, when the handler has been left.
        target->post([error = std::current_exception()](Mywin&) {
            core::send_error2(error, "An error occurred while fetching your requested subreddit list.");
        });
        return;
    }
    // A newer lookup has stored its own number in id1, so a slow load that finishes late posts
    // nothing.
    if (core::thread_pool.id1.load() != id) return;
    for (auto& e : entries) {
        target->post([id, ticket, e = std::move(e)](Mywin& w) {
            PeopleState& st = state(w);
            // Asked again for every row, since a new lookup or another screen may come between the
            // posting of a row and its turn to run.
            if (!lookup_rows_wanted(id, core::thread_pool.id1.load(), ticket, st.subs_ticket)) return;
            auto* subs = std::any_cast<SubListPtr>(&core::g.subs);
            if (!subs || !*subs || !w.subreddits) return;
            (*subs)->items.push_back(e.item);
            // The row goes in before "Back.", which must stay last. With three results shown the
            // count is 4 and the new row gets index 3, the same index its item has just taken in
            // items. The handlers rely on that match, so item and row are added together.
            w.subreddits->InsertItem(w.subreddits->GetItemCount() - 1, e.label);
            // A count of 2 means the first result has just joined "Back.", where the focus stood
            // until now. Later rows leave the focus alone, so the user can move about while the
            // list fills.
            if (w.subreddits->GetItemCount() == 2) focus_row(w.subreddits, 0);
            w.Refresh();
        });
    }
}

// The subreddit menu and "Unsubscribe from all." belong to the subreddit
// list's own screens; they join when the program has them.
template <class W>
void bind_menu(W& w, platform::AccessibleList* list) {
    // The test depends on the template parameter, so a window class without redditcontext still
    // compiles and merely gets no binding.
    if constexpr (requires(platform::RowEvent& e) { w.redditcontext(e); }) {
        list->Bind(platform::EVT_ROW_CONTEXT_MENU, [&w](platform::RowEvent& e) { w.redditcontext(e); });
    }
}

template <class W>
void bind_unsubscribe_all(W& w, wxButton* button) {
    if constexpr (requires { w.unsuball(); }) {
        button->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { w.unsuball(); });
    } else {
        core::part_missing<QUELMO_BUILT_SUBLIST, W>();
        button->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
            core::show_dialog("Unsubscribing from all is not available yet.", "Not available.", core::INFO_BOX);
        });
    }
}

}  // namespace

// ------------------------------------------------------------ subscriptions

void Mywin::list_subscriptions() {
    // Builds the whole list before any screen changes. The front page entry is added after the
    // fetch has succeeded, and a failure still opens the list screen, holding just "Back.".
    auto result = std::make_shared<PeopleSubList>();
    result->kind = 1;
    try {
        std::vector<SubItem> subs = subscriptions(session());
        result->items.push_back(front_page_item());
        result->items.insert(result->items.end(), subs.begin(), subs.end());
    } catch (...) {
        // Part of the list would be a list that lies: none of it is shown.
        result->items.clear();
        core::send_error2(std::current_exception(), "An error occurred while fetching your subscriptions.");
    }
    hide_home();
    list_subs(1, result);
}

// ------------------------------------------------------------ lookup screen

void Mywin::subreddit_list() {
    show_lookup_screen(*this, kSubredditLookupHelp, kSubredditLookupName, subreddit_lookup_rows(), [this](long row) { run_rlist(row); },
                       [this](ScreenPanel* p, platform::AccessibleList* list) { take_slot(*this, p, list); });
}

// Each choice either fills source and falls through to the loading code at the end, or returns
// early and leaves the lookup screen as it was. An empty answer to a prompt counts as a change of
// mind.
void Mywin::run_rlist(long row) {
    const auto option = sub_lookup_of(row);
    if (!option) return;
    if (*option == SubLookup::Back) {
        gohome();
        return;
    }
    SessionPtr s;
    try {
        s = session();
    } catch (...) {
        return;
    }
    SubSource source;
    switch (*option) {
        case SubLookup::Default:
        case SubLookup::Popular:
        case SubLookup::Premium:
        case SubLookup::Moderated:
            source.listing = s->listing(sub_lookup_path(*option));
            break;
        case SubLookup::Recommended:
            try {
                source.items = recommended_subreddits(s, feed_subreddits(s));
            } catch (...) {
                return;  // nothing to show, and nothing said
            }
            break;
        case SubLookup::Search: {
            const std::string text = core::ask("Please enter something to search for.");
            if (text.empty()) return;
            source.listing = s->listing("/subreddits/search", {{"q", text}});
            break;
        }
        case SubLookup::Random:
            try {
                // Fetched right here and not by the worker, so a failure returns before the lookup
                // screen is hidden.
                source.items = {random_subreddit(s)};
            } catch (...) {
                return;
            }
            break;
        case SubLookup::Create: {
            const std::string name = core::ask("Please enter the name of the subreddit you wish to create.");
            if (name.empty()) return;
            try {
                // Creating yields no list to show, so both outcomes are told in a dialog and the
                // lookup screen stays.
                create_subreddit(s, name);
                core::show_dialog("Subreddit created!", "Great!", core::INFO_BOX);
            } catch (...) {
                core::send_error2(std::current_exception(), "I couldn't create that subreddit.");
            }
            return;
        }
        case SubLookup::Named: {
            const std::string name = core::ask("Please enter the name of a subreddit.");
            if (name.empty()) return;
            try {
                // The fetch comes before the screen changes, so an unknown name is reported while
                // the lookup screen is still up.
                source.items = {sub_item(*s->subreddit(name).fetch())};
            } catch (...) {
                core::send_error2(std::current_exception(), "I couldn't find a subreddit by that name.");
                return;
            }
            break;
        }
        case SubLookup::Back:
            return;
    }
    // The new number makes the id1 checks of any earlier worker fail, so its remaining rows are
    // dropped.
    const std::int64_t id = core::thread_pool.id.load() + 1;
    core::thread_pool.id1 = id;
    core::thread_pool.id = id;
    // Hidden and not retired: view_subreddit shows this screen again when the results are left.
    if (panel) panel->Hide();
    list_subs(2, std::make_shared<PeopleSubList>(PeopleSubList{2, {}}));
    // Must be read after list_subs, which issues the ticket; read earlier it would belong to the
    // previous list and the worker's rows would not match the new screen.
    const std::uint64_t ticket = state(*this).subs_ticket;
    std::thread(threaded_load, browse::GuiTarget::make(this), s, std::move(source), core::g.sml, id, ticket).detach();
}

// ------------------------------------------------------- subreddit list screen

void Mywin::list_subs(int num, std::shared_ptr<PeopleSubList> rlist) {
    // A null list is taken as an empty one, so the screen can always be built. The list is shared
    // through core::g.subs, where the handlers and the lookup worker's rows look it up anew each
    // time instead of keeping their own pointer.
    if (!rlist) rlist = std::make_shared<PeopleSubList>();
    rlist->kind = num;
    core::g.subs = rlist;
    PeopleState& st = state(*this);
    // A list of an earlier lookup that was not left through "Back." goes now.
    if (subpanel) retire_screen(*this, subpanel);
    ScreenPanel* p = make_panel(*this, kSubsHelp);
    auto* list = caption_and_list(p, "Subreddits.", "Subreddits.", "Subreddits.");
    subpanel = p;
    subreddits = list;
    clear_on_destroy<ScreenPanel>(p, subpanel, p);
    clear_on_destroy<platform::AccessibleList>(p, subreddits, list);
    const std::uint64_t ticket = st.tickets.issue();
    st.subs_ticket = ticket;
    // Destroy events of child windows travel up to the panel, hence the test of the event's
    // object. The ticket test keeps the late end of an old screen from clearing the ticket of a
    // newer one.
    p->Bind(wxEVT_DESTROY, [this, p, ticket](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == p && people_state && people_state->subs_ticket == ticket)
            people_state->subs_ticket = 0;
        // Lets other handlers of the same destroy event have their turn.
        e.Skip();
    });
    // Rows follow the order of items and "Back." comes after them, so a row number below
    // items.size() is an index into items and the next one means leaving. With three items, row 3
    // is "Back.".
    for (const SubItem& i : rlist->items) list->Append(subs_row_label(i, core::g.sml));
    list->Append(kBack);
    focus_row(list, 0);
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { view_subreddit(e.GetIndex()); });
    list->Bind(platform::EVT_ROW_SELECTED, [this](platform::RowEvent& e) {
        // The selected subreddit is the one the post list would show.
        auto* subs = std::any_cast<SubListPtr>(&core::g.subs);
        const long row = e.GetIndex();
        // "Back." has no item behind it, so selecting it leaves the current source as it was.
        if (!subs || !*subs || row < 0 || static_cast<std::size_t>(row) >= (*subs)->items.size()) return;
        try {
            const SubItem& i = (*subs)->items[static_cast<std::size_t>(row)];
            core::g.subr = i.front_page ? browse::front_page_source(session())
                                        : browse::subreddit_source(session(), i.name, i.display_name);
        } catch (...) {
        }
        Refresh();
    });
    bind_menu(*this, list);
    if (num == 1) {
        auto* button = new wxButton(p, wxID_ANY, "Unsubscribe from all.");
        // Relies on the panel's sizer having a nested sizer as its first item; a change to that
        // layout in caption_and_list must be matched here.
        p->GetSizer()->GetItem(std::size_t(0))->GetSizer()->Add(button, 1, wxALL | wxEXPAND | wxALIGN_LEFT, 5);
        bind_unsubscribe_all(*this, button);
    }
    give_keys(*this, p, [this] { force_home(); });
    list->SetFocus();
    showpanel(p);
    list->SetFocus();
}

// Leaves the list as if "Back." had been activated: the last row's index equals items.size(),
// which view_subreddit takes as the way out.
void Mywin::force_home() {
    if (!subreddits) return;
    const long last = subreddits->GetItemCount() - 1;
    focus_row(subreddits, last);
    view_subreddit(last);
}

// Serves both opening and leaving: a row without an item behind it, "Back." included, closes the
// screen.
void Mywin::view_subreddit(long row) {
    auto* subs = std::any_cast<SubListPtr>(&core::g.subs);
    const SubListPtr list = subs ? *subs : nullptr;
    const std::size_t n = list ? list->items.size() : 0;
    if (row < 0 || static_cast<std::size_t>(row) >= n) {
        // Read before the screen is torn down. With no list at hand the kind counts as 1, which
        // leads home and not to a lookup screen.
        const int kind = list ? list->kind : 1;
        if (subpanel) retire_screen(*this, subpanel);
        subpanel = nullptr;
        // Rows still waiting from the lookup worker find this pointer null and do nothing.
        subreddits = nullptr;
        if (people_state) people_state->subs_ticket = 0;
        // A lookup's results return to the lookup screen while it is there.
        if (kind != 1 && show_screen(*this, panel, rlist)) return;
        gohome();
        return;
    }
    // A copy, so the entry stays valid whatever happens to the shared list while the subreddit
    // opens.
    const SubItem item = list->items[static_cast<std::size_t>(row)];
    try {
        SessionPtr s = session();
        core::g.subr = item.front_page ? browse::front_page_source(s)
                                       : browse::subreddit_source(s, item.name, item.display_name);
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while fetching your requested subreddit.");
        return;
    }
    // Reached only once the source is set, so after a failure the list is still on screen and
    // another row can be tried.
    if (subpanel) subpanel->Hide();
    browse_sub(0);
}
