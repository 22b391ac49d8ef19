// The fake Reddit's routes for inbox, messages and their options.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_inbox(Routes& r) {
    (void)r;
}

}  // namespace fake_reddit
