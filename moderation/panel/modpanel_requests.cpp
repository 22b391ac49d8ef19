/*
 * Carries out the panel's loads and changes as Reddit API calls on the session passed in, keeping
 * no state between calls. Loads start at fetch_category, which picks the request by the category's
 * row text and hands raw JSON to the parsers of modpanel_logic.h, while plain listings come ready
 * from the client. Changes go through post() or the session's send(), with check_answer turning
 * errors inside an accepted answer into exceptions. Settings and flair edits send a whole record,
 * so they depend on one read earlier.
 */
#include "moderation/panel/modpanel_requests.h"

#include <nlohmann/json.hpp>

#include "moderation/panel/modpanel_logic.h"
#include "reddit/errors.h"
#include "reddit/session.h"

namespace modpanel {

using J = nlohmann::ordered_json;
using reddit::Session;

namespace {

std::string sr(const std::string& sub) { return "/r/" + Session::enc(sub); }

// Takes the form by value, so the added field stays out of the caller's copy. api_type=json makes
// Reddit report errors in the "json" envelope that check_answer looks for.
std::string post(const SessionPtr& s, const std::string& path, reddit::Params form) {
    form.emplace_back("api_type", "json");
    std::string body = s->post_raw(path, form);
    check_answer(body);
    return body;
}

std::vector<reddit::ThingPtr> all_of(const SessionPtr& s, const std::string& path) {
    // One call of the client's listing with its defaults: at most 100 entries.
    return s->listing(path, {}, Session::kDefaultLimit).all();
}

// Collections are asked for by the subreddit's fullname, not its display name, so loading them
// needs this extra lookup first.
std::string subreddit_fullname(const SessionPtr& s, const std::string& sub) {
    return s->subreddit(sub).fetch()->name;
}

}  // namespace

// Reddit can refuse a request and still answer 200, so the body decides. Empty, non-JSON and
// non-object bodies pass as success.
void check_answer(std::string_view body) {
    if (body.empty()) return;
    J j = J::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    const J* errors = nullptr;
    // The envelope wins: with {"json": {"errors": []}, "errors": [...]} the empty inner list is
    // used and the answer counts as success.
    if (j.contains("json") && j["json"].is_object() && j["json"].contains("errors")) errors = &j["json"]["errors"];
    else if (j.contains("errors")) errors = &j["errors"];
    if (!errors || !errors->is_array() || errors->empty()) return;
    std::string what;
    for (const J& e : *errors) {
        if (!what.empty()) what += "; ";
        what += e.dump();
    }
    // An error is usually a list of code, message and field: [["NO_TEXT", "we need something
    // here", "text"]] gives the reason "we need something here". Only the first error supplies the
    // reason; `what` holds all of them, joined with "; ".
    std::string reason = "the API refused the request";
    const J& first = (*errors)[0];
    if (first.is_array() && first.size() > 1 && first[1].is_string()) reason = first[1].get<std::string>();
    else if (first.is_object() && first.contains("message") && first["message"].is_string())
        reason = first["message"].get<std::string>();
    throw reddit::ApiError(200, reason, what);
}

// The texts must match the names in categories() exactly, final period included: "Queue." loads,
// "Queue" ends in std::invalid_argument. Rename a row in both places.
std::vector<reddit::ThingPtr> fetch_category(const SessionPtr& s, const std::string& sub, const std::string& c) {
    if (c == "Conversations.")
        return conversations_of(s->get_raw("/api/mod/conversations", {{"entity", sub}}));
    if (c == "Queue.") return all_of(s, sr(sub) + "/about/modqueue");
    if (c == "Reports.") return all_of(s, sr(sub) + "/about/reports");
    if (c == "spam") return all_of(s, sr(sub) + "/about/spam");
    if (c == "Edited") return all_of(s, sr(sub) + "/about/edited");
    if (c == "Unmoderated") return all_of(s, sr(sub) + "/about/unmoderated");
    if (c == "Log.") return all_of(s, sr(sub) + "/about/log");
    if (c == "Bans") return all_of(s, sr(sub) + "/about/banned");
    if (c == "Moderators, including invites.") {
        auto mods = users_of(s->get_raw(sr(sub) + "/about/moderators"));
        // Invites follow the sitting moderators. If this second request throws, the whole load
        // fails and the moderators already read are dropped.
        auto invited = invited_moderators(s, sub);
        mods.insert(mods.end(), invited.begin(), invited.end());
        return mods;
    }
    if (c == "Subreddit Contributors") return users_of(s->get_raw("r/" + Session::enc(sub) + "/about/contributors"));
    if (c == "Wiki Contributors") return users_of(s->get_raw("r/" + Session::enc(sub) + "/about/wikicontributors"));
    if (c == "Rules") return records_of(s->get_raw(sr(sub) + "/about/rules"), "rules", "rule");
    if (c == "Collections")
        return records_of(s->get_raw("/api/v1/collections/subreddit_collections",
                                     {{"sr_fullname", subreddit_fullname(s, sub)}}),
                          "", "collection");
    if (c == "user flairs") return records_of(s->get_raw(sr(sub) + "/api/user_flair_v2"), "", "flair_template");
    if (c == "Post Flairs.") return records_of(s->get_raw(sr(sub) + "/api/link_flair_v2"), "", "flair_template");
    if (c == "Removal Reasons") {
        // {"data": {id: reason}, "order": [ids]}
        const std::string text = s->get_raw("/api/v1/" + Session::enc(sub) + "/removal_reasons");
        J j = J::parse(text, nullptr, false);
        // A failed parse gives a discarded value, which is not an object either, so this one test
        // also covers broken JSON.
        if (!j.is_object() || !j.contains("data") || !j["data"].is_object())
            throw reddit::UnexpectedResponse(200, "", "the answer holds no removal reasons");
        std::vector<reddit::ThingPtr> out;
        const J& data = j["data"];
        if (j.contains("order") && j["order"].is_array()) {
            // With order ["b", "x", "a"] and data holding a, b and c, the rows are b, a: x has no
            // data and c is not listed. The contains() test must come first, since operator[] on a
            // const object needs an existing key.
            for (const J& id : j["order"])
                if (id.is_string() && data.contains(id.get<std::string>()))
                    out.push_back(make_record("removal_reason", data[id.get<std::string>()].dump()));
        } else {
            // ordered_json keeps the answer's own order here; plain nlohmann::json would sort by
            // id.
            for (const auto& [k, v] : data.items()) out.push_back(make_record("removal_reason", v.dump()));
        }
        return out;
    }
    if (c == "Settings.") return setting_records(fetch_settings(s, sub));
    throw std::invalid_argument("no such category");
}

std::vector<reddit::ThingPtr> setting_records(const std::string& settings_json) {
    std::vector<reddit::ThingPtr> out;
    // The value is JSON text, so it is parsed before being nested: true becomes {"key": "...",
    // "value": true}, not the text "true".
    for (const Setting& st : settings_of(settings_json))
        out.push_back(make_record("setting", J{{"key", st.key}, {"value", J::parse(st.value)}}.dump()));
    return out;
}

std::string fetch_settings(const SessionPtr& s, const std::string& sub) {
    return s->get_raw(sr(sub) + "/about/edit");
}

// The path names no subreddit; the record sent has to identify it. All of `current` is written
// back, so a stale copy would undo settings changed elsewhere since it was read.
void update_setting(const SessionPtr& s, const std::string& current, const std::string& key,
                    const std::string& value_json) {
    const std::string body = settings_update(current, key, value_json);
    auto a = s->send("PATCH", "/api/v1/subreddit/update_settings", {}, {}, &body);
    check_answer(a.body);
}

// One endpoint serves all relations, told apart by `type`. Only a moderator invite carries
// permissions, and "+all" grants every one.
void add_relation(const SessionPtr& s, const std::string& sub, const std::string& name, const std::string& type) {
    reddit::Params f = {{"name", name}, {"type", type}};
    if (type == "moderator_invite") f.emplace_back("permissions", "+all");
    post(s, sr(sub) + "/api/friend", f);
}

void remove_relation(const SessionPtr& s, const std::string& sub, const std::string& name, const std::string& type) {
    post(s, sr(sub) + "/api/unfriend", {{"name", name}, {"type", type}});
}

std::vector<reddit::ThingPtr> invited_moderators(const SessionPtr& s, const std::string& sub) {
    return invited_of(s->get_raw("/api/v1/" + Session::enc(sub) + "/moderators_invited"));
}

namespace {
std::string flag(bool b) { return b ? "true" : "false"; }
}  // namespace

// Same endpoint as update_flair; sending no flair_template_id is what makes this a new template.
void create_flair(const SessionPtr& s, const std::string& sub, const std::string& kind, const std::string& text,
                  bool mod_only, bool text_editable) {
    post(s, sr(sub) + "/api/flairtemplate_v2",
         {{"flair_type", kind}, {"text", text}, {"mod_only", flag(mod_only)}, {"text_editable", flag(text_editable)}});
}

// `record` is the template with its changes already made; its raw JSON is the source of the whole
// form.
void update_flair(const SessionPtr& s, const std::string& sub, const std::string& kind, const reddit::Thing& record) {
    J j = J::parse(record.raw, nullptr, false);
    if (!j.is_object()) throw reddit::UnexpectedResponse(0, "", "the flair template holds no record");
    reddit::Params f = {{"flair_type", kind}, {"flair_template_id", j.value("id", std::string())}};
    // Form fields are plain text: a string goes without its JSON quotes, true becomes "true", the
    // number 10 becomes "10". An absent or null field is not sent at all.
    auto text_of = [&](const char* k) -> std::optional<std::string> {
        if (!j.contains(k) || j[k].is_null()) return std::nullopt;
        if (j[k].is_string()) return j[k].get<std::string>();
        if (j[k].is_boolean()) return flag(j[k].get<bool>());
        return j[k].dump();
    };
    // Every field the template has, so the update keeps what was not changed.
    for (const char* k : {"text", "mod_only", "text_editable", "background_color", "text_color", "css_class",
                          "allowable_content", "max_emojis"})
        if (auto v = text_of(k)) f.emplace_back(k, *v);
    post(s, sr(sub) + "/api/flairtemplate_v2", f);
}

void delete_flair(const SessionPtr& s, const std::string& sub, const std::string& id) {
    post(s, sr(sub) + "/api/deleteflairtemplate", {{"flair_template_id", id}});
}

// The body holds only ids, so flair type and subreddit travel as parameters. `records` must be the
// complete list in its new order.
void flair_order(const SessionPtr& s, const std::string& sub, const std::string& kind,
                 const std::vector<reddit::ThingPtr>& records) {
    const std::string body = flair_order_body(records);
    auto a = s->send("PATCH", sr(sub) + "/api/flair_template_order", {{"flair_type", kind}, {"subreddit", sub}}, {},
                     &body);
    check_answer(a.body);
}

void rule_order(const SessionPtr& s, const std::string& sub, const std::vector<reddit::ThingPtr>& records) {
    // The one-argument rule_order of modpanel_logic.h builds the field, so this is no recursion.
    post(s, "/api/reorder_subreddit_rules", {{"r", sub}, {"new_rule_order", modpanel::rule_order(records)}});
}

void delete_collection(const SessionPtr& s, const std::string& collection_id) {
    post(s, "/api/v1/collections/delete_collection", {{"collection_id", collection_id}});
}

// Sent with send() because post() cannot issue a DELETE; an empty answer passes check_answer.
void delete_removal_reason(const SessionPtr& s, const std::string& sub, const std::string& id) {
    auto a = s->send("DELETE", "/api/v1/" + Session::enc(sub) + "/removal_reasons/" + Session::enc(id), {}, {});
    check_answer(a.body);
}

// Marks the conversation read before fetching it. An exception from the marking prevents the
// fetch, but an error list in its answer is not looked at.
std::string read_conversation(const SessionPtr& s, const std::string& id) {
    s->post_raw("/api/mod/conversations/read", {{"conversationIds", id}});
    return s->get_raw("/api/mod/conversations/" + Session::enc(id));
}

void reply_conversation(const SessionPtr& s, const std::string& id, const std::string& body) {
    // Both flags are "False": the reply shows the moderator's name and reaches the user instead of
    // staying a moderators' note.
    post(s, "/api/mod/conversations/" + Session::enc(id),
         {{"body", body}, {"isAuthorHidden", "False"}, {"isInternal", "False"}});
}

void archive_conversation(const SessionPtr& s, const std::string& id) {
    post(s, "/api/mod/conversations/" + Session::enc(id) + "/archive", {});
}

// `action` becomes the endpoint name as it stands, so "approve" posts to /api/approve. It suits
// only endpoints that need no field besides the id, a fullname such as t3_abc.
void mod_action(const SessionPtr& s, const std::string& action, const std::string& fullname) {
    post(s, "/api/" + action, {{"id", fullname}});
}

// Uses the title that came with the comment and fetches the post only when it is empty, which
// costs a request per such comment and may throw.
std::string post_title_of(const SessionPtr& s, const reddit::Comment& c) {
    if (!c.link_title.empty()) return c.link_title;
    // Drops the type prefix, "t3_abc" to "abc"; an id without it is used unchanged.
    const std::string id = c.link_id.rfind("t3_", 0) == 0 ? c.link_id.substr(3) : c.link_id;
    return s->submission(id).fetch()->title;
}

}  // namespace modpanel
