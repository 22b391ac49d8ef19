/*
 * Decides what the text view menu offers and takes a link from raw text to the post screen or the
 * browser. open_link reads an id from the link's text, gets the post through the lookup or
 * from_url callback and hands it to show_post; when any of these yields nothing or throws,
 * open_in_browser takes over. session_link_services builds the callbacks on a session, with
 * resolve_share_link turning a share link into a post id. The parsing helpers pass around views
 * into the caller's string, and ids are copied into a std::string before they are returned.
 */
#include "text/link_menu.h"

#include <cctype>

#include "platform/http.h"
#include "platform/services.h"
#include "reddit/objects.h"
#include "reddit/session.h"

namespace text {
namespace {

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view cut_query(std::string_view s) {
    auto q = s.find('?');
    return q == std::string_view::npos ? s : s.substr(0, q);
}

// Empty parts are kept: "/r/a/" gives "", "r", "a" and "". Even an empty string gives one part, so
// the result is never empty.
std::vector<std::string_view> split_slash(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        auto p = s.find('/', from);
        parts.push_back(s.substr(from, p == std::string_view::npos ? std::string_view::npos : p - from));
        if (p == std::string_view::npos) break;
        from = p + 1;
    }
    return parts;
}

std::optional<std::string> non_empty(std::string_view id) {
    if (id.empty()) return std::nullopt;
    return std::string(id);
}

}  // namespace

// An id marks a position in the menu, not a meaning: yib4 is Open on a link and Refresh elsewhere.
// Only the action field tells which one was chosen.
std::vector<WebMenuItem> web_menu_items(bool on_link, bool post_body_view, bool image_post) {
    if (on_link)
        return {{yib4, "Open.", WebAction::Open},
                {yib5, "Copy.", WebAction::Copy},
                {yib6, "Open in browser.", WebAction::OpenInBrowser}};
    std::vector<WebMenuItem> items;
    if (!post_body_view) return items;
    items.push_back({yib4, "Refresh.", WebAction::Refresh});
    items.push_back({yib5, "Refresh in other view.", WebAction::RefreshOther});
    if (image_post) items.push_back({yib6, "Run OCR.", WebAction::RunOcr});
    return items;
}

std::optional<std::string> post_id_from_link(std::string_view link) {
    link = trim(link);
    if (link.find("redd.it") != std::string_view::npos) {
        auto slash = link.rfind('/');
        if (slash == std::string_view::npos) return std::nullopt;
        return non_empty(cut_query(link.substr(slash + 1)));
    }
    // The whole path is searched for "comments" before "s" is considered. In
    // "/r/s/comments/abc/title" this finds "abc", where looking for "s" first would return
    // "comments" as the id.
    auto parts = split_slash(link);
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] == "comments") return non_empty(cut_query(parts[k + 1]));
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] == "s") return non_empty(cut_query(parts[k + 1]));
    return std::nullopt;
}

// Tests in the same order as post_id_from_link, so that true means an id found there came from the
// "s" part. Keep the two in step, because open_link relies on both for one link.
bool is_share_link(std::string_view link) {
    link = trim(link);
    if (link.find("redd.it") != std::string_view::npos) return false;
    auto parts = split_slash(link);
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        if (parts[k] == "comments") return false;
    }
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] == "s") return true;
    return false;
}

std::string resolve_link(std::string_view link) {
    link = trim(link);
    // The double slash has to be tested first, since "//host/x" also starts with a single slash
    // and would get the site's address put in front. An absolute address comes back unchanged
    // apart from the trimming, so resolving a link twice does no harm.
    if (link.substr(0, 2) == "//") return "https:" + std::string(link);
    if (!link.empty() && link.front() == '/') return "https://www.reddit.com" + std::string(link);
    return std::string(link);
}

LinkOpened open_in_browser(const std::string& link) {
    switch (platform::shell().open_link(resolve_link(link))) {
        case platform::OpenResult::Opened: return LinkOpened::InBrowser;
        case platform::OpenResult::Refused: return LinkOpened::Refused;
        case platform::OpenResult::Failed: break;
    }
    return LinkOpened::Failed;
}

LinkOpened open_link(const std::string& link, const LinkServices& s) {
    try {
        auto id = post_id_from_link(link);
        if (id && s.show_post) {
            std::shared_ptr<const reddit::Submission> post;
            // The id of a share link is not a post id, so prefixing it with "t3_" would ask for
            // the wrong thing; such links go straight to from_url.
            if (!is_share_link(link) && s.lookup) {
                try {
                    post = reddit::as<reddit::Submission>(s.lookup("t3_" + *id));
                } catch (...) {
                    // Caught here rather than by the outer handler so that a failed lookup still
                    // leaves from_url its turn.
                    post = nullptr;
                }
            }
            // Resolved first because resolve_share_link needs a scheme and host, which a link such
            // as "/r/sub/s/X" lacks.
            if (!post && s.from_url) post = s.from_url(resolve_link(link));
            if (post && s.show_post(post)) return LinkOpened::InProgram;
        }
    } catch (...) {
        // Whatever kept the post from the post screen, the browser still opens it.
    }
    return open_in_browser(link);
}

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 0x7F can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits "scheme://host/path?query" into host (with port) and path (without
// query and fragment); false when the address has no scheme and host.
bool split_address(std::string_view address, std::string& host, std::string& path) {
    auto scheme = address.find("://");
    if (scheme == std::string_view::npos) return false;
    std::string_view rest = address.substr(scheme + 3);
    auto slash = rest.find_first_of("/?#");
    host = lower(rest.substr(0, slash));
    path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    if (auto q = path.find_first_of("?#"); q != std::string::npos) path.erase(q);
    return !host.empty();
}

bool reddit_host(const std::string& host) {
    // ".reddit.com" is 11 characters long. Comparing with its leading dot keeps "notreddit.com"
    // out, and the size test demands something before the dot.
    return host == "reddit.com" || (host.size() > 11 && host.compare(host.size() - 11, 11, ".reddit.com") == 0);
}

}  // namespace

std::optional<std::string> resolve_share_link(const reddit::Session& session, std::string_view link) {
    if (!is_share_link(link)) return std::nullopt;
    std::string host, path;
    if (!split_address(resolve_link(link), host, path)) return std::nullopt;
    const reddit::Settings& st = session.settings();
    std::string web_host, web_path;
    // The result may be ignored: if the base has no scheme and host, web_host stays empty and
    // cannot equal host, which is known not to be empty here.
    split_address(st.www_base, web_host, web_path);
    // Only Reddit's own web host (or the one the session is set up for) is
    // asked; a share link elsewhere is no Reddit post.
    if (!reddit_host(host) && host != web_host) return std::nullopt;
    platform::http::Request req;
    req.method = "GET";
    // Only the path is taken from the link. The request goes to the session's own base whatever
    // accepted host the link named, and the link's query and fragment are dropped.
    req.url = st.www_base + path + "?raw_json=1";
    req.user_agent = st.user_agent;
    req.connect_timeout_ms = st.connect_timeout_ms;
    req.timeout_ms = st.timeout_ms;
    // The answer's address is read, never followed.
    req.follow_redirects = false;
    const platform::http::Response r = platform::http::perform(req);
    if (r.status < 300 || r.status >= 400) return std::nullopt;
    const std::string location = r.header("location");
    // A share link that leads to another share link names no post.
    if (location.empty() || is_share_link(location)) return std::nullopt;
    // The parts are views into location, so it must stay a named string while they are used. The
    // query is cut from the whole address here, which is why the id below needs no further cut.
    auto parts = split_slash(cut_query(location));
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] == "comments") return non_empty(parts[k + 1]);
    return std::nullopt;
}

LinkServices session_link_services(
    std::shared_ptr<reddit::Session> session,
    std::function<bool(const std::shared_ptr<const reddit::Submission>& post)> show_post) {
    LinkServices s;
    // Both lambdas hold a copy of the shared pointer and so keep the session alive as long as the
    // services exist. With a null session they yield no post, and open_link ends in the browser.
    s.lookup = [session](const std::string& fullname) -> std::shared_ptr<const reddit::Thing> {
        if (!session) return nullptr;
        auto items = session->info({fullname});
        return items.empty() ? nullptr : items.front();
    };
    // A share link names no post by itself: Reddit's web host answers it
    // with the post's address. Any other post link was looked up by its id
    // already, which is all a post made from its address would do.
    s.from_url = [session](const std::string& url) -> std::shared_ptr<const reddit::Submission> {
        if (!session) return nullptr;
        auto id = resolve_share_link(*session, url);
        if (!id) return nullptr;
        return session->submission(*id).fetch();
    };
    s.show_post = std::move(show_post);
    return s;
}

bool copy_link(const std::string& link) { return platform::clipboard().put_text(link); }

}  // namespace text
