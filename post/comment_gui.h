// The comment tree seen by the comment actions: the row a key acts on, rows
// found by the item they hold, an item put into a row, the row above a row,
// and the state of the comment viewer.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include <wx/dataview.h>
#include <wx/weakref.h>

#include "post/comment_actions.h"
#include "post/comment_tree.h"

// The comment viewer's state while it is shown.
struct CommentViewer {
    wxWeakRef<wxWindow> panel;
    std::weak_ptr<PostScreen> screen;           // the post screen it was opened from
    std::shared_ptr<const reddit::Comment> comment;
    wxDataViewItem row;                         // the row it was opened on
    bool saved = false;                         // the comment's saved state as the viewer knows it
    class wxBoxSizer* sizer = nullptr;
    class wxButton* close = nullptr;
};

// The comments deleted on one comment tree: their rows read "Deleted." and
// keep the comment.
struct CommentMarks {
    wxWeakRef<wxWindow> tree;
    std::set<std::string> deleted;  // fullnames
    // Rows whose line an action set itself (an edit's text, a removal's
    // mark), by the fullname of their comment.
    std::map<std::string, std::string> lines;
};

namespace post {

// Takes the post screen down for good: its timer stops, its comment load is
// withdrawn and its panel goes once the next screen shows.
void take_down_post_screen(Mywin& w);

// The Reddit item of a row, kept alive by the row; null for the root.
ItemPtr row_item(const platform::AccessibleTree& tree, const wxDataViewItem& row);
// The selected row when it is a comment row; invalid otherwise (a
// more-comments row, or nothing selected).
wxDataViewItem selected_comment_row(const Mywin& w);
// The row whose item is `item` (the same object); invalid when none.
wxDataViewItem find_row(const platform::AccessibleTree& tree, const reddit::Thing* item);
// Puts another object into a row (a copy with a new vote state, a fresh
// fetch) and has its line read again.
void set_row_item(platform::AccessibleTree& tree, const wxDataViewItem& row, const ItemPtr& item);
// The row shown just above `row`; invalid for the first row.
wxDataViewItem row_above(const platform::AccessibleTree& tree, const wxDataViewItem& row);
// Adds a comment row's replies as its children when it has none yet (what
// its first expansion would do).
void ensure_replies(platform::AccessibleTree& tree, const wxDataViewItem& row);
// The post screen is shown and alive.
bool post_screen_live(const Mywin& w);
// The rows' lines, with rows of comments deleted here reading "Deleted.".
void mark_deleted(Mywin& w, const wxDataViewItem& row, const std::string& fullname);
// The row reads `line` from now on, and keeps its comment.
void set_row_line(Mywin& w, const wxDataViewItem& row, const std::string& fullname, const std::string& line);

}  // namespace post
