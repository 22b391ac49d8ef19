// The parts of adding an account, signing in and logging out that need no
// window: the texts the user meets, the greeting by hour, the choice of the
// feed multireddit, the home-list fix-up, the logout reset, the OAuth state,
// the Reddit client's settings and the replaceable hooks (clock, one-time
// box, process end) that tests swap out.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs_table.h"

namespace reddit {
struct Settings;
class Session;
}  // namespace reddit

namespace core {

struct wxg;

// ---- texts
extern const char* const kAuthoriseMessage;   // before the browser opens
extern const char* const kAuthoriseTitle;     // "Hello!"
extern const char* const kCodePrompt;         // the code prompt
extern const char* const kAccountAdded;
extern const char* const kAccountAddedTitle;  // "Yay!"
extern const char* const kLoginFailed;        // adding and signing in alike
extern const char* const kHintMessage;        // the one-time F1 hint
extern const char* const kHintTitle;          // "One time message."
extern const char* const kNoTokenMessage;
extern const char* const kNoTokenTitle;       // "Hello!"
extern const char* const kSslMessage;
extern const char* const kSslTitle;           // "Uh oh!"
extern const char* const kSaveFailed;
extern const char* const kWaitText;           // "Waiting for stream threads to die."
extern const char* const kWaitHelp;

// ---- the greeting
struct Greeting {
    std::string title = "Hey There!";
    std::string verb = "are enjoying";
    bool operator==(const Greeting&) const = default;
};
// The words for an hour of the local time (0 to 23); none: the hour could
// not be read, which keeps the starting words.
Greeting greeting_words(std::optional<int> hour);
// "Welcome back " + name + ". I hope you " + verb + " your day!"
std::string greeting_message(const std::string& user_name, const Greeting& words);

// The hour of the local time; tests install a fixed clock. A source that
// throws or answers none leaves the starting words.
using HourSource = std::function<std::optional<int>()>;
void install_hour_source(HourSource source);  // empty: the system clock
std::optional<int> local_hour();

// ---- the feed multireddit
inline constexpr const char* kFeedName = "QuelmoForRedditFeed";
inline constexpr const char* kFeedNameLower = "quelmoforredditfeed";
inline constexpr const char* kFeedSubreddit = "quelmo4reddit";
struct FeedCandidate {
    std::string name;
    std::size_t subreddits = 0;
};
// The first multireddit named exactly kFeedName or kFeedNameLower whose list
// of subreddits is not empty; none when there is no such one.
std::optional<std::size_t> choose_feed(const std::vector<FeedCandidate>& multis);

// ---- the home list at sign-in: the first "Exit." goes, "Logout." is
// appended when missing.
void fix_homelist(std::vector<std::string>& homelist);

// ---- logout: the fields logout resets, in their order.
void logout_reset(wxg& record);

// ---- OAuth
// A state for the authorisation address: a whole number from 11111 to 99999
// from the system's secure random source.
int oauth_state();

// The Reddit client's settings from g (client id, secret, user agent,
// redirect address); QUELMO_WWW_BASE and QUELMO_OAUTH_BASE in the
// environment replace the two base addresses.
reddit::Settings reddit_settings();

// The session of the signed-in account (g.reddit); null when none.
std::shared_ptr<reddit::Session> reddit_session();

// The account's web preferences from the service's JSON object. Values that
// are not a truth value, a number, a text or null are kept as JSON text.
std::map<std::string, PrefValue> parse_user_prefs(const std::string& json_text);

// ---- hooks tests replace
// The one-time hint's box, shown directly by the toolkit (not through
// show_dialog, so it is shown also when boxes are spoken).
using DirectBox = std::function<void(const std::string& message, const std::string& title)>;
void install_direct_box(DirectBox box);  // empty: the toolkit's box
const DirectBox& direct_box();

// Ends the process with a status. The default ends it at once (threads
// that still run, such as the scheduler, end with it).
using ProcessExit = std::function<void(int status)>;
void install_process_exit(ProcessExit exit);  // empty: the default
void exit_process(int status);

}  // namespace core
