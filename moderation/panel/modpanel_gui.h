// What the moderation panel's source files share: the panel's state beside
// the main window's members, and small helpers for its lists and screens.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mywin.h"
#include "moderation/panel/modpanel_requests.h"
#include "reddit/objects.h"

class wxTextCtrl;

namespace platform {
class AccessibleList;
}

// The moderation record the report and ban screens act on.
struct ModInfo {
    core::ThingPtr item;        // the post, comment or ban record
    core::ThingPtr submission;  // its post; none for a ban without one
    std::string subreddit;      // the item's subreddit
};

struct ModPanelState {
    std::string sub;             // the panel's subreddit (display name)
    std::string settings;        // the settings record as last read or changed
    // The open detail screen (conversation, report or ban), at most one.
    ScreenPanel* cpanel = nullptr;
    wxTextCtrl* text = nullptr;
    platform::AccessibleList* modlist = nullptr;
    long ind = -1;               // the row whose conversation is open
    core::ThingPtr ban;          // the ban record of the open ban screen
    std::optional<ModInfo> modinfo;  // cleared at every opening of a detail screen
};

namespace modpanel {

inline const char* const kHelp =
    "There are no special keystrokes for this screen, only the standard arrow keys and tab key.";

SessionPtr session();
ModPanelState& state(Mywin& w);
// The element behind a row; null for a row that stands for none.
core::ThingPtr element(long row);
// The category whose row has the focus in the category list.
std::string focused_category(Mywin& w);
// The item list's name (the category last loaded).
std::string list_name(Mywin& w);
void focus_row(platform::AccessibleList* list, long row);
ScreenPanel* make_panel(Mywin& w, const std::string& help);

}  // namespace modpanel
