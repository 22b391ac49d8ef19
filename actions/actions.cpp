// The actions behind the post menu, the comment menu and the moderator
// actions menu. Every Reddit call is made on the GUI thread and waited for,
// as the menus run inside their pop-up call; each ends in one message.
#include <wx/utils.h>

#include "actions/action_dialogs.h"
#include "actions/actions_gui.h"
#include "browse/browse_screen.h"
#include "browse/side_dialogs.h"
#include "browse/source.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "post/comment_gui.h"
#include "reddit/session.h"
#include "text/templates.h"

namespace actions {
namespace {

using Ptr = core::ThingPtr;

void info(const std::string& message, const std::string& title) { core::show_dialog(message, title, core::INFO_BOX); }

// Runs fn under a busy cursor and turns an exception of any type into a report that carries the
// failure text. A throw leaves fn at once, so whatever follows a failed request inside it, such as
// keep or the confirmation, does not run. That is why the handlers put the request first and the
// local changes after it.
template <class Fn>
void guarded(const std::string& failure, Fn fn) {
    try {
        wxBusyCursor busy;
        fn();
    } catch (...) {
        core::send_error2(std::current_exception(), failure);
    }
}

// The post of the row the post menu was opened on.
std::shared_ptr<const reddit::Submission> listed_post(const Mywin& w) {
    // The bounds are tested before the list is read: with 25 posts, a row of -1 or 25 gives null,
    // as does a row that holds something other than a post.
    if (w.sevent < 0 || static_cast<std::size_t>(w.sevent) >= core::g.subrc.size()) return nullptr;
    return reddit::as<reddit::Submission>(core::g.subrc[static_cast<std::size_t>(w.sevent)]);
}

// The comment of the comment tree's selected row, and that row.
std::shared_ptr<const reddit::Comment> tree_comment(const Mywin& w, wxDataViewItem* row = nullptr) {
    const wxDataViewItem r = post::selected_comment_row(w);
    // The row is handed out before it is tested, so a caller must go by the returned comment and
    // not by the row alone.
    if (row) *row = r;
    if (!r.IsOk()) return nullptr;
    return reddit::as<reddit::Comment>(post::row_item(*w.comments, r));
}

// The item's flag that chooses a toggle's direction.
bool flag(const Ptr& item, Field f) {
    // A post is tried first, then a comment. A flag that is not listed for comments reads as
    // false, and so does an item of any other kind.
    if (auto p = reddit::as<reddit::Submission>(item)) {
        switch (f) {
            case Field::Hidden: return p->hidden;
            case Field::Locked: return p->locked;
            case Field::Spoiler: return p->spoiler;
            case Field::Stickied: return p->stickied;
            case Field::Over18: return p->over_18;
            case Field::Original: return p->is_original_content;
            // The distinction is kept as a string; whatever its kind, a non-empty one counts as
            // set.
            case Field::Distinguished: return !p->distinguished.empty();
        }
    }
    if (auto c = reddit::as<reddit::Comment>(item)) {
        switch (f) {
            case Field::Locked: return c->locked;
            case Field::Stickied: return c->stickied;
            case Field::Distinguished: return !c->distinguished.empty();
            default: return false;
        }
    }
    return false;
}

// A moderator toggle on the item under action: the call for the new state,
// then the copy kept with that state, then the confirmation.
void toggle(Mywin& w, Field f, Call (*call)(const std::string&, bool), const char* when_cleared,
            const char* when_set) {
    auto a = w.app_post;
    if (!a || !a->item) return;
    guarded(kNotModerator, [&] {
        // The new state is the opposite of the one held locally. For a locked post flag gives
        // true, so set is false: the unlock call is sent, a copy with locked off is kept and
        // when_cleared is shown.
        const bool set = !flag(a->item, f);
        // The request goes before keep because send throws on a refusal; the menus then still read
        // the old state.
        send(call(fullname_of(*a->item), set));
        keep(w, *a, with_field(a->item, f, set));
        info(set ? when_set : when_cleared, kOkay);
    });
}

// The comment's row reads `line` and shows no expand button.
void mark_row(Mywin& w, const wxDataViewItem& row, const std::string& fullname, const std::string& line) {
    // The row is invalid when the action did not start from the comment tree, and the tree may no
    // longer be on screen. In both cases there is nothing to repaint.
    if (!row.IsOk() || !post::post_screen_live(w)) return;
    post::set_row_line(w, row, fullname, line);
    w.comments->SetItemHasChildren(row, false);
    w.Refresh();
}

// The post list loaded again from its first page in its current sort.
void reload_list(Mywin& w) {
    if (!w.creddit) return;
    w.fill_creddit(w.callstr());
}

template <class W>
void open_crosspost(W& w, const std::shared_ptr<const reddit::Submission>& p) {
    // The branch is picked at compile time from what W offers: a crosspost taking the typed post,
    // one taking a plain pointer, or else a spoken notice. This must stay a template, because only
    // for a dependent type does a missing member make the requires test false instead of stopping
    // the build. The helpers below choose in the same way.
    if constexpr (requires { w.crosspost(p); }) {
        w.crosspost(p);
    } else if constexpr (requires(Ptr t) { w.crosspost(t); }) {
        w.crosspost(Ptr(p));
    } else {
        core::speak(kNotAvailable);
    }
}

template <class W>
void open_profile(W& w, const std::string& name) {
    if constexpr (requires { w.view_user(name, 4); }) {
        w.view_user(name, 4);
    } else {
        // view_author_comment hides the post panel before it calls this, so without a profile view
        // the panel has to be shown again.
        if (w.postpanel) w.postpanel->Show();
        core::speak(kNotAvailable);
    }
}

template <class W>
void open_removedialog(W& w, const Ptr& e) {
    if constexpr (requires { w.removedialog(e); }) w.removedialog(e);
    else core::speak(kNotAvailable);
}
template <class W>
void open_banauthor(W& w, const std::string& name, const std::string& sub) {
    if constexpr (requires { w.banauthor(name, sub); }) w.banauthor(name, sub);
    else core::speak(kNotAvailable);
}
template <class W>
void open_modnote(W& w, const std::vector<Ptr>& e) {
    if constexpr (requires { w.modnote(e); }) w.modnote(e);
    else core::speak(kNotAvailable);
}
template <class W>
void open_userflair(W& w, const std::vector<std::pair<std::string, std::string>>& reddits, std::size_t which,
                    const std::string& redditor) {
    if constexpr (requires { w.userflair(reddits, which, redditor); }) w.userflair(reddits, which, redditor);
    else core::speak(kNotAvailable);
}

// Serves posts and comments alike. It checks that the signed-in user wrote the item, asks for a
// text starting from the present body, sends it and puts a changed copy in place. A failure while
// checking the author is reported with before_failure, a failure of the edit itself with
// kCantEdit. For a post the row is an empty one.
void edit_item(Mywin& w, const Ptr& item, const std::string& author, const std::string& body,
               const std::string& prompt, const std::string& before_failure, const wxDataViewItem& row) {
    // The authorship test: a refusal of its own, with no report.
    try {
        const auto me = my_name();
        // Throwing here brings an unknown author or user name to the same report as a failed
        // lookup. A known but different author is no error and gets the plain message below.
        if (author.empty() || !me) throw std::runtime_error("the author cannot be read");
        if (author != *me) {
            info(kCantEdit, kUhOh);
            return;
        }
    } catch (...) {
        core::send_error2(std::current_exception(), before_failure);
        return;
    }
    const std::string text = core::ask(prompt, {}, body, true);
    // An empty answer ends the edit before anything is sent, so a body cannot be cleared this way.
    if (text.empty()) return;
    guarded(kCantEdit, [&] {
        send(edit_call(fullname_of(*item), text));
        if (auto c = reddit::as<reddit::Comment>(item)) {
            // The row keeps its comment, now with the new body (its replies
            // stay with it), and reads the typed text.
            auto fresh = std::make_shared<reddit::Comment>(*c);
            // The item is reached through a pointer to const that others may share, so the new
            // body goes into a copy and the old object stays as it was.
            fresh->body = text;
            // This describes to keep where the comment sits: in the tree, at the row it was opened
            // from.
            ActionItem a;
            a.item = item;
            a.from = ActionItem::From::CommentTree;
            a.tree_row = row;
            keep(w, a, fresh);
            if (row.IsOk() && post::post_screen_live(w)) post::set_row_line(w, row, c->name, text);
            w.Refresh();
        } else if (auto p = reddit::as<reddit::Submission>(item)) {
            auto fresh = std::make_shared<reddit::Submission>(*p);
            fresh->selftext = text;
            ActionItem a;
            a.item = item;
            // This is the same index listed_post used to find the post; the origin stays at its
            // default, the post list.
            a.list_row = w.sevent;
            keep(w, a, fresh);
        }
        info(kBodyChanged, kGreat);
    });
}

void inbox(const Ptr& item, bool on, const char* failure) {
    // The callers pass the result of their lookup straight in, so having no post or comment
    // selected ends here without a message.
    if (!item) return;
    guarded(failure, [&] {
        send(inbox_call(fullname_of(*item), on));
        info(kAllSet, kOkay);
    });
}

void give_award(const Ptr& item, const char* question) {
    if (!item) return;
    const auto choice = award_dlg(core::g.table);
    // award_dlg gives nothing only for an empty table, as even Escape yields the focused award.
    // This message therefore means that there are no awards, not that the user backed out.
    if (!choice) {
        info(kNoAwards, kOops);
        return;
    }
    // Nothing has been sent up to this point, and any answer but Yes leaves it so.
    if (core::show_dialog(question, kConfirmation, core::YES_NO | core::ICON_QUESTION) != core::DialogResult::Yes)
        return;
    guarded(kWentWrong, [&] {
        const Call c = award_call(fullname_of(*item), choice->id, choice->anonymous, choice->message);
        session()->request_raw("POST", c.path, c.form);
        info(kAwardGiven, kOkay);
    });
}

// The subreddits the user-flair dialog offers, the item's own first in mind.
void assign_user_flair(Mywin& w, const std::string& author, const std::string& sub) {
    std::vector<std::pair<std::string, bool>> subs;
    bool sorted = true;
    try {
        wxBusyCursor busy;
        // A failure here is reported but does not end the action: the dialog still opens with the
        // names collected until then, and flair_subreddits adds the item's own subreddit.
        for (const Ptr& t : session()->listing("/subreddits/mine/subscriber", {}, std::nullopt).all())
            if (auto s = reddit::as<reddit::Subreddit>(t)) subs.emplace_back(s->display_name, s->user_is_moderator);
    } catch (...) {
        core::send_error2(std::current_exception(), kSubsFailed);
        sorted = false;
    }
    FlairSubs offered = flair_subreddits(subs, sub);
    (void)sorted;
    std::vector<std::pair<std::string, std::string>> reddits;
    for (const std::string& n : offered.names) reddits.emplace_back(n, n);
    open_userflair(w, reddits, offered.which, author);
}

void delete_user_flair(const std::string& author, const std::string& sub) {
    guarded(kFlairNotRemoved, [&] {
        // Thrown inside guarded so that a missing author is reported like a failed call. The test
        // comes before the call is built because an empty subreddit would leave a gap in its path.
        if (author.empty() || sub.empty()) throw std::runtime_error("the flair's owner cannot be read");
        send(delete_user_flair_call(sub, author));
        info(kFlairRemoved, kGreat);
    });
}

}  // namespace
}  // namespace actions

using namespace actions;

// ------------------------------------------------------------ post menu

void Mywin::hidepost() {
    if (!creddit) return;
    const long i = creddit->GetFocusedItem();
    // This works on the focused row and not on the row stored when the menu opened. The index
    // serves both the list control and g.subrc, so it is tested against the vector first.
    if (i < 0 || static_cast<std::size_t>(i) >= core::g.subrc.size()) return;
    auto p = reddit::as<reddit::Submission>(core::g.subrc[static_cast<std::size_t>(i)]);
    if (!p) return;
    try {
        wxBusyCursor busy;
        // The post's own flag picks the direction, so one handler serves both the hide and the
        // unhide item.
        if (p->hidden) session()->unhide(p->name);
        else session()->hide(p->name);
    } catch (...) {
        return;  // the row and the post stay
    }
    // The post and its row go together, and only after Reddit accepted the call. Row i of the
    // control stands for subrc[i]; removing just one of them would shift every later row onto the
    // wrong post.
    core::g.subrc.erase(core::g.subrc.begin() + i);
    creddit->DeleteItem(i);
}

void Mywin::do_crosspost() {
    if (auto p = listed_post(*this)) open_crosspost(*this, p);
}

void Mywin::save_post() {
    // This saves the post that is open on the screen; save_listed_post takes the one from the list
    // row instead.
    auto p = reddit::as<reddit::Submission>(post);
    if (!p) return;
    guarded(kSaveFailed, [&] {
        session()->save(p->name);
        info(kSaved, kSavedTitle);
    });
}

void Mywin::save_listed_post() {
    guarded(kSaveFailed, [&] {
        auto p = listed_post(*this);
        // A lost row is raised as an error inside guarded, so the user hears that the save failed
        // and is not left without an answer.
        if (!p) throw std::runtime_error("the post is gone from the list");
        session()->save(p->name);
        info(kSaved, kSavedTitle);
    });
}

void Mywin::subscription_toggle() {
    auto src = browse::current_source();
    if (!src || !src->is_subreddit()) return;
    bool subscribed = false;
    try {
        // The present state is asked of Reddit at this moment, so the direction does not depend on
        // what was known when the listing was loaded. If it cannot be read, neither direction is
        // tried.
        subscribed = session()->subreddit(src->subreddit_name()).fetch()->user_is_subscriber;
    } catch (...) {
        return;
    }
    if (subscribed) un_sub();
    else do_sub();
}

void Mywin::enable_inbox() { inbox(listed_post(*this), true, kWentWrong); }
void Mywin::disable_inbox() { inbox(listed_post(*this), false, kWentWrong); }

void Mywin::edit_post() {
    auto p = listed_post(*this);
    if (!p) return;
    // A post has no row in the comment tree, hence the empty last argument.
    edit_item(*this, p, p->author, p->selftext, kEditPostPrompt, kCantEdit, {});
}

void Mywin::award_post() { give_award(listed_post(*this), kAwardPostQuestion); }

void Mywin::change_flair() {
    auto a = app_post;
    if (!creddit || !a) return;
    // The index is taken once and used again after the chooser and the requests, to write the new
    // post and its line back to the same row.
    const long i = creddit->GetFocusedItem();
    if (i < 0 || static_cast<std::size_t>(i) >= core::g.subrc.size()) return;
    auto p = reddit::as<reddit::Submission>(core::g.subrc[static_cast<std::size_t>(i)]);
    if (!p) return;
    // The flairs of the post's own subreddit, which in a subreddit listing
    // is the listed one.
    std::vector<FlairChoice> choices;
    try {
        wxBusyCursor busy;
        // The subreddit name becomes part of the request path, so it is encoded first.
        const Call c = flair_choices_call(reddit::Session::enc(p->subreddit));
        choices = flair_choices(session()->post_raw(c.path, c.form));
    } catch (...) {
        return;
    }
    if (choices.empty()) {
        info(kNoFlairs, kOops);
        return;
    }
    const auto flair = choose_flair(choices);
    if (!flair) return;
    guarded(kFlairFailed, [&] {
        send(link_flair_call(reddit::Session::enc(p->subreddit), p->name, *flair));
        // The post is fetched again because the answer to the flair call is not read here, and the
        // row's text is built from the whole post.
        auto fetched = session()->info({p->name});
        // An empty answer must stop here, since the next lines read fetched[0]. The exception ends
        // in the kFlairFailed report.
        if (fetched.empty()) throw reddit::NotFound(404, "Not Found", "the post is gone");
        // The index is tested again because a dialog and several requests ran since the first
        // test.
        if (static_cast<std::size_t>(i) < core::g.subrc.size()) core::g.subrc[static_cast<std::size_t>(i)] = fetched[0];
        creddit->SetItemText(i, text::post_name(*fetched[0], rn));
        // The open action item gets the fetched post too; otherwise it would go on holding the one
        // from before the flair.
        a->item = fetched[0];
        Refresh();
    });
}

// --------------------------------------------------------- comment menu

void Mywin::view_author_comment() {
    auto a = app_post;
    if (!a || !a->item) return;
    auto c = reddit::as<reddit::Comment>(a->item);
    if (!c || !c->has_author()) return;
    const std::string author = c->author;
    if (tpanel) {
        // Closing the text panel is a best effort: an exception from it is dropped so that the
        // profile still opens.
        try {
            closetext();
        } catch (...) {
        }
    }
    if (postpanel) postpanel->Hide();
    open_profile(*this, author);
}

void Mywin::edit_comment() {
    wxDataViewItem row;
    // The row is fetched along with the comment so that edit_item can rewrite its line afterwards.
    auto c = tree_comment(*this, &row);
    if (!c) return;
    edit_item(*this, c, c->author, c->body, kEditCommentPrompt, kNotModerator, row);
}

void Mywin::enable_inboxc() { inbox(tree_comment(*this), true, kInboxFailedC); }
void Mywin::disable_inboxc() { inbox(tree_comment(*this), false, kWentWrong); }
void Mywin::award_comment() { give_award(tree_comment(*this), kAwardCommentQuestion); }

void Mywin::assignflair2() {
    auto c = tree_comment(*this);
    if (!c || !c->has_author()) return;
    assign_user_flair(*this, c->author, c->subreddit);
}

void Mywin::deleteflair2() {
    auto c = tree_comment(*this);
    if (!c) return;
    // There is no author test here as in assignflair2: delete_user_flair raises an error for an
    // empty author and reports it.
    delete_user_flair(c->author, c->subreddit);
}

void Mywin::assignflair() {
    // The flair handlers without the 2 act on the author of the open post, those with it on the
    // author of the selected comment.
    auto p = reddit::as<reddit::Submission>(post);
    if (!p || !p->has_author()) return;
    assign_user_flair(*this, p->author, p->subreddit);
}

void Mywin::deleteflair() {
    auto p = reddit::as<reddit::Submission>(post);
    if (!p) return;
    delete_user_flair(p->author, p->subreddit);
}

// ------------------------------------------- the item under action

void Mywin::report_item() {
    auto a = app_post;
    if (!a || !a->item) return;
    const std::string reason = core::ask(kReportPrompt);
    if (reason.empty()) return;
    guarded(kReportFailed, [&] {
        send(report_call(fullname_of(*a->item), reason));
        info(kReportSent, kReportSentTitle);
    });
}

void Mywin::delete_item() {
    auto a = app_post;
    if (!a || !a->item) return;
    // The item is held by a pointer of its own, so it stays alive for the lines after the request
    // even if the action item is given another one.
    const Ptr item = a->item;
    guarded(kDeleteFailed, [&] {
        send(delete_call(fullname_of(*item)));
        // A deleted post disappears through a reload of the list. A deleted comment keeps its row,
        // marked as deleted, because rebuilding the tree is not needed for it.
        if (item->kind == reddit::Kind::Submission) reload_list(*this);
        else mark_row(*this, a->tree_row, fullname_of(*item), kDeletedRow);
        info(kDeleted, kOkay);
    });
}

void Mywin::kill_submission() {
    auto a = app_post;
    if (!a || !a->item) return;
    const Ptr item = a->item;
    const std::string note = core::ask(kRemovePrompt);
    // A cancelled prompt is no answer: nothing is removed.
    if (note.empty()) return;
    guarded(kDeleteFailed, [&] {
        const std::string fn = fullname_of(*item);
        // The second argument is the spam mark: false makes this a plain removal.
        send(remove_call(fn, false));
        // The note is a request of its own that names the removed item, and it is sent after the
        // removal. removal_note_call gives nothing only for an empty note, which has returned
        // above.
        if (auto n = removal_note_call(fn, note)) send(*n);
        if (item->kind == reddit::Kind::Submission) {
            reload_list(*this);
        } else {
            mark_row(*this, a->tree_row, fn, kDeletedRow);
            if (tpanel) {
                // A failure to close the text panel is dropped here, as the removal has already
                // gone through and still has to be confirmed.
                try {
                    closetext();
                } catch (...) {
                }
            }
        }
        Refresh();
        info(kDeleted, kOkay);
    });
}

void Mywin::set_nsfw() {
    auto a = app_post;
    // The type is tested before toggle is called, because toggle itself would also take a comment.
    if (!a || !reddit::as<reddit::Submission>(a->item)) return;
    toggle(*this, Field::Over18, &nsfw_call, kSfw, kNsfw);
}

void Mywin::set_original() {
    auto a = app_post;
    if (!a) return;
    auto p = reddit::as<reddit::Submission>(a->item);
    if (!p) return;
    // This repeats the steps of toggle by hand: original_call needs the whole post and not just
    // its full name, so it does not fit the function pointer toggle takes.
    guarded(kNotModerator, [&] {
        const bool set = !p->is_original_content;
        send(original_call(*p, set));
        keep(*this, *a, with_field(p, Field::Original, set));
        info(set ? kOriginal : kNotOriginal, kOkay);
    });
}

void Mywin::ignore_reports() {
    auto a = app_post;
    if (!a || !a->item) return;
    // Ignoring and unignoring are separate menu items with a fixed direction, so no flag is read
    // and no changed copy is kept.
    guarded(kNotModerator, [&] {
        send(ignore_reports_call(fullname_of(*a->item), true));
        info(kReportsIgnored, kReportsTitle);
    });
}

void Mywin::unignore_reports() {
    auto a = app_post;
    if (!a || !a->item) return;
    guarded(kNotModerator, [&] {
        send(ignore_reports_call(fullname_of(*a->item), false));
        info(kReportsUnignored, kReportsTitle);
    });
}

// The message for the cleared state comes before the one for the set state; swapping them would
// announce the opposite of what was done.
void Mywin::lock_submission() { toggle(*this, Field::Locked, &lock_call, kUnlocked, kLocked); }
void Mywin::set_spoiler() { toggle(*this, Field::Spoiler, &spoiler_call, kUnspoilered, kSpoilered); }
void Mywin::set_stick() { toggle(*this, Field::Stickied, &sticky_call, kUnstickied, kStickied); }

void Mywin::manage_distinguish() {
    auto a = app_post;
    if (!a || !a->item) return;
    // The state is read once and decides everything after it. An item that already has a
    // distinction skips the chooser and is sent "no"; one without gets the chosen kind, for
    // example "admin".
    const bool has = flag(a->item, Field::Distinguished);
    std::string how = "no";
    if (!has) {
        auto kind = distinguish_dlg();
        if (!kind) return;  // dismissed: nothing changes
        how = *kind;
    }
    guarded(kWentWrong, [&] {
        send(distinguish_call(fullname_of(*a->item), how));
        keep(*this, *a, with_field(a->item, Field::Distinguished, !has));
        info(has ? kDistinctionRemoved : kDistinctionGiven, kOkay);
    });
}

// ------------------------------------------------ moderator actions menu

void Mywin::modcon(const std::string& label) {
    // The label is the key, and it carries the direction as well: "Mark as Safe for Work." and
    // "Mark as Not Safe for Work." are two different rows. An unknown label, or no item on the
    // screen, does nothing.
    const auto row = mod_row_of_label(label);
    const Ptr item = post;
    if (!row || !item) return;
    // This menu acts on the item of the open screen and not on app_post, so it builds an action
    // item of its own to give to keep.
    auto a = std::make_shared<ActionItem>();
    a->item = item;
    a->mod = true;
    a->from = ActionItem::From::Screen;
    const auto c = reddit::as<reddit::Comment>(item);
    const auto p = reddit::as<reddit::Submission>(item);
    switch (*row) {
        case ModRow::Remove: open_removedialog(*this, item); return;
        case ModRow::Ban: {
            const std::string author = c ? c->author : p ? p->author : std::string();
            open_banauthor(*this, author, subreddit_of(*item));
            return;
        }
        case ModRow::Note: {
            // The note dialog gets the item and the post it belongs to. For a post both are the
            // same; for a comment the post is looked up by link_id, and if Reddit returns none the
            // comment itself stays as owner.
            Ptr owner = item;
            if (c) {
                try {
                    wxBusyCursor busy;
                    auto found = session()->info({c->link_id});
                    if (!found.empty()) owner = found[0];
                } catch (...) {
                    core::send_error2(std::current_exception(), kNotModerator);
                    return;
                }
            }
            // The subreddit is optional: when it cannot be fetched the error is dropped and the
            // third entry stays null.
            Ptr sub;
            try {
                sub = session()->subreddit(subreddit_of(*item)).fetch();
            } catch (...) {
            }
            open_modnote(*this, {item, owner, sub});
            return;
        }
        case ModRow::SuggestSort:
            // Sorting belongs to posts; for a comment this does nothing, and mod_menu does not
            // offer it there.
            if (p) {
                try {
                    browse::sort_mode(*p, *session());
                } catch (...) {
                    core::send_error2(std::current_exception(), "An error cropped up while setting the sort order.");
                }
            }
            return;
        case ModRow::AddDistinction:
        case ModRow::RemoveDistinction: {
            // The direction comes from the chosen label and not from the item's flag, so the
            // request does just what the user read.
            const bool add = *row == ModRow::AddDistinction;
            guarded(kDistinctionFailed, [&] {
                send(distinguish_call(fullname_of(*item), add ? "yes" : "no"));
                keep(*this, *a, with_field(item, Field::Distinguished, add));
                info(mod_confirmation(*row), kAllDone);
            });
            return;
        }
        default: break;
    }
    // Every row that also fits a comment has returned in the switch above. What is left uses
    // fields of a post, so p must be set from here on.
    if (!p) return;  // the marks are a post's alone
    guarded(kMarkFailed, [&] {
        // Each branch sends its request before it fills this copy. A refused request throws past
        // keep, and the old state stays.
        Ptr fresh;
        switch (*row) {
            case ModRow::MarkSfw:
            case ModRow::MarkNsfw: {
                const bool set = *row == ModRow::MarkNsfw;
                send(nsfw_call(p->name, set));
                fresh = with_field(p, Field::Over18, set);
                break;
            }
            case ModRow::Spoiler:
            case ModRow::Unspoiler: {
                const bool set = *row == ModRow::Spoiler;
                send(spoiler_call(p->name, set));
                fresh = with_field(p, Field::Spoiler, set);
                break;
            }
            // Original and NotOriginal both end here, as the other rows are dealt with above; only
            // Original sets the mark.
            default: {
                const bool set = *row == ModRow::Original;
                send(original_call(*p, set));
                fresh = with_field(p, Field::Original, set);
                break;
            }
        }
        keep(*this, *a, fresh);
        info(mod_confirmation(*row), kAllDone);
    });
}
