// The friends list and the history of viewed posts.
#include "core/errors_report.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "people/people_screens.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"

using namespace people;

namespace {

template <class W>
bool open_post(W& w, const std::string& id) {
    // Both the assignment and the call must compile for W; otherwise the function is just "return
    // false", which hactivate reports as a post that did not load.
    if constexpr (requires { w.post = core::ThingPtr(); w.view_thread(12); }) {
        std::shared_ptr<const reddit::Submission> post;
        try {
            // The fetch comes before any change to the window, so a failure leaves the history
            // screen and w.post as they were. session() is inside the try as well, so having no
            // one signed in also ends in false.
            post = session()->submission(id).fetch();
        } catch (...) {
            return false;
        }
        if (w.histpanel) w.histpanel->Hide();
        w.post = post;
        w.actual = 12;
        w.view_thread(12);
        return true;
    } else {
        return false;
    }
}

}  // namespace

// ------------------------------------------------------------ friends

void Mywin::view_friends() {
    hide_home();
    PeopleState& st = state(*this);
    ScreenPanel* p = make_panel(*this, kFriendsHelp);
    auto* list = caption_and_list(p, "Friends.", "Friends.", "Friends.");
    // The home panel is spared because it is only hidden and gohome() returns to it. This must run
    // before panel is overwritten below, or the old screen could no longer be reached.
    if (panel && panel != homepanel && panel != p) retire_screen(*this, panel);
    panel = p;
    rlist = list;
    clear_on_destroy<wxWindow>(p, panel, p);
    clear_on_destroy<platform::AccessibleList>(p, rlist, list);
    std::vector<std::string> names;
    try {
        names = friends(session());
    } catch (...) {
        // The failure is reported but the screen is still built, with an empty list whose one row
        // leads back home.
        core::send_error2(std::current_exception(), "An error occurred while fetching your friends.");
        names.clear();
    }
    // run_friends looks names up here by row index, so this must hold the same names in the same
    // order as the rows.
    st.friends2 = names;
    for (const auto& n : names) list->Append(n);
    list->Append(kBack);
    focus_row(list, 0);
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { run_friends(e.GetIndex()); });
    give_keys(*this, p, [this] { gohome(); });
    list->SetFocus();
    showpanel(p);
    list->SetFocus();
}

void Mywin::run_friends(long row) {
    PeopleState& st = state(*this);
    if (row < 0) return;
    // With 3 friends, rows 0 to 2 are names and row 3 is the back row. Negative rows are turned
    // away first, since -1 cast to size_t would pass this test and go home.
    if (static_cast<std::size_t>(row) >= st.friends2.size()) {
        gohome();
        return;
    }
    if (panel) panel->Hide();
    view_user(st.friends2[static_cast<std::size_t>(row)], 2);
}

// ------------------------------------------------------------ history

void Mywin::history() {
    PeopleState& st = state(*this);
    // An earlier history screen is retired before histpanel is overwritten, so repeated calls
    // don't pile up screens.
    if (histpanel) retire_screen(*this, histpanel);
    ScreenPanel* p = make_panel(*this, kHistoryHelp);
    auto* list = caption_and_list(p, "History.", "Categories.", "History.");
    histpanel = p;
    historylist = list;
    clear_on_destroy<ScreenPanel>(p, histpanel, p);
    clear_on_destroy<platform::AccessibleList>(p, historylist, list);
    // The rows stand for this copy for the screen's whole life.
    st.entries = core::g.viewed;
    // The second part of an entry is the row's text; the first is the id that hactivate hands to
    // open_post.
    for (const auto& e : st.entries) list->Append(e.second);
    list->Append(kBack);
    focus_row(list, 0);
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { hactivate(e.GetIndex()); });
    list->SetFocus();
    showpanel(p);
    list->SetFocus();
}

void Mywin::hactivate(long row) {
    PeopleState& st = state(*this);
    if (row < 0) return;
    // The row's place says what it is: a post titled "Back." is a post.
    if (static_cast<std::size_t>(row) >= st.entries.size()) {
        // The back row retires the screen and then clears both pointers, so that the check at the
        // top of history() does not retire the same panel again.
        if (histpanel) retire_screen(*this, histpanel);
        histpanel = nullptr;
        historylist = nullptr;
        if (homepanel) {
            showpanel(homepanel);
            if (homelist) homelist->SetFocus();
        }
        return;
    }
    if (!open_post(*this, st.entries[static_cast<std::size_t>(row)].first))
        core::show_dialog("I could not load the post!", "Uh oh.", core::INFO_BOX);
}
