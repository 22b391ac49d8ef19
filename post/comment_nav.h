// Moving through the comment tree by thread with the four Alt keys, over any
// tree that offers these few operations (the post screen's tree control, or
// a plain tree in tests). Without windows.
#pragma once

#include <optional>

namespace post {

class NavTree {
public:
    using Node = void*;  // nullptr: no row (or, as a parent, the hidden root)
    virtual ~NavTree() = default;
    virtual Node selected() const = 0;
    virtual Node parent(Node row) const = 0;         // nullptr for a top-level row
    virtual Node first_child(Node row) const = 0;    // of nullptr: the first top-level row
    virtual Node next_sibling(Node row) const = 0;
    virtual Node prev_sibling(Node row) const = 0;
    virtual bool has_children(Node row) const = 0;   // has child rows, or is marked to get them
    virtual void expand(Node row) = 0;               // may add the row's children (first time)
    virtual void collapse(Node row) = 0;
    virtual void select(Node row) = 0;               // selects and focuses the row
};

enum class NavKey {
    ThreadTop,     // Alt+comma
    ExpandThread,  // Alt+slash
    NextThread,    // Alt+period
    PrevThread,    // Alt+semicolon
};

// The key code of the key-down event while Alt is held: 44, 47, 46, 59.
std::optional<NavKey> nav_key(int key_code, bool alt);

// The arrow keys the tree never sees with Alt: Left, Up and Down (wx key
// codes 314, 315 and 317).
bool blocked_alt_arrow(int key_code, bool alt);

// The top-level row of a row's thread; nullptr for nullptr.
NavTree::Node top_level_of(const NavTree& tree, NavTree::Node row);

// Each does nothing when no row is selected.
void thread_top(NavTree& tree);
void expand_thread(NavTree& tree);
void next_thread(NavTree& tree);
void prev_thread(NavTree& tree);
void run(NavTree& tree, NavKey key);

// Expands the row and, depth first, every row below it that has children.
void expand_everything(NavTree& tree, NavTree::Node row);

}  // namespace post
