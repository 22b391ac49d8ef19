// The post list's state on the GUI side, and the way workers reach the
// window. Included by the browse sources only.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <wx/weakref.h>

#include "browse/post_list_logic.h"
#include "browse/source.h"
#include "core/mywin.h"
#include "platform/widgets/accessible_list.h"
#include "text/quick_comments.h"
#include "text/scrolling.h"

namespace browse {

// Hands work to the GUI thread for a window that may be gone by then. Made
// on the GUI thread; workers copy the shared pointer only. The weak
// reference is read, and finally deleted, on the GUI thread alone.
class GuiTarget : public std::enable_shared_from_this<GuiTarget> {
public:
    static std::shared_ptr<GuiTarget> make(Mywin* window);
    // Any thread: runs fn on the GUI thread when the window still exists.
    void post(std::function<void(Mywin&)> fn);

private:
    explicit GuiTarget(Mywin* w) : win_(w) {}
    wxWeakRef<Mywin> win_;
};

}  // namespace browse

struct BrowseScreen {
    wxWeakRef<ScreenPanel> panel;
    wxWeakRef<platform::AccessibleList> list;
    wxWeakRef<platform::AccessibleList> sorts;
    browse::SourcePtr source;
    // The screen to go back to, and the control that had the focus there.
    wxWeakRef<wxWindow> came_from;
    wxWeakRef<wxWindow> came_from_focus;
    // The first load of the screen: when it brings nothing but a failure,
    // the user goes back to where they came from.
    std::int64_t first_load = -1;
    std::int64_t paging_load = -1;  // the running further page, if any
    std::size_t rows_of_load = 0;   // items the current load has inserted
    std::set<std::string> pinned_ids;
    // Votes sent and not answered yet: post id -> direction.
    std::map<std::string, int> pending_votes;
    std::unique_ptr<text::ScrollingMode> scrolling;
    std::unique_ptr<text::QuickComments> quick;
    std::shared_ptr<browse::GuiTarget> target;

    bool alive() const { return panel && list; }
};

namespace browse {

// The focused post-list row's item; null on an action row or with no row.
ItemPtr focused_item(Mywin& w, long* row = nullptr);
// Reports a failure that a worker met (GUI thread).
void report_load_failure(Mywin& w, std::int64_t id, std::exception_ptr error, bool paging);
// Shows the screen the post list was opened from and focuses its control.
void show_came_from(Mywin& w, BrowseScreen& s);
// Rows that arrived for a withdrawn load or a list that is gone, and were
// dropped (a count for tests and diagnostics).
std::size_t dropped_rows();
// Tells the user plainly that a screen is not there yet.
void not_available(const std::string& what);

}  // namespace browse
