// The fake Reddit's routes for editors: comments, messages, redditor search.
#include "tools/fake-reddit/routes.h"

#include <string>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

int to_int(const std::string& s, int fallback) {
    try {
        return s.empty() ? fallback : std::stoi(s);
    } catch (...) {
        return fallback;
    }
}

}  // namespace

void install_routes_compose(Routes& r) {
    World& w = r.world;
    // Added after the general routes, so this one answers: it refuses an
    // unknown recipient and sends in a subreddit's name.
    r.api("POST", "/api/compose", [&w](const Request& q) {
        return json(w.compose_checked(q.param("to"), q.param("subject"), q.param("text"), q.param("from_sr")));
    });
    r.api("GET", "/users/search", [&w](const Request& q) {
        ListingQuery lq;
        lq.limit = to_int(q.param("limit"), 25);
        lq.after = q.param("after");
        return json(w.users_search(q.param("q"), lq));
    });
}

}  // namespace fake_reddit
