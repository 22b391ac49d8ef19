// The fake Reddit's routes for inbox, messages and their options.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_inbox(Routes& r) {
    World& w = r.world;
    // One conversation, as the message lookup asks for it.
    r.api("GET", "/message/messages/{id}", [&w](const Request& q) {
        auto page = w.inbox_conversation(q.path_params.at("id"));
        return page ? json(*page) : not_found();
    });
    // Reddit answers an empty object; what it cannot delete stays, so the
    // fake refuses it plainly and a client that reports success is caught.
    r.api("POST", "/api/del_msg", [&w](const Request& q) {
        return w.inbox_delete(q.param("id")) ? json("{}") : json(403, R"({"message": "Forbidden", "error": 403})");
    });
    r.api("POST", "/api/block", [&w](const Request& q) {
        return w.inbox_block(q.param("id")) ? json("{}") : json(400, R"({"message": "Bad Request", "error": 400})");
    });
    r.api("POST", "/r/{sub}/api/accept_moderator_invite",
          [&w](const Request& q) { return json(w.inbox_accept_invite(q.path_params.at("sub"))); });
}

}  // namespace fake_reddit
