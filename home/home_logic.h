// The rules of the home screen that need no window: where a new stream row
// goes, whether it is spoken, how a home entry text finds its action, and
// which post a stream row opens.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reddit {
class Thing;
class Subreddit;
class Session;
}  // namespace reddit

namespace home {

// The row index at which an item created at `t` goes into rows whose
// creation times are `times` (in row order). streamorder 1: oldest at the
// top; any other value: newest at the top. Either way a new row goes below
// the rows that have the same creation time.
std::size_t insert_position(const std::vector<double>& times, double t, int streamorder);

// Whether a new stream row is spoken. speaksome 0: never; 1: while the
// program has the keyboard focus (first batch included); 2: when the entry
// was made after its stream's first batch (first_batch 1), focus or not.
bool should_speak(int speaksome, bool program_has_focus, int first_batch);

// One row of the dispatcher table: an entry text and what it runs. A row
// marked `contains` matches any text that contains its text (the inbox row
// arrives with its unread count); the others match the whole text exactly.
template <class Action>
struct Route {
    std::string text;
    Action action;
    bool contains = false;
};

// Index of the first route that matches `text`; nullopt: none (such as
// "Exit." from an older account record).
bool route_matches(std::string_view route_text, bool contains, std::string_view text);
template <class Action>
std::optional<std::size_t> find_route(const std::vector<Route<Action>>& routes, std::string_view text) {
    for (std::size_t i = 0; i < routes.size(); ++i)
        if (route_matches(routes[i].text, routes[i].contains, text)) return i;
    return std::nullopt;
}

// The texts of the dispatcher's rows in the order they are tried, the
// inbox row being the one that matches by containment.
inline constexpr std::string_view kInboxRoute = "Inbox";

// The inbox row's text for an unread count: "Inbox" or "Inbox, " + count.
std::string inbox_row_text(std::size_t unread);
// Index of the first entry of a layout that begins with "Inbox"; nullopt: none.
std::optional<std::size_t> inbox_entry_index(const std::vector<std::string>& homelist);

// The post a stream row opens: a post's id, or for a comment reply the id of
// the post it belongs to (its link_id, or for an inbox reply, which has
// none, the post named in its context address); nullopt for anything else
// (a private message, a live-thread update), which opens nothing.
std::optional<std::string> post_id_of(const reddit::Thing& item);

// The subreddits the new-post editor offers: [subreddit, display name].
using SubredditChoices = std::vector<std::pair<std::shared_ptr<const reddit::Subreddit>, std::string>>;
// Every subreddit the signed-in user subscribes to (all pages), sorted by
// display name without regard to letter case; equal names keep the
// service's order. Throws when they cannot be read.
SubredditChoices subscription_choices(reddit::Session& session);

// The creation time of any item the streams deliver; 0 when it has none.
double created_utc_of(const reddit::Thing& item);

// The message of an entry whose screen this build does not have.
inline constexpr const char* kNotAvailable =
    "This part of the program is not available yet.";
inline constexpr const char* kNotAvailableTitle = "Not available.";

}  // namespace home

namespace home {
// The post id in a post's address ("https://www.reddit.com/r/x/comments/ID/...",
// "https://redd.it/ID", "/comments/ID"), read without asking the service.
// Throws std::invalid_argument when the text names no post.
std::string post_id_from_url(std::string_view url);
// The same, also taking addresses on the web host of `web_base` (the
// session's web address, "http://127.0.0.1:8080" when a local server
// stands in for Reddit).
std::string post_id_from_url(std::string_view url, std::string_view web_base);
// The host (with its port) of an address, in lower case; empty when none.
std::string host_of(std::string_view address);
}  // namespace home
