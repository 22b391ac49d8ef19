// The item under action and the helpers the menus and their handlers share.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <wx/dataview.h>

#include "actions/actions_logic.h"
#include "core/mywin.h"
#include "core/wxg.h"

namespace reddit {
class Session;
}

// What a context menu was opened on. The handlers act on `item`; after a
// change Reddit accepted they put a copy with the new state back where the
// menus read it (the post list's post, the comment tree's row).
struct ActionItem {
    enum class From { PostList, CommentTree, Screen };
    core::ThingPtr item;
    bool mod = false;      // the menu offered its moderator items
    From from = From::PostList;
    long list_row = -1;    // the post's row in the post list (g.subrc)
    wxDataViewItem tree_row;
};

namespace actions {

// The signed-in session; throws std::runtime_error when there is none.
std::shared_ptr<reddit::Session> session();
// Sends one call and checks the API's error list (throws on failure).
void send(const Call& call);
// Whether the signed-in user moderates this subreddit: what the listing
// source holds for it, else asked once of Reddit and remembered. Throws
// when it cannot be read.
bool moderates(const std::string& subreddit);
// The signed-in user's name; none when it cannot be read.
std::optional<std::string> my_name();
// Puts a changed copy of the item back where the menus read it.
void keep(Mywin& w, ActionItem& a, core::ThingPtr fresh);

}  // namespace actions
