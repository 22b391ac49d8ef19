// The made-up world's subreddit wikis: pages with their revisions, public
// listing, permission level and allowed editors. Answers take Reddit's
// shapes as recorded (wikipagelisting, wikipage, a Listing of revisions,
// wikipagesettings, and {} for a write).
#include <algorithm>
#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

using J = nlohmann::ordered_json;

// Inline markdown: [text](address) links; everything else escaped.
std::string inline_html(const std::string& s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        // A "[" starts a link only when both "](" and a closing ")" follow; otherwise it is
        // written as plain text below. Label and address are escaped separately, so neither can
        // break out of its tag or attribute.
        if (s[i] == '[') {
            const std::size_t close = s.find("](", i);
            const std::size_t end = close == std::string::npos ? close : s.find(')', close);
            if (close != std::string::npos && end != std::string::npos) {
                out += "<a href=\"" + html_escape(s.substr(close + 2, end - close - 2)) + "\">" + html_escape(s.substr(i + 1, close - i - 1)) +
                       "</a>";
                i = end + 1;
                continue;
            }
        }
        out += html_escape(std::string(1, s[i]));
        ++i;
    }
    return out;
}

// The little markdown the made-up pages use: headings, lists, quotes and
// paragraphs, as Reddit wraps a wiki page's HTML.
std::string wiki_html(const std::string& md) {
    // Finished blocks gather in body, while para holds the lines of an open paragraph and in_list
    // says that a <ul> is open. The branches below never leave both open at once. For example,
    // "a", "b" and "* c" on three lines give one paragraph "a b" and then a list with one item.
    std::string body;
    std::string para;
    bool in_list = false;
    auto flush = [&] {
        if (!para.empty()) body += "<p>" + inline_html(para) + "</p>\n";
        para.clear();
        if (in_list) body += "</ul>\n";
        in_list = false;
    };
    std::size_t start = 0;
    while (start <= md.size()) {
        std::size_t nl = md.find('\n', start);
        if (nl == std::string::npos) nl = md.size();
        std::string line = md.substr(start, nl - start);
        // Text sent with CRLF line ends would otherwise never have an empty line, and its
        // paragraphs would run together.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = nl + 1;
        if (line.empty()) {
            flush();
        } else if (line.rfind("## ", 0) == 0) {
            flush();
            body += "<h2>" + inline_html(line.substr(3)) + "</h2>\n";
        } else if (line.rfind("# ", 0) == 0) {
            flush();
            body += "<h1>" + inline_html(line.substr(2)) + "</h1>\n";
        } else if (line.rfind("* ", 0) == 0 || line.rfind("- ", 0) == 0) {
            // Only the paragraph is closed here. Calling flush() would also close the list and put
            // each item in a <ul> of its own.
            if (!para.empty()) {
                body += "<p>" + inline_html(para) + "</p>\n";
                para.clear();
            }
            if (!in_list) body += "<ul>\n";
            in_list = true;
            body += "<li>" + inline_html(line.substr(2)) + "</li>\n";
        } else if (line.rfind("> ", 0) == 0) {
            flush();
            body += "<blockquote>\n<p>" + inline_html(line.substr(2)) + "</p>\n</blockquote>\n";
        } else {
            // A plain line ends an open list, but joins an open paragraph with a space, since a
            // single line break does not start a new one.
            if (in_list) flush();
            para += para.empty() ? line : " " + line;
        }
        if (nl == md.size()) break;
    }
    // The text may end inside a paragraph or list, which no later line would close.
    flush();
    return "<!-- SC_OFF --><div class=\"md wiki\">" + body + "</div><!-- SC_ON -->";
}

// Reddit's page names: letters, digits, "_", "-" and "/" between pieces.
bool valid_name(const std::string& name) {
    // "config/sidebar" passes, while "/faq", "faq/" and "a//b" fail because one of their pieces
    // would be empty.
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (name.find("//") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/';
    });
}

// The id is built from the lower-case name, so the same user has the same id in every answer,
// whatever the case of the name given.
J redditor(const std::string& name) {
    return J{{"kind", "t2"}, {"data", {{"name", name}, {"is_friend", false}, {"is_mod", false}, {"id", "w" + lower(name)}}}};
}

const World::WikiAnswer kNoPage{404, R"({"reason": "PAGE_NOT_FOUND", "message": "Not Found"})"};
const World::WikiAnswer kBadName{400, R"({"reason": "INVALID_PAGE_NAME", "message": "Bad Request"})"};
// Only wiki_edit gives this one. The calls kept for moderators answer with kForbidden, whose body
// has no reason.
const World::WikiAnswer kMayNotRevise{403, R"({"reason": "MAY_NOT_REVISE", "message": "Forbidden"})"};
const World::WikiAnswer kForbidden{403, R"({"message": "Forbidden", "error": 403})"};
const World::WikiAnswer kDone{200, "{}"};

}  // namespace

// Fills the wikis on first use. The public wiki calls run this under the lock before they look at
// wiki_, and the flag keeps a later call from adding the pages again over the edits made since.
void World::wiki_init() {
    if (wiki_ready_) return;
    wiki_ready_ = true;
    const std::string me = options_.username;
    const double day = 86400;
    // The reference is into the subreddit's own container, so each page is finished before the
    // next one is added to the same wiki. Names are given in lower case because wiki_find()
    // compares them with a lower-case name.
    auto page = [&](const std::string& sub, const std::string& name) -> WikiPageState& {
        auto& pages = wiki_[lower(sub)];
        pages.push_back(WikiPageState{name, {}, true, 0, {}});
        return pages.back();
    };

    // The user's own subreddit: a full wiki with a history.
    WikiPageState& index = page("quelmo4reddit", "index");
    wiki_add_revision(index, "# Welcome\n\nThe wiki of Quelmo For Reddit.", std::nullopt, std::string("night_owl_reader"),
                      t0_ - 300 * day);
    // No author stands for a deleted account: wiki_page() then gives a null revision_by, and
    // wiki_revisions() leaves the author out.
    wiki_add_revision(index, "# Welcome\n\nThe wiki of Quelmo For Reddit. Deleted account's words.", std::string("Typo"),
                      std::nullopt, t0_ - 200 * day);
    wiki_add_revision(index,
                      "# Welcome to the Quelmo wiki\n\n"
                      "Start with the [frequently asked questions](/r/quelmo4reddit/wiki/faq) and the "
                      "[rules](/r/quelmo4reddit/wiki/rules).\n\n"
                      "## Getting started\n\n"
                      "* Sign in with your Reddit account\n"
                      "* Open your subscriptions from the home list\n\n"
                      "> Every screen reads well with a screen reader.\n\n"
                      "## Keys\n\n"
                      "Press F1 on any screen to hear its help.",
                      std::string("Added the keys"), me, t0_ - 10 * day);
    WikiPageState& faq = page("quelmo4reddit", "faq");
    wiki_add_revision(faq, "# Questions\n\n## Is it free?\n\nYes.", std::nullopt, me, t0_ - 100 * day);
    faq.editors = {"friendly_fern"};
    WikiPageState& rules = page("quelmo4reddit", "rules");
    wiki_add_revision(rules, "# Rules\n\n* Be kind\n* Stay on topic", std::nullopt, me, t0_ - 90 * day);
    rules.listed = false;
    wiki_add_revision(page("quelmo4reddit", "config/sidebar"), "A client for every reader.", std::nullopt, me,
                      t0_ - 80 * day);

    // Other wikis: one that moderators keep, one without an index page,
    // and subreddits whose wiki is no more than its front page.
    wiki_add_revision(page("python", "index"),
                      "# The Python wiki\n\nSee the [FAQ](/r/python/wiki/faq).\n\n* Learning\n* Libraries",
                      std::nullopt, std::string("friendly_fern"), t0_ - 50 * day);
    wiki_add_revision(page("python", "faq"), "# FAQ\n\nAsk away.", std::nullopt, std::string("friendly_fern"),
                      t0_ - 40 * day);
    // With only this page, asking for "index" here is answered with PAGE_NOT_FOUND although the
    // wiki exists.
    wiki_add_revision(page("gaming", "guide"), "# Guide\n\nPlay nice.", std::nullopt, std::string("night_owl_reader"),
                      t0_ - 30 * day);
    for (const char* s : {"AskReddit", "worldnews", "blind"})
        wiki_add_revision(page(s, "index"), std::string("# r/") + s + "\n\nThe front page of this wiki.", std::nullopt,
                          std::string("night_owl_reader"), t0_ - 20 * day);
}

// Adds to the end, so the last revision is the current one; callers must add in order of time, as
// nothing sorts them later.
World::WikiRevision& World::wiki_add_revision(WikiPageState& p, const std::string& content,
                                              std::optional<std::string> reason, std::optional<std::string> author,
                                              double time) {
    char id[64];
    // The counter makes each id differ: it is added to the first group and its low 16 bits form
    // the second, so counter 1 gives an id that starts "73994741-0001-". The text has 36
    // characters and fits the buffer.
    std::snprintf(id, sizeof id, "%08x-%04x-11e6-9831-127a043f2fb8", 0x73994740u + static_cast<unsigned>(wiki_next_revision_),
                  static_cast<unsigned>(wiki_next_revision_ & 0xffff));
    ++wiki_next_revision_;
    p.revisions.push_back(WikiRevision{id, content, std::move(reason), std::move(author), time});
    return p.revisions.back();
}

// Null means either no wiki or no such page, and callers give the same answer for both. The
// subreddit and page may come in any case. Use the pointer before adding a page to the same wiki,
// which may move its pages.
World::WikiPageState* World::wiki_find(const std::string& sub, const std::string& page) {
    auto it = wiki_.find(lower(sub));
    if (it == wiki_.end()) return nullptr;
    for (WikiPageState& p : it->second)
        if (p.name == lower(page)) return &p;
    return nullptr;
}

namespace {
// The user moderates this one subreddit. The settings, editor and revert calls depend on it, and
// so does making a new page.
bool moderates(const std::string& sub) { return lower(sub) == "quelmo4reddit"; }
}  // namespace

World::WikiAnswer World::wiki_pages(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    if (!find_sub(sub)) return {404, R"({"message": "Not Found", "error": 404})"};
    // A known subreddit without a wiki gets an empty list and status 200; only an unknown
    // subreddit is a 404.
    J names = J::array();
    auto it = wiki_.find(lower(sub));
    if (it != wiki_.end()) {
        // Pages are kept in the order they were made, so the names are sorted in a copy.
        std::vector<std::string> sorted;
        for (const WikiPageState& p : it->second) sorted.push_back(p.name);
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& n : sorted) names.push_back(n);
    }
    return {200, J{{"kind", "wikipagelisting"}, {"data", names}}.dump()};
}

World::WikiAnswer World::wiki_page(const std::string& sub, const std::string& page, const std::string& rev) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    // The name is checked before the lookup, so a malformed one gives 400 even where the subreddit
    // has no wiki. A well-formed name that is not found gives 404.
    if (!valid_name(lower(page))) return kBadName;
    WikiPageState* p = wiki_find(sub, page);
    if (!p || p->revisions.empty()) return kNoPage;
    // Without a rev the newest revision is shown. With one, r is cleared first, so that an unknown
    // id is reported instead of quietly showing the newest text.
    const WikiRevision* r = &p->revisions.back();
    if (!rev.empty()) {
        r = nullptr;
        for (const WikiRevision& x : p->revisions)
            if (x.id == rev) r = &x;
        if (!r) return {404, R"({"reason": "INVALID_REVISION", "message": "Not Found"})"};
    }
    J d;
    d["content_md"] = r->content;
    d["may_revise"] = moderates(sub);
    d["reason"] = r->reason ? J(*r->reason) : J(nullptr);
    d["revision_date"] = r->time;
    d["revision_by"] = r->author ? redditor(*r->author) : J(nullptr);
    d["revision_id"] = r->id;
    d["content_html"] = wiki_html(r->content);
    return {200, J{{"kind", "wikipage"}, {"data", d}}.dump()};
}

World::WikiAnswer World::wiki_edit(const std::string& sub, const std::string& page, const std::string& content,
                                   const std::string& reason) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    if (!find_sub(sub)) return {404, R"({"message": "Not Found", "error": 404})"};
    const std::string name = lower(page);
    if (!valid_name(name)) return kBadName;
    WikiPageState* p = wiki_find(sub, name);
    // False when the page does not exist, so an allowed editor can change a page but not make one;
    // a missing page gets past the next check only for a moderator.
    const bool editor =
        p && std::any_of(p->editors.begin(), p->editors.end(), [&](const std::string& e) { return lower(e) == lower(options_.username); });
    if (!moderates(sub) && !editor) return kMayNotRevise;
    // The first edit makes the page. The name is stored in lower case, or wiki_find() would never
    // find it again.
    if (!p) {
        wiki_[lower(sub)].push_back(WikiPageState{name, {}, true, 0, {}});
        p = &wiki_[lower(sub)].back();
    }
    // An empty reason is stored as none, so that readers get null rather than an empty string.
    wiki_add_revision(*p, content, reason.empty() ? std::nullopt : std::optional<std::string>(reason), options_.username,
                      now());
    return kDone;
}

World::WikiAnswer World::wiki_revisions(const std::string& sub, const std::string& page, const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    WikiPageState* p = wiki_find(sub, page);
    if (!p) return kNoPage;
    // Revisions are stored oldest first and listed newest first. The vector is given its full size
    // before the copy because transform writes over existing elements.
    std::vector<const WikiRevision*> newest(p->revisions.size());
    std::transform(p->revisions.rbegin(), p->revisions.rend(), newest.begin(), [](const WikiRevision& r) { return &r; });
    std::size_t begin = 0;
    if (!q.after.empty()) {
        // An after that matches no revision leaves begin at the end and gives an empty page.
        begin = newest.size();
        for (std::size_t i = 0; i < newest.size(); ++i)
            if ("WikiRevision_" + newest[i]->id == q.after) begin = i + 1;
    }
    const std::size_t end = std::min(newest.size(), begin + static_cast<std::size_t>(std::clamp(q.limit, 1, 100)));
    J children = J::array();
    for (std::size_t i = begin; i < end; ++i) {
        const WikiRevision& r = *newest[i];
        J c;
        c["timestamp"] = r.time;
        c["reason"] = r.reason ? J(*r.reason) : J(nullptr);
        // The key is left out when there is no author, unlike reason, which is present as null.
        if (r.author) c["author"] = redditor(*r.author);
        c["page"] = p->name;
        c["revision_hidden"] = false;
        c["id"] = r.id;
        children.push_back(c);
    }
    J data;
    data["modhash"] = "";
    data["children"] = children;
    // With three revisions and a limit of 2, the first page ends with after naming the second
    // newest; the next page starts at index 2, holds the oldest and has a null after. The limit is
    // at least 1, so end is above 0 whenever more revisions remain.
    data["after"] = end < newest.size() ? J("WikiRevision_" + newest[end - 1]->id) : J(nullptr);
    data["before"] = nullptr;
    return {200, J{{"kind", "Listing"}, {"data", data}}.dump()};
}

World::WikiAnswer World::wiki_revert(const std::string& sub, const std::string& page, const std::string& rev) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    // This comes before the lookup, so elsewhere the answer is 403 whether or not the page exists.
    if (!moderates(sub)) return kForbidden;
    WikiPageState* p = wiki_find(sub, page);
    if (!p) return kNoPage;
    for (const WikiRevision& r : p->revisions) {
        if (r.id != rev) continue;
        // The text is copied because adding a revision can move the stored ones and leave r
        // dangling. Returning at once also keeps the loop from going on over the changed
        // container. The old revision stays, and its text becomes the newest.
        const std::string content = r.content;
        wiki_add_revision(*p, content, std::nullopt, options_.username, now());
        return kDone;
    }
    return {404, R"({"reason": "INVALID_REVISION", "message": "Not Found"})"};
}

World::WikiAnswer World::wiki_settings(const std::string& sub, const std::string& page) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    if (!moderates(sub)) return kForbidden;
    WikiPageState* p = wiki_find(sub, page);
    if (!p) return kNoPage;
    J editors = J::array();
    for (const std::string& e : p->editors) editors.push_back(redditor(e));
    return {200, J{{"kind", "wikipagesettings"},
                   {"data", {{"permlevel", p->permlevel}, {"editors", editors}, {"listed", p->listed}}}}
                     .dump()};
}

World::WikiAnswer World::wiki_update_settings(const std::string& sub, const std::string& page, bool listed,
                                              int permlevel) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    if (!moderates(sub)) return kForbidden;
    WikiPageState* p = wiki_find(sub, page);
    if (!p) return kNoPage;
    p->listed = listed;
    p->permlevel = permlevel;
    // Answers with the settings as now stored. The inner call takes mu_ again, which works because
    // the mutex is recursive.
    return wiki_settings(sub, page);
}

World::WikiAnswer World::wiki_editor(const std::string& sub, const std::string& page, const std::string& user,
                                     bool add) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    wiki_init();
    if (!moderates(sub)) return kForbidden;
    WikiPageState* p = wiki_find(sub, page);
    if (!p) return kNoPage;
    // Names are compared without regard to case, so adding "Bob" after "bob" changes nothing and
    // either spelling removes the entry.
    auto same = [&](const std::string& e) { return lower(e) == lower(user); };
    if (add) {
        // An unknown user is reported inside the JSON with status 200, so a client must read the
        // body to see the failure. This is checked only when adding; removing someone who is not
        // an editor simply succeeds.
        if (!people_known(user))
            return {200, R"({"json": {"errors": [["USER_DOESNT_EXIST", "that user doesn't exist", "username"]]}})"};
        if (std::none_of(p->editors.begin(), p->editors.end(), same)) p->editors.push_back(user);
    } else {
        p->editors.erase(std::remove_if(p->editors.begin(), p->editors.end(), same), p->editors.end());
    }
    return kDone;
}

}  // namespace fake_reddit
