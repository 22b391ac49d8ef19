// Events of the accessible list and tree: one event class for both, carrying
// the row (a list index or a tree item), and for key-down the key itself.
#pragma once

#include <wx/dataview.h>
#include <wx/event.h>

namespace platform {

class RowEvent : public wxCommandEvent {
public:
    RowEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}

    // Row of a list (-1 when none). For a tree, -1.
    long GetIndex() const { return index_; }
    void SetIndex(long index) { index_ = index; }

    // Row of a tree (invalid when none). For a list, invalid.
    wxDataViewItem GetItem() const { return item_; }
    void SetItem(const wxDataViewItem& item) { item_ = item; }

    // Where a context menu should open, in the control's client coordinates:
    // the clicked point for the mouse, the row's rectangle for the keyboard.
    wxPoint GetPosition() const { return position_; }
    void SetPosition(const wxPoint& p) { position_ = p; }
    bool FromKeyboard() const { return from_keyboard_; }
    void SetFromKeyboard(bool k) { from_keyboard_ = k; }

    // Key-down events: the key as the control received it.
    const wxKeyEvent& GetKeyEvent() const { return key_; }
    int GetKeyCode() const { return key_.GetKeyCode(); }
    int GetModifiers() const { return key_.GetModifiers(); }
    void SetKeyEvent(const wxKeyEvent& k) { key_ = k; }

    // Expanding events of a tree: true exactly once per row, the first time a
    // row marked as having children is expanded while it holds none, so the
    // screen loads its children then and never again.
    bool NeedsChildren() const { return needs_children_; }
    void SetNeedsChildren(bool n) { needs_children_ = n; }

    wxEvent* Clone() const override { return new RowEvent(*this); }

private:
    long index_ = -1;
    wxDataViewItem item_;
    wxPoint position_ = wxDefaultPosition;
    bool from_keyboard_ = false;
    wxKeyEvent key_;
    bool needs_children_ = false;
};

// Enter or a double click on a row.
wxDECLARE_EVENT(EVT_ROW_ACTIVATED, RowEvent);
// The keyboard focus (the cursor the screen reader follows) moved to a row by
// the user; in these single-selection controls the selection moves with it.
wxDECLARE_EVENT(EVT_ROW_FOCUSED, RowEvent);
// The selection changed by the user.
wxDECLARE_EVENT(EVT_ROW_SELECTED, RowEvent);
// A key went down while the control had the focus, before the control acted
// on it. A handler that does not call Skip() consumes the key.
wxDECLARE_EVENT(EVT_ROW_KEY_DOWN, RowEvent);
// The menu key, Shift+F10 or a right click on a row.
wxDECLARE_EVENT(EVT_ROW_CONTEXT_MENU, RowEvent);
// A tree row is about to expand (see RowEvent::NeedsChildren).
wxDECLARE_EVENT(EVT_ROW_EXPANDING, RowEvent);

}  // namespace platform
