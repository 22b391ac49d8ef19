// The home dispatcher: a home entry's text opens the screen or post list it
// names. The home list's activation and the Alt+digit keys both come here.
#include "core/mywin.h"

#include <functional>
#include <memory>

#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "home/home_logic.h"
#include "platform/widgets/accessible_list.h"
#include "reddit/session.h"

#ifdef QUELMO_HOME_POST_LISTS
#include "browse/home_entries.h"
#endif

namespace {

using Action = std::function<void(Mywin&)>;
using HomeRoute = home::Route<Action>;

// An entry whose screen this build does not have says so plainly, and the
// home screen stays.
void not_available() {
    core::show_dialog(home::kNotAvailable, home::kNotAvailableTitle, core::INFO_BOX);
}

// The screens of other folders are called when the program has them; until
// then their entries say that they are not available. `hides` is true for
// the entries whose opener leaves hiding the home screen to the caller.
#define QUELMO_HOME_OPENER(fn)                                   \
    template <class W>                                          \
    void open_##fn(W& w, bool hides) {                           \
        if constexpr (requires { w.fn(); }) {                    \
            if (hides) w.hide_home();                            \
            w.fn();                                              \
        } else {                                                 \
            not_available();                                     \
        }                                                        \
    }
QUELMO_HOME_OPENER(view_profile)
QUELMO_HOME_OPENER(draftlist)
QUELMO_HOME_OPENER(history)
QUELMO_HOME_OPENER(learn_sounds)
QUELMO_HOME_OPENER(manage_inbox)
QUELMO_HOME_OPENER(manage_preferences)
QUELMO_HOME_OPENER(program_settings)
QUELMO_HOME_OPENER(view_friends)
QUELMO_HOME_OPENER(list_subscriptions)
QUELMO_HOME_OPENER(subreddit_list)
QUELMO_HOME_OPENER(redditors_list)
QUELMO_HOME_OPENER(endit2)
#undef QUELMO_HOME_OPENER

std::shared_ptr<reddit::Session> session() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    return s ? *s : nullptr;
}

void learn_sounds(Mywin& w) {
    if (g.pack == "No sounds.") {
        core::show_dialog("You have selected for no sounds to be played.", "Uh oh!", core::INFO_BOX);
        return;
    }
    open_learn_sounds(w, true);
}

void program_settings(Mywin& w) {
    try {
        open_program_settings(w, false);
    } catch (...) {
        core::send_error2(std::current_exception(), "I could not access your settings.");
        // A settings screen that failed while it was built leaves nothing
        // usable behind: back to the home screen.
        w.gohome();
    }
}

// A pasted post link opens that post; the address is read without asking
// the service.
template <class W>
void paste_post_link(W& w) {
    if constexpr (requires(std::shared_ptr<const reddit::Submission> p) {
                      w.post = p;
                      w.view_thread(1);
                  }) {
        const std::string link = core::ask("Please paste the link of the post you wish to jump to.");
        if (link.empty()) return;
        std::shared_ptr<const reddit::Submission> post;
        try {
            auto s = session();
            if (!s) throw std::runtime_error("not signed in");
            const std::string id = home::post_id_from_url(link, s->settings().www_base);
            post = s->submission(id).fetch();
        } catch (...) {
            core::send_error2(std::current_exception(), "An error occurred while fetching your requested subreddit.");
            return;
        }
        w.hide_home();
        w.post = post;
        w.view_thread(1);
    } else {
        not_available();
    }
}

// The new-post editor over the user's subscriptions, sorted by name; when
// they cannot be read the editor gets none and says so itself. Until the
// program has the editor, the entry says that it is not there.
template <class W>
void new_post_entry(W& w) {
    if constexpr (requires(home::SubredditChoices reddits) { w.new_post(reddits, 0); }) {
        home::SubredditChoices reddits;
        try {
            auto s = session();
            if (!s) throw std::runtime_error("not signed in");
            reddits = home::subscription_choices(*s);
        } catch (...) {
            reddits.clear();
        }
        w.new_post(reddits, 0);
    } else {
        not_available();
    }
}

}  // namespace

#ifndef QUELMO_HOME_POST_LISTS
// A build without the post list: its entries say that it is not there.
namespace browse {
static void open_home_entry(Mywin&, const std::string&) { not_available(); }
}  // namespace browse
#endif

// ======================================================================
// The home entries and what each opens, tried in this order; the first
// row whose text matches runs. Every row matches the whole text exactly,
// except the inbox row, which matches any text containing "Inbox" (the
// inbox row of the home list carries its unread count).
// ======================================================================
static std::vector<HomeRoute> home_routes() {
    return {
        {"My Profile.", [](Mywin& w) { open_view_profile(w, false); }},
        {"Drafts.", [](Mywin& w) { open_draftlist(w, false); }},
        {"Front Page.", [](Mywin& w) { browse::open_home_entry(w, "Front Page."); }},
        {"My history.", [](Mywin& w) { open_history(w, true); }},
        {"Learn Sounds.", learn_sounds},
        {"My Saved Posts.", [](Mywin& w) { browse::open_home_entry(w, "My Saved Posts."); }},
        {"My Upvoted posts.", [](Mywin& w) { browse::open_home_entry(w, "My Upvoted posts."); }},
        {"My Submissions.", [](Mywin& w) { browse::open_home_entry(w, "My Submissions."); }},
        {"My Hidden Posts.", [](Mywin& w) { browse::open_home_entry(w, "My Hidden Posts."); }},
        {"New Post.", [](Mywin& w) { new_post_entry(w); }},
        {"r/all", [](Mywin& w) { browse::open_home_entry(w, "r/all"); }},
        {"Global Search.", [](Mywin& w) { browse::open_home_entry(w, "Global Search."); }},
        {std::string(home::kInboxRoute), [](Mywin& w) { open_manage_inbox(w, false); }, true},
        {"Web Preferences.", [](Mywin& w) { open_manage_preferences(w, false); }},
        {"Program Settings.", program_settings},
        {"Paste post link.", [](Mywin& w) { paste_post_link(w); }},
        {"Friends.", [](Mywin& w) { open_view_friends(w, false); }},
        {"My Subscriptions.", [](Mywin& w) { open_list_subscriptions(w, false); }},
        {"Subreddits.", [](Mywin& w) { open_subreddit_list(w, false); }},
        {"Redditors.", [](Mywin& w) { open_redditors_list(w, false); }},
        {"Logout.", [](Mywin& w) { open_endit2(w, false); }},
    };
}
// ======================================================================

std::vector<std::string> Mywin::home_route_texts() {
    std::vector<std::string> texts;
    for (const auto& r : home_routes()) texts.push_back(r.text);
    return texts;
}

void Mywin::run_reddit(platform::RowEvent& event) {
    if (!homelist) return;
    run_reddit(homelist->GetItemText(event.GetIndex()));
}

void Mywin::run_reddit(const std::string& text) {
    static const std::vector<HomeRoute> routes = home_routes();
    if (auto i = home::find_route(routes, text)) routes[*i].action(*this);
}

void Mywin::alt_entry(std::size_t index) {
    // The layout's own entry ("Inbox."), not the row's counted text.
    if (index >= g.homelist.size()) return;
    run_reddit(core::wrapper(g.homelist[index]));
}

void Mywin::altone(wxCommandEvent&) { alt_entry(0); }
void Mywin::alttwo(wxCommandEvent&) { alt_entry(1); }
void Mywin::altthree(wxCommandEvent&) { alt_entry(2); }
void Mywin::altfour(wxCommandEvent&) { alt_entry(3); }
void Mywin::altfive(wxCommandEvent&) { alt_entry(4); }
void Mywin::altsix(wxCommandEvent&) { alt_entry(5); }
void Mywin::altseven(wxCommandEvent&) { alt_entry(6); }
void Mywin::alteight(wxCommandEvent&) { alt_entry(7); }
void Mywin::altnine(wxCommandEvent&) { alt_entry(8); }
void Mywin::altzero(wxCommandEvent&) { alt_entry(9); }
