// The post list of the fake server's front page, from which the post screen
// is opened, and helpers that read the post screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "post/comment_tree.h"
#include "reddit/objects.h"
#include "tests/browse/gui/browse_fixture.h"

// The id of a post, or "" for anything else.
std::string post_id(const core::ThingPtr& p);

class PostGuiTest : public BrowseGuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The front page, loaded; returns the row of the first post whose
    // comments go three levels deep and hold a more-comments node.
    long open_front_page_and_find_deep_post();
    // Enter on a row of the post list; waits until the comments arrived.
    void open_row(long row);
    bool wait_comments(int max_ms = 15000);

    Mywin::CommentTree* tree() const { return win->comments; }
    wxDataViewItem focused_row() const;
    std::string focused_text() const;
    const reddit::Thing* item(const wxDataViewItem& row) const;
    std::vector<std::string> info_rows() const;
    // Presses a key in the comment tree (which gets the keyboard focus).
    void tree_key(int code, int modifiers);

    std::vector<core::ThingPtr> forest;  // the deep post's top-level comments
};
