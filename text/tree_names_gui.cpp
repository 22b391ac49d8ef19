#include "text/tree_names_gui.h"

#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_tree.h"
#include "reddit/objects.h"
#include "text/tree_names.h"

namespace text {

TreeA11y::TreeA11y(platform::AccessibleTree* t) : tree(t) {
    if (!tree) return;
    // Each row is named from its own item; the setting is read at every
    // request, so switching it takes effect at the next announcement.
    tree->SetNamer([](const platform::ItemData& data) {
        const reddit::Thing* item = row_item(data);
        return item ? comment_row_name(*item) : std::string();
    });
}

std::pair<bool, std::string> TreeA11y::GetName(int childId) const {
    if (!tree) return {false, {}};
    if (childId == 0) return {true, platform::get_accessible_name(tree)};
    wxDataViewItem focused = tree->GetFocusedItem();
    if (!focused.IsOk()) return {false, {}};
    const reddit::Thing* item = row_item(tree->GetItemData(focused));
    if (!item) return {false, {}};
    std::string name = comment_row_name(*item);
    if (name.empty()) return {false, {}};
    return {true, name};
}

platform::ItemData TreeA11y::row_data(const std::shared_ptr<const reddit::Thing>& item) {
    return std::const_pointer_cast<reddit::Thing>(item);
}

const reddit::Thing* TreeA11y::row_item(const platform::ItemData& data) {
    return static_cast<const reddit::Thing*>(data.get());
}

}  // namespace text
