// The names of the comment tree's rows: the comment line of the template, or
// the long form of the comment (as the comment viewer shows it) when the
// user asked for it (g.crawview). Without windows; the tree's namer
// (tree_names_gui.h) calls these.
#pragma once

#include <string>
#include <vector>

#include "core/prefs_table.h"

namespace reddit {
class Thing;
class Comment;
}  // namespace reddit

namespace text {

// What a more-comments row is called.
inline constexpr const char* kLoadMoreComments = "Load More comments";

// The long form of a comment as readable text: the awards, the author with
// flair, the distinction, the body, a rule and the vote counts, in the
// spoken rendering. `table` is the award table.
std::string format_body(const reddit::Comment& comment, const std::vector<core::AwardRow>& table);
// The same with the program's award table (g.table).
std::string format_body(const reddit::Comment& comment);

// The spoken name of one row of the comment tree: "Load More comments" for a
// more-comments node, the long form of a comment when `crawview` is on, else
// its comment line. Empty for any other item or when the name cannot be
// formed (never throws).
std::string comment_row_name(const reddit::Thing& item, bool crawview);
// The same with the setting as it is now (g.crawview).
std::string comment_row_name(const reddit::Thing& item);

}  // namespace text
