// TreeA11y: the names of the comment tree's rows for the screen reader. On
// GTK the accessible tree asks its namer for a row's text each time it is
// read; TreeA11y installs that namer, which names each row from its own item
// (the comment line, or the long form when g.crawview is on, read at every
// request).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/widgets/item_data.h"

namespace platform {
class AccessibleTree;
}
namespace reddit {
class Thing;
}

namespace text {

class TreeA11y {
public:
    // Installs the namer on the tree. The tree's rows carry their Reddit
    // item (a comment or a more-comments node) as made by row_data().
    explicit TreeA11y(platform::AccessibleTree* tree);

    // The name request: childId 0 is the tree itself (its accessible name);
    // any other the row with the keyboard focus. The flag is false when no
    // name can be formed (no focused row, an item that is not a comment).
    std::pair<bool, std::string> GetName(int childId) const;

    // The item data of a comment-tree row, and the item back from it.
    static platform::ItemData row_data(const std::shared_ptr<const reddit::Thing>& item);
    static const reddit::Thing* row_item(const platform::ItemData& data);

    platform::AccessibleTree* tree;
};

}  // namespace text
