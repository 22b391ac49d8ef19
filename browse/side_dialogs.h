// The post list's two small modal dialogs: the search dialog, whose result
// replaces the post list's rows, and the list chooser, which picks one value
// of a fixed list (the suggested comment sort of a post is set through it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "browse/listing.h"
#include "browse/side_logic.h"
#include "browse/source.h"

class wxTextCtrl;
namespace platform {
class AccessibleList;
class RowEvent;
}  // namespace platform
namespace reddit {
class Session;
class Submission;
}  // namespace reddit

namespace browse {

// Searches the subreddit of a source: text, author, title, body or one of
// its flairs, with the NSFW and text-posts filters, a sort and a time
// filter. GetValue: the listing of a search made, null after Cancel.
class searchdialog : public wxDialog {
public:
    searchdialog(SourcePtr s, std::shared_ptr<reddit::Session> session, const std::vector<std::string>& flairs);

    void togglefilter(platform::RowEvent& event);
    void good();
    void bad();
    void endit();
    ListingPtr GetValue() const { return t; }

    SourcePtr subreddit;
    std::shared_ptr<reddit::Session> session;
    std::vector<std::string> flairs;
    wxTextCtrl* t1 = nullptr;
    platform::AccessibleList* idlist = nullptr;
    platform::AccessibleList* filterlist = nullptr;
    platform::AccessibleList* sortlist = nullptr;
    platform::AccessibleList* timelist = nullptr;
    ListingPtr t;
};

// The search listing of a subreddit source; throws when the source cannot
// be searched (it is no subreddit).
ListingPtr search_listing(BrowseSource& source, reddit::Session& session, const std::string& query,
                          const std::string& sort, const std::string& time_filter);

// Shows the search dialog modally; the listing, or null when cancelled.
ListingPtr do_search(SourcePtr source, std::shared_ptr<reddit::Session> session,
                     const std::vector<std::string>& flairs);

// Picks one entry of a fixed list; the given value is preselected.
class listdialog : public wxDialog {
public:
    listdialog(std::vector<ChooserValue> ids, ChooserValue value);
    void endit();
    // The focused row's entry after an activation. A dialog closed without
    // choosing (Escape, the close box) gives back the value it was given.
    ChooserValue GetValue() const;

    std::vector<ChooserValue> ids;
    ChooserValue orig;
    platform::AccessibleList* idlist = nullptr;
    bool chosen = false;
};

ChooserValue choose_from_list(const std::vector<ChooserValue>& ids, const ChooserValue& value);

// Sets a post's suggested comment sort as a moderator, chosen from the
// eight sorts with the post's own preselected.
void sort_mode(const reddit::Submission& post, reddit::Session& session);

}  // namespace browse
