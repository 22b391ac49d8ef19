// The controls of the open format options of one subreddit, under the names
// the save reads them by, and where the screen goes back to.
#pragma once

#include <wx/weakref.h>
#include <wx/window.h>

#include <string>

#include "core/wxg.h"

class ScreenPanel;
class wxButton;
class wxCheckBox;
class wxTextCtrl;
namespace platform {
class AccessibleList;
}

struct FormatOptionsScreen {
    ScreenPanel* panel = nullptr;
    std::string subject;                              // the subreddit's display name
    wxTextCtrl* pf = nullptr;                         // "Post Name Format."
    wxTextCtrl* cf = nullptr;                         // "Comment Name Format."
    platform::AccessibleList* commentsort = nullptr;  // "Comment sort order."
    wxCheckBox* ast = nullptr;                        // always show sticky posts
    platform::AccessibleList* sorter = nullptr;       // "Default sort mode for submissions."
    platform::AccessibleList* limits = nullptr;       // "Number of posts that should be fetched."
    wxButton* save = nullptr;                         // "Save and close."
    wxButton* reset = nullptr;                        // "Reset settings to default."
    core::SubFormat opened;                           // the values in force when it opened
    wxWeakRef<wxWindow> back_panel;                   // the screen it goes back to
    wxWeakRef<wxWindow> back_focus;                   // and the control that gets the focus there
};
