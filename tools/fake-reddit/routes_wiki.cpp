// The fake Reddit's routes for wiki pages, revisions, editors.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_wiki(Routes& r) {
    (void)r;
}

}  // namespace fake_reddit
