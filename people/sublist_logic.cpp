/*
 * Turns a focused row into a menu decision and carries out the menu's choices as requests on a
 * session that the caller passes in. Failures take two routes: subscription changes, moderator
 * lookups and messages throw to the caller, while the description and the mass unsubscription
 * absorb them and report through their result or the progress value. The replaceable pause is the
 * one piece of state kept between calls.
 */
#include "people/sublist_logic.h"

#include <exception>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace people {

// ------------------------------------------------------------ the menu

SubMenuDecision sub_menu_decision(long row, const std::vector<SubItem>& items) {
    // Tested before the cast below: -1 as an unsigned number would be huge and pass for the
    // "Back." row.
    if (row < 0) return SubMenuDecision::NoRow;
    // "Back." sits just past the subreddits, so with three items row 3 ends here.
    if (static_cast<std::size_t>(row) >= items.size()) return SubMenuDecision::None;
    const SubItem& item = items[static_cast<std::size_t>(row)];
    // The front page is a listing, not a subreddit: nothing to subscribe to,
    // describe or write to.
    if (item.front_page || item.display_name == kFrontPage) return SubMenuDecision::None;
    return SubMenuDecision::Show;
}

// redditcontext numbers the entries by position and maps the chosen id back to the entry's `item`,
// so each label must stay paired with its own command.
std::vector<SubMenuEntry> sub_menu(bool subscribed) {
    return {
        {SubMenuItem::Subscription, subscribed ? kUnsubscribeItem : kSubscribeItem},
        {SubMenuItem::Description, "Description."},
        {SubMenuItem::Moderators, "List The Moderators."},
        {SubMenuItem::MessageModerators, "Send a message to The Moderators."},
        {SubMenuItem::Wiki, "View Wiki."},
        {SubMenuItem::FormatOptions, "Subreddit specific format options."},
    };
}

// ------------------------------------------------------- subscriptions

void change_subscription(reddit::Session& session, const std::string& subreddit, bool subscribe,
                         const std::optional<FeedMulti>& feed) {
    if (subscribe) {
        if (feed) session.multireddit_add(feed->owner, feed->name, subreddit);
        session.post_raw("/api/subscribe", {{"action", "sub"}, {"sr_name", subreddit}});
        return;
    }
    if (feed) {
        try {
            session.multireddit_remove(feed->owner, feed->name, subreddit);
        } catch (...) {
            // Not in the feed: the unsubscription goes on all the same.
        }
    }
    // Outside the try, so a failure of the unsubscription itself does reach the caller.
    session.post_raw("/api/subscribe", {{"action", "unsub"}, {"sr_name", subreddit}});
}

bool is_subscribed(reddit::Session& session, const std::string& subreddit) {
    auto s = session.subreddit(subreddit).fetch();
    // A null result counts as not subscribed, whereas a failed request throws and redditcontext
    // then keeps the flag it had.
    return s && s->user_is_subscriber;
}

// ---------------------------------------------------------- moderators

std::vector<std::string> moderator_names_of(const std::string& json) {
    const auto j = nlohmann::json::parse(json);
    // Malformed JSON or a missing `data` or `children` throws, but a single entry without a text
    // name is merely skipped below.
    const auto& children = j.at("data").at("children");
    std::vector<std::string> out;
    for (const auto& c : children) {
        const auto name = c.find("name");
        if (name != c.end() && name->is_string()) out.push_back(name->get<std::string>());
    }
    return out;
}

std::vector<std::string> moderator_names(reddit::Session& session, const std::string& subreddit) {
    return moderator_names_of(session.get_raw("/r/" + reddit::Session::enc(subreddit) + "/about/moderators"));
}

// ----------------------------------------------- message to moderators

std::string moderators_address(const std::string& display_name) {
    // "/r/name" is the form the service takes for a subreddit's moderators;
    // without the leading slash it reads the address as a user's name.
    return "/r/" + display_name;
}

void message_moderators(reddit::Session& session, const std::string& display_name, const std::string& subject,
                        const std::string& body) {
    session.post_raw("/api/compose",
                     {{"subject", subject}, {"text", body}, {"to", moderators_address(display_name)}});
}

// --------------------------------------------------------- description

std::string description_html(reddit::Session& session, const std::string& subreddit) {
    try {
        auto s = session.subreddit(subreddit).fetch();
        // A null result and an exception give the same fallback text. An empty description is
        // returned as it is.
        if (!s) return kDescriptionUnreadable;
        return s->description_html;
    } catch (...) {
        return kDescriptionUnreadable;
    }
}

// ------------------------------------------------- unsubscribe from all

int progress_after(std::size_t k, std::size_t n) {
    if (n == 0) return 0;
    // The cast drops the fraction: 2 of 3 gives 66. When k equals n the result is 100, still below
    // kProgressDone, so the last step is not mistaken for the end of the work.
    return static_cast<int>(static_cast<double>(k) / static_cast<double>(n) * 100.0);
}

namespace {
std::function<void()>& pause_override() {
    static std::function<void()> p;
    return p;
}
}  // namespace

// Returns a copy, so a run that has already started keeps its pause when the override is changed
// later.
std::function<void()> unsubscribe_pause() {
    if (pause_override()) return pause_override();
    return [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
}

void set_unsubscribe_pause(std::function<void()> pause) { pause_override() = std::move(pause); }

void unsubscribe_all(reddit::Session& session, std::atomic<int>& progress, const std::function<void()>& pause) {
    try {
        reddit::Listing l = session.listing("/subreddits/mine/subscriber", {}, std::nullopt);
        // The names are collected before the first change because unsubscribing alters the very
        // listing being read, and the percentage needs the total.
        std::vector<std::string> names;
        while (auto t = l.next())
            if (auto s = reddit::as<reddit::Subreddit>(t)) names.push_back(s->display_name);
        // `k` is the number ended once the request returns, so four names give 25, 50, 75 and 100.
        for (std::size_t k = 1; k <= names.size(); ++k) {
            session.post_raw("/api/subscribe", {{"action", "unsub"}, {"sr_name", names[k - 1]}});
            progress = progress_after(k, names.size());
            if (pause) pause();
        }
    } catch (...) {
        // The work ends here; what was ended stays ended.
    }
    // Placed after the try so that a failure gets here too. wprog2 closes the progress screen only
    // on seeing this value.
    progress = kProgressDone;
}

}  // namespace people
