// The wiki screens' controls and state beyond the members of the main
// window (wiki/mywin_wiki.inc). GUI only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "core/mywin.h"
#include "platform/widgets/accessible_list.h"
#include "wiki/wiki_client.h"

struct WikiScreens {
    // The page screen: its text and the page it shows.
    wxWeakRef<wxTextCtrl> page_text;
    std::optional<WikiPage> shown_page;
    // The page list; its rows are the pages of `pages_in_list`, then
    // "New Page.", then "Back.".
    wxWeakRef<platform::AccessibleList> pages;
    // The revisions list or the editors list (one of them at a time).
    wxWeakRef<platform::AccessibleList> editors;
    std::vector<std::string> ids;           // revision ids, in row order
    std::vector<std::string> editor_names;  // editor names, in row order
    // The revision screen.
    wxWeakRef<wxTextCtrl> revision_text;
    std::optional<WikiPage> revision;
    // The page editor (num: 1 from the page screen, 2 from the page list)
    // and the new-page screen (nt2 title, nt1 body, nt3 reason).
    int num = 0;
    bool editor_text_read = false;
    wxWeakRef<wxTextCtrl> nt1, nt2, nt3;
};

namespace wikis {

// The state of the wiki screens of a window, made on first use.
WikiScreens& screens(Mywin& w);
// The page objects behind the page list's rows (g.pages), made on first use.
std::vector<WikiPage>& listed_pages();
// The wiki of the signed-in account; throws when no one is signed in.
Wiki client();
// The page list exists (the widgets screen, which shares its panel
// attribute, is not it).
bool page_list_exists(Mywin& w);
// Shows the page list again with the focus in its list.
void show_page_list(Mywin& w);
// A white screen panel with its help text.
ScreenPanel* wiki_panel(Mywin& w, const char* help);

inline constexpr const char* kListHelp =
    "There are no special keystrokes for this screen, only the standard arrow keys and tab key.";
inline constexpr const char* kDescriptionHelp = "This is the subreddit description. Press tab to go to the back button.";

}  // namespace wikis
