// The fake Reddit's routes for moderation panel: categories, modmail, reports, bans, settings.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_modpanel(Routes& r) {
    (void)r;
}

}  // namespace fake_reddit
