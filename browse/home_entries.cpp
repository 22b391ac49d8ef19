/*
 * Maps the text of a home entry to a post list. open_home_entry first gets a signed-in session,
 * then puts the matching source in core::g.subr, hides the home panel, sets the way back and calls
 * browse_sub. Requests made here run before the panel is hidden, so when one throws, the error is
 * reported and the home screen is still showing.
 */
#include "browse/home_entries.h"

#include "browse/browse_screen.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "reddit/session.h"

namespace browse {
namespace {

// A template so that the requires test depends on W: for a window type without a homepanel the
// body compiles to nothing, while the same test in an ordinary function would be a compile error.
template <class W>
void hide_opener(W& w) {
    if constexpr (requires { w.homepanel->Hide(); }) {
        if (w.homepanel) w.homepanel->Hide();
    }
}

}  // namespace

// The match is exact, including case and the final period, which "r/all" lacks. These strings must
// stay equal to those tested in open_home_entry, where an unmatched entry opens nothing.
bool is_post_list_entry(const std::string& e) {
    return e == "Front Page." || e == "r/all" || e == "My Saved Posts." || e == "My Upvoted posts." ||
           e == "My Submissions." || e == "My Hidden Posts." || e == "Global Search.";
}

void open_home_entry(Mywin& w, const std::string& entry) {
    SessionPtr session;
    try {
        session = signed_in_session();
    } catch (...) {
        core::send_error2(std::current_exception(), kCannotAccess);
        return;
    }
    if (entry == "Front Page.") {
        core::g.subr = front_page_source(session);
        hide_opener(w);
        w.backto = 6;
        w.browse_sub(6);
    } else if (entry == "My Saved Posts." || entry == "My Upvoted posts.") {
        const bool saved = entry == "My Saved Posts.";
        const std::string which = saved ? "saved" : "upvoted";
        const std::string name = saved ? "Your saved posts." : "Your upvoted posts.";
        // The lambda owns copies of the session pointer and the name, since it may run after this
        // function has returned. The listing is only made when the source calls it.
        core::g.subr = fake_reddit([session, which] { return client_listing(session->user_listing(which)); }, name);
        hide_opener(w);
        w.backto = 6;
        w.browse_sub(6, name);
    } else if (entry == "My Submissions.") {
        std::string me;
        try {
            // The list is addressed by user name, so the account has to be known before the source
            // can be built.
            me = session->me()->name;
        } catch (...) {
            core::send_error2(std::current_exception(), kCannotAccess);
            return;
        }
        core::g.subr = redditor_source(session, me, false, "Your Submissions.");
        hide_opener(w);
        w.backto = 6;
        w.browse_sub(6, "Your Submissions.");
    } else if (entry == "My Hidden Posts.") {
        core::g.subr = plain_source("Your Hidden Posts.");
        hide_opener(w);
        w.backto = 6;
        // Builds a new listing on each call and ignores the argument.
        w.browse_sub(6, "Your Hidden Posts.", [session](const std::optional<std::string>&) {
            return client_listing(session->user_listing("hidden"));
        });
    } else if (entry == "r/all") {
        core::g.subr = subreddit_source(session, "all", "All.");
        hide_opener(w);
        w.backto = 6;
        w.browse_sub(6, "All.");
    } else if (entry == "Global Search.") {
        core::g.subr = subreddit_source(session, "all");
        const std::string text = core::ask("Please enter something to search for.");
        if (text.empty()) return;
        ListingPtr listing;
        try {
            // The limit is raised to at least 1 while still signed: 0 or -5 becomes 1, whereas
            // casting -5 directly would give a huge std::size_t.
            listing = client_listing(session->search("", text, reddit::Sort{"relevance", "all"},
                                                     static_cast<std::size_t>(std::max<std::int64_t>(1, core::g.limit))));
        } catch (...) {
            core::send_error2(std::current_exception(), "I could not fetch r/all!");
            return;
        }
        hide_opener(w);
        w.backto = 6;
        // Unlike the hidden posts above, each call returns the one listing made by the search, so
        // its walking position is shared between calls.
        w.browse_sub(6, "All.", [listing](const std::optional<std::string>&) { return listing; });
    }
}

}  // namespace browse
