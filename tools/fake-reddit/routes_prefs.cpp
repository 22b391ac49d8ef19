// The fake Reddit's routes for web preferences and per-subreddit options.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_prefs(Routes& r) { (void)r; }

}  // namespace fake_reddit
