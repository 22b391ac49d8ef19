/*
 * Holds the moderation rules that need no window: it builds request paths and forms, turns JSON
 * answers into records or lines of text, and decides which boxes, buttons and rows belong
 * together. Answers pass through parse_or_throw, and one without the expected outer shape raises
 * BadJson, while odd entries inside a list are mostly skipped. Records are Thing objects whose raw
 * member holds a JSON object, and changes to them produce a new record. The tables of note
 * categories and ban durations double as list rows, so their order and text are relied on when a
 * choice is read back.
 */
#include "moderation/tools/modtools_logic.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "reddit/errors.h"

namespace modtools {

using nlohmann::json;

namespace {

// Turns the JSON library's exception into the BadJson error used for the other malformed answers,
// so callers have one type to expect. The text in what names the answer that could not be read.
json parse_or_throw(const std::string& body, const char* what) {
    try {
        return json::parse(body);
    } catch (const json::exception&) {
        throw reddit::BadJson(200, "OK", what);
    }
}

// A missing key and a value that is not a string both give an empty string: an id sent as the
// number 5 reads as empty.
std::string str(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// The removal form takes its flag capitalised, unlike the flair template form, which writes "true"
// and "false" in lower case.
const char* truth(bool b) { return b ? "True" : "False"; }

}  // namespace

// ------------------------------------------------------------ records

ThingPtr make_record(const std::string& json_object) {
    // The text is stored unparsed, so the caller has to pass a valid JSON object.
    auto t = std::make_shared<reddit::Thing>(reddit::Kind::Other);
    t->raw = json_object;
    return t;
}

// Returns a changed copy and leaves the given record alone, so other holders of the pointer do not
// see the change. Named fields are replaced or added as strings and the rest is kept: a record
// with a = 1 and b = "x", given b = "y", becomes a = 1 and b = "y". A null record or unreadable
// JSON starts from an empty object.
ThingPtr with_fields(const ThingPtr& record, const std::vector<std::pair<std::string, std::string>>& fields) {
    json j = json::object();
    if (record && !record->raw.empty()) {
        try {
            j = json::parse(record->raw);
        } catch (const json::exception&) {
            j = json::object();
        }
        if (!j.is_object()) j = json::object();
    }
    for (const auto& [k, v] : fields) j[k] = v;
    auto t = std::make_shared<reddit::Thing>(record ? *record : reddit::Thing(reddit::Kind::Other));
    t->raw = j.dump();
    return t;
}

// A null record and a missing field both read as empty text. Where that difference matters the
// caller has to test has_field, as rule_kind_row does.
std::string text_of(const ThingPtr& record, const std::string& key) {
    if (!record) return {};
    return record->json_string(key).value_or(std::string());
}

// ------------------------------------------------------------ required fields

std::optional<std::string> first_missing(const std::vector<Required>& fields) {
    // The order of the list is the order of reporting, so callers put the field to be named first
    // at the front.
    for (const auto& f : fields)
        if (f.text.empty()) return f.message;
    return std::nullopt;
}

// ------------------------------------------------------------ removal reasons

std::vector<ThingPtr> parse_removal_reasons(const std::string& body, const std::string& sub) {
    // The answer keeps the reasons in an object keyed by id and their sequence in a separate
    // array. With data for a and b and the order b, x, a, the result is b, a: x has no data and is
    // dropped. Without an order array the sequence is that of the object's keys.
    json j = parse_or_throw(body, "removal reasons");
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object())
        throw reddit::BadJson(200, "OK", "removal reasons: no data");
    const json& data = j["data"];
    std::vector<std::string> order;
    if (j.contains("order") && j["order"].is_array()) {
        for (const auto& id : j["order"])
            if (id.is_string() && data.contains(id.get<std::string>())) order.push_back(id.get<std::string>());
    } else {
        for (auto it = data.begin(); it != data.end(); ++it) order.push_back(it.key());
    }
    std::vector<ThingPtr> out;
    for (const auto& id : order) {
        // Indexing a constant JSON object needs an existing key. The filter above ensures it by
        // keeping only ids found in data.
        const json& r = data[id];
        if (!r.is_object()) continue;
        // The key under which the reason was stored stands in when the entry has no id of its own.
        json rec = {{"id", str(r, "id").empty() ? id : str(r, "id")},
                    {"title", str(r, "title")},
                    {"message", str(r, "message")},
                    {"subreddit", sub}};
        out.push_back(make_record(rec.dump()));
    }
    return out;
}

// The subreddit name is encoded because it becomes one segment of the path.
std::string removal_reasons_path(const std::string& sub) {
    return "/api/v1/" + reddit::Session::enc(sub) + "/removal_reasons";
}

std::string removal_reason_path(const std::string& sub, const std::string& id) {
    return removal_reasons_path(sub) + "/" + reddit::Session::enc(id);
}

reddit::Params removal_reason_form(const std::string& title, const std::string& message) {
    return {{"api_type", "json"}, {"message", message}, {"title", title}};
}

// ------------------------------------------------------------ removal

std::vector<Request> removal_requests(const std::string& fullname, const std::string& note, bool spam,
                                      const std::optional<std::string>& reason_id) {
    // The removal comes first and is always present. The second request follows only if there is a
    // reason or a note to record: no reason and an empty note give one request, a note alone gives
    // two, with reason_id sent as JSON null.
    std::vector<Request> out;
    out.push_back({"POST", "/api/remove/", {{"api_type", "json"}, {"id", fullname}, {"spam", truth(spam)}}});
    if (reason_id || !note.empty()) {
        // This endpoint's form carries the details as JSON text in a single field, so the object
        // is dumped into a string.
        json body = {{"item_ids", json::array({fullname})},
                     {"mod_note", note},
                     {"reason_id", reason_id ? json(*reason_id) : json(nullptr)}};
        out.push_back({"POST", "/api/v1/modactions/removal_reasons", {{"api_type", "json"}, {"json", body.dump()}}});
    }
    return out;
}

// Sends in the order given. An exception from one request leaves the later ones unsent.
void send_all(reddit::Session& s, const std::vector<Request>& requests) {
    for (const auto& r : requests) s.request_raw(r.method, r.path, {}, r.form);
}

// ------------------------------------------------------------ notes

const std::array<NoteCategory, 9>& note_categories() {
    // The note dialog shows the labels in this order and uses the row number to find the code, so
    // rows and entries must stay in step. The last entry has no code and stands for a note without
    // a category.
    static const std::array<NoteCategory, 9> table{{
        {"ABUSE_WARNING", "Abuse Warning"},
        {"BAN", "Ban"},
        {"BOT_BAN", "Bot Ban"},
        {"HELPFUL_USER", "Helpful User"},
        {"PERMA_BAN", "Perma Ban"},
        {"SOLID_CONTRIBUTOR", "Solid Contributer"},
        {"SPAM_WARNING", "Spam Warning"},
        {"SPAM_WATCH", "Spam Watch"},
        {std::nullopt, "No Category"},
    }};
    return table;
}

// An absent code matches the last table entry, because two empty optionals compare equal, and
// gives "No Category". A code outside the table throws instead of giving a blank label.
std::string note_label(const std::optional<std::string>& code) {
    for (const auto& c : note_categories())
        if (c.code == code) return c.label;
    throw std::out_of_range("unknown note category " + code.value_or(""));
}

// After a click the two boxes are opposites, so unticking one ticks the other and exactly one item
// is attached.
void NoteBoxes::comment_clicked(bool ticked) {
    comment = ticked;
    submission = !ticked;
}

void NoteBoxes::submission_clicked(bool ticked) {
    submission = ticked;
    // Without a comment box there is no counterpart, so the submission may be left unticked.
    if (!has_comment_box) return;
    comment = !ticked;
}

// Category and item are optional: an absent code or an empty reddit_id leaves the field out
// altogether instead of sending it empty.
reddit::Params note_form(const std::string& sub, const std::string& user, const std::string& note,
                         const std::optional<std::string>& code, const std::string& reddit_id) {
    reddit::Params f{{"api_type", "json"}};
    if (code) f.emplace_back("label", *code);
    f.emplace_back("note", note);
    if (!reddit_id.empty()) f.emplace_back("reddit_id", reddit_id);
    f.emplace_back("subreddit", sub);
    f.emplace_back("user", user);
    return f;
}

reddit::Params recent_notes_query(const std::string& sub, const std::string& user) {
    return {{"subreddits", sub}, {"users", user}};
}

std::vector<std::string> note_lines(const std::string& body) {
    json j = parse_or_throw(body, "moderator notes");
    if (!j.is_object() || !j.contains("mod_notes") || !j["mod_notes"].is_array())
        throw reddit::BadJson(200, "OK", "moderator notes: no mod_notes");
    std::vector<std::string> lines;
    for (const auto& n : j["mod_notes"]) {
        if (!n.is_object()) continue;  // a user without a note in the subreddit
        // An entry without user_note_data still produces a line, with no category and empty text.
        std::optional<std::string> code;
        std::string text;
        if (auto it = n.find("user_note_data"); it != n.end() && it->is_object()) {
            if (auto l = it->find("label"); l != it->end() && l->is_string()) code = l->get<std::string>();
            text = str(*it, "note");
        }
        // Numbers count the lines produced, not the positions in the answer. If the second of
        // three entries is null, the third becomes "Note 2".
        lines.push_back("Note " + std::to_string(lines.size() + 1) + ": Category: " + note_label(code) +
                        ", Moderator: " + str(n, "operator") + ": " + text);
    }
    return lines;
}

// ------------------------------------------------------------ bans

const std::vector<std::string>& ban_durations() {
    // Built once, on first use: "permanent", then 1 to 27 days, then six longer periods, 34 rows
    // in all. For rows 1 to 27 the row number equals the number of days.
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> r{"permanent"};
        for (int n = 1; n <= 27; ++n) r.push_back(std::to_string(n) + "  days");
        for (const char* s : {"56 days", "112 days", "150 days", "200 days", "300 days", "400 days"}) r.push_back(s);
        return r;
    }();
    return rows;
}

// Takes the digits before the first blank, so "7  days" gives 7 and "112 days" gives 112; one or
// two blanks make no difference. No value means a ban without an end. Text that does not start
// with a number makes std::stoi throw.
std::optional<int> ban_days(const std::string& row) {
    if (row == "permanent") return std::nullopt;
    return std::stoi(row.substr(0, row.find(' ')));
}

reddit::Params ban_form(const std::string& name, const std::string& reason, const std::string& row) {
    reddit::Params f{{"api_type", "json"}, {"ban_reason", reason}};
    // A permanent ban is expressed by leaving the duration out.
    if (auto d = ban_days(row)) f.emplace_back("duration", std::to_string(*d));
    f.emplace_back("name", name);
    f.emplace_back("type", "banned");
    return f;
}

std::string ban_path(const std::string& sub) { return "/r/" + reddit::Session::enc(sub) + "/api/friend/"; }

std::string banned_message(const std::string& name) { return "The selected person, " + name + " has been banned!"; }

// ------------------------------------------------------------ flair templates

reddit::Params flair_template_form(const std::string& id, const std::string& text, bool mod_only,
                                   bool text_editable) {
    reddit::Params f{{"api_type", "json"}};
    // An empty id creates a template and needs its type; a given id changes the template with that
    // id, and the type is not sent.
    if (id.empty())
        f.emplace_back("flair_type", "USER_FLAIR");
    else
        f.emplace_back("flair_template_id", id);
    f.emplace_back("mod_only", mod_only ? "true" : "false");
    f.emplace_back("text", text);
    f.emplace_back("text_editable", text_editable ? "true" : "false");
    return f;
}

std::string flair_template_path(const std::string& sub) {
    return "/r/" + reddit::Session::enc(sub) + "/api/flairtemplate_v2";
}

// Brings both spellings of the answer's fields to one form, so that readers of the record need
// only mod_only, text_editable, id, template_id and text. The other fields stay as they came.
ThingPtr template_record(const std::string& body) {
    json j = parse_or_throw(body, "flair template");
    if (!j.is_object()) throw reddit::BadJson(200, "OK", "flair template: not an object");
    // The snake-case name wins when it holds a boolean, even a false one; otherwise the camel-case
    // name is used, and with neither the flag is false. Testing contains first matters because
    // indexing a changeable JSON object with a missing key would add that key.
    auto flag = [&](const char* camel, const char* snake) {
        if (j.contains(snake) && j[snake].is_boolean()) return j[snake].get<bool>();
        return j.contains(camel) && j[camel].is_boolean() && j[camel].get<bool>();
    };
    // Worked out before either field is written, since both are then overwritten with the same id.
    const std::string id = str(j, "id").empty() ? str(j, "template_id") : str(j, "id");
    j["mod_only"] = flag("modOnly", "mod_only");
    j["text_editable"] = flag("textEditable", "text_editable");
    j["id"] = id;
    j["template_id"] = id;
    j["text"] = str(j, "text");
    return make_record(j.dump());
}

// ------------------------------------------------------------ collections

reddit::Params create_collection_form(const std::string& sr_fullname, const std::string& title,
                                      const std::string& description) {
    return {{"api_type", "json"}, {"description", description}, {"sr_fullname", sr_fullname}, {"title", title}};
}

// ------------------------------------------------------------ rules

bool is_empty_record(const ThingPtr& record) {
    // Null, blank, unreadable, a value that is no object and an object without fields all count as
    // empty. The rule editor treats such a record as a rule still to be created.
    if (!record || record->raw.empty()) return true;
    try {
        json j = json::parse(record->raw);
        return !j.is_object() || j.empty();
    } catch (const json::exception&) {
        return true;
    }
}

// rule_dlg picks the button handlers by comparing these texts, so a change here has to be made
// there too.
std::vector<std::string> rule_buttons(const ThingPtr& record) {
    if (is_empty_record(record)) return {"Create.", kCancel};
    return {"Update.", "Delete.", kCancel};
}

// The comparison is exact. No value means either that there is no kind yet or that the kind is not
// one of those offered; the rule editor tells the two apart with is_empty_record.
std::optional<std::size_t> rule_kind_row(const ThingPtr& record) {
    if (!record || !record->has_field("kind")) return std::nullopt;
    const std::string kind = text_of(record, "kind");
    for (std::size_t i = 0; i < kRuleKinds.size(); ++i)
        if (kind == kRuleKinds[i]) return i;
    return std::nullopt;
}

reddit::Params add_rule_form(const std::string& sub, const std::string& short_name,
                             const std::string& description, const std::string& kind) {
    return {{"api_type", "json"}, {"description", description}, {"kind", kind}, {"r", sub},
            {"short_name", short_name}};
}

reddit::Params update_rule_form(const std::string& sub, const ThingPtr& record, const std::string& short_name,
                                const std::string& description, const std::string& kind) {
    // old_short_name comes from the stored record and short_name from the editor, so a rule can be
    // renamed: the first says which rule is meant, the second what it is called afterwards.
    reddit::Params f{{"api_type", "json"},
                     {"description", description},
                     {"kind", kind},
                     {"old_short_name", text_of(record, "short_name")},
                     {"r", sub},
                     {"short_name", short_name}};
    // The rule's other setting keeps its value.
    if (auto v = record ? record->json_string("violation_reason") : std::nullopt) f.emplace_back("violation_reason", *v);
    return f;
}

reddit::Params remove_rule_form(const std::string& sub, const ThingPtr& record) {
    // The stored name identifies the rule, so text typed in the editor but not saved has no
    // influence on what is deleted.
    return {{"api_type", "json"}, {"r", sub}, {"short_name", text_of(record, "short_name")}};
}

ThingPtr rule_from_answer(const std::string& body) {
    json j = parse_or_throw(body, "rule");
    // Points into j instead of copying, so j has to stay alive and unchanged while it is used.
    const json* data = nullptr;
    if (j.is_object() && j.contains("json") && j["json"].is_object() && j["json"].contains("data"))
        data = &j["json"]["data"];
    if (!data || !data->is_object() || !data->contains("rules"))
        throw reddit::BadJson(200, "OK", "rule: the answer holds no rule");
    json rules = (*data)["rules"];
    // The rules may arrive as an array or as a string that itself contains JSON; the string form
    // is parsed a second time. Only the first rule is used, and an empty array is an error.
    if (rules.is_string()) rules = parse_or_throw(rules.get<std::string>(), "rule");
    if (!rules.is_array() || rules.empty() || !rules[0].is_object())
        throw reddit::BadJson(200, "OK", "rule: the answer holds no rule");
    return make_record(rules[0].dump());
}

// ------------------------------------------------------------ user flair

std::vector<FlairTemplate> parse_user_flairs(const std::string& body) {
    json j = parse_or_throw(body, "user flair templates");
    if (!j.is_array()) throw reddit::BadJson(200, "OK", "user flair templates: not a list");
    std::vector<FlairTemplate> out;
    // Entries that are not objects are skipped. List rows and templates still agree, because the
    // dialog fills its list from this result.
    for (const auto& t : j)
        if (t.is_object()) out.push_back({str(t, "id"), str(t, "text")});
    return out;
}

// Records which subreddit row the templates came from, so that a later choice cannot mix the
// flairs of one subreddit with the name of another.
void FlairPairing::filled(std::size_t row, std::vector<FlairTemplate> templates) {
    row_ = row;
    s_ = std::move(templates);
}

// Called before each fetch. With no row recorded, choose refuses whatever is focused until filled
// has run again.
void FlairPairing::cleared() {
    row_.reset();
    s_.clear();
}

// The flair is checked first, so with nothing chosen at all the message is about the flair. If the
// flairs were loaded for row 2 and the focus has since moved to row 3, the choice still names row
// 2. When oops is set, the other two members hold no choice.
FlairPairing::Choice FlairPairing::choose(long focused_subreddit, long focused_flair) const {
    Choice c;
    if (focused_flair < 0 || !row_ || static_cast<std::size_t>(focused_flair) >= s_.size()) {
        c.oops = "A flair has not been selected.";
        return c;
    }
    if (focused_subreddit < 0) {
        c.oops = "A subreddit has not been selected.";
        return c;
    }
    c.subreddit_row = *row_;
    c.flair = s_[static_cast<std::size_t>(focused_flair)];
    return c;
}

// The template's own text is sent along with its id.
reddit::Params selectflair_form(const std::string& name, const FlairTemplate& t) {
    return {{"api_type", "json"}, {"flair_template_id", t.id}, {"name", name}, {"text", t.text}};
}

}  // namespace modtools
