/*
 * Holds the rules behind the side dialogs, widgets, subreddit rules and new post choices, working
 * on strings, JSON and lists without touching a window. The search part keeps its filter settings
 * in row texts: toggle_filter writes them and build_search_query parses them, so both depend on
 * the same wording. The chooser part turns values into row texts and back again. The JSON readers
 * throw on a malformed outer structure, and widget_rows skips single entries it cannot use.
 */
#include "browse/side_logic.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/escape.h"

namespace browse {

// ------------------------------------------------------------ search

std::vector<std::string> search_options(const std::vector<std::string>& flairs) {
    // The fixed fields come first and the flairs follow in the order given. The row text is all
    // that build_search_query receives, and it takes text other than the four fixed ones as a
    // flair.
    std::vector<std::string> out = {kSearchText, kSearchAuthors, kSearchTitles, kSearchBody};
    out.insert(out.end(), flairs.begin(), flairs.end());
    return out;
}

const std::vector<std::string>& search_sorts() {
    static const std::vector<std::string> v = {"relevance", "hot", "top", "new", "comments"};
    return v;
}

const std::vector<std::string>& search_time_filters() {
    static const std::vector<std::string> v = {"all", "day", "hour", "month", "week", "year"};
    return v;
}

const std::vector<std::string>& search_filter_rows() {
    static const std::vector<std::string> v = {"NSFW: Any", "Text posts: Any"};
    return v;
}

namespace {

const char* const kNoLinksOnly = "No posts that are external links only.";
const char* const kOnlyLinks = "Only posts that contain external links.";

// Takes what follows the first ": ". In "Text posts: Any" the colon is at index 10, so the value
// starts at 12 and is "Any". A row without the separator gives an empty value, which adds no
// filter.
std::string value_of(const std::string& row) {
    const auto at = row.find(": ");
    return at == std::string::npos ? std::string() : row.substr(at + 2);
}

}  // namespace

// Steps a filter row through its three settings in a circle: row 0 goes from Any to Only NSFW to
// Only SFW and back to Any. A value it does not recognize returns to Any, and a row other than 0
// or 1 keeps its text.
std::string toggle_filter(long row, const std::string& text) {
    const std::string v = value_of(text);
    if (row == 0) {
        if (v == "Any") return "NSFW: Only NSFW";
        if (v == "Only NSFW") return "NSFW: Only SFW";
        return "NSFW: Any";
    }
    if (row == 1) {
        if (v == "Any") return std::string("Text posts: ") + kNoLinksOnly;
        if (v == kNoLinksOnly) return std::string("Text posts: ") + kOnlyLinks;
        return "Text posts: Any";
    }
    return text;
}

SearchQuery build_search_query(const std::string& option, const std::string& text, const std::string& nsfw_row,
                               const std::string& self_row) {
    std::string additions;
    const std::string nsfw = value_of(nsfw_row);
    // Each addition starts with a space and AND, so it can be appended to whatever query comes
    // first. "Any" matches neither branch and adds nothing.
    if (nsfw == "Only NSFW") additions += " AND nsfw:yes";
    else if (nsfw == "Only SFW") additions += " AND nsfw:no";
    const std::string self = value_of(self_row);
    if (self == kNoLinksOnly) additions += " AND self:yes";
    else if (self == kOnlyLinks) additions += " AND self:no";

    SearchQuery q;
    // Null means the option is a flair. The plain text search has an empty but non-null prefix, so
    // it still goes through the check for missing text.
    const char* prefix = nullptr;
    if (option == kSearchText) prefix = "";
    else if (option == kSearchAuthors) prefix = "author:";
    else if (option == kSearchTitles) prefix = "title:";
    else if (option == kSearchBody) prefix = "selftext:";
    if (prefix) {
        if (text.empty()) {
            q.outcome = SearchQuery::Outcome::Refused;
            return q;
        }
        // For example, the author option with text "ann", Only SFW and no external links gives
        // "author:ann AND nsfw:no AND self:yes".
        q.query = prefix + text + additions;
        return q;
    }
    // A flair search does not use the typed text. The flag lets the caller say so, while the query
    // is still built and can be sent.
    q.warn_text_ignored = !text.empty();
    q.query = "flair:\"" + option + "\"" + additions;
    return q;
}

// ------------------------------------------------------- list chooser

std::string chooser_text(const ChooserValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "None";
    if (auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    return std::get<std::string>(v);
}

Preselection chooser_preselect(const std::vector<ChooserValue>& entries, const ChooserValue& value) {
    Preselection p;
    for (std::size_t x = 0; x < entries.size(); ++x) {
        const ChooserValue& e = entries[x];
        // An empty entry is shown as "None", so a caller that passes the string "None" should land
        // on it too, although the two variants do not compare equal.
        const bool none_by_text = std::holds_alternative<std::monostate>(e) &&
                                  std::holds_alternative<std::string>(value) && std::get<std::string>(value) == "None";
        if (e == value || none_by_text) {
            // With duplicate entries every match is selected, and the focus goes to the last one.
            p.selected.insert(static_cast<long>(x));
            p.focused = static_cast<long>(x);
        }
    }
    return p;
}

// The type of orig decides how the text is read: a whole number in orig asks for a number back,
// otherwise the text is returned as a string. "None" is checked first and gives the empty value
// whatever orig holds.
ChooserValue chooser_result(const std::string& text, const ChooserValue& orig) {
    if (text == "None") return std::monostate{};
    if (std::holds_alternative<std::int64_t>(orig)) {
        try {
            std::size_t used = 0;
            const long long n = std::stoll(text, &used);
            // stoll stops at the first character that is no digit, so "12abc" would yield 12 with
            // used at 2. Comparing used with the length of 5 rejects it. Text without a number, or
            // one out of range, throws and ends at the same fallback.
            if (used == text.size()) return static_cast<std::int64_t>(n);
        } catch (...) {
        }
        // A row that is no number cannot be a whole-number entry: the
        // value the caller gave stays.
        return orig;
    }
    return text;
}

const std::vector<std::string>& suggested_sorts() {
    static const std::vector<std::string> v = {"confidence", "top", "new", "controversial",
                                               "old",        "random", "qa", "blank"};
    return v;
}

// ------------------------------------------------------------ widgets

std::vector<WidgetRow> widget_rows(const std::string& widgets_json) {
    const auto j = nlohmann::json::parse(widgets_json);
    const auto& items = j.at("items");
    const auto& layout = j.at("layout");
    // A missing key or a value that is not a string gives an empty string, so an incomplete widget
    // still gets a row.
    auto str = [](const nlohmann::json& o, const char* key) {
        auto it = o.find(key);
        return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::vector<WidgetRow> rows;
    // The layout decides the order of the rows, top bar before sidebar; items is only looked up by
    // id. A widget that neither order array names is left out.
    for (const char* part : {"topbar", "sidebar"}) {
        auto p = layout.find(part);
        if (p == layout.end() || !p->is_object()) continue;
        auto order = p->find("order");
        if (order == p->end() || !order->is_array()) continue;
        for (const auto& id : *order) {
            if (!id.is_string()) continue;
            auto w = items.find(id.get<std::string>());
            if (w == items.end() || !w->is_object()) continue;
            const std::string kind = str(*w, "kind");
            if (kind == "textarea") {
                rows.push_back({"text", str(*w, "shortName"), str(*w, "text")});
            } else if (kind == "button") {
                auto buttons = w->find("buttons");
                if (buttons == w->end() || !buttons->is_array()) continue;
                // One button widget can give several rows, one for each of its text buttons.
                // Buttons of another kind are passed over.
                for (const auto& b : *buttons)
                    if (b.is_object() && str(b, "kind") == "text") rows.push_back({"button", str(b, "text"), str(b, "url")});
            } else if (kind == "subreddit-rules") {
                rows.push_back({"subreddit-rules", str(*w, "shortName"), {}});
            }
        }
    }
    return rows;
}

namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool reddit_host(std::string host) {
    host = lower(host);
    if (auto colon = host.find(':'); colon != std::string::npos) host.resize(colon);
    const std::string base = "reddit.com";
    // A subdomain must end in a dot and the base name. For "old.reddit.com", 14 characters long,
    // the comparison starts at 14 - 10 - 1 = 3 and sees ".reddit.com"; "notreddit.com" yields
    // "treddit.com" and fails.
    return host == base ||
           (host.size() > base.size() && host.compare(host.size() - base.size() - 1, std::string::npos, "." + base) == 0);
}

std::vector<std::string> pieces(const std::string& path) {
    std::vector<std::string> out;
    std::string cur;
    // The added slash flushes the last piece. Empty pieces are dropped, so "/r//cpp/" gives "r"
    // and "cpp".
    for (char c : path + "/") {
        if (c == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

}  // namespace

WidgetLink classify_widget_link(const std::string& raw) {
    WidgetLink out;
    out.address = raw;
    std::string url = raw;
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.front()))) url.erase(url.begin());
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.back()))) url.pop_back();
    // Where the link lives: only a link inside Reddit may open the wiki.
    std::string rest;
    const std::string l = lower(url);
    // The "//" form must be tested before the single slash below, or a link naming another host
    // would be taken for a path inside Reddit.
    if (l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0 || l.rfind("//", 0) == 0) {
        rest = url.substr(url.find("//") + 2);
        const auto slash = rest.find_first_of("/?#");
        const std::string host = rest.substr(0, slash);
        if (!reddit_host(host)) return out;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    } else if (!url.empty() && url.front() == '/') {
        rest = url;
    } else {
        return out;
    }
    // The query and fragment are cut off first, so a "/wiki/" that appears only in them does not
    // count.
    const std::string path = rest.substr(0, rest.find_first_of("?#"));
    if (path.find("/wiki/") == std::string::npos) return out;
    const auto parts = pieces(path);
    if (parts.empty()) return out;
    out.kind = WidgetLink::Kind::Wiki;
    // A path such as "/wiki/faq" names no subreddit. The field then stays empty and
    // wiki_link_subreddit falls back to the listed one.
    if (parts.size() >= 2 && lower(parts[0]) == "r" && parts[1] != "wiki") out.subreddit = parts[1];
    out.page = parts.back();
    out.address.clear();
    return out;
}

std::string wiki_link_subreddit(const WidgetLink& link, const std::string& listed) {
    if (link.kind != WidgetLink::Kind::Wiki) return {};
    return link.subreddit.empty() ? listed : link.subreddit;
}

// -------------------------------------------------------------- rules

std::string rules_html(const std::string& rules_json) {
    const auto j = nlohmann::json::parse(rules_json);
    const auto& rules = j.at("rules");
    // Iterating a JSON object would walk its values without complaint, so the type is checked
    // first.
    if (!rules.is_array()) throw std::runtime_error("the rules are not a list");
    std::string html;
    for (const auto& r : rules) {
        const auto& name = r.at("short_name");
        if (!name.is_string()) throw std::runtime_error("a rule without a name");
        // Reddit leaves out the HTML of a rule whose description is empty
        // (or sends null): such a rule is shown by its name alone.
        std::string desc;
        if (auto d = r.find("description_html"); d != r.end()) {
            if (d->is_string()) desc = d->get<std::string>();
            else if (!d->is_null()) throw std::runtime_error("a rule's description is no text");
        }
        // The name is plain text and has to be escaped before it goes into the markup;
        // description_html already is markup.
        html += "<h2>  " + text::html_escape(name.get<std::string>()) + "</h2><br>";
        html += desc + "<br>";
    }
    return html;
}

// ----------------------------------------------------------- new post

SubredditChoices subscription_choices(reddit::Session& session) {
    SubredditChoices out;
    reddit::Listing mine = session.listing("/subreddits/mine/subscriber", {}, std::nullopt);
    // next() ends the walk by returning null. Items that are not subreddits are skipped.
    while (auto item = mine.next())
        if (auto sub = reddit::as<reddit::Subreddit>(item)) out.emplace_back(sub, sub->display_name);
    // Sorting ignores case, and names equal apart from case keep the order in which they arrived.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return lower(a.second) < lower(b.second); });
    return out;
}

bool contributors_only(const std::string& subreddit_type, std::optional<bool> user_is_contributor) {
    // An unknown contributor state gives false, so only a definite "no" on a subreddit that is not
    // public counts as closed.
    return subreddit_type != "public" && user_is_contributor.has_value() && !*user_is_contributor;
}

NewPostChoices new_post_choices(SubredditChoices subs, const std::string& name,
                                std::shared_ptr<const reddit::Subreddit> current) {
    NewPostChoices out;
    out.reddits = std::move(subs);
    long found = -1;
    for (std::size_t i = 0; i < out.reddits.size(); ++i)
        if (out.reddits[i].second == name) found = static_cast<long>(i);
    if (found >= 0) {
        out.which = found;
    } else if (current) {
        // Only a subreddit can take a post: the front page or a user's list
        // is never offered as a place to post in.
        out.reddits.emplace_back(current, name);
        // The current subreddit is appended after the sorted entries: with three subscriptions it
        // becomes index 3 and is the one preselected.
        out.which = static_cast<long>(out.reddits.size()) - 1;
    } else {
        // Without a match or a current subreddit the first entry is chosen; -1 tells the caller
        // that there is nothing to choose.
        out.which = out.reddits.empty() ? -1 : 0;
    }
    return out;
}

}  // namespace browse
