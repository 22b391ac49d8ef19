// The post list's side screens on the main window: new posts from the list
// (the part that runs before and after the editor), for the main window and
// for tests that stand in for the editor.
#pragma once

#include <functional>

#include "browse/side_logic.h"

class Mywin;

namespace browse {

// The new-post editor: the subreddits offered and the one preselected;
// returns 1 when a post was submitted.
using NewPostEditor = std::function<int(const SubredditChoices& reddits, long which)>;

// Refuses a subreddit open only to contributors, offers the user's
// subscriptions (the listed subreddit preselected, added last when not among
// them) to the editor and reloads the post list after a post. Without an
// editor the user hears that writing posts is not available yet.
void new_post_from_list(Mywin& w, const NewPostEditor& editor);

}  // namespace browse
