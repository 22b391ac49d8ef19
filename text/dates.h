// Times, lists and a redditor's profile as words that read well aloud.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace text {

// The local date and time of t (seconds since the epoch; a fraction is
// dropped to the whole second below) in the computer's time zone (TZ),
// e.g. "March 1, 2021 at 09:05:07".
std::string nice_date(double t);

// The local time of day of t, e.g. "09:05:07".
std::string current_time(double t);

// The texts of ls as one phrase: "None", "a", "a and b", "a, b and c".
std::string tostring(const std::vector<std::string>& ls);

// What parse_profile reads of a redditor. A value the service did not
// carry is empty (std::nullopt); the three lines guarded on their own (coins,
// friends, over 18) are left out then. Yes/no values that are none count as
// no. The two lists are asked for through the callables, which throw when
// the service fails; moderated() is called only for a moderator.
struct ProfileData {
    std::string name;
    std::string title;                   // of the redditor's profile subreddit
    std::string public_description;
    std::string public_description_html;
    double created = 0;
    std::optional<long long> coins;
    long long total_karma = 0;
    long long comment_karma = 0;
    long long link_karma = 0;
    std::optional<long long> num_friends;
    std::optional<bool> has_verified_email;
    std::optional<bool> is_employee;
    std::optional<bool> is_friend;
    std::optional<bool> is_mod;
    std::optional<bool> is_gold;
    std::optional<bool> over_18;
    std::function<std::vector<std::string>()> moderated;  // display names, in service order
    std::function<std::vector<std::string>()> trophies;   // trophy names, in service order
};

// The lines of a redditor's profile, in order; the caller joins them with
// "<br>" and converts them as HTML. Throws what the callables throw.
std::vector<std::string> parse_profile(const ProfileData& p);

}  // namespace text
