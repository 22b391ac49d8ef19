/*
 * Maps a key pressed with Alt to one of four moves and carries it out through the NavTree
 * operations alone. nav_key picks the move and run dispatches it, starting from the selected row.
 * Three moves climb to the top-level row of the thread, while expanding works on the selected row
 * itself.
 */
#include "post/comment_nav.h"

namespace post {

std::optional<NavKey> nav_key(int key_code, bool alt) {
    if (!alt) return std::nullopt;
    switch (key_code) {
        case 44: return NavKey::ThreadTop;
        case 47: return NavKey::ExpandThread;
        case 46: return NavKey::NextThread;
        case 59: return NavKey::PrevThread;
        default: return std::nullopt;
    }
}

bool blocked_alt_arrow(int key_code, bool alt) {
    return alt && (key_code == 314 || key_code == 315 || key_code == 317);
}

NavTree::Node top_level_of(const NavTree& tree, NavTree::Node row) {
    if (!row) return nullptr;
    while (NavTree::Node p = tree.parent(row)) row = p;
    return row;
}

void thread_top(NavTree& tree) {
    NavTree::Node row = tree.selected();
    if (!row) return;
    // The whole path up to the top-level row ends collapsed; rows off the
    // path keep their own state.
    while (NavTree::Node p = tree.parent(row)) {
        tree.collapse(row);
        row = p;
    }
    tree.collapse(row);
    tree.select(row);
}

void expand_thread(NavTree& tree) {
    if (NavTree::Node row = tree.selected()) expand_everything(tree, row);
}

void next_thread(NavTree& tree) {
    NavTree::Node top = top_level_of(tree, tree.selected());
    if (!top) return;
    NavTree::Node next = tree.next_sibling(top);
    // On the last thread its own top-level row is selected, so from a reply deep inside it the key
    // still moves up to the thread's start.
    tree.select(next ? next : top);
}

void prev_thread(NavTree& tree) {
    NavTree::Node top = top_level_of(tree, tree.selected());
    if (!top) return;
    NavTree::Node prev = tree.prev_sibling(top);
    tree.select(prev ? prev : top);
}

void run(NavTree& tree, NavKey key) {
    switch (key) {
        case NavKey::ThreadTop: thread_top(tree); break;
        case NavKey::ExpandThread: expand_thread(tree); break;
        case NavKey::NextThread: next_thread(tree); break;
        case NavKey::PrevThread: prev_thread(tree); break;
    }
}

void expand_everything(NavTree& tree, NavTree::Node row) {
    if (!row) return;
    // The row is expanded before its children are read, because the first expansion may be what
    // adds them; read earlier, first_child could find none and the walk would stop here.
    tree.expand(row);
    for (NavTree::Node c = tree.first_child(row); c; c = tree.next_sibling(c)) {
        if (tree.has_children(c)) expand_everything(tree, c);
    }
}

}  // namespace post
