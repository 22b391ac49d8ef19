// The fake Reddit's routes for the search dialog and the post list's side
// screens: a subreddit's search understands the fields and filters of the
// query syntax "lucene" that the search dialog writes.
#include "tools/fake-reddit/routes.h"

#include <cstdlib>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_search(Routes& r) {
    World& w = r.world;
    r.api("GET", "/r/{sub}/search", [&w](const Request& q) {
        ListingQuery lq;
        lq.sort = q.has_param("sort") ? q.param("sort") : "relevance";
        lq.t = q.has_param("t") ? q.param("t") : "all";
        const std::string limit = q.param("limit");
        lq.limit = limit.empty() ? 25 : std::atoi(limit.c_str());
        lq.after = q.param("after");
        const std::string restrict = q.param("restrict_sr");
        const bool own = restrict == "on" || restrict == "1" || restrict == "true";
        if (q.param("type") == "sr") return json(w.search("", q.param("q"), "sr", lq));
        return json(w.search_posts(own ? q.path_params.at("sub") : "all", q.param("q"), lq));
    });
}

}  // namespace fake_reddit
