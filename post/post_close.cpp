// Closing the post screen: back to the post before it on the post history,
// or to the screen the first post was opened from.
#include <wx/app.h>
#include <wx/textctrl.h>

#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "post/comment_gui.h"
#include "post/comment_tree.h"
#include "post/post_logic.h"

namespace post {
namespace {

#ifdef QUELMO_POST_LIST_BUILT
inline constexpr bool kPostListBuilt = true;
#else
inline constexpr bool kPostListBuilt = false;
#endif

template <class W>
bool to_post_list(W& w, const ItemPtr& closed) {
    if constexpr (kPostListBuilt && requires { w.subredditpanel; w.creddit; w.bind_subreddit(w.subredditpanel); }) {
        if (!w.subredditpanel || !w.creddit) return false;
        w.bind_subreddit(w.subredditpanel);
        w.showpanel(w.subredditpanel);
        // The focus goes back to the post that was opened, when it is still listed.
        std::string id;
        if (auto p = reddit::as<reddit::Submission>(closed)) id = p->id;
        long row = -1;
        for (std::size_t i = 0; !id.empty() && i < core::g.subrc.size(); ++i) {
            auto p = reddit::as<reddit::Submission>(core::g.subrc[i]);
            if (p && p->id == id) {
                row = static_cast<long>(i);
                break;
            }
        }
        if (row >= 0 && row < w.creddit->GetItemCount()) {
            w.creddit->Focus(row);
            w.creddit->Select(row);
        }
        w.creddit->SetFocus();
        return true;
    } else {
        return false;
    }
}

template <class W>
bool to_home(W& w, bool stream) {
    if constexpr (requires { w.homepanel; w.homelist; w.stream; }) {
        if (!w.homepanel) return false;
        w.showpanel(w.homepanel);
        if (stream && w.stream) w.stream->SetFocus();
        else if (w.homelist) w.homelist->SetFocus();
        return true;
    } else {
        return false;
    }
}

template <class W>
bool to_message(W& w) {
    if constexpr (requires { w.messagepanel; w.mt1; }) {
        if (!w.messagepanel) return false;
        w.showpanel(w.messagepanel);
        if (w.mt1) w.mt1->SetFocus();
        return true;
    } else {
        return false;
    }
}

template <class W>
bool to_modpanel(W& w) {
    if constexpr (requires { w.modpanel; w.messagelist; }) {
        if (!w.modpanel) return false;
        w.showpanel(w.modpanel);
        if (w.messagelist) w.messagelist->SetFocus();
        return true;
    } else {
        return false;
    }
}

template <class W>
bool to_history(W& w) {
    if constexpr (requires { w.histpanel; w.historylist; }) {
        if (!w.histpanel) return false;
        w.showpanel(w.histpanel);
        if (w.historylist) w.historylist->SetFocus();
        return true;
    } else {
        return false;
    }
}

}  // namespace

// Takes the post screen down: the timer stops, the load is withdrawn and the
// panel goes (after the event being handled, which may come from one of its
// own controls).
void take_down_post_screen(Mywin& w) {
    if (w.post_timer) w.post_timer->Stop();
    w.post_timer = nullptr;
    CommentLoads::withdraw(core::thread_pool, core::comments);
    // Kept (hidden) until the screen after the next one shows, so the screen
    // reader can still name the list that takes the focus from its tree.
    retire_screen(w, w.postpanel);
    w.postpanel = nullptr;
    w.postinfo = nullptr;
    w.t1 = w.tt1 = nullptr;
    w.savebutton = w.threadbutton = w.closebutton = nullptr;
    w.comments = nullptr;
    w.post_screen.reset();
}

void return_to_came_from(Mywin& w, int actual, const ItemPtr& closed) {
    bool shown = false;
    switch (return_target(actual)) {
        case ReturnTo::PostList: shown = to_post_list(w, closed); break;
        case ReturnTo::Home: shown = to_home(w, false); break;
        case ReturnTo::Stream: shown = to_home(w, true); break;
        case ReturnTo::Message: shown = to_message(w); break;
        case ReturnTo::ModPanel: shown = to_modpanel(w); break;
        case ReturnTo::History: shown = to_history(w); break;
    }
    // A screen this build does not have, or one that is gone: the post list,
    // else the home screen, so the user is never left without a screen.
    if (!shown) shown = to_post_list(w, closed);
    if (!shown) to_home(w, false);
}

}  // namespace post

using namespace post;

void Mywin::endpost(wxCommandEvent&) { endpost(); }
void Mywin::endpost2(wxCommandEvent&) { endpost2(); }

void Mywin::endpost() {
    ItemPtr closed = cpost;
    take_down_post_screen(*this);
    if (ItemPtr again = pop_for_close(posthistory)) {
        post = again;
        view_thread(actual);
        return;
    }
    return_to_came_from(*this, actual, closed);
}

void Mywin::endpost2() {
    cut_to_top(posthistory);
    endpost();
}
