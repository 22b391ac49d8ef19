// The editors' side of the made-up Reddit: the redditor search and the
// compose request as Reddit checks it.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string World::users_search(const std::string& q, const ListingQuery& query) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    // Everyone the world knows: the user, the friends and whoever wrote a
    // post, a comment or a message.
    std::set<std::string> names = {options_.username};
    names.insert(options_.friends.begin(), options_.friends.end());
    for (const Post& p : posts_) names.insert(p.author);
    for (const auto& [id, list] : comments_)
        for (const Comment& c : list) names.insert(c.author);
    for (const Message& m : inbox_) names.insert(m.author);

    const std::string needle = lowered(q);
    std::vector<J> found;
    for (const std::string& n : names) {
        if (n.empty() || needle.empty() || lowered(n).find(needle) == std::string::npos) continue;
        auto about = user_about(n);
        if (about) found.push_back(J::parse(*about));
    }
    std::size_t start = 0;
    if (!query.after.empty()) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            if ("t2_" + found[i]["data"]["id"].get<std::string>() == query.after) start = i + 1;
        }
    }
    const std::size_t limit = static_cast<std::size_t>(std::clamp(query.limit, 1, 100));
    J children = J::array();
    for (std::size_t i = start; i < found.size() && children.size() < limit; ++i) children.push_back(found[i]);
    J after = nullptr;
    if (start + children.size() < found.size()) after = "t2_" + children.back()["data"]["id"].get<std::string>();
    J data = {{"modhash", ""}, {"dist", children.size()}, {"children", children}, {"after", after}, {"before", nullptr}};
    return J{{"kind", "Listing"}, {"data", data}}.dump();
}

std::string World::compose_checked(const std::string& to, const std::string& subject, const std::string& text,
                                   const std::string& from_sr) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!to.empty()) {
        bool known = false;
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
    if (sent_.size() > before) sent_.back().subreddit = from_sr;
    return answer;
}

std::vector<std::vector<std::string>> World::sent_messages() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<std::vector<std::string>> out;
    for (const Message& m : sent_) out.push_back({m.dest, m.subject, m.body, m.subreddit});
    return out;
}

}  // namespace fake_reddit
