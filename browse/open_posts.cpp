// Enter and Escape on the post list, and the previous and next post of the
// post screen.
#include "browse/browse_screen.h"
#include "core/ui_services.h"
#include "reddit/objects.h"

namespace browse {
namespace {

// Opens the post screen for an item, when this build has one.
template <class W>
bool open_post_screen(W& w, const ItemPtr& item, int actual) {
    // Tested at compile time, so the file builds with or without view_thread in the window class.
    // The post is stored before view_thread is called, in whichever pointer type the member
    // accepts.
    if constexpr (requires { w.view_thread(actual); }) {
        if constexpr (requires { w.post = item; }) {
            w.post = item;
        } else if constexpr (requires { w.post = reddit::as<reddit::Submission>(item); }) {
            w.post = reddit::as<reddit::Submission>(item);
        }
        w.view_thread(actual);
        return true;
    } else {
        return false;
    }
}

template <class W>
constexpr bool has_post_screen() {
    return requires(W& w, ItemPtr item) { w.view_thread(0); };
}

// Destroys the list's panel and clears the window's raw pointers to it and its controls.
// pre_thread tests creddit for null, so a stale pointer there would be used after the control is
// gone.
void leave(Mywin& w) {
    auto s = w.browse_screen;
    if (!s) return;
    if (ScreenPanel* p = s->panel.get()) p->Destroy();
    w.subredditpanel = nullptr;
    w.creddit = nullptr;
    w.sort_by = nullptr;
    withdraw_list_load(core::thread_pool);
    // g.subrc keeps its posts: the post screen steps through them.
    show_came_from(w, *s);
}

// The Open case dereferences pos and indexes g.subrc unchecked. It relies on activation returning
// Open only for a position that is present and below the size passed in.
void activate(Mywin& w, std::optional<long> pos, const std::string& text) {
    auto s = w.browse_screen;
    if (!s || !s->alive()) return;
    switch (activation(pos, text, core::g.subrc.size())) {
        case Activation::LoadMore: w.load_more(); break;
        case Activation::Leave: leave(w); break;
        case Activation::Open: {
            ItemPtr item = core::g.subrc[static_cast<std::size_t>(*pos)];
            // Checked before the panel is hidden, so the list stays on screen when there is
            // nothing to replace it.
            if (!has_post_screen<Mywin>()) {
                not_available("The post screen");
                return;
            }
            s->panel->Hide();
            open_post_screen(w, item, 0);
            break;
        }
        case Activation::Nothing: break;
    }
}

// The open post's id, when this build has a post screen.
template <class W>
std::string open_post_id(W& w) {
    // Holds for a post member of either pointer type, as both convert to ItemPtr. With no post
    // open the id is empty.
    if constexpr (requires { ItemPtr(w.post); }) {
        ItemPtr p(w.post);
        return p ? id_of(*p) : std::string();
    } else {
        return {};
    }
}

// Finds the open post by its id in g.subrc and moves by dir, -1 or +1. At either end it only
// speaks, leaving the open post as it is.
template <class W>
void step(W& w, int dir) {
    if constexpr (requires { w.view_thread(w.actual); w.postpanel; }) {
        std::vector<std::string> ids;
        // A null entry still adds an empty id, so indexes in ids and g.subrc agree: with a null at
        // 1, the third post is still at 2.
        for (const auto& p : core::g.subrc) ids.push_back(p ? id_of(*p) : std::string());
        auto st = step_post(ids, open_post_id(w), dir);
        if (!st) return;
        if (st->at_end) {
            core::speak(dir < 0 ? kNoFurtherBack : kNoFurtherForward);
            return;
        }
        if constexpr (requires { w.post_timer->Stop(); }) {
            if (w.post_timer) w.post_timer->Stop();
        } else if constexpr (requires { w.timer->Stop(); }) {
            if (w.timer) w.timer->Stop();
        }
        // The old panel goes before view_thread is called for the next post, and w.actual is
        // passed on where a post opened from the list gets 0.
        if (w.postpanel) w.postpanel->Destroy();
        w.postpanel = nullptr;
        open_post_screen(w, core::g.subrc[st->index], w.actual);
    }
}

}  // namespace
}  // namespace browse

using namespace browse;

// A negative index means no row. The row's text goes along because activation uses it, besides the
// position, to choose the action.
void Mywin::pre_thread(platform::RowEvent& event) {
    const long pos = event.GetIndex();
    if (pos < 0) return;
    activate(*this, pos, creddit ? creddit->GetItemText(pos) : std::string());
}

void Mywin::pre_thread() { activate(*this, std::nullopt, {}); }

void Mywin::prevpost() { step(*this, -1); }
void Mywin::nextpost() { step(*this, +1); }
