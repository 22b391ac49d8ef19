// The made-up Reddit's side of comment interaction: reports.
#include "tools/fake-reddit/data.h"

namespace fake_reddit {

// Accepts only comments and posts that exist. Reports are appended without looking for earlier
// ones, so reporting an item twice keeps two entries.
bool World::report(const std::string& fullname, const std::string& reason) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    const bool known = (fullname.rfind("t1_", 0) == 0 && find_comment(id)) ||
                       (fullname.rfind("t3_", 0) == 0 && find_post(id));
    if (!known) return false;
    reports_.emplace_back(fullname, reason);
    return true;
}

// Hands out a copy taken under the lock, oldest report first.
std::vector<std::pair<std::string, std::string>> World::reports() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return reports_;
}

}  // namespace fake_reddit
