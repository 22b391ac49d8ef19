// The post screen's keys: one table for the whole screen, matched before the
// focused control sees a key.
#include <wx/defs.h>

#include "core/ui_services.h"
#include "platform/widgets/key_table.h"
#include "post/comment_tree.h"
#include "post/post_logic.h"

namespace post {
namespace {

#ifdef QUELMO_POST_LIST_BUILT
// Handed to the macro below for prevpost and nextpost only. When it is false, those two keys speak
// kNotAvailable even if the window class has the methods.
inline constexpr bool kPostListBuilt = true;
#else
inline constexpr bool kPostListBuilt = false;
#endif

// A handler of another part of the post screen, when this build has it.
#define QUELMO_POST_KEY(fn, built)                                                  \
    template <class W>                                                              \
    void key_##fn(W& w) {                                                           \
        if constexpr (built && requires { w.fn(); }) {                              \
            w.fn();                                                                 \
        } else if constexpr (built && requires(wxCommandEvent & e) { w.fn(e); }) {  \
            wxCommandEvent e;                                                       \
            w.fn(e);                                                                \
        } else {                                                                    \
            core::speak(kNotAvailable);                                             \
        }                                                                           \
    }
// Each line generates one key_ function. They are templates so that the test for the method
// depends on W: a method the window lacks then selects the spoken message instead of stopping the
// build.
QUELMO_POST_KEY(upvote_comment, true)
QUELMO_POST_KEY(downvote_comment, true)
QUELMO_POST_KEY(clear_vote_comment, true)
QUELMO_POST_KEY(reply_comment, true)
QUELMO_POST_KEY(new_comment, true)
QUELMO_POST_KEY(report_comment, true)
QUELMO_POST_KEY(delete_comment, true)
QUELMO_POST_KEY(save_post, true)
QUELMO_POST_KEY(refresh_post, true)
QUELMO_POST_KEY(prevpost, kPostListBuilt)
QUELMO_POST_KEY(nextpost, kPostListBuilt)
#undef QUELMO_POST_KEY

}  // namespace
}  // namespace post

using namespace post;

// Builds a fresh table and stores it on the panel, replacing the one held there, so calling it
// again does not pile up bindings. endocr calls it after showing the post panel again, because the
// OCR screen had put its own table in place. The handlers capture the window and not the panel or
// a post, so they act on whatever post is open when the key is pressed.
void Mywin::bind_comments(ScreenPanel* panel) {
    if (!panel) return;
    using platform::kModAlt;
    using platform::kModCtrl;
    using platform::kModNone;
    using platform::kModShift;
    auto t = std::make_shared<platform::KeyTable>();
    t->add(kModCtrl, WXK_UP, [this] { key_upvote_comment(*this); });
    t->add(kModCtrl, WXK_DOWN, [this] { key_downvote_comment(*this); });
    t->add(kModCtrl, WXK_BACK, [this] { key_clear_vote_comment(*this); });
    t->add(kModCtrl, 'R', [this] { key_reply_comment(*this); });
    t->add(kModCtrl, 'N', [this] { key_new_comment(*this); });
    t->add(kModCtrl, 'T', [this] { key_report_comment(*this); });
    t->add(kModNone, WXK_DELETE, [this] { key_delete_comment(*this); });
    t->add(kModNone, WXK_ESCAPE, [this] { endpost(); });
    // Plain Escape goes back one post; with Shift, endpost2 first cuts the history to its top
    // entry, so closing leads straight to the screen the first post came from.
    t->add(kModShift, WXK_ESCAPE, [this] { endpost2(); });
    t->add(kModCtrl, 'S', [this] { key_save_post(*this); });
    t->add(kModNone, WXK_F5, [this] { key_refresh_post(*this); });
    t->add(kModCtrl, 'H', [this] { makemin(); });
    t->add(kModNone, WXK_F1, [this] { speakhelp(); });
    t->add(kModAlt, WXK_LEFT, [this] { key_prevpost(*this); });
    t->add(kModAlt, WXK_RIGHT, [this] { key_nextpost(*this); });
    // Adding k to '0' gives the digit's key code, so k = 3 binds Control+3. k is captured by value
    // because the loop variable is gone when the key is pressed.
    for (int k = 1; k <= 7; ++k) t->add(kModCtrl, '0' + k, [this, k] { press_info_key(k); });
    panel->accel_tbl = t;
}
