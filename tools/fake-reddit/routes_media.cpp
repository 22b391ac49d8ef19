// The fake Reddit's routes for media and text recognition.
#include "tools/fake-reddit/routes.h"

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

void install_routes_media(Routes& r) { (void)r; }

}  // namespace fake_reddit
