// The post list's key table, votes, delete, report and subscriptions.
#include <thread>

#include "browse/browse_screen.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "platform/widgets/key_table.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/info_keys.h"

namespace browse {
namespace {

// bind_subreddit hands the codes from post_list_keys unchanged to the key table, so these
// constants must equal the toolkit's own. A mismatch stops the build here instead of leaving a key
// that does nothing.
static_assert(kKeyBack == WXK_BACK && kKeyEscape == WXK_ESCAPE && kKeyDelete == WXK_DELETE &&
              kKeyUp == WXK_UP && kKeyDown == WXK_DOWN && kKeyF1 == WXK_F1);
static_assert(kModAlt == platform::kModAlt && kModCtrl == platform::kModCtrl && kModNone == platform::kModNone);

// Runs a request away from the GUI thread and hands its outcome back.
void run_request(const std::shared_ptr<GuiTarget>& target, std::function<void()> request,
                 std::function<void(Mywin&, std::exception_ptr)> done) {
    // The thread is detached, so nobody waits for it and the window may close meanwhile. An
    // exception leaving a thread function would end the program; it is stored instead and handed
    // to done, which gets a null pointer on success. GuiTarget::post runs done on the GUI thread,
    // or drops it when the window is gone by then.
    std::thread([target, request = std::move(request), done = std::move(done)] {
        std::exception_ptr error;
        try {
            request();
        } catch (...) {
            error = std::current_exception();
        }
        target->post([done, error](Mywin& w) { done(w, error); });
    }).detach();
}

// Anything that is neither a post nor a comment counts as unvoted. Callers compare the number with
// the values in vote_rule, where 1 is up, -1 down and 0 cleared.
int likes_of(const reddit::Thing& item) {
    reddit::Vote v = reddit::Vote::None;
    if (auto* s = dynamic_cast<const reddit::Submission*>(&item)) v = s->likes;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) v = c->likes;
    return static_cast<int>(v);
}

// The item is replaced by a changed copy rather than edited, so code still holding the old pointer
// keeps an item that does not change under it. Other kinds of thing come back as the same pointer.
ItemPtr with_likes(const ItemPtr& item, int direction) {
    if (auto s = reddit::as<reddit::Submission>(item)) {
        auto copy = std::make_shared<reddit::Submission>(*s);
        copy->likes = static_cast<reddit::Vote>(direction);
        return copy;
    }
    if (auto c = reddit::as<reddit::Comment>(item)) {
        auto copy = std::make_shared<reddit::Comment>(*c);
        copy->likes = static_cast<reddit::Vote>(direction);
        return copy;
    }
    return item;
}

// Runs on the GUI thread once the service has answered. The list may have been reloaded in the
// meantime, so the post is looked up by id and not by the row it had; one no longer listed is
// simply not found.
void vote_answered(Mywin& w, const std::string& id, VoteKind kind, std::exception_ptr error) {
    const VoteRule& rule = vote_rule(kind);
    if (auto s = w.browse_screen) s->pending_votes.erase(id);
    if (error) {
        // The service refused the vote: the post keeps its state and the
        // user hears no vote sound.
        core::send_error2(error, rule.failure);
        return;
    }
    for (auto& p : core::g.subrc)
        if (p && id_of(*p) == id) p = with_likes(p, rule.direction);
    core::play(core::pack_sound(rule.sound));
}

// Checks everything locally, notes the vote as pending and leaves the rest to the request and
// vote_answered. A refused vote or a missing session returns before pending_votes is touched, so
// no entry is left for a request that was not sent.
void vote(Mywin& w, VoteKind kind) {
    long r = -1;
    ItemPtr item = focused_item(w, &r);
    auto s = w.browse_screen;
    if (!item || !s) return;
    const std::string id = id_of(*item);
    const std::string fullname = fullname_of(*item);
    if (id.empty()) return;
    std::optional<int> pending;
    if (auto it = s->pending_votes.find(id); it != s->pending_votes.end()) pending = it->second;
    // With likes 0 and an upvote still pending, for example, a second upvote is refused because
    // the pending 1 outweighs the 0, while a downvote goes through.
    if (auto refusal = vote_refusal(kind, likes_of(*item), pending)) {
        core::show_dialog(*refusal, kRefusalTitle, core::INFO_BOX);
        return;
    }
    const VoteRule& rule = vote_rule(kind);
    SessionPtr session;
    try {
        session = signed_in_session();
    } catch (...) {
        core::send_error2(std::current_exception(), rule.failure);
        return;
    }
    // Written before the request starts, so a key pressed again straight away already meets it in
    // the refusal check.
    s->pending_votes[id] = rule.direction;
    auto target = s->target;
    const int direction = rule.direction;
    // The request runs on the background scheduler; the sound and the new
    // vote state wait for the service's answer.
    core::add_thread([session, fullname, id, kind, direction, target] {
        std::exception_ptr error;
        try {
            session->vote(fullname, static_cast<reddit::Vote>(direction));
        } catch (...) {
            error = std::current_exception();
        }
        target->post([id, kind, error](Mywin& win) { vote_answered(win, id, kind, error); });
    });
}

// The requires test must sit in a template: there a missing cpost merely selects the other branch,
// while with Mywin named directly it would be a compile error. The key templates below depend on
// the same rule.
template <class W>
ItemPtr recorded_item(W& w) {
    if constexpr (requires { ItemPtr(w.cpost); }) return ItemPtr(w.cpost);
    else return nullptr;
}

template <class W>
void info_key(W& w, int key) {
    // The main window's own information keys, when the build has them,
    // know the open post's title for a comment's key 4.
    if constexpr (requires { w.press_info_key(key); }) {
        w.press_info_key(key);
        return;
    }
    auto s = w.browse_screen;
    // A row is looked up only while the list itself has the keyboard. From another control, such
    // as the sort list, info_item is told so and gets row -1.
    const bool list_focused = s && s->list && wxWindow::FindFocus() == s->list.get();
    const long row = list_focused ? s->list->GetFocusedItem() : -1;
    ItemPtr item = text::info_item(list_focused, row, core::g.subrc, recorded_item(w));
    text::info_keys().press(key, item.get());
}

template <class W>
void new_post_key(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.new_post(ev); }) w.new_post(ev);
    else not_available("Writing a new post");
}
template <class W>
void search_key(W& w) {
    wxCommandEvent ev;
    if constexpr (requires { w.search_r(ev); }) w.search_r(ev);
    else not_available("Searching the subreddit");
}

}  // namespace
}  // namespace browse

using namespace browse;

// Builds the whole key table and replaces the one the panel had. g.ctrldown is read once, here, so
// a changed setting reaches the keys only when the panel is bound again.
void Mywin::bind_subreddit(ScreenPanel* panel) {
    if (!panel) return;
    auto table = std::make_shared<platform::KeyTable>();
    for (const KeyBinding& k : post_list_keys(g.ctrldown)) {
        std::function<void()> fn;
        switch (k.command) {
            case Command::Upvote: fn = [this] { upvote_submission(); }; break;
            case Command::Downvote: fn = [this] { downvote_submission(); }; break;
            case Command::ClearVote: fn = [this] { clear_vote_submission(); }; break;
            case Command::Report: fn = [this] { report_submission(); }; break;
            case Command::Delete: fn = [this] { delete_submission(); }; break;
            case Command::Leave: fn = [this] { pre_thread(); }; break;
            case Command::Hide: fn = [this] { makemin(); }; break;
            case Command::NewPost: fn = [this] { new_post_key(*this); }; break;
            case Command::Search: fn = [this] { search_key(*this); }; break;
            case Command::Help: fn = [this] { speakhelp(); }; break;
            default: {
                // Turns the command back into its digit: Info1 gives 1 and Info7 gives 7, which
                // needs the seven enumerators to be consecutive. A new command needs its own case
                // above, or it would be treated as an information key.
                const int key = static_cast<int>(k.command) - static_cast<int>(Command::Info1) + 1;
                fn = [this, key] { info_key(*this, key); };
            }
        }
        table->add(k.modifiers, k.key, fn);
    }
    panel->accel_tbl = table;
}

void Mywin::upvote_submission() { vote(*this, VoteKind::Up); }
void Mywin::downvote_submission() { vote(*this, VoteKind::Down); }
void Mywin::clear_vote_submission() { vote(*this, VoteKind::Clear); }

void Mywin::delete_submission() {
    ItemPtr item = focused_item(*this);
    auto s = browse_screen;
    if (!item || !s) return;
    if (core::show_dialog("Are you sure you wish to delete this submission?", "Confirmation.",
                          core::YES_NO | core::ICON_QUESTION) != core::DialogResult::Yes)
        return;
    // The item was taken before the question was asked, so the post deleted is the one the user
    // was on, even if rows arrived while the dialog was open.
    const std::string fullname = fullname_of(*item);
    SessionPtr session;
    try {
        session = signed_in_session();
    } catch (...) {
        core::send_error2(std::current_exception(), "Unable to delete submission.");
        return;
    }
    run_request(
        s->target, [session, fullname] { session->post_raw("/api/del", {{"id", fullname}}); },
        [](Mywin& w, std::exception_ptr error) {
            if (error) {
                core::send_error2(error, "Unable to delete submission.");
                return;
            }
            core::show_dialog("Submission deleted.", "Okay!", core::INFO_BOX);
            try {
                // The list is loaded afresh in the sort now chosen instead of losing one row.
                // callstr throws when the list was left while the request ran, hence the try.
                w.fill_creddit(w.callstr());
            } catch (...) {
                core::send_error2(std::current_exception(), "Unable to delete submission.");
            }
        });
}

void Mywin::report_submission() {
    ItemPtr item = focused_item(*this);
    auto s = browse_screen;
    if (!item || !s) return;
    const std::string reason = core::ask("What is your reason for reporting?", {}, {}, true);
    // An empty answer ends the report before a session is asked for or anything is sent.
    if (reason.empty()) return;
    const std::string fullname = fullname_of(*item);
    SessionPtr session;
    try {
        session = signed_in_session();
    } catch (...) {
        core::send_error2(std::current_exception(), "The report did not go through.");
        return;
    }
    run_request(
        s->target,
        [session, fullname, reason] {
            session->post_raw("/api/report", {{"thing_id", fullname}, {"reason", reason}, {"api_type", "json"}});
        },
        [](Mywin&, std::exception_ptr error) {
            if (error) {
                core::send_error2(error, "The report did not go through.");
                return;
            }
            core::show_dialog("Report sent!", "Okay!", core::INFO_BOX);
        });
}

void Mywin::play_vote(platform::RowEvent& event) {
    event.Skip();
    const long i = event.GetIndex();
    // Rows past the posts, such as Load More and Back, have no entry in g.subrc and so no cue.
    if (i < 0 || static_cast<std::size_t>(i) >= g.subrc.size()) return;
    const ItemPtr& p = g.subrc[static_cast<std::size_t>(i)];
    if (!p) return;
    auto post = reddit::as<reddit::Submission>(p);
    if (post && post->num_comments > 0 && g.hasmore1) playmore.play();
    std::string author;
    if (post) author = post->author;
    if (auto c = reddit::as<reddit::Comment>(p)) author = c->author;
    std::string me;
    try {
        me = signed_in_session()->me()->name;
    } catch (...) {
        // Without the user's name every post counts as someone else's.
    }
    // The user's own items get no vote cue. The empty check is needed because an unknown name
    // would otherwise match an item that has no author.
    if (!me.empty() && author == me) return;
    const int likes = likes_of(*p);
    if (likes == 1) core::play(core::pack_sound("upvote"));
    if (likes == -1) core::play(core::pack_sound("downvote"));
}

namespace {

struct Feed {
    std::string owner, name;
};
// any_cast matches the exact stored type, so pointers to const and to non-const are tried
// separately; its pointer form gives null on a mismatch instead of throwing. A stored null counts
// as no feed. The names are copied out, so the worker need not read g.stream.
std::optional<Feed> feed_multireddit() {
    if (auto* m = std::any_cast<std::shared_ptr<const reddit::Multireddit>>(&g.stream); m && *m)
        return Feed{(*m)->owner, (*m)->name};
    if (auto* m = std::any_cast<std::shared_ptr<reddit::Multireddit>>(&g.stream); m && *m)
        return Feed{(*m)->owner, (*m)->name};
    return std::nullopt;
}

}  // namespace

void Mywin::do_sub() {
    auto src = current_source();
    auto s = browse_screen;
    if (!src || !src->is_subreddit()) return;
    auto feed = feed_multireddit();
    if (!feed) return;  // no feed multireddit: the user stays unsubscribed
    SessionPtr session;
    try {
        session = signed_in_session();
    } catch (...) {
        return;
    }
    auto target = s ? s->target : GuiTarget::make(this);
    run_request(
        target,
        [session, src, feed] {
            // The feed comes first: if adding to it fails, the exception skips subscribe, so the
            // user does not end up subscribed to something the feed lacks.
            session->multireddit_add(feed->owner, feed->name, src->subreddit_name());
            src->subscribe();
        },
        [](Mywin& w, std::exception_ptr error) {
            if (error) return;
            w.Refresh();
            core::show_dialog("You are now subscribed to the subreddit.", "You got it.", core::INFO_BOX);
        });
}

void Mywin::un_sub() {
    auto src = current_source();
    auto s = browse_screen;
    if (!src || !src->is_subreddit()) return;
    auto feed = feed_multireddit();
    SessionPtr session;
    try {
        session = signed_in_session();
    } catch (...) {
        return;
    }
    auto target = s ? s->target : GuiTarget::make(this);
    run_request(
        target,
        [session, src, feed] {
            // Unlike in do_sub, a missing feed does not stop the request: only the removal is left
            // out. The window is refreshed whether the request succeeded or not.
            if (feed) {
                try {
                    session->multireddit_remove(feed->owner, feed->name, src->subreddit_name());
                } catch (...) {
                    // Not in the feed: unsubscribing goes on all the same.
                }
            }
            src->unsubscribe();
        },
        [](Mywin& w, std::exception_ptr) { w.Refresh(); });
}
