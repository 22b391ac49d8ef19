// The made-up Reddit's side of the post and comment menus: moderator
// switches, distinctions, awards, link flair and user flair. The user
// moderates r/quelmo4reddit alone; what is switched there shows in the
// items' answers from then on.
#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// Takes its argument by value, so the caller's string stays as it was. The cast to unsigned char
// is needed because std::tolower is undefined for negative char values.
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The link flairs of the moderated subreddit, as the flair selector gives them.
struct LinkFlair {
    const char* text;
    const char* id;
};
const LinkFlair kLinkFlairs[] = {
    {"Question", "f1a7-question"},
    {"Announcement", "f1a7-announcement"},
    {"Feedback", "f1a7-feedback"},
};
const char* const kAwards[] = {"gid_1", "gid_2", "gid_3"};

}  // namespace

// Ignores letter case, so "Quelmo4Reddit" counts as well; a name with an "r/" prefix does not. The
// moderator checks in this file go through here.
bool World::actions_moderates(const std::string& sub) const { return lowered(sub) == "quelmo4reddit"; }

// Finds the item first, then checks permission, and only then writes. False means an unknown
// prefix, an item that is not there, or no right to switch it. The name in what is not checked
// against a list: an unfamiliar one is stored and answered with true.
bool World::actions_set(const std::string& fullname, const std::string& what, bool on) {
    // The mutex has to be recursive, since actions_distinguish calls this method while holding it.
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    std::string sub, author;
    if (fullname.rfind("t3_", 0) == 0) {
        const Post* p = find_post(id);
        if (!p) return false;
        sub = p->subreddit;
        author = p->author;
    } else if (fullname.rfind("t1_", 0) == 0) {
        const Comment* c = find_comment(id);
        if (!c) return false;
        const Post* p = find_post(c->post_id);
        // A comment whose post is not found gets an empty subreddit, which nobody moderates, so
        // only its author's own sendreplies switch can still pass.
        sub = p ? p->subreddit : std::string();
        author = c->author;
    } else {
        return false;
    }
    // Reply notices belong to the author, so this one switch works outside the moderated
    // subreddit, but only on the user's own items.
    const bool own_choice = what == "sendreplies" && author == options_.username;
    if (!own_choice && !actions_moderates(sub)) return false;
    if (fullname.rfind("t3_", 0) == 0) {
        // A post's own fields change, so every answer shows the new state.
        Post& p = posts_[post_index_.at(id)];
        // Other switches, such as "original" or "distinguish", match no branch and live only in
        // actions_flags_. So does everything set on a comment, "lock" included.
        if (what == "lock") p.locked = on;
        else if (what == "spoiler") p.spoiler = on;
        else if (what == "nsfw") p.over_18 = on;
        else if (what == "sticky") p.stickied = on;
    }
    // Switching off stores false instead of erasing the entry, so actions_overlay can still write
    // the off state into an answer.
    actions_flags_[fullname][what] = on;
    return true;
}

// Leaves permission and the existence of the item to actions_set, then answers with the item's
// JSON inside Reddit's "things" wrapper.
std::optional<std::string> World::actions_distinguish(const std::string& fullname, const std::string& how) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (how != "yes" && how != "no") return std::nullopt;  // admin and special: no such privileges
    if (!actions_set(fullname, "distinguish", how == "yes")) return std::nullopt;
    // "no" drops the entry here while the "distinguish" flag stays behind as false. That remainder
    // is how actions_overlay tells an item whose distinction was removed from one that never had
    // any.
    if (how == "yes") actions_distinguished_[fullname] = "moderator";
    else actions_distinguished_.erase(fullname);
    const std::string id = fullname.substr(3);
    // Both lookups can be dereferenced because actions_set has just found the item and the lock
    // has been held since. The JSON is built last, after the state has changed.
    J thing = fullname.rfind("t3_", 0) == 0 ? post_json(*find_post(id)) : comment_json(*find_comment(id));
    return J{{"json", {{"errors", J::array()}, {"data", {{"things", J::array({thing})}}}}}}.dump();
}

// Records an award only after all checks pass: the award id is in kAwards, the item exists, and
// its author is neither the user nor "[deleted]". A refusal leaves actions_awards_ as it was.
std::optional<std::string> World::actions_award(const std::string& fullname, const std::string& award_id,
                                                 bool anonymous, const std::string& message) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    bool known_award = false;
    for (const char* a : kAwards) known_award = known_award || award_id == a;
    if (!known_award) return std::nullopt;
    const std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    std::string author;
    if (fullname.rfind("t3_", 0) == 0 && find_post(id)) author = find_post(id)->author;
    else if (fullname.rfind("t1_", 0) == 0 && find_comment(id)) author = find_comment(id)->author;
    else return std::nullopt;
    if (author == options_.username || author == "[deleted]") return std::nullopt;
    // The row order is fullname, award id, anonymous, message. The flag becomes the text "True" or
    // "False" because every column is a string.
    actions_awards_.push_back({fullname, award_id, anonymous ? "True" : "False", message});
    J gildings = J::object();
    // Counts just this award, so a second one on the same item also answers 1. The coin and karma
    // figures are fixed too, and no balance is kept.
    gildings[award_id] = 1;
    return J{{"subreddit_balance", 0},
             {"treatment_tags", J::array()},
             {"coins", 900},
             {"gildings", gildings},
             {"awarder_karma_received", 1},
             {"all_awardings", J::array()},
             {"awardee_karma_received", 10}}
        .dump();
}

// Returns a copy made under the lock, so a caller can read it while further awards come in. Rows
// stand in the order they were given.
std::vector<std::vector<std::string>> World::actions_awards() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return actions_awards_;
}

// An unknown subreddit gives nullopt, while a known one the user does not moderate gives a normal
// answer with an empty choices list.
std::optional<std::string> World::actions_flair_selector(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!find_sub(sub)) return std::nullopt;
    J choices = J::array();
    if (actions_moderates(sub)) {
        // The CSS class is derived from the text, so "Question" is offered with the class
        // "question".
        for (const LinkFlair& f : kLinkFlairs)
            choices.push_back({{"flair_css_class", lowered(f.text)},
                               {"flair_template_id", f.id},
                               {"flair_text_editable", false},
                               {"flair_position", "right"},
                               {"flair_text", f.text}});
    }
    return J{{"current", {{"flair_css_class", nullptr}, {"flair_template_id", nullptr}, {"flair_text", nullptr},
                          {"flair_position", "right"}}},
             {"choices", choices}}
        .dump();
}

// Sets a post's flair from a template id in kLinkFlairs. An id that is not in the table returns
// false and leaves the present flair alone.
bool World::actions_select_link_flair(const std::string& sub, const std::string& post_fullname,
                                      const std::string& template_id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!actions_moderates(sub) || post_fullname.rfind("t3_", 0) != 0) return false;
    const Post* p = find_post(post_fullname.substr(3));
    // Checks the post's real subreddit, so naming the moderated one does not give access to posts
    // elsewhere.
    if (!p || lowered(p->subreddit) != lowered(sub)) return false;
    for (const LinkFlair& f : kLinkFlairs) {
        if (template_id == f.id) {
            // The post stores the flair's text, not its template id.
            posts_[post_index_.at(p->id)].flair = f.text;
            return true;
        }
    }
    return false;
}

void World::actions_set_user_flair(const std::string& sub, const std::string& user, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // The subreddit is lowered but the user name keeps its case. The delete method and
    // actions_overlay build the key the same way; all three must agree or flairs are no longer
    // found.
    const auto key = std::make_pair(lowered(sub), user);
    if (text.empty()) actions_user_flair_.erase(key);
    else actions_user_flair_[key] = text;
}

// True means the user may do this there, not that a flair existed: erasing an absent key does
// nothing and still succeeds.
bool World::actions_delete_user_flair(const std::string& sub, const std::string& user) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!actions_moderates(sub) || !find_sub(sub)) return false;
    actions_user_flair_.erase(std::make_pair(lowered(sub), user));
    return true;
}

// Writes the stored switches over an item's JSON and leaves other keys untouched. It takes no
// lock, yet reads maps that the setters change under mu_, so the caller must hold it.
void World::actions_overlay(J& d, const std::string& fullname, const std::string& sub,
                            const std::string& author) const {
    if (auto f = actions_flags_.find(fullname); f != actions_flags_.end()) {
        // "spoiler", "nsfw" and "sticky" have no branch here, because actions_set writes them into
        // the post itself.
        for (const auto& [what, on] : f->second) {
            if (what == "lock") d["locked"] = on;
            else if (what == "original") d["is_original_content"] = on;
            else if (what == "sendreplies") d["send_replies"] = on;
            else if (what == "ignore_reports") d["ignore_reports"] = on;
        }
    }
    // Three cases: after "yes" the value is "moderator", after "no" it is an explicit null, and an
    // item never touched keeps what d already holds.
    if (auto it = actions_distinguished_.find(fullname); it != actions_distinguished_.end())
        d["distinguished"] = it->second;
    else if (actions_flags_.count(fullname) && actions_flags_.at(fullname).count("distinguish"))
        d["distinguished"] = nullptr;
    if (auto it = actions_user_flair_.find(std::make_pair(lowered(sub), author)); it != actions_user_flair_.end())
        d["author_flair_text"] = it->second;
}

}  // namespace fake_reddit
