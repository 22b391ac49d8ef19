// The fake Reddit's routes for the editors: messages as Reddit checks them.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_compose(Routes& r) {
    World& w = r.world;
    // Added after the general routes, so this one answers: it refuses an
    // unknown recipient and sends in a subreddit's name.
    r.api("POST", "/api/compose", [&w](const Request& q) {
        return json(w.compose_checked(q.param("to"), q.param("subject"), q.param("text"), q.param("from_sr")));
    });
}

}  // namespace fake_reddit
