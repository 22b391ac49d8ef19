// The link and refresh menu of the read-only text views, without windows:
// which items the menu offers, the post id a link points at, and opening a
// link inside the program or in the browser.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reddit {
class Thing;
class Submission;
class Session;
}  // namespace reddit

namespace text {

// The menu's fixed command ids for its first, second and third item, the
// same for every opening (the main window's other menus share them).
inline constexpr int yib4 = 6104;
inline constexpr int yib5 = 6105;
inline constexpr int yib6 = 6106;

enum class WebAction { Open, Copy, OpenInBrowser, Refresh, RefreshOther, RunOcr };

struct WebMenuItem {
    int id;
    std::string label;
    WebAction action;
};

// The items of the menu. On a link: "Open.", "Copy.", "Open in browser.".
// Elsewhere the items act on the open post, so they are offered only where
// the post's body is the view the menu was opened in: "Refresh.",
// "Refresh in other view." and, for an image post, "Run OCR.". A menu with
// no item is not shown.
std::vector<WebMenuItem> web_menu_items(bool on_link, bool post_body_view, bool image_post);

// The id of the post a link points at, or nullopt when it is not a post
// link: after the short-link host "redd.it" the last path part; else the part
// after the first path part "comments", else after the first part "s" (a
// share link); each cut before the first "?".
std::optional<std::string> post_id_from_link(std::string_view link);

// Whether the id from a share link ("/s/...") rather than a post id.
bool is_share_link(std::string_view link);

// The address a link from content opens: blanks at both ends removed; a
// link relative to the site ("/r/...", "//host/...") made absolute against
// https://www.reddit.com.
std::string resolve_link(std::string_view link);

// How opening a link inside the program reaches the service and the screens.
struct LinkServices {
    // The first item the service yields for one fullname ("t3_" + id); null
    // when none. May throw.
    std::function<std::shared_ptr<const reddit::Thing>(const std::string& fullname)> lookup;
    // A post made from a post's address (a share link resolved by the
    // service); null when it cannot be made. May be empty. May throw.
    std::function<std::shared_ptr<const reddit::Submission>(const std::string& url)> from_url;
    // Shows the post on the post screen in place of the screen the link was
    // on. Returns false (or throws) when it could not, leaving that screen.
    std::function<bool(const std::shared_ptr<const reddit::Submission>& post)> show_post;
};

// The id of the post a share link ("https://www.reddit.com/r/sub/s/AbCdEf")
// leads to: the session's web host is asked for the link's path, and the
// post's address it answers with (a redirect, not followed) gives the id.
// nullopt when the link is no share link on Reddit's web host (or the
// session's) or the answer names no post. Throws when there is no answer.
std::optional<std::string> resolve_share_link(const reddit::Session& session, std::string_view link);

// The services on a signed-in Reddit session: the lookup asks the service
// for the fullname; a share link is resolved by resolve_share_link and its
// post fetched; `show_post` shows a post on the post screen.
LinkServices session_link_services(
    std::shared_ptr<reddit::Session> session,
    std::function<bool(const std::shared_ptr<const reddit::Submission>& post)> show_post);

enum class LinkOpened { InProgram, InBrowser, Refused, Failed };

// Opens the address with the system's handler for addresses: only http,
// https and mailto are opened; anything else is Refused.
LinkOpened open_in_browser(const std::string& link);

// Opens a post link on the post screen; any other address, and a post link
// that cannot be shown, in the browser.
LinkOpened open_link(const std::string& link, const LinkServices& services);

// Puts the address on the clipboard; true when it was put.
bool copy_link(const std::string& link);

}  // namespace text
