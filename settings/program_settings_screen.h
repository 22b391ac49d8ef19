// The controls of the open program settings screen, under the names the
// screen's handlers and its save read them by.
#pragma once

#include <string>
#include <vector>

class ScreenPanel;
class wxButton;
class wxCheckBox;
class wxSlider;
class wxTextCtrl;
namespace platform {
class AccessibleList;
}

struct ProgramSettingsScreen {
    ScreenPanel* panel = nullptr;
    platform::AccessibleList* pack = nullptr;         // "Soundpack."
    wxCheckBox* hasmore2 = nullptr;
    wxCheckBox* hasmore1 = nullptr;
    wxCheckBox* scrollmode = nullptr;
    wxCheckBox* craw = nullptr;
    wxCheckBox* ctrldown = nullptr;                   // checked: the information keys need Ctrl
    wxSlider* sld = nullptr;                          // "In app volume."
    wxCheckBox* markdown = nullptr;
    wxCheckBox* nr = nullptr;
    platform::AccessibleList* rorder = nullptr;       // "Stream order."
    platform::AccessibleList* rstream = nullptr;      // "Subreddits on stream."
    platform::AccessibleList* sstream = nullptr;      // "Stream speech options."
    platform::AccessibleList* hl = nullptr;           // "Home list layout."
    platform::AccessibleList* dicts = nullptr;        // "Spellcheck dictionary."
    wxCheckBox* spc = nullptr;
    wxTextCtrl* pf = nullptr;                         // "Post Name Format."
    wxTextCtrl* cf = nullptr;                         // "Comment Name Format."
    platform::AccessibleList* commentsort = nullptr;  // "Comment sort order."
    wxCheckBox* ast = nullptr;
    wxCheckBox* greet = nullptr;
    wxCheckBox* datapro = nullptr;
    platform::AccessibleList* sorter = nullptr;       // "Default sort mode for submissions."
    platform::AccessibleList* limits = nullptr;       // "Number of posts that should be fetched."
    wxCheckBox* shw = nullptr;
    wxCheckBox* msp = nullptr;
    wxButton* save = nullptr;                         // "Save and close."
    // The subreddits behind the rows of "Subreddits on stream.", row for row.
    std::vector<std::string> choices;
};
