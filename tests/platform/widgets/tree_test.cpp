/*
 * Exercises the tree widget through item handles: building and walking rows, loading children on
 * demand, moving with keys and reading names back from the accessibility layer. Rows carry shared
 * data, and a namer function turns that data into the row's text when it is asked for. When a row
 * marked as having children is expanded, an event lets the handler add them, and a row that
 * receives none turns into a leaf a little later, during event processing. Changes to a row's data
 * have to be announced with ItemChanged before the view picks them up.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/widgets/accessible_tree.h"
#include "tests/platform/widgets/widget_fixture.h"

using platform::AccessibleTree;
using platform::RowEvent;

namespace {

// What a comment row carries in these tests: its line is read from it.
struct Comment {
    std::string author, body;
};

// Events are recorded as item handles and not as indexes, because a row's position changes when
// siblings come and go.
class TreeTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        tree = new AccessibleTree(panel, "Comments.");
        sizer->Add(tree, 1, wxEXPAND | wxALL, 5);
        tree->SetNamer([](const platform::ItemData& d) {
            // A row with null data stands for the "Load More comments" entry. The cast below
            // checks nothing, so any other data in these tests has to be a Comment.
            if (!d) return std::string("Load More comments");
            auto c = std::static_pointer_cast<Comment>(d);
            return c->author + " - " + c->body;
        });
        tree->Bind(platform::EVT_ROW_FOCUSED, [this](RowEvent& e) { focused.push_back(e.GetItem()); });
        tree->Bind(platform::EVT_ROW_ACTIVATED, [this](RowEvent& e) { activated.push_back(e.GetItem()); });
    }

    // The new Comment is handed over without keeping a pointer, which leaves the tree as its owner
    // and lets a test observe its release.
    wxDataViewItem add(const wxDataViewItem& parent, const std::string& author, const std::string& body) {
        return tree->AppendItem(parent, std::make_shared<Comment>(Comment{author, body}));
    }
    std::string text(const wxDataViewItem& item) { return tree->GetItemText(item); }

    AccessibleTree* tree = nullptr;
    std::vector<wxDataViewItem> focused, activated;
};

TEST_F(TreeTest, StructureAndNavigation) {
    const auto root = tree->GetRootItem();
    // The root is the invalid item: it has no row of its own, and asking a top-level row for its
    // parent gives the same invalid item.
    EXPECT_FALSE(root.IsOk());
    const auto a = add(root, "ann", "first");
    const auto c = add(root, "cy", "third");
    // "ann" and "cy" are already there, so position 1 puts "bo" between them and moves "cy" to
    // position 2.
    const auto b = tree->InsertItem(root, 1, std::make_shared<Comment>(Comment{"bo", "second"}));
    const auto more = tree->AppendItem(root, nullptr);
    const auto a1 = add(a, "dee", "reply");
    // Prepending places "eve" before "dee" although it was added later.
    const auto a0 = tree->PrependItem(a, std::make_shared<Comment>(Comment{"eve", "earlier"}));

    EXPECT_EQ(tree->GetChildrenCount(root), 4u);
    EXPECT_EQ(tree->GetFirstChild(root), a);
    EXPECT_EQ(tree->GetNextSibling(a), b);
    EXPECT_EQ(tree->GetNextSibling(b), c);
    EXPECT_EQ(tree->GetPrevSibling(c), b);
    EXPECT_FALSE(tree->GetPrevSibling(a).IsOk());
    EXPECT_EQ(tree->GetLastChild(root), more);
    EXPECT_FALSE(tree->GetNextSibling(more).IsOk());
    EXPECT_EQ(tree->GetFirstChild(a), a0);
    EXPECT_EQ(tree->GetNextSibling(a0), a1);
    EXPECT_EQ(tree->GetItemParent(a1), a);
    EXPECT_FALSE(tree->GetItemParent(a).IsOk());
    EXPECT_EQ(tree->GetItemPosition(c), 2);
    EXPECT_TRUE(tree->ItemHasChildren(a));
    EXPECT_FALSE(tree->ItemHasChildren(b));
    EXPECT_EQ(text(b), "bo - second");
    EXPECT_EQ(text(more), "Load More comments");

    show(tree);
    // Row a is still collapsed, so its two replies are not among the exposed names.
    EXPECT_EQ(accessible_cell_names(tree),
              (std::vector<std::string>{"ann - first", "bo - second", "cy - third", "Load More comments"}));
    guitest::pump();
    focused.clear();  // taking the focus may put the cursor on a row

    tree->FocusItem(a1);  // inside a collapsed row: its parent opens
    EXPECT_TRUE(tree->IsExpanded(a));
    EXPECT_EQ(tree->GetFocusedItem(), a1);
    EXPECT_TRUE(focused.empty());  // programmatic

    // Deleting a row takes its children and releases the data.
    std::weak_ptr<void> watch = tree->GetItemData(a0);
    // The focus is on a1, a child of this row, so the deletion also covers losing the focused row.
    tree->Delete(a);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(tree->GetFirstChild(root), b);
    EXPECT_EQ(tree->GetChildrenCount(root), 3u);
    EXPECT_EQ(accessible_cell_names(tree),
              (std::vector<std::string>{"bo - second", "cy - third", "Load More comments"}));

    tree->DeleteAllItems();
    EXPECT_EQ(tree->GetChildrenCount(root), 0u);
    // The root handle taken at the start still works after clearing, since it refers to no row.
    const auto again = add(root, "fay", "after clearing");
    tree->FocusItem(again);
    EXPECT_EQ(tree->GetFocusedItem(), again);
}

TEST_F(TreeTest, ChildrenLoadLazilyOnceWhenARowIsExpandedByKey) {
    const auto top = add(tree->GetRootItem(), "ann", "has replies");
    const auto leaf = add(tree->GetRootItem(), "bo", "no replies");
    // The mark makes the row expandable while its child count stays 0, and the children are asked
    // for on expansion.
    tree->SetItemHasChildren(top);
    EXPECT_TRUE(tree->ItemHasChildren(top));
    EXPECT_EQ(tree->GetChildrenCount(top), 0u);

    int loads = 0, expansions = 0;
    // Two counters separate the cases: expansions counts each expanding event, loads only those
    // where children for top were still needed.
    tree->Bind(platform::EVT_ROW_EXPANDING, [&](RowEvent& e) {
        ++expansions;
        if (e.NeedsChildren() && e.GetItem() == top) {
            ++loads;
            // Adding rows from inside the event must work, as the tree is in the middle of
            // expanding this very row.
            add(e.GetItem(), "cy", "reply one");
            add(e.GetItem(), "dee", "reply two");
        }
        e.Skip();
    });
    show(tree);
    tree->FocusItem(top);

    guitest::press(WXK_RIGHT);  // expands
    ASSERT_TRUE(guitest::pump_until([&] { return tree->IsExpanded(top); }));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(tree->GetChildrenCount(top), 2u);

    guitest::press(WXK_RIGHT);  // to the first child
    ASSERT_TRUE(guitest::pump_until([&] { return tree->GetFocusedItem() == tree->GetFirstChild(top); }));
    guitest::press(WXK_DOWN);
    ASSERT_TRUE(guitest::pump_until([&] { return tree->GetFocusedItem() == tree->GetLastChild(top); }));
    EXPECT_EQ(text(tree->GetFocusedItem()), "dee - reply two");
    // Down from the last child leaves the branch and lands on the next top-level row.
    guitest::press(WXK_DOWN);
    ASSERT_TRUE(guitest::pump_until([&] { return tree->GetFocusedItem() == leaf; }));
    EXPECT_FALSE(focused.empty());
    EXPECT_EQ(focused.back(), leaf);

    // Collapse and expand again: nothing is loaded twice.
    tree->FocusItem(top);
    guitest::press(WXK_LEFT);
    ASSERT_TRUE(guitest::pump_until([&] { return !tree->IsExpanded(top); }));
    guitest::press(WXK_RIGHT);
    ASSERT_TRUE(guitest::pump_until([&] { return tree->IsExpanded(top); }));
    // Opening the row again sends the event a second time, but NeedsChildren is now false, so
    // loads stays at 1.
    EXPECT_EQ(expansions, 2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(tree->GetChildrenCount(top), 2u);

    // A row whose load brings nothing becomes a leaf.
    const auto empty = add(tree->GetRootItem(), "cy", "replies were deleted");
    tree->SetItemHasChildren(empty);
    // The handler above adds rows only for top, so this request is answered with nothing.
    tree->Expand(empty);
    // The change into a leaf happens after Expand has returned, hence the wait.
    ASSERT_TRUE(guitest::pump_until([&] { return !tree->ItemHasChildren(empty); }));
    EXPECT_EQ(tree->GetChildrenCount(empty), 0u);
    EXPECT_EQ(accessible_cell_names(tree).back(), "cy - replies were deleted");

    // Left on a child goes to its parent; Enter activates.
    tree->FocusItem(tree->GetFirstChild(top));
    guitest::press(WXK_LEFT);
    ASSERT_TRUE(guitest::pump_until([&] { return tree->GetFocusedItem() == top; }));
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return !activated.empty(); }));
    EXPECT_EQ(activated.back(), top);
}

TEST_F(TreeTest, ManyRowsAtOnceIntoAnEmptyTree) {
    // The tree is shown while still empty, so the rows arrive in a live view.
    show(tree);
    std::vector<platform::ItemData> comments;
    for (int i = 0; i < 2000; ++i)
        comments.push_back(std::make_shared<Comment>(Comment{"user" + std::to_string(i), "text"}));
    // The handles come back in the order of the data, so items[i] is the row of "user" followed by
    // i.
    const auto items = tree->AppendItems(tree->GetRootItem(), comments);
    ASSERT_EQ(items.size(), 2000u);
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem()), 2000u);
    EXPECT_EQ(tree->GetNextSibling(items[0]), items[1]);
    // Rows can get children (lazily too) and the focus as usual.
    tree->SetItemHasChildren(items[5]);
    add(items[7], "reply", "to seven");
    tree->FocusItem(tree->GetFirstChild(items[7]));
    EXPECT_EQ(tree->GetFocusedItem(), tree->GetFirstChild(items[7]));
    // Focusing the reply opened items[7], so user0 to user7 take places 0 to 7 and the reply comes
    // at 8. Row 5 is marked but closed and adds nothing.
    const auto names = accessible_cell_names(tree);
    ASSERT_GE(names.size(), 9u);
    EXPECT_EQ(names[0], "user0 - text");
    EXPECT_EQ(names[8], "reply - to seven");

    // Into a tree that has rows, they are added one by one after the others.
    const auto more = tree->AppendItems(tree->GetRootItem(), {std::make_shared<Comment>(Comment{"late", "x"})});
    EXPECT_EQ(tree->GetLastChild(tree->GetRootItem()), more.at(0));
    EXPECT_EQ(tree->GetItemText(more[0]), "late - x");
}

TEST_F(TreeTest, KeysAndContextMenuCarryTheFocusedItem) {
    const auto a = add(tree->GetRootItem(), "ann", "one");
    const auto b = add(tree->GetRootItem(), "bo", "two");
    std::vector<wxDataViewItem> menus, keyed;
    tree->Bind(platform::EVT_ROW_CONTEXT_MENU, [&](RowEvent& e) { menus.push_back(e.GetItem()); });
    tree->Bind(platform::EVT_ROW_KEY_DOWN, [&](RowEvent& e) {
        // Key events carry letters in upper case, so the 'x' pressed below arrives as 'X'.
        if (e.GetKeyCode() == 'X') {
            keyed.push_back(e.GetItem());  // consumed: the tree does not see it
        } else {
            e.Skip();
        }
    });
    show(tree);
    tree->FocusItem(b);
    guitest::press('x');
    ASSERT_TRUE(guitest::pump_until([&] { return !keyed.empty(); }));
    EXPECT_EQ(keyed.back(), b);
    guitest::press(WXK_UP);
    ASSERT_TRUE(guitest::pump_until([&] { return tree->GetFocusedItem() == a; }));
    guitest::press(WXK_F10, wxMOD_SHIFT);
    ASSERT_TRUE(guitest::pump_until([&] { return !menus.empty(); }));
    // Gives a duplicate menu event the chance to arrive before the exact comparison.
    guitest::pump();
    EXPECT_EQ(menus, std::vector<wxDataViewItem>{a});
}

TEST_F(TreeTest, NamerIsAskedAfreshAndChangesReachTheScreenReader) {
    // The test keeps its own pointer to this comment so that it can edit the data the tree is
    // using.
    auto comment = std::make_shared<Comment>(Comment{"ann", "before"});
    const auto item = tree->AppendItem(tree->GetRootItem(), comment);
    add(tree->GetRootItem(), "bo", "other");
    show(tree);
    tree->FocusItem(item);
    EXPECT_EQ(accessible_cell_names(tree)[0], "ann - before");

    comment->body = "after an edit";
    // The tree cannot notice an edit inside the shared object, so it has to be told to read the
    // row again.
    tree->ItemChanged(item);
    EXPECT_EQ(text(item), "ann - after an edit");
    // The text is current at once, while the accessibility layer may follow only after events have
    // been processed.
    ASSERT_TRUE(guitest::pump_until([&] { return accessible_cell_names(tree)[0] == "ann - after an edit"; }));

    // A new namer (a setting changed) takes effect without rebuilding.
    tree->SetNamer([](const platform::ItemData& d) {
        return "long form of " + std::static_pointer_cast<Comment>(d)->author;
    });
    tree->ItemChanged(item);
    EXPECT_EQ(text(item), "long form of ann");
    ASSERT_TRUE(guitest::pump_until([&] { return accessible_cell_names(tree)[0] == "long form of ann"; }));

    // A namer that fails falls back to the stored text.
    tree->SetNamer([](const platform::ItemData&) -> std::string { throw std::runtime_error("gone"); });
    tree->SetItemText(item, "stored");
    EXPECT_EQ(text(item), "stored");
}

}  // namespace

TEST_F(TreeTest, PlacesFollowInsertsAndDeletesAndAnExpandingRowMayBeDeleted) {
    const auto root = tree->GetRootItem();
    std::vector<wxDataViewItem> rows;
    for (const char* name : {"a", "b", "c", "d"}) rows.push_back(add(root, name, "x"));
    // The order becomes a, b, m, c, d, which moves c to position 3 and d to 4.
    const auto mid = tree->InsertItem(root, 2, std::make_shared<Comment>(Comment{"m", "x"}));
    std::vector<long> places;
    // Walking by siblings and asking each row for its position checks that the two agree. The walk
    // ends at the invalid item after the last row.
    for (auto r = tree->GetFirstChild(root); r.IsOk(); r = tree->GetNextSibling(r)) places.push_back(tree->GetItemPosition(r));
    EXPECT_EQ(places, (std::vector<long>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tree->GetItemPosition(mid), 2);
    EXPECT_EQ(tree->GetItemPosition(rows[3]), 4);
    // Without b the order is a, m, c, d, so the rows behind it each move up by one.
    tree->Delete(rows[1]);
    EXPECT_EQ(tree->GetItemPosition(mid), 1);
    EXPECT_EQ(tree->GetPrevSibling(mid), rows[0]);
    EXPECT_EQ(tree->GetNextSibling(mid), rows[2]);
    EXPECT_EQ(tree->GetItemPosition(rows[3]), 3);

    // A row whose load brought nothing may be gone before the tree turns it
    // into a leaf (the screen was reloaded meanwhile): nothing touches it.
    tree->SetItemHasChildren(rows[2]);
    bool asked = false;
    tree->Bind(platform::EVT_ROW_EXPANDING, [&](RowEvent& e) {
        // No children are added here, which sets up the later change of c into a leaf.
        if (e.NeedsChildren()) asked = true;
    });
    show(tree);
    tree->Expand(rows[2]);
    // No events are pumped in between, so Expand has to send the event before it returns.
    EXPECT_TRUE(asked);
    // The row goes while its change into a leaf may still be waiting, and the pump below then lets
    // that delayed step run. Left are a, m and d, with d at position 2.
    tree->Delete(rows[2]);
    guitest::pump();
    EXPECT_EQ(tree->GetChildrenCount(root), 3u);
    EXPECT_EQ(tree->GetLastChild(root), rows[3]);
    EXPECT_EQ(tree->GetItemPosition(rows[3]), 2);
}
