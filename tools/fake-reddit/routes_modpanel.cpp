// The fake Reddit's routes for moderation panel: categories, modmail, reports, bans, settings.
#include "tools/fake-reddit/routes.h"

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// Cuts the text at commas and drops empty pieces, so "a,,b," gives "a" and "b", and an empty text
// gives an empty list. Spaces are kept as part of a piece.
std::vector<std::string> split_ids(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last id has no comma behind it, so the loop leaves it in cur. The check keeps a trailing
    // comma from adding an empty id.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

Response not_found_json() { return json(404, R"({"message": "Not Found", "error": 404})"); }
Response forbidden() { return json(403, R"({"message": "Forbidden", "error": 403})"); }

}  // namespace

// The handlers hold the World by reference and keep nothing of r itself, so the World must outlive
// the routes while r may go once this returns. Where a World call can come back empty or false,
// the handler turns that into a 403 or a 404.
void install_routes_modpanel(Routes& r) {
    World& w = r.world;

    // ---- modmail
    r.api("GET", "/api/mod/conversations", [&w](const Request&) { return json(w.modpanel_conversations()); });
    r.api("GET", "/api/mod/conversations/{id}", [&w](const Request& q) {
        auto c = w.modpanel_conversation(q.path_params.at("id"));
        return c ? json(*c) : not_found_json();
    });
    r.api("POST", "/api/mod/conversations/{id}", [&w](const Request& q) {
        // Checked before the World is asked, so an empty reply leaves the conversation untouched,
        // and the 400 comes even when the conversation id is unknown.
        if (q.param("body").empty())
            return json(400, R"({"fields": ["body"], "explanation": "This field is required", "message": "Bad Request", "reason": "NO_TEXT"})");
        auto c = w.modpanel_reply(q.path_params.at("id"), q.param("body"));
        return c ? json(201, *c) : not_found_json();
    });
    // After the route of one conversation: the route added last wins.
    r.api("POST", "/api/mod/conversations/read", [&w](const Request& q) {
        // An empty or missing field becomes an empty list, and the answer is 204 all the same.
        w.modpanel_mark_read(split_ids(q.param("conversationIds")));
        return json(204, "");
    });
    r.api("POST", "/api/mod/conversations/{id}/archive", [&w](const Request& q) {
        return w.modpanel_archive(q.path_params.at("id")) ? json(200, "{}") : not_found_json();
    });

    // ---- queues, log, relations
    for (const char* which : {"modqueue", "reports", "spam", "edited", "unmoderated", "log", "banned", "contributors",
                              "wikicontributors"}) {
        // The copy as a string lets the path be joined with + and gives each handler its own word.
        // For "spam" the path ends in /about/spam and the World is asked for "spam".
        const std::string word = which;
        r.api("GET", "/r/{sub}/about/" + word, [&w, word](const Request& q) {
            auto a = w.modpanel_about(q.path_params.at("sub"), word);
            return a ? json(*a) : forbidden();
        });
    }
    r.api("GET", "/api/v1/{sub}/moderators_invited", [&w](const Request& q) {
        auto a = w.modpanel_invited(q.path_params.at("sub"));
        return a ? json(*a) : forbidden();
    });
    r.api("POST", "/r/{sub}/api/friend", [&w](const Request& q) {
        // Adding and removing a relation share one World call, told apart by the last argument. It
        // returns the whole answer text, so there is no branch for a refusal here.
        return json(w.modpanel_friend(q.path_params.at("sub"), q.param("name"), q.param("type"), true));
    });
    r.api("POST", "/r/{sub}/api/unfriend", [&w](const Request& q) {
        return json(w.modpanel_friend(q.path_params.at("sub"), q.param("name"), q.param("type"), false));
    });
    // Locking and ignoring reports are the post menus' routes.
    r.api("POST", "/api/approve", [&w](const Request& q) {
        return w.modpanel_action("approve", q.param("id")) ? json("{}") : json(403, R"({"message": "Forbidden", "error": 403})");
    });

    // ---- settings; the profile's own settings (the people area) go on
    // through the same address.
    r.api("GET", "/r/{sub}/about/edit", [&w](const Request& q) {
        auto s = w.modpanel_settings(q.path_params.at("sub"));
        return s ? json(*s) : forbidden();
    });
    // The people area registers this same method and path, and the route added last wins, so this
    // handler answers only when it is installed after that one.
    r.api("PATCH", "/api/v1/subreddit/update_settings", [&w](const Request& q) {
        // The subreddit settings are tried first. Only when that call returns nothing does the
        // body go on to the profile update, so one request is never answered by both.
        if (auto done = w.modpanel_update_settings(q.body)) return json(*done);
        // With exceptions switched off, text that is not JSON parses to a discarded value, which
        // is no object. The checks then run from left to right before the value is read: {"sr":
        // 5}, {} and broken text all give an empty sr instead of throwing.
        const auto body = nlohmann::json::parse(q.body, nullptr, false);
        const std::string sr = body.is_object() && body.contains("sr") && body["sr"].is_string()
                                   ? body["sr"].get<std::string>()
                                   : std::string();
        if (!w.people_update_profile(sr, q.body)) return forbidden();
        return json("{}");
    });

    // ---- flair templates, collections, removal reasons
    r.api("GET", "/r/{sub}/api/user_flair_v2", [&w](const Request& q) {
        auto f = w.modpanel_user_flairs(q.path_params.at("sub"));
        return f ? json(*f) : forbidden();
    });
    r.api("POST", "/r/{sub}/api/flairtemplate_v2", [&w](const Request& q) {
        // Only the exact text "true" switches the last two options on; "True" and "1" read as
        // false here, while the post menus' truth() takes them as true.
        return json(w.modpanel_flair_template(q.path_params.at("sub"), q.param("flair_type"),
                                              q.param("flair_template_id"), q.param("text"),
                                              q.param("mod_only") == "true", q.param("text_editable") == "true"));
    });
    r.api("POST", "/r/{sub}/api/deleteflairtemplate", [&w](const Request& q) {
        return w.modpanel_delete_flair(q.path_params.at("sub"), q.param("flair_template_id")) ? json("{}") : forbidden();
    });
    r.api("PATCH", "/r/{sub}/api/flair_template_order", [](const Request& q) {
        // Only the shape is checked: an array, even an empty one, is accepted, and broken JSON or
        // an object gets 400. The handler captures no World, so the order sent is not stored.
        const auto ids = nlohmann::json::parse(q.body, nullptr, false);
        if (!ids.is_array()) return json(400, R"({"message": "Bad Request", "error": 400})");
        return json(200, "");
    });
    r.api("POST", "/api/reorder_subreddit_rules", [](const Request& q) {
        // As with the flair order, the new order is only required to be there; nothing is stored.
        if (q.param("new_rule_order").empty()) return json(400, R"({"message": "Bad Request", "error": 400})");
        return json("{}");
    });
    r.api("GET", "/api/v1/collections/subreddit_collections", [&w](const Request& q) {
        auto c = w.modpanel_collections(q.param("sr_fullname"));
        // No result is answered as an empty list, not as an error, so a client sees the same as
        // for a subreddit without collections.
        return c ? json(*c) : json("[]");
    });
    r.api("POST", "/api/v1/collections/delete_collection", [&w](const Request& q) {
        return w.modpanel_delete_collection(q.param("collection_id")) ? json(200, "") : not_found_json();
    });
    r.api("GET", "/api/v1/{sub}/removal_reasons", [&w](const Request& q) {
        auto rr = w.modpanel_removal_reasons(q.path_params.at("sub"));
        return rr ? json(*rr) : forbidden();
    });
    r.api("DELETE", "/api/v1/{sub}/removal_reasons/{id}", [&w](const Request& q) {
        // Both path parts are passed on, so the reason is looked for within the named subreddit.
        // Success is a 204 without a body.
        return w.modpanel_delete_removal_reason(q.path_params.at("sub"), q.path_params.at("id")) ? json(204, "")
                                                                                                  : not_found_json();
    });
}

}  // namespace fake_reddit
