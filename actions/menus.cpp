// The post menu of the post list, the comment menu of the comment tree and
// of the comment viewer, and the moderator actions menu of the post screen.
// Each menu only offers and dispatches: its handlers are in actions.cpp.
#include <wx/utils.h>

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "actions/actions_gui.h"
#include "browse/browse_screen.h"
#include "browse/source.h"
#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/popup_menu.h"
#include "post/comment_gui.h"
#include "reddit/session.h"

namespace actions {

// Hands out a shared pointer to the signed-in session. The pointer form of any_cast yields null
// instead of throwing when the slot is empty or holds another type, so that case and a null
// session both end in the one runtime_error. Callers that must go on without a session catch it,
// as my_name does.
std::shared_ptr<reddit::Session> session() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&core::g.reddit);
    if (!s || !*s) throw std::runtime_error("no one is signed in");
    return *s;
}

// Posts the call and returns normally only if the answer carries no error list; callers learn of a
// refusal by exception.
void send(const Call& call) {
    const std::string body = session()->post_raw(call.path, call.form);
    // A refusal may come as the API's error list in a successful answer.
    auto j = nlohmann::json::parse(body, nullptr, false);
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, which is
    // no object, so such an answer counts as success. An answer like
    // {"json":{"errors":[["X","text"]]}} throws, while an empty or absent list passes.
    if (j.is_object() && j.contains("json") && j["json"].is_object()) {
        const auto& e = j["json"].value("errors", nlohmann::json::array());
        if (e.is_array() && !e.empty()) throw reddit::ApiError(200, "OK", "the request was refused", e.dump());
    }
}

namespace {
std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Moderator flags asked of Reddit, by session and subreddit (GUI thread).
std::map<std::pair<const reddit::Session*, std::string>, bool>& moderated() {
    static std::map<std::pair<const reddit::Session*, std::string>, bool> m;
    return m;
}
}  // namespace

// Answers from the cheapest source first: the flag held by the current listing, then the
// remembered answers, then a fetch from Reddit. Throws when no one is signed in or the fetch
// fails; moderates_item turns that into false.
bool moderates(const std::string& subreddit) {
    if (subreddit.empty()) return false;
    auto s = session();
    if (auto src = browse::current_source()) {
        // Names are compared without regard to case, so "AskReddit" and "askreddit" match. When
        // the listing holds no flag yet, the lookup goes on to the map.
        if (src->is_subreddit() && lower(src->subreddit_name()) == lower(subreddit)) {
            if (auto held = src->held_user_is_moderator()) return *held;
        }
    }
    const auto key = std::make_pair(s.get(), lower(subreddit));
    auto& m = moderated();
    if (auto it = m.find(key); it != m.end()) return it->second;
    const bool mod = s->subreddit(subreddit).fetch()->user_is_moderator;
    // Reached only after a successful fetch, so a failed one leaves no entry and the next call
    // asks again. A stored false is remembered just like a true.
    m[key] = mod;
    return mod;
}

// Gives none for a missing session, a failed request or an empty name alike, so a menu can still
// be built without knowing the user.
std::optional<std::string> my_name() {
    try {
        auto me = session()->me();
        if (me && !me->name.empty()) return me->name;
    } catch (...) {
    }
    return std::nullopt;
}

// Puts the changed copy in the place the action started from, then in the action's own record.
// Each place is checked by fullname first, because the row or screen may meanwhile hold another
// item, which must not be overwritten. A null copy changes nothing.
void keep(Mywin& w, ActionItem& a, core::ThingPtr fresh) {
    if (!fresh) return;
    const std::string fn = fullname_of(*fresh);
    if (a.from == ActionItem::From::PostList && a.list_row >= 0 &&
        static_cast<std::size_t>(a.list_row) < core::g.subrc.size() &&
        fullname_of(*core::g.subrc[static_cast<std::size_t>(a.list_row)]) == fn) {
        core::g.subrc[static_cast<std::size_t>(a.list_row)] = fresh;
    }
    if (a.from == ActionItem::From::CommentTree && a.tree_row.IsOk() && post::post_screen_live(w)) {
        auto held = post::row_item(*w.comments, a.tree_row);
        if (held && fullname_of(*held) == fn) post::set_row_item(*w.comments, a.tree_row, fresh);
    }
    if (a.from == ActionItem::From::Screen && w.post && fullname_of(*w.post) == fn) w.post = fresh;
    // Done even when no place matched, so later steps of the same action see the new state.
    a.item = fresh;
}

namespace {

std::vector<platform::MenuEntry> entries_of(const std::vector<MenuItem>& menu) {
    std::vector<platform::MenuEntry> out;
    for (const MenuItem& i : menu) out.push_back({i.id, i.label, true});
    return out;
}

// Whether the user moderates the item's own subreddit; a flag that cannot
// be read offers no moderator items.
bool moderates_item(const reddit::Thing& t) {
    try {
        return moderates(subreddit_of(t));
    } catch (...) {
        return false;
    }
}

// The subscription item's state: only for a subreddit listing whose
// subscription can be read.
std::optional<bool> source_subscriber() {
    auto src = browse::current_source();
    // The front page is ruled out by its display name as well, since it has no single subreddit to
    // subscribe to.
    if (!src || !src->is_subreddit() || src->display_name() == browse::kFrontPageName) return std::nullopt;
    try {
        // Fetched at every opening, unlike the moderator flag, so the label follows a subscription
        // changed in between.
        return session()->subreddit(src->subreddit_name()).fetch()->user_is_subscriber;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace
}  // namespace actions

using namespace actions;

void Mywin::submissioncontext(platform::RowEvent&) { submissioncontext(); }

// Gathers the facts, builds the menu, records the target in app_post and runs the handler of the
// chosen item. Without a focused row it tells the user; a row with no post behind it ends
// silently.
void Mywin::submissioncontext() {
    if (!creddit) return;
    const long row = creddit->GetFocusedItem();
    if (row < 0) {
        core::show_dialog(kNoItem, kOops, core::INFO_BOX);
        return;
    }
    sevent = row;
    // The focused row can lie past the held items: with 25 items, row 25 stops here.
    if (static_cast<std::size_t>(row) >= core::g.subrc.size()) return;
    auto p = reddit::as<reddit::Submission>(core::g.subrc[static_cast<std::size_t>(row)]);
    if (!p) return;
    PostMenuFacts facts;
    facts.me = my_name();
    facts.moderator = moderates_item(*p);
    facts.source_subscriber = source_subscriber();
    const std::vector<MenuItem> menu = post_menu(*p, facts);
    auto a = std::make_shared<ActionItem>();
    a->item = p;
    a->mod = facts.moderator;
    a->from = ActionItem::From::PostList;
    a->list_row = row;
    // Set before the menu opens because the handlers below are called without arguments. It stays
    // set when the menu is dismissed.
    app_post = a;
    // An id that is not in this menu gives none, and nothing runs.
    const auto chosen = item_with_id(menu, platform::popup_menu(this, entries_of(menu)));
    if (!chosen) return;
    switch (chosen->act) {
        case Act::Crosspost: do_crosspost(); break;
        case Act::EditPost: edit_post(); break;
        case Act::SavePost: save_listed_post(); break;
        case Act::Subscription: subscription_toggle(); break;
        case Act::DeleteItem: delete_item(); break;
        case Act::AwardPost: award_post(); break;
        case Act::ReportItem: report_item(); break;
        case Act::EnableInbox: enable_inbox(); break;
        case Act::DisableInbox: disable_inbox(); break;
        case Act::HidePost: hidepost(); break;
        case Act::ChangeFlair: change_flair(); break;
        case Act::Distinguish: manage_distinguish(); break;
        case Act::IgnoreReports: ignore_reports(); break;
        case Act::UnignoreReports: unignore_reports(); break;
        case Act::Lock: lock_submission(); break;
        case Act::Nsfw: set_nsfw(); break;
        case Act::Remove: kill_submission(); break;
        case Act::Original: set_original(); break;
        case Act::Spoiler: set_spoiler(); break;
        case Act::Sticky: set_stick(); break;
        default: break;
    }
}

void Mywin::commentcontext(platform::RowEvent&) { commentcontext(); }

// Follows the same path as the post menu, for the selected row of the comment tree, but returns
// without a message when no row is selected.
void Mywin::commentcontext() {
    const wxDataViewItem row = post::selected_comment_row(*this);
    if (!row.IsOk()) return;
    auto c = reddit::as<reddit::Comment>(post::row_item(*comments, row));
    if (!c) return;
    CommentMenuFacts facts;
    facts.me = my_name();
    facts.moderator = moderates_item(*c);
    const std::vector<MenuItem> menu = comment_menu(*c, facts);
    auto a = std::make_shared<ActionItem>();
    a->item = c;
    a->mod = facts.moderator;
    a->from = ActionItem::From::CommentTree;
    // Remembering the tree row lets keep replace the item held there after a change.
    a->tree_row = row;
    app_post = a;
    const auto chosen = item_with_id(menu, platform::popup_menu(this, entries_of(menu)));
    if (!chosen) return;
    switch (chosen->act) {
        case Act::ViewAuthor: view_author_comment(); break;
        case Act::DeleteFlair: deleteflair2(); break;
        case Act::AssignFlair: assignflair2(); break;
        case Act::EditComment: edit_comment(); break;
        case Act::DeleteItem: delete_item(); break;
        case Act::AwardComment: award_comment(); break;
        case Act::ReportItem: report_item(); break;
        case Act::EnableInboxC: enable_inboxc(); break;
        case Act::DisableInboxC: disable_inboxc(); break;
        case Act::Distinguish: manage_distinguish(); break;
        case Act::IgnoreReports: ignore_reports(); break;
        case Act::UnignoreReports: unignore_reports(); break;
        case Act::Lock: lock_submission(); break;
        case Act::Remove: kill_submission(); break;
        default: break;
    }
}

// Works on the item the post screen shows, which may be a comment as well as a post; other kinds
// get no menu.
void Mywin::modactioncontext() {
    core::ThingPtr it = post;
    if (!it) return;
    ModFacts facts;
    if (auto c = reddit::as<reddit::Comment>(it)) {
        facts.is_comment = true;
        // Any non-empty distinction counts as distinguished. The post marks stay false, as a
        // comment has none.
        facts.distinguished = !c->distinguished.empty();
    } else if (auto p = reddit::as<reddit::Submission>(it)) {
        facts.distinguished = !p->distinguished.empty();
        facts.over_18 = p->over_18;
        facts.spoiler = p->spoiler;
        facts.is_original_content = p->is_original_content;
    } else {
        return;
    }
    const std::vector<ModItem> menu = mod_menu(facts);
    std::vector<platform::MenuEntry> entries;
    for (const ModItem& i : menu) entries.push_back({i.id, i.label, true});
    const int chosen = platform::popup_menu(this, entries);
    for (const ModItem& i : menu) {
        if (i.id == chosen) {
            // The row is passed on by its label, so the labels must stay exactly those
            // mod_row_of_label knows.
            modcon(i.label);
            return;
        }
    }
}
