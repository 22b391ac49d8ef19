// A single-column list that screen readers can read: each row is exposed with
// its text, and moving in it sends focus events. Built on the native
// wxDataViewCtrl (a GtkTreeView on GTK) over a virtual model, so inserting in
// the middle of a long list stays cheap.
//
// Rows are addressed by index, like a report-style list control. Texts are
// UTF-8. Programmatic changes (InsertItem, Focus, Select...) send no events;
// only what the user does does.
#pragma once

#include <memory>
#include <string>

#include <wx/dataview.h>

#include "platform/widgets/item_data.h"
#include "platform/widgets/row_event.h"

namespace platform {

class AccessibleList : public wxDataViewCtrl {
public:
    // `label` becomes the column title and the accessible name.
    AccessibleList(wxWindow* parent, const std::string& label, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0);
    ~AccessibleList() override;

    // Title of the one column (shown in the header and spoken with the list).
    void SetColumnTitle(const std::string& title);
    std::string GetColumnTitle() const;
    // The name the screen reader announces for the list.
    void SetAccessibleName(const std::string& name);

    // Inserts a row before `index` (clamped to 0..count); returns its index.
    long InsertItem(long index, const std::string& text, ItemData data = {});
    long Append(const std::string& text, ItemData data = {});
    // Returns false when the index is out of range.
    bool SetItemText(long index, const std::string& text);
    std::string GetItemText(long index) const;  // empty when out of range
    bool DeleteItem(long index);
    void DeleteAllItems();
    long GetItemCount() const;

    bool SetItemData(long index, ItemData data);
    ItemData GetItemData(long index) const;  // null when out of range
    template <class T>
    std::shared_ptr<T> GetItemDataAs(long index) const {
        return std::static_pointer_cast<T>(GetItemData(index));
    }

    // The row with the keyboard focus (the cursor), -1 when none.
    long GetFocusedItem() const;
    // Moves the cursor to the row, which selects it and scrolls it into view.
    void Focus(long index);
    // Selects or unselects a row without moving the cursor.
    void Select(long index, bool on = true);
    bool IsSelected(long index) const;
    long GetFirstSelected() const;  // -1 when none
    void EnsureVisible(long index);

    using wxDataViewCtrl::EnsureVisible;
    using wxDataViewCtrl::IsSelected;
    using wxDataViewCtrl::Select;

    // Row <-> item of the underlying control.
    wxDataViewItem ItemAt(long index) const;
    long IndexOf(const wxDataViewItem& item) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
