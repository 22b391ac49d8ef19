// The subreddit list's menu and its actions without windows: what the menu
// key does on a row, the menu's items, the subscription change, the
// moderators, the message to them, the description and the work of
// "Unsubscribe from all.". The screens in sublist_screen.cpp call these;
// tests call them directly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "people/people_logic.h"

namespace people {

// ------------------------------------------------------------ the menu
inline constexpr const char* kNoItemSelected = "No item was selected.";
inline constexpr const char* kSubscribeItem = "Subscribe.";
inline constexpr const char* kUnsubscribeItem = "Unsubscribe.";

// What the menu key does on the subreddit list.
enum class SubMenuDecision {
    NoRow,  // no focused row: "No item was selected."
    None,   // "Back." or the front page: nothing at all
    Show,   // the menu of that row's subreddit
};
// `row` is the focused row (-1 for none), `items` the subreddits above
// "Back.".
SubMenuDecision sub_menu_decision(long row, const std::vector<SubItem>& items);

// The menu's commands, in the order they show.
enum class SubMenuItem { Subscription, Description, Moderators, MessageModerators, Wiki, FormatOptions };
struct SubMenuEntry {
    SubMenuItem item;
    std::string label;
};
// The six items; the first reads "Unsubscribe." for a subreddit the user
// follows, "Subscribe." otherwise.
std::vector<SubMenuEntry> sub_menu(bool subscribed);

// ------------------------------------------------------- subscriptions
// The feed multireddit that feeds the live stream, when the account has one.
struct FeedMulti {
    std::string owner;
    std::string name;
};
// Subscribes (`subscribe` true) or unsubscribes the user, and adds the
// subreddit to the feed or removes it from there. Adding to the feed comes
// first and a failure there stops the change; a failure to remove it from
// the feed does not stop the unsubscription (it may never have been there).
// Throws what failed.
void change_subscription(reddit::Session& session, const std::string& subreddit, bool subscribe,
                         const std::optional<FeedMulti>& feed);
// The subscription flag of a subreddit as the service has it now.
bool is_subscribed(reddit::Session& session, const std::string& subreddit);

// ---------------------------------------------------------- moderators
// The moderators' names of a subreddit, in the service's order (one request).
std::vector<std::string> moderator_names(reddit::Session& session, const std::string& subreddit);
// The names in an answer of "r/{sub}/about/moderators".
std::vector<std::string> moderator_names_of(const std::string& json);

// ----------------------------------------------- message to moderators
inline constexpr const char* kAskModSubject = "Please enter the subject of the message.";
inline constexpr const char* kAskModBody = "Now enter the body of the message.";
inline constexpr const char* kModSubjectRequired = "The subject was required.";
inline constexpr const char* kModBodyRequired = "Body is required.";
inline constexpr const char* kModMessageSent = "Message sent!";
inline constexpr const char* kModMessageFailed = "Message did not send.";
// The address that reaches a subreddit's moderators.
std::string moderators_address(const std::string& display_name);
// Sends the message as typed (subject and body untrimmed). Throws on a
// failure, the service's own error list included.
void message_moderators(reddit::Session& session, const std::string& display_name, const std::string& subject,
                        const std::string& body);

// --------------------------------------------------------- description
inline constexpr const char* kDescriptionUnreadable = "Unable to retrieve description.";
inline constexpr const char* kDescriptionHelp =
    "This is the subreddit description. Press tab to go to the back button.";
// The subreddit's description as HTML, fetched now; the text
// "Unable to retrieve description." when it cannot be read.
std::string description_html(reddit::Session& session, const std::string& subreddit);

// ------------------------------------------------- unsubscribe from all
inline constexpr const char* kUnsubscribeAllQuestion = "Are you sure you wish to unsubscribe from all your subreddits?";
inline constexpr const char* kProgressHelp = "This is a confirmation screen. Use your tab key and enter key to navigate it.";
// The value of the progress once the work has ended, finished or failed:
// one above the gauge's range.
inline constexpr int kProgressDone = 101;
// The percentage after k of n subscriptions: the whole part of k/n*100.
int progress_after(std::size_t k, std::size_t n);
// The work behind "Unsubscribe from all.", run on a worker thread: reads
// every subscription first, then ends them one by one in the service's
// order, writing the percentage to `progress` after each and pausing
// `pause` after each; any failure ends the work. Writes kProgressDone last,
// whatever happened. Touches nothing but `progress`.
void unsubscribe_all(reddit::Session& session, std::atomic<int>& progress,
                     const std::function<void()>& pause);
// The pause the program makes after each unsubscription: one second.
// Window tests shorten it; an empty function brings the second back.
std::function<void()> unsubscribe_pause();
void set_unsubscribe_pause(std::function<void()> pause);

}  // namespace people
