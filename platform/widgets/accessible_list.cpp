/*
 * Keeps the rows of a one-column list in a virtual model and turns the native view's events into
 * row events for the program. Inserts and deletes change the row vector first and then notify the
 * model, so the view finds the new state when it looks. They run under a QuietGuard on
 * Impl::quiet, as Focus and Select do, and the selection and cursor handlers send nothing while
 * that counter is non-zero. The destructor sets a closing flag that silences the bound handlers
 * during teardown.
 */
#include "platform/widgets/accessible_list.h"

#include <algorithm>
#include <vector>

#include "platform/widgets/accessible_name.h"
#include "platform/widgets/view_common.h"

namespace platform {

namespace {

struct Row {
    std::string text;
    ItemData data;
};

// Rows live in a vector of plain pointers (owned by the model): inserting in
// the middle of 10,000 rows is one move of 80 KB, even in a build without
// optimisation, and the virtual model gives the native view an O(1)
// row <-> item mapping (an item is its row number plus one).
class ListModel : public wxDataViewVirtualListModel {
public:
    std::vector<Row*> rows;

    ~ListModel() override { clear(); }
    // Frees the rows without telling the view, which suits the destructor only. DeleteAllItems()
    // has its own order of steps for a live control.
    void clear() {
        for (Row* r : rows) delete r;
        rows.clear();
    }

    unsigned int GetColumnCount() const override { return 1; }
    wxString GetColumnType(unsigned int) const override { return "string"; }
    void GetValueByRow(wxVariant& value, unsigned int row, unsigned int) const override {
        value = row < rows.size() ? wxString::FromUTF8(rows[row]->text) : wxString();
    }
    // The view cannot edit rows; SetItemText() is the way to change a text.
    bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }
};

}  // namespace

struct AccessibleList::Impl {
    ListModel* model = nullptr;  // owned by the control (reference counted)
    wxDataViewColumn* column = nullptr;
    int quiet = 0;
    bool closing = false;

    // The check that index-taking methods rely on. With three rows, 0 to 2 pass, while -1 and 3 do
    // not.
    bool valid(long index) const { return index >= 0 && static_cast<size_t>(index) < model->rows.size(); }
};

namespace {

void send_row_event(AccessibleList* list, wxEventType type, long index) {
    RowEvent ev(type, list->GetId());
    ev.SetEventObject(list);
    ev.SetIndex(index);
    // Handlers run before this returns, so the list may have changed by then.
    list->GetEventHandler()->ProcessEvent(ev);
}

}  // namespace

AccessibleList::AccessibleList(wxWindow* parent, const std::string& label, wxWindowID id,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDataViewCtrl(parent, id, pos, size, (style & ~wxDV_MULTIPLE) | wxDV_SINGLE),
      impl_(std::make_shared<Impl>()) {
    impl_->model = new ListModel;
    AssociateModel(impl_->model);
    // The control took its own reference in AssociateModel(). Giving up the one from new leaves
    // the control as owner, and the model goes when the control releases it.
    impl_->model->DecRef();
    impl_->column = AppendTextColumn(wxString::FromUTF8(label), 0, wxDATAVIEW_CELL_INERT,
                                     std::max(GetClientSize().x, 200), wxALIGN_NOT, 0);
    detail::setup_native_view(this);
    set_accessible_name(this, label);

    // The lambdas hold their own shared_ptr to Impl. impl_ is destroyed before the base class
    // destructor runs, yet an event sent from there can still read impl->closing through the copy.
    Bind(wxEVT_SIZE, [this, impl = impl_](wxSizeEvent& e) {
        if (impl->closing) return;  // being destroyed
        const int w = GetClientSize().x;
        // Keeps the column 4 pixels narrower than the client area: 300 gives 296. Widths of 20 or
        // less are ignored.
        if (w > 20 && impl_->column) impl_->column->SetWidth(w - 4);
        e.Skip();
    });
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this, impl = impl_](wxDataViewEvent& e) {
        if (impl->closing) return;  // being destroyed
        send_row_event(this, EVT_ROW_ACTIVATED, IndexOf(e.GetItem()));
    });
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this, impl = impl_](wxDataViewEvent&) {
        if (impl->closing) return;  // being destroyed
        if (impl_->quiet) return;
        send_row_event(this, EVT_ROW_SELECTED, GetFirstSelected());
    });
    // Takes a plain function, so the list travels as the data pointer. This callback does not test
    // closing; disconnect_native() in the destructor has to end it.
    detail::on_native_cursor_changed(this, [](void* data) {
        auto* self = static_cast<AccessibleList*>(data);
        if (self->impl_->quiet) return;
        send_row_event(self, EVT_ROW_FOCUSED, self->GetFocusedItem());
    }, this);
    Bind(wxEVT_KEY_DOWN, [this, impl = impl_](wxKeyEvent& e) {
        if (impl->closing) return;  // being destroyed
        RowEvent ev(EVT_ROW_KEY_DOWN, GetId());
        ev.SetEventObject(this);
        ev.SetIndex(GetFocusedItem());
        ev.SetKeyEvent(e);
        // The screen sees each key first. Only a key it leaves alone can open the context menu or,
        // through Skip(), reach the native view.
        if (GetEventHandler()->ProcessEvent(ev)) return;  // the screen took it
        if (detail::is_context_menu_key(e)) {
            RowEvent menu(EVT_ROW_CONTEXT_MENU, GetId());
            menu.SetEventObject(this);
            const long row = GetFocusedItem();
            menu.SetIndex(row);
            menu.SetFromKeyboard(true);
            if (row >= 0) {
                const wxRect r = GetItemRect(ItemAt(row));
                // Places the menu just below the row: a row at (0, 40) that is 20 high gives (10,
                // 60). An empty rectangle has no usable place, so the corner of the list is used.
                menu.SetPosition(r.IsEmpty() ? wxPoint(0, 0) : wxPoint(r.x + 10, r.y + r.height));
            } else {
                menu.SetPosition(wxPoint(0, 0));
            }
            GetEventHandler()->ProcessEvent(menu);
            return;
        }
        e.Skip();
    });
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this, impl = impl_](wxDataViewEvent& e) {
        if (impl->closing) return;  // being destroyed
        const long row = IndexOf(e.GetItem());
        // Moves the cursor to the clicked row first, so a menu handler that asks for the focused
        // row gets the same one. A click outside the rows gives -1 and leaves the cursor alone.
        if (row >= 0) Focus(row);
        RowEvent menu(EVT_ROW_CONTEXT_MENU, GetId());
        menu.SetEventObject(this);
        menu.SetIndex(row);
        menu.SetPosition(e.GetPosition());
        GetEventHandler()->ProcessEvent(menu);
    });
    // The toolkit's own context-menu event would duplicate ours.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
}

AccessibleList::~AccessibleList() {
    // The base class may still send events while it tears the native view
    // down; the handlers ignore them from here on.
    impl_->closing = true;
    detail::disconnect_native(this);
}

void AccessibleList::SetColumnTitle(const std::string& title) {
    impl_->column->SetTitle(wxString::FromUTF8(title));
    detail::keep_header_out_of_focus(this);
}

std::string AccessibleList::GetColumnTitle() const { return impl_->column->GetTitle().utf8_string(); }

void AccessibleList::SetAccessibleName(const std::string& name) { set_accessible_name(this, name); }

long AccessibleList::InsertItem(long index, const std::string& text, ItemData data) {
    auto& rows = impl_->model->rows;
    // With three rows, 99 becomes 3, which appends, and -5 becomes 0.
    index = std::clamp<long>(index, 0, static_cast<long>(rows.size()));
    auto row = std::make_unique<Row>(Row{text, std::move(data)});
    rows.insert(rows.begin() + index, row.get());
    // Ownership passes to the vector only after the insert has succeeded; had it thrown, the
    // unique_ptr would have freed the row.
    row.release();
    detail::QuietGuard quiet(impl_->quiet);
    impl_->model->RowInserted(static_cast<unsigned>(index));
    return index;
}

long AccessibleList::Append(const std::string& text, ItemData data) {
    auto& rows = impl_->model->rows;
    auto row = std::make_unique<Row>(Row{text, std::move(data)});
    rows.push_back(row.get());
    row.release();
    detail::QuietGuard quiet(impl_->quiet);
    impl_->model->RowAppended();
    return static_cast<long>(rows.size()) - 1;
}

bool AccessibleList::SetItemText(long index, const std::string& text) {
    if (!impl_->valid(index)) return false;
    impl_->model->rows[index]->text = text;
    impl_->model->RowChanged(static_cast<unsigned>(index));
    return true;
}

std::string AccessibleList::GetItemText(long index) const {
    return impl_->valid(index) ? impl_->model->rows[index]->text : std::string();
}

bool AccessibleList::DeleteItem(long index) {
    if (!impl_->valid(index)) return false;
    auto& rows = impl_->model->rows;
    // Keep the row alive until the native view has dropped it.
    std::unique_ptr<Row> gone(rows[index]);
    // Erased before the notice goes out, so the model already has the new row count when the view
    // reacts.
    rows.erase(rows.begin() + index);
    detail::QuietGuard quiet(impl_->quiet);
    impl_->model->RowDeleted(static_cast<unsigned>(index));
    return true;
}

void AccessibleList::DeleteAllItems() {
    detail::QuietGuard quiet(impl_->quiet);
    // The native view forgets the rows before they are freed.
    std::vector<Row*> gone;
    // The vector is empty before Reset(0), while the rows themselves live on in gone until the
    // view has let go of them.
    gone.swap(impl_->model->rows);
    impl_->model->Reset(0);
    for (Row* r : gone) delete r;
}

long AccessibleList::GetItemCount() const { return static_cast<long>(impl_->model->rows.size()); }

bool AccessibleList::SetItemData(long index, ItemData data) {
    if (!impl_->valid(index)) return false;
    impl_->model->rows[index]->data = std::move(data);
    return true;
}

ItemData AccessibleList::GetItemData(long index) const {
    return impl_->valid(index) ? impl_->model->rows[index]->data : ItemData();
}

wxDataViewItem AccessibleList::ItemAt(long index) const {
    return impl_->valid(index) ? impl_->model->GetItem(static_cast<unsigned>(index)) : wxDataViewItem();
}

long AccessibleList::IndexOf(const wxDataViewItem& item) const {
    if (!item.IsOk()) return -1;
    // An item holds just a row number, so one kept across an insert or delete stands for whichever
    // row has that number now.
    const long row = static_cast<long>(impl_->model->GetRow(item));
    return impl_->valid(row) ? row : -1;
}

long AccessibleList::GetFocusedItem() const {
#ifdef __WXGTK__
    const auto path = detail::native_cursor(const_cast<AccessibleList*>(this));
    // Rows of a flat list have paths of one number; a path of another length means there is no
    // cursor row.
    if (path.size() != 1 || !impl_->valid(path[0])) return -1;
    return path[0];
#else
    return IndexOf(GetCurrentItem());
#endif
}

void AccessibleList::Focus(long index) {
    if (!impl_->valid(index)) return;
    detail::QuietGuard quiet(impl_->quiet);
#ifdef __WXGTK__
    const int idx = static_cast<int>(index);
    detail::set_native_cursor(this, &idx, 1);
#else
    SetCurrentItem(ItemAt(index));
#endif
    wxDataViewCtrl::EnsureVisible(ItemAt(index));
}

void AccessibleList::Select(long index, bool on) {
    if (!impl_->valid(index)) return;
    // Keeps the selection handler from reporting this as something the user did.
    detail::QuietGuard quiet(impl_->quiet);
    if (on)
        wxDataViewCtrl::Select(ItemAt(index));
    else
        wxDataViewCtrl::Unselect(ItemAt(index));
}

bool AccessibleList::IsSelected(long index) const {
    return impl_->valid(index) && wxDataViewCtrl::IsSelected(ItemAt(index));
}

long AccessibleList::GetFirstSelected() const {
    wxDataViewItemArray sel;
    GetSelections(sel);
    long best = -1;
    for (const auto& item : sel) {
        const long row = IndexOf(item);
        // Takes the lowest row whatever order the control reports: 7, 2, 5 gives 2. Items that
        // match no row are passed over.
        if (row >= 0 && (best < 0 || row < best)) best = row;
    }
    return best;
}

void AccessibleList::EnsureVisible(long index) {
    if (impl_->valid(index)) wxDataViewCtrl::EnsureVisible(ItemAt(index));
}

}  // namespace platform
