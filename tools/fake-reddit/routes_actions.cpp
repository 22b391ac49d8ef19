// The fake Reddit's routes for post and comment menus: hide, save, mod toggles, awards, flair.
// Hides, saves, edits, deletes and reports are the server's own routes.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {
const char* const kForbidden = R"({"message": "Forbidden", "error": 403})";
bool truth(const std::string& v) { return v == "True" || v == "true" || v == "1"; }
}  // namespace

void install_routes_actions(Routes& r) {
    World& w = r.world;
    // The moderator switches answer an empty object, as recorded; a user who
    // does not moderate the subreddit is refused.
    auto flag = [&w](const char* what, bool on) {
        return [&w, what, on](const Request& q) {
            return w.actions_set(q.param("id"), what, on) ? json("{}") : json(403, kForbidden);
        };
    };
    r.api("POST", "/api/lock", flag("lock", true));
    r.api("POST", "/api/unlock", flag("lock", false));
    r.api("POST", "/api/spoiler", flag("spoiler", true));
    r.api("POST", "/api/unspoiler", flag("spoiler", false));
    r.api("POST", "/api/marknsfw", flag("nsfw", true));
    r.api("POST", "/api/unmarknsfw", flag("nsfw", false));
    r.api("POST", "/api/ignore_reports", flag("ignore_reports", true));
    r.api("POST", "/api/unignore_reports", flag("ignore_reports", false));
    r.api("POST", "/api/remove", flag("remove", true));
    // The removal's note for the other moderators: an empty answer, as recorded.
    r.api("POST", "/api/v1/modactions/removal_reasons", [](const Request& q) {
        return q.param("json").empty() ? json(400, R"({"message": "Bad Request", "error": 400})") : json(200, "");
    });
    r.api("POST", "/api/sendreplies", [&w](const Request& q) {
        return w.actions_set(q.param("id"), "sendreplies", truth(q.param("state"))) ? json("{}") : json(403, kForbidden);
    });
    r.api("POST", "/api/set_subreddit_sticky", [&w](const Request& q) {
        return w.actions_set(q.param("id"), "sticky", truth(q.param("state"))) ? json(R"({"json": {"errors": []}})")
                                                                                 : json(403, kForbidden);
    });
    r.api("POST", "/api/set_original_content", [&w](const Request& q) {
        return w.actions_set(q.param("fullname"), "original", truth(q.param("should_set_oc"))) ? json("{}")
                                                                                              : json(403, kForbidden);
    });
    r.api("POST", "/api/distinguish", [&w](const Request& q) {
        auto a = w.actions_distinguish(q.param("id"), q.param("how"));
        return a ? json(*a) : json(403, kForbidden);
    });
    r.api("POST", "/api/v2/gold/gild", [&w](const Request& q) {
        auto a = w.actions_award(q.param("thing_id"), q.param("gild_type"), truth(q.param("is_anonymous")),
                                 q.param("message"));
        return a ? json(*a) : json(400, R"({"message": "Bad Request", "error": 400})");
    });
    r.api("POST", "/r/{sub}/api/flairselector", [&w](const Request& q) {
        auto a = w.actions_flair_selector(q.path_params.at("sub"));
        return a ? json(*a) : not_found();
    });
    r.api("POST", "/r/{sub}/api/selectflair", [&w](const Request& q) {
        // A user's flair (name=) is the moderation tools' business; a post's
        // link flair (link=) is set here.
        if (!q.param("name").empty()) {
            w.actions_set_user_flair(q.path_params.at("sub"), q.param("name"), q.param("text"));
            return json(R"({"json": {"errors": []}})");
        }
        return w.actions_select_link_flair(q.path_params.at("sub"), q.param("link"), q.param("flair_template_id"))
                   ? json(R"({"json": {"errors": []}})")
                   : json(403, kForbidden);
    });
    r.api("POST", "/r/{sub}/api/deleteflair", [&w](const Request& q) {
        return w.actions_delete_user_flair(q.path_params.at("sub"), q.param("name")) ? json(R"({"json": {"errors": []}})")
                                                                                     : json(403, kForbidden);
    });
}

}  // namespace fake_reddit
