/*
 * Turns times, lists and a redditor's profile into phrases. Both time functions go through one
 * conversion to local time and give an empty string when it fails, so callers need no error path.
 * parse_profile builds on the date and list functions and escapes the names, title and trophies it
 * inserts, because its lines are later read as HTML. The functions keep no state of their own, but
 * local times depend on the process's time zone.
 */
#include "text/dates.h"
#include "text/escape.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace text {

namespace {

// Indexed by tm_mon, which counts from 0, so January must stay first.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// The local broken-down time of t, taken to the whole second below.
bool local(double t, std::tm& out) {
    // Tested first because NaN compares false with everything and would pass both range tests
    // below.
    if (!std::isfinite(t)) return false;
    // Floor and not a plain cast, which would round towards zero: -0.5 belongs to second -1, not
    // to second 0.
    double whole = std::floor(t);
    if (whole < static_cast<double>(std::numeric_limits<std::time_t>::min()) ||
        whole > static_cast<double>(std::numeric_limits<std::time_t>::max()))
        return false;
    std::time_t tt = static_cast<std::time_t>(whole);
    // localtime_r gives null when the result cannot be held, for example a year too large for
    // tm_year.
    return localtime_r(&tt, &out) != nullptr;
}

std::string clock_text(const std::tm& tm) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string yes_no(const std::optional<bool>& v) { return v.value_or(false) ? "yes." : "no."; }

}  // namespace

std::string nice_date(double t) {
    std::tm tm{};
    // A time the calendar cannot hold reads as nothing rather than failing
    // the whole line it is part of.
    if (!local(t, tm) || tm.tm_mon < 0 || tm.tm_mon > 11) return {};
    // tm_year counts from 1900, so 121 gives 2021. It is widened before the addition, as a year
    // near the top of int would overflow.
    return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_mday) + ", " +
           std::to_string(static_cast<long long>(tm.tm_year) + 1900) + " at " + clock_text(tm);
}

std::string current_time(double t) {
    std::tm tm{};
    if (!local(t, tm)) return {};
    return clock_text(tm);
}

std::string tostring(const std::vector<std::string>& ls) {
    if (ls.empty()) return "None";
    if (ls.size() == 1) return ls[0];
    std::string out;
    // Joins all but the last text with commas: for a, b and c the loop leaves "a, b" and the
    // return adds " and c". Two texts get no comma.
    for (std::size_t i = 0; i + 1 < ls.size(); ++i) {
        if (i) out += ", ";
        out += ls[i];
    }
    return out + " and " + ls.back();
}

std::vector<std::string> parse_profile(const ProfileData& p) {
    std::vector<std::string> lines;
    lines.push_back("Name: " + html_escape(p.name) + ".");
    lines.push_back(p.title.empty() ? "Title: Not set." : "Title: " + html_escape(p.title));
    // A time that cannot be shown leaves this line as "Created on: ." and the rest of the profile
    // intact.
    lines.push_back("Created on: " + nice_date(p.created) + ".");
    if (p.coins) lines.push_back("Coins: " + std::to_string(*p.coins) + ".");
    lines.push_back("Total Karma: " + std::to_string(p.total_karma) + ".");
    lines.push_back("Comment Karma: " + std::to_string(p.comment_karma) + ".");
    lines.push_back("Link karma: " + std::to_string(p.link_karma) + ".");
    if (p.num_friends) lines.push_back("Number of friends: " + std::to_string(*p.num_friends) + ".");
    lines.push_back("Verified email: " + yes_no(p.has_verified_email));
    lines.push_back("Reddit employee: " + yes_no(p.is_employee));
    lines.push_back("Is your friend: " + yes_no(p.is_friend));
    if (p.is_mod.value_or(false)) {
        lines.push_back("Moderates subreddits: yes.");
        std::vector<std::string> names = p.moderated();
        // Each name is escaped before joining. A moderator with an empty list is read as
        // "Subreddits moderated: None".
        for (auto& n : names) n = html_escape(n);
        lines.push_back("Subreddits moderated: " + tostring(names));
    } else {
        lines.push_back("Moderates subreddits: no.");
    }
    lines.push_back("Premium reddit status: " + yes_no(p.is_gold));
    if (p.over_18) lines.push_back(*p.over_18 ? "Over 18: Yes." : "Over 18: No.");
    lines.push_back("  Trophies:");
    // Called for every profile, unlike moderated(). If it throws, the lines gathered so far are
    // lost with the exception.
    for (const auto& t : p.trophies()) lines.push_back(html_escape(t) + ",");
    lines.push_back("Public Description:");
    // The plain description only decides whether there is one; the HTML form is what is added,
    // unescaped because it is already markup.
    lines.push_back(p.public_description.empty() ? "None set." : p.public_description_html);
    return lines;
}

}  // namespace text
