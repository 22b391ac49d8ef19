// The fake Reddit's routes for editors: comments, messages, redditor search.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_compose(Routes& r) { (void)r; }

}  // namespace fake_reddit
