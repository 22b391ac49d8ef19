// The fake Reddit's routes for new posts, drafts, media uploads, crossposts.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_postcompose(Routes& r) {
    (void)r;
}

}  // namespace fake_reddit
