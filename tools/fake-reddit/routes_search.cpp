// The fake Reddit's routes for search dialog and list side screens.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_search(Routes& r) { (void)r; }

}  // namespace fake_reddit
