// The fake Reddit's routes for web preferences and per-subreddit options.
#include "tools/fake-reddit/routes.h"

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_prefs(Routes& r) {
    World& w = r.world;
    // A change of preferences comes as the form field "json" holding the
    // object of the changed keys (as Reddit's own clients send it), or as
    // that object as the whole body. The answer is every preference after
    // the change.
    r.api("PATCH", "/api/v1/me/prefs", [&w](const Request& req) {
        const std::string text = req.has_param("json") ? req.form_param("json") : req.body;
        const auto changes = nlohmann::json::parse(text, nullptr, false);
        if (!changes.is_object()) return json(400, R"({"message": "Bad Request", "error": 400})");
        return json(w.patch_prefs(text));
    });
}

}  // namespace fake_reddit
