// The made-up world's communities and people: the subreddit lists and
// lookups, the popular and searched redditors, the user's friends, trusted
// and blocked users, trophies, moderated subreddits and the profile's title
// and description. Answers take Reddit's shapes as recorded.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

using J = nlohmann::ordered_json;

// FNV-1a: starts from the offset basis, then for each byte XORs it in and multiplies by the prime,
// letting the unsigned arithmetic wrap. Unlike std::hash, the result is fixed by the algorithm, so
// ids, karma and trophies derived from it stay the same from run to run. An empty string gives the
// offset basis itself.
unsigned text_hash(const std::string& s) {
    unsigned h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Maps a name to a number from 100000000 to 2099999999, then writes it in base 36. The same
// spelling gives the same id, so nothing has to be stored for a person. Callers add the "t2_" or
// "t5_" prefix.
std::string person_id(const std::string& name) { return base36(100000000ULL + text_hash(name) % 2000000000ULL); }

// Names match whatever their letter case, as they do in drop and people_known; a lookup that
// compared exactly would disagree with these.
bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return lower(n) == lower(name); });
}

// Removes every entry equal to the name apart from case, and does nothing when there is none. The
// setters call it before adding, which keeps their lists free of duplicates.
void drop(std::vector<std::string>& names, const std::string& name) {
    names.erase(std::remove_if(names.begin(), names.end(), [&](const std::string& n) { return lower(n) == lower(name); }),
                names.end());
}

// One page of a listing after `after` (a fullname), as Reddit pages.
J one_page(const std::vector<std::pair<std::string, J>>& items, const ListingQuery& q) {
    // An empty cursor starts at the first item. A cursor that matches no item leaves begin at the
    // end, giving an empty page with a null "after", so a client that keeps paging comes to a
    // stop.
    std::size_t begin = 0;
    if (!q.after.empty()) {
        begin = items.size();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].first == q.after) begin = i + 1;
    }
    // The clamp keeps a page between 1 and 100 items whatever was asked for: 0 becomes 1 and 500
    // becomes 100. Clamping before the cast also stops a negative limit from turning into a huge
    // unsigned one.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(q.limit, 1, 100));
    const std::size_t end = std::min(items.size(), begin + limit);
    J children = J::array();
    for (std::size_t i = begin; i < end; ++i) children.push_back(items[i].second);
    J data;
    // The cursor is the last item on this page, given only when more items follow. With 30 items
    // and a limit of 25, the first page ends at index 24 and names that item; the next starts at
    // 25, holds 5 and has null here.
    data["after"] = end < items.size() && end > begin ? J(items[end - 1].first) : J(nullptr);
    data["dist"] = children.size();
    data["modhash"] = "";
    data["geo_filter"] = "";
    data["children"] = std::move(children);
    data["before"] = nullptr;
    return J{{"kind", "Listing"}, {"data", std::move(data)}};
}

J user_list(const std::vector<std::string>& names, double t0) {
    J children = J::array();
    int k = 0;
    for (const std::string& n : names) {
        // Dates are made up from the position: the first name was added 30 days before t0, the
        // second 31, the third 32, with 86400 seconds to a day. Position also numbers rel_id, so
        // both values shift when an earlier name is removed.
        children.push_back({{"date", t0 - (30.0 + k) * 86400.0},
                            {"rel_id", "r9_" + base36(900000 + static_cast<std::uint64_t>(k))},
                            {"name", n},
                            {"id", "t2_" + person_id(n)}});
        ++k;
    }
    return J{{"kind", "UserList"}, {"data", {{"children", children}}}};
}

}  // namespace

// Copies the configured friends into the live list once. The caller must hold the lock. Any method
// that reads or changes people_friends_ has to call this first, since a later first call would
// overwrite the change.
void World::people_init() {
    if (people_ready_) return;
    people_ready_ = true;
    people_friends_ = options_.friends;
}

// Decides who exists: the user, the configured friends and anyone who wrote a post. It reads
// options_.friends and not the live list, so a configured friend who has been removed is still
// known and can be added again.
bool World::people_known(const std::string& user) const {
    if (lower(user) == lower(options_.username) || has(options_.friends, user)) return true;
    for (const Post& p : posts_)
        if (lower(p.author) == lower(user)) return true;
    return false;
}

// Picks communities by the kind of list, then pages them. A kind not named in the chain, "popular"
// among them, takes them all. The chosen pointers point into subs_, so they hold only while the
// lock does and nothing is added.
std::string World::people_subreddits(const std::string& which, const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<const SubredditInfo*> chosen;
    for (std::size_t i = 0; i < subs_.size(); ++i) {
        const SubredditInfo& s = subs_[i];
        bool take = true;
        // Takes every other community, so that the default list differs from the full one: of
        // five, those at indexes 0, 2 and 4.
        if (which == "default") take = i % 2 == 0;
        else if (which == "premium") take = false;  // no premium-only subreddits here
        else if (which == "moderator") take = s.name == "quelmo4reddit" || s.name == "accessibility";
        if (take) chosen.push_back(&s);
    }
    // Most subscribers first. The sort is stable, so communities with equal counts keep their
    // order in subs_ and pages don't shuffle between requests.
    if (which == "popular")
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const SubredditInfo* a, const SubredditInfo* b) { return a->subscribers > b->subscribers; });
    std::vector<std::pair<std::string, J>> items;
    for (const SubredditInfo* s : chosen) items.emplace_back("t5_" + s->id, subreddit_json(*s, true));
    return one_page(items, q).dump();
}

// Suggests every community that isn't among the given names, compared without case. An empty list
// of names therefore returns them all.
std::string World::people_recommend(const std::vector<std::string>& names) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    J out = J::array();
    for (const SubredditInfo& s : subs_)
        if (!has(names, s.name)) out.push_back({{"sr_name", s.name}});
    return out.dump();
}

// Goes round the communities in order by a counter instead of drawing at random, so a test can
// foresee the answer: with three, successive calls give indexes 0, 1, 2, 0. The empty check comes
// first because the remainder by zero is undefined.
std::string World::people_random_subreddit() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (subs_.empty()) return {};
    return subs_[static_cast<std::size_t>(people_random_++) % subs_.size()].name;
}

std::string World::people_create_subreddit(const std::string& name, const std::string& title) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // A name needs 3 to 21 characters, each a letter, a digit or an underscore. The cast to
    // unsigned char is required, as isalnum is undefined for negative values, which bytes of UTF-8
    // text can be.
    bool valid = name.size() >= 3 && name.size() <= 21;
    for (char c : name) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    // Errors travel inside the JSON answer as a list of [code, text, field] entries. Success has
    // the same shape with an empty list, so callers must look at the list to tell the two apart.
    if (!valid)
        return J{{"json", {{"errors", J::array({J::array({"BAD_SR_NAME", "This community name isn't recognizable. Check the spelling and try again.", "name"})})}}}}.dump();
    if (find_sub(name))
        return J{{"json", {{"errors", J::array({J::array({"SUBREDDIT_EXISTS", "that subreddit already exists", "name"})})}}}}.dump();
    SubredditInfo info;
    info.name = name;
    // The id comes from the number of communities before this one is added, so it must be worked
    // out ahead of push_back. With 10 present the number is 5000000 + 79190 = 5079190, and each
    // later creation gets a higher one.
    info.id = base36(5000000 + subs_.size() * 7919);
    info.title = title.empty() ? name : title;
    // The creator is the one subscriber, which is why the community also starts out as subscribed.
    info.subscribers = 1;
    info.created = now();
    info.subscribed = true;
    subs_.push_back(info);
    return J{{"json", {{"errors", J::array()}}}}.dump();
}

// Lists post authors in the order their first post appears in posts_, each once, as user profiles
// in the shape of a community (kind t5). The "[deleted]" placeholder is left out because it stands
// for no one person.
std::string World::people_users_popular(const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<std::string> authors;
    for (const Post& p : posts_)
        if (!p.author.empty() && p.author != "[deleted]" && !has(authors, p.author)) authors.push_back(p.author);
    std::vector<std::pair<std::string, J>> items;
    for (const std::string& a : authors) {
        // Id and subscriber count both come from the hash of the name, so they stay the same
        // between requests, which paging by fullname depends on. The count falls between 100 and
        // 999.
        const std::string id = base36(7000000 + text_hash(a) % 1000000);
        J d;
        d["display_name"] = "u_" + a;
        d["title"] = a;
        d["display_name_prefixed"] = "u/" + a;
        d["public_description"] = "";
        d["subscribers"] = 100 + text_hash(a) % 900;
        d["name"] = "t5_" + id;
        d["id"] = id;
        d["subreddit_type"] = "user";
        d["url"] = "/user/" + a + "/";
        d["over18"] = false;
        d["user_is_subscriber"] = nullptr;
        items.emplace_back("t5_" + id, J{{"kind", "t5"}, {"data", d}});
    }
    return one_page(items, q).dump();
}

// Matches the text anywhere in a name, without case. Candidates come in a fixed order: configured
// friends, the user, then post authors not yet listed. Names are copied under the lock, so the
// list remains valid after it is released.
std::string World::people_users_search(const std::string& text, const ListingQuery& q) {
    std::vector<std::string> names;
    {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        std::vector<std::string> all = options_.friends;
        all.push_back(options_.username);
        for (const Post& p : posts_)
            if (!p.author.empty() && !has(all, p.author)) all.push_back(p.author);
        // Empty text has to be ruled out explicitly, because find reports an empty string as
        // present in every name and the search would return everybody.
        for (const std::string& n : all)
            if (!text.empty() && lower(n).find(lower(text)) != std::string::npos) names.push_back(n);
    }
    std::vector<std::pair<std::string, J>> items;
    for (const std::string& n : names) {
        auto about = people_user_about(n);
        if (!about) continue;
        J a = J::parse(*about);
        items.emplace_back("t2_" + a["data"]["id"].get<std::string>(), a);
    }
    return one_page(items, q).dump();
}

// Starts from the answer of user_about, or builds one for a known person it has none for, then
// lays the changeable state over either. An unknown name gives nullopt.
std::optional<std::string> World::people_user_about(const std::string& user) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    people_init();
    std::optional<std::string> base = user_about(user);
    if (!base && people_known(user)) {
        // Authors of posts are redditors too.
        J d;
        d["is_employee"] = false;
        d["has_verified_email"] = true;
        d["is_suspended"] = false;
        d["verified"] = true;
        d["is_gold"] = false;
        d["is_mod"] = false;
        d["id"] = person_id(user);
        // Made-up figures that stay fixed for a name: link karma is 100 to 5099, comment karma 300
        // to 20299. The added "c" gives the second figure a hash of its own, so the two don't rise
        // and fall together.
        d["link_karma"] = 100 + text_hash(user) % 5000;
        d["comment_karma"] = 300 + text_hash(user + "c") % 20000;
        d["total_karma"] = d["link_karma"].get<unsigned>() + d["comment_karma"].get<unsigned>();
        d["name"] = user;
        // Puts the account's start 400 to 3399 days before t0.
        d["created"] = t0_ - (400.0 + text_hash(user) % 3000) * 86400.0;
        d["created_utc"] = d["created"];
        d["subreddit"] = {{"display_name", "u_" + user}, {"title", ""}, {"public_description", ""},
                          {"display_name_prefixed", "u/" + user}, {"subreddit_type", "user"}, {"over_18", false}};
        base = J{{"kind", "t2"}, {"data", d}}.dump();
    }
    if (!base) return std::nullopt;
    J a = J::parse(*base);
    J& d = a["data"];
    // Friend and blocked flags come from the live lists, so a change through the setters shows in
    // the next answer.
    d["is_friend"] = has(people_friends_, user);
    d["is_blocked"] = has(people_blocked_, user);
    // A redditor who moderates: the first friend keeps r/blind.
    if (!options_.friends.empty() && lower(user) == lower(options_.friends.front())) d["is_mod"] = true;
    if (lower(user) == lower(options_.username)) {
        d["subreddit"]["title"] = people_title_;
        d["subreddit"]["public_description"] = people_description_;
    }
    return a.dump();
}

std::string World::people_me() {
    std::string m = me();
    std::lock_guard<std::recursive_mutex> lock(mu_);
    people_init();
    J d = J::parse(m);
    d["subreddit"]["title"] = people_title_;
    d["subreddit"]["public_description"] = people_description_;
    // This is the name people_update_profile expects back as sr; a client that saves the profile
    // under another one is refused.
    d["subreddit"]["name"] = people_profile_fullname();
    d["num_friends"] = people_friends_.size();
    return d.dump();
}

std::string World::people_profile_fullname() const { return "t5_" + person_id("u_" + options_.username); }

std::string World::people_friends() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    people_init();
    return user_list(people_friends_, t0_).dump();
}

std::string World::people_trusted() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return user_list(people_trusted_, t0_).dump();
}

std::string World::people_blocked() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return user_list(people_blocked_, t0_).dump();
}

// Returns false only for an unknown person. Dropping before adding makes repeated calls harmless:
// adding a friend twice leaves one entry, moved to the end, and removing someone who isn't listed
// still succeeds.
bool World::people_set_friend(const std::string& user, bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    people_init();
    if (!people_known(user)) return false;
    drop(people_friends_, user);
    if (on) people_friends_.push_back(user);
    return true;
}

bool World::people_set_trusted(const std::string& user, bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!people_known(user)) return false;
    drop(people_trusted_, user);
    if (on) people_trusted_.push_back(user);
    return true;
}

// Touches the blocked list alone, so a blocked person who was a friend remains in the friends
// list.
bool World::people_set_blocked(const std::string& user, bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!people_known(user)) return false;
    drop(people_blocked_, user);
    if (on) people_blocked_.push_back(user);
    return true;
}

std::optional<std::string> World::people_trophies(const std::string& user) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!people_known(user)) return std::nullopt;
    J trophies = J::array();
    const char* names[] = {"Verified Email", "Three-Year Club", "Helpful Reader"};
    // Gives one to three trophies, taken from the start of the list. A hash with remainder 1 gives
    // n = 2: "Verified Email" and "Three-Year Club".
    const unsigned n = 1 + text_hash(user) % 3;
    for (unsigned i = 0; i < n; ++i)
        trophies.push_back({{"kind", "t6"},
                            {"data", {{"icon_70", "https://www.redditstatic.com/awards2/trophy-70.png"},
                                      {"name", names[i]},
                                      {"url", nullptr},
                                      {"icon_40", "https://www.redditstatic.com/awards2/trophy-40.png"},
                                      {"award_id", "o"},
                                      {"id", nullptr},
                                      {"description", nullptr}}}});
    return J{{"kind", "TrophyList"}, {"data", {{"trophies", trophies}}}}.dump();
}

// Has three outcomes: nullopt for an unknown person, an empty object for a known one who moderates
// nothing, and a list for the first configured friend, the same one people_user_about marks as a
// moderator.
std::optional<std::string> World::people_moderated(const std::string& user) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!people_known(user)) return std::nullopt;
    if (options_.friends.empty() || lower(user) != lower(options_.friends.front())) return std::string("{}");
    J list = J::array();
    for (const char* name : {"blind", "accessibility"}) {
        const SubredditInfo* s = find_sub(name);
        // A world set up without one of these communities gets a shorter list instead of a null
        // dereference.
        if (!s) continue;
        list.push_back({{"name", "t5_" + s->id},
                        {"title", s->title},
                        {"url", "/r/" + s->name + "/"},
                        {"sr", s->name},
                        {"sr_display_name_prefixed", "r/" + s->name},
                        {"subscribers", s->subscribers},
                        {"created_utc", s->created},
                        {"over_18", false},
                        {"subreddit_type", "public"}});
    }
    return J{{"kind", "ModeratedList"}, {"data", list}}.dump();
}

// Changes only the fields that are present as strings: a missing title keeps its old value, while
// an empty one clears it. The result tells whether sr named the user's own profile, not whether
// anything changed.
bool World::people_update_profile(const std::string& sr, const std::string& json_body) {
    // Parsing with exceptions off turns malformed text into a discarded value, which is not an
    // object, so the update is skipped without throwing.
    J body = J::parse(json_body, nullptr, false);
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (sr != people_profile_fullname()) return false;
    if (body.is_object()) {
        if (body.contains("title") && body["title"].is_string()) people_title_ = body["title"].get<std::string>();
        if (body.contains("public_description") && body["public_description"].is_string())
            people_description_ = body["public_description"].get<std::string>();
    }
    return true;
}

}  // namespace fake_reddit
