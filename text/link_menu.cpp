#include "text/link_menu.h"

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
    auto parts = split_slash(link);
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] == "comments") return non_empty(cut_query(parts[k + 1]));
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] == "s") return non_empty(cut_query(parts[k + 1]));
    return std::nullopt;
}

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
            if (!is_share_link(link) && s.lookup) {
                try {
                    post = reddit::as<reddit::Submission>(s.lookup("t3_" + *id));
                } catch (...) {
                    post = nullptr;
                }
            }
            if (!post && s.from_url) post = s.from_url(resolve_link(link));
            if (post && s.show_post(post)) return LinkOpened::InProgram;
        }
    } catch (...) {
        // Whatever kept the post from the post screen, the browser still opens it.
    }
    return open_in_browser(link);
}

LinkServices session_link_services(
    std::shared_ptr<reddit::Session> session,
    std::function<bool(const std::shared_ptr<const reddit::Submission>& post)> show_post) {
    LinkServices s;
    s.lookup = [session](const std::string& fullname) -> std::shared_ptr<const reddit::Thing> {
        if (!session) return nullptr;
        auto items = session->info({fullname});
        return items.empty() ? nullptr : items.front();
    };
    s.show_post = std::move(show_post);
    return s;
}

bool copy_link(const std::string& link) { return platform::clipboard().put_text(link); }

}  // namespace text
