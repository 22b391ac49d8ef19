// The made-up world's subreddit search in the query syntax Reddit calls
// "lucene": enough of it that a search by author, title, body or flair, with
// the NSFW and text-post filters, finds the posts Reddit would. The answer is
// a listing of posts, the shape of every other listing of posts.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// The space added at the end closes the last word, so nothing is left in cur when the loop ends.
// Runs of whitespace give no empty words: "Big  Cat" gives "big" and "cat".
std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : lower(s) + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// Each word may stand anywhere in the text, in any order and inside a longer word: "cat" is found
// in "concatenate". With no words to look for, the answer is true.
bool has_words(const std::string& hay, const std::string& words) {
    const std::string h = lower(hay);
    for (const std::string& w : words_of(words))
        if (h.find(w) == std::string::npos) return false;
    return true;
}

// The separator must be in upper case with its spaces. A query without it is one part, and an
// empty query is one empty part, which meets() finds true for every post.
std::vector<std::string> parts_of(const std::string& query) {
    std::vector<std::string> out;
    const std::string sep = " AND ";
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = query.find(sep, from);
        out.push_back(query.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + sep.size();
    }
    return out;
}

std::string unquoted(std::string v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

// Whether a post meets one part of the query.
bool meets(const Post& p, const std::string& part) {
    // Only the first colon splits, so "title:a:b" looks for "a:b" in the title. An unknown field
    // falls through to the last return, which looks for the whole part, prefix included.
    const auto colon = part.find(':');
    const std::string field = colon == std::string::npos ? std::string() : part.substr(0, colon);
    const std::string value = colon == std::string::npos ? part : part.substr(colon + 1);
    if (field == "author") return lower(p.author) == lower(value);
    if (field == "title") return has_words(p.title, value);
    if (field == "selftext") return has_words(p.selftext, value);
    if (field == "flair") return !p.flair.empty() && lower(p.flair) == lower(unquoted(value));
    // Any value but "yes" counts as no, here and for self, where an empty url marks a text post.
    if (field == "nsfw") return p.over_18 == (lower(value) == "yes");
    if (field == "self") return p.url.empty() == (lower(value) == "yes");
    return has_words(p.title + " " + p.selftext, part);
}

}  // namespace

std::string World::search_posts(const std::string& sub, const std::string& query, const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    const std::vector<std::string> parts = parts_of(query);
    // These point into posts_, so the lock is held until the JSON is built.
    std::vector<const Post*> found;
    for (const Post& p : posts_) {
        if (lower(sub) != "all" && lower(p.subreddit) != lower(sub)) continue;
        if (std::all_of(parts.begin(), parts.end(), [&](const std::string& part) { return meets(p, part); }))
            found.push_back(&p);
    }
    ListingQuery order = q;
    if (order.sort.empty()) order.sort = "relevance";
    const std::vector<const Post*> ordered = order_posts(found, order, false);

    std::size_t begin = 0;
    if (!q.after.empty()) {
        // An after that names no found post leaves begin at the end, which gives an empty page
        // rather than the first one.
        begin = ordered.size();
        for (std::size_t i = 0; i < ordered.size(); ++i)
            if ("t3_" + ordered[i]->id == q.after) begin = i + 1;
    }
    const std::size_t limit = static_cast<std::size_t>(std::clamp(q.limit, 1, 100));
    const std::size_t end = std::min(ordered.size(), begin + limit);
    J children = J::array();
    for (std::size_t i = begin; i < end; ++i) children.push_back(post_json(*ordered[i]));
    // With five posts, a limit of 2 and after naming the second, begin is 2 and end is 4: the new
    // after names the fourth post and before the third.
    const std::string after = end < ordered.size() && end > begin ? "t3_" + ordered[end - 1]->id : std::string();
    const std::string before = begin > 0 && end > begin ? "t3_" + ordered[begin]->id : std::string();
    return listing(std::move(children), after, before).dump();
}

}  // namespace fake_reddit
