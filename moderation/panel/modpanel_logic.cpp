/*
 * Turns Reddit's JSON answers into records, records into list rows and detail lines, and changed
 * values back into JSON text. No requests are sent here: callers pass in the answer's text and get
 * strings or records back. A record carries its JSON in raw, and changes are made on copies.
 * Settings take the longest path: settings_of splits the answer into keys and values, setting_row
 * shows them, setting_choices and value_kind steer the editing, and settings_with and
 * settings_update put the new value back. Answers that are not JSON, or that lack the expected
 * list or object, throw, so they cannot pass for an empty list.
 */
#include "moderation/panel/modpanel_logic.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "core/wxg.h"
#include "reddit/errors.h"
#include "text/dates.h"
#include "text/escape.h"

namespace modpanel {

using J = nlohmann::ordered_json;

namespace {

// With the last argument false the library marks bad input as discarded instead of throwing its
// own exception. The test turns that into BadJson, so callers meet one error type for malformed
// text, and empty text counts as malformed too.
J parse(std::string_view text) {
    J j = J::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) throw reddit::BadJson(0, "", "the answer is not JSON");
    return j;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of non-English letters can be where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// For text placed in detail lines, which join_html strings together as HTML. Without it, a "<" in
// a title would be read as the start of a tag.
std::string esc(std::string_view s) { return text::html_escape(s); }

}  // namespace

// ------------------------------------------------------------ categories

const std::vector<Category>& categories() {
    // The names double as keys: Mywin::handle_mod and mod_key compare them exactly, and mod_key
    // and removal_context compare the action labels too, so a change here must be made there as
    // well. The table is built once and kept, so pointers into it stay valid.
    static const std::vector<Category> all = {
        {"Conversations.", "An error occurred while fetching your Moderator Conversations.", "", ActionRow::None},
        {"Queue.", "An error occurred while fetching your Moderator Queue.", "", ActionRow::None},
        {"Bans", "An error occurred while fetching your list of banned users.", "Add", ActionRow::OnSuccess},
        {"Log.", "An error occurred while fetching your Moderator Log.", "", ActionRow::None},
        {"Reports.", "An error occurred while fetching your Reports.", "", ActionRow::None},
        {"Edited", "An error occurred while fetching your Edited posts.", "", ActionRow::None},
        {"Unmoderated", "An error occurred while fetching your unmoderated posts.", "", ActionRow::None},
        {"spam", "An error occurred while fetching your spam log.", "", ActionRow::None},
        {"Moderators, including invites.", "An error occurred while fetching your moderators.", "Invite.",
         ActionRow::Always},
        {"Subreddit Contributors", "An error occurred while fetching your contributors.", "Invite.",
         ActionRow::Always},
        {"Wiki Contributors", "An error occurred while fetching your contributors.", "Invite.", ActionRow::Always},
        {"Rules", "An error occurred while fetching your rules.", "Add.", ActionRow::Always},
        {"Collections", "An error occurred while fetching your collections.", "New.", ActionRow::Always},
        {"user flairs", "An error occurred while fetching your user flairs.", "Add.", ActionRow::Always},
        {"Post Flairs.", "An error occurred while fetching your Flairs.", "Add.", ActionRow::Always},
        {"Removal Reasons", "An error occurred while fetching your removal reasons.", "Add.", ActionRow::OnSuccess},
        {"Settings.", "An error occurred while fetching your Settings.", "", ActionRow::None},
    };
    return all;
}

// Returns a pointer into the fixed table, which the caller must not delete, or null for an unknown
// name. rows_with_action accepts that null and then adds nothing.
const Category* find_category(std::string_view name) {
    for (const Category& c : categories())
        if (c.name == name) return &c;
    return nullptr;
}

// Puts the action row after the element rows, where its index equals the number of elements, as
// handle_mod expects. After a failed load, "Bans" and "Removal Reasons" get no action row, while
// "Rules" still gets "Add." as its only row if no elements came in.
std::vector<std::string> rows_with_action(const Category* c, std::vector<std::string> element_rows, bool load_ok) {
    if (c && (c->action_row == ActionRow::Always || (c->action_row == ActionRow::OnSuccess && load_ok)))
        element_rows.push_back(c->action_label);
    return element_rows;
}

// ------------------------------------------------------------ records

reddit::ThingPtr make_record(std::string kind_name, std::string json) {
    // Wraps JSON text as a plain Thing of kind Other. The text is not checked here, so malformed
    // JSON would only show up when something parses raw, as record_with does.
    auto t = std::make_shared<reddit::Thing>(reddit::Kind::Other);
    t->kind_name = std::move(kind_name);
    t->raw = std::move(json);
    return t;
}

// A missing key and an empty text both come back as "". Callers that need to know whether an id
// exists, such as post_flair_row, test for the empty string.
std::string record_text(const reddit::Thing& t, std::string_view key) {
    return t.json_string(key).value_or("");
}

// Returns a changed copy and leaves the original alone, so a caller can send the copy and drop it
// on failure. The value must be JSON text: for {"id":"a","text":"x"}, the key text and the value
// "y" with its quotes give {"id":"a","text":"y"}, while a bare y throws BadJson. Only the Thing
// part is copied, so a Submission would come back as a plain Thing.
reddit::ThingPtr record_with(const reddit::Thing& t, std::string_view key, std::string_view json_value) {
    J j = t.raw.empty() ? J::object() : parse(t.raw);
    j[std::string(key)] = parse(json_value);
    auto copy = std::make_shared<reddit::Thing>(t);
    copy->raw = j.dump();
    return copy;
}

std::string json_quote(std::string_view text) {
    // Adds the quotes and escapes that record_with and settings_with need. The replace handler
    // turns invalid UTF-8 into the replacement character, where the default one would throw; other
    // non-English letters stay as they are.
    return J(std::string(text)).dump(-1, ' ', false, J::error_handler_t::replace);
}

// ------------------------------------------------------------ rows

std::string item_row(const reddit::Thing& item,
                     const std::function<std::string(const reddit::Comment&)>& post_title) {
    // The class of the object decides, not a field in its JSON. post_title is called for comments
    // only, so a post never costs a title lookup.
    if (auto* s = dynamic_cast<const reddit::Submission*>(&item)) return "Submission: " + s->title;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return "Comment on " + post_title(*c);
    throw std::invalid_argument("neither a post nor a comment");
}

// Looks up the words for an action code in the shared table, where the first match wins.
std::string action_words(const std::string& code) {
    for (const auto& [c, text] : core::g.actions)
        if (c == code) return text;
    // A code the table does not hold yet (Reddit adds actions) reads as
    // itself rather than taking the whole log down with it.
    return core::action_text(code);
}

// An entry without a moderator reads as done by "Deleted.", and one without an action is looked up
// under an empty code.
std::string log_row(const reddit::Thing& entry) {
    return action_words(entry.json_string("action").value_or("")) + " by " +
           entry.json_string("mod").value_or("Deleted.");
}

// No number means a permanent ban, while 0 is still a ban with an end: it reads "There are 0 days
// left." The test is therefore for a missing value and not for zero.
std::string ban_row(const std::string& name, double date, std::optional<std::int64_t> days) {
    if (!days) return name + " was banned permanently on " + text::nice_date(date);
    return name + " was banned on " + text::nice_date(date) + ". There are " + std::to_string(*days) +
           " days left.";
}

std::optional<std::int64_t> days_left(const reddit::Thing& ban) { return ban.json_int("days_left"); }

// ------------------------------------------------------------ answers

std::vector<reddit::ThingPtr> records_of(std::string_view json, std::string_view key, const std::string& kind_name) {
    // An empty key means that the answer itself is the list; otherwise the list is looked up under
    // that key. An empty array gives an empty result, while a missing or differently shaped list
    // throws.
    J j = parse(json);
    const J* list = &j;
    if (!key.empty()) {
        // Tested before the lookup below because operator[] on a changeable object would quietly
        // add a null entry for a missing key.
        if (!j.is_object() || !j.contains(std::string(key))) throw std::runtime_error("the answer holds no list");
        list = &j[std::string(key)];
    }
    if (!list->is_array()) throw std::runtime_error("the answer holds no list");
    std::vector<reddit::ThingPtr> out;
    // Each element is written out as text of its own, so the records do not depend on j, which
    // ends with this function.
    for (const J& e : *list) out.push_back(make_record(kind_name, e.dump()));
    return out;
}

std::vector<reddit::ThingPtr> conversations_of(std::string_view json) {
    // The answer keeps conversations in an object under their ids and gives their order in a
    // separate array. With the ids b, a and the conversations a, b, the result is b, a. Without
    // that array the object's own order is used.
    J j = parse(json);
    if (!j.is_object() || !j.contains("conversations") || !j["conversations"].is_object())
        throw std::runtime_error("the answer holds no conversations");
    const J& all = j["conversations"];
    std::vector<reddit::ThingPtr> out;
    if (j.contains("conversationIds") && j["conversationIds"].is_array()) {
        for (const J& id : j["conversationIds"]) {
            // The lookup below goes through a const reference, where operator[] on a missing key
            // is undefined. An id without a conversation is therefore skipped first.
            if (!id.is_string() || !all.contains(id.get<std::string>())) continue;
            out.push_back(make_record("modmail_conversation", all[id.get<std::string>()].dump()));
        }
    } else {
        for (const auto& [id, c] : all.items()) out.push_back(make_record("modmail_conversation", c.dump()));
    }
    return out;
}

// Accepts two shapes: an object with the users under data and children, or a bare array. For
// anything else the pointer stays null or names something that is no array, and both end in the
// exception.
std::vector<reddit::ThingPtr> users_of(std::string_view json) {
    J j = parse(json);
    const J* list = nullptr;
    if (j.is_object() && j.contains("data") && j["data"].is_object() && j["data"].contains("children"))
        list = &j["data"]["children"];
    else if (j.is_array())
        list = &j;
    if (!list || !list->is_array()) throw std::runtime_error("the answer holds no users");
    std::vector<reddit::ThingPtr> out;
    for (const J& e : *list) out.push_back(make_record("user", e.dump()));
    return out;
}

// Moderators may come as an object under their ids, ordered by moderatorIds when that is present,
// or as a plain array. If the field is neither, the result is empty and nothing is thrown.
std::vector<reddit::ThingPtr> invited_of(std::string_view json) {
    J j = parse(json);
    if (!j.is_object() || !j.contains("moderators")) throw std::runtime_error("the answer holds no moderators");
    const J& mods = j["moderators"];
    std::vector<reddit::ThingPtr> out;
    auto add = [&](const J& m) {
        // Works on a copy so that a name can be added without changing the answer. An entry with
        // only a username gets the same text under name, and an existing name is kept.
        J u = m;
        if (!u.contains("name") && u.contains("username")) u["name"] = u["username"];
        out.push_back(make_record("user", u.dump()));
    };
    if (mods.is_object()) {
        if (j.contains("moderatorIds") && j["moderatorIds"].is_array()) {
            for (const J& id : j["moderatorIds"])
                if (id.is_string() && mods.contains(id.get<std::string>())) add(mods[id.get<std::string>()]);
        } else {
            for (const auto& [k, m] : mods.items()) add(m);
        }
    } else if (mods.is_array()) {
        for (const J& m : mods) add(m);
    }
    return out;
}

// Finds a name in whichever form the record has: the member of a Redditor, then name, then
// username, and "" if none is there. handle_mod compares these results to match a list row with an
// invitation.
std::string user_name(const reddit::Thing& t) {
    if (auto* r = dynamic_cast<const reddit::Redditor*>(&t)) return r->name;
    if (auto n = t.json_string("name")) return *n;
    return t.json_string("username").value_or("");
}

// ------------------------------------------------------------ settings

namespace {
// Settings are listed only if their value is a boolean, a whole number, text or null. Fractions,
// arrays and objects are left out, as edit_setting has no way of entering them.
bool listed_value(const J& v) {
    return v.is_boolean() || v.is_number_integer() || v.is_number_unsigned() || v.is_string() || v.is_null();
}
// Unwraps the record if it sits under data, otherwise gives back the argument. The result refers
// into j, so j must outlive it and must not be a temporary.
const J& settings_record(const J& j) {
    if (j.is_object() && j.contains("data") && j["data"].is_object()) return j["data"];
    return j;
}
}  // namespace

std::vector<Setting> settings_of(std::string_view json) {
    J j = parse(json);
    const J& rec = settings_record(j);
    if (!rec.is_object()) throw std::runtime_error("the answer holds no settings");
    static const std::vector<std::string> left_out = {"language", "prediction_leaderboard_entry_type",
                                                      "subreddit_id", "toxicity_threshold_chat_level"};
    std::vector<Setting> out;
    for (const auto& [k, v] : rec.items()) {
        // Leaves these keys out of the list only. They stay in the settings record, and
        // settings_update still needs subreddit_id from it.
        if (std::find(left_out.begin(), left_out.end(), k) != left_out.end()) continue;
        if (!listed_value(v)) continue;
        // The value is kept as JSON text so that its type survives: the text "3" keeps its quotes
        // and the number 3 has none, which value_kind relies on later.
        out.push_back({k, v.dump()});
    }
    // Sorted without regard to case; a plain comparison would put capitals before small letters.
    // Keys that differ only in case keep the order of the answer.
    std::stable_sort(out.begin(), out.end(),
                     [](const Setting& a, const Setting& b) { return lower(a.key) < lower(b.key); });
    return out;
}

// Gives "key: text", the form key_of_row takes apart again. Null and empty text both read "Not
// Set.", true reads "Enabled", and the number 3 reads 3.
std::string setting_row(const Setting& s) {
    J v = parse(s.value);
    std::string text;
    if (v.is_boolean()) text = v.get<bool>() ? "Enabled" : "Disabled";
    else if (v.is_number_integer() || v.is_number_unsigned()) text = v.dump();
    else if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) text = "Not Set.";
    else if (v.is_string()) text = v.get<std::string>();
    else text = v.dump();
    return s.key + ": " + text;
}

// The row after a change. Booleans are worded differently from setting_row, which does no harm to
// later edits: they take only the key from the row and the value from the element.
std::string changed_setting_row(const std::string& key, const std::string& value_json) {
    J v = parse(value_json);
    std::string text;
    if (v.is_boolean()) text = v.get<bool>() ? "enabled." : "Disabled.";
    else if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) text = "Not Set.";
    else if (v.is_string()) text = v.get<std::string>();
    else text = v.dump();
    return key + ": " + text;
}

// Fixed choices for a setting, or an empty list when the value is to be typed or answered with yes
// or no. If the second member is true, edit_setting converts each text with stoll, so such a list
// may hold only whole numbers, or "None".
Choices setting_choices(const std::string& key) {
    if (key == "content_options") return {{"any", "self", "link"}, false};
    if (key == "crowd_control_chat_level" || key == "crowd_control_post_level") return {{"0", "1", "2", "3"}, true};
    if (key == "spam_comments" || key == "spam_selfposts" || key == "spam_links") return {{"all", "low", "high"}, false};
    if (key == "subreddit_type")
        return {{"archived", "employees_only", "gold_only", "gold_restricted", "private", "public", "restricted"},
                false};
    // "None" is not sent as a word: edit_setting turns it into JSON null, which clears the sort.
    if (key == "suggested_comment_sort")
        return {{"None", "confidence", "controversial", "live", "new", "old", "qa", "random", "top"}, false};
    if (key == "wikimode") return {{"anyone", "disabled", "modonly"}, false};
    return {};
}

// Gives "wikimode" for "wikimode: modonly". Without a colon, find returns npos and the whole row
// comes back.
std::string key_of_row(const std::string& row) { return row.substr(0, row.find(':')); }

// Null counts as Text along with strings, so a setting without a value asks for typed text.
// Fractions count as Number.
ValueKind value_kind(const std::string& value_json) {
    J v = parse(value_json);
    if (v.is_boolean()) return ValueKind::Boolean;
    if (v.is_number()) return ValueKind::Number;
    return ValueKind::Text;
}

std::string settings_with(std::string_view current, const std::string& key, const std::string& value_json) {
    J j = parse(current);
    // Refers into j, either to the inner record or to j itself, so the assignment below changes
    // the text that is returned. A copy here would lose the change.
    J& rec = j.is_object() && j.contains("data") && j["data"].is_object() ? j["data"] : j;
    rec[key] = parse(value_json);
    return j.dump();
}

// Builds the record to send: the full settings with one value changed. Unlike settings_with it
// drops the data wrapper: {"data":{"title":"a"}} with title set to "b" becomes {"title":"b"} here
// and {"data":{"title":"b"}} there.
std::string settings_update(std::string_view current, const std::string& key, const std::string& value_json) {
    J j = parse(current);
    J rec = settings_record(j);
    // Must come before the assignment: on a null value operator[] would create an object, and a
    // record holding just this one setting would be returned.
    if (!rec.is_object()) throw std::runtime_error("no settings were read");
    rec[key] = parse(value_json);
    // The record names the subreddit as subreddit_id, so that value is copied to sr unless sr is
    // already there.
    if (rec.contains("subreddit_id") && !rec.contains("sr")) rec["sr"] = rec["subreddit_id"];
    return rec.dump();
}

// ------------------------------------------------------------ moves

std::string flair_order_body(const std::vector<reddit::ThingPtr>& records) {
    // Created as an array so that an empty list is written as [] and not as null. A null record
    // adds an empty text, which keeps the others at their positions.
    J ids = J::array();
    for (const auto& r : records) ids.push_back(r ? record_text(*r, "id") : std::string());
    return ids.dump();
}

// Joins the short names in list order with a comma between them, as in "No spam,Be kind". A null
// record leaves an empty place.
std::string rule_order(const std::vector<reddit::ThingPtr>& records) {
    std::string out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i) out += ",";
        out += records[i] ? record_text(*records[i], "short_name") : std::string();
    }
    return out;
}

// ------------------------------------------------------------ detail lines

std::string join_html(const std::vector<std::string>& lines) {
    // Takes the lines as finished HTML and escapes nothing. The last line gets its break as well.
    std::string out;
    for (const auto& l : lines) out += l + "<br>";
    return out;
}

// Begins with the subject and adds three lines for each message: author, body and separator. An
// answer without messages gives the subject alone, and a conversation passed without its wrapper
// is read directly.
std::vector<std::string> conversation_lines(std::string_view conversation_json) {
    J j = parse(conversation_json);
    // GET /api/mod/conversations/{id} answers {"conversation": ..., "messages": {...}}.
    const J& conv = j.contains("conversation") ? j["conversation"] : j;
    std::vector<std::string> lines;
    lines.push_back(esc(conv.value("subject", std::string())));
    if (!j.contains("messages")) return lines;
    const J& messages = j["messages"];
    // Pointers into j spare copying the messages. They hold because j is not changed after this
    // point.
    std::vector<const J*> ordered;
    if (conv.contains("objIds") && conv["objIds"].is_array()) {
        for (const J& o : conv["objIds"]) {
            // objIds lists the conversation's entries in order, and not all of them need be
            // messages. Other kinds are skipped here, and ids without a message are skipped two
            // lines below.
            if (o.value("key", std::string()) != "messages") continue;
            const std::string id = o.value("id", std::string());
            if (messages.is_object() && messages.contains(id)) ordered.push_back(&messages[id]);
        }
    } else if (messages.is_object()) {
        for (const auto& [k, m] : messages.items()) ordered.push_back(&m);
    }
    for (const J* m : ordered) {
        // This name stays when the author is missing, marked as deleted or without a name in text
        // form.
        std::string name = "Deleted.";
        if (m->contains("author") && (*m)["author"].is_object()) {
            const J& a = (*m)["author"];
            if (!a.value("isDeleted", false) && a.contains("name") && a["name"].is_string())
                name = a["name"].get<std::string>();
        }
        lines.push_back(esc(name) + ":");
        lines.push_back(m->value("body", std::string()));
        lines.push_back(kSeparator);
    }
    return lines;
}

// Stops at the first fact that is missing, even if later ones are known. With notes and karma
// present but verified missing, the lines are author, notes and karma, and a known creation date
// is not shown.
std::vector<std::string> author_group(const AuthorFacts& a) {
    std::vector<std::string> out;
    out.push_back("Author: " + esc(a.name));
    if (!a.notes_ok) return out;
    for (const auto& n : a.notes) out.push_back(esc(n));
    if (!a.karma) return out;
    out.push_back("  Author Karma: " + std::to_string(*a.karma));
    if (!a.verified) return out;
    out.push_back(std::string("  Verified: ") + (*a.verified ? "True" : "False"));
    if (!a.created) return out;
    out.push_back("  Created: " + *a.created);
    return out;
}

std::vector<ModReport> mod_reports(const reddit::Thing& item) {
    std::vector<ModReport> out;
    const std::string text = item.json_field("mod_reports");
    if (text.empty()) return out;
    // Parsed without throwing: reports are one part of a larger screen, so malformed text gives an
    // empty list and the other lines can still be built.
    J j = J::parse(text, nullptr, false);
    if (!j.is_array()) return out;
    for (const J& r : j) {
        // Each report is a pair of reason and moderator. [["Spam","mod1"],["x"]] gives one report,
        // as the second entry is too short. A part that is not text keeps its default, and parts
        // beyond the second are ignored.
        if (!r.is_array() || r.size() < 2) continue;
        ModReport m;
        if (r[0].is_string()) m.reason = r[0].get<std::string>();
        if (r[1].is_string()) m.moderator = r[1].get<std::string>();
        out.push_back(std::move(m));
    }
    return out;
}

namespace {
// The heading is added even when there are no reports, so its place in the text does not change.
// The moderator comes first here, though the data has the reason first.
void add_reports(std::vector<std::string>& lines, const reddit::Thing& item) {
    lines.push_back("Reports:");
    for (const auto& r : mod_reports(item)) lines.push_back(esc(r.moderator) + ": " + esc(r.reason));
}
void add_votes(std::vector<std::string>& lines, std::int64_t ups, std::int64_t downs) {
    lines.push_back("Upvotes: " + std::to_string(ups));
    lines.push_back("Downvotes: " + std::to_string(downs));
}
}  // namespace

// The author lines go in as they come, in the finished form author_group returns. Escaping them
// again would show the escape codes to the reader.
std::vector<std::string> submission_facts(const reddit::Submission& s, const std::vector<std::string>& author) {
    std::vector<std::string> lines = {"Submission:", "Subject: " + esc(s.title)};
    lines.insert(lines.end(), author.begin(), author.end());
    add_votes(lines, s.ups, s.downs);
    add_reports(lines, s);
    lines.push_back(kSeparator);
    lines.push_back("Submission text:");
    lines.push_back(esc(s.selftext));
    return lines;
}

// For a comment parent_text is its body, for a post its title, and the flag picks the wording to
// match. Author and text are both escaped here, so the result can be used as it is.
std::string parent_line(const std::string& parent_author, bool parent_is_comment, const std::string& parent_text) {
    if (parent_is_comment)
        return "Responding to " + esc(parent_author) + "'s comment of " + esc(parent_text);
    return "Responding to " + esc(parent_author) + "'s submission titled " + esc(parent_text);
}

std::vector<std::string> comment_facts(const reddit::Comment& c, const std::vector<std::string>& author,
                                       const std::string& parent) {
    std::vector<std::string> lines = {"Comment:"};
    lines.insert(lines.end(), author.begin(), author.end());
    add_votes(lines, c.ups, c.downs);
    lines.push_back("Comment: " + esc(c.body));
    lines.push_back(kSeparator);
    // Expected as a finished line from parent_line, so it is not escaped a second time.
    lines.push_back(parent);
    add_reports(lines, c);
    return lines;
}

// Action, moderator and date come first, then the notes, then those target fields that hold a
// value, in the order of the table below.
std::vector<std::string> log_facts(const reddit::Thing& entry, const std::string& date_text,
                                   const std::vector<std::string>& notes) {
    std::vector<std::string> lines;
    lines.push_back("Mod action: " + esc(action_words(entry.json_string("action").value_or(""))));
    lines.push_back("Moderator: " + esc(entry.json_string("mod").value_or("Deleted.")));
    lines.push_back("Action taken: " + date_text);
    for (const auto& n : notes) lines.push_back(esc(n));
    static const std::vector<std::pair<const char*, const char*>> fields = {
        {"target_title", "Target Title"}, {"target_permalink", "Target Permalink"},
        {"target_author", "Target Author"}, {"target_body", "Target Body"},
        {"description", "Description"},   {"details", "Details"}};
    for (const auto& [key, label] : fields) {
        // This is the field's JSON text, so a missing value shows up as empty or as the word null,
        // and both are skipped.
        const std::string v = entry.json_field(key);
        if (v.empty() || v == "null") continue;
        J j = J::parse(v, nullptr, false);
        // Text is unwrapped, so its quotes and backslashes are not read out; a number or an object
        // is shown as its JSON.
        const std::string text = j.is_string() ? j.get<std::string>() : v;
        lines.push_back(std::string(label) + ": " + esc(text));
    }
    return lines;
}

std::vector<std::string> ban_lines(const std::string& name, const std::string& date_text,
                                   std::optional<std::int64_t> days) {
    std::vector<std::string> lines = {"User: " + esc(name), "Date Banned: " + date_text};
    // As in ban_row, a missing number means permanent, and 0 still reads "0 days remaining."
    if (!days) lines.push_back("Status: permanent.");
    else lines.push_back("Status: " + std::to_string(*days) + " days remaining.");
    return lines;
}

std::optional<std::string> post_id_of_link(std::string_view note) {
    // Only the forms Reddit gives a post: "[scheme://][www.]reddit.com/[r/NAME/]comments/ID[/...]"
    // and "[scheme://]redd.it/ID". The id is then read through the API;
    // the note's address itself is never fetched.
    std::string s = lower(std::string(note));
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    s = s.substr(b);
    if (s.size() > 2000) return std::nullopt;
    // Cuts a prefix off s and says whether it was there. Without a match s stays as it was, so
    // several forms can be tried one after the other.
    auto eat = [&s](std::string_view p) {
        if (s.compare(0, p.size(), p) == 0) {
            s.erase(0, p.size());
            return true;
        }
        return false;
    };
    if (!eat("https://")) eat("http://");
    // Reads the id at the front without removing it: 1 to 12 letters or digits, followed by the
    // end, "/", "?" or "#". Something like "abc-def" is refused as a whole and not cut down to
    // "abc".
    auto read_id = [&s]() -> std::optional<std::string> {
        std::size_t n = 0;
        while (n < s.size() && std::isalnum(static_cast<unsigned char>(s[n]))) ++n;
        if (n == 0 || n > 12) return std::nullopt;
        if (n < s.size() && s[n] != '/' && s[n] != '?' && s[n] != '#') return std::nullopt;
        return s.substr(0, n);
    };
    if (eat("redd.it/")) {
        auto id = read_id();
        if (!id) return std::nullopt;
        // The short form may be followed by one slash and nothing else, so "redd.it/abc/" is
        // accepted and "redd.it/abc?x=1" is not.
        const std::string rest = s.substr(id->size());
        if (!rest.empty() && rest != "/") return std::nullopt;
        return id;
    }
    for (const char* host : {"www.", "old.", "new.", "np.", "m.", "oauth."})
        if (eat(host)) break;
    if (!eat("reddit.com/")) return std::nullopt;
    if (eat("r/")) {
        std::size_t n = 0;
        while (n < s.size() && (std::isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_')) ++n;
        // The name must not be empty and must end in a slash. For "test/comments/abc" n is 4, and
        // 5 characters are cut, the slash included, which leaves "comments/abc".
        if (n == 0 || n >= s.size() || s[n] != '/') return std::nullopt;
        s.erase(0, n + 1);
    }
    if (!eat("comments/")) return std::nullopt;
    // What follows the id is ignored, so a link to a single comment gives the id of its post.
    return read_id();
}

const std::vector<std::string>& report_actions() {
    static const std::vector<std::string> a = {"Approve",          "Remove", "Open submission", "ignore reports",
                                               "unignore reports", "lock",   "Ban author",      "add user note"};
    return a;
}

std::vector<std::string> ban_actions(bool submission_attached) {
    // Opening the submission and adding a note are offered only when the ban has a post attached;
    // otherwise lifting the ban is the one action left.
    if (submission_attached) return {"Unban", "Open submission", "add user note"};
    return {"Unban"};
}

}  // namespace modpanel
