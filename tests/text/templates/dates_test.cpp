/*
 * Checks date formatting, the joining of names into a phrase, and the list of lines that describes
 * a user profile, each against exact strings. Local times depend on the TZ variable of the whole
 * process, so a test that expects a certain date holds a ScopedTimeZone while it runs; such tests
 * must not share the process with threads that read local time. The profile tests start from one
 * complete record and change single fields. Moderated subreddits and trophies are callbacks in
 * that record, which lets a test see whether they are asked and what a throwing one does.
 */
#include "text/dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs a test in a chosen time zone and puts the old one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The value is copied into a string because the pointer from getenv may no longer hold the
        // old value after setenv.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ value; not every local time function rereads it
        // by itself.
        tzset();
    }
    ~ScopedTimeZone() {
        // A variable that was never set is removed again instead of being left empty, because an
        // empty TZ is a setting of its own.
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

struct DateCase {
    const char* tz;
    double t;
    const char* date;
    const char* time;
};

// Each zone has a pair or contrast around an edge. For -0.5, cutting off the fraction would give 0
// and the year 1970; rounding down gives -1, the last second of 1969. In Berlin, 1616893200 is
// 01:00 UTC, when the clock skips from 02:00 to 03:00.
const DateCase kDates[] = {
    {"UTC", 1614589507, "March 1, 2021 at 09:05:07", "09:05:07"},          // day below 10, one digit
    {"UTC", 1614589507.9, "March 1, 2021 at 09:05:07", "09:05:07"},        // fraction dropped
    {"UTC", 1640995199, "December 31, 2021 at 23:59:59", "23:59:59"},      // last second of a year
    {"UTC", 1640995200, "January 1, 2022 at 00:00:00", "00:00:00"},        // first of the next
    {"UTC", 0, "January 1, 1970 at 00:00:00", "00:00:00"},
    {"UTC", -0.5, "December 31, 1969 at 23:59:59", "23:59:59"},            // to the second below
    {"America/New_York", 1625414400, "July 4, 2021 at 12:00:00", "12:00:00"},       // daylight saving
    {"America/New_York", 1610686800, "January 15, 2021 at 00:00:00", "00:00:00"},   // standard time
    {"Europe/Berlin", 1616893199, "March 28, 2021 at 01:59:59", "01:59:59"},       // before the switch
    {"Europe/Berlin", 1616893200, "March 28, 2021 at 03:00:00", "03:00:00"},       // one second later
    {"Asia/Kolkata", 1583000999, "February 29, 2020 at 23:59:59", "23:59:59"},     // leap day, half hours
    {"Asia/Kolkata", 1583001000, "March 1, 2020 at 00:00:00", "00:00:00"},
};

// googletest finds this by argument type and uses it in failure messages instead of dumping raw
// bytes. Without std::fixed a large time would appear in exponent form with its seconds lost.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.tz << " " << std::fixed << c.t; }

class Dates : public ::testing::TestWithParam<DateCase> {};

TEST_P(Dates, LocalDateAndTime) {
    const DateCase& c = GetParam();
    // Must exist before the calls below and live until the test body ends, as both functions read
    // the current zone.
    ScopedTimeZone tz(c.tz);
    EXPECT_EQ(text::nice_date(c.t), c.date);
    EXPECT_EQ(text::current_time(c.t), c.time);
}

// The prefix names this suite Cases/Dates, which keeps it apart from the plain Dates suite of the
// next test.
INSTANTIATE_TEST_SUITE_P(Cases, Dates, ::testing::ValuesIn(kDates));

// Converting such a double to an integer type is undefined in C++, so the range has to be checked
// before the conversion. The agreed result is an empty string, not an exception.
TEST(Dates, TimesNoCalendarHoldsGiveNothing) {
    EXPECT_EQ(text::nice_date(1e300), "");
    EXPECT_EQ(text::nice_date(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(text::current_time(std::numeric_limits<double>::infinity()), "");
}

TEST(Tostring, Phrases) {
    using V = std::vector<std::string>;
    // The word for an empty list also reaches the profile, in the line for a moderator of no
    // subreddits.
    EXPECT_EQ(text::tostring(V{}), "None");
    EXPECT_EQ(text::tostring(V{"x"}), "x");
    EXPECT_EQ(text::tostring(V{"x", "y"}), "x and y");
    EXPECT_EQ(text::tostring(V{"x", "y", "z"}), "x, y and z");
    EXPECT_EQ(text::tostring(V{"a", "b", "c", "d"}), "a, b, c and d");
}

text::ProfileData full_profile() {
    text::ProfileData p;
    p.name = "spez";
    // An empty title is not left out but reads "Not set.", unlike the optional numbers, whose
    // lines vanish when they hold no value.
    p.title = "";
    p.public_description = "hi";
    p.public_description_html = "<p>hi</p>";
    p.created = 1614589507;
    p.coins = 12;
    p.total_karma = 300;
    p.comment_karma = 200;
    p.link_karma = 100;
    p.num_friends = 3;
    p.has_verified_email = true;
    p.is_employee = false;
    p.is_friend = std::nullopt;  // none counts as no
    p.is_mod = true;
    p.is_gold = true;
    p.over_18 = false;
    p.moderated = [] { return std::vector<std::string>{"pics", "aww", "news"}; };
    p.trophies = [] { return std::vector<std::string>{"Verified Email", "Five-Year Club"}; };
    return p;
}

TEST(Profile, AllLinesInOrder) {
    ScopedTimeZone tz("UTC");
    const std::vector<std::string> expected = {
        "Name: spez.",
        "Title: Not set.",
        "Created on: March 1, 2021 at 09:05:07.",
        "Coins: 12.",
        "Total Karma: 300.",
        "Comment Karma: 200.",
        "Link karma: 100.",
        "Number of friends: 3.",
        "Verified email: yes.",
        "Reddit employee: no.",
        "Is your friend: no.",
        "Moderates subreddits: yes.",
        "Subreddits moderated: pics, aww and news",
        "Premium reddit status: yes.",
        "Over 18: No.",
        "  Trophies:",
        "Verified Email,",
        "Five-Year Club,",
        "Public Description:",
        "<p>hi</p>",
    };
    // Comparing whole vectors fixes order, count and punctuation: each trophy ends in a comma,
    // even the last, and the subreddit line has no full stop.
    EXPECT_EQ(text::parse_profile(full_profile()), expected);
}

TEST(Profile, MissingValuesLeaveTheirLinesOut) {
    ScopedTimeZone tz("UTC");
    auto p = full_profile();
    p.title = "My title";
    // An empty optional drops its line here, whereas an empty is_friend in the base record still
    // reads "no".
    p.coins.reset();
    p.num_friends.reset();
    p.over_18.reset();
    p.is_mod = false;
    // With is_mod false the callback must stay uncalled; if it were called, the exception would
    // escape and fail the test.
    p.moderated = [] () -> std::vector<std::string> { throw std::logic_error("must not be asked"); };
    p.trophies = [] { return std::vector<std::string>{}; };
    // Only the plain description is cleared while the HTML one still holds text, so "None set."
    // shows that the plain one decides.
    p.public_description = "";
    const std::vector<std::string> expected = {
        "Name: spez.",
        "Title: My title",
        "Created on: March 1, 2021 at 09:05:07.",
        "Total Karma: 300.",
        "Comment Karma: 200.",
        "Link karma: 100.",
        "Verified email: yes.",
        "Reddit employee: no.",
        "Is your friend: no.",
        "Moderates subreddits: no.",
        "Premium reddit status: yes.",
        "  Trophies:",
        "Public Description:",
        "None set.",
    };
    EXPECT_EQ(text::parse_profile(p), expected);
}

TEST(Profile, ModeratorOfNothingReadsNone) {
    auto p = full_profile();
    p.moderated = [] { return std::vector<std::string>{}; };
    auto lines = text::parse_profile(p);
    auto it = std::find(lines.begin(), lines.end(), "Moderates subreddits: yes.");
    // Guards the access to the following line, which is meaningful only if the searched line was
    // found.
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(*(it + 1), "Subreddits moderated: None");
}

TEST(Profile, FailedServiceCallFailsTheWhole) {
    auto p = full_profile();
    p.trophies = [] () -> std::vector<std::string> { throw std::runtime_error("503"); };
    EXPECT_THROW(text::parse_profile(p), std::runtime_error);
    // Starts again from a full record so that the trophies callback works and the moderated one is
    // the sole cause of the exception.
    p = full_profile();
    p.moderated = [] () -> std::vector<std::string> { throw std::runtime_error("503"); };
    EXPECT_THROW(text::parse_profile(p), std::runtime_error);
}

// The lines become HTML: names and titles from outside never become markup.
TEST(Profile, PlainTextsAreEscaped) {
    auto p = full_profile();
    p.name = "a<b>";
    p.title = "Tom & \"Jerry\"";
    p.moderated = [] { return std::vector<std::string>{"<i>x</i>"}; };
    p.trophies = [] { return std::vector<std::string>{"<script>"}; };
    auto lines = text::parse_profile(p);
    EXPECT_EQ(lines[0], "Name: a&lt;b&gt;.");
    EXPECT_EQ(lines[1], "Title: Tom &amp; &quot;Jerry&quot;");
    // Each name is escaped before it is joined into the line, or at the latest with it, so the
    // brackets arrive as entities.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Subreddits moderated: &lt;i&gt;x&lt;/i&gt;"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "&lt;script&gt;,"), lines.end());
    EXPECT_EQ(lines.back(), "<p>hi</p>");  // the description is HTML already
}

}  // namespace
