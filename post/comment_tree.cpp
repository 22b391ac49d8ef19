// The comment tree: loading the top level on a worker, replies added at the
// first expansion, the four Alt keys and the cue sounds of the selection.
#include <wx/app.h>
#include <wx/textctrl.h>

#include <thread>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "post/comment_tree.h"
#include "post/post_logic.h"
#include "reddit/session.h"
#include "text/tree_names.h"
#include "text/tree_names_gui.h"

namespace post {

namespace {

wxDataViewItem item_of(NavTree::Node n) { return wxDataViewItem(n); }

// The Reddit item of a row; null for the hidden root and rows without one.
const reddit::Thing* row_thing(const platform::AccessibleTree& tree, const wxDataViewItem& item) {
    return text::TreeA11y::row_item(tree.GetItemData(item));
}

// A more-comments node straight below the post stands at the top level of
// the tree; one among a comment's replies, below that comment.
bool at_top_level(const reddit::MoreComments& more) { return more.parent_id.rfind("t3_", 0) == 0; }

// The line of a row, asked afresh each time it is shown or read. On GTK the
// screen reader reads this very line, so a placeholder row says where it
// stands and how many comments it holds back ("continue this thread.",
// "Load more comments." or "Load more comments, (N available.") rather than
// one name for all of them; comment rows are the comment line, or the long
// form when g.crawview is on.
std::string row_line(const platform::ItemData& data) {
    const reddit::Thing* t = text::TreeA11y::row_item(data);
    if (!t) return {};
    if (t->kind == reddit::Kind::More) {
        const auto& more = static_cast<const reddit::MoreComments&>(*t);
        return comment_row_label(more, at_top_level(more));
    }
    return text::comment_row_name(*t);
}

ItemPtr row_ptr(const platform::AccessibleTree& tree, const wxDataViewItem& item) {
    auto data = tree.GetItemData(item);
    if (!data) return nullptr;
    return ItemPtr(data, static_cast<const reddit::Thing*>(data.get()));
}

}  // namespace

NavTree::Node TreeNav::selected() const { return tree_.GetFocusedItem().GetID(); }
NavTree::Node TreeNav::parent(Node row) const { return tree_.GetItemParent(item_of(row)).GetID(); }
NavTree::Node TreeNav::first_child(Node row) const { return tree_.GetFirstChild(item_of(row)).GetID(); }
NavTree::Node TreeNav::next_sibling(Node row) const { return tree_.GetNextSibling(item_of(row)).GetID(); }
NavTree::Node TreeNav::prev_sibling(Node row) const { return tree_.GetPrevSibling(item_of(row)).GetID(); }
bool TreeNav::has_children(Node row) const { return tree_.ItemHasChildren(item_of(row)); }
void TreeNav::expand(Node row) {
    if (tree_.ItemHasChildren(item_of(row))) tree_.Expand(item_of(row));
}
void TreeNav::collapse(Node row) {
    if (tree_.IsExpanded(item_of(row))) tree_.Collapse(item_of(row));
}
void TreeNav::select(Node row) {
    if (!row) return;
    tree_.FocusItem(item_of(row));
    // The program moved the selection: the cues play as for the user's moves.
    win_.playcomment();
}

}  // namespace post

using namespace post;

void Mywin::fillcomments() {
    auto st = post_screen;
    if (!st || !comments) return;
    const std::int64_t id = CommentLoads::issue(core::thread_pool, core::comments);
    st->load_id = id;
    comments->DeleteAllItems();
    comments->SetNamer(&row_line);

    auto s = post::session();
    auto shown = st->shown;
    const std::string sort = st->comment_sort;
    auto shared = st->shared;
    std::weak_ptr<PostScreen> weak = st;
    Mywin* self = this;
    std::thread([s, shown, sort, shared, weak, self, id] {
        auto fetch = [&]() -> std::vector<ItemPtr> {
            if (!s) throw std::runtime_error("not signed in");
            // The signed-in user's name, for the vote cues; read here so the
            // selection never waits for the service.
            try {
                auto me = s->me();
                std::lock_guard<std::mutex> l(shared->m);
                shared->me = me ? me->name : std::string();
            } catch (...) {
            }
            return s->comments(shown->id, sort).comments;
        };
        auto failed = [weak, self, id](std::exception_ptr error) {
            core::call_after([weak, self, id, error] {
                auto live = weak.lock();
                if (!live || live != self->post_screen || !live->alive() || live->load_id != id) return;
                if (!CommentLoads::current(core::thread_pool, id)) return;
                if (self->post_timer) self->post_timer->Stop();
                // Never left looking like a post without comments.
                core::speak(kCommentsFailed);
                core::send_error2(error, kCommentsFailed);
            });
        };
        thread_comments(fetch, id, core::thread_pool, core::comments, failed);
    }).detach();
}

void Mywin::comment_timer(wxTimerEvent&) { comment_timer(); }

void Mywin::comment_timer() {
    auto st = post_screen;
    if (!st || !st->alive()) return;
    // Only this screen's own load is taken from the hand-off.
    if (!core::comments.ready() || !CommentLoads::current(core::thread_pool, st->load_id)) return;
    if (post_timer) post_timer->Stop();
    load_comments();
}

void Mywin::load_comments() {
    auto taken = core::comments.take();
    if (!taken || !comments) return;
    std::vector<platform::ItemData> rows;
    rows.reserve(taken->size());
    for (const ItemPtr& item : *taken) rows.push_back(text::TreeA11y::row_data(item));
    auto added = comments->AppendItems(comments->GetRootItem(), std::move(rows));
    for (std::size_t i = 0; i < added.size(); ++i) {
        const reddit::Thing* t = (*taken)[i].get();
        // The row's line comes from the tree's namer; only the expander is set.
        if (t && row_has_children(*t)) comments->SetItemHasChildren(added[i]);
    }
    Refresh();
    CallAfter([this] { Refresh(); });
    core::comments.reset();
    const wxDataViewItem first = comments->GetFirstChild(comments->GetRootItem());
    if (first.IsOk()) {
        comments->FocusItem(first);
        playcomment();
    }
}

void Mywin::expanded(platform::RowEvent& event) {
    event.Skip();
    if (!comments || !event.NeedsChildren()) return;
    const wxDataViewItem item = event.GetItem();
    const reddit::Thing* t = row_thing(*comments, item);
    if (!t || t->kind != reddit::Kind::Comment) return;
    // Keep the comment alive while its replies become rows.
    ItemPtr owner = row_ptr(*comments, item);
    const auto& c = static_cast<const reddit::Comment&>(*t);
    for (const ItemPtr& reply : c.replies) {
        if (!reply) continue;
        const wxDataViewItem r = comments->AppendItem(item, text::TreeA11y::row_data(reply), comment_row_label(*reply, false));
        if (row_has_children(*reply)) comments->SetItemHasChildren(r);
    }
    Refresh();
}

void Mywin::handle_comments(platform::RowEvent& event) {
    const bool alt = (event.GetModifiers() & wxMOD_ALT) != 0;
    const int code = event.GetKeyCode();
    if (auto key = nav_key(code, alt)) {
        if (comments) {
            TreeNav nav(*this, *comments);
            run(nav, *key);
        }
        return;  // handled here, not by the tree
    }
    if (blocked_alt_arrow(code, alt)) return;  // Alt+Left, Alt+Up, Alt+Down never reach the tree
    event.Skip();
}

void Mywin::block_comments(wxKeyEvent& event) {
    if (blocked_alt_arrow(event.GetKeyCode(), event.AltDown())) return;
    event.Skip();
}

void Mywin::expand_everything(const wxDataViewItem& item) {
    if (!comments) return;
    TreeNav nav(*this, *comments);
    post::expand_everything(nav, item.GetID());
}

void Mywin::playcomment(platform::RowEvent& event) {
    if (!comments) return;
    const reddit::Thing* t = row_thing(*comments, event.GetItem().IsOk() ? event.GetItem() : comments->GetFocusedItem());
    if (!t || t->kind == reddit::Kind::More) return;  // a placeholder plays nothing
    playcomment();
    event.Skip();
}

void Mywin::playcomment() {
    auto st = post_screen;
    if (!comments || !st) return;
    const reddit::Thing* t = row_thing(*comments, comments->GetFocusedItem());
    if (!t) return;
    std::string me;
    {
        std::lock_guard<std::mutex> l(st->shared->m);
        me = st->shared->me;
    }
    auto cues = selection_cues(*t, core::g.hasmore2, me);
    if (!cues) return;
    if (cues->more) playmore.play();
    if (!cues->vote_sound.empty()) core::play(core::pack_sound(cues->vote_sound));
}
