/*
 * Finds the playable link of a post, builds the player's command line and switches the following
 * of a live thread on and off, all without touching a window. find_video drives the first part: it
 * tries the embed's source, then the links of the self text, and has an allowed page fetched
 * through the callback it is given. player_argv checks a link on its own account, so it can be
 * handed one straight from an embed. toggle_live_thread works on two shared lists in core::g, the
 * followed ids and the running streams, each behind its own mutex.
 */
#include "post/media_logic.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/live_streams.h"
#include "core/wxg.h"
#include "platform/http.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/regex.h"

namespace post::media {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is defined for unsigned char values and EOF, so a byte above 0x7f has to be cast
    // before the call.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool has_blank_or_control(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// Every match of a pattern, in order.
std::vector<std::string> find_all(const text::Regex& re, std::string_view subject, std::size_t group = 0) {
    std::vector<std::string> out;
    // replace serves as a loop over the matches here: each match is handed back unchanged and the
    // rebuilt text is dropped.
    re.replace(subject, [&](const text::Regex::Match& m) {
        out.emplace_back(m.group(group));
        return std::string(m.group(0));
    });
    return out;
}

}  // namespace

std::optional<std::string> web_host_of(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // user:password@host:port
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // An IPv6 address holds colons itself, so it is cut at its bracket and not at the first colon:
    // "[::1]:80" gives "[::1]", brackets kept.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = host.substr(0, close + 1);
    } else if (auto c = host.find(':'); c != std::string_view::npos) {
        host = host.substr(0, c);
    }
    if (host.empty()) return std::nullopt;
    return lower(host);
}

bool is_web_link(std::string_view url) { return !has_blank_or_control(url) && web_host_of(url).has_value(); }

// ------------------------------------------------------------- media link

std::optional<std::string> embed_source(std::string_view media_json) {
    // parse throws on bad JSON, at() on a missing entry and get_ref on a value that is not a
    // string; each of these ends in nullopt.
    try {
        const auto media = nlohmann::json::parse(media_json);
        const std::string& html = media.at("oembed").at("html").get_ref<const std::string&>();
        static const text::Regex src(R"re(src="([^"]*)")re");
        auto found = find_all(src, html, 1);
        if (!found.empty()) return found.front();
    } catch (...) {
        // No embed of an outside site: the self text is looked at instead.
    }
    return std::nullopt;
}

std::vector<std::string> text_links(std::string_view text) {
    // Word boundaries and blanks as in Unicode, so a link ends before a
    // no-break space or a trailing full stop whatever the script.
    static const text::Regex link(R"((*UCP)\bhttps?://\S+\b)");
    return find_all(link, text);
}

bool page_link_allowed(std::string_view link, std::string_view site) {
    if (site.empty() || has_blank_or_control(link)) return false;
    if (lower(link.substr(0, 8)) != "https://") return false;
    auto host = web_host_of(link);
    if (!host) return false;
    const std::string s = lower(site);
    if (*host == s) return true;
    // For the site "a.org" the host "m.a.org" passes: 7 is more than 5 + 1, the last five
    // characters match and the one before them is a dot. "xxa.org" ends in the same letters but
    // has an x in that place, so it is refused.
    return host->size() > s.size() + 1 && host->compare(host->size() - s.size(), s.size(), s) == 0 &&
           (*host)[host->size() - s.size() - 1] == '.';
}

std::optional<std::string> media_address(std::string_view page, std::string_view site) {
    if (site.empty()) return std::nullopt;
    // The site's media host exactly: "https://media." + site + "/sounds".
    const std::string prefix = "https://media." + std::string(site) + "/sounds";
    const std::size_t at = page.find(prefix);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = at + prefix.size();
    while (end < page.size() && !std::isspace(static_cast<unsigned char>(page[end]))) ++end;
    return std::string(page.substr(at, end - at));
}

std::optional<std::string> find_video(const reddit::Submission& post, std::string_view site, const PageFetch& fetch) {
    if (!post.media.empty()) {
        if (auto src = embed_source(post.media)) return src;
    }
    std::optional<std::string> page_link;
    // The search stops at the first allowed link. If its page holds no media address, later links
    // are not tried.
    for (const std::string& link : text_links(post.selftext)) {
        if (!site.empty() && link.find(site) != std::string::npos && page_link_allowed(link, site)) {
            page_link = link;
            break;
        }
    }
    if (!page_link || !fetch) return std::nullopt;
    try {
        return media_address(fetch(*page_link), site);
    } catch (...) {
        return std::nullopt;
    }
}

std::string fetch_page(const std::string& url, const std::string& user_agent) {
    platform::http::Request request;
    request.url = url;
    request.user_agent = user_agent;
    // The handler waits for the page on the GUI thread: keep the wait short.
    request.connect_timeout_ms = 5000;
    request.timeout_ms = 10000;
    request.max_body_bytes = 4ull << 20;
    const auto answer = platform::http::perform(request);
    if (answer.status < 200 || answer.status >= 300)
        throw std::runtime_error("the audio-hosting page answered " + std::to_string(answer.status));
    return answer.body;
}

// ------------------------------------------------------------------ player

std::optional<std::vector<std::string>> player_argv(const std::string& program, const std::string& link) {
    if (program.empty() || !is_web_link(link)) return std::nullopt;
    // With an error code the file test answers false on a failure, such as an unreadable folder,
    // instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) return std::nullopt;
    return std::vector<std::string>{program, std::string(kPlayNow) + " " + link};
}

// ------------------------------------------------------------ live threads

namespace {

using StreamPtr = std::shared_ptr<reddit::Stream>;

// Still read by the stream jobs (they hold it in g.streamthreads).
bool still_streamed(const StreamPtr& s) {
    if (!s) return false;
    std::lock_guard<std::mutex> l(core::streamthreads_lock);
    for (const std::any& a : core::g.streamthreads) {
        // The pointer form of any_cast gives null for an entry of another type, so such entries
        // are passed over. Streams are compared by identity, not by thread id.
        const auto* p = std::any_cast<StreamPtr>(&a);
        if (p && *p == s) return true;
    }
    return false;
}

}  // namespace

void remember_live_stream(const std::string& id, const StreamPtr& stream) { core::remember_live_stream(id, stream); }

// Following "abc" for the first time appends the id and opens a stream; the next call erases the
// id and leaves the stream in its list; a third call made before the stream job drops it appends
// the id again and reuses that stream. The two mutexes are taken one after the other, never
// nested, and open() runs with neither held here, so a slow request does not block users of the
// lists.
bool toggle_live_thread(const std::string& id, const std::function<StreamPtr()>& open) {
    {
        std::lock_guard<std::mutex> l(core::livethreads_lock);
        auto& list = core::g.livethreads;
        auto it = std::find(list.begin(), list.end(), id);
        if (it != list.end()) {
            list.erase(it);
            return false;
        }
        list.push_back(id);
    }
    const StreamPtr old = core::remembered_live_stream(id);
    // The stream of the earlier following has not seen an update since: it
    // serves the thread again.
    if (still_streamed(old)) return true;
    StreamPtr stream;
    try {
        stream = open ? open() : nullptr;
    } catch (...) {
        stream = nullptr;  // no session: the thread is followed from the next sign-in
    }
    // The id is already in g.livethreads, so the thread counts as followed even without a stream.
    if (!stream) return true;
    remember_live_stream(id, stream);
    std::lock_guard<std::mutex> l(core::streamthreads_lock);
    core::g.streamthreads.push_back(std::any(stream));
    return true;
}

}  // namespace post::media
