// The post information menu: Enter on a row of the post screen's
// information list.
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/errors_report.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/services.h"
#include "platform/widgets/popup_menu.h"
#include "post/comment_gui.h"
#include "reddit/session.h"

#ifdef QUELMO_POST_LIST_BUILT
#include "browse/source.h"
#endif
#ifdef QUELMO_COMPOSE
#include "compose/editors.h"
#endif

namespace post {
namespace {

// The menu's fixed ids.
int menu_id(InfoItem item) { return static_cast<int>(item) + 1; }

// Handlers that need the post call this themselves instead of getting it from run_red, and return
// quietly when it gives null. The shared pointer they hold keeps the post's data readable after
// the screen is taken down.
std::shared_ptr<const reddit::Submission> open_post(const Mywin& w) { return reddit::as<reddit::Submission>(w.post); }

// What the post list's source says about the flair items. A redditor's post
// listing is the source with the sorts of a redditor (no "rising").
SourceFacts source_facts() {
    // Without the post list in the build, both facts keep the defaults of SourceFacts.
    SourceFacts f;
#ifdef QUELMO_POST_LIST_BUILT
    if (auto src = browse::current_source()) {
        f.redditor_listing = src->has_sort("hot") && !src->has_sort("rising");
        // The answer may be unknown as well as yes or no; unknown counts as not a moderator.
        f.moderator = src->held_user_is_moderator().value_or(false);
    }
#endif
    return f;
}

// Chooses at compile time between a view_user that takes a redditor and one that takes a name,
// preferring the redditor. Returns false when there is neither, or no session for the first form,
// and the caller then speaks kNotAvailable. The panel is hidden only after those checks, so a
// false result leaves the post screen in view. The caller must have checked that postpanel is not
// null.
template <class W>
bool open_profile(W& w, const std::string& name) {
    if constexpr (requires(std::shared_ptr<const reddit::Redditor> r) { w.view_user(r, 4); }) {
        auto s = session();
        if (!s) return false;
        auto r = std::make_shared<reddit::Redditor>();
        r->name = name;
        w.postpanel->Hide();
        w.view_user(std::shared_ptr<const reddit::Redditor>(r), 4);
        return true;
    } else if constexpr (requires { w.view_user(name, 4); }) {
        w.postpanel->Hide();
        w.view_user(name, 4);
        return true;
    } else {
        return false;
    }
}

// The form without arguments is tried first, then the one taking an event, which gets a blank
// event just to satisfy its signature. When a matching method exists the function returns through
// it, so the message at the end is reached only when there is none.
template <class W>
void flair_item(W& w, bool remove) {
    if (remove) {
        if constexpr (requires { w.deleteflair(); }) return w.deleteflair();
        else if constexpr (requires(wxCommandEvent & e) { w.deleteflair(e); }) {
            wxCommandEvent e;
            return w.deleteflair(e);
        }
    } else {
        if constexpr (requires { w.assignflair(); }) return w.assignflair();
        else if constexpr (requires(wxCommandEvent & e) { w.assignflair(e); }) {
            wxCommandEvent e;
            return w.assignflair(e);
        }
    }
    core::speak(kNotAvailable);
}


}  // namespace
}  // namespace post

using namespace post;

// Collects the account name and the source's facts before building the menu, because info_menu
// decides from them which items to offer. The name stays empty when the post has no author or
// nobody is signed in.
void Mywin::run_red() {
    auto p = open_post(*this);
    if (!p || !post_screen_live(*this)) return;
    std::string me;
    SourceFacts facts;
    try {
        if (p->has_author()) {
            if (auto s = session())
                if (auto who = s->me()) me = who->name;
        }
        facts = source_facts();
    } catch (...) {
        return;  // no menu when what it needs cannot be read
    }
    std::vector<platform::MenuEntry> entries;
    // Entry ids are the item's enum value plus one, and the switch below takes the one off again:
    // an item of value 0 is shown with id 1 and comes back as 0.
    for (const InfoMenuItem& i : info_menu(*p, facts, me)) entries.push_back({menu_id(i.item), i.label, true});
    const int chosen = platform::popup_menu(this, entries);
    // Must come before the cast, since kMenuNone stands for no choice and not for an item.
    if (chosen == platform::kMenuNone) return;
    switch (static_cast<InfoItem>(chosen - 1)) {
        case InfoItem::Copy: copy(); break;
        case InfoItem::AuthorProfile: authorprofile(); break;
        case InfoItem::MessageAuthor: messageauthor(); break;
        case InfoItem::AuthorSubmissions: authorsubs(); break;
        case InfoItem::ViewSubreddit: postsub(); break;
        case InfoItem::CopyLink: copyperm(); break;
        case InfoItem::Launch: launchperm(); break;
        case InfoItem::DeleteFlair: flair_item(*this, true); break;
        case InfoItem::AssignFlair: flair_item(*this, false); break;
    }
}

void Mywin::copy() {
    if (!postinfo) return;
    const long row = postinfo->GetFocusedItem();
    // A negative row means that no row has the focus, so the clipboard keeps what it had.
    if (row < 0) return;
    platform::clipboard().put_text(postinfo->GetItemText(row));
}

void Mywin::authorprofile() {
    auto p = open_post(*this);
    if (!p || !p->has_author() || !postpanel) return;
    if (!open_profile(*this, p->author)) core::speak(kNotAvailable);
}

void Mywin::messageauthor() {
    auto p = open_post(*this);
    if (!p || !p->has_author()) return;
#ifdef QUELMO_COMPOSE
    compose::new_message(this, nullptr, p->author);
#else
    core::speak(kNotAvailable);
#endif
}

void Mywin::authorsubs() {
    auto p = open_post(*this);
    if (!p || !p->has_author()) return;
#ifdef QUELMO_POST_LIST_BUILT
    const std::string name = p->author;
    // The new source is made before any screen is touched; if that throws, the error is reported
    // and the post screen stays as it was.
    try {
        core::g.subr = browse::redditor_source(browse::signed_in_session(), name, false, "Posts by " + name);
    } catch (...) {
        core::send_error2(std::current_exception(), kAuthorSubsFailed);
        return;
    }
    if (actual != 1 && subredditpanel) subredditpanel->Destroy();
    // From here postpanel is null and the post's load is withdrawn. The id used next comes from
    // the local pointer p, not from the screen.
    take_down_post_screen(*this);
    // No earlier post is reopened from here, so the closed one leaves the
    // history too: a post opened from the author's list returns to the list.
    drop_closed_post(posthistory, p->id);
    backto = 6;
    browse_sub(6, "Posts by " + name + ".");
#else
    core::speak(kNotAvailable);
#endif
}

void Mywin::postsub() {
    auto p = open_post(*this);
    if (!p) return;
#ifdef QUELMO_POST_LIST_BUILT
    try {
        core::g.subr = browse::subreddit_source(browse::signed_in_session(), p->subreddit);
    } catch (...) {
        core::send_error2(std::current_exception(), kSubredditFailed);
        return;
    }
    if (actual != 1 && subredditpanel) subredditpanel->Destroy();
    // Unlike authorsubs, this only hides the post screen and leaves the post history alone, so the
    // open post is kept behind the subreddit's list.
    if (postpanel) postpanel->Hide();
    backto = 7;
    browse_sub(7);
#else
    core::speak(kNotAvailable);
#endif
}

void Mywin::copyperm() {
    auto p = open_post(*this);
    if (!p) return;
    // The host comes from web_host(), so a changed host setting also changes the copied link, just
    // as it does for the link opened by launchperm.
    platform::clipboard().put_text(post_link(*p, web_host()));
}

void Mywin::launchperm() {
    auto p = open_post(*this);
    if (!p) return;
    platform::shell().open_link(post_link(*p, web_host()));
}
