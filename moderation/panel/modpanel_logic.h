// The moderation panel's rules without windows: the seventeen categories,
// the rows each category shows, where its action row goes, the settings
// list and the update sent for one changed setting, the order sent after a
// move, and the lines of the conversation, report and ban screens.
//
// Everything the panel keeps behind a row is a reddit::Thing: posts and
// comments as the client parses them, and the records the client has no
// type for (modmail conversations, flair templates, rules, removal reasons,
// collections, settings) as a Thing of Kind::Other whose `raw` is the
// service's JSON record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reddit/objects.h"

namespace modpanel {

// ---- categories
enum class ActionRow {
    None,       // no action row
    Always,     // after the load, also after a failed one
    OnSuccess,  // only after a successful load
};

struct Category {
    std::string name;            // the row text, compared exactly
    std::string error_sentence;  // what a failed load says
    std::string action_label;    // empty: none
    ActionRow action_row = ActionRow::None;
};

// The seventeen categories in list order.
const std::vector<Category>& categories();
// The category of that exact name; null for any other text.
const Category* find_category(std::string_view name);

// The rows of a load: one per element, then the action row where the
// category has one.
std::vector<std::string> rows_with_action(const Category* c, std::vector<std::string> element_rows,
                                          bool load_ok);

// ---- records the client has no type for
reddit::ThingPtr make_record(std::string kind_name, std::string json);
// A record's text field ("" when absent or not a text).
std::string record_text(const reddit::Thing& t, std::string_view key);
// The same record with one field replaced by a JSON value text.
reddit::ThingPtr record_with(const reddit::Thing& t, std::string_view key, std::string_view json_value);

// A text as a JSON string value.
std::string json_quote(std::string_view text);

// ---- row texts
// "Submission: " + title, or "Comment on " + the title of the comment's
// post, which `post_title` gives (it may throw: the row cannot be built).
std::string item_row(const reddit::Thing& item,
                     const std::function<std::string(const reddit::Comment&)>& post_title);
// The log row: the action's readable text (the raw code when the table has
// none) + " by " + the moderator's name.
std::string log_row(const reddit::Thing& entry);
// The readable text of an action code; the code itself when unknown.
std::string action_words(const std::string& code);
// The ban row of a banned-user entry (name, date, days_left, note).
std::string ban_row(const std::string& name, double date, std::optional<std::int64_t> days_left);
std::optional<std::int64_t> days_left(const reddit::Thing& ban);

// Records of a JSON list: each element a record of `kind_name`; of an
// object, the list under `key` (empty key: the answer itself is the list).
std::vector<reddit::ThingPtr> records_of(std::string_view json, std::string_view key, const std::string& kind_name);
// The modmail conversations of /api/mod/conversations, in the order of
// "conversationIds" (the answer's own order when that list is missing).
std::vector<reddit::ThingPtr> conversations_of(std::string_view json);
// The users of a UserList answer ({"kind": "UserList", "data": {"children": [...]}}).
std::vector<reddit::ThingPtr> users_of(std::string_view json);
// The invited moderators of /api/v1/{sub}/moderators_invited, as users
// named by "username".
std::vector<reddit::ThingPtr> invited_of(std::string_view json);
// A user record's name ("name", else "username").
std::string user_name(const reddit::Thing& t);

// ---- settings
// A listed setting: its key and its value as JSON text (true, false, a
// whole number, a text or null).
struct Setting {
    std::string key;
    std::string value;  // JSON text
};
// The settings of an about/edit answer ({"kind": ..., "data": {...}} or the
// record itself): the keys in the answer's order, without the four left
// out and without values that are fractions, lists or records, then sorted
// by the key in lower case (stable).
std::vector<Setting> settings_of(std::string_view json);
// "key: value" as a freshly loaded list reads it.
std::string setting_row(const Setting& s);
// "key: value" as the row reads after a change ("enabled.", "Disabled.").
std::string changed_setting_row(const std::string& key, const std::string& value_json);
// The fixed choices of a key; empty when the key takes any value. Whole
// numbers are written as digits, "None" stands for none.
struct Choices {
    std::vector<std::string> texts;
    bool numbers = false;
};
Choices setting_choices(const std::string& key);
// The key of a settings row: the text before its first colon.
std::string key_of_row(const std::string& row);
enum class ValueKind { Boolean, Number, Text };  // Text covers none too
ValueKind value_kind(const std::string& value_json);
// The record sent to change one setting: every setting of `current` (the
// settings record as last read, with its subreddit id as "sr") and `key`
// set to `value_json`. The service resets whatever is not sent.
std::string settings_update(std::string_view current, const std::string& key, const std::string& value_json);
// The settings record with one key changed (kept after a successful update).
std::string settings_with(std::string_view current, const std::string& key, const std::string& value_json);

// ---- moves
// Swaps elements i and j; false when either is out of range.
template <class T>
bool swap_at(std::vector<T>& v, long i, long j) {
    if (i < 0 || j < 0 || static_cast<std::size_t>(i) >= v.size() || static_cast<std::size_t>(j) >= v.size())
        return false;
    std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(j)]);
    return true;
}
// The flair template order body: the ids of all records, in their order.
std::string flair_order_body(const std::vector<reddit::ThingPtr>& records);
// The rule order field: the short names joined with ",".
std::string rule_order(const std::vector<reddit::ThingPtr>& records);

// ---- lines of the detail screens (each line plain text, or HTML where
// the service gives HTML; plain texts are escaped here)
// Lines joined as HTML, each followed by "<br>".
std::string join_html(const std::vector<std::string>& lines);
inline const char* const kSeparator = "------------";

// The conversation screen: subject, then author + ":", body HTML,
// separator per message, in the order the service lists them.
std::vector<std::string> conversation_lines(std::string_view conversation_json);

// What the author group reads; a field left empty ends the group there.
struct AuthorFacts {
    std::string name;                        // format_author's text
    std::vector<std::string> notes;          // moderator-note lines
    std::optional<std::int64_t> karma;
    std::optional<bool> verified;
    std::optional<std::string> created;      // nice_date of the creation time
    bool notes_ok = true;                    // false: the notes failed, the group ends after the name
};
std::vector<std::string> author_group(const AuthorFacts& a);

struct ModReport {
    std::string reason;
    std::string moderator;
};
// The moderator reports of an item (mod_reports: [[reason, name], ...]).
std::vector<ModReport> mod_reports(const reddit::Thing& item);

std::vector<std::string> submission_facts(const reddit::Submission& s, const std::vector<std::string>& author);
// parent_line: "Responding to ..." as built by parent_line().
std::vector<std::string> comment_facts(const reddit::Comment& c, const std::vector<std::string>& author,
                                       const std::string& parent_line);
std::string parent_line(const std::string& parent_author, bool parent_is_comment, const std::string& parent_text);
// A log entry: its action, moderator, date text, the target author's notes
// and the six target fields that are not none.
std::vector<std::string> log_facts(const reddit::Thing& entry, const std::string& date_text,
                                   const std::vector<std::string>& notes);

// The ban screen's first lines (user, date, status).
std::vector<std::string> ban_lines(const std::string& name, const std::string& date_text,
                                   std::optional<std::int64_t> days_left);
// The id of the post a ban note links to (a comments page or a short link
// of Reddit); none for any other text.
std::optional<std::string> post_id_of_link(std::string_view note);

// The eight actions of the report screen and the actions of a ban screen.
const std::vector<std::string>& report_actions();
std::vector<std::string> ban_actions(bool submission_attached);

}  // namespace modpanel
