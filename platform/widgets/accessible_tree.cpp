/*
 * Shows a tree of Nodes in a wxDataViewCtrl, with the Node pointers serving as item ids. Methods
 * that add or remove rows edit the nodes, keep each child's index in step, and notify the model
 * under a QuietGuard, so the selection and cursor handlers stay silent. A row can be marked as
 * having children before it has them: a placeholder makes the expander appear, and expanding the
 * row removes it and asks the program for the real children. An item is valid only while its node
 * exists.
 */
#include "platform/widgets/accessible_tree.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/widgets/accessible_name.h"
#include "platform/widgets/view_common.h"

namespace platform {

namespace {

// One row. A node owns its children, so destroying it frees the whole branch; parent is a plain
// back pointer, null for the root.
struct Node {
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    ItemData data;
    std::string text;
    // Set by SetItemHasChildren(), and cleared again when an expansion brings no children.
    bool has_children_flag = false;
    // Set once the program has been asked for children, so later expansions do not ask again.
    // SetItemHasChildren(true) on a row without children resets it.
    bool children_requested = false;
    // An empty child shown under a row marked as having children while it has
    // none, so the native view draws an expander; never seen through the API.
    std::unique_ptr<Node> placeholder;
    bool is_placeholder = false;
    // The node's place among its parent's children, kept by every change of
    // that list, so paths and siblings are found without scanning siblings.
    std::size_t index = 0;
    // Made when a handler must learn whether the node still exists after
    // code that may delete rows ran: it expires with the node.
    std::shared_ptr<char> alive;

    // A placeholder is not in its parent's children, so its index of 0 means nothing and it gets
    // -1, as the root does.
    long position() const { return parent && !is_placeholder ? static_cast<long>(index) : -1; }
    std::weak_ptr<char> watch() {
        // The node keeps the only strong reference and hands out weak ones, which is why they
        // expire when it is destroyed.
        if (!alive) alive = std::make_shared<char>(0);
        return alive;
    }
};

// Renumbers the children of `p` from `from` on, after an insert or erase there.
void renumber(Node* p, std::size_t from) {
    // After an insert at 2 among five children, numbers 2 to 5 are written again while 0 and 1
    // stand. An append touches only the last one.
    for (std::size_t i = from; i < p->children.size(); ++i) p->children[i]->index = i;
}

// The native view's window onto the nodes. The invisible root is represented by the invalid item
// in both directions, so a call with no item works on the top level.
class TreeModel : public wxDataViewModel {
public:
    Node root;
    AccessibleTree::Namer namer;

    Node* node(const wxDataViewItem& item) const {
        return item.IsOk() ? static_cast<Node*>(item.GetID()) : const_cast<Node*>(&root);
    }
    wxDataViewItem item(const Node* n) const {
        return n == &root || !n ? wxDataViewItem() : wxDataViewItem(const_cast<Node*>(n));
    }

    std::string text_of(const Node* n) const {
        // Tested before the namer, which would otherwise be handed a placeholder's null data.
        if (n->is_placeholder) return {};
        if (namer) {
            // The native view asks for texts while it draws, so an exception from the namer is
            // stopped here.
            try {
                return namer(n->data);
            } catch (...) {
                // A line that cannot be formed falls back to the stored text.
            }
        }
        return n->text;
    }

    unsigned int GetColumnCount() const override { return 1; }
    wxString GetColumnType(unsigned int) const override { return "string"; }
    void GetValue(wxVariant& value, const wxDataViewItem& it, unsigned int) const override {
        value = it.IsOk() ? wxString::FromUTF8(text_of(node(it))) : wxString();
    }
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned int) override { return false; }
    wxDataViewItem GetParent(const wxDataViewItem& it) const override {
        if (!it.IsOk()) return wxDataViewItem();
        // For a top-level row the parent is the root, which item() turns into the invalid item.
        return item(node(it)->parent);
    }
    // Every row is a container for the native view, which must know it when
    // the row is added (a row cannot turn into one later). The expander shows
    // only when a row has children, so leaves look like leaves.
    bool IsContainer(const wxDataViewItem&) const override { return true; }
    unsigned int GetChildren(const wxDataViewItem& it, wxDataViewItemArray& out) const override {
        const Node* n = node(it);
        // The placeholder is reported only while there are no real children. The count returned
        // has to match the items added to out.
        if (n->children.empty() && n->placeholder) {
            out.Add(item(n->placeholder.get()));
            return 1;
        }
        for (const auto& c : n->children) out.Add(item(c.get()));
        return static_cast<unsigned int>(n->children.size());
    }
};

}  // namespace

struct AccessibleTree::Impl {
    TreeModel* model = nullptr;  // owned by the control (reference counted)
    wxDataViewColumn* column = nullptr;
    // Non-zero while the program itself changes the tree. The selection and cursor handlers test
    // it; the expanding handler does not, so EVT_ROW_EXPANDING is not held back.
    int quiet = 0;
    bool closing = false;

    // Climbs to the root collecting positions, then reverses them: the third child of the first
    // top-level row gives {0, 2}. The root has no parent and gives an empty path.
    std::vector<int> path_of(const Node* n) const {
        std::vector<int> path;
        for (; n && n->parent; n = n->parent) path.push_back(static_cast<int>(n->position()));
        std::reverse(path.begin(), path.end());
        return path;
    }
    void add_placeholder(AccessibleTree* tree, Node* n) {
        // Does nothing for a row that has a placeholder or real children, nor for the root, which
        // has no row to carry an expander.
        if (n->placeholder || !n->children.empty() || n == &model->root) return;
        n->placeholder = std::make_unique<Node>();
        n->placeholder->parent = n;
        n->placeholder->is_placeholder = true;
        // The placeholder is already attached here, so GetChildren() reports it if the view asks
        // during the notice.
        model->ItemAdded(model->item(n), model->item(n->placeholder.get()));
        const auto path = path_of(n);
        detail::native_has_child_toggled(tree, path.data(), static_cast<int>(path.size()));
    }
    void remove_placeholder(Node* n) {
        if (!n->placeholder) return;
        // Detached from the node first, so GetChildren() no longer lists it, but kept alive until
        // the view has been told.
        std::unique_ptr<Node> gone = std::move(n->placeholder);
        model->ItemDeleted(model->item(n), model->item(gone.get()));
    }
    // The reverse of path_of(). A path to a placeholder finds no entry in children and gives null,
    // as does an empty path.
    Node* node_at(const std::vector<int>& path) const {
        Node* n = &model->root;
        for (int i : path) {
            if (i < 0 || static_cast<size_t>(i) >= n->children.size()) return nullptr;
            n = n->children[i].get();
        }
        return n == &model->root ? nullptr : n;
    }
};

namespace {

void send_item_event(AccessibleTree* tree, wxEventType type, const wxDataViewItem& item) {
    RowEvent ev(type, tree->GetId());
    ev.SetEventObject(tree);
    ev.SetItem(item);
    tree->GetEventHandler()->ProcessEvent(ev);
}

}  // namespace

AccessibleTree::AccessibleTree(wxWindow* parent, const std::string& label, wxWindowID id,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDataViewCtrl(parent, id, pos, size, (style & ~wxDV_MULTIPLE) | wxDV_SINGLE),
      impl_(std::make_shared<Impl>()) {
    impl_->model = new TreeModel;
    AssociateModel(impl_->model);
    // Drops the reference from new; the control holds its own and so decides how long the model
    // lives.
    impl_->model->DecRef();
    impl_->column = AppendTextColumn(wxString::FromUTF8(label), 0, wxDATAVIEW_CELL_INERT,
                                     std::max(GetClientSize().x, 200), wxALIGN_NOT, 0);
    SetExpanderColumn(impl_->column);
    detail::setup_native_view(this);
    set_accessible_name(this, label);

    // Each lambda keeps its own reference to Impl, so closing can still be read when the base
    // class sends events after impl_ is gone.
    Bind(wxEVT_SIZE, [this, impl = impl_](wxSizeEvent& e) {
        if (impl->closing) return;  // being destroyed
        const int w = GetClientSize().x;
        if (w > 20 && impl_->column) impl_->column->SetWidth(w - 4);
        e.Skip();
    });
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this, impl = impl_](wxDataViewEvent& e) {
        if (impl->closing) return;  // being destroyed
        send_item_event(this, EVT_ROW_ACTIVATED, e.GetItem());
    });
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this, impl = impl_](wxDataViewEvent&) {
        if (impl->closing) return;  // being destroyed
        if (impl_->quiet) return;
        send_item_event(this, EVT_ROW_SELECTED, GetSelection());
    });
    Bind(wxEVT_DATAVIEW_ITEM_EXPANDING, [this, impl = impl_](wxDataViewEvent& e) {
        if (impl->closing) return;  // being destroyed
        Node* n = impl_->model->node(e.GetItem());
        RowEvent ev(EVT_ROW_EXPANDING, GetId());
        ev.SetEventObject(this);
        ev.SetItem(e.GetItem());
        // Children are asked for only when the row is marked, has none, and was not asked before.
        // Other expansions still send the event, without the needs-children mark.
        const bool needs = e.GetItem().IsOk() && n->has_children_flag && n->children.empty() &&
                           !n->children_requested;
        // A handler may delete rows, this one too: its watch tells.
        const std::weak_ptr<char> alive = needs ? n->watch() : std::weak_ptr<char>();
        if (needs) {
            // The children the screen adds now take the placeholder's place;
            // the native view builds the branch from them once this returns.
            n->children_requested = true;
            // The guard ends with this block, before the program's handler runs, so that handler
            // does not start out silenced.
            detail::QuietGuard quiet(impl_->quiet);
            impl_->remove_placeholder(n);
            ev.SetNeedsChildren(true);
        }
        GetEventHandler()->ProcessEvent(ev);
        // The watch must be tested before n is read, because n dangles if the handler deleted the
        // row.
        if (needs && !alive.expired() && n->children.empty()) {
            // Nothing came: the row is a leaf after all.
            n->has_children_flag = false;
            const wxDataViewItem item = e.GetItem();
            // Runs after the current event has finished, when the view is no longer in the middle
            // of expanding. By then the row may be gone or may have gained children, so both are
            // checked again.
            CallAfter([this, item, alive] {
                if (alive.expired()) return;
                Node* node = impl_->model->node(item);
                if (!node->children.empty()) return;
                const auto path = impl_->path_of(node);
                detail::native_has_child_toggled(this, path.data(), static_cast<int>(path.size()));
            });
        }
        e.Skip();
    });
    // The callback does not test closing; it relies on disconnect_native() in the destructor,
    // after which it must not be called with this tree.
    detail::on_native_cursor_changed(this, [](void* data) {
        auto* self = static_cast<AccessibleTree*>(data);
        if (self->impl_->quiet) return;
        send_item_event(self, EVT_ROW_FOCUSED, self->GetFocusedItem());
    }, this);
    Bind(wxEVT_KEY_DOWN, [this, impl = impl_](wxKeyEvent& e) {
        if (impl->closing) return;  // being destroyed
        const wxDataViewItem focused = GetFocusedItem();
        RowEvent ev(EVT_ROW_KEY_DOWN, GetId());
        ev.SetEventObject(this);
        ev.SetItem(focused);
        ev.SetKeyEvent(e);
        // The program gets each key first. The context-menu key and the arrows are handled here
        // only if it declines them.
        if (GetEventHandler()->ProcessEvent(ev)) return;  // the screen took it
        if (detail::is_context_menu_key(e)) {
            RowEvent menu(EVT_ROW_CONTEXT_MENU, GetId());
            menu.SetEventObject(this);
            menu.SetItem(focused);
            menu.SetFromKeyboard(true);
            wxPoint at(0, 0);
            if (focused.IsOk()) {
                const wxRect r = GetItemRect(focused);
                if (!r.IsEmpty()) at = wxPoint(r.x + 10, r.y + r.height);
            }
            menu.SetPosition(at);
            GetEventHandler()->ProcessEvent(menu);
            return;
        }
        // Only plain Left and Right are handled here; with Alt, Ctrl or Shift held they go on to
        // the native view.
        const int mods = e.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT);
        if (mods == 0 && focused.IsOk() &&
            (e.GetKeyCode() == WXK_RIGHT || e.GetKeyCode() == WXK_LEFT)) {
            if (e.GetKeyCode() == WXK_RIGHT) {
                // Right opens a closed branch; on an open one it moves to the first child. A leaf
                // stays as it is.
                if (ItemHasChildren(focused)) {
                    if (!IsExpanded(focused)) {
                        Expand(focused);
                    } else if (const wxDataViewItem child = GetFirstChild(focused); child.IsOk()) {
                        const auto path = impl_->path_of(impl_->model->node(child));
                        // No QuietGuard here, unlike in FocusItem(): this is the user moving, so
                        // the cursor callback may send EVT_ROW_FOCUSED.
                        detail::set_native_cursor(this, path.data(), static_cast<int>(path.size()));
                    }
                }
            } else {
                // Left closes an open branch, otherwise it moves to the parent. A closed top-level
                // row has no parent item, so nothing happens.
                if (ItemHasChildren(focused) && IsExpanded(focused)) {
                    Collapse(focused);
                } else if (const wxDataViewItem parent = GetItemParent(focused); parent.IsOk()) {
                    const auto path = impl_->path_of(impl_->model->node(parent));
                    detail::set_native_cursor(this, path.data(), static_cast<int>(path.size()));
                }
            }
            // Returning without Skip() keeps the native view from acting on the same arrow key.
            return;
        }
        e.Skip();
    });
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this, impl = impl_](wxDataViewEvent& e) {
        if (impl->closing) return;  // being destroyed
        // The clicked row becomes the focused one before the menu event goes out, so handlers that
        // look at the focus act on that row.
        if (e.GetItem().IsOk()) FocusItem(e.GetItem());
        RowEvent menu(EVT_ROW_CONTEXT_MENU, GetId());
        menu.SetEventObject(this);
        menu.SetItem(e.GetItem());
        menu.SetPosition(e.GetPosition());
        GetEventHandler()->ProcessEvent(menu);
    });
    // Swallows the toolkit's own context-menu event, which would otherwise come on top of
    // EVT_ROW_CONTEXT_MENU.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
}

AccessibleTree::~AccessibleTree() {
    // The base class may still send events while it tears the native view
    // down; the handlers ignore them from here on.
    impl_->closing = true;
    detail::disconnect_native(this);
}

void AccessibleTree::SetColumnTitle(const std::string& title) {
    impl_->column->SetTitle(wxString::FromUTF8(title));
    detail::keep_header_out_of_focus(this);
}

void AccessibleTree::SetAccessibleName(const std::string& name) { set_accessible_name(this, name); }

void AccessibleTree::SetNamer(Namer namer) {
    impl_->model->namer = std::move(namer);
    // Texts are worked out when the view asks for them, so a redraw is enough to show the new
    // namer's lines.
    Refresh();
}

wxDataViewItem AccessibleTree::AppendItem(const wxDataViewItem& parent, ItemData data,
                                          const std::string& text) {
    // The largest size_t, which InsertItem() cuts down to the number of children, so the row goes
    // last.
    return InsertItem(parent, static_cast<size_t>(-1), std::move(data), text);
}

wxDataViewItem AccessibleTree::PrependItem(const wxDataViewItem& parent, ItemData data,
                                           const std::string& text) {
    return InsertItem(parent, 0, std::move(data), text);
}

wxDataViewItem AccessibleTree::InsertItem(const wxDataViewItem& parent, size_t pos, ItemData data,
                                          const std::string& text) {
    TreeModel& m = *impl_->model;
    Node* p = m.node(parent);
    // Read before anything changes. A row with a placeholder already shows an expander and needs
    // no further notice; a true leaf does.
    const bool was_leaf = p != &m.root && !p->placeholder && p->children.empty();
    auto n = std::make_unique<Node>();
    n->parent = p;
    n->data = std::move(data);
    n->text = text;
    Node* raw = n.get();
    pos = std::min(pos, p->children.size());
    detail::QuietGuard quiet(impl_->quiet);
    // The placeholder has to leave the view before a real child arrives, because GetChildren()
    // stops listing it as soon as there is one.
    impl_->remove_placeholder(p);
    p->children.insert(p->children.begin() + static_cast<long>(pos), std::move(n));
    // Done before ItemAdded() so that positions and paths are right if they are needed during the
    // notice.
    renumber(p, pos);
    m.ItemAdded(parent, m.item(raw));
    if (was_leaf) {
        const auto path = impl_->path_of(p);
        detail::native_has_child_toggled(this, path.data(), static_cast<int>(path.size()));
    }
    return m.item(raw);
}

std::vector<wxDataViewItem> AccessibleTree::AppendItems(const wxDataViewItem& parent,
                                                        std::vector<ItemData> data) {
    std::vector<wxDataViewItem> added;
    added.reserve(data.size());
    TreeModel& m = *impl_->model;
    // The bulk path serves only an empty tree at top level: it fills the root and sends one
    // Cleared() in place of a notice for each row. Elsewhere the rows go in one by one.
    if (parent.IsOk() || !m.root.children.empty()) {
        for (auto& d : data) added.push_back(AppendItem(parent, std::move(d)));
        return added;
    }
    for (auto& d : data) {
        auto n = std::make_unique<Node>();
        n->parent = &m.root;
        n->index = m.root.children.size();
        n->data = std::move(d);
        // The item is made before the move. Moving the unique_ptr does not move the node, so the
        // pointer in it stays valid.
        added.push_back(m.item(n.get()));
        m.root.children.push_back(std::move(n));
    }
    detail::QuietGuard quiet(impl_->quiet);
    m.Cleared();
    return added;
}

void AccessibleTree::Delete(const wxDataViewItem& item) {
    if (!item.IsOk()) return;
    TreeModel& m = *impl_->model;
    Node* n = m.node(item);
    Node* p = n->parent;
    const long pos = n->position();
    // Refuses a placeholder, whose position is -1, and a node that is not where its index says.
    if (pos < 0 || p->children[static_cast<std::size_t>(pos)].get() != n) return;
    // Keep the node alive until the native view has dropped it.
    std::unique_ptr<Node> gone = std::move(p->children[pos]);
    // Only the emptied slot is erased; the node itself has moved to gone.
    p->children.erase(p->children.begin() + pos);
    renumber(p, static_cast<std::size_t>(pos));
    detail::QuietGuard quiet(impl_->quiet);
    m.ItemDeleted(m.item(p), item);
    if (p != &m.root && p->children.empty()) {
        // A marked row that was given children early and never asked for them gets its placeholder
        // back when the last one goes, so it can still be expanded. Otherwise the view is told
        // that the row is now a leaf.
        if (p->has_children_flag && !p->children_requested) {
            impl_->add_placeholder(this, p);
        } else {
            const auto path = impl_->path_of(p);
            detail::native_has_child_toggled(this, path.data(), static_cast<int>(path.size()));
        }
    }
}

void AccessibleTree::DeleteChildren(const wxDataViewItem& item) {
    // An invalid item means the root, so this can also empty the tree. Rows are taken from the
    // back, which leaves no siblings to renumber.
    Node* n = impl_->model->node(item);
    while (!n->children.empty()) Delete(impl_->model->item(n->children.back().get()));
}

void AccessibleTree::DeleteAllItems() {
    detail::QuietGuard quiet(impl_->quiet);
    // The nodes outlive Cleared(): the view sees an empty root first, and gone frees them when the
    // method ends.
    auto gone = std::move(impl_->model->root.children);
    impl_->model->root.children.clear();
    impl_->model->Cleared();
}

void AccessibleTree::SetItemHasChildren(const wxDataViewItem& item, bool has) {
    if (!item.IsOk()) return;
    Node* n = impl_->model->node(item);
    n->has_children_flag = has;
    detail::QuietGuard quiet(impl_->quiet);
    if (has && n->children.empty()) {
        // Lets the next expansion ask the program for children again.
        n->children_requested = false;
        impl_->add_placeholder(this, n);
    } else if (!has && n->placeholder) {
        // Reached only without real children. A row that has some keeps them and its expander, and
        // loses just the mark.
        impl_->remove_placeholder(n);
        const auto path = impl_->path_of(n);
        detail::native_has_child_toggled(this, path.data(), static_cast<int>(path.size()));
    }
}

bool AccessibleTree::ItemHasChildren(const wxDataViewItem& item) const {
    if (!item.IsOk()) return !impl_->model->root.children.empty();
    const Node* n = impl_->model->node(item);
    // True for a marked row even before its children exist, which is what lets the Right key
    // expand it and so request them.
    return n->has_children_flag || !n->children.empty();
}

size_t AccessibleTree::GetChildrenCount(const wxDataViewItem& item) const {
    return impl_->model->node(item)->children.size();
}

wxDataViewItem AccessibleTree::GetItemParent(const wxDataViewItem& item) const {
    return impl_->model->GetParent(item);
}

wxDataViewItem AccessibleTree::GetFirstChild(const wxDataViewItem& item) const {
    // With an invalid item this is the root, so the first top-level row comes back.
    const Node* n = impl_->model->node(item);
    return n->children.empty() ? wxDataViewItem() : impl_->model->item(n->children.front().get());
}

wxDataViewItem AccessibleTree::GetLastChild(const wxDataViewItem& item) const {
    const Node* n = impl_->model->node(item);
    return n->children.empty() ? wxDataViewItem() : impl_->model->item(n->children.back().get());
}

wxDataViewItem AccessibleTree::GetNextSibling(const wxDataViewItem& item) const {
    if (!item.IsOk()) return wxDataViewItem();
    const Node* n = impl_->model->node(item);
    const long pos = n->position();
    // With three siblings, position 2 gives 3 >= 3 and no item. A position of -1 is tested first,
    // since the root has no parent to look into.
    if (pos < 0 || static_cast<size_t>(pos + 1) >= n->parent->children.size()) return wxDataViewItem();
    return impl_->model->item(n->parent->children[pos + 1].get());
}

wxDataViewItem AccessibleTree::GetPrevSibling(const wxDataViewItem& item) const {
    if (!item.IsOk()) return wxDataViewItem();
    const Node* n = impl_->model->node(item);
    const long pos = n->position();
    // Covers both the first child at 0 and a node without a position at -1.
    if (pos <= 0) return wxDataViewItem();
    return impl_->model->item(n->parent->children[pos - 1].get());
}

long AccessibleTree::GetItemPosition(const wxDataViewItem& item) const {
    return item.IsOk() ? impl_->model->node(item)->position() : -1;
}

void AccessibleTree::SetItemData(const wxDataViewItem& item, ItemData data) {
    // The view is not told. When the namer builds its line from the data, call ItemChanged()
    // afterwards.
    if (item.IsOk()) impl_->model->node(item)->data = std::move(data);
}

ItemData AccessibleTree::GetItemData(const wxDataViewItem& item) const {
    return item.IsOk() ? impl_->model->node(item)->data : ItemData();
}

std::string AccessibleTree::GetItemText(const wxDataViewItem& item) const {
    // Calls the namer afresh each time, so the answer follows the current data.
    return item.IsOk() ? impl_->model->text_of(impl_->model->node(item)) : std::string();
}

void AccessibleTree::SetItemText(const wxDataViewItem& item, const std::string& text) {
    if (!item.IsOk()) return;
    // While a namer is set, this text shows only when the namer throws.
    impl_->model->node(item)->text = text;
    ItemChanged(item);
}

void AccessibleTree::ItemChanged(const wxDataViewItem& item) {
    if (item.IsOk()) impl_->model->ItemChanged(item);
}

wxDataViewItem AccessibleTree::GetFocusedItem() const {
#ifdef __WXGTK__
    const auto path = detail::native_cursor(const_cast<AccessibleTree*>(this));
    if (path.empty()) return wxDataViewItem();
    // A cursor on a placeholder gives a null node and so an invalid item, which keeps placeholders
    // away from callers.
    return impl_->model->item(impl_->node_at(path));
#else
    return GetCurrentItem();
#endif
}

void AccessibleTree::FocusItem(const wxDataViewItem& item) {
    if (!item.IsOk()) return;
    detail::QuietGuard quiet(impl_->quiet);
    // Must come before the cursor is set, as a row inside a closed branch is not there for the
    // native cursor to land on.
    ExpandAncestors(item);
#ifdef __WXGTK__
    const auto path = impl_->path_of(impl_->model->node(item));
    detail::set_native_cursor(this, path.data(), static_cast<int>(path.size()));
#else
    SetCurrentItem(item);
#endif
    EnsureVisible(item);
}

}  // namespace platform
