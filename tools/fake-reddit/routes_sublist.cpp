// The fake Reddit's routes for subreddit list screen, description, subscriptions.
// Subscribing, the description (about) and messages to a subreddit's
// moderators are answered by the general routes; the moderators are here.
#include "tools/fake-reddit/routes.h"

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// The user's friends moderate every subreddit here, last added first, so a
// list sorted by name differs from the service's order. The answer has the
// recorded shape of a "UserList" of moderators.
std::string moderators_of(const World& w) {
    using J = nlohmann::json;
    const J friends = J::parse(w.friends());
    J children = J::array();
    double date = 1337669007.0;
    const auto& list = friends["data"]["children"];
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        children.push_back({{"date", date},
                            {"mod_permissions", J::array({"all"})},
                            {"name", (*it)["name"]},
                            {"id", (*it)["id"]}});
        date += 86400.0 * 40;
    }
    return J{{"kind", "UserList"}, {"data", {{"children", children}}}}.dump();
}

}  // namespace

void install_routes_sublist(Routes& r) {
    World& w = r.world;
    r.api("GET", "/r/{sub}/about/moderators", [&w](const Request& q) {
        if (!w.subreddit_about(q.path_params.at("sub"))) return not_found();
        return json(moderators_of(w));
    });
}

}  // namespace fake_reddit
