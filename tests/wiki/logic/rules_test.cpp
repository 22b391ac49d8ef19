// The wiki screens' rules: where Close and Back lead, revision rows, the
// listing item, page names as service paths and what refuses a new page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "wiki/wiki_logic.h"

using namespace wikis;

namespace {

// The four flags are given in the order page screen, page list, post list, subreddit list; the
// rows below depend on it.
Present with(bool page_screen, bool page_list, bool post_list, bool subreddit_list) {
    return Present{page_screen, page_list, post_list, subreddit_list};
}

// Gives the screens as text, so that a failed comparison prints names and not bare enum values.
const char* name_of(Screen s) {
    switch (s) {
        case Screen::PageScreen: return "page screen";
        case Screen::PageList: return "page list";
        case Screen::PostList: return "post list";
        case Screen::SubredditList: return "subreddit list";
        case Screen::None: return "none";
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new screen is not handled.
    return "?";
}

}  // namespace

// The page screen is present in every row, as Close is pressed on it. The first one present wins:
// page list, then post list, then subreddit list; with none of them the answer is None.
TEST(WikiRouting, CloseOnThePageScreenGoesByWhichScreensExist) {
    struct Case {
        const char* entered;
        Present present;
        Screen want;
    };
    const Case cases[] = {
        {"from the subreddit list", with(true, false, false, true), Screen::SubredditList},
        {"from the post list", with(true, false, true, false), Screen::PostList},
        // A widget link leaves the post list; the subreddit list under it
        // is not what the user came from, and the post list wins.
        {"from a widget with both lists kept", with(true, false, true, true), Screen::PostList},
        {"from the page list", with(true, true, true, true), Screen::PageList},
        {"with nothing left to return to", with(true, false, false, false), Screen::None},
    };
    for (const Case& c : cases) EXPECT_STREQ(name_of(close_page_returns_to(c.present)), name_of(c.want)) << c.entered;
}

// An open page wins whatever the code says. Otherwise kFromSubredditList tries the subreddit list
// and then the post list, while the other two codes try them the other way round. With both lists
// kept, kFromPageList therefore leads to the post list.
TEST(WikiRouting, BackOnThePageListGoesToAnOpenPageElseByTheCameFromCode) {
    struct Case {
        int code;
        Present present;
        Screen want;
    };
    const Case cases[] = {
        // A page opened from the list is still open: it comes back first.
        {kFromSubredditList, with(true, true, true, true), Screen::PageScreen},
        {kFromPostList, with(true, true, true, false), Screen::PageScreen},
        {kFromSubredditList, with(false, true, true, true), Screen::SubredditList},
        {kFromSubredditList, with(false, true, true, false), Screen::PostList},
        {kFromPageList, with(false, true, true, true), Screen::PostList},
        {kFromPageList, with(false, true, false, true), Screen::SubredditList},
        {kFromPostList, with(false, true, true, true), Screen::PostList},
        // The post list gone after all: better the subreddit list than nothing.
        {kFromPostList, with(false, true, false, true), Screen::SubredditList},
        {kFromPostList, with(false, true, false, false), Screen::None},
        {kFromSubredditList, with(false, true, false, false), Screen::None},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(name_of(back_from_list_returns_to(c.code, c.present)), name_of(c.want))
            << "code " << c.code << " page " << c.present.page_screen << " post " << c.present.post_list << " subs "
            << c.present.subreddit_list;
    }
}

TEST(WikiRevisionRows, ReasonOrOriginalThenDateAndAuthorOrDeleted) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may overwrite or free the text that getenv pointed to. After
    // this, old is only tested for null.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library read TZ again; localtime_r is not required to do so by itself.
    tzset();
    struct Case {
        std::optional<std::string> reason;
        std::optional<std::string> author;
        const char* want;
    };
    // A missing author gives "Deleted." with its full stop, while a name ends the row without one.
    const Case cases[] = {
        {std::nullopt, std::string("bboe"), "Original. Created on March 1, 2021 at 09:05:07 by bboe"},
        // The reason is followed by exactly one blank.
        {std::string("Update 4"), std::string("bboe"), "Update 4 Created on March 1, 2021 at 09:05:07 by bboe"},
        {std::string("Be bold!"), std::nullopt, "Be bold! Created on March 1, 2021 at 09:05:07 by Deleted."},
        {std::nullopt, std::nullopt, "Original. Created on March 1, 2021 at 09:05:07 by Deleted."},
        // An empty reason was given and is not "Original.".
        {std::string(""), std::string("x"), " Created on March 1, 2021 at 09:05:07 by x"},
    };
    // 1614589507 is 09:05:07 UTC on March 1, 2021, so the wanted texts hold only under the zone
    // set above. EXPECT lets the loop run on to the lines that restore TZ, where ASSERT would
    // return before them.
    for (const Case& c : cases) EXPECT_EQ(revision_row(c.reason, 1614589507.0, c.author), c.want);
    // A variable that was not set is removed again, because an empty TZ is not the same as none.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Both functions take the present state. The value to send is its opposite: a listed page (true)
// is offered removal and sends false.
TEST(WikiListing, TheItemSendsWhatItsLabelPromised) {
    EXPECT_EQ(listing_label(true), "Remove from public listing.");
    EXPECT_FALSE(listing_value(true));
    EXPECT_EQ(listing_label(false), "Add to public listing.");
    EXPECT_TRUE(listing_value(false));
}

TEST(WikiPageNames, PiecesAreEncodedAndDotPiecesRefused) {
    struct Case {
        const char* name;
        std::optional<std::string> want;
    };
    // A name is lowered and split at slashes, and each piece is encoded while the slashes stay.
    // Unencoded, "?" would begin a query and "#" a fragment. A piece that is empty, "." or ".."
    // refuses the whole name, since dot pieces would climb out of the wiki's path; "..." is an
    // ordinary name and passes.
    const Case cases[] = {
        {"index", std::string("index")},
        {"Rules", std::string("rules")},
        {"config/sidebar", std::string("config/sidebar")},
        {"a b?c#d", std::string("a%20b%3Fc%23d")},
        {"100%", std::string("100%25")},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../../api/v1/me", std::nullopt},
        {"faq/..", std::nullopt},
        {"./faq", std::nullopt},
        {"", std::nullopt},
        {"a//b", std::nullopt},
        {"/faq", std::nullopt},
        {"faq/", std::nullopt},
        {"...", std::string("...")},
    };
    for (const Case& c : cases) EXPECT_EQ(page_path(c.name), c.want) << c.name;
    EXPECT_EQ(new_page_name("My New Page"), "my_new_page");
}

// The answer is the message to show, or nullopt when the page may be created. With both fields
// empty, only the body is named. The name made from the title is judged last, so ".." gets its own
// message once the body is filled.
TEST(WikiNewPage, BodyIsTestedBeforeTitleThenTheName) {
    EXPECT_EQ(new_page_refusal("", ""), "Body is required to create the page");
    EXPECT_EQ(new_page_refusal("title", ""), "Body is required to create the page");
    EXPECT_EQ(new_page_refusal("", "body"), "Title is required to create the page");
    // Blanks count as filled.
    EXPECT_EQ(new_page_refusal("  ", " "), std::nullopt);
    EXPECT_EQ(new_page_refusal("..", "body"), std::string(kBadPageName));
    EXPECT_EQ(new_page_refusal("guide", "body"), std::nullopt);
}
