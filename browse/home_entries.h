// The home entries that open a post list: the front page, r/all, the
// user's saved, upvoted, submitted and hidden posts, and the global search.
#pragma once

#include <string>

class Mywin;

namespace browse {

// True when `entry` is one of the seven entries.
bool is_post_list_entry(const std::string& entry);
// Prepares the listing source of the entry and opens its post list over the
// home screen (came-from code 6). Failures are reported; the home screen
// stays when the list cannot be prepared.
void open_home_entry(Mywin& w, const std::string& entry);

}  // namespace browse
