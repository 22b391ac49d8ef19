// The payload a list row or tree item carries.
#pragma once

#include <memory>

namespace platform {

// Each row owns a shared pointer to whatever the screen hangs on it (a post, a
// comment, a message...). The row keeps it alive; deleting the row releases
// it. Read it back typed with std::static_pointer_cast<T>(data), or with the
// controls' GetItemDataAs<T>() helpers.
using ItemData = std::shared_ptr<void>;

}  // namespace platform
