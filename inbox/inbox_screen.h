// The inbox and message screens' windows and state, shared by the inbox/
// sources.
#pragma once

#include <memory>
#include <string>

#include "core/mywin.h"
#include "inbox/inbox_logic.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_tree.h"

namespace reddit {
class Session;
}

// The inbox's message tree. Each row carries its row number.
class Mywin::MessageTree : public platform::AccessibleTree {
public:
    using platform::AccessibleTree::AccessibleTree;
};

struct InboxState {
    // The category key of the rows shown: the tree's name.
    std::string tree_name = "unread";
    // The item asked about while the delete confirmation is up.
    core::ThingPtr app_post;
    // The message screen was opened from the tree (not by stepping through
    // a conversation).
    bool from_tree = false;
};

namespace inbox {

InboxState& state(Mywin& w);
// The signed-in session; throws std::runtime_error when there is none.
std::shared_ptr<reddit::Session> session();
// The row map in g.messagedata, made when missing.
RowMap& row_map();
// The row number a tree row carries; -1 for none.
int row_number(Mywin::MessageTree* tree, const wxDataViewItem& item);
// Adds built rows under the tree's root, below the rows already there.
void add_rows(Mywin::MessageTree* tree, const std::vector<Row>& rows);
// The fetched page of a category: every item of the listing, subjects
// rewritten. `after` empty: the first page.
std::vector<ThingPtr> fetch_page(const std::string& key, const std::string& after);
// One private message by id, as the service's message lookup gives it (the
// conversation's first message carries the later ones as replies).
ThingPtr message_by_id(const std::string& id);

}  // namespace inbox
