// The fake Reddit's routes for comment interaction: reports, deletes, refresh.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_comments(Routes& r) { (void)r; }

}  // namespace fake_reddit
