/*
 * Turns Reddit's answers into the rows, labels and text lines of the subreddit and redditor
 * screens, and sends the account changes those screens ask for. The two loaders take a source by
 * value, gather its ready items and then its listing into one vector, and sort that by a
 * lower-cased label. Raw JSON goes through small parsers that skip malformed elements but throw
 * reddit::UnexpectedResponse when the outer shape is wrong. Nothing here remembers anything
 * between calls except constant row tables; for the toggles, the button's label is the state, so
 * the strings written and the strings compared must stay the same.
 */
#include "people/people_logic.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "text/dates.h"
#include "text/templates.h"

namespace people {

using json = nlohmann::json;

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which the bytes of non-ASCII text are where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ------------------------------------------------- subreddit list items

SubItem sub_item(const reddit::Subreddit& s) {
    SubItem i;
    i.name = s.display_name;
    i.display_name = s.display_name;
    i.title = s.title;
    // Listed subreddits carry the count; an object made of a name alone
    // would not have the field at all.
    if (s.has_field("subscribers")) i.subscribers = s.subscribers;
    i.subscribed = s.user_is_subscriber;
    return i;
}

// The empty name, together with the flag, keeps load_subreddits from trying to fetch this row as
// if it were a subreddit.
SubItem front_page_item() {
    SubItem i;
    i.display_name = kFrontPage;
    i.front_page = true;
    return i;
}

// Leaves subscribers unset, and that is what makes load_subreddits fetch the record when counts
// are wanted; it does not test by_name_only.
SubItem named_sub_item(const std::string& name) {
    SubItem i;
    i.name = name;
    i.display_name = name;
    i.by_name_only = true;
    return i;
}

// With sml on, "aww" with 1200 subscribers gives "aww, 1200 subscribers"; otherwise it gives
// "aww". load_subreddits sorts on this whole string, count included.
std::string lookup_label(const SubItem& s, bool sml) {
    std::string label = s.display_name.empty() ? s.title : s.display_name;
    if (sml && s.subscribers) label += ", " + std::to_string(*s.subscribers) + " subscribers";
    return label;
}

// The test is for a known count, not a positive one, so a subreddit with none still reads "aww - 0
// subscribers."
std::string subs_row_label(const SubItem& s, bool sml) {
    if (sml && s.subscribers && !s.front_page)
        return s.display_name + " - " + std::to_string(*s.subscribers) + " subscribers.";
    return s.display_name;
}

// ------------------------------------------------------ subreddit lookups

const std::vector<std::string>& subreddit_lookup_rows() {
    // The order must match SubLookup, because sub_lookup_of casts a row index straight to the
    // enum: row 7, "New subreddit.", is Create. A row added in one place needs its enumerator at
    // the same position in the other. The static storage keeps the returned reference valid.
    static const std::vector<std::string> rows = {"Default", "Popular", "Premium", "Recommended",
                                                  "Search", "Random.", "Moderated by you.", "New subreddit.",
                                                  "a specific subreddit.", kBack};
    return rows;
}

// Back is the upper bound and so must stay the last enumerator. Row 9 gives Back, while 10 and -1
// give none.
std::optional<SubLookup> sub_lookup_of(long row) {
    if (row < 0 || row > static_cast<long>(SubLookup::Back)) return std::nullopt;
    return static_cast<SubLookup>(row);
}

std::string sub_lookup_path(SubLookup option) {
    switch (option) {
        case SubLookup::Default: return "/subreddits/default";
        case SubLookup::Popular: return "/subreddits/popular";
        case SubLookup::Premium: return "/subreddits/premium";
        case SubLookup::Moderated: return "/subreddits/mine/moderator";
        default: return {};
    }
}

std::vector<SubEntry> load_subreddits(const SessionPtr& session, SubSource source, bool sml) {
    std::vector<SubItem> items = std::move(source.items);
    // Ready items stay ahead of the listing's until the sort. Nothing catches an exception from
    // next(), so a failed page fails the whole load and no partial list comes back.
    if (source.listing) {
        while (auto t = source.listing->next())
            if (auto s = reddit::as<reddit::Subreddit>(t)) items.push_back(sub_item(*s));
    }
    std::vector<SubEntry> out;
    out.reserve(items.size());
    for (SubItem& i : items) {
        // Each item that passes this test costs one request, made one after another, so twenty
        // names without counts mean twenty fetches before the list is returned.
        if (sml && !i.subscribers && !i.front_page && !i.name.empty()) {
            try {
                // Thrown only to reach the catch below, so a null session is treated like a failed
                // fetch: the row stays and its label has no count.
                if (!session) throw std::runtime_error("not signed in");
                auto s = session->subreddit(i.name).fetch();
                i.subscribers = s->subscribers;
                if (i.title.empty()) i.title = s->title;
            } catch (...) {
                // Only this label goes without its count.
            }
        }
        // The label has to be built after the fetch, since the count is part of it.
        out.push_back({i, lookup_label(i, sml)});
    }
    sort_by_lower(out, [](const SubEntry& e) -> const std::string& { return e.label; });
    return out;
}

std::vector<std::string> recommendation_names(std::string_view text) {
    // The false argument turns parse exceptions off. Malformed text gives a discarded value, which
    // is not an array, so it ends in the same UnexpectedResponse as a wrong shape.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    std::vector<std::string> names;
    if (!j.is_array()) throw reddit::UnexpectedResponse(200, "OK", "the recommendations are not a list");
    for (const auto& e : j)
        if (e.is_object() && e.contains("sr_name") && e["sr_name"].is_string())
            names.push_back(e["sr_name"].get<std::string>());
    return names;
}

// Each name is encoded before joining, so the commas between them remain separators: "aww" and
// "pics" give "aww,pics". The answer holds names alone, and the items returned therefore have no
// title or count yet.
std::vector<SubItem> recommended_subreddits(const SessionPtr& session, const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& n : names) joined += (joined.empty() ? "" : ",") + reddit::Session::enc(n);
    std::vector<SubItem> out;
    for (const auto& n : recommendation_names(session->get_raw("/api/recommend/sr/" + joined)))
        out.push_back(named_sub_item(n));
    return out;
}

// Takes the text between the first "/r/" and the next "/", "?" or "#": "/r/aww/hot?x=1" gives
// "aww". With no such character, find_first_of returns npos and substr keeps the whole rest, so
// "/r/aww" gives "aww" as well.
std::string subreddit_from_location(std::string_view location) {
    const auto pos = location.find("/r/");
    if (pos == std::string_view::npos) return {};
    std::string_view rest = location.substr(pos + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

SubItem random_subreddit(const SessionPtr& session) {
    reddit::Session::Answer a = session->send("GET", "/r/random", {}, {}, nullptr, true);
    std::string name = subreddit_from_location(a.location);
    if (name.empty()) {
        // Some answers give the subreddit's page itself.
        for (const auto& t : reddit::parse_things(a.body)) {
            // The first submission decides. The loop stops there even if it has no "subreddit"
            // field, and the empty name then leads to the exception below.
            if (auto s = reddit::as<reddit::Submission>(t)) {
                name = s->json_string("subreddit").value_or("");
                break;
            }
        }
    }
    if (name.empty()) throw reddit::UnexpectedResponse(a.status, a.reason, "the random subreddit has no name");
    return named_sub_item(name);
}

void create_subreddit(const SessionPtr& session, const std::string& name) {
    // The client's defaults for everything but the name.
    session->post_raw("/api/site_admin", {{"api_type", "json"},
                                           {"name", name},
                                           {"title", name},
                                           {"type", "public"},
                                           {"link_type", "any"},
                                           {"allow_top", "true"},
                                           {"show_media", "true"},
                                           {"wikimode", "disabled"},
                                           {"lang", "en"}});
}

// Reads the listing to its end before sorting, so the call returns only after the last page has
// arrived.
std::vector<SubItem> subscriptions(const SessionPtr& session) {
    reddit::Listing l = session->listing("/subreddits/mine/subscriber", {}, std::nullopt);
    std::vector<SubItem> out;
    while (auto t = l.next())
        if (auto s = reddit::as<reddit::Subreddit>(t)) out.push_back(sub_item(*s));
    sort_by_lower(out, [](const SubItem& i) -> const std::string& { return i.display_name; });
    return out;
}

// ------------------------------------------------------ redditor lookups

const std::vector<std::string>& redditor_lookup_rows() {
    static const std::vector<std::string> rows = {"Popular", "Search", "A specific Redditor.", kBack};
    return rows;
}

// There is no fallback to the name here, so a profile subreddit with an empty title has an empty
// label and sorts first.
std::string person_label(const PersonItem& p) { return p.profile_subreddit ? p.title : p.name; }

// The kind decides which class the thing is cast to. The static_casts are unchecked, so a thing's
// kind must agree with its real type.
PersonItem person_of(const reddit::Thing& t) {
    PersonItem p;
    if (t.kind == reddit::Kind::Subreddit) {
        const auto& s = static_cast<const reddit::Subreddit&>(t);
        p.profile_subreddit = true;
        p.name = s.display_name;
        p.title = s.title;
    } else if (t.kind == reddit::Kind::Redditor) {
        const auto& r = static_cast<const reddit::Redditor&>(t);
        p.name = r.name;
        // A copy of the record, so the row does not depend on how long the listing's thing lives.
        p.redditor = std::make_shared<reddit::Redditor>(r);
    } else {
        // Other kinds keep just their name. Their redditor pointer stays null, which marks the
        // record as not fetched.
        p.name = t.json_string("name").value_or("");
    }
    return p;
}

std::vector<PersonItem> load_people(::PeopleSource source) {
    std::vector<PersonItem> items = std::move(source.items);
    if (source.listing)
        while (auto t = source.listing->next()) items.push_back(person_of(*t));
    std::vector<std::pair<std::string, PersonItem>> keyed;
    // person_label(i) returns its own string, and the item is moved only inside emplace_back after
    // both arguments are evaluated, so the key is never read from an emptied item.
    for (auto& i : items) keyed.emplace_back(person_label(i), std::move(i));
    sort_by_lower(keyed, [](const auto& k) -> const std::string& { return k.first; });
    std::vector<PersonItem> out;
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

// ---------------------------------------------------- stale hand-offs

bool lookup_rows_wanted(std::int64_t worker_id, std::int64_t id1_now, std::uint64_t ticket,
                        std::uint64_t screen_ticket_now) {
    // The zero test matters because 0 means that no list is shown: without it, a worker carrying
    // ticket 0 would match a screen that has gone. Rows started for ticket 5 are dropped once the
    // screen holds 6.
    return worker_id == id1_now && ticket != 0 && ticket == screen_ticket_now;
}

// --------------------------------------------------------- returns

ProfileReturn profile_return(int rnum) {
    switch (rnum) {
        case 3: return ProfileReturn::Message;
        case 4: return ProfileReturn::Post;
        default: return ProfileReturn::ListScreen;
    }
}

// Code 4 gives Post, ListScreen, Message; code 3 gives Message, ListScreen, Post; any other code
// gives ListScreen, Post, Message. The home screen is not in the result, so the caller goes there
// when all three fail.
std::vector<ProfileReturn> profile_return_order(int rnum) {
    std::vector<ProfileReturn> order = {profile_return(rnum)};
    for (ProfileReturn r : {ProfileReturn::ListScreen, ProfileReturn::Post, ProfileReturn::Message})
        if (r != order.front()) order.push_back(r);
    return order;
}

// ---------------------------------------------------------- profile

std::vector<std::string> trophy_names(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    std::vector<std::string> names;
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object())
        throw reddit::UnexpectedResponse(200, "OK", "the trophies are not a trophy list");
    // On a non-const json, operator[] adds a null member for a missing key. An answer without
    // "trophies" therefore fails the array test and gives an empty list instead of an exception.
    const json& list = j["data"]["trophies"];
    if (!list.is_array()) return names;
    for (const auto& t : list) {
        // Accepts a trophy wrapped in a "data" object as well as a bare one. The pointer refers
        // into j, so nothing is copied.
        const json* d = t.is_object() && t.contains("data") ? &t["data"] : &t;
        if (d->is_object() && d->contains("name") && (*d)["name"].is_string())
            names.push_back((*d)["name"].get<std::string>());
    }
    return names;
}

std::vector<std::string> moderated_names(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    std::vector<std::string> names;
    if (j.is_discarded() || !j.is_object()) throw reddit::UnexpectedResponse(200, "OK", "the moderated list is not a list");
    // A redditor who moderates nothing gets an empty object.
    if (!j.contains("data") || !j["data"].is_array()) return names;
    for (const auto& s : j["data"]) {
        if (!s.is_object()) continue;
        // An entry gives at most one name, and "sr" wins over "display_name" when both are
        // strings.
        if (s.contains("sr") && s["sr"].is_string()) names.push_back(s["sr"].get<std::string>());
        else if (s.contains("display_name") && s["display_name"].is_string()) names.push_back(s["display_name"].get<std::string>());
    }
    return names;
}

// The moderated subreddits and the trophies are handed over as functions, so their requests run
// when they are called and not while the data is filled in. They capture the session pointer and
// the name by value and do not refer to this function's parameters.
std::vector<std::string> profile_lines(const SessionPtr& session, const reddit::Redditor& r) {
    text::ProfileData p = text::profile_data(r);
    const std::string name = r.name;
    p.moderated = [session, name] {
        return moderated_names(session->get_raw("/user/" + reddit::Session::enc(name) + "/moderated_subreddits"));
    };
    p.trophies = [session, name] {
        return trophy_names(session->get_raw("/api/v1/user/" + reddit::Session::enc(name) + "/trophies"));
    };
    return text::parse_profile(p);
}

std::string profile_html(const std::vector<std::string>& lines) {
    std::string html;
    for (const auto& l : lines) html += l + "<br>";
    return html;
}

// Of a wrapping array only the first list is read, so names in later lists do not appear. An empty
// array is left as it is and ends in the exception.
std::vector<std::string> user_list_names(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    // Some answers wrap the list in an array of lists.
    if (j.is_array() && !j.empty()) j = j[0];
    std::vector<std::string> names;
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object())
        throw reddit::UnexpectedResponse(200, "OK", "the answer is not a user list");
    // A missing "children" becomes null here, as with the trophies, and counts as an empty list.
    const json& children = j["data"]["children"];
    if (!children.is_array()) return names;
    for (const auto& c : children)
        if (c.is_object() && c.contains("name") && c["name"].is_string()) names.push_back(c["name"].get<std::string>());
    return names;
}

bool user_list_has(std::string_view text, const std::string& name) {
    const std::string want = lower(name);
    for (const auto& n : user_list_names(text))
        if (lower(n) == want) return true;
    return false;
}

// The label names the action on offer, not the present state: "Friend." means the user is not yet
// a friend, so a press turns friendship on and the new label is "Unfriend.". Any other text, even
// one differing only in its full stop, is taken as a request to turn off. Trust leaves the
// confirmation empty.
ToggleStep toggle_step(ToggleKind kind, const std::string& label) {
    ToggleStep s;
    switch (kind) {
        case ToggleKind::Friend:
            s.turn_on = label == "Friend.";
            s.confirmation = s.turn_on ? "User added to your friends list." : "User removed from friends list.";
            break;
        case ToggleKind::Trust:
            s.turn_on = label == "Trust.";
            break;
        case ToggleKind::Block:
            s.turn_on = label == "Block.";
            s.confirmation = s.turn_on ? "I have blocked the user." : "User unblocked.";
            break;
    }
    s.new_label = toggle_label(kind, s.turn_on);
    return s;
}

// Takes the state and gives the label of the opposite action. toggle_step compares against the
// "off" strings literally, so changing one here means changing it there too.
std::string toggle_label(ToggleKind kind, bool on) {
    switch (kind) {
        case ToggleKind::Friend: return on ? "Unfriend." : "Friend.";
        case ToggleKind::Trust: return on ? "Untrust." : "Trust.";
        case ToggleKind::Block: return on ? "Unblock." : "Block.";
    }
    return {};
}

std::string friend_path(const std::string& name) { return "/api/v1/me/friends/" + reddit::Session::enc(name); }

void set_friend(const SessionPtr& session, const std::string& name, bool on) {
    const std::string path = friend_path(name);
    // Both directions use the same path, but the body key differs: adding "bob" sends
    // {"name":"bob"} and removing him sends {"id":"bob"}.
    const std::string body = on ? json{{"name", name}}.dump() : json{{"id", name}}.dump();
    session->send(on ? "PUT" : "DELETE", path, {}, {}, &body);
}

void set_trusted(const SessionPtr& session, const std::string& name, bool on) {
    session->post_raw(on ? "/api/add_whitelisted" : "/api/remove_whitelisted", {{"api_type", "json"}, {"name", name}});
}

void set_blocked(const SessionPtr& session, const std::string& name, bool on) {
    if (on) {
        session->post_raw("/api/block_user", {{"api_type", "json"}, {"name", name}});
        return;
    }
    // Unblocking has no counterpart to the block request above. It removes an "enemy" relation
    // held by the signed-in user, whose fullname is sent as the container, so only this branch
    // asks for me().
    auto me = session->me();
    session->post_raw("/api/unfriend", {{"api_type", "json"}, {"container", me ? me->fullname() : std::string()},
                                        {"name", name}, {"type", "enemy"}});
}

// Reads the whole trusted list for a single name, so each call costs a request.
bool is_trusted(const SessionPtr& session, const std::string& name) {
    return user_list_has(session->get_raw("/prefs/trusted"), name);
}

void send_message(const SessionPtr& session, const std::string& to, const std::string& subject,
                  const std::string& body) {
    session->post_raw("/api/compose", {{"api_type", "json"}, {"to", to}, {"subject", subject}, {"text", body}});
}

// ---------------------------------------------------------- own profile

std::optional<std::string> setting_answer(const std::string& answer) {
    // An empty answer means cancel and must stay distinct from the empty text that "clear"
    // produces. The comparison is exact, so "Clear" is stored as ordinary text.
    if (answer.empty()) return std::nullopt;
    if (answer == "clear") return std::string();
    return answer;
}

void update_profile_setting(const SessionPtr& session, const std::string& sr_fullname, const std::string& key,
                            const std::string& value) {
    // Only the one setting is sent with the subreddit's fullname. dump() escapes quotes and line
    // breaks in the value, and throws when the text is not valid UTF-8.
    const std::string body = json{{"sr", sr_fullname}, {key, value}}.dump();
    session->send("PATCH", "/api/v1/subreddit/update_settings", {}, {}, &body);
}

std::string profile_subreddit_fullname(const reddit::Redditor& me) {
    // The field arrives as JSON text and is parsed a second time. Text that does not parse is not
    // an object, so it reaches the exception below just as a missing name does.
    json sub = json::parse(me.json_field("subreddit"), nullptr, false);
    if (sub.is_object() && sub.contains("name") && sub["name"].is_string()) return sub["name"].get<std::string>();
    throw reddit::UnexpectedResponse(200, "OK", "the profile has no subreddit");
}

// ------------------------------------------------------------- friends

std::vector<std::string> friends(const SessionPtr& session) {
    return user_list_names(session->get_raw("/api/v1/me/friends"));
}

}  // namespace people
