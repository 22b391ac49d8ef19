/*
 * Holds the wiki screens' decisions as functions that depend on their arguments alone and keep
 * nothing between calls. A title becomes a page through two steps: new_page_name makes the name,
 * and page_path checks and encodes it for a URL. new_page_refusal runs both, so a bad title is
 * refused by the same rule that makes the client throw.
 */
#include "wiki/wiki_logic.h"

#include <vector>

#include "reddit/session.h"
#include "text/dates.h"

namespace wikis {

Screen close_page_returns_to(const Present& p) {
    if (p.page_list) return Screen::PageList;
    if (p.post_list) return Screen::PostList;
    if (p.subreddit_list) return Screen::SubredditList;
    return Screen::None;
}

Screen back_from_list_returns_to(int code, const Present& p) {
    if (p.page_screen) return Screen::PageScreen;
    auto first = [&](Screen a, Screen b) {
        // Knows only the two lists: any screen other than PostList is answered with
        // subreddit_list, so first must be given just these two.
        auto there = [&](Screen s) { return s == Screen::PostList ? p.post_list : p.subreddit_list; };
        if (there(a)) return a;
        if (there(b)) return b;
        return Screen::None;
    };
    switch (code) {
        case kFromSubredditList: return first(Screen::SubredditList, Screen::PostList);
        case kFromPageList: return first(Screen::PostList, Screen::SubredditList);
        default:
            // Entered from the post list; should it be gone, the subreddit
            // list is better than no screen at all.
            return first(Screen::PostList, Screen::SubredditList);
    }
}

std::string revision_row(const std::optional<std::string>& reason, double time,
                         const std::optional<std::string>& author) {
    // An author that is present but empty counts as gone too.
    const std::string who = author && !author->empty() ? *author : std::string("Deleted.");
    return (reason ? *reason : std::string("Original.")) + " Created on " + text::nice_date(time) + " by " + who;
}

std::string listing_label(bool listed) {
    return listed ? "Remove from public listing." : "Add to public listing.";
}

bool listing_value(bool listed_when_labelled) { return !listed_when_labelled; }

namespace {
// Changes ASCII letters only, so the bytes of other UTF-8 characters stay whole.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

std::optional<std::string> page_path(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string low = lower(name);
    std::string out;
    std::size_t start = 0;
    // Takes one piece per round: "Config/Sidebar" gives "config", then "sidebar". "/a", "a/" and
    // "a//b" each yield an empty piece and are refused.
    while (true) {
        const std::size_t slash = low.find('/', start);
        const std::string_view piece = std::string_view(low).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
        if (!out.empty()) out += '/';
        // Each piece is encoded by itself so that the slashes between them stay separators.
        out += reddit::Session::enc(piece);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string new_page_name(std::string_view title) {
    std::string out = lower(title);
    // Only blanks are replaced; a slash in the title stays and gives a nested name.
    for (char& c : out)
        if (c == ' ') c = '_';
    return out;
}

std::optional<std::string> new_page_refusal(const std::string& title, const std::string& body) {
    if (body.empty()) return std::string("Body is required to create the page");
    if (title.empty()) return std::string("Title is required to create the page");
    if (!page_path(new_page_name(title))) return std::string(kBadPageName);
    return std::nullopt;
}

}  // namespace wikis
