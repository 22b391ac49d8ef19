// The made-up world's moderation of r/quelmo4reddit: modmail conversations,
// the queues (built from the subreddit's own posts and comments, with
// moderator reports), the moderator log, bans, contributors, invitations,
// user flair templates, collections, removal reasons and the settings.
// Answers take Reddit's shapes as recorded.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

using J = nlohmann::ordered_json;

// Gives UTC time in the shape of the recorded answers. The cast drops any fraction of a second and
// the format prints six fixed zeros, so 0.9 and 0 both become 1970-01-01T00:00:00.000000+00:00.
std::string iso(double t) {
    std::time_t s = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000000+00:00", &tm);
    return buf;
}

// Wraps message text for the HTML form of a body. Each source character is looked at once, so the
// ampersand of an entity just written is not escaped again. Line breaks stay as they are, inside
// the one paragraph.
std::string para(const std::string& text) {
    std::string e;
    for (char c : text) {
        if (c == '<') e += "&lt;";
        else if (c == '>') e += "&gt;";
        else if (c == '&') e += "&amp;";
        else e += c;
    }
    return "<div class=\"md\"><p>" + e + "</p></div>";
}

// Builds the record shared by the banned and contributor lists. Both ids come from the name alone,
// so they stay the same between requests: "night_owl_reader" gives rb_night_owl_reader and, from
// its first six characters, t2_night_. A shorter name is used whole.
J user_entry(const std::string& name, double date) {
    return J{{"date", date}, {"rel_id", "rb_" + lower(name)}, {"name", name}, {"id", "t2_" + lower(name).substr(0, 6)}};
}

}  // namespace

// Fills the moderation state on first use. The methods here that call it hold mu_ already, and it
// needs that, because it reads posts_ and writes the lists without locking for itself.
void World::modpanel_init() {
    // Later calls must stop here. Seeding again would throw away replies, bans, approvals of
    // invitations, flairs and settings changed since the first call.
    if (modpanel_ready_) return;
    modpanel_ready_ = true;
    const double t = t0_;
    // Messages stand oldest first, because modpanel_conversation_json takes the last one as the
    // latest activity. Times count back from t0_, so the world looks the same whenever it is
    // started from the same t0_.
    modpanel_conversations_ = {
        {"vilw3", "Why was my post removed?", "curious_cat", false, false,
         {{"1b6w3o", "curious_cat", "I posted a screen reader tip and it vanished. Was it a mistake?", false, t - 7200},
          {"1b6w4p", options_.username, "Our filter caught it; it is back now.", true, t - 3600}}},
        {"vhltl", "Request to join the wiki team", "night_owl_reader", true, false,
         {{"1b5fia", "night_owl_reader", "I would like to help keep the wiki current.", false, t - 86400}}},
    };
    // The last value is the number of days left. With no value the banned list shows null, while
    // rude_visitor shows 3.
    modpanel_bans_ = {
        {"spam_bot_9000", "", t - 5 * 86400, std::nullopt},
        {"rude_visitor", "", t - 2 * 86400, 3},
    };
    // The second ban's note links to the subreddit's first text post.
    for (const Post& p : posts_)
        if (p.subreddit == kModSub && p.url.empty() && !p.selftext.empty()) {
            // Index 1 is rude_visitor, so the order of the two bans above matters. If the
            // subreddit has no text post, the loop ends without a match and the note stays empty.
            modpanel_bans_[1].note = "https://www.reddit.com/r/" + std::string(kModSub) + "/comments/" + p.id + "/x/";
            break;
        }
    // These three lists hold bare names. The records with ids and dates are built when a list is
    // asked for.
    modpanel_contributors_ = {"friendly_fern"};
    modpanel_wikicontributors_ = {};
    modpanel_invited_ = {"night_owl_reader"};
    // The keys here are also the full set an update can change, since modpanel_update_settings
    // skips a key the defaults lack. A new setting therefore has to be added here first. The
    // ordered JSON type keeps the keys in this order in the answers.
    J settings = {{"default_set", true},
                  {"toxicity_threshold_chat_level", 1},
                  {"crowd_control_chat_level", 1},
                  {"restrict_posting", true},
                  {"subreddit_id", "t5_" + (find_sub(kModSub) ? find_sub(kModSub)->id : std::string("0"))},
                  {"allow_images", true},
                  {"free_form_reports", true},
                  {"domain", nullptr},
                  {"wiki_edit_age", 0},
                  {"submit_text", ""},
                  {"spam_selfposts", "high"},
                  {"title", "Quelmo for Reddit"},
                  {"wikimode", "disabled"},
                  {"over_18", false},
                  {"welcome_message_text", "Welcome to the community!"},
                  {"suggested_comment_sort", nullptr},
                  {"description", "Talk about the program."},
                  {"spam_comments", "low"},
                  {"language", "en"},
                  {"wiki_edit_karma", 100},
                  {"comment_score_hide_mins", 0},
                  {"subreddit_type", "public"},
                  {"spam_links", "high"},
                  {"content_options", "any"},
                  {"key_color", ""},
                  {"new_pinned_post_pns_enabled", 0.5},
                  {"Allow_Polls", true}};
    // State is kept as JSON text and parsed again by each method that needs it.
    modpanel_settings_ = settings.dump();
    // What the service falls back on for a key an update leaves out.
    J defaults = settings;
    // The defaults keep every key and blank its value by type: allow_images goes from true to
    // false, wiki_edit_karma from 100 to 0, spam_links from "high" to an empty text. Null values
    // such as domain stay null, and subreddit_id is kept because it identifies the subreddit and
    // is not a choice.
    for (auto& [k, v] : defaults.items()) {
        if (v.is_boolean()) v = false;
        else if (v.is_number()) v = 0;
        else if (v.is_string() && k != "subreddit_id") v = "";
    }
    modpanel_default_settings_ = defaults.dump();
    // Writes the same twelve fields as modpanel_flair_template, so seeded and later templates look
    // alike to a reader. A field added to one belongs in the other too.
    auto flair = [](const std::string& id, const std::string& text, bool mod_only) {
        return J{{"allowable_content", "all"}, {"text", text},         {"text_color", "dark"},
                 {"mod_only", mod_only},       {"background_color", ""}, {"id", id},
                 {"css_class", ""},            {"max_emojis", 10},      {"richtext", J::array()},
                 {"text_editable", false},     {"override_css", false}, {"type", "text"}}
            .dump();
    };
    // The ids are what modpanel_flair_template and modpanel_delete_flair search by, so each
    // template needs its own.
    modpanel_user_flairs_ = {flair("3cd3a25a-4450-11ee-a8ca-b28ede539ab9", "Helper", false),
                             flair("3c90fd74-4450-11ee-8287-eee2453f66ac", "Moderator", true)};
    // This call locks mu_ a second time on the same thread, which works because the mutex is
    // recursive.
    const std::string sr = modpanel_sub_fullname();
    // The collection_id inside the text is the key modpanel_delete_collection looks for. Both
    // times are 30 days before t0_, so the collection reads as unchanged since it was made.
    modpanel_collections_ = {J{{"subreddit_id", sr},
                               {"description", "The guides worth reading first."},
                               {"author_name", options_.username},
                               {"collection_id", "3aa31024-4b42-4ba0-95bd-fc5cd6e1b3a3"},
                               {"display_layout", nullptr},
                               {"permalink", "https://www.reddit.com/r/quelmo4reddit/collection/3aa31024"},
                               {"link_ids", J::array()},
                               {"title", "Getting started"},
                               {"created_at_utc", t - 30 * 86400},
                               {"author_id", "t2_4cixf"},
                               {"last_update_utc", t - 30 * 86400}}
                                 .dump()};
    // The order here is the order reported in the "order" list of modpanel_removal_reasons.
    modpanel_reasons_ = {J{{"message", "Posts must be about the program."}, {"id", "110nhral8vyge"},
                           {"title", "Off topic"}}
                             .dump(),
                         J{{"message", "Please search before asking."}, {"id", "110nhs0ym85fb"},
                           {"title", "Asked before"}}
                             .dump()};
}

// The "t5_" name that settings updates and collection requests must match exactly. If the
// subreddit is not found it is "t5_0", the same fallback the settings and the conversation owner
// use.
std::string World::modpanel_sub_fullname() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const SubredditInfo* s = find_sub(kModSub);
    return "t5_" + (s ? s->id : std::string("0"));
}

// ---- modmail

std::string World::modpanel_conversation_json(const ModConversation& c) const {
    // Both arrays get one entry per message, in message order, so they run in step. Someone who
    // wrote twice is listed twice among the authors.
    J authors = J::array();
    J objs = J::array();
    for (const auto& m : c.messages) {
        authors.push_back({{"isMod", m.is_mod}, {"isAdmin", false}, {"name", m.author}, {"isOp", !m.is_mod},
                           {"isParticipant", !m.is_mod}, {"isHidden", false}, {"id", 56923181}, {"isDeleted", false}});
        objs.push_back({{"id", m.id}, {"key", "messages"}});
    }
    // The time of the newest message stands for every update time below. The check is needed
    // because back() on an empty vector is undefined; without messages t0_ is used.
    const double last = c.messages.empty() ? t0_ : c.messages.back().created;
    // State is 1 for an open conversation and 2 for an archived one. A read conversation has a
    // null lastUnread, an unread one the time of its newest message. The result is text, so
    // callers that nest it parse it first.
    return J{{"isAuto", false},
             {"participant", {{"isMod", false}, {"name", c.participant}, {"isOp", true}, {"isDeleted", false}}},
             {"objIds", objs},
             {"isRepliable", true},
             {"lastUserUpdate", iso(last)},
             {"isInternal", false},
             {"lastModUpdate", nullptr},
             {"authors", authors},
             {"lastUpdated", iso(last)},
             {"state", c.archived ? 2 : 1},
             {"lastUnread", c.read ? J(nullptr) : J(iso(last))},
             {"owner", {{"displayName", kModSub}, {"type", "subreddit"},
                        {"id", "t5_" + (find_sub(kModSub) ? find_sub(kModSub)->id : std::string("0"))}}},
             {"subject", c.subject},
             {"id", c.id},
             {"isHighlighted", false},
             {"numMessages", c.messages.size()}}
        .dump();
}

namespace {
// Carries the body twice, as escaped HTML and as the raw text. One flag decides the author's role
// throughout: a moderator has isMod true, isOp and isParticipant false, and takes part as
// "moderator"; for anyone else these are reversed.
J modmail_message_json(const std::string& id, const std::string& author, bool is_mod, const std::string& body, double t) {
    return {{"body", para(body)},
            {"author", {{"isMod", is_mod}, {"isAdmin", false}, {"name", author}, {"isOp", !is_mod},
                        {"isParticipant", !is_mod}, {"isHidden", false}, {"id", 56923181}, {"isDeleted", false}}},
            {"isInternal", false},
            {"date", iso(t)},
            {"bodyMarkdown", body},
            {"id", id},
            {"participatingAs", is_mod ? "moderator" : "participant_user"}};
}
}  // namespace

// Lists the conversations that are not archived. Messages of all of them share one object keyed by
// message id, so these ids must differ across conversations, or a later message would replace an
// earlier one.
std::string World::modpanel_conversations() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    J convs = J::object(), messages = J::object(), ids = J::array();
    for (const auto& c : modpanel_conversations_) {
        // An archived conversation drops out of this list but can still be opened by id through
        // modpanel_conversation.
        if (c.archived) continue;
        // Parsing turns the text back into an object; put in as it is, it would appear as one
        // quoted string.
        convs[c.id] = J::parse(modpanel_conversation_json(c));
        ids.push_back(c.id);
        for (const auto& m : c.messages)
            messages[m.id] = modmail_message_json(m.id, m.author, m.is_mod, m.body, m.created);
    }
    // The id array gives the client the order of the conversations, while the objects are for
    // looking up by id.
    return J{{"conversations", convs}, {"messages", messages}, {"viewerId", "t2_4cixf"}, {"conversationIds", ids}}
        .dump();
}

// Opens one conversation by id, archived or not, with its own messages only. Opening does not mark
// it read; that takes modpanel_mark_read. An unknown id gives no value.
std::optional<std::string> World::modpanel_conversation(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    for (const auto& c : modpanel_conversations_) {
        if (c.id != id) continue;
        J messages = J::object();
        for (const auto& m : c.messages) messages[m.id] = modmail_message_json(m.id, m.author, m.is_mod, m.body, m.created);
        return J{{"conversation", J::parse(modpanel_conversation_json(c))},
                 {"messages", messages},
                 {"user", {{"name", c.participant}}},
                 {"modActions", J::object()}}
            .dump();
    }
    return std::nullopt;
}

// Marks the listed conversations read and tells whether at least one id was known. Unknown ids are
// passed over, a conversation already read still counts, and an empty list gives false.
bool World::modpanel_mark_read(const std::vector<std::string>& ids) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    bool any = false;
    for (auto& c : modpanel_conversations_)
        if (std::find(ids.begin(), ids.end(), c.id) != ids.end()) c.read = any = true;
    return any;
}

// Adds a moderator message to a conversation and answers with the whole conversation as it then
// stands. The read and archived marks are left alone. An unknown id gives no value and records
// nothing.
std::optional<std::string> World::modpanel_reply(const std::string& id, const std::string& body) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    for (auto& c : modpanel_conversations_) {
        if (c.id != id) continue;
        // The counter is raised before use, so from 4 the next id is r5. New flair templates draw
        // on the same counter, so its numbers may have gaps here. Adding at the end makes this
        // message the latest activity.
        c.messages.push_back({"r" + std::to_string(++modpanel_next_), options_.username, body, true, now()});
        // A separate record of conversation id and text, in sending order, which modpanel_replies
        // hands out.
        modpanel_replies_.emplace_back(id, body);
        // Locks mu_ again, which the recursive mutex allows, and builds the answer after the
        // message was added so that it is included.
        return modpanel_conversation(id);
    }
    return std::nullopt;
}

// The assignment inside the return both sets the mark and yields true, so archiving twice also
// succeeds. False means the id is unknown.
bool World::modpanel_archive(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    for (auto& c : modpanel_conversations_)
        if (c.id == id) return c.archived = true;
    return false;
}

// Returns a copy made under the lock, so the caller can go through it while further replies
// arrive.
std::vector<std::pair<std::string, std::string>> World::modpanel_replies() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return modpanel_replies_;
}

// ---- queues, log, relations

std::optional<std::string> World::modpanel_about(const std::string& sub, const std::string& which) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // Case in the requested name is ignored. No value is returned both for another subreddit and,
    // at the end of the chain, for an unknown list name.
    if (lower(sub) != kModSub) return std::nullopt;
    modpanel_init();
    J children = J::array();
    // These pointers lead into posts_ and hold only while nothing is added to it. The lock, held
    // to the end of the method, ensures that.
    std::vector<const Post*> posts;
    for (const Post& p : posts_)
        if (p.subreddit == kModSub) posts.push_back(&p);
    // Takes the item by value and returns the changed copy, so the stored post or comment is
    // untouched. The count of 2 matches the one moderator report and one user report; without
    // reports num_reports stays as the item came.
    auto with_reports = [&](J item, bool reported) {
        if (reported) {
            item["data"]["mod_reports"] = J::array({J::array({"Breaks rule 2", options_.username})});
            item["data"]["user_reports"] = J::array({J::array({"Spam", 1, false, false})});
            item["data"]["num_reports"] = 2;
        } else {
            item["data"]["mod_reports"] = J::array();
            item["data"]["user_reports"] = J::array();
        }
        return item;
    };
    // The index counts the subreddit's own posts from 0, and one past the end adds nothing, so a
    // small world gives short queues. An approved post leaves its place empty: the next post does
    // not move up.
    auto add_post = [&](std::size_t i, bool reported) {
        if (i >= posts.size()) return;
        const std::string fn = "t3_" + posts[i]->id;
        if (modpanel_approved_.count(fn)) return;
        children.push_back(with_reports(post_json(*posts[i]), reported));
    };
    // The i-th post of the subreddit that has comments gives one.
    auto add_comment = [&](std::size_t i, bool reported) {
        // The pointer stays null when fewer posts have comments than the index asks for.
        const Comment* found = nullptr;
        for (const Post* p : posts) {
            auto it = comments_.find(p->id);
            if (it == comments_.end() || it->second.empty()) continue;
            // The index is compared first and lowered after. With 1, the first post that has
            // comments turns it to 0 and the second one matches and gives its first comment.
            if (i-- == 0) {
                found = &it->second[0];
                break;
            }
        }
        if (!found) return;
        const Comment& c = *found;
        // Fullnames are "t1_" for comments and "t3_" for posts, the same form modpanel_action
        // stores, so an approval is found here.
        const std::string fn = "t1_" + c.id;
        if (modpanel_approved_.count(fn)) return;
        children.push_back(with_reports(comment_json(c, true), reported));
    };
    // The moderation queue is the reports list plus one post without reports.
    if (which == "modqueue" || which == "reports") {
        add_post(0, true);
        add_comment(0, true);
        if (which == "modqueue") add_post(1, false);
    } else if (which == "spam") {
        // Index 1 takes the comment from another post than the queue above, so the two lists do
        // not show the same comment.
        add_comment(1, false);
    } else if (which == "edited") {
        add_post(2, false);
    } else if (which == "unmoderated") {
        // Post 1 is also in the moderation queue, so approving it removes it from both lists.
        add_post(1, false);
        add_post(3, false);
    } else if (which == "log") {
        // Each row is action, target author and target title. An empty text becomes null in the
        // record, which the code tells by looking at its first character.
        const char* actions[][3] = {{"approvelink", "night_owl_reader", "A tip for the stream"},
                                    {"banuser", "rude_visitor", ""},
                                    {"editsettings", "", ""}};
        // The number goes up where created_utc is built. Values in a braced list are evaluated
        // left to right, so the id further down already sees the raised number: the first entry is
        // ModAction_1, one hour before t0_, and the third ModAction_3, three hours before. The log
        // is thus newest first.
        int n = 0;
        for (auto& a : actions) {
            J d = {{"description", nullptr},
                   {"target_body", nullptr},
                   {"mod_id36", "7s22u"},
                   {"created_utc", t0_ - 3600.0 * ++n},
                   {"subreddit", kModSub},
                   {"target_title", *a[2] ? J(a[2]) : J(nullptr)},
                   {"target_permalink", nullptr},
                   {"details", std::string(a[0]) == "banuser" ? J("permanent") : J(nullptr)},
                   {"action", a[0]},
                   {"target_author", *a[1] ? J(a[1]) : J(nullptr)},
                   {"target_fullname", nullptr},
                   {"sr_id36", "2t5o6"},
                   {"id", "ModAction_" + std::to_string(n)},
                   {"mod", options_.username}};
            children.push_back({{"kind", "modaction"}, {"data", d}});
        }
    } else if (which == "banned") {
        for (const auto& b : modpanel_bans_) {
            J e = user_entry(b.name, b.date);
            e["note"] = b.note;
            // A ban without a number of days shows null here.
            e["days_left"] = b.days_left ? J(*b.days_left) : J(nullptr);
            children.push_back(std::move(e));
        }
    } else if (which == "contributors" || which == "wikicontributors") {
        for (const auto& n : which == "contributors" ? modpanel_contributors_ : modpanel_wikicontributors_)
            children.push_back(user_entry(n, t0_ - 86400));
        // These two lists leave early because they answer as a "UserList", while the other lists
        // go through listing() below. Their entries are all dated one day before t0_, including
        // names added later.
        return J{{"kind", "UserList"}, {"data", {{"children", children}}}}.dump();
    } else {
        return std::nullopt;
    }
    return listing(std::move(children), "", "").dump();
}

std::optional<std::string> World::modpanel_invited(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (lower(sub) != kModSub) return std::nullopt;
    modpanel_init();
    J mods = J::object(), ids = J::array();
    for (const auto& n : modpanel_invited_) {
        // The same id form as in user_entry. It serves as the key, as the id in the record and as
        // the entry in moderatorIds, so a client can go from the ordered ids to the records.
        const std::string id = "t2_" + lower(n).substr(0, 6);
        mods[id] = {{"username", n},
                    {"authorFlairText", nullptr},
                    {"moddedAtUTC", static_cast<long long>(t0_)},
                    {"modPermissions", {{"all", true}}},
                    {"postKarma", 100},
                    {"id", id}};
        ids.push_back(id);
    }
    return J{{"after", nullptr}, {"moderators", mods}, {"moderatorIds", ids}, {"allUsersLoaded", true},
             {"subredditId", modpanel_sub_fullname()}, {"before", nullptr}}
        .dump();
}

// Adds or removes one person in a relation to the subreddit, comparing names without regard to
// case. Successful adding answers with an empty error list, removing with a bare empty object, and
// failures with an error triple in the body.
std::string World::modpanel_friend(const std::string& sub, const std::string& name, const std::string& type,
                                   bool add) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    const std::string no_user = R"({"json": {"errors": [["USER_DOESNT_EXIST", "that user doesn't exist", "name"]]}})";
    if (lower(sub) != kModSub) return R"({"json": {"errors": [["SUBREDDIT_NOEXIST", "that subreddit doesn't exist", "sr"]]}})";
    // Stays null for a type that has no list of names, which the code further down answers as a
    // success without changing anything.
    std::vector<std::string>* list = nullptr;
    if (type == "contributor") list = &modpanel_contributors_;
    else if (type == "wikicontributor") list = &modpanel_wikicontributors_;
    else if (type == "moderator_invite") list = &modpanel_invited_;
    // Bans are handled apart because they are records with a note, a date and days left, not bare
    // names.
    if (type == "banned") {
        auto it = std::find_if(modpanel_bans_.begin(), modpanel_bans_.end(),
                               [&](const ModBan& b) { return lower(b.name) == lower(name); });
        // Banning someone again keeps the first ban with its note and date. A new ban has an empty
        // note and no number of days.
        if (add && it == modpanel_bans_.end()) modpanel_bans_.push_back({name, "", now(), std::nullopt});
        if (!add) {
            // The check must come before erase, which is undefined for the end iterator.
            if (it == modpanel_bans_.end()) return no_user;
            modpanel_bans_.erase(it);
        }
        return add ? R"({"json": {"errors": []}})" : "{}";
    }
    if (!list) return add ? R"({"json": {"errors": []}})" : "{}";
    auto it = std::find_if(list->begin(), list->end(), [&](const std::string& n) { return lower(n) == lower(name); });
    if (add) {
        // An unknown person is refused before the duplicate check, so nothing is stored for them.
        // A person already listed is accepted and not added twice, and the name keeps the spelling
        // it was first stored with.
        if (!people_known(name)) return no_user;
        if (it == list->end()) list->push_back(name);
        return R"({"json": {"errors": []}})";
    }
    if (it == list->end()) return no_user;
    list->erase(it);
    return "{}";
}

// Accepts "approve" and refuses other actions. An approval is remembered by fullname, which
// modpanel_about then leaves out of its queues.
bool World::modpanel_action(const std::string& action, const std::string& fullname) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    if (action != "approve") return false;
    // Cuts off the three-character prefix, so "t3_abc" gives "abc". Three characters or fewer give
    // an empty id.
    const std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    // rfind with position 0 tests for a prefix. The whole expression is true when the request must
    // be refused: a post or comment that does not exist, or a prefix that is neither of the two.
    if (fullname.rfind("t3_", 0) == 0 ? !find_post(id) : fullname.rfind("t1_", 0) == 0 ? !find_comment(id) : true)
        return false;
    modpanel_approved_.insert(fullname);
    return true;
}

bool World::modpanel_approved(const std::string& fullname) const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return modpanel_approved_.count(fullname) > 0;
}

// ---- settings

std::optional<std::string> World::modpanel_settings(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (lower(sub) != kModSub) return std::nullopt;
    modpanel_init();
    return J{{"kind", "subreddit_settings"}, {"data", J::parse(modpanel_settings_)}}.dump();
}

// Replaces the settings as a whole and answers with an empty object. No value means the body was
// not an object or named another subreddit, and then the settings stay as they were.
std::optional<std::string> World::modpanel_update_settings(const std::string& json_body) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    // With exceptions turned off, malformed JSON gives a discarded value, which fails the object
    // test on the next line.
    J sent = J::parse(json_body, nullptr, false);
    if (!sent.is_object() || sent.value("sr", std::string()) != modpanel_sub_fullname()) return std::nullopt;
    // Reddit takes the sent record as the whole settings: what is left out
    // falls back on its default.
    J settings = J::parse(modpanel_default_settings_);
    // Starting from the defaults, a body with only "sr" and "title" leaves allow_images false and
    // wiki_edit_karma 0, even if they were true and 100 before. "sr" only addresses the subreddit
    // and is not stored; unknown keys are dropped.
    for (auto& [k, v] : sent.items())
        if (k != "sr" && settings.contains(k)) settings[k] = v;
    modpanel_settings_ = settings.dump();
    return J::object().dump();
}

// ---- flair templates, collections, removal reasons

std::optional<std::string> World::modpanel_user_flairs(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (lower(sub) != kModSub) return std::nullopt;
    modpanel_init();
    J out = J::array();
    // Each stored text is parsed so the answer is an array of objects and not of strings.
    for (const auto& f : modpanel_user_flairs_) out.push_back(J::parse(f));
    return out.dump();
}

// Creates or replaces a flair template and answers with the full record. An empty id asks for a
// new template, which gets "new-" and the next number of the shared counter.
std::string World::modpanel_flair_template(const std::string& sub, const std::string& kind, const std::string& id,
                                           const std::string& text, bool mod_only, bool text_editable) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    J rec = {{"text", text}, {"mod_only", mod_only}, {"text_editable", text_editable}, {"type", "text"},
             {"id", id.empty() ? "new-" + std::to_string(++modpanel_next_) : id}, {"allowable_content", "all"},
             {"background_color", ""}, {"text_color", "dark"}, {"css_class", ""}, {"max_emojis", 10},
             {"richtext", J::array()}, {"override_css", false}};
    // For another subreddit or another kind the record is answered but not kept.
    if (lower(sub) == kModSub && kind == "USER_FLAIR") {
        // The search uses the id as sent, so an empty one finds nothing and the record is added at
        // the end. A match is replaced whole but keeps its place in the list.
        auto it = std::find_if(modpanel_user_flairs_.begin(), modpanel_user_flairs_.end(),
                               [&](const std::string& f) { return J::parse(f).value("id", "") == id; });
        if (it != modpanel_user_flairs_.end()) *it = rec.dump();
        else modpanel_user_flairs_.push_back(rec.dump());
    }
    return rec.dump();
}

// False means the wrong subreddit. An id that is not there still gives true, unlike the deletion
// of a collection or a removal reason.
bool World::modpanel_delete_flair(const std::string& sub, const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    if (lower(sub) != kModSub) return false;
    auto it = std::find_if(modpanel_user_flairs_.begin(), modpanel_user_flairs_.end(),
                           [&](const std::string& f) { return J::parse(f).value("id", "") == id; });
    if (it != modpanel_user_flairs_.end()) modpanel_user_flairs_.erase(it);
    return true;
}

// Takes the "t5_" fullname, not the subreddit's name as the neighbouring methods do, and compares
// it exactly.
std::optional<std::string> World::modpanel_collections(const std::string& sr_fullname) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    if (sr_fullname != modpanel_sub_fullname()) return std::nullopt;
    J out = J::array();
    for (const auto& c : modpanel_collections_) out.push_back(J::parse(c));
    return out.dump();
}

// The id alone names the collection, and false means it was not found.
bool World::modpanel_delete_collection(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    auto it = std::find_if(modpanel_collections_.begin(), modpanel_collections_.end(),
                           [&](const std::string& c) { return J::parse(c).value("collection_id", "") == id; });
    if (it == modpanel_collections_.end()) return false;
    modpanel_collections_.erase(it);
    return true;
}

std::optional<std::string> World::modpanel_removal_reasons(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (lower(sub) != kModSub) return std::nullopt;
    modpanel_init();
    // Reasons are keyed by id, with their order given separately, so a client can show them in the
    // stored sequence.
    J data = J::object(), order = J::array();
    for (const auto& r : modpanel_reasons_) {
        J j = J::parse(r);
        data[j.value("id", "")] = j;
        order.push_back(j.value("id", ""));
    }
    return J{{"data", data}, {"order", order}}.dump();
}

// False covers both another subreddit and an unknown reason id.
bool World::modpanel_delete_removal_reason(const std::string& sub, const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    modpanel_init();
    if (lower(sub) != kModSub) return false;
    auto it = std::find_if(modpanel_reasons_.begin(), modpanel_reasons_.end(),
                           [&](const std::string& r) { return J::parse(r).value("id", "") == id; });
    if (it == modpanel_reasons_.end()) return false;
    modpanel_reasons_.erase(it);
    return true;
}

}  // namespace fake_reddit
