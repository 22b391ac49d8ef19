// The moderator's dialogs and their openers, as free functions; the members
// of Mywin of the same names (moderation/tools/mywin_modtools.inc) forward
// here. Every opener shows a modal dialog, makes its Reddit calls on the GUI
// thread once the dialog is gone, and reports success and failure itself.
//
// Subreddits are named by display name. Removal reasons, flair templates,
// collections and rules are records of named fields: a core::ThingPtr of
// kind Other whose `raw` holds the JSON object (read with json_string and
// friends). A null record stands for "0": nothing to keep.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/wxg.h"

namespace modtools {

// The subreddit of g.subr (the one whose moderation panel is open); empty
// when g.subr holds no subreddit.
std::string current_subreddit();

// ---- removal reasons
// The removal reasons of a subreddit in the service's order, each a record
// with "id", "title", "message" and "subreddit". Throws on failure.
std::vector<core::ThingPtr> removal_reasons(const std::string& sub);
// Creates a reason in g.subr's subreddit; its title, or none.
std::optional<std::string> newreason();
// Edits a reason; the typed title after a successful update, else e's title.
std::string update_reason(const core::ThingPtr& e);

// ---- removal of a post or a comment (e), with note, spam mark and reason
void removedialog(const core::ThingPtr& e);

// ---- moderator notes
// e: [item, its post (the post itself for a post), its subreddit (may be null)].
void modnote(const std::vector<core::ThingPtr>& e);
// Lines "Note 1: Category: ..., Moderator: ...: text" of the redditor's most
// recent note in `sub`. `a`: a Redditor, or a post or comment whose author
// is asked about; anything else (a deleted author) gives no lines and no
// request. Throws when the query fails.
std::vector<std::string> get_notes(const core::ThingPtr& a, const std::string& sub);
// The same for a plain user name; an empty name gives no lines.
std::vector<std::string> get_notes(const std::string& a, const std::string& sub);

// ---- bans
void banauthor(const std::string& e, const std::string& sub);

// ---- user flair templates of g.subr's subreddit
// The template record ("template_id", "id", "text", "mod_only",
// "text_editable" and the service's own fields), or null after a failure.
core::ThingPtr new_flair();
core::ThingPtr edit_flair(const std::string& id, const std::string& title, bool modonly, bool texteditable);
// Shows the new-template dialog and gives its values [text, moderator only,
// text editable]; none when it was left with Escape or its close box.
std::optional<std::tuple<std::string, bool, bool>> new_flair_values();

// ---- collections of g.subr's subreddit
core::ThingPtr new_collection();
core::ThingPtr edit_collection(const core::ThingPtr& id, const std::string& title, const std::string& description);
// The collection_id of the activated row; none when closed without a choice.
std::optional<std::string> collection_picker(const std::vector<core::ThingPtr>& col);

// ---- rules of g.subr's subreddit
core::ThingPtr make_rule(const core::ThingPtr& rule2 = nullptr);

// ---- user flair
void userflair(const std::vector<std::pair<std::string, std::string>>& reddits, std::size_t which,
               const std::string& redditor);

}  // namespace modtools
