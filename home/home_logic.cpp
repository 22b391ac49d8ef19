/*
 * Small decisions for the home screen and its streams, written as free functions that keep no
 * state between calls. Stream items are told apart by their concrete type, first to find the post
 * behind a row and then to find its creation time. An inbox reply without a link_id takes its post
 * from its context path, so it goes through the same address parser as a full URL. Only the
 * subscription list talks to the session; the rest works purely on its arguments.
 */
#include "home/home_logic.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "reddit/objects.h"
#include "reddit/session.h"

namespace home {

// Scans from the top and stops at the first row that fails the comparison, so `times` must already
// be in the order streamorder names. With newest at the top, times {5, 3, 3, 1} and t = 3 pass 5,
// 3 and 3 and give 3, just above the 1. An empty list gives 0.
std::size_t insert_position(const std::vector<double>& times, double t, int streamorder) {
    std::size_t p = 0;
    if (streamorder == 1) {
        while (p < times.size() && times[p] <= t) ++p;
    } else {
        while (p < times.size() && times[p] >= t) ++p;
    }
    return p;
}

bool should_speak(int speaksome, bool program_has_focus, int first_batch) {
    if (speaksome == 1) return program_has_focus;
    if (speaksome == 2) return first_batch == 1;
    return false;
}

bool route_matches(std::string_view route_text, bool contains, std::string_view text) {
    if (contains) return text.find(route_text) != std::string_view::npos;
    return text == route_text;
}

std::string inbox_row_text(std::size_t unread) {
    if (unread == 0) return "Inbox";
    return "Inbox, " + std::to_string(unread);
}

std::optional<std::size_t> inbox_entry_index(const std::vector<std::string>& homelist) {
    // rfind with position 0 can match only at the start, so this is a case-sensitive prefix test
    // that also accepts "Inbox, 3".
    for (std::size_t i = 0; i < homelist.size(); ++i)
        if (homelist[i].rfind("Inbox", 0) == 0) return i;
    return std::nullopt;
}

std::optional<std::string> post_id_of(const reddit::Thing& item) {
    // The exact kind decides: a private message or a live-thread update
    // has no post behind it.
    if (auto* post = dynamic_cast<const reddit::Submission*>(&item)) return post->id;
    if (auto* comment = dynamic_cast<const reddit::Comment*>(&item)) {
        std::string id = comment->link_id;
        // "t3_abc" becomes "abc"; a link_id with nothing after the prefix ends up empty and falls
        // through to the context.
        if (id.rfind("t3_", 0) == 0) id = id.substr(3);
        if (!id.empty()) return id;
        // Replies in the inbox come without link_id; their post is named
        // only in the address of the reply in its context
        // ("/r/sub/comments/POST/title/COMMENT/?context=3").
        if (comment->context.empty()) return std::nullopt;
        // The parser throws when the context names no post; here that only means the row opens
        // nothing.
        try {
            return post_id_from_url(comment->context);
        } catch (const std::invalid_argument&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

SubredditChoices subscription_choices(reddit::Session& session) {
    SubredditChoices out;
    reddit::Listing mine = session.listing("/subreddits/mine/subscriber", {}, std::nullopt);
    // Errors while paging are not caught, so a failure midway gives the caller an exception rather
    // than a partial list.
    while (auto item = mine.next())
        if (auto sub = reddit::as<reddit::Subreddit>(item)) out.emplace_back(sub, sub->display_name);
    auto lower = [](std::string s) {
        // tolower is undefined for negative values, which bytes of UTF-8 names can be where char
        // is signed.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto& a, const auto& b) { return lower(a.second) < lower(b.second); });
    return out;
}

double created_utc_of(const reddit::Thing& item) {
    if (auto* x = dynamic_cast<const reddit::Submission*>(&item)) return x->created_utc;
    if (auto* x = dynamic_cast<const reddit::Comment*>(&item)) return x->created_utc;
    if (auto* x = dynamic_cast<const reddit::Message*>(&item)) return x->created_utc;
    if (auto* x = dynamic_cast<const reddit::LiveUpdate*>(&item)) return x->created_utc;
    if (auto* x = dynamic_cast<const reddit::LiveThread*>(&item)) return x->created_utc;
    // Other kinds fall back to their raw JSON field; a missing time becomes 0, which sorts as
    // older than any real one.
    return item.json_number("created_utc").value_or(0);
}

}  // namespace home

namespace home {

namespace {
bool is_id(std::string_view s) {
    if (s.empty() || s.size() > 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}
}  // namespace

std::string host_of(std::string_view base) {
    if (auto scheme = base.find("://"); scheme != std::string_view::npos) base.remove_prefix(scheme + 3);
    base = base.substr(0, base.find_first_of("/?#"));
    std::string host(base);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// An empty base yields an empty own host, which switches off the extra web host check.
std::string post_id_from_url(std::string_view url) { return post_id_from_url(url, {}); }

std::string post_id_from_url(std::string_view url, std::string_view web_base) {
    std::string_view rest = url;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' || rest.front() == '\r'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    // Query and fragment say nothing about the post.
    if (auto q = rest.find_first_of("?#"); q != std::string_view::npos) rest = rest.substr(0, q);
    std::string_view host;
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        auto slash = rest.find('/');
        host = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    } else if (!rest.empty() && rest.front() != '/') {
        // Without a scheme or leading slash, the text before the first slash counts as the host:
        // "redd.it/abc" works, but a bare "abc" is all host and is rejected.
        auto slash = rest.find('/');
        host = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto part = rest.substr(0, slash);
        // Empty segments are dropped, so doubled or trailing slashes do not shift the positions
        // checked below.
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    const bool short_host = host == "redd.it" || host == "www.redd.it";
    if (short_host && parts.size() == 1 && is_id(parts[0])) return std::string(parts[0]);
    // The web host the session is set up for (a local server stands in for
    // Reddit's) names its posts the same way.
    const std::string own_host = host_of(web_base);
    const bool web_host = !own_host.empty() && host_of(host) == own_host;
    if (short_host || web_host || host.empty() || host.find("reddit.com") != std::string_view::npos) {
        // Writing i + 1 < size keeps an empty list from wrapping below zero. The first match wins,
        // so "/r/x/comments/abc/title/def" gives the post "abc", not the comment "def".
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            if (parts[i] == "comments" && is_id(parts[i + 1])) return std::string(parts[i + 1]);
    }
    throw std::invalid_argument("Invalid URL: " + std::string(url));
}

}  // namespace home
