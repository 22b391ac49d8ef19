// The side screens' rules without windows: the search query, the filters,
// the list chooser, widget rows (recorded Reddit answers and small shapes),
// where a widget link leads, the rules text and the new-post choices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "browse/side_logic.h"
#include "reddit/objects.h"
#include "tests/support/cassettes_dir.h"

using namespace browse;

namespace {

// A filter row has no state besides its text: toggle_filter turns one text into the next, and
// build_search_query reads the same text. These two are the starting values, which add nothing to
// the query.
const std::string kNsfwAny = "NSFW: Any";
const std::string kSelfAny = "Text posts: Any";

// Gives the response body of the first recorded request whose address contains path_part. A
// missing folder, an unreadable file or no matching request gives an empty result, but a file that
// is not valid JSON or lacks an expected key throws, so a damaged recording fails the test and is
// not skipped.
std::optional<std::string> cassette_body(const std::string& file, const std::string& path_part) {
    const std::filesystem::path dir = test_support::cassettes_dir();
    std::ifstream in(dir / file, std::ios::binary);
    // With an empty folder the path above is just the file name, which could open something in the
    // working directory, so the folder is checked as well as the stream.
    if (dir.empty() || !in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    const auto j = nlohmann::json::parse(ss.str());
    for (const auto& i : j.at("interactions"))
        if (i.at("request").at("uri").get<std::string>().find(path_part) != std::string::npos)
            return i.at("response").at("body").at("string").get<std::string>();
    return std::nullopt;
}

}  // namespace

// Each query is the option's field prefix with the text, followed by one AND term for each filter
// that is not at "Any". For "maple_keys", two steps take the NSFW row to "Only SFW", which adds
// nsfw:no.
TEST(SearchQuery, EachOptionAndFilterBuildsItsQuery) {
    struct Case {
        std::string option, text;
        int nsfw_steps, self_steps;  // activations of each filter row
        std::string query;
        // Set when a flair was chosen although text was typed: the flair alone makes the query and
        // the text is dropped.
        bool warn;
    };
    const Case cases[] = {
        {kSearchText, "rust async", 0, 0, "rust async", false},
        {kSearchText, "   ", 0, 0, "   ", false},  // blanks are a text, searched as typed
        {kSearchAuthors, "maple_keys", 2, 0, "author:maple_keys AND nsfw:no", false},
        {kSearchTitles, "help", 0, 1, "title:help AND self:yes", false},
        {kSearchBody, "x y", 1, 2, "selftext:x y AND nsfw:yes AND self:no", false},
        {kSearchText, "q", 3, 3, "q", false},  // three steps come back to "Any"
        {"Question", "", 0, 0, "flair:\"Question\"", false},
        {"Question", "ignored words", 1, 0, "flair:\"Question\" AND nsfw:yes", true},
        {"Big \"news\"", "", 0, 0, "flair:\"Big \"news\"\"", false},  // a flair's text as it is
    };
    for (const Case& c : cases) {
        std::string nsfw = kNsfwAny, self = kSelfAny;
        // The first argument picks the row: 0 is the NSFW filter, 1 the text post filter.
        for (int i = 0; i < c.nsfw_steps; ++i) nsfw = toggle_filter(0, nsfw);
        for (int i = 0; i < c.self_steps; ++i) self = toggle_filter(1, self);
        const SearchQuery q = build_search_query(c.option, c.text, nsfw, self);
        EXPECT_EQ(q.outcome, SearchQuery::Outcome::Search) << c.option << " " << c.text;
        EXPECT_EQ(q.query, c.query) << c.option << " " << c.text;
        EXPECT_EQ(q.warn_text_ignored, c.warn) << c.option << " " << c.text;
    }
}

// The four fields need a text, and an active filter does not make up for a missing one. Only the
// empty string is refused; the blanks in the table above are searched. A flair needs no text.
TEST(SearchQuery, AFieldWithoutTextIsRefused) {
    for (const char* option : {kSearchText, kSearchAuthors, kSearchTitles, kSearchBody})
        EXPECT_EQ(build_search_query(option, "", "NSFW: Only NSFW", kSelfAny).outcome, SearchQuery::Outcome::Refused)
            << option;
}

// Each filter is a cycle of three, matched by its exact wording, so a changed label must change
// both here and in the query builder. For text posts the first step means self:yes and the second
// self:no.
TEST(SearchQuery, FilterRowsStepThroughTheirValues) {
    EXPECT_EQ(toggle_filter(0, "NSFW: Any"), "NSFW: Only NSFW");
    EXPECT_EQ(toggle_filter(0, "NSFW: Only NSFW"), "NSFW: Only SFW");
    EXPECT_EQ(toggle_filter(0, "NSFW: Only SFW"), "NSFW: Any");
    EXPECT_EQ(toggle_filter(1, "Text posts: Any"), "Text posts: No posts that are external links only.");
    EXPECT_EQ(toggle_filter(1, "Text posts: No posts that are external links only."),
              "Text posts: Only posts that contain external links.");
    EXPECT_EQ(toggle_filter(1, "Text posts: Only posts that contain external links."), "Text posts: Any");
    // A subreddit without flairs offers exactly the four fields.
    EXPECT_EQ(search_options({}).size(), 4u);
    // Flairs come after the four fields, in the order given.
    EXPECT_EQ(search_options({"A", "B"}).back(), "B");
}

// chooser_result gets the chosen text and the current value but not the list, so the current value
// has to supply the type: "3" beside the integer 2 comes back as the integer 3, not as a string.
// "None" comes back as the empty value even beside a string.
TEST(ListChooser, PreselectsTheValueAndGivesBackTheEntrysType) {
    const std::vector<ChooserValue> numbers = {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{3}};
    EXPECT_EQ(chooser_preselect(numbers, std::int64_t{2}).focused, 2);
    EXPECT_EQ(chooser_result("3", std::int64_t{2}), ChooserValue(std::int64_t{3}));

    const std::vector<ChooserValue> texts = {std::monostate{}, std::string("low"), std::string("high")};
    EXPECT_EQ(chooser_text(texts[0]), "None");
    // The empty entry is found both by the string "None" and by an empty value, as either one
    // reads "None".
    EXPECT_EQ(chooser_preselect(texts, std::string("None")).focused, 0);
    EXPECT_EQ(chooser_preselect(texts, std::monostate{}).focused, 0);
    // A value that is not in the list focuses nothing and selects nothing; it does not fall back
    // to the first entry.
    EXPECT_EQ(chooser_preselect(texts, std::string("middle")).focused, -1);
    EXPECT_TRUE(chooser_preselect(texts, std::string("middle")).selected.empty());
    EXPECT_EQ(chooser_result("None", std::string("low")), ChooserValue(std::monostate{}));
    EXPECT_EQ(chooser_result("high", std::string("low")), ChooserValue(std::string("high")));

    // Every equal entry is selected, here 0 and 2, while the focus can only rest on one of them.
    const std::vector<ChooserValue> twice = {std::string("a"), std::string("b"), std::string("a")};
    const Preselection p = chooser_preselect(twice, std::string("a"));
    EXPECT_EQ(p.focused, 2) << "the focus ends on the last match";
    EXPECT_EQ(p.selected, (std::set<long>{0, 2}));
}

TEST(WidgetRows, ARecordedSubredditGivesItsReadableWidgetsInLayoutOrder) {
    auto body = cassette_body("TestSubredditWidgets.fetch_widgets.json", "/api/widgets");
    // Skipping also leaves the test, so the dereferences below are reached only with a body.
    if (!body) GTEST_SKIP() << "the recorded Reddit answers are not on this machine";
    std::vector<std::string> lines;
    for (const auto& r : widget_rows(*body)) lines.push_back(r.line());
    // The top bar holds a menu only; of the sidebar the rules, the text area
    // and the one text button of a button widget whose other is an image.
    EXPECT_EQ(lines, (std::vector<std::string>{"subreddit-rules, rulezz", "text, Title of text area", "button, Reddit"}));
    const auto rows = widget_rows(*body);
    // A button's payload is the address it leads to, which the spoken line leaves out.
    EXPECT_EQ(rows[2].payload, "https://old.reddit.com");
}

// Checks only that reading does not throw, not which rows come out. One recording found is enough
// for the test to count; it is skipped only when none of the three is there.
TEST(WidgetRows, RecordedWidgetKindsAreReadWithoutFailure) {
    bool any = false;
    for (const char* file : {"TestButtonWidget.test_create_and_update_and_delete.json",
                             "TestRulesWidget.test_update.json", "TestSubredditWidgets.test_refresh.json"}) {
        auto body = cassette_body(file, "/api/widgets");
        if (!body) continue;
        any = true;
        EXPECT_NO_THROW(widget_rows(*body)) << file;
    }
    if (!any) GTEST_SKIP() << "the recorded Reddit answers are not on this machine";
}

// The top bar is read before the sidebar, although the layout names it second. Its menu "d" gives
// no row and "e" gives the first. In the sidebar, "a" has only an image button and "missing" is
// not among the items, so both drop out, while "b" gives three rows. "e" stands in both orders and
// is listed twice.
TEST(WidgetRows, TopBarFirstButtonsInOrderOtherKindsSkipped) {
    const std::string body = R"({
      "items": {
        "a": {"kind": "button", "shortName": "Pics", "buttons": [
               {"kind": "image", "text": "img", "url": "https://i.example/x.png"}]},
        "b": {"kind": "button", "shortName": "Links", "buttons": [
               {"kind": "text", "text": "One", "url": "https://one.example"},
               {"kind": "text", "text": "Two", "url": "/r/sub/wiki/two"},
               {"kind": "text", "text": "Three", "url": "https://three.example"}]},
        "c": {"kind": "textarea", "shortName": "Hello", "text": "Some *text*."},
        "d": {"kind": "menu", "data": []},
        "e": {"kind": "subreddit-rules", "shortName": "Rules", "data": []}
      },
      "layout": {"sidebar": {"order": ["c", "a", "b", "missing", "e"]}, "topbar": {"order": ["d", "e"]}}
    })";
    std::vector<std::string> lines;
    for (const auto& r : widget_rows(body)) lines.push_back(r.line());
    EXPECT_EQ(lines, (std::vector<std::string>{"subreddit-rules, Rules", "text, Hello", "button, One", "button, Two",
                                               "button, Three", "subreddit-rules, Rules"}));
    // A layout without either bar is an empty list, not an error; text that is not JSON throws.
    EXPECT_TRUE(widget_rows(R"({"items": {}, "layout": {}})").empty());
    EXPECT_ANY_THROW(widget_rows("not json"));
}

// The page is the last part of the path once the query, the fragment and a closing slash are gone:
// "rules?x=1#top" gives "rules" and "a/b" gives "b". When nothing follows the wiki folder, that
// last part is "wiki" itself.
TEST(WidgetLinks, OnlyRedditWikiLinksOpenTheWiki) {
    struct Case {
        std::string url;
        bool wiki;
        std::string subreddit, page;
    };
    // The host must be reddit.com or end in a dot and that name. Looking for the name anywhere in
    // the address would wrongly accept notreddit.com and reddit.com.evil.example. A wiki path
    // inside the query does not count either.
    const Case cases[] = {
        {"https://www.reddit.com/r/python/wiki/index", true, "python", "index"},
        {"https://old.reddit.com/r/Other/wiki/faq/", true, "Other", "faq"},
        {"https://reddit.com/r/python/wiki/rules?x=1#top", true, "python", "rules"},
        {"/r/python/wiki/faq", true, "python", "faq"},
        {"/wiki/faq", true, "", "faq"},
        {"https://www.reddit.com/r/python/wiki/", true, "python", "wiki"},
        {"//www.reddit.com/r/python/wiki/a/b", true, "python", "b"},
        {"https://en.wikipedia.org/wiki/Python", false, "", ""},
        {"https://notreddit.com/r/x/wiki/y", false, "", ""},
        {"https://reddit.com.evil.example/r/x/wiki/y", false, "", ""},
        {"https://example.com/?next=/wiki/y", false, "", ""},
        {"https://www.reddit.com/r/python/comments/abc", false, "", ""},
        {"javascript:alert(1)//wiki/", false, "", ""},
    };
    for (const Case& c : cases) {
        const WidgetLink l = classify_widget_link(c.url);
        EXPECT_EQ(l.kind == WidgetLink::Kind::Wiki, c.wiki) << c.url;
        if (c.wiki) {
            EXPECT_EQ(l.subreddit, c.subreddit) << c.url;
            EXPECT_EQ(l.page, c.page) << c.url;
            // A link names the wiki it leads to; one without a subreddit
            // stays in the listed one.
            EXPECT_EQ(wiki_link_subreddit(l, "listed"), c.subreddit.empty() ? "listed" : c.subreddit) << c.url;
        } else {
            // Other links keep their address unchanged, and their subreddit is empty instead of
            // falling back to the listed one.
            EXPECT_EQ(l.address, c.url);
            EXPECT_EQ(wiki_link_subreddit(l, "listed"), "") << c.url;
        }
    }
}

// Names are plain text and get escaped, while descriptions are already HTML and go in as they are.
// Escaping both would show the user the tags.
TEST(RulesText, RulesInOrderAsHeadingsWithTheirNamesEscaped) {
    const std::string body = R"({"rules": [
        {"short_name": "Be kind", "description_html": "<p>Nice.</p>"},
        {"short_name": "No <script> & no <b>tags</b>", "description_html": "<p>Really.</p>"},
        {"short_name": "Null text", "description_html": null}
    ]})";
    EXPECT_EQ(rules_html(body),
              "<h2>  Be kind</h2><br><p>Nice.</p><br>"
              "<h2>  No &lt;script&gt; &amp; no &lt;b&gt;tags&lt;/b&gt;</h2><br><p>Really.</p><br>"
              "<h2>  Null text</h2><br><br>");
    EXPECT_EQ(rules_html(R"({"rules": []})"), "");
    // A missing description counts like a null one and leaves the two breaks side by side. A
    // description of another type throws, and so does a rule without a name.
    EXPECT_EQ(rules_html(R"({"rules": [{"short_name": "x"}]})"), "<h2>  x</h2><br><br>");
    EXPECT_ANY_THROW(rules_html(R"({"rules": [{"short_name": "x", "description_html": 5}]})"));
    EXPECT_ANY_THROW(rules_html(R"({"rules": [{"description_html": "x"}]})"));
    EXPECT_ANY_THROW(rules_html("<html>"));
}

TEST(RulesText, RecordedRulesAnswerReads) {
    auto body = cassette_body("TestRule.test_iter_rules.json", "/about/rules");
    if (!body) GTEST_SKIP() << "the recorded Reddit answers are not on this machine";
    // Two of its rules have an empty description, whose HTML Reddit leaves out.
    const std::string html = rules_html(*body);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(html.rfind("<h2>  Test post 12</h2><br>", 0), 0u) << html;
    std::size_t headings = 0;
    for (auto at = html.find("<h2>"); at != std::string::npos; at = html.find("<h2>", at + 1)) ++headings;
    // The rules without a description are counted too, as each still gets its heading.
    EXPECT_EQ(headings, 6u);
}

// The index in which counts from zero: "Python" is found at 1, and "rust" is added after the three
// others at 3. The given subreddits keep their order in both cases.
TEST(NewPost, TheListedSubredditIsPreselectedOrAddedLast) {
    auto sub = [](std::string name) {
        auto s = std::make_shared<reddit::Subreddit>();
        s->display_name = std::move(name);
        return std::shared_ptr<const reddit::Subreddit>(s);
    };
    const SubredditChoices subs = {{sub("apple"), "apple"}, {sub("Python"), "Python"}, {sub("zebra"), "zebra"}};
    auto names = [](const NewPostChoices& c) {
        std::vector<std::string> out;
        for (const auto& p : c.reddits) out.push_back(p.second);
        return out;
    };

    auto in = new_post_choices(subs, "Python", sub("Python"));
    EXPECT_EQ(in.which, 1);
    EXPECT_EQ(names(in), (std::vector<std::string>{"apple", "Python", "zebra"}));

    auto out = new_post_choices(subs, "rust", sub("rust"));
    EXPECT_EQ(out.which, 3);
    EXPECT_EQ(names(out).back(), "rust");

    auto other_case = new_post_choices(subs, "python", sub("python"));
    EXPECT_EQ(other_case.which, 3) << "letter case counts";

    // The front page or a user's list is no place to post in.
    auto front = new_post_choices(subs, "Front Page.", nullptr);
    // A null subreddit adds no row, so the choices stay as they were, and with no subreddits given
    // there are none at all.
    EXPECT_EQ(names(front), (std::vector<std::string>{"apple", "Python", "zebra"}));
    EXPECT_EQ(new_post_choices({}, "Front Page.", nullptr).reddits.size(), 0u);

    // With an empty list the added subreddit is the only row, so its index is 0.
    auto none = new_post_choices({}, "rust", sub("rust"));
    EXPECT_EQ(names(none), std::vector<std::string>{"rust"});
    EXPECT_EQ(none.which, 0);
}

// The second argument has three states. False refuses in restricted and private subreddits but not
// in public ones, and true lets the user post. Empty means it is not known, and then the user is
// not turned away.
TEST(NewPost, OnlyAKnownNonContributorIsRefused) {
    EXPECT_FALSE(contributors_only("public", false));
    EXPECT_TRUE(contributors_only("restricted", false));
    EXPECT_TRUE(contributors_only("private", false));
    EXPECT_FALSE(contributors_only("restricted", true));
    EXPECT_FALSE(contributors_only("restricted", std::nullopt));
}
