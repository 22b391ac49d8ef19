// The wiki screens' rules without windows: where "Close." and "Back." lead,
// the texts of revision rows and of the listing item, how page names become
// service paths, and when a page may be saved or created.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wikis {

// Where the wiki was entered from (the came-from code of the page screen).
inline constexpr int kFromSubredditList = 1;
inline constexpr int kFromPageList = 2;
inline constexpr int kFromPostList = 3;

// The screens a return may lead to.
enum class Screen { PageScreen, PageList, PostList, SubredditList, None };

// Which of those screens exist right now (a destroyed one does not).
struct Present {
    bool page_screen = false;
    bool page_list = false;
    bool post_list = false;
    bool subreddit_list = false;
};

// "Close." on the page screen: the page list when the page came from it,
// else the post list, else the subreddit list; None when neither exists.
Screen close_page_returns_to(const Present& p);
// "Back." on the page list: a page still open from the list first, then by
// the came-from code, each with its fallback; None when nothing is left.
Screen back_from_list_returns_to(int code, const Present& p);

// The row of one revision: the reason, or "Original." when it has none,
// then " Created on ", the date, " by " and the author ("Deleted." when gone).
std::string revision_row(const std::optional<std::string>& reason, double time,
                         const std::optional<std::string>& author);

// The fourth item of the page menu, by the page's listing now.
std::string listing_label(bool listed);
// What choosing that item sends: the opposite of what the label was made
// from, so the choice does what the label said even if the listing changed
// in the meantime.
bool listing_value(bool listed_when_labelled);

// The path of a page within the wiki as the service takes it: lower case,
// each piece between "/" percent-encoded. None for a name the service would
// read as another path: empty, "." or ".." pieces, or empty pieces.
std::optional<std::string> page_path(std::string_view name);
// The name the service gives a page created with this title: blanks become
// "_", letters lower case.
std::string new_page_name(std::string_view title);

// The fixed texts of the wiki screens.
inline constexpr const char* kPageUnavailable = "Unable to retrieve page.";
inline constexpr const char* kDescriptionUnavailable = "Unable to retrieve description.";
inline constexpr const char* kOops = "Oops.";
inline constexpr const char* kUnreadPageRefused =
    "The text of this page could not be read, so saving would write over the page. Cancel, then open the editor "
    "again.";
inline constexpr const char* kPageExists = "A page with that name already exists. Edit that page instead.";
inline constexpr const char* kBadPageName = "That is not a usable page name.";

// What refuses a new page before anything is sent: the body is tested
// before the title, then the name the title gives. None: it may be created.
std::optional<std::string> new_page_refusal(const std::string& title, const std::string& body);

}  // namespace wikis
