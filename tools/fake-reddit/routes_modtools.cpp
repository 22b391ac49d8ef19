// The fake Reddit's routes for moderation tools: removal reasons, notes, bans, flair templates, collections, rules.
// Bans (r/{sub}/api/friend), the listing of removal reasons and the user
// flair templates are the moderation panel's routes; removals and flair
// selection are the post menus'.
#include "tools/fake-reddit/routes.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// The first half of the pair is the status and the second the body. The World so decides between
// success and failure itself, and the handlers below that use this need no error branches.
Response answer(const World::ModAnswer& a) { return json(a.first, a.second); }

// The comma added to the text makes the loop push the last piece too, so nothing is left to do
// after it. "a,,b" is read as "a,,b," and gives "a" and "b"; an empty text gives an empty list.
std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s + ",") {
        if (c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

}  // namespace

// Most handlers only pick out the parameters and pass them to the World, which they hold by
// reference, so it must outlive the routes. A missing parameter is not caught here but left to the
// World.
void install_routes_modtools(Routes& r) {
    World& w = r.world;

    // ---- removal reasons
    r.api("POST", "/api/v1/{sub}/removal_reasons", [&w](const Request& q) {
        return answer(w.modtools_add_reason(q.path_params.at("sub"), q.param("title"), q.param("message")));
    });
    r.api("PUT", "/api/v1/{sub}/removal_reasons/{id}", [&w](const Request& q) {
        return answer(w.modtools_update_reason(q.path_params.at("sub"), q.path_params.at("id"), q.param("title"),
                                               q.param("message")));
    });
    // The reason and note of a removal: a JSON text in the form field "json".
    r.api("POST", "/api/v1/modactions/removal_reasons", [](const Request& q) {
        // Parsing without exceptions turns bad text into a value that is no object, so it ends in
        // the 400 below. The order of the checks matters: item_ids is looked up only once the
        // object is known to hold it. {"item_ids": []} is refused, {"item_ids": ["x"]} passes, and
        // the entries themselves are not examined. The post menus register the same address with a
        // looser check, and the route added last wins.
        const auto j = nlohmann::json::parse(q.param("json"), nullptr, false);
        if (!j.is_object() || !j.contains("item_ids") || !j["item_ids"].is_array() || j["item_ids"].empty())
            return json(400, R"({"message": "Bad Request", "error": 400})");
        return json(200, "");
    });

    // ---- moderator notes
    r.api("POST", "/api/mod/notes", [&w](const Request& q) {
        return answer(w.modtools_add_note(q.param("subreddit"), q.param("user"), q.param("note"), q.param("label"),
                                          q.param("reddit_id")));
    });
    r.api("GET", "/api/mod/notes", [&w](const Request& q) {
        return answer(w.modtools_notes(q.param("subreddit"), q.param("user")));
    });
    r.api("DELETE", "/api/mod/notes", [&w](const Request& q) {
        return answer(w.modtools_delete_note(q.param("subreddit"), q.param("user"), q.param("note_id")));
    });
    r.api("GET", "/api/mod/notes/recent", [&w](const Request& q) {
        // The two lists are split separately, and their lengths are not compared here.
        return answer(w.modtools_recent_notes(split_commas(q.param("subreddits")), split_commas(q.param("users"))));
    });

    // ---- collections
    r.api("POST", "/api/v1/collections/create_collection", [&w](const Request& q) {
        return answer(w.modtools_create_collection(q.param("sr_fullname"), q.param("title"), q.param("description")));
    });
    // One word serves as the end of the path, the field the World changes and the form parameter
    // read. "title" gives update_collection_title, which reads "title". The handler captures its
    // own copy because the loop variable is gone after each round.
    for (const std::string field : {"title", "description"}) {
        r.api("POST", "/api/v1/collections/update_collection_" + field, [&w, field](const Request& q) {
            return answer(w.modtools_update_collection(q.param("collection_id"), field, q.param(field)));
        });
    }

    // ---- rules
    r.api("POST", "/api/add_subreddit_rule", [&w](const Request& q) {
        return answer(w.modtools_add_rule(q.param("r"), q.param("short_name"), q.param("description"), q.param("kind"),
                                          q.param("violation_reason")));
    });
    r.api("POST", "/api/update_subreddit_rule", [&w](const Request& q) {
        // These requests carry no id for a rule, so the old short name is sent beside the new one;
        // otherwise a renamed rule could not be found.
        return answer(w.modtools_update_rule(q.param("r"), q.param("old_short_name"), q.param("short_name"),
                                             q.param("description"), q.param("kind"), q.param("violation_reason")));
    });
    r.api("POST", "/api/remove_subreddit_rule", [&w](const Request& q) {
        return answer(w.modtools_remove_rule(q.param("r"), q.param("short_name")));
    });
}

}  // namespace fake_reddit
