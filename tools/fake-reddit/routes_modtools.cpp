// The fake Reddit's routes for moderation tools: removal reasons, notes, bans, flair templates, collections, rules.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_modtools(Routes& r) {
    (void)r;
}

}  // namespace fake_reddit
