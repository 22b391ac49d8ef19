// A subreddit's wiki through the Reddit client: pages, their text, their
// revisions and moderation settings, editing, reverting and creating. Every
// call is one or a few synchronous requests; failures are the client's own
// exceptions. No windows.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace reddit {
class Session;
}

// A page of a subreddit's wiki, optionally bound to one revision (then its
// text is the text at that revision). Outside the namespace so the main
// window's members can name it before this header is seen.
struct WikiPage {
    std::string subreddit;
    std::string name;                     // the page's path within the wiki
    std::optional<std::string> revision;  // a revision id
};

namespace wikis {

using Page = ::WikiPage;

struct Revision {
    std::string id;
    std::optional<std::string> reason;  // none when the editor gave none
    double timestamp = 0;
    std::optional<std::string> author;  // none when the account is gone
};

// A page's moderation settings.
struct PageSettings {
    bool listed = false;
    long long permlevel = 0;
    std::vector<std::string> editors;  // user names
};

// A page name the service would read as another path ("." or "..").
struct RefusedPageName : std::invalid_argument {
    explicit RefusedPageName(const std::string& name) : std::invalid_argument("not a usable page name: " + name) {}
};

class Wiki {
public:
    explicit Wiki(std::shared_ptr<reddit::Session> session) : session_(std::move(session)) {}

    // The page's HTML (content_html) and markdown (content_md).
    std::string html(const Page& page);
    std::string markdown(const Page& page);
    // Whether a page of that name exists (a page the service does not find
    // does not; any other failure is thrown).
    bool exists(const std::string& subreddit, const std::string& name);
    // The names of the wiki's pages, in the service's order.
    std::vector<std::string> page_names(const std::string& subreddit);
    // Every revision of the page, newest first, each handed over as it is
    // read; a failure part way is thrown after the ones read before it.
    void each_revision(const Page& page, const std::function<void(const Revision&)>& fn);
    PageSettings settings(const Page& page);
    void update_settings(const Page& page, bool listed, long long permlevel);
    // Writes the page's text; an empty reason is left out.
    void edit(const Page& page, const std::string& content, const std::string& reason);
    // Reverts the page to its bound revision.
    void revert(const Page& page);
    void allow_editor(const Page& page, const std::string& user, bool add);
    // Creates a page named from the title and gives the created page.
    Page create(const std::string& subreddit, const std::string& title, const std::string& content,
                const std::string& reason);
    // Whether the signed-in user moderates the subreddit.
    bool user_is_moderator(const std::string& subreddit);

private:
    std::string page_url(const std::string& prefix, const Page& page) const;
    std::shared_ptr<reddit::Session> session_;
};

}  // namespace wikis
