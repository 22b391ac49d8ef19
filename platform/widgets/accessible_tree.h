// A tree that screen readers can read, built on the native wxDataViewCtrl with
// a model of our own. The root is hidden: the invalid item (GetRootItem())
// stands for it, and its children are the top-level rows.
//
// The text of a row is asked of the namer afresh each time the control or the
// screen reader wants it, so what is spoken is always the current line; call
// ItemChanged() when a row's line changes so the control repaints and the
// screen reader is told. Without a namer, the text given when the item was
// added is shown.
//
// Lazy children: mark a row with SetItemHasChildren(item) so it shows an
// expander; the first time it is expanded while it holds no children, the
// EVT_ROW_EXPANDING event says NeedsChildren() and the screen adds them then.
//
// Left and Right collapse and expand as on other systems' trees: Right on an
// expanded row goes to its first child, Left on a collapsed row to its parent.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dataview.h>

#include "platform/widgets/item_data.h"
#include "platform/widgets/row_event.h"

namespace platform {

class AccessibleTree : public wxDataViewCtrl {
public:
    using Namer = std::function<std::string(const ItemData&)>;

    // `label` becomes the column title and the accessible name.
    AccessibleTree(wxWindow* parent, const std::string& label, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0);
    ~AccessibleTree() override;

    void SetColumnTitle(const std::string& title);
    void SetAccessibleName(const std::string& name);
    void SetNamer(Namer namer);

    // The hidden root (an invalid item).
    wxDataViewItem GetRootItem() const { return wxDataViewItem(); }

    wxDataViewItem AppendItem(const wxDataViewItem& parent, ItemData data,
                              const std::string& text = {});
    wxDataViewItem PrependItem(const wxDataViewItem& parent, ItemData data,
                               const std::string& text = {});
    // Inserts before child number `pos` of `parent` (clamped to the end).
    wxDataViewItem InsertItem(const wxDataViewItem& parent, size_t pos, ItemData data,
                              const std::string& text = {});
    // Adds many rows under `parent` at once. Into an empty tree (a screen's
    // first load) the native view is rebuilt once instead of row by row,
    // which matters from a few hundred rows on.
    std::vector<wxDataViewItem> AppendItems(const wxDataViewItem& parent, std::vector<ItemData> data);
    void Delete(const wxDataViewItem& item);
    void DeleteChildren(const wxDataViewItem& item);
    void DeleteAllItems();

    // Shows the expander before any child is there.
    void SetItemHasChildren(const wxDataViewItem& item, bool has = true);
    // True when the row has children or is marked as having them.
    bool ItemHasChildren(const wxDataViewItem& item) const;
    size_t GetChildrenCount(const wxDataViewItem& item) const;

    wxDataViewItem GetItemParent(const wxDataViewItem& item) const;
    wxDataViewItem GetFirstChild(const wxDataViewItem& item) const;
    wxDataViewItem GetLastChild(const wxDataViewItem& item) const;
    wxDataViewItem GetNextSibling(const wxDataViewItem& item) const;
    wxDataViewItem GetPrevSibling(const wxDataViewItem& item) const;
    // Position of the item among its parent's children, -1 for an invalid item.
    long GetItemPosition(const wxDataViewItem& item) const;

    void SetItemData(const wxDataViewItem& item, ItemData data);
    ItemData GetItemData(const wxDataViewItem& item) const;
    template <class T>
    std::shared_ptr<T> GetItemDataAs(const wxDataViewItem& item) const {
        return std::static_pointer_cast<T>(GetItemData(item));
    }

    // The row's current line: the namer's answer, else the stored text.
    std::string GetItemText(const wxDataViewItem& item) const;
    void SetItemText(const wxDataViewItem& item, const std::string& text);
    // The row's line changed: repaint it and tell the screen reader.
    void ItemChanged(const wxDataViewItem& item);

    // The row with the keyboard focus (the cursor), invalid when none.
    wxDataViewItem GetFocusedItem() const;
    // Expands the row's ancestors, moves the cursor to it (which selects it)
    // and scrolls it into view.
    void FocusItem(const wxDataViewItem& item);
    void SelectItem(const wxDataViewItem& item) { FocusItem(item); }

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
