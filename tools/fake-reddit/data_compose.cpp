// The editors' side of the made-up Reddit: the compose request as Reddit
// checks it (the redditor search is the people area's).
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

// Checks the recipient first, then the sending subreddit, and calls compose only when both pass,
// so a request with two mistakes reports just the recipient.
std::string World::compose_checked(const std::string& to, const std::string& subject, const std::string& text,
                                   const std::string& from_sr) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // An empty recipient is not judged here but passed on to compose.
    if (!to.empty()) {
        bool known = false;
        // "#name" and "/r/name" both address a subreddit; anything else is looked up as a user.
        if (to[0] == '#') {
            known = subreddit_about(to.substr(1)).has_value();
        } else if (to.rfind("/r/", 0) == 0) {
            known = subreddit_about(to.substr(3)).has_value();
        } else {
            known = user_about(to).has_value();
        }
        if (!known) {
            J errors = J::array({J::array({"USER_DOESNT_EXIST", "that user doesn't exist", "to"})});
            return J{{"json", {{"errors", errors}}}}.dump();
        }
    }
    if (!from_sr.empty() && !subreddit_about(from_sr)) {
        J errors = J::array({J::array({"SUBREDDIT_NOEXIST", "that subreddit doesn't exist", "from_sr"})});
        return J{{"json", {{"errors", errors}}}}.dump();
    }
    const std::size_t before = sent_.size();
    std::string answer = compose(to, subject, text);
    // compose takes no sending subreddit, so it is added afterwards. Comparing sizes makes sure
    // that a call which stored nothing does not relabel an earlier message.
    if (sent_.size() > before) sent_.back().subreddit = from_sr;
    return answer;
}

// Each row holds recipient, subject, body and sending subreddit, the last one empty when the user
// wrote in their own name.
std::vector<std::vector<std::string>> World::sent_messages() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<std::vector<std::string>> out;
    for (const Message& m : sent_) out.push_back({m.dest, m.subject, m.body, m.subreddit});
    return out;
}

}  // namespace fake_reddit
