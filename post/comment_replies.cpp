// Replies, new comments, reports, deletes and votes on the post screen.
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/scheduler.h"
#include "core/ui_services.h"
#include "post/comment_gui.h"
#include "reddit/session.h"
#include "text/tree_names_gui.h"

#ifdef QUELMO_COMPOSE
#include "compose/editors.h"
#endif

namespace post {
namespace {

std::shared_ptr<reddit::Session> signed_in() {
    auto s = session();
    if (!s) throw std::runtime_error("not signed in");
    return s;
}

// What a queued vote brings back to the GUI thread.
struct VoteOutcome {
    std::exception_ptr error;
    std::shared_ptr<const reddit::Comment> fresh;  // the comment fetched after a downvote
};

// The answer of a queued vote. A refused vote is reported and the item
// takes back the state it had, so the cues and the refusal test never
// claim a vote the service did not take.
void vote_answered(Mywin& w, const std::weak_ptr<PostScreen>& screen, VoteKey key, const ItemPtr& voted,
                   reddit::Vote before, const VoteOutcome& outcome) {
    auto live = screen.lock();
    const bool same_screen = live && live == w.post_screen && live->alive() && w.comments;
    if (outcome.error) {
        if (same_screen) {
            const wxDataViewItem row = find_row(*w.comments, voted.get());
            if (row.IsOk()) set_row_item(*w.comments, row, with_likes(voted, before));
            if (w.post.get() == voted.get()) w.post = with_likes(voted, before);
        }
        core::send_error2(outcome.error, vote_rule(key).failure);
        return;
    }
    if (!outcome.fresh || !same_screen) return;
    const wxDataViewItem row = find_row(*w.comments, voted.get());
    auto held = std::dynamic_pointer_cast<const reddit::Comment>(voted);
    if (row.IsOk() && held) set_row_item(*w.comments, row, refetched(*held, *outcome.fresh));
}

void vote(Mywin& w, VoteKey key) {
    if (!post_screen_live(w)) return;
    const VoteRule& rule = vote_rule(key);
    // The post's body has the focus: the vote is on the post, and never refused.
    const bool on_post = w.t1 && w.t1 == w.tt1 && wxWindow::FindFocus() == w.t1;
    ItemPtr item;
    wxDataViewItem row;
    if (on_post) {
        item = w.post;
    } else {
        row = selected_comment_row(w);
        if (!row.IsOk()) return;
        item = row_item(*w.comments, row);
    }
    if (!item) return;
    if (auto refusal = vote_refusal(key, likes_of(*item), on_post)) {
        core::show_dialog(*refusal, kUhOh, core::INFO_BOX);
        return;
    }
    const std::string fullname = fullname_of(*item);
    const std::string id = id_of(*item);
    const reddit::Vote before = likes_of(*item);
    try {
        auto s = signed_in();
        if (rule.queued) {
            ItemPtr voted = with_likes(item, rule.target);
            // The comment is fetched again once the vote has been made, so
            // the fresh copy carries the vote rather than the state before it.
            const bool refetch = rule.refetch && !on_post;
            std::weak_ptr<PostScreen> screen = w.post_screen;
            Mywin* self = &w;
            const reddit::Vote target = rule.target;
            core::add_thread([s, fullname, id, target, refetch, screen, self, key, voted, before] {
                VoteOutcome outcome;
                try {
                    s->vote(fullname, target);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                if (!outcome.error && refetch) {
                    try {
                        outcome.fresh = s->comment(id).fetch();
                    } catch (...) {
                        // The vote went through; the row keeps the state just set.
                    }
                }
                core::call_after([screen, self, key, voted, before, outcome] {
                    if (!screen.lock() && !outcome.error) return;
                    vote_answered(*self, screen, key, voted, before, outcome);
                });
            });
            if (on_post) w.post = voted;
            else set_row_item(*w.comments, row, voted);
            core::play(core::pack_sound(rule.sound));
        } else {
            {
                wxBusyCursor busy;
                s->vote(fullname, rule.target);
            }
            core::play(core::pack_sound(rule.sound));
            if (!on_post) {
                wxBusyCursor busy;
                auto fresh = s->comment(id).fetch();
                auto held = std::dynamic_pointer_cast<const reddit::Comment>(item);
                if (fresh && held) set_row_item(*w.comments, row, refetched(*held, *fresh));
            }
        }
    } catch (...) {
        core::send_error2(std::current_exception(), rule.failure);
    }
}

std::shared_ptr<const reddit::Comment> selected_comment(const Mywin& w, wxDataViewItem& row) {
    row = selected_comment_row(w);
    if (!row.IsOk()) return nullptr;
    return std::dynamic_pointer_cast<const reddit::Comment>(row_item(*w.comments, row));
}

}  // namespace
}  // namespace post

using namespace post;

void Mywin::upvote_comment() { vote(*this, VoteKey::Up); }
void Mywin::downvote_comment() { vote(*this, VoteKey::Down); }
void Mywin::clear_vote_comment() { vote(*this, VoteKey::Clear); }

void Mywin::reply_comment() {
    wxDataViewItem row;
    auto c = selected_comment(*this, row);
    if (!c) return;
#ifdef QUELMO_COMPOSE
    const std::string fullname = fullname_of(*c);
    reddit::ThingPtr made = compose::make_comment(this, kReplyPrompt, c->body, [fullname](const std::string& text) {
        return reddit::ThingPtr(signed_in()->reply(fullname, text));
    });
    if (!made || !post_screen_live(*this)) return;
    // The service took the reply: whatever happens to the tree, it is posted.
    try {
        // A row never opened gets its replies first, so opening it later
        // still shows them beside the new one.
        ensure_replies(*comments, row);
        comments->SetItemHasChildren(row);
        comments->AppendItem(row, text::TreeA11y::row_data(made), comment_row_label(*made, false));
        Refresh();
    } catch (...) {
    }
    core::show_dialog(kReplyPosted, kGreat, core::INFO_BOX);
#else
    core::speak(kNotAvailable);
#endif
}

void Mywin::new_comment() {
    if (!post_screen_live(*this)) return;
    auto p = post_screen->shown;
    if (!p) return;
    if (p->archived) {
        core::show_dialog(kArchived, kInformation, core::INFO_BOX);
        return;
    }
#ifdef QUELMO_COMPOSE
    const std::string fullname = fullname_of(*p);
    const std::string original = tt1 ? tt1->GetValue().utf8_string() : std::string();
    reddit::ThingPtr made = compose::make_comment(this, kCommentPrompt, original, [fullname](const std::string& text) {
        return reddit::ThingPtr(signed_in()->reply(fullname, text));
    });
    if (!made || !post_screen_live(*this)) return;
    try {
        comments->AppendItem(comments->GetRootItem(), text::TreeA11y::row_data(made), comment_row_label(*made, true));
        Refresh();
    } catch (...) {
    }
    core::show_dialog(kCommentPosted, kGreat, core::INFO_BOX);
#else
    core::speak(kNotAvailable);
#endif
}

void Mywin::report_comment() {
    wxDataViewItem row;
    auto c = selected_comment(*this, row);
    if (!c) return;
    const std::string reason = core::ask(kReportQuestion, {}, {}, true);
    if (reason.empty()) return;
    try {
        wxBusyCursor busy;
        signed_in()->post_raw("/api/report", {{"id", fullname_of(*c)}, {"reason", reason}, {"api_type", "json"}});
    } catch (...) {
        core::send_error2(std::current_exception(), kReportFailed);
        return;
    }
    core::show_dialog(kReportSent, kOkay, core::INFO_BOX);
}

void Mywin::delete_comment() {
    wxDataViewItem row;
    auto c = selected_comment(*this, row);
    if (!c) return;
    if (core::show_dialog(kDeleteQuestion, kConfirmation, core::YES_NO) != core::DialogResult::Yes) return;
    try {
        {
            wxBusyCursor busy;
            signed_in()->post_raw("/api/del", {{"id", fullname_of(*c)}});
        }
        if (post_screen_live(*this)) mark_deleted(*this, row, fullname_of(*c));
    } catch (...) {
        core::send_error2(std::current_exception(), kDeleteFailed);
        return;
    }
    core::show_dialog(kCommentDeleted, kOkay, core::INFO_BOX);
}
