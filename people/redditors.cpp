// The redditor lookup screen and the redditor list screen.
#include <thread>

#include "browse/browse_screen.h"
#include "browse/source.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/screen_switch.h"
#include "people/people_screens.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"

using namespace people;

namespace {

// Makes `panel` and `list` the current pair in the window's slot. Whatever panel held the slot
// before is retired, except the home panel, which is kept, and `panel` itself, so taking the slot
// twice with the same screen does no harm.
void take_slot(Mywin& w, ScreenPanel* panel, platform::AccessibleList* list) {
    if (w.panel && w.panel != w.homepanel && w.panel != panel) retire_screen(w, w.panel);
    w.panel = panel;
    w.rlist = list;
    clear_on_destroy<wxWindow>(panel, w.panel, panel);
    clear_on_destroy<platform::AccessibleList>(panel, w.rlist, list);
}

void leave_slot(Mywin& w) {
    if (w.panel && w.panel != w.homepanel) retire_screen(w, w.panel);
    w.panel = nullptr;
    w.rlist = nullptr;
}

// The worker: the whole source, labelled and sorted, handed over as one
// batch to the list it was started for.
void load_r(std::shared_ptr<browse::GuiTarget> target, ::PeopleSource source, std::uint64_t ticket) {
    std::vector<PersonItem> items;
    try {
        items = load_people(std::move(source));
    } catch (...) {
        return;  // the list keeps "Back." alone
    }
    target->post([ticket, items = std::move(items)](Mywin& w) {
        PeopleState& st = state(w);
        // The ticket ties a batch to one list. If a list was started with ticket 4 and a newer one
        // holds 5, the batch for 4 stops here instead of filling the wrong screen. Zero means that
        // no list is waiting.
        if (ticket == 0 || st.users_ticket != ticket || !w.rlist) return;
        for (const PersonItem& p : items) {
            // Inserting at `choices.size()` pushes "Back." down and keeps row i equal to
            // `choices[i]`. With two people the rows are 0 and 1, and "Back." is row 2, which
            // view_user2 relies on.
            w.rlist->InsertItem(static_cast<long>(st.choices.size()), person_label(p));
            st.choices.push_back(p);
        }
        focus_row(w.rlist, 0);
        w.Refresh();
    });
}

}  // namespace

void Mywin::redditors_list() {
    show_lookup_screen(*this, kRedditorLookupHelp, kRedditorLookupName, redditor_lookup_rows(), [this](long row) { run_rlist2(row); },
                       [this](ScreenPanel* p, platform::AccessibleList* list) { take_slot(*this, p, list); });
}

// Rows 0 to 2 prepare a source and row 3 goes home. Each early return comes before leave_slot, so
// a cancelled prompt or a failed lookup leaves the lookup screen in place.
void Mywin::run_rlist2(long row) {
    if (row == 3) {
        gohome();
        return;
    }
    if (row < 0 || row > 3) return;
    SessionPtr s;
    try {
        s = session();
    } catch (...) {
        return;
    }
    auto source = std::make_shared<::PeopleSource>();
    if (row == 0) {
        source->listing = s->listing("/users/popular");
    } else if (row == 1) {
        const std::string text = core::ask("Please enter a name to look up.");
        if (text.empty()) return;
        source->listing = s->listing("/users/search", {{"q", text}});
    } else {
        const std::string name = core::ask("Please enter a name.");
        if (name.empty()) return;
        try {
            source->items.push_back(person_of(*s->redditor(name).fetch()));
        } catch (...) {
            core::send_error2(std::current_exception(), "I could not find that person.");
            return;
        }
    }
    leave_slot(*this);
    list_users(source, 0);
}

// `p` is kept in `kl` and decides where "Back." leads: 0 to the lookup screen, 1 to the subreddit
// list. A null source is replaced by an empty one.
void Mywin::list_users(std::shared_ptr<::PeopleSource> source, int p) {
    PeopleState& st = state(*this);
    st.kl = p;
    st.choices.clear();
    if (p == 1 && panel && panel != homepanel) {
        // The lookup screen behind a subreddit list stays for that list's
        // own way back.
        st.saved_panel = panel;
        st.saved_rlist = rlist;
        panel->Hide();
        // The slot is emptied by hand because take_slot would otherwise retire the hidden panel
        // that is being saved.
        panel = nullptr;
        rlist = nullptr;
    }
    ScreenPanel* screen = make_panel(*this, kRedditorListHelp);
    auto* list = caption_and_list(screen, "Redditors.", "Redditors.", "Redditors.");
    take_slot(*this, screen, list);
    const std::uint64_t ticket = st.tickets.issue();
    st.users_ticket = ticket;
    screen->Bind(wxEVT_DESTROY, [this, screen, ticket](wxWindowDestroyEvent& e) {
        // Destroy events of child windows also travel up to this handler, hence the test on the
        // event object. The ticket test stops an old screen that is destroyed late from cancelling
        // a newer list.
        if (e.GetEventObject() == screen && people_state && people_state->users_ticket == ticket)
            people_state->users_ticket = 0;
        e.Skip();
    });
    // "Back." is in place before the worker starts, so the screen can be left while loading is
    // under way or after it has failed.
    list->Append(kBack);
    focus_row(list, 0);
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { view_user2(e.GetIndex()); });
    give_keys(*this, screen, [this] { view_user2(std::nullopt); });
    list->SetFocus();
    showpanel(screen);
    list->SetFocus();
    ::PeopleSource copy = source ? *source : ::PeopleSource{};
    std::thread(load_r, browse::GuiTarget::make(this), std::move(copy), ticket).detach();
}

void Mywin::view_user2(std::optional<long> row) {
    PeopleState& st = state(*this);
    const long n = static_cast<long>(st.choices.size());
    // No row counts as the "Back." row. With three people, both row 3 and an empty `row` lead
    // back, while 0 to 2 open a person.
    const long index = row ? *row : n;
    if (index < 0) return;
    if (index >= n) {
        // Cleared first, so that a batch still on its way is dropped by load_r.
        st.users_ticket = 0;
        leave_slot(*this);
        if (st.kl == 0) {
            redditors_list();
            return;
        }
        // Back to the subreddit list the moderators were listed from; its
        // lookup screen goes back into the slot.
        if (st.saved_panel) {
            panel = st.saved_panel.get();
            rlist = st.saved_rlist;
        }
        st.saved_panel = nullptr;
        st.saved_rlist = nullptr;
        if (!show_screen(*this, subpanel, subreddits)) gohome();
        return;
    }
    // A copy, so the item does not depend on `choices` while the screens opened below run.
    const PersonItem item = st.choices[static_cast<std::size_t>(index)];
    if (item.profile_subreddit) {
        try {
            // The source must be set before browse_sub runs. A failure returns before the panel is
            // hidden, so the list stays usable.
            core::g.subr = browse::subreddit_source(session(), item.name);
        } catch (...) {
            core::send_error2(std::current_exception(), "An error occurred while fetching your requested subreddit.");
            return;
        }
        if (panel) panel->Hide();
        browse_sub(2);
        return;
    }
    if (panel) panel->Hide();
    if (item.redditor) view_user(core::ThingPtr(item.redditor), 2);
    else view_user(item.name, 2);
}
