// The requests of the moderation panel, over the signed-in session. Every
// call goes to one subreddit, named by its display name. Failures are the
// client's exceptions (reddit/errors.h); an answer carrying the API's error
// list is an ApiError, never a success.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reddit/objects.h"

namespace reddit {
class Session;
}

namespace modpanel {

using SessionPtr = std::shared_ptr<reddit::Session>;

// Throws ApiError when a JSON answer holds a non-empty "json.errors" list
// (or a non-empty top-level "errors" list).
void check_answer(std::string_view body);

// What one category shows: the elements behind its rows, in order. Throws
// for a name that is none of the seventeen (nothing to fetch).
// `post_title` of item rows is read later, row by row.
std::vector<reddit::ThingPtr> fetch_category(const SessionPtr& s, const std::string& sub, const std::string& category);

// The elements of "Settings.": one record {"key", "value"} per listed setting.
std::vector<reddit::ThingPtr> setting_records(const std::string& settings_json);
// The full settings record (about/edit), as text.
std::string fetch_settings(const SessionPtr& s, const std::string& sub);
// Sends the whole settings record with one key changed.
void update_setting(const SessionPtr& s, const std::string& current_settings, const std::string& key,
                    const std::string& value_json);

// Relations: type "contributor", "wikicontributor", "moderator_invite",
// "moderator", "banned".
void add_relation(const SessionPtr& s, const std::string& sub, const std::string& name, const std::string& type);
void remove_relation(const SessionPtr& s, const std::string& sub, const std::string& name, const std::string& type);
std::vector<reddit::ThingPtr> invited_moderators(const SessionPtr& s, const std::string& sub);

// Flair templates: kind "USER_FLAIR" or "LINK_FLAIR". An update sends the
// whole record (its text, colours, classes and flags), so nothing is reset.
void create_flair(const SessionPtr& s, const std::string& sub, const std::string& kind, const std::string& text,
                  bool mod_only, bool text_editable);
void update_flair(const SessionPtr& s, const std::string& sub, const std::string& kind, const reddit::Thing& record);
void delete_flair(const SessionPtr& s, const std::string& sub, const std::string& id);
void flair_order(const SessionPtr& s, const std::string& sub, const std::string& kind,
                 const std::vector<reddit::ThingPtr>& records);
void rule_order(const SessionPtr& s, const std::string& sub, const std::vector<reddit::ThingPtr>& records);
void delete_collection(const SessionPtr& s, const std::string& collection_id);
void delete_removal_reason(const SessionPtr& s, const std::string& sub, const std::string& id);

// Modmail.
std::string read_conversation(const SessionPtr& s, const std::string& id);  // marks it read, then reads it
void reply_conversation(const SessionPtr& s, const std::string& id, const std::string& body);
void archive_conversation(const SessionPtr& s, const std::string& id);

// Moderator actions on a fullname: "approve", "ignore_reports",
// "unignore_reports", "lock", "unlock".
void mod_action(const SessionPtr& s, const std::string& action, const std::string& fullname);

// The title of a comment's post (read through the API).
std::string post_title_of(const SessionPtr& s, const reddit::Comment& c);

}  // namespace modpanel
