// The made-up world's moderation tools of r/quelmo4reddit: removal reasons
// added and edited, moderator notes, collections created and renamed, and
// the subreddit's rules added, changed and removed. Answers take Reddit's
// shapes as recorded.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

using J = nlohmann::ordered_json;

// The one subreddit the signed-in user moderates.
constexpr const char* kSub = "quelmo4reddit";

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Lowers only the requested name, so kSub itself must be written in lower case.
bool is_mod_sub(const std::string& sub) { return lowered(sub) == kSub; }

// A refusal reported in the body under status 200, as one triple of code, text and field. A caller
// has to read the error list, since the status does not show the failure.
World::ModAnswer errors(const char* code, const char* text, const char* field) {
    return {200, J{{"json", {{"errors", J::array({J::array({code, text, field})})}}}}.dump()};
}

// Here the status itself carries the refusal, unlike errors() above.
World::ModAnswer forbidden_answer() { return {403, R"({"message": "Forbidden", "error": 403})"}; }

World::ModAnswer no_errors() { return {200, R"({"json": {"errors": []}})"}; }

// Escapes character by character in one pass, so entities already written are not escaped again.
// An empty description gives an empty paragraph between the two markers.
std::string rule_html(const std::string& description) {
    std::string esc;
    for (char c : description) {
        if (c == '<') esc += "&lt;";
        else if (c == '>') esc += "&gt;";
        else if (c == '&') esc += "&amp;";
        else esc += c;
    }
    return "<!-- SC_OFF --><p>" + esc + "</p>\n<!-- SC_ON -->";
}

// The answer of a rule route: the rule, as a JSON text inside "rules".
World::ModAnswer rule_answer(const J& rule) {
    // The inner dump makes "rules" a string that holds a JSON array, so a client parses twice to
    // reach the rule.
    J data = {{"rules", J::array({rule}).dump()}, {"description_html", rule.value("description_html", "")}};
    return {200, J{{"json", {{"errors", J::array()}, {"data", data}}}}.dump()};
}

}  // namespace

// Reads the fullname out of the subreddit's own about answer, so both agree. It is empty when
// there is no such answer.
std::string World::modtools_sub_fullname() {
    auto about = subreddit_about(kSub);
    if (!about) return {};
    return J::parse(*about)["data"].value("name", "");
}

// Fills the rules and the first note once. The methods that call it lock mu_ first, as it does not
// lock for itself.
void World::modtools_init() {
    if (modtools_ready_) return;
    modtools_ready_ = true;
    // The rules are copied out of the subreddit's answer a single time. From then on the methods
    // below work on this list, and a second filling would undo their changes.
    J rules = J::parse(subreddit_rules(kSub))["rules"];
    for (const auto& r : rules) modtools_rules_.push_back(r.dump());
    // One note the report screen can read from the start.
    J note = {{"subreddit_id", modtools_sub_fullname()}, {"operator_id", "t2_quelmo"},
              {"mod_action_data", {{"action", nullptr}, {"reddit_id", nullptr}, {"details", nullptr}, {"description", nullptr}}},
              {"subreddit", kSub}, {"user", "maple_keys"}, {"operator", me()},
              {"id", "ModNote_00000000-0000-4000-8000-000000000001"},
              {"user_note_data", {{"note", "Answers questions with care."}, {"reddit_id", nullptr}, {"label", "HELPFUL_USER"}}},
              {"user_id", "t2_maple"}, {"created_at", static_cast<long long>(now()) - 86400}, {"type", "NOTE"}};
    modtools_notes_.push_back(note.dump());
}

// ---- removal reasons

World::ModAnswer World::modtools_add_reason(const std::string& sub, const std::string& title,
                                            const std::string& message) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!is_mod_sub(sub)) return forbidden_answer();
    // Permission is checked before the fields, so a request for another subreddit gets 403 even
    // when its title is empty.
    if (title.empty() || message.empty()) return {400, R"({"message": "Bad Request", "error": 400})"};
    // One counter numbers reasons, notes and collections together, so from 4 this gives mt5reason
    // and a note made next gets 6.
    return {200, J{{"id", "mt" + std::to_string(++modtools_next_) + "reason"}}.dump()};
}

World::ModAnswer World::modtools_update_reason(const std::string& sub, const std::string& id, const std::string& title,
                                               const std::string& message) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!is_mod_sub(sub)) return forbidden_answer();
    // A missing id answers 404 before the texts are looked at. With an id, an empty title or
    // message answers 400.
    if (id.empty()) return {404, R"({"message": "Not Found", "error": 404})"};
    if (title.empty() || message.empty()) return {400, R"({"message": "Bad Request", "error": 400})"};
    return {200, ""};
}

// ---- notes

World::ModAnswer World::modtools_add_note(const std::string& sub, const std::string& user, const std::string& note,
                                          const std::string& label, const std::string& reddit_id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    if (!is_mod_sub(sub)) return forbidden_answer();
    if (user.empty() || note.empty()) return {400, R"({"message": "Bad Request", "error": 400})"};
    // The id of the post or comment goes into both data blocks. An empty id or label becomes null,
    // so a reader can tell that none was given.
    J rec = {{"subreddit_id", modtools_sub_fullname()}, {"operator_id", "t2_quelmo"},
             {"mod_action_data",
              {{"action", nullptr}, {"reddit_id", reddit_id.empty() ? J(nullptr) : J(reddit_id)}, {"details", nullptr},
               {"description", nullptr}}},
             {"subreddit", kSub}, {"user", user}, {"operator", me()},
             {"id", "ModNote_" + std::to_string(++modtools_next_)},
             {"user_note_data",
              {{"note", note}, {"reddit_id", reddit_id.empty() ? J(nullptr) : J(reddit_id)},
               {"label", label.empty() ? J(nullptr) : J(label)}}},
             {"user_id", "t2_" + lowered(user)}, {"created_at", static_cast<long long>(now())}, {"type", "NOTE"}};
    // New notes go at the end, so the list runs oldest first. The reading methods rely on this and
    // walk it backwards.
    modtools_notes_.push_back(rec.dump());
    return {200, J{{"created", rec}}.dump()};
}

World::ModAnswer World::modtools_delete_note(const std::string& sub, const std::string& user,
                                             const std::string& note_id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    if (!is_mod_sub(sub)) return forbidden_answer();
    // Both the note id and its user must match, so a right id with the wrong user deletes nothing.
    // The id is compared exactly, the user without regard to case.
    auto it = std::find_if(modtools_notes_.begin(), modtools_notes_.end(), [&](const std::string& n) {
        J j = J::parse(n);
        return j.value("id", "") == note_id && lowered(j.value("user", "")) == lowered(user);
    });
    if (it == modtools_notes_.end()) return {400, R"({"message": "Bad Request", "error": 400})"};
    modtools_notes_.erase(it);
    return {200, R"({"deleted": true})"};
}

World::ModAnswer World::modtools_notes(const std::string& sub, const std::string& user) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    if (!is_mod_sub(sub)) return forbidden_answer();
    J notes = J::array();
    // Walking from the end gives the newest note first. All matches come in one page, which is why
    // both cursors are null.
    for (auto it = modtools_notes_.rbegin(); it != modtools_notes_.rend(); ++it) {
        J j = J::parse(*it);
        if (lowered(j.value("user", "")) == lowered(user)) notes.push_back(j);
    }
    return {200, J{{"mod_notes", notes}, {"start_cursor", nullptr}, {"end_cursor", nullptr}, {"has_next_page", false}}.dump()};
}

World::ModAnswer World::modtools_recent_notes(const std::vector<std::string>& subs,
                                              const std::vector<std::string>& users) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    // The two lists are read as pairs by position, so they must be equally long and not empty.
    if (subs.size() != users.size() || subs.empty()) return {400, R"({"message": "Bad Request", "error": 400})"};
    J out = J::array();
    for (std::size_t i = 0; i < subs.size(); ++i) {
        // One pair with another subreddit refuses the whole request, even if earlier pairs were
        // already answered.
        if (!is_mod_sub(subs[i])) return forbidden_answer();
        // Stays null when the user has no note and is still added to the answer, so entry i always
        // belongs to pair i. Asking for maple_keys and then someone without notes gives one note
        // and one null.
        J found = nullptr;
        for (auto it = modtools_notes_.rbegin(); it != modtools_notes_.rend(); ++it) {
            J j = J::parse(*it);
            if (lowered(j.value("user", "")) == lowered(users[i])) {
                found = j;
                break;
            }
        }
        out.push_back(found);
    }
    return {200, J{{"mod_notes", out}}.dump()};
}

// ---- collections

World::ModAnswer World::modtools_create_collection(const std::string& sr_fullname, const std::string& title,
                                                   const std::string& description) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // Compares the "t5_" fullname, not the subreddit's name. No call to modtools_init is needed,
    // as that fills only rules and notes.
    if (sr_fullname != modtools_sub_fullname()) return forbidden_answer();
    if (title.empty()) return errors("TOO_SHORT", "this is too short", "title");
    // The counter sits in the first part of an otherwise fixed id, so each collection gets its
    // own.
    const std::string id = "0000mt" + std::to_string(++modtools_next_) + "-1e48-4729-a8d4-99843c5af9b8";
    J rec = {{"subreddit_id", sr_fullname}, {"description", description}, {"author_name", me()},
             {"collection_id", id}, {"display_layout", nullptr},
             {"permalink", "https://www.reddit.com/r/" + std::string(kSub) + "/collection/" + id},
             {"link_ids", J::array()}, {"title", title}, {"created_at_utc", now()}, {"author_id", "t2_quelmo"},
             {"last_update_utc", now()}};
    modtools_collections_.push_back(rec.dump());
    return {200, rec.dump()};
}

World::ModAnswer World::modtools_update_collection(const std::string& id, const std::string& field,
                                                   const std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // Only a title must have text; a description may be emptied.
    if (field == "title" && value.empty()) return errors("TOO_SHORT", "this is too short", "title");
    if (id.empty()) return errors("INVALID_COLLECTION_ID", "that collection doesn't exist", "collection_id");
    for (auto& c : modtools_collections_) {
        J j = J::parse(c);
        if (j.value("collection_id", "") == id) {
            // The field name is used directly as the key in the record, and the changed record is
            // written back in place on the next line.
            j[field] = value;
            c = j.dump();
        }
    }
    return no_errors();
}

// ---- rules

World::ModAnswer World::modtools_add_rule(const std::string& sub, const std::string& short_name,
                                          const std::string& description, const std::string& kind,
                                          const std::string& violation_reason) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    if (!is_mod_sub(sub)) return errors("SUBREDDIT_NOEXIST", "that subreddit doesn't exist", "r");
    if (short_name.empty()) return errors("NO_TEXT", "we need something here", "short_name");
    if (kind != "all" && kind != "comment" && kind != "link") return errors("INVALID_OPTION", "that option is not valid", "kind");
    // Names must be unique because updating and removing find a rule by its short name. The
    // comparison is exact, so a different case counts as a different name.
    for (const auto& r : modtools_rules_)
        if (J::parse(r).value("short_name", "") == short_name) return errors("SR_RULE_EXISTS", "a rule with that name already exists", "short_name");
    // Priorities count from 0, so the present number of rules is the next one: with three rules
    // the new one gets 3. An empty violation reason falls back on the short name.
    J rule = {{"kind", kind}, {"description", description}, {"short_name", short_name},
              {"violation_reason", violation_reason.empty() ? short_name : violation_reason},
              {"created_utc", now()}, {"priority", static_cast<int>(modtools_rules_.size())},
              {"description_html", rule_html(description)}};
    modtools_rules_.push_back(rule.dump());
    return rule_answer(rule);
}

// Finds the rule by its old name and rewrites it in place, so its position and priority stay. The
// HTML is made again from the new description so that the two forms agree.
World::ModAnswer World::modtools_update_rule(const std::string& sub, const std::string& old_short_name,
                                             const std::string& short_name, const std::string& description,
                                             const std::string& kind, const std::string& violation_reason) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    if (!is_mod_sub(sub)) return errors("SUBREDDIT_NOEXIST", "that subreddit doesn't exist", "r");
    if (short_name.empty()) return errors("NO_TEXT", "we need something here", "short_name");
    for (auto& r : modtools_rules_) {
        J j = J::parse(r);
        if (j.value("short_name", "") != old_short_name) continue;
        j["short_name"] = short_name;
        j["description"] = description;
        j["description_html"] = rule_html(description);
        j["kind"] = kind;
        // An empty violation reason keeps the old one, whereas an empty description does replace
        // the old text.
        if (!violation_reason.empty()) j["violation_reason"] = violation_reason;
        r = j.dump();
        return rule_answer(j);
    }
    return errors("SR_RULE_DOESNT_EXIST", "that rule doesn't exist", "old_short_name");
}

World::ModAnswer World::modtools_remove_rule(const std::string& sub, const std::string& short_name) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    if (!is_mod_sub(sub)) return errors("SUBREDDIT_NOEXIST", "that subreddit doesn't exist", "r");
    auto it = std::find_if(modtools_rules_.begin(), modtools_rules_.end(),
                           [&](const std::string& r) { return J::parse(r).value("short_name", "") == short_name; });
    if (it == modtools_rules_.end()) return errors("SR_RULE_DOESNT_EXIST", "that rule doesn't exist", "short_name");
    modtools_rules_.erase(it);
    J rest = J::array();
    // Numbers the remaining rules again without a gap. modtools_add_rule uses the list size as the
    // next priority: if 0 were removed from 0, 1, 2 and the rest kept 1, 2, a new rule would get 2
    // a second time.
    int prio = 0;
    for (auto& r : modtools_rules_) {
        J j = J::parse(r);
        j["priority"] = prio++;
        r = j.dump();
        rest.push_back(j);
    }
    // Answers with all remaining rules, again as JSON text inside "rules".
    J data = {{"rules", rest.dump()}};
    return {200, J{{"json", {{"errors", J::array()}, {"data", data}}}}.dump()};
}

// Gives the names in stored order, filling the rules first if no other call has done so.
std::vector<std::string> World::modtools_rule_names() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modtools_init();
    std::vector<std::string> out;
    for (const auto& r : modtools_rules_) out.push_back(J::parse(r).value("short_name", ""));
    return out;
}

}  // namespace fake_reddit
