// The four Alt keys of the comment tree over a plain tree.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "post/comment_nav.h"

namespace {

// A tree of named rows. A row may hold its children back until its first
// expansion (as the comment tree does); "more" rows never have children.
class PlainTree : public post::NavTree {
public:
    // A row owns its children and points back to its parent without owning it. The rows of the top
    // level have the tree's root as parent.
    struct Row {
        std::string name;
        Row* parent = nullptr;
        std::vector<std::unique_ptr<Row>> children;
        std::vector<std::string> lazy;  // child names added at the first expansion
        bool expanded = false;
    };

    // Holds the top-level rows and is not a row itself: parent() gives null in place of it, so
    // walks upward end at a top-level row.
    Row root;
    Row* sel = nullptr;
    // Counts calls to expand, whether or not the row had anything to open, so the tests can catch
    // needless expansions.
    int expansions = 0;

    // The raw pointer is taken before the move and stays valid, since a growing vector moves the
    // unique_ptrs and not the rows. Names must differ within a tree, or the later row takes over
    // the name in the map.
    Row* add(Row* parent, const std::string& name) {
        auto r = std::make_unique<Row>();
        r->name = name;
        r->parent = parent;
        Row* raw = r.get();
        parent->children.push_back(std::move(r));
        by_name[name] = raw;
        return raw;
    }
    // An unknown name throws, so a mistyped row fails the test instead of handing out null.
    Row* at(const std::string& name) { return by_name.at(name); }
    std::string selected_name() const { return sel ? sel->name : "-"; }

    Node selected() const override { return sel; }
    Node parent(Node n) const override {
        Row* p = static_cast<Row*>(n)->parent;
        return p == &root ? nullptr : p;
    }
    // A null node asks for the first row of the top level, which is how a walk over the threads
    // can start without a selection.
    Node first_child(Node n) const override {
        const Row* r = n ? static_cast<Row*>(n) : &root;
        return r->children.empty() ? nullptr : r->children.front().get();
    }
    Node next_sibling(Node n) const override { return sibling(n, +1); }
    Node prev_sibling(Node n) const override { return sibling(n, -1); }
    // Rows still held back count as children, so a caller can tell that a row opens before its
    // replies exist.
    bool has_children(Node n) const override {
        auto* r = static_cast<Row*>(n);
        return !r->children.empty() || !r->lazy.empty();
    }
    // Names are turned into rows and then cleared, so a second call adds nothing. A row without
    // children is counted as a call but stays closed.
    void expand(Node n) override {
        auto* r = static_cast<Row*>(n);
        ++expansions;
        for (const std::string& c : r->lazy) add(r, c);
        r->lazy.clear();
        if (!r->children.empty()) r->expanded = true;
    }
    void collapse(Node n) override { static_cast<Row*>(n)->expanded = false; }
    void select(Node n) override { sel = static_cast<Row*>(n); }

private:
    // Finds the row in its parent's list and steps by d. The index is signed so that -1 before the
    // first row can be seen; a step past either end gives null.
    Node sibling(Node n, int d) const {
        auto* r = static_cast<Row*>(n);
        auto& list = r->parent->children;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() != r) continue;
            const long j = static_cast<long>(i) + d;
            if (j < 0 || j >= static_cast<long>(list.size())) return nullptr;
            return list[static_cast<std::size_t>(j)].get();
        }
        return nullptr;
    }
    std::map<std::string, Row*> by_name;
};

// Three threads: t1 four levels deep with a sibling branch, t2 a comment,
// and a top-level "more" row last.
void build(PlainTree& t) {
    auto* t1 = t.add(&t.root, "t1");
    auto* a = t.add(t1, "t1.a");
    auto* aa = t.add(a, "t1.a.a");
    t.add(aa, "t1.a.a.a");
    t.add(a, "t1.a.b");
    t.add(t1, "t1.b");
    t.add(&t.root, "t2");
    t.add(&t.root, "more");
    // Opens the three rows above t1.a.a.a, so that its whole path starts out expanded and a
    // collapse can be noticed.
    for (auto* r : {t1, a, aa}) r->expanded = true;
}

TEST(NavKeys, CodesAndBlockedArrows) {
    using K = post::NavKey;
    // The codes are the characters themselves: 44 is the comma, 47 the slash, 46 the full stop and
    // 59 the semicolon.
    EXPECT_EQ(post::nav_key(44, true), K::ThreadTop);
    EXPECT_EQ(post::nav_key(47, true), K::ExpandThread);
    EXPECT_EQ(post::nav_key(46, true), K::NextThread);
    EXPECT_EQ(post::nav_key(59, true), K::PrevThread);
    EXPECT_EQ(post::nav_key(44, false), std::nullopt) << "without Alt the tree gets the key";
    EXPECT_EQ(post::nav_key('a', true), std::nullopt);
    for (int code : {314, 315, 317}) EXPECT_TRUE(post::blocked_alt_arrow(code, true)) << code;
    // 316 has to pass because the post screen uses Alt+Right to open the next post.
    EXPECT_FALSE(post::blocked_alt_arrow(316, true)) << "Alt+Right is not filtered";
    EXPECT_FALSE(post::blocked_alt_arrow(315, false));
}

TEST(Nav, ThreadTopCollapsesThePathOnly) {
    PlainTree t;
    build(t);
    // Starts at the fourth level, so three rows have to close on the way up: t1.a.a, t1.a and t1.
    t.sel = t.at("t1.a.a.a");
    post::thread_top(t);
    EXPECT_EQ(t.selected_name(), "t1");
    EXPECT_FALSE(t.at("t1")->expanded);
    EXPECT_FALSE(t.at("t1.a")->expanded);
    EXPECT_FALSE(t.at("t1.a.a")->expanded);
    // A top-level row: collapsed, still selected.
    t.at("t1")->expanded = true;
    post::thread_top(t);
    EXPECT_EQ(t.selected_name(), "t1");
    EXPECT_FALSE(t.at("t1")->expanded);
}

TEST(Nav, NextAndPreviousThread) {
    // One key press: the row it starts from, the key, and the row that must be selected
    // afterwards.
    struct Case {
        const char* from;
        post::NavKey key;
        const char* to;
    };
    using K = post::NavKey;
    const Case cases[] = {
        {"t1.a.a.a", K::NextThread, "t2"},   // from deep inside the first thread
        {"t2", K::NextThread, "more"},       // onto a top-level "more" row
        {"more", K::NextThread, "more"},     // the last thread stays
        {"t1.a.b", K::PrevThread, "t1"},     // inside the first thread: its top
        {"t1", K::PrevThread, "t1"},
        {"more", K::PrevThread, "t2"},
        {"t2", K::PrevThread, "t1"},
    };
    // A new tree for each case, so no selection or open row carries over from the one before.
    for (const Case& c : cases) {
        PlainTree t;
        build(t);
        t.sel = t.at(c.from);
        post::run(t, c.key);
        EXPECT_EQ(t.selected_name(), c.to) << c.from;
        // Neither key opens or closes anything.
        EXPECT_TRUE(t.at("t1.a.a")->expanded) << c.from;
        // Finding the neighbouring thread must not call expand, which in a lazy tree would create
        // rows.
        EXPECT_EQ(t.expansions, 0) << c.from;
    }
}

TEST(Nav, ExpandEverythingLoadsLazyRowsOnce) {
    PlainTree t;
    auto* top = t.add(&t.root, "top");
    top->lazy = {"r1", "r2"};
    t.sel = top;
    post::expand_thread(t);  // r1 and r2 are added now; r1 holds lazy replies too
    EXPECT_EQ(t.selected_name(), "top") << "the selection does not move";
    ASSERT_EQ(top->children.size(), 2u);

    PlainTree deep;
    auto* d = deep.add(&deep.root, "d");
    auto* d1 = deep.add(d, "d1");
    // d1 receives its replies when it is expanded, so the walk has to open a row before it looks
    // for that row's children.
    d1->lazy = {"d1.x", "d1.more"};
    deep.add(d, "leaf");
    deep.sel = d;
    post::expand_thread(deep);
    EXPECT_TRUE(d->expanded);
    EXPECT_TRUE(d1->expanded);
    ASSERT_EQ(d1->children.size(), 2u);
    EXPECT_FALSE(deep.at("d1.more")->expanded) << "a row without children stays as it is";
    // The two calls are for d and d1; leaf, d1.x and d1.more have nothing to open and must not be
    // asked.
    EXPECT_EQ(deep.expansions, 2) << "only rows with children are expanded";
    post::expand_thread(deep);
    EXPECT_EQ(d1->children.size(), 2u) << "children are added once";
}

TEST(Nav, EmptyTreeOrNoSelectionDoesNothing) {
    for (auto key : {post::NavKey::ThreadTop, post::NavKey::ExpandThread, post::NavKey::NextThread,
                     post::NavKey::PrevThread}) {
        PlainTree empty;
        post::run(empty, key);
        EXPECT_EQ(empty.selected_name(), "-");
        // This tree has rows but no selection. The keys must not fall back to the first thread or
        // open anything.
        PlainTree t;
        build(t);
        post::run(t, key);
        EXPECT_EQ(t.selected_name(), "-");
        EXPECT_EQ(t.expansions, 0);
    }
}

}  // namespace
