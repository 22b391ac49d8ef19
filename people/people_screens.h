// What the people screens keep besides the main window's members, and the
// pieces they share: the panel and list builders and the way to the GUI
// thread for worker results.
#pragma once

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mywin.h"
#include "people/people_logic.h"
#include "platform/widgets/accessible_list.h"

struct PeopleState {
    people::Tickets tickets;
    // The ticket of the subreddit result list and of the redditor list now
    // shown; 0 when none is. A worker's rows carry the ticket of the list
    // they were started for.
    std::uint64_t subs_ticket = 0;
    std::uint64_t users_ticket = 0;

    // ---- the redditor list
    std::vector<people::PersonItem> choices;  // row k shows choices[k]; "Back." after them
    int kl = 0;                               // 0 back to the lookup screen, 1 to the subreddit list
    // A lookup screen that waited in the generic slot when a redditor list
    // took it over (the moderators of a lookup result): given back on "Back.".
    wxWeakRef<wxWindow> saved_panel;
    platform::AccessibleList* saved_rlist = nullptr;

    // ---- the redditor profile
    std::shared_ptr<const reddit::Redditor> user;
    std::string user_name;
    int rnum = 2;
    wxWeakRef<wxTextCtrl> profile_text;
    wxWeakRef<wxButton> friendbutton;
    wxWeakRef<wxButton> trustbutton;
    wxWeakRef<wxButton> blockbutton;

    // ---- the own profile
    std::shared_ptr<const reddit::Redditor> me;

    // ---- the friends list and the history
    std::vector<std::string> friends2;
    std::vector<core::ViewedPost> entries;  // the history screen's copy of g.viewed
};

namespace people {

PeopleState& state(Mywin& w);
// The signed-in session; throws std::runtime_error when there is none.
SessionPtr session();

// A screen's panel: white, every key to the window, its help for F1.
ScreenPanel* make_panel(Mywin& w, const std::string& help);
// A caption and a one-column list in one horizontal row (label first), the
// row in a vertical box that becomes the panel's sizer.
platform::AccessibleList* caption_and_list(ScreenPanel* panel, const std::string& caption,
                                           const std::string& column, const std::string& name);
// Escape (when given), Ctrl+H and F1.
void give_keys(Mywin& w, ScreenPanel* panel, std::function<void()> escape, bool ctrl_h = true);
// Focuses and selects a row.
void focus_row(platform::AccessibleList* list, long row);
// Clears `slot` when the panel it names is destroyed.
template <class T>
void clear_on_destroy(wxWindow* panel, T*& slot, T* value) {
    panel->Bind(wxEVT_DESTROY, [panel, &slot, value](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == panel && slot == value) slot = nullptr;
        e.Skip();
    });
}
// The subreddit and redditor lookup screens: a caption and list of `rows`
// named `name`, Enter on a row calls `activate` with its index, Escape goes
// home; `keep` records the new panel and list before the screen shows.
void show_lookup_screen(Mywin& w, const std::string& help, const std::string& name,
                        const std::vector<std::string>& rows, std::function<void(long)> activate,
                        const std::function<void(ScreenPanel*, platform::AccessibleList*)>& keep);
// Shows a screen and puts the focus on one of its controls; false when the
// screen is gone.
bool show_screen(Mywin& w, wxWindow* panel, wxWindow* focus);

}  // namespace people
