// The fake Reddit's routes for comment interaction: reports, deletes, refresh.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_comments(Routes& r) {
    World& w = r.world;
    // Reports name the item by "id" (as recorded) or "thing_id"; the answer
    // is the API's error list, empty on success.
    r.api("POST", "/api/report", [&w](const Request& q) {
        std::string id = q.param("id");
        if (id.empty()) id = q.param("thing_id");
        if (w.report(id, q.param("reason"))) return json(R"({"json": {"errors": []}})");
        return json(R"({"json": {"errors": [["NO_THING_ID", "can't find that thing", "id"]]}})");
    });
}

}  // namespace fake_reddit
