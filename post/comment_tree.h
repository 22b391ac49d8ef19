// The post screen's windows and state, shared by the post/ sources and by
// the screens that work on the comment tree.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <wx/timer.h>
#include <wx/weakref.h>

#include "core/mywin.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_tree.h"
#include "post/comment_nav.h"
#include "reddit/objects.h"

namespace reddit {
class Session;
}

// The comment tree control of the post screen.
class Mywin::CommentTree : public platform::AccessibleTree {
public:
    using platform::AccessibleTree::AccessibleTree;
};

namespace post {

// The post screen's panel; its timer (the 100 ms comment poll) goes with it.
class PostPanel : public ScreenPanel {
public:
    explicit PostPanel(wxWindow* parent);
    wxTimer timer;
};

// What a comment worker shares with the screen it works for (any thread).
struct LoadShared {
    std::mutex m;
    std::string me;  // the signed-in user's name, once known
};

}  // namespace post

// The rest of the post screen's state, one per opening.
struct PostScreen {
    wxWeakRef<wxWindow> panel;
    std::shared_ptr<const reddit::Submission> shown;  // the post shown (a crosspost's original on Yes)
    std::string comment_sort = "confidence";
    std::int64_t load_id = -1;
    std::shared_ptr<post::LoadShared> shared = std::make_shared<post::LoadShared>();
    class wxBoxSizer* row = nullptr;
    bool alive() const { return panel.get() != nullptr; }
};

namespace post {

// The comment tree seen through the navigation operations.
class TreeNav : public NavTree {
public:
    TreeNav(Mywin& win, platform::AccessibleTree& tree) : win_(win), tree_(tree) {}
    Node selected() const override;
    Node parent(Node row) const override;
    Node first_child(Node row) const override;
    Node next_sibling(Node row) const override;
    Node prev_sibling(Node row) const override;
    bool has_children(Node row) const override;
    void expand(Node row) override;
    void collapse(Node row) override;
    void select(Node row) override;

private:
    Mywin& win_;
    platform::AccessibleTree& tree_;
};

// The signed-in session; null when none.
std::shared_ptr<reddit::Session> session();

// Shows the screen that the came-from code names (or the nearest one this
// build has), with the focus where it belongs. `closed` is the post that
// was closed, focused on the post list when it is there.
void return_to_came_from(Mywin& w, int actual, const std::shared_ptr<const reddit::Thing>& closed);

}  // namespace post
