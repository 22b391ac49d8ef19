// The fake Reddit's routes for subreddit and redditor lookups, profiles, friends.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_people(Routes& r) { (void)r; }

}  // namespace fake_reddit
