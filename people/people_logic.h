// Communities and people without windows: the subreddit and redditor
// lookups (their sources, labels and sorts), the profile text, the friend,
// trust and block operations, the own profile's settings, and where each
// screen returns to. The screens in this folder call these; tests call them
// directly.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reddit/objects.h"
#include "reddit/session.h"

namespace people {

using SessionPtr = std::shared_ptr<reddit::Session>;

// ------------------------------------------------------------- sorting
// Lower-case comparison; the sorts are stable, so equal keys keep the
// order in which the service gave them.
std::string lower(std::string_view s);
template <class T, class Key>
void sort_by_lower(std::vector<T>& items, Key key) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return lower(key(a)) < lower(key(b)); });
}

// ------------------------------------------------- subreddit list items
// One subreddit of a subreddit list (g.subs). The front page has no name.
struct SubItem {
    std::string name;          // the subreddit's name; empty for the front page
    std::string display_name;  // the row's name ("Front Page." for the front page)
    std::string title;
    std::optional<std::int64_t> subscribers;  // none: not read (known by name only)
    bool front_page = false;
    bool by_name_only = false;  // nothing of it was fetched yet
    bool subscribed = false;    // the user follows it (as loaded; the menu's toggle keeps it)
};
SubItem sub_item(const reddit::Subreddit& s);
SubItem front_page_item();
SubItem named_sub_item(const std::string& name);

// What the subreddit list screen holds: the list kind (1 subscriptions,
// 2 lookup results) and the subreddits of its rows, in row order. The
// screen holds it through a shared pointer, so a list the screen no longer
// shows is never written by a late hand-off.
}  // namespace people
struct PeopleSubList {
    int kind = 1;
    std::vector<people::SubItem> items;
};
namespace people {
using SubList = ::PeopleSubList;
using SubListPtr = std::shared_ptr<SubList>;

inline constexpr const char* kFrontPage = "Front Page.";
inline constexpr const char* kBack = "Back.";

// A lookup result's row: the display name (the title when the name is
// empty), then ", <count> subscribers" when sml is on and the count is known.
std::string lookup_label(const SubItem& s, bool sml);
// A row of the subreddit list screen: the display name, then
// " - <count> subscribers." when sml is on and the count is known.
std::string subs_row_label(const SubItem& s, bool sml);

// ------------------------------------------------------ subreddit lookups
inline constexpr const char* kSubredditLookupName = "Subreddit lookup options.";
inline constexpr const char* kSubredditLookupHelp =
    "This is a menu of ways to look up a sbureddit. Use your arrow keys and enter to move through the list. to go "
    "back, press escape.";
const std::vector<std::string>& subreddit_lookup_rows();
enum class SubLookup { Default, Popular, Premium, Recommended, Search, Random, Moderated, Create, Named, Back };
// The option of a row; none for an index outside the list.
std::optional<SubLookup> sub_lookup_of(long row);
// The listing path of the options that are plain listings; empty otherwise.
std::string sub_lookup_path(SubLookup option);

// What a lookup worker reads: a listing of the client (fetched while it is
// read), or subreddits already at hand.
struct SubSource {
    std::optional<reddit::Listing> listing;
    std::vector<SubItem> items;
};
struct SubEntry {
    SubItem item;
    std::string label;
};
// Reads the source, labels each subreddit (fetching one known by name only
// when sml wants its count; a count that cannot be read is left out) and
// sorts by label. Throws when the listing fails.
std::vector<SubEntry> load_subreddits(const SessionPtr& session, SubSource source, bool sml);

// The subreddits Reddit recommends for these names (one request).
std::vector<SubItem> recommended_subreddits(const SessionPtr& session, const std::vector<std::string>& names);
// The names in an answer of "api/recommend/sr/...".
std::vector<std::string> recommendation_names(std::string_view json);
// One random subreddit, which the service names by sending the client to
// its page. Throws when the answer names none.
SubItem random_subreddit(const SessionPtr& session);
// The subreddit name in the address of a subreddit's page ("/r/name/...",
// absolute or not); empty when there is none.
std::string subreddit_from_location(std::string_view location);
// Creates a subreddit of that name with the client's defaults.
void create_subreddit(const SessionPtr& session, const std::string& name);
// The user's subscriptions, every page, sorted by display name.
std::vector<SubItem> subscriptions(const SessionPtr& session);

// ------------------------------------------------------ redditor lookups
inline constexpr const char* kRedditorLookupName = "Redditor lookup options.";
inline constexpr const char* kRedditorLookupHelp =
    "This is a list of ways you can look up a redditor. Use your arrow keys to navigate and then press enter. Press "
    "escape to go back.";
inline constexpr const char* kRedditorListHelp =
    "this is a list of redditors. Press enter on a redditor to open their profile. Press escape to go back.";
const std::vector<std::string>& redditor_lookup_rows();

// One row of the redditor list: a redditor, or a redditor's profile
// subreddit (what the popular listing gives).
struct PersonItem {
    bool profile_subreddit = false;
    std::string name;   // the redditor's name, or the profile subreddit's name
    std::string title;  // the profile subreddit's title
    std::shared_ptr<const reddit::Redditor> redditor;  // as fetched, when it was
};
std::string person_label(const PersonItem& p);
}  // namespace people
// Global, so the main window's members can name it without this header.
struct PeopleSource {
    std::optional<reddit::Listing> listing;
    std::vector<people::PersonItem> items;
};
namespace people {
// Reads the source and sorts by label. Throws when the listing fails.
std::vector<PersonItem> load_people(::PeopleSource source);
PersonItem person_of(const reddit::Thing& t);

// ---------------------------------------------------- stale hand-offs
// A screen's ticket: each screen that receives rows from a worker takes a
// new one when it is built and drops it when it goes; a hand-off carries
// the ticket it was started for and is used only while that ticket is
// still the screen's.
class Tickets {
public:
    std::uint64_t issue() { return ++last_; }
    std::uint64_t last() const { return last_.load(); }
private:
    std::atomic<std::uint64_t> last_{0};
};
// Rows of a subreddit lookup are used only when the list load is still the
// one wanted and the result list it was started for is still shown.
bool lookup_rows_wanted(std::int64_t worker_id, std::int64_t id1_now, std::uint64_t ticket,
                        std::uint64_t screen_ticket_now);

// --------------------------------------------------------- returns
// Where the redditor profile returns to by its came-from code.
enum class ProfileReturn { ListScreen, Message, Post };
ProfileReturn profile_return(int rnum);
// The order in which the profile tries the screens that may be left: the
// named one first, then the others that still exist, then the home screen.
std::vector<ProfileReturn> profile_return_order(int rnum);

// ---------------------------------------------------------- profile
inline constexpr const char* kProfileHelp =
    "this is a user's profile. use your arrow keys to read it and the tab key to choose options such as sending a "
    "message, making this user a friend and such.";
inline constexpr const char* kOwnProfileHelp =
    "this is your profile! Read it using your up and down arrow keys. You can also get to several other things from "
    "here like your submissions, your comments and your upvotes. Use the tab key to navigate to these buttons. to go "
    "back, press shift tab from the profile information text box then press enter.";
inline constexpr const char* kNoProfile = "Unable to retrieve profile.";

// The profile lines of a redditor, asking for its moderated subreddits and
// trophies. Throws when anything of it cannot be read.
std::vector<std::string> profile_lines(const SessionPtr& session, const reddit::Redditor& r);
// The lines as one HTML text, each followed by "<br>".
std::string profile_html(const std::vector<std::string>& lines);
std::vector<std::string> trophy_names(std::string_view json);
std::vector<std::string> moderated_names(std::string_view json);
// Whether a user list answer ("UserList") holds the name, ignoring case.
bool user_list_has(std::string_view json, const std::string& name);
std::vector<std::string> user_list_names(std::string_view json);

// The three toggles of the profile. The state is the button's label.
enum class ToggleKind { Friend, Trust, Block };
struct ToggleStep {
    bool turn_on = false;       // befriend, trust, block
    std::string new_label;
    std::string confirmation;   // empty: none
};
ToggleStep toggle_step(ToggleKind kind, const std::string& label);
std::string toggle_label(ToggleKind kind, bool on);
// The API path of a friendship; the name is percent-encoded.
std::string friend_path(const std::string& name);
// The operations; each throws when the service refuses.
void set_friend(const SessionPtr& session, const std::string& name, bool on);
void set_trusted(const SessionPtr& session, const std::string& name, bool on);
void set_blocked(const SessionPtr& session, const std::string& name, bool on);
bool is_trusted(const SessionPtr& session, const std::string& name);
void send_message(const SessionPtr& session, const std::string& to, const std::string& subject,
                  const std::string& body);

// ---------------------------------------------------------- own profile
// What a title or description prompt's answer asks for: none (nothing
// typed), the empty text ("clear", exactly), or the text itself.
std::optional<std::string> setting_answer(const std::string& answer);
// Sets one setting ("title" or "public_description") of the user's profile
// subreddit (its fullname "t5_...").
void update_profile_setting(const SessionPtr& session, const std::string& sr_fullname, const std::string& key,
                            const std::string& value);
// The fullname of the user's profile subreddit, read from the user's record.
std::string profile_subreddit_fullname(const reddit::Redditor& me);

// ------------------------------------------------------------- friends
inline constexpr const char* kFriendsHelp =
    "this is a list of your friendables! Navigate this list with the up and down arrows then press enter on a friend "
    "to open their profile. To add a friend, either find something they wrote, or find them using the subredditor "
    "option, then on their profile, click add friend.";
// The user's friends, in the service's order.
std::vector<std::string> friends(const SessionPtr& session);

// ------------------------------------------------------------- history
inline constexpr const char* kHistoryHelp =
    "There are no special keystrokes for this screen, only the standard arrow keys and tab key.";

}  // namespace people
