// The fake Reddit's routes for subreddit list screen, description, subscriptions.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_sublist(Routes& r) {
    (void)r;
}

}  // namespace fake_reddit
