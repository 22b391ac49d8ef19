/*
 * Checks how Reddit items become the lines a user hears: posts and comments filled into templates,
 * author names, reply notices, sort choices, awards and user profiles. Items are built from JSON
 * through the parser, then passed to the text functions together with explicit template settings
 * or, in one test, settings installed for the whole process. That installed state and the TZ
 * variable outlive a single test, so the test that installs settings removes them again, and tests
 * that expect dates set the zone first.
 */
#include "text/templates.h"

#include "reddit/objects.h"
#include "tests/support/cassettes_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds items the way the client does, from the service's JSON.
reddit::ThingPtr thing(const std::string& kind, const std::string& data) {
    // Wraps the fields in the kind/data envelope that the parser expects, so data must be a
    // complete JSON object.
    auto items = reddit::parse_things(R"({"kind":")" + kind + R"(","data":)" + data + "}");
    // ASSERT_EQ cannot be used here because it returns without a value. If the list is empty,
    // at(0) below throws and ends the test.
    EXPECT_EQ(items.size(), 1u);
    return items.at(0);
}

// A post of r/pics with every field the template reads; extra JSON fields
// override the defaults.
reddit::ThingPtr post(const std::string& extra = "") {
    // The object is left open so that extra fields can follow; the closing brace is added on
    // return. An overridden key therefore appears twice, and the tests rely on the parser keeping
    // the later value.
    std::string data = R"({"id":"abc","name":"t3_abc","subreddit":"pics","title":"A cat",
        "author":"alice","author_flair_text":null,"link_flair_text":null,"distinguished":null,
        "stickied":false,"locked":false,"created_utc":1614589507.0,"num_comments":12,"score":345)";
    // The comma goes in only when something follows it, since JSON allows no trailing comma.
    if (!extra.empty()) data += "," + extra;
    return thing("t3", data + "}");
}

// Built like post(), with the brace left open for extra. The empty string in "replies" is the form
// that counts as 0 replies.
reddit::ThingPtr comment(const std::string& extra = "") {
    std::string data = R"({"id":"c1","name":"t1_c1","subreddit":"pics","author":"bob",
        "author_flair_text":null,"distinguished":null,"body":"Nice **cat**","score":7,"replies":"")";
    if (!extra.empty()) data += "," + extra;
    return thing("t1", data + "}");
}

// Packs global templates and a per-subreddit table into one settings object. The outer map key is
// the subreddit, the inner one "pf" for posts or "cf" for comments.
text::TemplateSettings settings(std::string pf = "%flair %title by %author",
                                std::string cf = "%author - %comment",
                                std::map<std::string, std::map<std::string, std::string>> dict = {}) {
    text::TemplateSettings s;
    s.postformat = std::move(pf);
    s.comment_format = std::move(cf);
    // The table is captured by value because the settings outlive this call. A missing subreddit
    // and a missing key both give nullopt, which means fall back to the global template; an empty
    // string is a found value and is returned as such.
    s.format_option = [dict](std::string_view sub, std::string_view key) -> std::optional<std::string> {
        // The view is copied into a string because a map with the default comparison can be
        // searched only by its own key type.
        auto e = dict.find(std::string(sub));
        if (e == dict.end()) return std::nullopt;
        auto v = e->second.find(std::string(key));
        if (v == e->second.end()) return std::nullopt;
        return v->second;
    };
    return s;
}

struct PostCase {
    const char* name;
    std::string templ;
    std::string extra;  // JSON fields that change the post
    // Prefix for rows in a list, empty for none. It is joined before trimming, so with an empty
    // flair "pics, " meets " A cat by alice" and both blanks remain in the middle of the line.
    std::string rn;
    std::string line;
};

void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

// The placeholder %distinguished is also the start of %distinguished1, so the longer one has to
// win; otherwise "moderator" would give "moderator1" instead of "m". A deleted author loses the
// flair too, which leaves the empty brackets in that row. Blanks are trimmed at the ends of the
// finished line, while tabs stay.
const PostCase kPosts[] = {
    {"default_without_flair_is_trimmed", "%flair %title by %author", "", "", "A cat by alice"},
    {"default_with_flair", "%flair %title by %author", R"("link_flair_text":"Funny")", "", "Funny A cat by alice"},
    {"row_prefix_keeps_two_blanks", "%flair %title by %author", "", "%subreddit, ", "pics,  A cat by alice"},
    {"status_locked_wins", "%status %title", R"("locked":true,"stickied":true)", "", "Locked A cat"},
    {"status_sticky", "%status %title", R"("stickied":true)", "", "Sticky A cat"},
    {"status_none_trimmed", "%status %title", "", "", "A cat"},
    {"distinguished_letter", "%distinguished1 %author", R"("distinguished":"moderator")", "", "m alice"},
    {"distinguished_letter_none", "%distinguished1 %author", "", "", "alice"},
    {"distinguished_word", "%distinguished: %title", R"("distinguished":"admin")", "", "admin: A cat"},
    {"deleted_author", "%author [%aflair] %title", R"("author":"[deleted]","author_flair_text":"x")", "",
     "Deleted. [] A cat"},
    {"author_flair", "%author (%aflair)", R"("author_flair_text":"Mod team")", "", "alice (Mod team)"},
    {"counts", "%title, %numcomments comments, %votes votes", "", "", "A cat, 12 comments, 345 votes"},
    {"post_date", "%title on %postdate", "", "", "A cat on March 1, 2021 at 09:05:07"},
    {"only_blanks_trimmed_not_tabs", " \t%title\t ", "", "", "\tA cat\t"},
    {"unknown_percent_stays", "100% %title %foo", "", "", "100% A cat %foo"},
    // Values are spoken as written: a placeholder inside a title or flair
    // is never filled in.
    {"placeholder_in_title", "%title (%numcomments)", R"("title":"Why %numcomments and %votes?")", "",
     "Why %numcomments and %votes? (12)"},
    {"placeholder_in_flair", "%flair %title", R"("link_flair_text":"%author")", "", "%author A cat"},
    {"placeholder_in_author_flair", "%aflair %votes", R"("author_flair_text":"%title")", "", "%title 345"},
};

class PostTemplates : public ::testing::TestWithParam<PostCase> {
protected:
    // The post_date row expects 1614589507 as 09:05:07, which is UTC. Changing TZ takes effect for
    // local time reliably after tzset, so both calls are needed.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Passes its settings explicitly, so the result does not depend on what another test has
// installed.
TEST_P(PostTemplates, Fill) {
    const PostCase& c = GetParam();
    EXPECT_EQ(text::post_name(*post(c.extra), c.rn, settings(c.templ)), c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, PostTemplates, ::testing::ValuesIn(kPosts),
                         [](const auto& info) { return std::string(info.param.name); });

struct CommentCase {
    const char* name;
    std::string templ;
    std::string extra;
    std::string line;
};

void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.name; }

// A comment line is not trimmed: with no flair, " %aflair %author " keeps two blanks before "bob"
// and one after. %numreplies counts the direct children, and a "more" node counts as one whatever
// its own count says, so one reply plus a node with count 4 gives 2.
const CommentCase kComments[] = {
    {"default", "%author - %comment", "", "bob - Nice **cat**"},
    {"not_trimmed", " %aflair %author ", "", "  bob "},
    {"author_flair", "%author, %aflair: %comment", R"("author_flair_text":"Helper")", "bob, Helper: Nice **cat**"},
    {"deleted_author", "%author|%aflair", R"("author":null,"author_flair_text":"x")", "Deleted.|"},
    {"votes_and_distinction", "%distinguished1 %distinguished %votes", R"("distinguished":"moderator")",
     "m moderator 7"},
    {"replies_not_loaded", "%numreplies replies", "", "0 replies"},
    {"replies_with_more_node", "%numreplies replies",
     R"("replies":{"kind":"Listing","data":{"children":[
        {"kind":"t1","data":{"id":"r1","author":"x","body":"y","replies":""}},
        {"kind":"more","data":{"id":"m1","count":4,"children":["a","b"]}}]}})",
     "2 replies"},
    {"placeholder_in_body", "%comment (%votes)", R"("body":"I have %votes and %author")",
     "I have %votes and %author (7)"},
};

class CommentTemplates : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentTemplates, Fill) {
    const CommentCase& c = GetParam();
    auto item = comment(c.extra);
    // The post template is set to something different, so using it for a comment by mistake would
    // show in the result.
    auto s = settings("%title", c.templ);
    EXPECT_EQ(text::format_comment(*reddit::as<reddit::Comment>(item), s), c.line);
    // A comment in a post list gets the same line, without prefix or trim.
    EXPECT_EQ(text::post_name(*item, "%subreddit, ", s), c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommentTemplates, ::testing::ValuesIn(kComments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Templates, SubredditOwnTemplates) {
    // "pics" overrides both templates and "aww" just the comment one, which lets the checks below
    // tell a fallback per key from a fallback per subreddit.
    auto s = settings("%title", "%comment",
                      {{"pics", {{"pf", "%votes: %title"}, {"cf", "%votes %author"}}},
                       {"aww", {{"cf", "aww %author"}}}});
    EXPECT_EQ(text::post_name(*post(), "", s), "345: A cat");
    EXPECT_EQ(text::format_comment(*reddit::as<reddit::Comment>(comment()), s), "7 bob");
    // An entry without "pf" falls back for that key only.
    EXPECT_EQ(text::post_name(*post(R"("subreddit":"aww")"), "", s), "A cat");
    EXPECT_EQ(text::format_comment(*reddit::as<reddit::Comment>(comment(R"("subreddit":"aww")")), s), "aww bob");
    // The name is compared exactly.
    EXPECT_EQ(text::post_name(*post(R"("subreddit":"Pics")"), "", s), "A cat");
    // An entry whose template is empty is used as it is.
    auto empty = settings("%title", "%comment", {{"pics", {{"pf", ""}}}});
    // The result is an empty line and not "A cat": a template that is present but empty must not
    // be treated like a missing one.
    EXPECT_EQ(text::post_name(*post(), "", empty), "");
}

// An exception from the lookup must not reach the caller. The settings keep their default
// templates here, so the line is the default one.
TEST(Templates, FailingLookupFallsBack) {
    text::TemplateSettings s;
    s.format_option = [](std::string_view, std::string_view) -> std::optional<std::string> {
        throw std::runtime_error("boom");
    };
    EXPECT_EQ(text::post_name(*post(), "", s), "A cat by alice");
}

// The order matters: the first check needs a process in which no settings are installed at that
// point, and the rest build on the install call.
TEST(Templates, InstalledSettingsAreUsed) {
    EXPECT_EQ(text::post_name(*post()), "A cat by alice");  // defaults before anything is installed
    text::install_template_settings([] { return settings("%votes %title", "%votes"); });
    EXPECT_EQ(text::post_name(*post()), "345 A cat");
    // A non-empty prefix argument acts as a switch here: "1" itself is not spoken, the subreddit
    // name is.
    EXPECT_EQ(text::post_name(*post(), "1"), "pics, 345 A cat");
    EXPECT_EQ(text::format_comment(*reddit::as<reddit::Comment>(comment())), "7");
    // Passing null brings the defaults back. Without this, later tests that give no settings would
    // get "%votes %title".
    text::install_template_settings(nullptr);
    EXPECT_EQ(text::post_name(*post()), "A cat by alice");
}

// A private message is neither a post nor a comment, so there is no template for it and the call
// throws instead of returning an empty line.
TEST(Templates, OtherItemsAreRefused) {
    auto m = thing("t4", R"({"id":"m","author":"x","subject":"s","body":"b"})");
    EXPECT_THROW(text::post_name(*m, "", settings()), std::invalid_argument);
}

TEST(FormatAuthor, People) {
    auto msg = thing("t4", R"({"id":"m","author":"carol","dest":"dave","subject":"s","body":"b"})");
    auto from_sub = thing("t4", R"({"id":"m","author":null,"dest":"dave","subreddit":"news","subject":"s"})");
    auto from_nobody = thing("t4", R"({"id":"m","author":null,"dest":null,"subreddit":null,"subject":"s"})");
    auto user = thing("t2", R"({"id":"u","name":"erin"})");
    auto action = thing("modaction", R"({"id":"ma","mod":"frank","action":"banuser","subreddit":"news"})");
    // For a message, too selects the recipient in place of the sender. With no author the
    // subreddit is named, and "Deleted." is the last resort when that is null as well.
    struct {
        reddit::ThingPtr item;
        bool mod, too;
        const char* name;
    } cases[] = {
        {post(), false, false, "alice"},
        {post(R"("author":"[deleted]")"), false, false, "Deleted."},
        {comment(R"("author":null)"), false, false, "Deleted."},
        {msg, false, false, "carol"},
        {msg, false, true, "dave"},
        {from_sub, false, false, "news"},
        {from_nobody, false, false, "Deleted."},
        {user, false, false, "erin"},
        {user, true, true, "erin"},  // a redditor is the person itself
        {action, true, false, "frank"},
        {action, true, true, "frank"},  // mod wins over too
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::format_author(*c.item, c.mod, c.too), c.name) << c.item->raw;
}

// A subject that is exactly "comment reply" or "post reply" gets " to " and the link title; the
// match is case-sensitive. A subject that already goes on with "to x" stays as it is, so
// formatting a notice twice does not add the title twice.
TEST(MessageFormat, ReplyNotices) {
    struct {
        const char* kind;
        const char* subject;
        const char* result;
    } cases[] = {
        {"t1", "comment reply", "comment reply to Hello"},
        {"t1", "post reply", "post reply to Hello"},
        {"t4", "post reply", "post reply to Hello"},
        {"t1", "Comment reply", "Comment reply"},
        {"t1", "username mention", "username mention"},
        {"t4", "comment reply to x", "comment reply to x"},
    };
    for (const auto& c : cases) {
        auto item = thing(c.kind, std::string(R"({"id":"x","subject":")") + c.subject +
                                      R"(","link_title":"Hello","body":"b"})");
        // The formatter changes the item in place and needs a non-const reference. The cast copies
        // the pointer, not the object, so the new subject can be read through item afterwards.
        auto copy = std::const_pointer_cast<reddit::Thing>(item);
        text::message_format(*copy);
        // Comments and messages each have their own subject field, so the kind decides which type
        // to read. One side is made a std::string so that the characters are compared and not the
        // pointers.
        std::string subject = c.kind == std::string("t1") ? reddit::as<reddit::Comment>(item)->subject
                                                           : reddit::as<reddit::Message>(item)->subject;
        EXPECT_EQ(subject, c.result) << c.subject;
    }
}

TEST(ConvertChoice, AllFifteen) {
    using P = text::SortPair;
    // Must stay in the same order as the choice texts, because the loop pairs them by index. A
    // missing second value means no time span was chosen, as with "All time top" at index 3.
    const std::vector<P> expected = {
        {"new", std::nullopt},   {"hot", std::nullopt},          {"rising", std::nullopt},
        {"top", std::nullopt},   {"top", "hour"},                {"top", "day"},
        {"top", "week"},         {"top", "month"},               {"top", "year"},
        {"controversial", std::nullopt}, {"controversial", "hour"}, {"controversial", "day"},
        {"controversial", "week"}, {"controversial", "month"},    {"controversial", "year"},
    };
    const auto& texts = text::sort_choice_texts();
    // Stops the test on a size mismatch, since the loop below indexes expected with the length of
    // texts.
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(text::convert_choice(texts[i]), expected[i]) << texts[i];
    EXPECT_EQ(texts[3], "All time top");
    EXPECT_EQ(text::convert_choice("controversial weekly"), P("controversial", "week"));
    EXPECT_EQ(text::convert_choice(P("top", "day")), P("top", "day"));
    // An unrecognised text throws instead of quietly choosing a default sort.
    EXPECT_THROW(text::convert_choice("Top daily"), std::invalid_argument);
}

TEST(AwardsLine, KnownAwardsOnly) {
    // The first cell is the spoken name and the second the award id that is looked up. The
    // one-cell row checks that rows too short to hold an id are passed over without reading beyond
    // their end.
    const std::vector<std::vector<std::string>> table = {
        {"Silver", "gid_1", "A silver award", "100"},
        {"Gold", "gid_2", "A gold award", "500"},
        {"Gold again", "gid_2", "never used", "1"},
        {"short row"},
        {"R&D <b>", "gid_3", "escaped", "5"},
    };
    // The gildings are JSON text mapping award ids to counts. The first row lists gid_2 before
    // gid_1, so a parser that sorts object keys would wrongly put Silver first. Text that is empty
    // or malformed, or a count that is not a number, yields no line and no exception.
    struct {
        const char* gildings;
        const char* line;
    } cases[] = {
        {R"({"gid_2":2,"gid_1":1})", "Awarded: 2 Gold, 1 Silver."},  // the service's order, first row wins
        {R"({"gid_2":2,"gid_9":1})", "Awarded: 2 Gold."},            // no stray separator
        {R"({"gid_9":1,"gid_1":3})", "Awarded: 3 Silver."},
        {R"({"gid_9":1})", ""},                                       // nothing to name, no line
        {R"({})", ""},
        {"", ""},
        {"not json", ""},
        {R"({"gid_1":"x"})", ""},
        {R"({"gid_3":1})", "Awarded: 1 R&amp;D &lt;b&gt;."},  // the line joins HTML
    };
    for (const auto& c : cases) EXPECT_EQ(text::awards_line(c.gildings, table), c.line) << c.gildings;
}

}  // namespace

namespace {

std::string cassettes_dir() { return test_support::cassettes_dir().string(); }

// A real "about" answer of a redditor, as the service recorded it.
TEST(Profile, RecordedRedditor) {
    std::ifstream in(cassettes_dir() + "/TestRedditor.test_notes__subreddits.json");
    // The recording may be absent from a checkout, so the test is skipped then instead of failing.
    if (!in) GTEST_SKIP() << "recorded traffic not available";
    auto cassette = nlohmann::json::parse(in);
    std::string body;
    // There is no break, so if several recorded requests match the address, the body of the last
    // one is used.
    for (const auto& i : cassette["interactions"])
        if (i["request"]["uri"].get<std::string>().find("/user/Watchful1/about") != std::string::npos)
            body = i["response"]["body"]["string"].get<std::string>();
    // Stops here if no request matched, before an empty body is parsed as JSON.
    ASSERT_FALSE(body.empty());
    auto r = reddit::as<reddit::Redditor>(reddit::parse_things(body).at(0));
    ASSERT_TRUE(r);

    setenv("TZ", "UTC", 1);
    tzset();
    auto data = text::profile_data(*r);
    // The moderated subreddits and trophies come through callbacks that the profile text calls for
    // their lists. Fixed lists are set here, so the expected lines do not depend on a request.
    data.moderated = [] { return std::vector<std::string>{"CompetitiveOverwatch", "RemindMeBot"}; };
    data.trophies = [] { return std::vector<std::string>{"Eleven-Year Club"}; };
    // Order and punctuation count, since whole vectors are compared. The karma lines show that the
    // total is not a sum: 206653 + 50781 is 257434, below the 265351 expected, so it has to be
    // taken from its own field.
    const std::vector<std::string> expected = {
        "Name: Watchful1.",
        "Title: Not set.",
        "Created on: September 5, 2013 at 23:38:17.",
        "Coins: 35585.",
        "Total Karma: 265351.",
        "Comment Karma: 206653.",
        "Link karma: 50781.",
        "Number of friends: 0.",
        "Verified email: yes.",
        "Reddit employee: no.",
        "Is your friend: no.",
        "Moderates subreddits: yes.",
        "Subreddits moderated: CompetitiveOverwatch and RemindMeBot",
        "Premium reddit status: yes.",
        "Over 18: Yes.",
        "  Trophies:",
        "Eleven-Year Club,",
        "Public Description:",
        // This answer carries the description as text only.
        "Runs u/RemindMeBot and u/UpdateMeBot, moderates r/CompetitiveOverwatch. Happy to answer any python/praw "
        "questions",
    };
    EXPECT_EQ(text::parse_profile(data), expected);
}

// Values another user's answer does not carry leave their lines out.
TEST(Profile, RedditorWithoutPrivateCounts) {
    // The answer leaves out coins, num_friends and over_18, and the checks below expect those
    // values to be unset.
    auto r = reddit::as<reddit::Redditor>(thing("t2", R"({"id":"u","name":"x<y","created_utc":0,
        "total_karma":1,"comment_karma":1,"link_karma":0,"is_mod":false,
        "subreddit":{"title":"T","public_description":"a <b>","public_description_html":"<p>a &lt;b&gt;</p>"}})"));
    auto data = text::profile_data(*r);
    EXPECT_FALSE(data.coins);
    EXPECT_FALSE(data.num_friends);
    EXPECT_FALSE(data.over_18);
    EXPECT_EQ(data.title, "T");
    // The description keeps its inner &lt; and &gt; escapes; decoding them at this stage would
    // turn the user's literal "<b>" into a tag.
    EXPECT_EQ(data.public_description_html, "<p>a &lt;b&gt;</p>");
}

}  // namespace
