// The rules of the post list's side screens, without windows: the search
// query builder, the list chooser's preselection and result, the rows of the
// widgets screen and where a widget's link leads, the rules text, and the
// subreddits the new-post editor is offered.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace reddit {
class Session;
class Subreddit;
}

// One row of the widgets screen. Global, so the main window's members can
// name it without this header.
struct BrowseWidgetRow {
    std::string kind;     // "text", "button" or "subreddit-rules"
    std::string name;
    std::string payload;  // a text area's markdown, a button's link
    std::string line() const { return kind + ", " + name; }
};

namespace browse {

// ------------------------------------------------------------ search
inline const char* const kSearchText = "Search Text";
inline const char* const kSearchAuthors = "Search Authors";
inline const char* const kSearchTitles = "Search post titles";
inline const char* const kSearchBody = "Search post body";
inline const char* const kSearchRequired = "Search is a required field.";
inline const char* const kFlairIgnoresText = "As you are searching a flair, your search text is being ignored.";
inline const char* const kSearchFailed = "An error cropped up while doing a search.";

// The option rows: the four fields, then one row per flair text.
std::vector<std::string> search_options(const std::vector<std::string>& flairs);
const std::vector<std::string>& search_sorts();         // "relevance", "hot", ...
const std::vector<std::string>& search_time_filters();  // "all", "day", ...
// The two filter rows as the dialog opens.
const std::vector<std::string>& search_filter_rows();
// The row text after activating the filter row `row` showing `text`.
std::string toggle_filter(long row, const std::string& text);

struct SearchQuery {
    enum class Outcome { Search, Refused } outcome = Outcome::Search;
    bool warn_text_ignored = false;  // a flair search with a text typed
    std::string query;
};
// The query from the option row, the text as typed and the two filter rows'
// texts. A field option with an empty text is refused.
SearchQuery build_search_query(const std::string& option, const std::string& text, const std::string& nsfw_row,
                               const std::string& self_row);

// ------------------------------------------------------- list chooser
// An entry of the chooser: none, a whole number or a text.
using ChooserValue = std::variant<std::monostate, std::int64_t, std::string>;
std::string chooser_text(const ChooserValue& v);  // none shows as "None"
struct Preselection {
    std::set<long> selected;
    long focused = -1;  // the last matching row; -1 when none matches
};
Preselection chooser_preselect(const std::vector<ChooserValue>& entries, const ChooserValue& value);
// The result from the focused row's text: "None" is none; a whole-number
// `orig` asks for a whole number.
ChooserValue chooser_result(const std::string& focused_text, const ChooserValue& orig);
const std::vector<std::string>& suggested_sorts();

// ------------------------------------------------------------ widgets
using WidgetRow = ::BrowseWidgetRow;
// The rows of a widgets answer (`/r/{sub}/api/widgets`): the top bar's
// widgets, then the sidebar's, in their layout order. Throws on an answer
// that is not a widgets answer.
std::vector<WidgetRow> widget_rows(const std::string& widgets_json);

struct WidgetLink {
    enum class Kind { Wiki, Browser } kind = Kind::Browser;
    std::string subreddit;  // Wiki: the subreddit the link names (empty: the current one)
    std::string page;       // Wiki: the page name
    std::string address;    // Browser: the address to open
};
// A Reddit wiki link (relative, or on a Reddit host, with "/wiki/" in its
// path) opens the wiki; anything else the browser.
WidgetLink classify_widget_link(const std::string& url);
// The subreddit whose wiki a wiki link opens: the one the link names, else
// the listed one (`listed`, empty when the list is no subreddit's).
std::string wiki_link_subreddit(const WidgetLink& link, const std::string& listed);

// -------------------------------------------------------------- rules
inline const char* const kRulesUnavailable = "Unable to retrieve rules.";
// The rules HTML of a rules answer (`/r/{sub}/about/rules`); names are
// escaped. Throws when the answer or a rule lacks a field.
std::string rules_html(const std::string& rules_json);

// ----------------------------------------------------------- new post
inline const char* const kContributorsOnly =
    "The posts for this subreddit are restricted to contributors only. Please contact the moderator to gain "
    "permission to post.";
using SubredditChoices = std::vector<std::pair<std::shared_ptr<const reddit::Subreddit>, std::string>>;
// Every subreddit the user subscribes to (all pages), sorted by display name
// without regard to letter case; equal names keep the service's order.
// Throws when they cannot be read.
SubredditChoices subscription_choices(reddit::Session& session);
// Whether the user is known not to be allowed to post.
bool contributors_only(const std::string& subreddit_type, std::optional<bool> user_is_contributor);
struct NewPostChoices {
    SubredditChoices reddits;
    long which = -1;  // -1: nothing to offer
};
// `subs`: the sorted subscriptions; `name`: the listing source's display
// name; `current`: the source's subreddit, null when it is not one.
NewPostChoices new_post_choices(SubredditChoices subs, const std::string& name,
                                std::shared_ptr<const reddit::Subreddit> current);

}  // namespace browse
