// The fake Reddit's routes for post and comment menus: hide, save, mod toggles, awards, flair.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_actions(Routes& r) {
    (void)r;
}

}  // namespace fake_reddit
