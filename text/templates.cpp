/*
 * Builds the spoken or shown lines for posts, comments and messages, and the data for sort
 * choices, awards and profiles. A line starts from a TemplateSettings snapshot: template_for picks
 * the subreddit's template or the global one, and fill puts the item's values in place of the %
 * names. Callers may pass a snapshot or let current_template_settings take one, from the installed
 * source or else from the program's globals. The source sits behind its own mutex, the global
 * templates behind core::formats_lock.
 */
#include "text/templates.h"
#include "text/escape.h"

#include "core/wxg.h"
#include "reddit/objects.h"
#include "text/dates.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace text {

namespace {

// Guards g_source only. The source is called on a copy, outside this lock.
std::mutex g_source_mutex;
std::function<TemplateSettings()> g_source;

// The value is a function so that it is worked out only when the template names it; a post line
// without %postdate formats no date.
struct Placeholder {
    std::string_view name;
    std::function<std::string()> value;
};

// Fills the template in one pass: at each '%' the longest placeholder that
// stands there is replaced by its value, and the values are never scanned
// again. "%distinguished1" therefore wins over "%distinguished".
std::string fill(std::string_view templ, const std::vector<Placeholder>& ph) {
    std::string out;
    out.reserve(templ.size() + 64);
    std::size_t i = 0;
    while (i < templ.size()) {
        if (templ[i] != '%') {
            std::size_t next = templ.find('%', i);
            if (next == std::string_view::npos) next = templ.size();
            out.append(templ, i, next - i);
            i = next;
            continue;
        }
        const Placeholder* best = nullptr;
        // Every entry is compared and the longest kept, so the order of the placeholder list does
        // not affect the result.
        for (const auto& p : ph)
            if (templ.compare(i, p.name.size(), p.name) == 0 && (!best || p.name.size() > best->name.size()))
                best = &p;
        if (best) {
            out += best->value();
            i += best->name.size();
        } else {
            // A '%' that begins no known name is ordinary text: with a score of 12, "5% %votes"
            // becomes "5% 12".
            out += '%';
            ++i;
        }
    }
    return out;
}

// The first character (code point) of a text.
std::string first_char(const std::string& s) {
    if (s.empty()) return {};
    // The top bits of the first UTF-8 byte give the length: 0xC3 shifted right by 5 is 6, so two
    // bytes. A byte that starts no character counts as one, and substr stops at the end of a text
    // cut short.
    unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return s.substr(0, n);
}

// Only spaces at the two ends are removed; tabs, line breaks and inner runs of spaces stay. A text
// of nothing but spaces becomes empty.
std::string trim_blanks(std::string s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Falls back to the global template when there is no lookup, when it gives nullopt or when it
// throws. An override that is set but empty still counts, and gives an empty line.
std::string template_for(const TemplateSettings& s, const std::string& subreddit, std::string_view key,
                         const std::string& global) {
    if (s.format_option) {
        try {
            if (auto v = s.format_option(subreddit, key)) return *v;
        } catch (...) {
            // The per-subreddit lookup never fails the line; the global
            // template serves.
        }
    }
    return global;
}


// Folds the three forms of "nobody" (no value, an empty name and the "[deleted]" marker) into
// nullopt, so format_author has one case to test.
std::optional<std::string> non_deleted(std::optional<std::string> v) {
    if (!v || v->empty() || *v == "[deleted]") return std::nullopt;
    return v;
}

}  // namespace

void install_template_settings(std::function<TemplateSettings()> source) {
    std::lock_guard lock(g_source_mutex);
    g_source = std::move(source);
}

TemplateSettings program_template_settings() {
    using Options = std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>, std::less<>>;
    // Shared, because copies of the settings copy the lambda below: they all point at this one
    // map, which is not changed once the lambda exists. std::less<> allows a lookup by string_view
    // without building a string.
    auto options = std::make_shared<Options>();
    TemplateSettings s;
    {
        // One copy of all three fields, so a line built on the scheduler's
        // thread sees the templates either before or after a change, whole.
        std::lock_guard lock(core::formats_lock);
        s.postformat = core::g.postformat;
        s.comment_format = core::g.comment_format;
        for (const auto& [name, f] : core::g.redditdict)
            if (f.pf || f.cf) options->emplace(name, std::make_pair(f.pf, f.cf));
    }
    // With no overrides format_option stays empty, and template_for goes straight to the global
    // template.
    if (!options->empty()) {
        s.format_option = [options](std::string_view subreddit, std::string_view key) -> std::optional<std::string> {
            // The name is compared exactly, letter case included.
            auto it = options->find(subreddit);
            // An unknown subreddit gives nullopt, as does a known one that overrides only the
            // other template; a subreddit with just "cf" set keeps the global post template.
            if (it == options->end()) return std::nullopt;
            if (key == "pf") return it->second.first;
            if (key == "cf") return it->second.second;
            return std::nullopt;
        };
    }
    return s;
}

TemplateSettings current_template_settings() {
    std::function<TemplateSettings()> source;
    {
        std::lock_guard lock(g_source_mutex);
        // Copied under the lock and called after its release. The mutex is not recursive, so a
        // source that itself called install_template_settings would otherwise deadlock.
        source = g_source;
    }
    return source ? source() : program_template_settings();
}

// Picks the person to name: the author by default, the "mod" field with mod, the recipient with
// too; mod wins when both are set. Typed members are used where the class has them, the item's
// JSON otherwise. Without a usable name, posts and comments give "Deleted.", and other kinds try
// their subreddit first.
std::string format_author(const reddit::Thing& a, bool mod, bool too) {
    using reddit::Kind;
    // A redditor is itself the person, so both flags are ignored. The static_cast relies on kind
    // matching the object's real class.
    if (a.kind == Kind::Redditor) {
        const auto& r = static_cast<const reddit::Redditor&>(a);
        return r.name.empty() ? "Deleted." : r.name;
    }
    std::optional<std::string> person;
    if (!mod && !too) {
        if (auto* p = dynamic_cast<const reddit::Submission*>(&a)) person = p->author;
        else if (auto* c = dynamic_cast<const reddit::Comment*>(&a)) person = c->author;
        else if (auto* m = dynamic_cast<const reddit::Message*>(&a)) person = m->author;
        else person = a.json_string("author");
    } else if (mod) {
        person = a.json_string("mod");
    } else {
        if (auto* c = dynamic_cast<const reddit::Comment*>(&a)) person = c->dest;
        else if (auto* m = dynamic_cast<const reddit::Message*>(&a)) person = m->dest;
        else person = a.json_string("dest");
    }
    if (auto name = non_deleted(std::move(person))) return *name;
    if (a.kind == Kind::Submission || a.kind == Kind::Comment) return "Deleted.";
    // Another kind of item without a person, such as a message sent by a
    // subreddit: the subreddit speaks.
    std::optional<std::string> sub;
    if (auto* m = dynamic_cast<const reddit::Message*>(&a)) sub = m->subreddit;
    else sub = a.json_string("subreddit");
    if (sub && !sub->empty()) return *sub;
    return "Deleted.";
}

std::string format_comment(const reddit::Comment& c, const TemplateSettings& s) {
    std::string templ = template_for(s, c.subreddit, "cf", s.comment_format);
    // The lambdas hold references to c and are run inside fill, before this function returns, so
    // none outlives the comment. The flair is left out when the author is gone, and %numreplies
    // counts the entries directly in replies, not those nested deeper.
    return fill(templ, {
        {"%aflair", [&] { return c.has_author() ? c.author_flair_text : std::string(); }},
        {"%author", [&] { return format_author(c); }},
        {"%numreplies", [&] { return std::to_string(c.replies.size()); }},
        {"%comment", [&] { return c.body; }},
        {"%votes", [&] { return std::to_string(c.score); }},
        {"%distinguished1", [&] { return first_char(c.distinguished); }},
        {"%distinguished", [&] { return c.distinguished; }},
    });
}

std::string format_comment(const reddit::Comment& comment) {
    return format_comment(comment, current_template_settings());
}

// Comments take the comment template and return at once, so neither the subreddit prefix nor the
// trimming applies to them. Anything that is neither a comment nor a post throws.
std::string post_name(const reddit::Thing& item, std::string_view rn, const TemplateSettings& s) {
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return format_comment(*c, s);
    auto* p = dynamic_cast<const reddit::Submission*>(&item);
    if (!p) throw std::invalid_argument("post_name: the item is neither a post nor a comment");
    std::string templ = template_for(s, p->subreddit, "pf", s.postformat);
    std::string line = fill(templ, {
        {"%status", [&] { return std::string(p->locked ? "Locked" : p->stickied ? "Sticky" : ""); }},
        {"%flair", [&] { return p->link_flair_text; }},
        {"%distinguished1", [&] { return first_char(p->distinguished); }},
        {"%distinguished", [&] { return p->distinguished; }},
        {"%author", [&] { return format_author(*p); }},
        {"%aflair", [&] { return p->has_author() ? p->author_flair_text : std::string(); }},
        {"%title", [&] { return p->title; }},
        {"%postdate", [&] { return nice_date(p->created_utc); }},
        {"%numcomments", [&] { return std::to_string(p->num_comments); }},
        {"%votes", [&] { return std::to_string(p->score); }},
    });
    // Only whether rn is empty matters; the name spoken comes from the post itself.
    if (!rn.empty()) line = p->subreddit + ", " + line;
    // Placeholders at the ends may be empty: "%status %title" for a plain post titled Hi gives "
    // Hi", which is trimmed to "Hi".
    return trim_blanks(std::move(line));
}

std::string post_name(const reddit::Thing& post, std::string_view rn) {
    return post_name(post, rn, current_template_settings());
}

// Rewrites the subject in place, and only on an exact match. The new text no longer equals either
// phrase, so a second call on the same item changes nothing.
void message_format(reddit::Thing& x) {
    std::string* subject = nullptr;
    std::string_view title;
    if (auto* m = dynamic_cast<reddit::Message*>(&x)) {
        subject = &m->subject;
        title = m->link_title;
    } else if (auto* c = dynamic_cast<reddit::Comment*>(&x)) {
        subject = &c->subject;
        title = c->link_title;
    }
    if (!subject) return;
    if (*subject == "post reply") *subject = "post reply to " + std::string(title);
    else if (*subject == "comment reply") *subject = "comment reply to " + std::string(title);
}

namespace {

// One sort choice: the text offered to the user, then the listing method and time span it stands
// for.
struct Choice {
    const char* text;
    const char* method;
    const char* time;  // nullptr: none
};

// The order here is the order sort_choice_texts returns. Texts must stay unique, since
// convert_choice takes the first row that matches.
const Choice kChoices[] = {
    {"new", "new", nullptr},
    {"hot", "hot", nullptr},
    {"rising", "rising", nullptr},
    {"All time top", "top", nullptr},
    {"top hourly", "top", "hour"},
    {"top daily", "top", "day"},
    {"top weekly", "top", "week"},
    {"top monthly", "top", "month"},
    {"top yearly", "top", "year"},
    {"All time controversial", "controversial", nullptr},
    {"controversial hourly", "controversial", "hour"},
    {"controversial daily", "controversial", "day"},
    {"controversial weekly", "controversial", "week"},
    {"controversial monthly", "controversial", "month"},
    {"controversial yearly", "controversial", "year"},
};

}  // namespace

// The text must match a row exactly, letter case included: "top daily" gives "top" with "day",
// while "All time top" gives "top" with no time.
SortPair convert_choice(std::string_view text) {
    for (const auto& c : kChoices)
        if (text == c.text)
            return {c.method, c.time ? std::optional<std::string>(c.time) : std::nullopt};
    throw std::invalid_argument("convert_choice: not a sort choice: " + std::string(text));
}

const std::vector<std::string>& sort_choice_texts() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. C++ makes this initialization safe across threads.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (const auto& c : kChoices) v.emplace_back(c.text);
        return v;
    }();
    return texts;
}

// Each table row holds the award's name, then its id. With the row {"Gold", "a"}, the input {"a":
// 2, "b": 1} gives "Awarded: 2 Gold.", because ids without a row are left out. Names are escaped,
// so the line can be placed in HTML.
std::string awards_line(std::string_view gildings_json, const std::vector<std::vector<std::string>>& table) {
    if (gildings_json.empty()) return {};
    // The service's order of the awards is kept.
    auto g = nlohmann::ordered_json::parse(gildings_json, nullptr, false);
    if (!g.is_object()) return {};
    std::string list;
    for (const auto& [id, count] : g.items()) {
        if (!count.is_number_integer()) continue;
        for (const auto& row : table) {
            if (row.size() >= 2 && row[1] == id) {
                if (!list.empty()) list += ", ";
                list += std::to_string(count.get<long long>()) + " " + html_escape(row[0]);
                break;
            }
        }
    }
    return list.empty() ? std::string() : "Awarded: " + list + ".";
}

// Combines the typed members with fields found only in the redditor's JSON. An optional number or
// flag the JSON lacks leaves the ProfileData member at its initial value.
ProfileData profile_data(const reddit::Redditor& r) {
    ProfileData p;
    p.name = r.name;
    p.title = r.profile_title;
    p.public_description = r.public_description;
    auto sub = nlohmann::json::parse(r.json_field("subreddit"), nullptr, false);
    if (sub.is_object() && sub.contains("public_description_html") && sub["public_description_html"].is_string())
        p.public_description_html = sub["public_description_html"].get<std::string>();
    else
        // The answer carries the description as text only: it must not
        // become markup.
        p.public_description_html = html_escape(r.public_description);
    // The JSON "created" value comes first; created_utc serves when it is absent.
    p.created = r.json_number("created").value_or(r.created_utc);
    if (auto v = r.json_int("coins")) p.coins = *v;
    p.total_karma = r.total_karma;
    p.comment_karma = r.comment_karma;
    p.link_karma = r.link_karma;
    if (auto v = r.json_int("num_friends")) p.num_friends = *v;
    p.has_verified_email = r.has_verified_email;
    p.is_employee = r.is_employee;
    p.is_friend = r.is_friend;
    p.is_mod = r.is_mod;
    p.is_gold = r.is_gold;
    if (auto v = r.json_bool("over_18")) p.over_18 = *v;
    return p;
}

}  // namespace text
