// The rules of the moderator's dialogs, without windows: the texts they
// show, which field is missing first, what a removal, a ban, a note, a flair
// template, a collection and a rule send, how the note box and the rule
// editor look for a record, the lines of a moderator note, and which
// subreddit a user flair template belongs to.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reddit/objects.h"
#include "reddit/session.h"

namespace modtools {

using reddit::ThingPtr;

// ------------------------------------------------------------ texts
inline constexpr const char* kOops = "Oops.";
inline constexpr const char* kGreat = "Great!";
inline constexpr const char* kSave = "Save.";
inline constexpr const char* kGo = "Go.";
inline constexpr const char* kCancel = "Cancel.";

// ------------------------------------------------------------ records
// A record of named fields: a Thing of kind Other holding a JSON object.
ThingPtr make_record(const std::string& json_object);
// The record with some text fields set (a copy; others are kept).
ThingPtr with_fields(const ThingPtr& record, const std::vector<std::pair<std::string, std::string>>& fields);
// A text field of a record; empty when absent, null or not a text.
std::string text_of(const ThingPtr& record, const std::string& key);

// ------------------------------------------------------------ required fields
// The message of the first field, in the given order, whose text is exactly
// empty (blanks count as filled); none when every field is filled.
struct Required {
    std::string text;
    std::string message;
};
std::optional<std::string> first_missing(const std::vector<Required>& fields);

// ------------------------------------------------------------ removal reasons
// The reasons of an answer of api/v1/{sub}/removal_reasons, in its "order"
// (or, without one, the order of "data"), each a record with "id", "title",
// "message" and "subreddit" (= sub). Throws reddit::BadJson on another shape.
std::vector<ThingPtr> parse_removal_reasons(const std::string& body, const std::string& sub);
std::string removal_reasons_path(const std::string& sub);
std::string removal_reason_path(const std::string& sub, const std::string& id);
reddit::Params removal_reason_form(const std::string& title, const std::string& message);

// ------------------------------------------------------------ removal
struct Request {
    std::string method;
    std::string path;
    reddit::Params form;
    bool operator==(const Request&) const = default;
};
// What removing the item `fullname` sends: the removal with its spam flag,
// then the reason record only when a reason is given or the note is not empty.
std::vector<Request> removal_requests(const std::string& fullname, const std::string& note, bool spam,
                                      const std::optional<std::string>& reason_id);
// Sends requests in order; the first failure is thrown.
void send_all(reddit::Session& s, const std::vector<Request>& requests);

// ------------------------------------------------------------ notes
struct NoteCategory {
    std::optional<std::string> code;  // none: "No Category"
    std::string label;
};
const std::array<NoteCategory, 9>& note_categories();
// The label of a code (none: "No Category"); throws std::out_of_range for a
// code the table does not know.
std::string note_label(const std::optional<std::string>& code);
inline constexpr std::size_t kNoteMaxLength = 250;

// The two boxes "Attach the comment." (only for a comment) and "Attach the
// submission.": once either is clicked, exactly one is ticked.
struct NoteBoxes {
    bool has_comment_box = false;
    bool comment = false;
    bool submission = false;
    // The box now shows `ticked` after the user's click.
    void comment_clicked(bool ticked);
    void submission_clicked(bool ticked);
    // 0: the record's item (the comment); 1: the record's submission.
    int chosen() const { return has_comment_box && comment ? 0 : 1; }
};

// The form of api/mod/notes for a note about `user` in `sub`, on the item
// `reddit_id` (may be empty), with the category code (none: no label).
reddit::Params note_form(const std::string& sub, const std::string& user, const std::string& note,
                         const std::optional<std::string>& code, const std::string& reddit_id);
// The query of the most recent note of one user in one subreddit.
reddit::Params recent_notes_query(const std::string& sub, const std::string& user);
// The lines of an answer of api/mod/notes/recent: "Note n: Category: label,
// Moderator: name: text", numbered from 1 over the notes there are; an empty
// entry (null: the user has no note there) gives no line. Throws on an
// unknown category code or an answer of another shape.
std::vector<std::string> note_lines(const std::string& body);

// ------------------------------------------------------------ bans
// The 34 duration rows: "permanent", "1  days" ... "27  days", "56 days",
// "112 days", "150 days", "200 days", "300 days", "400 days".
const std::vector<std::string>& ban_durations();
// The days of a duration row; none for "permanent".
std::optional<int> ban_days(const std::string& row);
// The form of r/{sub}/api/friend/ banning `name` for the duration row.
reddit::Params ban_form(const std::string& name, const std::string& reason, const std::string& row);
std::string ban_path(const std::string& sub);
std::string banned_message(const std::string& name);

// ------------------------------------------------------------ flair templates
// The form of r/{sub}/api/flairtemplate_v2 for a user flair template; `id`
// empty for a new one.
reddit::Params flair_template_form(const std::string& id, const std::string& text, bool mod_only,
                                   bool text_editable);
std::string flair_template_path(const std::string& sub);
// The template record of the service's answer: its own fields plus
// "template_id", "id", "text", "mod_only" and "text_editable" as the panel
// reads them (the answer names the flags in camel case).
ThingPtr template_record(const std::string& body);

// ------------------------------------------------------------ collections
reddit::Params create_collection_form(const std::string& sr_fullname, const std::string& title,
                                      const std::string& description);

// ------------------------------------------------------------ rules
inline constexpr std::array<const char*, 2> kRuleKinds{"all", "comment"};
// The buttons of the editor for a record: "Create." for an empty record,
// else "Update." and "Delete."; "Cancel." always.
std::vector<std::string> rule_buttons(const ThingPtr& record);
bool is_empty_record(const ThingPtr& record);
// The kind row to focus: the row whose text is the record's "kind"; none for
// an empty record's caller to decide, or a kind not offered.
std::optional<std::size_t> rule_kind_row(const ThingPtr& record);
// Forms of api/add_subreddit_rule, api/update_subreddit_rule and
// api/remove_subreddit_rule. The rule is named by the short name its
// record holds, so a record whose position changed still reaches its rule.
reddit::Params add_rule_form(const std::string& sub, const std::string& short_name,
                             const std::string& description, const std::string& kind);
reddit::Params update_rule_form(const std::string& sub, const ThingPtr& record, const std::string& short_name,
                                const std::string& description, const std::string& kind);
reddit::Params remove_rule_form(const std::string& sub, const ThingPtr& record);
// The rule record of an add or update answer (its "rules" text holds the
// rule); throws reddit::BadJson when it holds none.
ThingPtr rule_from_answer(const std::string& body);

// ------------------------------------------------------------ user flair
// The templates of one subreddit row, kept with the row they were fetched
// for, so an assignment always pairs a template with its own subreddit.
struct FlairTemplate {
    std::string id;
    std::string text;
};
std::vector<FlairTemplate> parse_user_flairs(const std::string& body);

class FlairPairing {
public:
    // The templates fetched for subreddit row `row`.
    void filled(std::size_t row, std::vector<FlairTemplate> templates);
    // A fetch failed: no templates are held.
    void cleared();
    const std::vector<FlairTemplate>& templates() const { return s_; }
    std::optional<std::size_t> row() const { return row_; }

    struct Choice {
        std::optional<std::string> oops;  // the missing-choice message, when there is one
        std::size_t subreddit_row = 0;
        FlairTemplate flair;
    };
    // The choice for the focused rows (-1: no focus). The subreddit is the
    // one the shown templates were fetched for.
    Choice choose(long focused_subreddit, long focused_flair) const;

private:
    std::optional<std::size_t> row_;
    std::vector<FlairTemplate> s_;
};
reddit::Params selectflair_form(const std::string& name, const FlairTemplate& t);

}  // namespace modtools
