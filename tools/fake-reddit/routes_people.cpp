// The fake Reddit's routes for subreddit and redditor lookups, profiles, friends.
#include "tools/fake-reddit/routes.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// Reads the paging parameters the listings share. A missing limit means 25, "10" gives 10, and
// text that does not start with a number gives 0, as atoi does. No range is enforced here.
ListingQuery query_of(const Request& r) {
    ListingQuery q;
    const std::string limit = r.param("limit");
    q.limit = limit.empty() ? 25 : std::atoi(limit.c_str());
    q.after = r.param("after");
    return q;
}

// Splits at commas without empty names. The comma added at the end flushes the last name, so "a,b"
// gives both and an empty text gives none.
std::vector<std::string> split_names(const std::string& s) {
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

// The refusal for befriending, unfriending by DELETE and blocking. The trusted list reports an
// unknown user in another form, as an error list.
Response no_such_user() {
    return json(400, R"({"fields": ["id"], "explanation": "that user doesn't exist", "message": "Bad Request", "reason": "USER_DOESNT_EXIST"})");
}

}  // namespace

// The handlers keep a reference to the World, which must outlive them. Lookups of one redditor
// return an optional text, and an empty one becomes a 404; the lists are sent as the World gives
// them.
void install_routes_people(Routes& r) {
    World& w = r.world;

    // ---- subreddit lookups
    for (const std::string which : {"default", "popular", "premium"})
        r.api("GET", "/subreddits/" + which, [&w, which](const Request& q) { return json(w.people_subreddits(which, query_of(q))); });
    r.api("GET", "/subreddits/mine/moderator",
          [&w](const Request& q) { return json(w.people_subreddits("moderator", query_of(q))); });
    r.api("GET", "/api/recommend/sr/{names}",
          [&w](const Request& q) { return json(w.people_recommend(split_names(q.path_params.at("names")))); });
    // Reddit answers the random subreddit with a redirect to its page.
    r.api("GET", "/r/random", [&w](const Request&) {
        Response res = text(302, "");
        // The address has no host, so the client stays on this server: the name "pics" gives
        // "/r/pics/".
        res.header("Location", "/r/" + w.people_random_subreddit() + "/");
        return res;
    });
    r.api("POST", "/api/site_admin",
          [&w](const Request& q) { return json(w.people_create_subreddit(q.param("name"), q.param("title"))); });

    // ---- redditors
    r.api("GET", "/users/popular", [&w](const Request& q) { return json(w.people_users_popular(query_of(q))); });
    r.api("GET", "/users/search",
          [&w](const Request& q) { return json(w.people_users_search(q.param("q"), query_of(q))); });
    r.api("GET", "/user/{user}/about", [&w](const Request& q) {
        auto about = w.people_user_about(q.path_params.at("user"));
        return about ? json(*about) : not_found();
    });
    r.api("GET", "/api/v1/user/{user}/trophies", [&w](const Request& q) {
        auto t = w.people_trophies(q.path_params.at("user"));
        return t ? json(*t) : not_found();
    });
    r.api("GET", "/user/{user}/moderated_subreddits", [&w](const Request& q) {
        auto m = w.people_moderated(q.path_params.at("user"));
        return m ? json(*m) : not_found();
    });

    // ---- the user's own relations and profile
    r.api("GET", "/api/v1/me", [&w](const Request&) { return json(w.people_me()); });
    r.api("GET", "/api/v1/me/friends", [&w](const Request&) { return json(w.people_friends()); });
    // Sends the same text as /api/v1/me/friends, but wrapped as the one element of an array.
    r.api("GET", "/prefs/friends", [&w](const Request&) { return json("[" + w.people_friends() + "]"); });
    r.api("GET", "/prefs/trusted", [&w](const Request&) { return json(w.people_trusted()); });
    r.api("GET", "/prefs/blocked", [&w](const Request&) { return json(w.people_blocked()); });
    r.api("PUT", "/api/v1/me/friends/{user}", [&w](const Request& q) {
        const std::string user = q.path_params.at("user");
        // The change is made, or refused, before any answer is built, so the success text below is
        // sent only for a friend the World has accepted.
        if (!w.people_set_friend(user, true)) return no_such_user();
        // The cast drops any fraction of a second and ".0" is added as text, so 1700000000 is sent
        // as 1700000000.0. The id is worked out from the name alone: its hash, cut to below
        // 2000000000, in base 36. The same name therefore gives the same id throughout a run, but
        // std::hash does not promise that between runs.
        return json(R"({"date": )" + std::to_string(static_cast<long long>(w.now())) + R"(.0, "name": ")" + user +
                    R"(", "id": "t2_)" + base36(std::hash<std::string>{}(user) % 2000000000ULL) + "\"}");
    });
    r.api("DELETE", "/api/v1/me/friends/{user}", [&w](const Request& q) {
        if (!w.people_set_friend(q.path_params.at("user"), false)) return no_such_user();
        return text(204, "");
    });
    r.api("POST", "/api/add_whitelisted", [&w](const Request& q) {
        // An unknown user is reported inside the error list, with no error status given, so a
        // client has to read the body to notice the failure.
        if (!w.people_set_trusted(q.param("name"), true))
            return json(R"({"json": {"errors": [["USER_DOESNT_EXIST", "that user doesn't exist", "name"]]}})");
        return json(R"({"json": {"errors": []}})");
    });
    r.api("POST", "/api/remove_whitelisted", [&w](const Request& q) {
        // The result is ignored on purpose of the answer alone: an empty object is sent whether or
        // not the name could be removed.
        w.people_set_trusted(q.param("name"), false);
        return json("{}");
    });
    r.api("POST", "/api/block_user", [&w](const Request& q) {
        const std::string user = q.param("name");
        if (!w.people_set_blocked(user, true)) return no_such_user();
        // The id uses the same formula as the friend answer above, so a user has one id in both.
        // Change the two together.
        return json(R"({"date": )" + std::to_string(static_cast<long long>(w.now())) + R"(.0, "icon_img": "", "id": "t2_)" +
                    base36(std::hash<std::string>{}(user) % 2000000000ULL) + R"(", "name": ")" + user + "\"}");
    });
    r.api("POST", "/api/unfriend", [&w](const Request& q) {
        const std::string type = q.param("type");
        // The type decides which relation is undone: "enemy" lifts a block and "friend" ends a
        // friendship. With another type nothing changes, and the answer is still an empty object.
        if (type == "enemy") w.people_set_blocked(q.param("name"), false);
        else if (type == "friend") w.people_set_friend(q.param("name"), false);
        return json("{}");
    });
    r.api("PATCH", "/api/v1/subreddit/update_settings", [&w](const Request& q) {
        const auto body = nlohmann::json::parse(q.body, nullptr, false);
        // A body that is broken, is no object or has no text under "sr" gives an empty name rather
        // than an exception. The World then gets that name with the unparsed body, and its refusal
        // becomes the 403.
        const std::string sr = body.is_object() && body.contains("sr") && body["sr"].is_string()
                                   ? body["sr"].get<std::string>()
                                   : std::string();
        if (!w.people_update_profile(sr, q.body)) return json(403, R"({"message": "Forbidden", "error": 403})");
        return json("{}");
    });
}

}  // namespace fake_reddit
