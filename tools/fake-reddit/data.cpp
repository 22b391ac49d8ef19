/*
 * Builds a small imaginary Reddit in memory from a seed and answers requests about it with JSON
 * shaped like Reddit's. The constructor fills the subreddits, posts, comment trees, inbox and live
 * threads; later, catch_up adds the items whose time has come, called under the recursive mutex by
 * listings, search, inbox and others. Reading methods collect pointers into the stored lists,
 * order them, and let page cut out one page as JSON. Posts and comments are found by position
 * through post_index_ and comment_index_, so they are appended or blanked, not erased or moved.
 * Votes, saves and hides are kept apart, keyed by fullname, and merged in when JSON is made.
 */
#include "tools/fake-reddit/data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace fake_reddit {

using J = nlohmann::ordered_json;

namespace {

// 36^4 is 1,679,616 and 36^5 is 60,466,176, so ids counted up from 30,000,000 keep five digits for
// some 30 million posts. Because the three bases give ids of different lengths, a bare post,
// comment or message id does not equal one of another kind; inbox and mark_read rely on this when
// they match ids without the prefix.
constexpr std::uint64_t kPostBase = 30'000'000;       // post ids: 5 base-36 digits
constexpr std::uint64_t kCommentBase = 1'000'000'000;  // comment ids: 6 digits
constexpr std::uint64_t kMessageBase = 2'500'000'000;  // message ids: 7 digits
constexpr int kDay = 86400;

// Deterministic random numbers: the same seed gives the same content on every
// machine (the standard distributions are not portable, so only raw draws).
struct Rng {
    std::uint64_t state;
    // The 64-bit sum seed + 1 cannot wrap to zero for a 32-bit seed, and the multiplier is odd, so
    // different seeds start from different states.
    explicit Rng(unsigned seed) : state(0x9e3779b97f4a7c15ULL * (seed + 1ULL)) {}
    // Each call moves the state on by one fixed step and scrambles a copy of it. Adding or
    // removing a draw therefore changes what all later draws from the same Rng return, which is
    // why independent choices below get an Rng of their own.
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    unsigned g() { return static_cast<unsigned>(next() >> 32); }
    // Gives 0 to n - 1 by remainder. A limit of 0 returns 0 instead of dividing by zero, but still
    // means "no valid index" to the caller.
    unsigned below(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(next() % n); }
    // below(100) gives 0 to 99, so chance(20) is true for the 20 values 0 to 19, chance(0) is
    // false and chance(100) is true.
    bool chance(unsigned percent) { return below(100) < percent; }
    // The vector must not be empty: below(0) returns 0, and v[0] would then read past the end. The
    // result refers into the vector and lives as long as it does.
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[below(static_cast<unsigned>(v.size()))]; }
};

// Derives a new seed from a seed and a small number that names its use, for example mix(seed, 1)
// for a title and mix(seed, 2) for a body. The first argument goes into the upper 32 bits, so
// mix(1, 2) and mix(2, 1) start from different values. Two uses under one seed need different
// numbers, or they draw the same sequence.
unsigned mix(unsigned a, unsigned b) {
    std::uint64_t x = (static_cast<std::uint64_t>(a) << 32) ^ b;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<unsigned>(x);
}

// 32-bit FNV-1a. Unsigned arithmetic wraps at 2^32 by design. The value feeds user ids, upvote
// ratios, karma and comment seeds, so a change here alters all of them.
unsigned hash_text(const std::string& s) {
    unsigned h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// The order matters: the constructor addresses the first three as receivers of sent messages, and
// catch_up walks the list by tick number. user_about knows only these names, the friends and the
// user, so an author added elsewhere needs an entry here to have a profile.
const std::vector<std::string> kAuthors = {
    "maple_keys",     "quiet_harbor",  "braille_bee",  "tactile_tom",   "orca_narrates", "spoken_word_sam",
    "linen_fox",      "retro_reader",  "cobalt_crane", "pixel_pilgrim", "gentle_gale",   "northern_lark",
    "ember_and_oak",  "tea_for_two",   "lost_in_docs", "midnight_mesa", "sonic_sparrow", "patient_parser",
    "amber_archive",  "velvet_vector", "drizzle_dan",  "kettle_corn",   "wandering_wren", "moss_and_stone"};

// Lowercase ASCII letters only. make_body puts these words into links and bold text without
// escaping them, and capitalize changes only a to z, so a word with markup characters or an accent
// would need changes there.
const std::vector<std::string> kWords = {
    "screen",  "reader",   "keyboard", "shortcut", "list",     "thread",   "reply",    "window",  "sound",
    "voice",   "update",   "release",  "feature",  "question", "answer",   "community", "morning", "evening",
    "library", "garden",   "river",    "mountain", "coffee",   "music",    "weekend",  "project", "idea",
    "problem", "solution", "version",  "setting",  "option",   "menu",     "button",   "focus",   "cursor",
    "page",    "story",    "friend",   "neighbour", "city",    "train",    "kitchen",  "recipe",  "journey"};

const std::vector<std::string> kAdjectives = {"quick",  "gentle", "surprising", "useful", "strange", "simple",
                                              "careful", "bright", "quiet",      "honest", "curious", "tiny"};

// Changes the first character only, and only when it is an ASCII lowercase letter; an empty string
// comes back as it is.
std::string capitalize(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Makes 5 to 13 words. Positions 1, 5 and 9 (i % 4 == 1) take an adjective, the others a word from
// kWords; about one sentence in five ends with a question mark.
std::string sentence(Rng& r) {
    int n = 5 + static_cast<int>(r.below(9));
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += (i % 4 == 1) ? r.pick(kAdjectives) : r.pick(kWords);
    }
    // The ampersand makes the two forms of a body differ: the markdown keeps "Q&A" while the HTML
    // must carry "Q&amp;A".
    if (r.chance(8)) s += " Q&A";
    return capitalize(s) + (r.chance(20) ? "?" : ".");
}

// A markdown body and its HTML, built together so the two always agree: plain
// paragraphs, links, bold words, quotes, lists and headings.
struct Body {
    std::string md, html;
};

// Each round writes one block to both strings, so a new kind of block has to extend md and html
// together. Markdown blocks are separated by a blank line, HTML blocks simply follow each other.
// With zero paragraphs both stay empty.
Body make_body(unsigned seed, int paragraphs) {
    Rng r(seed);
    Body b;
    for (int p = 0; p < paragraphs; ++p) {
        if (p) b.md += "\n\n";
        // Of twelve values, 0 to 4 choose a special block and the other seven a plain paragraph.
        // The kind is drawn before the text, so each branch goes on with the same sequence.
        unsigned kind = r.below(12);
        if (kind == 0) {
            std::string s = sentence(r);
            b.md += "> " + s;
            b.html += "<blockquote>\n<p>" + html_escape(s) + "</p>\n</blockquote>\n";
        } else if (kind == 1) {
            b.html += "<ul>\n";
            int items = 2 + static_cast<int>(r.below(3));
            for (int i = 0; i < items; ++i) {
                std::string s = sentence(r);
                // The line break comes before every entry but the first, so the list does not end
                // with one and the blank line before the next block stays exact.
                b.md += (i ? "\n* " : "* ") + s;
                b.html += "<li>" + html_escape(s) + "</li>\n";
            }
            b.html += "</ul>\n";
        } else if (kind == 2) {
            std::string s = sentence(r), w = r.pick(kWords);
            std::string url = "https://example.com/" + w + "/" + std::to_string(r.below(1000));
            b.md += s + " See [the " + w + " page](" + url + ").";
            b.html += "<p>" + html_escape(s) + " See <a href=\"" + url + "\">the " + w + " page</a>.</p>\n";
        } else if (kind == 3 && paragraphs > 1) {
            std::string h = capitalize(r.pick(kAdjectives) + " " + r.pick(kWords));
            b.md += "## " + h;
            b.html += "<h2>" + html_escape(h) + "</h2>\n";
        } else if (kind == 4) {
            std::string w = r.pick(kWords), s = sentence(r);
            b.md += "**" + capitalize(w) + "**: " + s;
            b.html += "<p><strong>" + capitalize(w) + "</strong>: " + html_escape(s) + "</p>\n";
        } else {
            std::string s = sentence(r);
            if (r.chance(50)) s += " " + sentence(r);
            b.md += s;
            b.html += "<p>" + html_escape(s) + "</p>\n";
        }
    }
    return b;
}

// Six patterns with equal chances. The last one holds an ampersand, which tests escaping of titles
// and is dropped from the address by slug.
std::string make_title(unsigned seed) {
    Rng r(seed);
    switch (r.below(6)) {
        case 0: return "What is your favourite " + r.pick(kWords) + " " + r.pick(kWords) + "?";
        case 1: return capitalize(r.pick(kAdjectives)) + " " + r.pick(kWords) + " tips for a " + r.pick(kAdjectives) + " " + r.pick(kWords);
        case 2: return "I finally fixed my " + r.pick(kWords) + " " + r.pick(kWords) + " problem";
        case 3: return "PSA: the " + r.pick(kWords) + " " + r.pick(kWords) + " has a " + r.pick(kAdjectives) + " option";
        case 4: return "Does anyone else use a " + r.pick(kWords) + " for their " + r.pick(kWords) + "?";
        default: return capitalize(r.pick(kAdjectives)) + " " + r.pick(kWords) + " & " + r.pick(kWords) + " discussion";
    }
}

// The remainder keeps the number between 100,000,000 and 2,099,999,999, which is between 36^5 and
// 36^6, so an id has six digits. It depends on the exact spelling of the name, not on the world's
// seed.
std::string user_id(const std::string& name) { return base36(100000000ULL + hash_text(name) % 2000000000ULL); }

// The readable tail of a post's address. Letters and digits are lowercased and a run of other
// characters becomes one underscore, never at the start: "PSA: the list menu" gives
// "psa_the_list_menu". It is computed from the current title each time; posts are looked up by id,
// so a changed title does not break lookups.
std::string slug(const std::string& title) {
    std::string s;
    for (char c : title) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!s.empty() && s.back() != '_')
            s += '_';
        // The cut comes after 50 characters, possibly inside a word. Trailing underscores are
        // removed after the loop, so the result may be a little shorter.
        if (s.size() >= 50) break;
    }
    while (!s.empty() && s.back() == '_') s.pop_back();
    return s;
}

// The shape is 8-4-4-4-12 hex digits, 36 characters, well within the buffer. The first group is
// the creation time in whole seconds. OR-ing 0x8000 with a number below 0x4000 keeps the fourth
// group between 8000 and bfff, the range of standard UUID variants.
std::string uuid_like(unsigned seed, double created) {
    Rng r(seed);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08x-%04x-11ef-%04x-%04x%08x", static_cast<unsigned>(created), r.below(65536),
                  0x8000 | r.below(0x4000), r.below(65536), static_cast<unsigned>(r.g()));
    return buf;
}

// Length in seconds of a listing's time range. Month and year use their longest lengths, 31 and
// 366 days, so a post just inside a calendar month or year is not lost.
double window_of(const std::string& t) {
    if (t == "hour") return 3600;
    if (t == "day") return kDay;
    if (t == "week") return 7.0 * kDay;
    if (t == "month") return 31.0 * kDay;
    if (t == "year") return 366.0 * kDay;
    // "all" and any unknown word end here. 1e12 seconds is more than 30,000 years, so nothing is
    // filtered out.
    return 1e12;
}

// The address of a picture's preview; width 0: the full picture.
std::string preview_url(const std::string& id, int width) {
    std::string u = "https://preview.redd.it/p" + id + ".jpg?";
    if (width > 0) u += "width=" + std::to_string(width) + "&crop=smart&";
    return u + "auto=webp&s=" + id;
}

// Reddit names a link's site without "www."; a crosspost links to a path of its own site.
std::string domain_of(const std::string& url) {
    // A path such as a crosspost's "/r/..." has no scheme and gives an empty domain.
    const auto start = url.find("://");
    if (start == std::string::npos) return "";
    std::string host = url.substr(start + 3, url.find('/', start + 3) - start - 3);
    if (host.rfind("www.", 0) == 0) host = host.substr(4);
    return host;
}

// The secure form names https, the other leaves the scheme to the page that embeds it. media_of
// asks for the second and media_embed_of for the first; apart from that the markup is the same.
std::string youtube_iframe(const std::string& video, bool secure) {
    return std::string("<iframe width=\"356\" height=\"200\" src=\"") + (secure ? "https:" : "") +
           "//www.youtube.com/embed/" + video + "?feature=oembed&enablejsapi=1\" frameborder=\"0\" allowfullscreen title=\"A video\"></iframe>";
}

// The "media" object of a video or an embedded player; null for other posts.
J media_of(const Post& p) {
    // The tag in p.media decides the shape, and add_media has stored the matching address in
    // p.url. For a video that is the bare v.redd.it address, to which the file names are added.
    // The duration comes from the post id and lies between 20 and 319 seconds, so it is the same
    // in each answer.
    if (p.media == "video") {
        const std::string v = p.url;
        return {{"reddit_video", {{"bitrate_kbps", 2400},
                                  {"fallback_url", v + "/DASH_720.mp4?source=fallback"},
                                  {"has_audio", true},
                                  {"height", 720},
                                  {"width", 1280},
                                  {"scrubber_media_url", v + "/DASH_96.mp4"},
                                  {"dash_url", v + "/DASHPlaylist.mpd"},
                                  {"duration", 20 + from_base36(p.id) % 300},
                                  {"hls_url", v + "/HLSPlaylist.m3u8"},
                                  {"is_gif", false},
                                  {"transcoding_status", "completed"}}}};
    }
    if (p.media == "embed") {
        // Relies on the "watch?v=" address that add_media writes: the video id is all that follows
        // "v=". An embed with another form of address would need its own parsing here and in
        // media_embed_of.
        const std::string video = p.url.substr(p.url.find("v=") + 2);
        return {{"type", "youtube.com"},
                {"oembed", {{"provider_url", "https://www.youtube.com/"},
                            {"version", "1.0"},
                            {"title", p.title},
                            {"type", "video"},
                            {"thumbnail_width", 480},
                            {"height", 200},
                            {"width", 356},
                            {"html", youtube_iframe(video, false)},
                            {"author_name", "Quelmo videos"},
                            {"provider_name", "YouTube"},
                            {"thumbnail_url", "https://i.ytimg.com/vi/" + video + "/hqdefault.jpg"},
                            {"thumbnail_height", 360},
                            {"author_url", "https://www.youtube.com/@quelmo"}}}};
    }
    // Becomes JSON null, while media_embed_of gives an empty object for the same post.
    return nullptr;
}

J media_embed_of(const Post& p) {
    if (p.media != "embed") return J::object();
    return {{"content", youtube_iframe(p.url.substr(p.url.find("v=") + 2), true)},
            {"width", 356},
            {"scrolling", false},
            {"height", 200}};
}

}  // namespace

// Works character by character on the raw text, so an ampersand it has just written is not escaped
// again. Calling it twice on the same text would turn "&amp;" into "&amp;amp;"; callers pass raw
// text only.
std::string html_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Names are compared through this function to ignore case. The cast to unsigned char is required,
// because std::tolower must not be given a negative value, which a plain char beyond ASCII may be.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Collects the digits from the lowest to the highest and returns them reversed: 36 yields '0',
// then '1', and comes back as "10". Zero needs its own line, since the loop would leave an empty
// string.
std::string base36(std::uint64_t v) {
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (v == 0) return "0";
    std::string s;
    while (v) {
        s += digits[v % 36];
        v /= 36;
    }
    return {s.rbegin(), s.rend()};
}

// The reverse of base36, for lowercase digits only. An invalid character gives 0 for the whole
// string, so 0 does not tell a bad id from "0". Callers use the number to vary content or to print
// it, not to check that an id exists.
std::uint64_t from_base36(const std::string& s) {
    std::uint64_t v = 0;
    for (char c : s) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : -1;
        if (d < 0) return 0;
        v = v * 36 + static_cast<std::uint64_t>(d);
    }
    return v;
}

// ---------------------------------------------------------------- building

World::World(WorldOptions options) : options_(std::move(options)) {
    // t0_ is the boundary between prepared and live content: the constructor puts items before it
    // and catch_up puts them after it. A given start time makes the item times repeatable; without
    // one the system clock is used, cut to whole seconds.
    t0_ = options_.start_time > 0
              ? std::floor(options_.start_time)
              : std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    // catch_up steps through time by this interval, so it has to be positive; zero or a negative
    // number falls back to 20 seconds.
    if (options_.interval_seconds <= 0) options_.interval_seconds = 20;
    const unsigned seed = options_.seed;
    // One generator serves first the subreddit numbers and then the ages of the posts. Another
    // entry in specs, or another draw in either loop, therefore shifts the posts' times as well.
    Rng r(seed);

    struct SubSpec {
        const char* name;
        const char* title;
        int posts;
        bool subscribed;
    };
    const SubSpec specs[] = {
        {"python", "Python", 170, true},
        {"AskReddit", "Ask Reddit...", 160, true},
        {"worldnews", "World News", 155, true},
        {"accessibility", "Accessibility", 152, true},
        {"blind", "Blind and visually impaired", 150, true},
        {"quelmo4reddit", "Quelmo For Reddit", 150, true},
        {"gaming", "Gaming", 151, false},
    };
    int i = 0;
    for (const SubSpec& s : specs) {
        SubredditInfo info;
        info.name = s.name;
        // Ids depend on the position in specs, so a new subreddit belongs at the end if the
        // existing ids are to stay. The step of 7919 keeps them apart.
        info.id = base36(3000000 + static_cast<std::uint64_t>(i) * 7919);
        info.title = s.title;
        Body about = make_body(mix(seed, 900 + i), 2);
        info.description = about.md;
        info.subscribers = 1000 + static_cast<int>(r.below(2000000));
        info.created = t0_ - (3000.0 + r.below(2000)) * kDay;
        info.subscribed = s.subscribed;
        subs_.push_back(info);
        ++i;
    }

    // Posts of the last ten days, made oldest first so ids grow with time.
    struct Planned {
        double created;
        std::string sub;
        int n;
    };
    std::vector<Planned> planned;
    for (const SubSpec& s : specs)
        for (int k = 0; k < s.posts; ++k) {
            // k counts back from the newest post of a subreddit. With python's 170 posts the step
            // is 864,000 / 170, about 5,082 seconds, and the random part stays below 3,000, so a
            // higher k is older without exception. The 120 keeps even the newest post two minutes
            // before the start.
            double age = (10.0 * kDay) * k / s.posts + r.below(3000) + 120;
            planned.push_back({t0_ - age, s.name, k});
        }
    // Ids are handed out in the order of creation, and code that walks posts_ backwards (the
    // pinning below, sticky, the saved examples) takes the end of the list for the newest posts.
    std::sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) { return a.created < b.created; });
    for (const Planned& pl : planned) {
        // The seed comes from the running post number, which new_post advances. Inserting a
        // planned post therefore changes the content of all posts created after it.
        unsigned ps = mix(seed, static_cast<unsigned>(next_post_number_) + 17);
        Rng pr(ps);
        std::string author = pr.pick(kAuthors);
        // Gives the user posts at n = 3, 28, 53 and so on, whatever the seed. Without posts of the
        // user's own, add_inbox_item would have nothing to reply to and would make plain messages
        // instead.
        if ((pl.sub == "quelmo4reddit" || pl.sub == "accessibility") && pl.n % 25 == 3) author = options_.username;
        // Takes n = 7, 22, 37 and so on. It cannot hit a post given to the user above: those
        // numbers leave 3 when divided by 5, these leave 2. The test for an empty friends list
        // protects the remainder below from a division by zero.
        if ((pl.sub == "accessibility" || pl.sub == "blind") && pl.n % 15 == 7 && !options_.friends.empty())
            author = options_.friends[static_cast<std::size_t>(pl.n) % options_.friends.size()];
        // The comments are made at once, since generate_comments also creates the post's entry in
        // comments_, which listings expect to find.
        generate_comments(new_post(pl.sub, author, pl.created, ps));
    }

    // Pinned posts: the newest two of r/python and the newest of r/quelmo4reddit.
    int pinned_python = 0, pinned_q = 0;
    // posts_ is in order of time here, so the walk from the end meets the newest first. sticky
    // walks the same way: slot 1 of python is the weekly thread and slot 2 the rules.
    for (auto it = posts_.rbegin(); it != posts_.rend(); ++it) {
        if (it->subreddit == "python" && pinned_python < 2) {
            it->stickied = true;
            it->title = pinned_python == 0 ? "Weekly thread: what are you working on?" : "Read the rules before posting";
            ++pinned_python;
        } else if (it->subreddit == "quelmo4reddit" && pinned_q < 1) {
            it->stickied = true;
            it->title = "Welcome to r/quelmo4reddit: start here";
            ++pinned_q;
        }
    }

    // The post with ten thousand comments.
    {
        Post& big = new_post("AskReddit", "maple_keys", t0_ - 2 * kDay, mix(seed, 77777));
        big.title = "What is one small thing that made your week better? (a very big thread)";
        // The target must be set before generate_comments is called, as that reads it to know how
        // many comments to make; new_post has drawn a small number of its own.
        big.comment_target = 10000;
        big.base_score = 48211;
        big_post_id_ = big.id;
        generate_comments(big);
    }

    // Inbox: received private messages and comment replies of the last three days.
    // More than one page of a hundred, so reading it all takes Reddit's paging.
    constexpr int kInbox = 120;
    // The items are appended oldest first, which inbox relies on when it walks the list backwards
    // to show the newest first.
    for (int k = 0; k < kInbox; ++k) {
        // The step is 259,200 / 120 = 2,160 seconds. The first item lies 60 seconds after the
        // start of the three days and the last, k = 119, is 2,100 seconds before t0_.
        double created = t0_ - 3.0 * kDay + k * (3.0 * kDay / kInbox) + 60;
        // Each third item (k = 2, 5, 8 and so on) is asked for as a comment reply. add_inbox_item
        // marks everything unread, and the assignment to the returned reference leaves only the
        // last five, k = 115 to 119, that way.
        add_inbox_item(k % 3 == 2, created, mix(seed, 5000 + k)).unread = k >= kInbox - 5;
    }
    for (int k = 0; k < 3; ++k) {
        Message m;
        m.id = base36(kMessageBase + static_cast<std::uint64_t>(next_message_number_++));
        m.author = options_.username;
        m.dest = kAuthors[static_cast<std::size_t>(k)];
        // Uses words 0, 3 and 6 of the list: "screen", "shortcut" and "reply". kWords must keep at
        // least seven entries.
        m.subject = "About your " + kWords[static_cast<std::size_t>(k) * 3] + " post";
        Body b = make_body(mix(seed, 6000 + k), 1);
        m.body = b.md;
        m.body_html = "<!-- SC_OFF --><div class=\"md\">" + b.html + "</div><!-- SC_ON -->";
        m.created = t0_ - (k + 1) * 7200.0;
        m.unread = false;
        sent_.push_back(m);
    }

    if (options_.feed_multi)
        multis_.push_back({options_.username, "QuelmoForRedditFeed", "New posts for the stream.", {"quelmo4reddit"},
                           t0_ - 90.0 * kDay});
    multis_.push_back({options_.username, "reading_list", "Long reads.", {"python", "worldnews"}, t0_ - 40.0 * kDay});

    const char* live_titles[][2] = {
        {"Quelmo release day", "Follow the release as it happens."},
        {"Accessibility summit, live notes", "Talks, questions and links from the summit."},
    };
    for (int k = 0; k < 2; ++k) {
        LiveThread l;
        // The ids depend only on k, not on the seed, so a test can ask for the same two threads in
        // any world; live_thread_ids returns them.
        l.id = "q4rlive" + base36(100000 + static_cast<std::uint64_t>(k) * 4321);
        l.title = live_titles[k][0];
        l.description = live_titles[k][1];
        // The 120 updates follow at intervals of ten minutes, from 30 seconds after this time to
        // 71,430 seconds after it. The last is thus about four hours before t0_, and none lies in
        // the future at the start.
        l.created = t0_ - 1.0 * kDay;
        // More than a page of a hundred here too.
        for (int u = 0; u < 120; ++u) add_live_update(l, l.created + u * 600.0 + 30, mix(seed, 7000 + k * 1000 + u));
        live_.push_back(std::move(l));
    }

    // Positions counted back from the last post, where 0 is the big thread added above. They are
    // appended in this order, and user_listing reads the order backwards, so the post at 90 counts
    // as saved last and comes first.
    for (int k : {5, 40, 90}) {
        if (static_cast<std::size_t>(k) < posts_.size()) {
            std::string fn = "t3_" + posts_[posts_.size() - 1 - static_cast<std::size_t>(k)].id;
            saved_.insert(fn);
            saved_order_.push_back(fn);
        }
    }

    const char* prefs = R"({"default_theme_sr": null, "threaded_messages": true, "hide_downs": false, "label_nsfw": true,
        "activity_relevant_ads": false, "show_stylesheets": true, "profile_opt_out": false, "show_link_flair": true,
        "creddit_autorenew": false, "show_trending": true, "no_profanity": true, "private_feeds": true,
        "monitor_mentions": true, "research": false, "ignore_suggested_sort": false, "email_digests": false,
        "num_comments": 200, "clickgadget": true, "use_global_defaults": false, "show_snoovatar": false,
        "domain_details": false, "email_messages": false, "live_orangereds": false, "enable_default_themes": false,
        "over_18": false, "collapse_left_bar": false, "lang": "en", "hide_ups": false, "public_server_seconds": false,
        "allow_clicktracking": false, "hide_from_robots": false, "compress": false, "store_visits": false,
        "threaded_modmail": false, "min_link_score": -4, "media_preview": "subreddit", "highlight_controversial": false,
        "geopopular": "", "content_langs": ["en"], "show_promote": null, "hide_locationbar": false,
        "min_comment_score": -4, "public_votes": false, "no_video_autoplay": false, "organic": true,
        "collapse_read_messages": false, "show_flair": true, "mark_messages_read": true,
        "search_include_over_18": false, "force_https": true, "hide_ads": false, "beta": false,
        "top_karma_subreddits": false, "newwindow": false, "numsites": 25, "legacy_search": false, "media": "subreddit",
        "show_gold_expiration": false, "highlight_new_comments": true, "email_unsubscribe_all": false,
        "default_comment_sort": "confidence", "accept_pms": "everyone", "feed_recommendations_enabled": true,
        "nightmode": false, "show_presence": true, "video_autoplay": true, "email_chat_request": false,
        "bad_comment_autocollapse": "off", "show_location_based_recommendations": false})";
    const J defaults = J::parse(prefs);
    // Each value is kept as JSON text, so null, numbers, strings and lists keep their type. prefs
    // parses them back and patch_prefs replaces single entries in the same form.
    for (auto& [k, v] : defaults.items()) prefs_[k] = v.dump();
}

// Draws a whole post, stores it and returns it for changes. It leaves the comments to the caller,
// who must call generate_comments afterwards, even for a post without any. Callers finish with the
// returned reference before they add another post.
Post& World::new_post(const std::string& sub, const std::string& author, double created, unsigned seed) {
    Rng r(seed);
    Post p;
    p.id = base36(kPostBase + static_cast<std::uint64_t>(next_post_number_++));
    p.subreddit = sub;
    p.author = author;
    p.title = make_title(mix(seed, 1));
    p.created = created;
    // Half of the posts are text, three in ten link to an article and two in ten to a picture. An
    // empty url is what marks a text post everywhere else, so a link post must have one.
    unsigned kind = r.below(10);
    // Title, body and picture name are drawn from seeds of their own (mix with 1, 2 and 3), so a
    // change in how a title is built does not disturb the scores and flags drawn from r.
    if (kind < 5) {
        Body b = make_body(mix(seed, 2), 1 + static_cast<int>(r.below(4)));
        p.selftext = b.md;
        p.selftext_html = "<!-- SC_OFF --><div class=\"md\">" + b.html + "</div><!-- SC_ON -->";
    } else if (kind < 8) {
        p.url = "https://example.com/articles/" + slug(p.title);
    } else {
        p.url = "https://i.redd.it/" + base36(mix(seed, 3)) + ".jpg";
    }
    static const std::vector<std::string> flairs = {"", "", "", "Question", "Discussion", "News", "Tutorial"};
    // Three of the seven entries are empty, so about four posts in seven have a flair. The names
    // match those offered by link_flairs.
    p.flair = r.pick(flairs);
    // The inner chance is drawn first and picks the limit: one post in ten scores up to 20,000,
    // the others up to 800, and none less than 1.
    p.base_score = 1 + static_cast<int>(r.below(r.chance(10) ? 20000 : 800));
    // One post in ten has no comments. Of the rest, one in ten gets up to 299 and the others up to
    // 44.
    p.comment_target = r.chance(10) ? 0 : static_cast<int>(r.below(r.chance(10) ? 300 : 45));
    p.over_18 = r.chance(2);
    p.spoiler = r.chance(3);
    p.locked = r.chance(2);
    // Must come after the url is set, which it reads, and before the post is stored, so that a
    // crosspost can only point to an earlier post and not to itself.
    add_media(p, seed);
    posts_.push_back(std::move(p));
    // The index keeps the position in posts_. Erasing or reordering entries of posts_ would make
    // all later positions wrong, which is why remove only blanks a post.
    post_index_[posts_.back().id] = posts_.size() - 1;
    return posts_.back();
}

// May replace the address of a link or picture post and sets p.media, the tag that post_json,
// media_of and media_embed_of go by. A post left without a tag is plain text or a plain link.
void World::add_media(Post& p, unsigned seed) {
    // Drawn apart from the post's other numbers, so that the rest of the world
    // stays the same whatever the links turn out to be.
    Rng r(mix(seed, 4));
    // Drawn once for both cases. Of picture posts, rolls 0 to 3 become galleries; of links, 0 is a
    // video, 1 an embedded player and 2 may be a crosspost, so seven or more in ten stay plain
    // links.
    const unsigned roll = r.below(10);
    if (p.url.rfind("https://i.redd.it/", 0) == 0) {
        if (roll < 4) {
            p.media = "gallery";
            p.url = "https://www.reddit.com/gallery/" + p.id;
        } else {
            p.media = "image";
        }
        return;
    }
    // A text post has no address and must not get one here, or post_json would no longer treat it
    // as text.
    if (p.url.empty()) return;
    if (roll == 0) {
        p.media = "video";
        p.url = "https://v.redd.it/" + base36(r.next() % 2000000000000ULL);
    } else if (roll == 1) {
        p.media = "embed";
        p.url = "https://www.youtube.com/watch?v=" + base36(r.next() % 3000000000000000ULL);
    } else if (roll == 2 && (p.subreddit == "worldnews" || p.subreddit == "gaming") && !posts_.empty()) {
        // A crosspost of an older post of another subreddit.
        const Post& original = posts_[r.below(static_cast<unsigned>(posts_.size()))];
        // The post stays a plain link in these cases. Refusing a crosspost as the original matters
        // for post_json, which puts the whole original into the answer by calling itself: this way
        // it goes one level deep and cannot run in a chain.
        if (original.subreddit == p.subreddit || original.media == "crosspost") return;
        p.media = "crosspost";
        p.crosspost_of = original.id;
        p.url = "/r/" + original.subreddit + "/comments/" + original.id + "/" + slug(original.title) + "/";
        // The count shown as num_crossposts. Whoever withdraws a crosspost has to take it back, as
        // submit does.
        ++crossposts_[original.id];
    }
}

// Fills a new post's tree from a seed made of the world's seed and the post id. The first line
// creates the entry in comments_ even when the target is 0; order_posts, comments_page and
// comment_json look it up with at(), which throws when it is missing.
void World::generate_comments(const Post& p) {
    std::vector<Comment>& all = comments_[p.id];
    Rng r(mix(options_.seed, hash_text(p.id)));
    const int n = p.comment_target;
    // The share of comments that start a thread of their own. The very large thread gets half the
    // share, so more of its comments are replies.
    const unsigned top_share = n > 1000 ? 20 : 40;
    for (int i = 0; i < n; ++i) {
        std::string parent = "t3_" + p.id;
        if (i > 0 && !r.chance(top_share)) {
            // Any earlier comment may be the parent. One at depth 3 is exchanged for its own
            // parent, so a new comment ends at depth 3 at most. The lookup is valid because a
            // comment at depth 3 has a "t1_" parent.
            std::size_t j = r.below(static_cast<unsigned>(all.size()));
            while (all[j].depth >= 3) j = static_cast<std::size_t>(comment_index_.at(all[j].parent.substr(3)).second);
            parent = "t1_" + all[j].id;
        }
        bool deleted = r.chance(2);
        std::string author = deleted ? "[deleted]" : r.chance(3) ? options_.username : r.pick(kAuthors);
        // Comments follow about 45 seconds apart but stay before the start. In the thread of ten
        // thousand, which is two days (172,800 seconds) old, the limit takes over after about
        // 3,840 comments and the rest share the time t0_ - 1.
        double created = std::min(p.created + 45.0 * (i + 1) + r.below(600), t0_ - 1);
        Comment& c = add_comment(p.id, parent, author, "", created);
        if (deleted) {
            c.body = "[deleted]";
            c.body_html = "<div class=\"md\"><p>[deleted]</p>\n</div>";
        }  // other generated bodies are made from the comment's id when asked for
        // Ranges from -5 to 894 for top-level comments and from -5 to 114 for replies, so negative
        // scores occur as well.
        c.base_score = static_cast<int>(r.below(c.depth == 0 ? 900 : 120)) - 5;
    }
}

// The one place that appends comments, for generated ones, inbox replies and the user's own. The
// parent must be a "t3_" name or an existing comment of the same post, since its position is used
// in this post's list. The reference returned is good only until the next comment is added to the
// post, as the vector may move.
Comment& World::add_comment(const std::string& post_id, const std::string& parent_fullname, const std::string& author,
                            const std::string& body, double created) {
    std::vector<Comment>& all = comments_[post_id];
    Comment c;
    // Ids count up with the size of the index. They stay unique because nothing is taken out of
    // the index; a removed comment keeps its entry.
    c.id = base36(kCommentBase + comment_index_.size());
    c.post_id = post_id;
    c.parent = parent_fullname;
    c.author = author;
    c.body = body;
    c.created = created;
    if (parent_fullname.rfind("t1_", 0) == 0) {
        // An unknown parent makes at() throw, so callers check it first. The depth is one more
        // than the parent's and the parent records the position the new comment is about to get,
        // which is why this happens before the push_back.
        auto [pid, idx] = comment_index_.at(parent_fullname.substr(3));
        c.depth = all[static_cast<std::size_t>(idx)].depth + 1;
        all[static_cast<std::size_t>(idx)].children.push_back(all.size());
    }
    comment_index_[c.id] = {post_id, static_cast<long>(all.size())};
    all.push_back(std::move(c));
    return all.back();
}

// Makes one received item, either a reply to something the user wrote, which also becomes a real
// comment under the post, or a private message. The item is appended unread at the end of inbox_,
// so calls have to come in order of time. The result refers to the stored item.
Message& World::add_inbox_item(bool comment_reply, double created, unsigned seed) {
    Rng r(seed);
    Rng x(mix(seed, 2));  // the later choices, drawn apart so the first ones stay as they were
    Message m;
    // Every draw from r stands for a fixed part of the item, so a new random choice belongs on x,
    // or the authors and texts of existing worlds change.
    m.author = r.pick(kAuthors);
    m.dest = options_.username;
    m.created = created;
    Body b = make_body(mix(seed, 1), 1 + static_cast<int>(r.below(2)));
    m.body = b.md;
    if (comment_reply) {
        // A reply to one of the user's own posts or comments, added to that post's comments.
        std::vector<const Post*> own;
        for (const Post& p : posts_)
            if (p.author == options_.username) own.push_back(&p);
        std::vector<const Comment*> own_comments;
        // Half of the replies answer one of the user's comments, if there is one older than the
        // reply; the others, or all when there is none, answer one of the user's posts.
        if (x.chance(50))
            for (const auto& [pid, list] : comments_)
                for (const Comment& c : list)
                    if (c.author == options_.username && c.created < created) own_comments.push_back(&c);
        // With no post of the user's the item turns into a private message: the flag is cleared
        // here and the block for messages below then runs.
        if (own.empty()) comment_reply = false;
        else {
            const Post* p = own[r.below(static_cast<unsigned>(own.size()))];
            std::string parent = "t3_" + p->id;
            m.subject = "post reply";
            if (!own_comments.empty()) {
                // A reply to a comment may end up deeper than the three levels of the generated
                // trees, since the comment answered can itself be at depth 3.
                const Comment* to = own_comments[x.below(static_cast<unsigned>(own_comments.size()))];
                p = find_post(to->post_id);
                parent = "t1_" + to->id;
                m.subject = "comment reply";
            }
            // The post id and the parent name are copied before add_comment. That call can move
            // the vector in which the chosen comment lies, so the pointer to it must not be used
            // afterwards.
            const std::string post_id = p->id;
            Comment& c = add_comment(post_id, parent, m.author, b.md, created);
            c.body_html = "<div class=\"md\">" + b.html + "</div>";
            c.base_score = 1;
            // Message and comment share the id. With was_comment set, message_json sends the item
            // as "t1_", and the client can vote on or answer the comment by that name.
            m.id = c.id;
            m.was_comment = true;
            m.post_id = post_id;
            m.parent = parent;
        }
    }
    if (!comment_reply) {
        m.id = base36(kMessageBase + static_cast<std::uint64_t>(next_message_number_++));
        m.subject = capitalize(r.pick(kAdjectives) + " question about " + r.pick(kWords));
        // Of ten shapes, 0 is a message from a subreddit, 1 and 2 are conversations and the rest
        // are single messages.
        const unsigned shape = x.below(10);
        if (shape == 0) {
            // Sent by a subreddit's moderators: no author, the subreddit instead.
            m.author.clear();
            m.subreddit = "quelmo4reddit";
            m.subject = "Welcome to r/quelmo4reddit";
        } else if (shape <= 2 && created + 1200 < t0_) {
            // A conversation: the user answered and got an answer back.
            const std::string first = m.id;
            std::string parent = "t4_" + first;
            const std::string other = m.author;
            for (int k = 0; k < 2; ++k) {
                Message reply;
                reply.id = base36(kMessageBase + static_cast<std::uint64_t>(next_message_number_++));
                reply.author = k == 0 ? options_.username : other;
                reply.dest = k == 0 ? other : options_.username;
                reply.subject = "re: " + m.subject;
                Body rb = make_body(mix(seed, 10 + static_cast<unsigned>(k)), 1);
                reply.body = rb.md;
                reply.body_html = "<!-- SC_OFF --><div class=\"md\">" + rb.html + "</div><!-- SC_ON -->";
                reply.created = created + 600.0 * (k + 1);
                reply.unread = false;
                // Each reply names the first message of the conversation here, while parent names
                // the message just before it: the first reply points to the opening message, the
                // second to the first reply.
                reply.first_message = first;
                reply.parent = parent;
                parent = "t4_" + reply.id;
                m.replies.push_back(std::move(reply));
            }
        }
    }
    m.body_html = "<!-- SC_OFF --><div class=\"md\">" + b.html + "</div><!-- SC_ON -->";
    m.unread = true;
    inbox_.push_back(std::move(m));
    return inbox_.back();
}

// Updates are appended in order of time, and live_updates reads them backwards. The id contains
// the creation time and random digits from the same seed.
void World::add_live_update(LiveThread& l, double created, unsigned seed) {
    Rng r(seed);
    LiveUpdate u;
    u.id = uuid_like(seed, created);
    u.author = r.pick(kAuthors);
    Body b = make_body(mix(seed, 1), 1);
    u.body = b.md;
    u.body_html = "<div class=\"md\">" + b.html + "</div>";
    u.created = created;
    l.updates.push_back(std::move(u));
}

// Clock of the whole world: system time plus the offset set by advance. It takes the lock itself,
// which works while a caller holds it only because the mutex is recursive.
double World::now() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + offset_;
}

// Moves the clock without waiting. Nothing is created here; the next call that runs catch_up does
// that. With an interval of 20 seconds, an hour adds 180 steps.
void World::advance(std::chrono::seconds by) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    offset_ += static_cast<double>(by.count());
}

// Creates the items due since the last call. Callers hold the lock. It appends to posts_, inbox_
// and the live threads, so it has to run before a method collects pointers into them.
void World::catch_up() {
    const double t = now();
    const int step = options_.interval_seconds;
    // A clock moved far ahead makes at most a day's worth of items at once.
    int guard = 0;
    // Runs while the next step's time has been reached: with 20 seconds and a clock 50 seconds
    // after the start, steps 20 and 40 are made and 60 waits. The guard allows 5,000 steps a call,
    // 100,000 seconds at that interval; ticks_done_ remembers the position, so a later call goes
    // on from there.
    while (t0_ + (ticks_done_ + 1.0) * step <= t && guard++ < 5000) {
        int k = ++ticks_done_;
        // Items get the time of their step, not that of the request, so two requests close
        // together or far apart lead to the same times.
        double created = t0_ + static_cast<double>(k) * step;
        unsigned s = mix(options_.seed, 100000 + static_cast<unsigned>(k));
        // Brand-new posts have no comments yet.
        Post& feed = new_post("quelmo4reddit", kAuthors[static_cast<std::size_t>(k) % kAuthors.size()], created, mix(s, 1));
        // Overrides the number drawn by new_post. generate_comments is still needed, as it creates
        // the empty comment list.
        feed.comment_target = 0;
        generate_comments(feed);
        if (!options_.friends.empty()) {
            Post& fp = new_post("accessibility", options_.friends[static_cast<std::size_t>(k) % options_.friends.size()],
                                created, mix(s, 2));
            fp.comment_target = 0;
            generate_comments(fp);
        }
        // Even steps ask for a comment reply and odd ones for a private message, so a test that
        // waits two intervals sees both kinds, provided the user has a post.
        add_inbox_item(k % 2 == 0, created, mix(s, 3));
        for (LiveThread& l : live_) add_live_update(l, created, mix(s, 4 + static_cast<unsigned>(l.id.size())));
    }
}

// ---------------------------------------------------------------- lookups

const Post* World::find_post(const std::string& id) const {
    // Takes the id without "t3_". The pointer leads into posts_, so it should not be kept across
    // anything that adds posts, such as catch_up.
    auto it = post_index_.find(id);
    return it == post_index_.end() ? nullptr : &posts_[it->second];
}

// The index gives the post and the position in that post's list. The pointer may become invalid as
// soon as a comment is added to the same post.
const Comment* World::find_comment(const std::string& id) const {
    auto it = comment_index_.find(id);
    if (it == comment_index_.end()) return nullptr;
    return &comments_.at(it->second.first)[static_cast<std::size_t>(it->second.second)];
}

// Ignores case, as subreddit names in addresses may be written either way. The name is expected
// without "r/".
const SubredditInfo* World::find_sub(const std::string& name) const {
    for (const SubredditInfo& s : subs_)
        if (lower(s.name) == lower(name)) return &s;
    return nullptr;
}

// The stored base leaves out the user's own vote, which is added here: with a base of 10, an
// upvote shows 11, a change to a downvote 9 and a withdrawn vote 10 again.
int World::score_of(const std::string& fullname, int base) const {
    auto it = votes_.find(fullname);
    return base + (it == votes_.end() ? 0 : it->second);
}

// Three answers: true for an upvote, false for a downvote and null for none. A withdrawn vote
// stays in votes_ as 0 and has to count as none.
J World::likes_of(const std::string& fullname) const {
    auto it = votes_.find(fullname);
    if (it == votes_.end() || it->second == 0) return nullptr;
    return it->second > 0;
}

std::vector<std::string> World::subreddit_names() const {
    std::vector<std::string> out;
    for (const SubredditInfo& s : subs_) out.push_back(s.name);
    return out;
}

std::vector<std::string> World::live_thread_ids() const {
    std::vector<std::string> out;
    for (const LiveThread& l : live_) out.push_back(l.id);
    return out;
}

// ---------------------------------------------------------------- JSON shapes

J World::listing(J children, const std::string& after, const std::string& before) const {
    // Wraps entries in Reddit's envelope; an empty cursor becomes null, which tells a client that
    // there is no further page. The count is read before the children are moved away, and would be
    // 0 if it came after.
    J data;
    data["after"] = after.empty() ? J(nullptr) : J(after);
    data["dist"] = children.size();
    data["modhash"] = nullptr;
    data["geo_filter"] = "";
    data["children"] = std::move(children);
    data["before"] = before.empty() ? J(nullptr) : J(before);
    return J{{"kind", "Listing"}, {"data", std::move(data)}};
}

// Builds the full object for a post from the stored data, the user's vote, save and hide, and many
// fixed fields. The ordered JSON type keeps the fields in the order written here.
J World::post_json(const Post& p) const {
    const std::string fn = "t3_" + p.id;
    const SubredditInfo* sub = find_sub(p.subreddit);
    const bool self = p.url.empty();
    const std::string permalink = "/r/" + p.subreddit + "/comments/" + p.id + "/" + slug(p.title) + "/";
    auto cit = comments_.find(p.id);
    // Counts the comments stored, with deleted ones included, since those keep their place in the
    // list.
    const std::size_t num_comments = cit == comments_.end() ? 0 : cit->second.size();
    J d;
    d["approved_at_utc"] = nullptr;
    d["subreddit"] = p.subreddit;
    d["selftext"] = p.selftext;
    d["author_fullname"] = "t2_" + user_id(p.author);
    d["saved"] = saved_.count(fn) > 0;
    d["mod_reason_title"] = nullptr;
    d["gilded"] = 0;
    d["clicked"] = false;
    d["title"] = p.title;
    d["link_flair_richtext"] = p.flair.empty() ? J::array() : J::array({{{"e", "text"}, {"t", p.flair}}});
    d["subreddit_name_prefixed"] = "r/" + p.subreddit;
    d["hidden"] = hidden_.count(fn) > 0;
    d["pwls"] = 6;
    d["link_flair_css_class"] = p.flair.empty() ? J(nullptr) : J(lower(p.flair));
    d["downs"] = 0;
    d["top_awarded_type"] = nullptr;
    d["hide_score"] = false;
    d["name"] = fn;
    d["quarantine"] = false;
    d["link_flair_text_color"] = p.flair.empty() ? J(nullptr) : J("dark");
    // The hash of the id gives 0 to 49, so the ratio lies between 0.50 and 0.99 and does not
    // change between requests.
    d["upvote_ratio"] = 0.5 + static_cast<double>(hash_text(p.id) % 50) / 100.0;
    d["author_flair_background_color"] = nullptr;
    d["subreddit_type"] = "public";
    d["ups"] = score_of(fn, p.base_score);
    d["total_awards_received"] = 0;
    d["media_embed"] = media_embed_of(p);
    d["author_flair_template_id"] = nullptr;
    d["is_original_content"] = false;
    d["user_reports"] = J::array();
    d["secure_media"] = media_of(p);
    d["is_reddit_media_domain"] = p.url.rfind("https://i.redd.it/", 0) == 0 || p.media == "video";
    d["is_meta"] = false;
    d["category"] = nullptr;
    d["secure_media_embed"] = media_embed_of(p);
    d["link_flair_text"] = p.flair.empty() ? J(nullptr) : J(p.flair);
    d["can_mod_post"] = false;
    d["score"] = score_of(fn, p.base_score);
    d["approved_by"] = nullptr;
    d["is_created_from_ads_ui"] = false;
    d["author_premium"] = false;
    d["thumbnail"] = self ? "self" : (p.media == "image" || p.media == "gallery") ? preview_url(p.id, 140) : "default";
    // The field has two types: false when unedited, else a time. About one post in seven shows an
    // edit ten minutes after it was made, so a client meets both.
    d["edited"] = (hash_text(p.id) % 7 == 0) ? J(p.created + 600.0) : J(false);
    d["author_flair_css_class"] = nullptr;
    d["author_flair_richtext"] = J::array();
    d["gildings"] = J::object();
    d["content_categories"] = nullptr;
    d["is_self"] = self;
    d["mod_note"] = nullptr;
    d["created"] = p.created;
    d["link_flair_type"] = "text";
    d["wls"] = 6;
    d["removed_by_category"] = nullptr;
    d["banned_by"] = nullptr;
    d["author_flair_type"] = "text";
    d["domain"] = self ? "self." + p.subreddit : domain_of(p.url);
    d["allow_live_comments"] = false;
    d["selftext_html"] = self && !p.selftext.empty() ? J(p.selftext_html) : J(nullptr);
    d["likes"] = likes_of(fn);
    d["suggested_sort"] = nullptr;
    d["banned_at_utc"] = nullptr;
    d["view_count"] = nullptr;
    d["archived"] = false;
    d["no_follow"] = false;
    d["is_crosspostable"] = true;
    d["pinned"] = false;
    d["over_18"] = p.over_18;
    d["all_awardings"] = J::array();
    d["awarders"] = J::array();
    d["media_only"] = false;
    d["link_flair_template_id"] = p.flair.empty() ? J(nullptr) : J("f1a7-" + lower(p.flair));
    d["can_gild"] = false;
    d["spoiler"] = p.spoiler;
    d["locked"] = p.locked;
    d["author_flair_text"] = nullptr;
    d["treatment_tags"] = J::array();
    d["visited"] = false;
    d["removed_by"] = nullptr;
    d["num_reports"] = nullptr;
    d["distinguished"] = p.stickied ? J("moderator") : J(nullptr);
    d["subreddit_id"] = "t5_" + (sub ? sub->id : std::string("0"));
    d["author_is_blocked"] = false;
    d["mod_reason_by"] = nullptr;
    d["removal_reason"] = nullptr;
    d["link_flair_background_color"] = "";
    d["id"] = p.id;
    d["is_robot_indexable"] = true;
    d["report_reasons"] = nullptr;
    d["author"] = p.author;
    d["discussion_type"] = nullptr;
    d["num_comments"] = num_comments;
    d["send_replies"] = true;
    d["contest_mode"] = false;
    d["mod_reports"] = J::array();
    d["author_patreon_flair"] = false;
    d["author_flair_text_color"] = nullptr;
    d["permalink"] = permalink;
    d["stickied"] = p.stickied;
    // A text post is its own target, so its address is the permalink. Others keep the stored
    // address, which for a crosspost is a path without a host.
    d["url"] = self ? "https://www.reddit.com" + permalink : p.url;
    d["subreddit_subscribers"] = sub ? sub->subscribers : 0;
    d["created_utc"] = p.created;
    auto xs = crossposts_.find(p.id);
    d["num_crossposts"] = xs == crossposts_.end() ? 0 : xs->second;
    d["media"] = media_of(p);
    d["is_video"] = p.media == "video";
    if (p.media == "image") {
        d["post_hint"] = "image";
        d["preview"] = {{"images", J::array({{{"source", {{"url", preview_url(p.id, 0)}, {"width", 1024}, {"height", 768}}},
                                              {"resolutions", J::array({{{"url", preview_url(p.id, 108)}, {"width", 108}, {"height", 81}},
                                                                        {{"url", preview_url(p.id, 640)}, {"width", 640}, {"height", 480}}})},
                                              {"variants", J::object()},
                                              {"id", "pv" + base36(from_base36(p.id) * 7919)}}})},
                        {"enabled", true}};
    } else if (p.media == "embed") {
        d["post_hint"] = "rich:video";
    } else if (p.media == "gallery") {
        // Two to four pictures, each named by a media id in both objects.
        const int n = 2 + static_cast<int>(from_base36(p.id) % 3);
        J items = J::array(), meta = J::object();
        for (int i = 0; i < n; ++i) {
            // The post number is multiplied by 31 and the picture's index is at most 3, so
            // pictures of different posts cannot share an id. The same id must be used in both
            // objects, as the client finds the picture's addresses through it.
            const std::string mid = "g" + base36(from_base36(p.id) * 31 + static_cast<std::uint64_t>(i));
            items.push_back({{"caption", i == 1 ? "The " + kWords[from_base36(p.id) % kWords.size()] + " from above" : ""},
                             {"media_id", mid},
                             {"is_deleted", false},
                             {"id", 900000000 + from_base36(p.id) % 100000 * 10 + static_cast<std::uint64_t>(i)}});
            const std::string u = "https://preview.redd.it/" + mid + ".jpg";
            meta[mid] = {{"status", "valid"},
                         {"e", "Image"},
                         {"m", "image/jpg"},
                         {"p", J::array({{{"y", 108}, {"x", 108}, {"u", u + "?width=108&crop=smart&auto=webp&s=" + mid}},
                                         {{"y", 640}, {"x", 640}, {"u", u + "?width=640&crop=smart&auto=webp&s=" + mid}}})},
                         {"s", {{"y", 1080}, {"x", 1080}, {"u", u + "?width=1080&format=pjpg&auto=webp&s=" + mid}}},
                         {"id", mid}};
        }
        d["is_gallery"] = true;
        d["gallery_data"] = {{"items", std::move(items)}};
        d["media_metadata"] = std::move(meta);
        d["url_overridden_by_dest"] = p.url;
    } else if (p.media == "crosspost") {
        // The original comes along whole, as Reddit sends it.
        d["url_overridden_by_dest"] = p.url;
        d["crosspost_parent"] = "t3_" + p.crosspost_of;
        J parents = J::array();
        // Calls itself for the original, which add_media guarantees is not a crosspost, so the
        // nesting ends there. The list stays empty if the original cannot be found.
        if (const Post* original = find_post(p.crosspost_of)) parents.push_back(post_json(*original)["data"]);
        d["crosspost_parent_list"] = std::move(parents);
    }
    actions_overlay(d, fn, p.subreddit, p.author);
    return J{{"kind", "t3"}, {"data", std::move(d)}};
}

// Builds one comment without its replies. The replies field is left as an empty string, Reddit's
// form for "none"; render_level overwrites it. With in_listing the entry is meant to stand alone,
// away from its post.
J World::comment_json(const Comment& c, bool in_listing) const {
    const std::string fn = "t1_" + c.id;
    const Post* p = find_post(c.post_id);
    const SubredditInfo* sub = p ? find_sub(p->subreddit) : nullptr;
    const bool deleted = c.author == "[deleted]";
    J d;
    d["subreddit_id"] = "t5_" + (sub ? sub->id : std::string("0"));
    d["approved_at_utc"] = nullptr;
    d["author_is_blocked"] = false;
    d["comment_type"] = nullptr;
    d["awarders"] = J::array();
    d["mod_reason_by"] = nullptr;
    d["banned_by"] = nullptr;
    d["author_flair_type"] = deleted ? J(nullptr) : J("text");
    d["total_awards_received"] = 0;
    d["subreddit"] = p ? p->subreddit : "";
    d["author_flair_template_id"] = nullptr;
    d["likes"] = likes_of(fn);
    d["replies"] = "";
    d["user_reports"] = J::array();
    d["saved"] = saved_.count(fn) > 0;
    d["id"] = c.id;
    d["banned_at_utc"] = nullptr;
    d["mod_reason_title"] = nullptr;
    d["gilded"] = 0;
    d["archived"] = false;
    d["collapsed_reason_code"] = deleted ? J("DELETED") : J(nullptr);
    d["no_follow"] = true;
    d["author"] = c.author;
    d["can_mod_post"] = false;
    d["created_utc"] = c.created;
    d["send_replies"] = true;
    d["parent_id"] = c.parent;
    d["score"] = score_of(fn, c.base_score);
    if (!deleted) d["author_fullname"] = "t2_" + user_id(c.author);
    d["approved_by"] = nullptr;
    d["mod_note"] = nullptr;
    d["all_awardings"] = J::array();
    d["collapsed"] = deleted;
    // An empty body marks a generated comment, whose text is made again from the world's seed and
    // the comment id on each request and so comes out the same without being stored. Comments
    // written through comment or edit cannot be empty, as both refuse empty text.
    if (c.body.empty()) {
        Body b = make_body(mix(options_.seed, static_cast<unsigned>(from_base36(c.id))), 1 + static_cast<int>(from_base36(c.id) % 3));
        d["body"] = b.md;
        d["body_html"] = "<div class=\"md\">" + b.html + "</div>";
    } else {
        d["body"] = c.body;
        d["body_html"] = c.body_html;
    }
    // As with posts, either false or a time; ids divisible by 11 show an edit two minutes after
    // creation.
    d["edited"] = (from_base36(c.id) % 11 == 0) ? J(c.created + 120.0) : J(false);
    d["top_awarded_type"] = nullptr;
    d["author_flair_css_class"] = nullptr;
    d["name"] = fn;
    d["is_submitter"] = p && p->author == c.author;
    d["downs"] = 0;
    d["author_flair_richtext"] = J::array();
    d["author_patreon_flair"] = false;
    d["removal_reason"] = nullptr;
    d["collapsed_reason"] = nullptr;
    d["distinguished"] = nullptr;
    d["associated_award"] = nullptr;
    d["stickied"] = false;
    d["author_premium"] = false;
    d["can_gild"] = !deleted;
    d["gildings"] = J::object();
    d["unrepliable_reason"] = nullptr;
    d["author_flair_text_color"] = nullptr;
    d["score_hidden"] = false;
    d["permalink"] = p ? "/r/" + p->subreddit + "/comments/" + p->id + "/" + slug(p->title) + "/" + c.id + "/" : "";
    d["subreddit_type"] = "public";
    d["locked"] = false;
    d["report_reasons"] = nullptr;
    d["created"] = c.created;
    d["author_flair_text"] = nullptr;
    d["treatment_tags"] = J::array();
    d["link_id"] = "t3_" + c.post_id;
    d["subreddit_name_prefixed"] = p ? "r/" + p->subreddit : "";
    d["controversiality"] = 0;
    d["depth"] = c.depth;
    d["author_flair_background_color"] = nullptr;
    d["collapsed_because_crowd_control"] = nullptr;
    d["mod_reports"] = J::array();
    d["num_reports"] = nullptr;
    d["ups"] = score_of(fn, c.base_score);
    if (in_listing) {
        // A user's listings name the post each comment belongs to, and leave out the depth.
        d.erase("depth");
        if (p) {
            const std::string permalink = "https://www.reddit.com/r/" + p->subreddit + "/comments/" + p->id + "/" + slug(p->title) + "/";
            d["link_title"] = p->title;
            d["link_author"] = p->author;
            d["link_permalink"] = permalink;
            // Three cases: a text post links to itself, a crosspost's path gets the host put in
            // front, and other addresses stay as they are. The test for empty must come first,
            // because front() needs at least one character.
            d["link_url"] = p->url.empty() ? permalink : p->url.front() == '/' ? "https://www.reddit.com" + p->url : p->url;
            d["num_comments"] = comments_.at(p->id).size();
            d["over_18"] = p->over_18;
            d["quarantine"] = false;
        }
    }
    actions_overlay(d, fn, p ? p->subreddit : std::string(), c.author);
    return J{{"kind", "t1"}, {"data", std::move(d)}};
}

// Serves private messages and comment replies alike. For a comment reply the post supplies the
// subreddit, link title, comment count and context; for a private message these are null, empty or
// left out.
J World::message_json(const Message& m) const {
    J d;
    const Post* p = m.was_comment ? find_post(m.post_id) : nullptr;
    const bool by_subreddit = m.author.empty() && !m.subreddit.empty();
    // The same id in two forms: here as a number, decoded from base 36, and below as a name with
    // "t4_".
    d["first_message"] = m.first_message.empty() ? J(nullptr) : J(from_base36(m.first_message));
    d["first_message_name"] = m.first_message.empty() ? J(nullptr) : J("t4_" + m.first_message);
    d["subreddit"] = p ? J(p->subreddit) : by_subreddit ? J(m.subreddit) : J(nullptr);
    d["likes"] = m.was_comment ? likes_of("t1_" + m.id) : J(nullptr);
    if (m.replies.empty()) {
        d["replies"] = "";
    } else {
        J rest = J::array();
        // Each answer of a conversation goes through this method again. The stored answers have no
        // replies of their own when they are generated, so they end with the empty string above.
        for (const Message& r : m.replies) rest.push_back(message_json(r));
        d["replies"] = listing(std::move(rest), "", "");
        d["replies"]["data"]["dist"] = nullptr;
    }
    d["author_fullname"] = by_subreddit ? J(nullptr) : J("t2_" + user_id(m.author));
    d["id"] = m.id;
    d["subject"] = m.subject;
    d["associated_awarding_id"] = nullptr;
    d["score"] = m.was_comment ? 1 : 0;
    d["author"] = by_subreddit ? J(nullptr) : J(m.author);
    d["num_comments"] = p ? J(comments_.at(p->id).size()) : J(nullptr);
    d["parent_id"] = m.parent.empty() ? J(nullptr) : J(m.parent);
    d["subreddit_name_prefixed"] = p ? J("r/" + p->subreddit) : by_subreddit ? J("r/" + m.subreddit) : J(nullptr);
    d["new"] = m.unread;
    // The prefix of the parent tells the two kinds of reply apart: "t1_" means that a comment was
    // answered, otherwise it was a post.
    d["type"] = !m.was_comment ? "unknown" : m.parent.rfind("t1_", 0) == 0 ? "comment_reply" : "post_reply";
    d["body"] = m.body;
    if (p) d["link_title"] = p->title;
    d["dest"] = m.dest;
    d["was_comment"] = m.was_comment;
    d["body_html"] = m.body_html;
    d["name"] = (m.was_comment ? "t1_" : "t4_") + m.id;
    d["created"] = m.created;
    d["created_utc"] = m.created;
    d["context"] = p ? "/r/" + p->subreddit + "/comments/" + p->id + "/" + slug(p->title) + "/" + m.id + "/?context=3"
                     : "";
    d["distinguished"] = by_subreddit ? J("moderator") : J(nullptr);
    return J{{"kind", m.was_comment ? "t1" : "t4"}, {"data", std::move(d)}};
}

// Short description and HTML come from the name alone, so they are the same for every seed, unlike
// the long description the constructor stored.
J World::subreddit_json(const SubredditInfo& s, bool listed) const {
    Body b = make_body(hash_text(s.name), 1);
    J d;
    d["user_flair_background_color"] = nullptr;
    d["submit_text_html"] = nullptr;
    d["restrict_posting"] = true;
    d["user_is_banned"] = false;
    d["free_form_reports"] = true;
    d["wiki_enabled"] = true;
    d["user_is_muted"] = false;
    d["user_can_flair_in_sr"] = nullptr;
    d["display_name"] = s.name;
    d["header_img"] = nullptr;
    d["title"] = s.title;
    d["allow_galleries"] = true;
    d["icon_size"] = nullptr;
    d["primary_color"] = "";
    d["active_user_count"] = s.subscribers / 500;
    d["icon_img"] = "";
    d["display_name_prefixed"] = "r/" + s.name;
    d["accounts_active"] = s.subscribers / 500;
    d["public_traffic"] = false;
    d["subscribers"] = s.subscribers;
    d["user_flair_richtext"] = J::array();
    d["name"] = "t5_" + s.id;
    d["quarantine"] = false;
    d["hide_ads"] = false;
    d["emojis_enabled"] = false;
    d["advertiser_category"] = "";
    d["public_description"] = b.md;
    d["comment_score_hide_mins"] = 0;
    d["allow_predictions"] = false;
    d["user_has_favorited"] = false;
    d["user_flair_template_id"] = nullptr;
    d["community_icon"] = "";
    d["banner_background_image"] = "";
    d["original_content_tag_enabled"] = false;
    d["community_reviewed"] = true;
    d["submit_text"] = "";
    d["description_html"] = "<!-- SC_OFF --><div class=\"md\">" + make_body(hash_text(s.name) + 1, 2).html + "</div><!-- SC_ON -->";
    d["spoilers_enabled"] = true;
    d["allow_talks"] = false;
    d["header_size"] = nullptr;
    d["user_flair_position"] = "right";
    d["all_original_content"] = false;
    d["has_menu_widget"] = false;
    d["is_enrolled_in_new_modmail"] = nullptr;
    d["key_color"] = "";
    d["can_assign_user_flair"] = false;
    d["created"] = s.created;
    d["wls"] = 6;
    d["show_media_preview"] = true;
    d["submission_type"] = "any";
    d["user_is_subscriber"] = s.subscribed;
    d["allowed_media_in_comments"] = J::array();
    d["allow_videogifs"] = true;
    d["should_archive_posts"] = false;
    d["user_flair_type"] = "text";
    d["allow_polls"] = true;
    d["collapse_deleted_comments"] = false;
    d["public_description_html"] = "<!-- SC_OFF --><div class=\"md\">" + b.html + "</div><!-- SC_ON -->";
    d["allow_videos"] = true;
    d["is_crosspostable_subreddit"] = true;
    d["notification_level"] = nullptr;
    d["can_assign_link_flair"] = true;
    d["submit_text_label"] = "";
    d["link_flair_position"] = "left";
    d["user_sr_flair_enabled"] = nullptr;
    d["user_flair_enabled_in_sr"] = false;
    d["allow_discovery"] = true;
    d["accept_followers"] = true;
    d["user_sr_theme_enabled"] = true;
    d["link_flair_enabled"] = true;
    d["subreddit_type"] = "public";
    d["suggested_comment_sort"] = nullptr;
    d["banner_img"] = "";
    d["user_flair_text"] = nullptr;
    d["banner_background_color"] = "";
    d["show_media"] = true;
    d["id"] = s.id;
    d["user_is_moderator"] = s.name == "quelmo4reddit";
    d["over18"] = false;
    d["description"] = s.description;
    d["submit_link_label"] = "";
    d["user_flair_text_color"] = nullptr;
    d["restrict_commenting"] = false;
    d["user_flair_css_class"] = nullptr;
    d["allow_images"] = true;
    d["lang"] = "en";
    d["whitelist_status"] = "all_ads";
    d["url"] = "/r/" + s.name + "/";
    d["created_utc"] = s.created;
    d["banner_size"] = nullptr;
    d["mobile_banner_image"] = "";
    d["user_is_contributor"] = false;
    // In search results the fields about the user are null. They are assigned a second time rather
    // than skipped, so the keys stay in place; a client has to cope with null where the
    // subreddit's own page sends true or false.
    if (listed)
        for (const char* k : {"user_is_banned", "user_is_muted", "user_is_subscriber", "user_is_moderator",
                              "user_is_contributor", "user_has_favorited"})
            d[k] = nullptr;
    return J{{"kind", "t5"}, {"data", std::move(d)}};
}

// The description becomes a single escaped paragraph; markdown in it is not turned into HTML. An
// empty description gives empty HTML and not an empty paragraph.
J World::multi_json(const Multi& m) const {
    // As Reddit sends a multireddit: no owner (the path names it), no icon.
    J subs = J::array();
    for (const std::string& s : m.subreddits) subs.push_back({{"name", s}});
    J d;
    d["can_edit"] = lower(m.owner) == lower(options_.username);
    d["display_name"] = m.name;
    d["name"] = m.name;
    d["description_html"] = m.description.empty() ? "" : "<!-- SC_OFF --><div class=\"md\"><p>" + html_escape(m.description) + "</p>\n</div><!-- SC_ON -->";
    d["created"] = m.created;
    d["copied_from"] = nullptr;
    d["icon_url"] = nullptr;
    d["subreddits"] = std::move(subs);
    d["created_utc"] = m.created;
    d["key_color"] = "#cee3f8";
    d["visibility"] = "private";
    d["icon_name"] = "";
    d["weighting_scheme"] = "classic";
    d["path"] = "/user/" + m.owner + "/m/" + m.name;
    d["description_md"] = m.description;
    return J{{"kind", "LabeledMulti"}, {"data", std::move(d)}};
}

// Describes the thread only; the updates are fetched through live_updates. The counts are fixed
// numbers and do not follow the requests.
J World::live_json(const LiveThread& l) const {
    J d;
    d["total_views"] = nullptr;
    d["description"] = l.description;
    d["description_html"] = "<div class=\"md\"><p>" + html_escape(l.description) + "</p>\n</div>";
    d["created"] = l.created;
    d["title"] = l.title;
    d["created_utc"] = l.created;
    d["button_cta"] = "";
    d["websocket_url"] = nullptr;
    d["name"] = "LiveUpdateEvent_" + l.id;
    d["is_announcement"] = false;
    d["state"] = "live";
    d["announcement_url"] = "";
    d["nsfw"] = false;
    d["viewer_count"] = 12;
    d["num_times_dismissable"] = 1;
    d["viewer_count_fuzzed"] = true;
    d["resources_html"] = "";
    d["id"] = l.id;
    d["resources"] = "";
    d["icon"] = "";
    return J{{"kind", "LiveUpdateEvent"}, {"data", std::move(d)}};
}

// The name with "LiveUpdate_" is what live_updates hands to page as the cursor, so both must build
// it in the same way.
J World::live_update_json(const LiveUpdate& u) const {
    J d;
    d["body"] = u.body;
    d["name"] = "LiveUpdate_" + u.id;
    d["mobile_embeds"] = J::array();
    d["author"] = u.author;
    d["embeds"] = J::array();
    d["created"] = u.created;
    d["created_utc"] = u.created;
    d["body_html"] = u.body_html;
    d["stricken"] = false;
    d["id"] = u.id;
    return J{{"kind", "LiveUpdate"}, {"data", std::move(d)}};
}

// ---------------------------------------------------------------- listings

// One page of an ordered list, following `after` / `before` / `limit`.
template <class T, class Fn>
J World::page(const std::vector<T>& ordered, const ListingQuery& q, Fn fullname_and_json) const {
    // The callback returns an entry's fullname and, only when its second argument is true, its
    // JSON. The search for a cursor passes false, so no JSON is built for entries that are merely
    // compared. A limit outside 1 to 100 is pulled to the nearer end.
    const int limit = std::clamp(q.limit, 1, 100);
    std::size_t begin = 0, end = ordered.size();
    // Cursors are names, not positions, so new entries at the top between two requests do not
    // shift the following page.
    auto index_of = [&](const std::string& fn) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < ordered.size(); ++i)
            if (fullname_and_json(ordered[i], false).first == fn) return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    if (!q.after.empty()) {
        std::ptrdiff_t i = index_of(q.after);
        // A cursor that is not in the list gives an empty page with both cursors null, and not the
        // first page again, which would send a client round in circles.
        begin = i < 0 ? ordered.size() : static_cast<std::size_t>(i) + 1;
        end = std::min(ordered.size(), begin + static_cast<std::size_t>(limit));
    } else if (!q.before.empty()) {
        std::ptrdiff_t i = index_of(q.before);
        end = i < 0 ? 0 : static_cast<std::size_t>(i);
        // Takes the entries just ahead of the cursor: with the cursor at index 150 and a limit of
        // 100 the page is 50 to 149, and at index 30 it is 0 to 29.
        begin = end > static_cast<std::size_t>(limit) ? end - static_cast<std::size_t>(limit) : 0;
    } else {
        end = std::min(ordered.size(), static_cast<std::size_t>(limit));
    }
    J children = J::array();
    std::string first, last;
    for (std::size_t i = begin; i < end; ++i) {
        auto [fn, item] = fullname_and_json(ordered[i], true);
        if (first.empty()) first = fn;
        last = fn;
        children.push_back(std::move(item));
    }
    // Of 250 entries at 100 a page, the first page ends at 100 and names entry 99 as the next
    // cursor; the third ends at 250, so it gets none. An empty page has no names and so no
    // cursors.
    std::string after = end < ordered.size() ? last : "";
    std::string before = (begin > 0 && !first.empty()) ? first : "";
    return listing(std::move(children), after, before);
}

// Filters by time where the sort asks for it, then orders by one number per post, highest first.
// Each post must have its entry in comments_, even an empty one, since the count is read with
// at().
std::vector<const Post*> World::order_posts(std::vector<const Post*> posts, const ListingQuery& q,
                                            bool stickies_first) const {
    const double t = now();
    std::string sort = q.sort.empty() ? "hot" : q.sort;
    // "top" and "controversial" always look at the time range and take "all" when none is given.
    // "relevance" and "comments", the search orders, do so only when a range was sent; the other
    // sorts ignore it.
    if (sort == "top" || sort == "controversial" || (!q.t.empty() && (sort == "relevance" || sort == "comments"))) {
        double w = window_of(q.t.empty() ? "all" : q.t);
        posts.erase(std::remove_if(posts.begin(), posts.end(), [&](const Post* p) { return t - p->created > w; }),
                    posts.end());
    }
    auto score = [&](const Post* p) { return score_of("t3_" + p->id, p->base_score); };
    auto ncom = [&](const Post* p) { return comments_.at(p->id).size(); };
    std::function<double(const Post*)> key;
    if (sort == "new") {
        key = [](const Post* p) { return p->created; };
    } else if (sort == "top") {
        key = [&](const Post* p) { return static_cast<double>(score(p)); };
    } else if (sort == "controversial") {
        // Many comments with a score near zero rank highest: 50 comments at score 0 give 50, while
        // the same number at score 99 gives 0.5. The 1 keeps the division defined at score 0.
        key = [&](const Post* p) { return static_cast<double>(ncom(p)) / (1.0 + std::abs(score(p))); };
    } else if (sort == "rising") {
        // The score fades with age in hours. The 2 keeps a brand-new post from an enormous value
        // and from a division by zero.
        key = [&](const Post* p) { return score(p) / std::pow((t - p->created) / 3600.0 + 2.0, 1.5); };
    } else if (sort == "comments") {
        key = [&](const Post* p) { return static_cast<double>(ncom(p)); };
    } else {  // hot, best, relevance
        // 45,000 seconds, 12.5 hours, are worth as much as ten times the score: a post with 1,000
        // points ties with one of 100 points that is 12.5 hours newer. The limit of 1 keeps the
        // logarithm defined for scores of zero or less.
        key = [&](const Post* p) { return std::log10(std::max(score(p), 1)) + p->created / 45000.0; };
    }
    // With pinned posts first, a pinned one precedes any other and pinned ones follow by time.
    // Equal keys fall back to the newer post, and equal times keep their order, so repeated
    // requests page through the same sequence.
    std::stable_sort(posts.begin(), posts.end(), [&](const Post* a, const Post* b) {
        if (stickies_first && a->stickied != b->stickied) return a->stickied;
        if (stickies_first && a->stickied) return a->created > b->created;  // slot 1 is the newest pin
        double ka = key(a), kb = key(b);
        if (ka != kb) return ka > kb;
        return a->created > b->created;
    });
    return posts;
}

// An empty list of names means the front page, made of the subscribed subreddits. Names are
// compared without case; "all" and "popular" take every post and "friends" takes posts by the
// configured friends. Hidden posts are left out before ordering.
std::string World::subreddit_listing(const std::vector<std::string>& subs, const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    std::vector<const Post*> chosen;
    bool all = false, friends = false;
    std::set<std::string> names;
    for (const std::string& s : subs) {
        std::string l = lower(s);
        if (l == "all" || l == "popular") all = true;
        else if (l == "friends") friends = true;
        else names.insert(l);
    }
    // This one case replaces the choice made from the names, as there are none to match; the
    // subscription is read on each request, so subscribe takes effect at once.
    const bool front = subs.empty();
    for (const Post& p : posts_) {
        if (hidden_.count("t3_" + p.id)) continue;
        bool take = all || names.count(lower(p.subreddit)) ||
                    (friends && std::find(options_.friends.begin(), options_.friends.end(), p.author) != options_.friends.end());
        if (front) {
            const SubredditInfo* s = find_sub(p.subreddit);
            take = s && s->subscribed;
        }
        if (take) chosen.push_back(&p);
    }
    // Pinned posts lead the hot list of a single subreddit, as on Reddit.
    const bool single = names.size() == 1 && !all && !friends;
    ListingQuery qq = q;
    // Passes pointers into posts_, which is why catch_up has run before; nothing in the rest of
    // this call adds a post.
    auto ordered = order_posts(chosen, qq, single && (q.sort.empty() || q.sort == "hot"));
    return page(ordered, q, [this](const Post* p, bool want) {
               return std::make_pair("t3_" + p->id, want ? post_json(*p) : J());
           }).dump();
}

std::string World::multi_listing(const std::string& owner, const std::string& name, const ListingQuery& q) {
    std::vector<std::string> subs;
    {
        // Only the names are copied under this lock. subreddit_listing then takes the lock for
        // itself.
        std::lock_guard<std::recursive_mutex> lock(mu_);
        for (const Multi& m : multis_)
            if (lower(m.owner) == lower(owner) && lower(m.name) == lower(name)) subs = m.subreddits;
    }
    // Needed because subreddit_listing reads an empty list as the front page. A missing
    // multireddit, or one without subreddits, must give an empty listing instead.
    if (subs.empty()) return listing(J::array(), "", "").dump();
    return subreddit_listing(subs, q);
}

// Collects the user's posts and comments, or one of the private lists, into one sequence. An empty
// `what` means the overview. Saved, upvoted, downvoted and hidden are filled only for the world's
// own user; for others, and for unknown words, the listing is empty.
std::string World::user_listing(const std::string& user, const std::string& what, const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    // Mixed lists of posts and comments, newest first unless sorted otherwise.
    struct Item {
        // Name, time and score are copied out so that sorting and the cursor search work on posts
        // and comments alike. One of the two pointers is set and the other is null, which is how
        // the page callback picks the JSON.
        std::string fullname;
        double created;
        int score;
        const Post* post;
        const Comment* comment;
    };
    std::vector<Item> items;
    auto add_p = [&](const Post& p) { items.push_back({"t3_" + p.id, p.created, score_of("t3_" + p.id, p.base_score), &p, nullptr}); };
    auto add_c = [&](const Comment& c) { items.push_back({"t1_" + c.id, c.created, score_of("t1_" + c.id, c.base_score), nullptr, &c}); };
    const bool me = lower(user) == lower(options_.username);
    if (what == "submitted" || what == "overview" || what.empty()) {
        for (const Post& p : posts_)
            if (lower(p.author) == lower(user)) add_p(p);
    }
    if (what == "comments" || what == "overview" || what.empty()) {
        for (const auto& [pid, list] : comments_)
            for (const Comment& c : list)
                if (lower(c.author) == lower(user)) add_c(c);
    }
    if (me && what == "saved") {
        // The order list holds the latest save at its end, so it is read backwards.
        for (auto it = saved_order_.rbegin(); it != saved_order_.rend(); ++it) {
            if (!saved_.count(*it)) continue;
            if (it->rfind("t3_", 0) == 0) {
                // Time and score are left at 0 here because the saved list is not sorted below;
                // its order is that of saving.
                if (const Post* p = find_post(it->substr(3))) items.push_back({*it, 0, 0, p, nullptr});
            } else if (const Comment* c = find_comment(it->substr(3))) {
                items.push_back({*it, 0, 0, nullptr, c});
            }
        }
    }
    if (me && (what == "upvoted" || what == "downvoted")) {
        int want = what == "upvoted" ? 1 : -1;
        // votes_ holds comments as well, and withdrawn votes as 0. The test for the direction
        // drops the latter and the test for "t3_" the former.
        for (const auto& [fn, dir] : votes_)
            if (dir == want && fn.rfind("t3_", 0) == 0)
                if (const Post* p = find_post(fn.substr(3))) add_p(*p);
    }
    if (me && what == "hidden") {
        for (const std::string& fn : hidden_)
            if (const Post* p = find_post(fn.substr(3))) add_p(*p);
    }
    // Applies to all but the saved list, which is already in its final order.
    if (what != "saved") {
        bool top = q.sort == "top";
        std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            return top ? a.score > b.score : a.created > b.created;
        });
    }
    return page(items, q, [this](const Item& it, bool want) {
               J j;
               if (want) j = it.post ? post_json(*it.post) : comment_json(*it.comment, true);
               return std::make_pair(it.fullname, j);
           }).dump();
}

// Searches subreddits when the type is "sr" and posts in all other cases. Matching is a plain
// substring test without case: each word has to occur somewhere, in any order, so "read" also
// finds "reader".
std::string World::search(const std::string& sub, const std::string& text, const std::string& type,
                          const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    std::vector<std::string> terms;
    {
        std::string cur;
        // The added blank closes the last word; without it a search text that does not end in
        // white space would lose that word.
        for (char c : lower(text) + " ") {
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!cur.empty()) terms.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
    }
    auto matches = [&](const std::string& hay) {
        std::string h = lower(hay);
        for (const std::string& t : terms)
            if (h.find(t) == std::string::npos) return false;
        return true;
    };
    if (type == "sr") {
        std::vector<const SubredditInfo*> found;
        for (const SubredditInfo& s : subs_)
            if (matches(s.name + " " + s.title)) found.push_back(&s);
        return page(found, q, [this](const SubredditInfo* s, bool want) {
                   return std::make_pair("t5_" + s->id, want ? subreddit_json(*s, true) : J());
               }).dump();
    }
    std::vector<const Post*> found;
    for (const Post& p : posts_) {
        // An empty subreddit or "all" searches everywhere; any other name limits the search to it.
        if (!sub.empty() && lower(sub) != "all" && lower(p.subreddit) != lower(sub)) continue;
        // A text with no words finds every post in the chosen range rather than none.
        if (terms.empty() || matches(p.title + " " + p.selftext)) found.push_back(&p);
    }
    ListingQuery qq = q;
    // order_posts would take an empty sort for "hot". Both rank alike, but only "relevance"
    // respects a time range sent with the search.
    if (qq.sort.empty()) qq.sort = "relevance";
    auto ordered = order_posts(found, qq, false);
    return page(ordered, q, [this](const Post* p, bool want) {
               return std::make_pair("t3_" + p->id, want ? post_json(*p) : J());
           }).dump();
}

// Does not call catch_up: time adds no subreddits. The order is that of the constructor's list.
std::string World::subscriptions(const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<const SubredditInfo*> mine;
    for (const SubredditInfo& s : subs_)
        if (s.subscribed) mine.push_back(&s);
    return page(mine, q, [this](const SubredditInfo* s, bool want) {
               return std::make_pair("t5_" + s->id, want ? subreddit_json(*s) : J());
           }).dump();
}

// No value means that the subreddit does not exist; the caller decides how to answer that.
std::optional<std::string> World::subreddit_about(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const SubredditInfo* s = find_sub(sub);
    if (!s) return std::nullopt;
    return subreddit_json(*s).dump();
}

// Unlike subreddit_about it answers for unknown names too, then with the name as given and a
// creation time of 0.
std::string World::subreddit_rules(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const SubredditInfo* s = find_sub(sub);
    J rules = J::array();
    const char* names[][2] = {{"Be kind", "Treat others as you would like to be treated."},
                              {"Stay on topic", "Posts must be about r/%s."},
                              {"No spam", "Self-promotion is limited to one post in ten."}};
    int prio = 0;
    for (auto& n : names) {
        std::string desc = n[1];
        // Only the second rule has the placeholder. It is replaced by hand, and the stored
        // spelling of the name is preferred over the one in the request.
        auto pos = desc.find("%s");
        if (pos != std::string::npos) desc.replace(pos, 2, s ? s->name : sub);
        rules.push_back({{"kind", "all"},
                         {"description", desc},
                         {"short_name", n[0]},
                         {"violation_reason", n[0]},
                         {"created_utc", s ? s->created : 0.0},
                         {"priority", prio++},
                         {"description_html", "<!-- SC_OFF --><div class=\"md\"><p>" + html_escape(desc) + "</p>\n</div><!-- SC_ON -->"}});
    }
    J site = J::array({"Spam", "Personal and confidential information", "Threatening, harassing, or inciting violence"});
    return J{{"rules", rules}, {"site_rules", site}, {"site_rules_flow", J::array()}}.dump();
}

std::optional<std::string> World::sticky(const std::string& sub, int slot) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    int n = 0;
    // The position is raised only for a pinned post of this subreddit, since && stops at the first
    // false condition. Slots count from 1 for the newest; with python's two pinned posts, slot 3
    // finds nothing.
    for (auto it = posts_.rbegin(); it != posts_.rend(); ++it)
        if (it->stickied && lower(it->subreddit) == lower(sub) && ++n == slot) return it->id;
    return std::nullopt;
}

// Finds a post by id alone and returns a path without a host.
std::optional<std::string> World::post_permalink(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const Post* p = find_post(id);
    if (!p) return std::nullopt;
    return "/r/" + p->subreddit + "/comments/" + p->id + "/" + slug(p->title) + "/";
}

std::optional<std::string> World::user_about(const std::string& user) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // The user's own name is compared without case, the listed authors and friends exactly. Any
    // other name has no profile, even if it was given as the receiver of a message.
    bool known = lower(user) == lower(options_.username) ||
                 std::find(kAuthors.begin(), kAuthors.end(), user) != kAuthors.end() ||
                 std::find(options_.friends.begin(), options_.friends.end(), user) != options_.friends.end();
    if (!known) return std::nullopt;
    J d;
    d["is_employee"] = false;
    d["is_friend"] = std::find(options_.friends.begin(), options_.friends.end(), user) != options_.friends.end();
    d["snoovatar_img"] = "";
    d["has_verified_email"] = true;
    d["is_suspended"] = false;
    d["verified"] = true;
    d["icon_img"] = "https://www.redditstatic.com/avatars/defaults/v2/avatar_default_1.png";
    d["is_gold"] = false;
    d["is_mod"] = false;
    d["awarder_karma"] = 0;
    d["awardee_karma"] = 0;
    d["id"] = user_id(user);
    // Taken from a hash of the name: 100 to 5,099 here and 300 to 20,299 for comments. The total
    // below is their sum, so the three numbers agree.
    d["link_karma"] = 100 + hash_text(user) % 5000;
    d["comment_karma"] = 300 + hash_text(user + "c") % 20000;
    d["total_karma"] = d["link_karma"].get<unsigned>() + d["comment_karma"].get<unsigned>();
    d["name"] = user;
    d["created"] = t0_ - (400.0 + hash_text(user) % 3000) * kDay;
    d["created_utc"] = d["created"];
    d["accept_followers"] = true;
    d["hide_from_robots"] = false;
    d["pref_show_snoovatar"] = false;
    d["subreddit"] = {{"display_name", "u_" + user},
                      {"title", ""},
                      {"public_description", "Just a reader."},
                      {"display_name_prefixed", "u/" + user},
                      {"subreddit_type", "user"},
                      {"over_18", false},
                      {"url", "/user/" + user + "/"}};
    return J{{"kind", "t2"}, {"data", d}}.dump();
}

// ---------------------------------------------------------------- comments

int World::descendants(const std::vector<Comment>& all, std::size_t i) const {
    // Counts the replies at all levels without the comment itself. A comment with two replies, one
    // of which has one reply, gives 3.
    int n = 0;
    for (std::size_t c : all[i].children) n += 1 + descendants(all, c);
    return n;
}

// Orders positions, not comments, and leaves the stored list as it is. "old" and "new" go by time
// and "controversial" by the number of direct replies; "confidence", "top" and unknown words fall
// through to the score, with the user's vote counted.
std::vector<std::size_t> World::sort_comments(const std::vector<Comment>& all, std::vector<std::size_t> ids,
                                              const std::string& sort) const {
    std::stable_sort(ids.begin(), ids.end(), [&](std::size_t a, std::size_t b) {
        const Comment& x = all[a];
        const Comment& y = all[b];
        if (sort == "new") return x.created > y.created;
        if (sort == "old") return x.created < y.created;
        if (sort == "controversial") return x.children.size() > y.children.size();
        return score_of("t1_" + x.id, x.base_score) > score_of("t1_" + y.id, y.base_score);
    });
    return ids;
}

// The children are the ids passed in, which a client sends back to more_children, while count also
// includes everything below them: two ids, one with three replies, give two children and a count
// of 5. The list must not be empty, because its first entry names the node.
J World::more_node(const std::vector<Comment>& all, const std::vector<std::size_t>& ids, const std::string& parent,
                   int depth) const {
    J children = J::array();
    int count = 0;
    for (std::size_t i : ids) {
        children.push_back(all[i].id);
        count += 1 + descendants(all, i);
    }
    J d;
    d["count"] = count;
    d["name"] = "t1_" + all[ids.front()].id;
    d["id"] = all[ids.front()].id;
    d["parent_id"] = parent;
    d["depth"] = depth;
    d["children"] = std::move(children);
    return J{{"kind", "more"}, {"data", std::move(d)}};
}

// One level of a comment tree: the comments in order, each with its replies,
// three levels deep. Past the page's budget the rest of a level becomes a
// "load more" node listing their ids; below the third level a comment's
// replies become a "continue this thread" node.
J World::render_level(const std::vector<Comment>& all, std::vector<std::size_t> level, int depth, int max_depth,
                      int& budget, const std::string& sort, const std::string& parent_fullname) const {
    J out = J::array();
    // Sorted before the cut, so what is left for the "more" node is the lowest part of the chosen
    // order.
    level = sort_comments(all, std::move(level), sort);
    const std::size_t per_level = depth == 0 ? level.size() : 8;  // nested levels show a few replies each
    for (std::size_t k = 0; k < level.size(); ++k) {
        // The budget is shared by reference through the whole tree and spent depth first, so a
        // first thread with many replies leaves less for later ones. A level entered with nothing
        // left consists of just the "more" node. At nested levels the ninth comment also starts
        // it.
        if (budget <= 0 || k >= per_level) {
            std::vector<std::size_t> rest(level.begin() + static_cast<std::ptrdiff_t>(k), level.end());
            out.push_back(more_node(all, rest, parent_fullname, depth));
            break;
        }
        --budget;
        const Comment& c = all[level[k]];
        J item = comment_json(c);
        // Depth here is counted from the page's top level, not taken from the comment;
        // comments_page adds the real base for a focused thread.
        item["data"]["depth"] = depth;
        if (!c.children.empty()) {
            J replies;
            // With a limit of three, the levels 0, 1 and 2 are shown; a comment at level 2 with
            // replies gets the "continue" node, which a client follows by asking for the thread
            // with that comment in focus.
            if (depth + 1 < max_depth) {
                replies = render_level(all, c.children, depth + 1, max_depth, budget, sort, "t1_" + c.id);
            } else {
                J d;  // Reddit's "continue this thread" node always counts 0
                d["count"] = 0;
                d["name"] = "t1__";
                d["id"] = "_";
                d["parent_id"] = "t1_" + c.id;
                d["depth"] = depth + 1;
                d["children"] = J::array();
                replies = J::array({J{{"kind", "more"}, {"data", std::move(d)}}});
            }
            item["data"]["replies"] = listing(std::move(replies), "", "");
        }
        out.push_back(std::move(item));
    }
    return out;
}

// Returns the pair that Reddit sends: a listing with the post and one with its comment tree.
// Without a focus the tree starts at all top-level comments, with one it starts at that comment
// alone. An unknown post gives no value.
std::optional<std::string> World::comments_page(const std::string& post_id, const std::string& focus_comment,
                                                int limit, int depth, const std::string& sort) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    const Post* p = find_post(post_id);
    if (!p) return std::nullopt;
    const std::vector<Comment>& all = comments_.at(post_id);
    std::vector<std::size_t> roots;
    std::string parent = "t3_" + post_id;
    if (!focus_comment.empty()) {
        auto it = comment_index_.find(focus_comment);
        // A comment that exists under another post counts as missing, since its position would be
        // read in the wrong list.
        if (it == comment_index_.end() || it->second.first != post_id) return std::nullopt;
        roots.push_back(static_cast<std::size_t>(it->second.second));
        parent = all[roots[0]].parent;
    } else {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].depth == 0) roots.push_back(i);
    }
    // Number of comments on the page: zero or less means 200, and more than 500 is cut to 500.
    int budget = std::clamp(limit <= 0 ? 200 : limit, 1, 500);
    // Zero or less means three levels, which is also the most that can be asked for.
    int max_depth = std::clamp(depth <= 0 ? 3 : depth, 1, 3);
    J tree = render_level(all, roots, 0, max_depth, budget, sort.empty() ? "confidence" : sort, parent);
    if (!focus_comment.empty()) {
        // A focused thread keeps the comments' real depths.
        int base = all[roots[0]].depth;
        // render_level started at 0, so each depth is raised by the focused comment's own: at base
        // 2 its replies go from 1 to 3. The walk also reaches "more" nodes, which carry a depth
        // but no replies; an empty replies string is not an object and ends it.
        std::function<void(J&)> shift = [&](J& items) {
            for (J& it : items) {
                it["data"]["depth"] = it["data"]["depth"].get<int>() + base;
                if (it["data"].contains("replies") && it["data"]["replies"].is_object())
                    shift(it["data"]["replies"]["data"]["children"]);
            }
        };
        shift(tree);
    }
    J post_listing = listing(J::array({post_json(*p)}), "", "");
    J comment_listing = listing(std::move(tree), "", "");
    comment_listing["data"]["dist"] = nullptr;
    return J::array({post_listing, comment_listing}).dump();
}

// Answers a "more" node: the comments asked for, each with a few replies, in one flat list instead
// of a nested one. A client rebuilds the tree from parent_id and depth. An unknown post or unknown
// ids give an empty list and no error.
std::string World::more_children(const std::string& link_id, const std::vector<std::string>& children,
                                 const std::string& sort, int depth, int limit_children) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    (void)limit_children;
    // Accepts the post with or without its prefix.
    std::string post_id = link_id.rfind("t3_", 0) == 0 ? link_id.substr(3) : link_id;
    J things = J::array();
    auto cit = comments_.find(post_id);
    if (cit != comments_.end()) {
        const std::vector<Comment>& all = cit->second;
        std::vector<std::size_t> asked;
        for (const std::string& id : children) {
            auto it = comment_index_.find(id);
            // Ids of other posts are dropped here, as the positions are only valid in this post's
            // list.
            if (it != comment_index_.end() && it->second.first == post_id)
                asked.push_back(static_cast<std::size_t>(it->second.second));
        }
        asked = sort_comments(all, asked, sort.empty() ? "confidence" : sort);
        // By default a comment comes with one level of replies below it; three levels, the comment
        // included, are the most.
        const int max_rel = std::clamp(depth <= 0 ? 2 : depth, 1, 3);
        // Checked between the comments asked for, not inside one. With the default depth each
        // brings at most three replies, so one that starts with a single place left can carry the
        // answer to 103 comments.
        int budget = 100;
        // Flat list in tree order; each item names its parent.
        std::function<void(std::size_t, int)> emit = [&](std::size_t i, int rel) {
            const Comment& c = all[i];
            things.push_back(comment_json(c));
            --budget;
            if (c.children.empty()) return;
            // At the last level the direct replies become a "more" node instead, so nothing is
            // lost and a client can ask again with those ids.
            if (rel + 1 >= max_rel) {
                things.push_back(more_node(all, c.children, "t1_" + c.id, c.depth + 1));
                return;
            }
            // Like Reddit, a few replies each and a "more" node for the rest of them.
            constexpr std::size_t kRepliesShown = 3;
            std::vector<std::size_t> replies = sort_comments(all, c.children, sort);
            for (std::size_t k = 0; k < replies.size() && k < kRepliesShown; ++k) emit(replies[k], rel + 1);
            if (replies.size() > kRepliesShown) {
                std::vector<std::size_t> rest(replies.begin() + kRepliesShown, replies.end());
                things.push_back(more_node(all, rest, "t1_" + c.id, c.depth + 1));
            }
        };
        for (std::size_t k = 0; k < asked.size(); ++k) {
            // The rest goes back as a node of its own, placed under the parent of its first
            // comment and at that comment's depth. At least one comment is left here, as the loop
            // condition holds.
            if (budget <= 0) {
                std::vector<std::size_t> rest(asked.begin() + static_cast<std::ptrdiff_t>(k), asked.end());
                things.push_back(more_node(all, rest, all[rest.front()].parent, all[rest.front()].depth));
                break;
            }
            emit(asked[k], 0);
        }
    }
    return J{{"json", {{"errors", J::array()}, {"data", {{"things", things}}}}}}.dump();
}

// Looks up things of mixed kinds by fullname and returns them in the order asked. Unknown names
// are left out without an error, so the answer can be shorter than the question; the same name
// twice comes twice.
std::string World::info(const std::vector<std::string>& fullnames) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    J children = J::array();
    for (const std::string& fn : fullnames) {
        // Shorter names have no id after the three characters of the prefix.
        if (fn.size() < 4) continue;
        std::string kind = fn.substr(0, 3), id = fn.substr(3);
        if (kind == "t3_") {
            if (const Post* p = find_post(id)) children.push_back(post_json(*p));
        } else if (kind == "t1_") {
            if (const Comment* c = find_comment(id)) children.push_back(comment_json(*c));
        } else if (kind == "t5_") {
            for (const SubredditInfo& s : subs_)
                if (s.id == id) children.push_back(subreddit_json(s));
        } else if (kind == "t4_") {
            for (const Message& m : inbox_)
                if (!m.was_comment && m.id == id) children.push_back(message_json(m));
        }
    }
    return listing(std::move(children), "", "").dump();
}

// ---------------------------------------------------------------- account

std::string World::me() {
    // The account object is sent bare, without the kind and data envelope of the other answers.
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    // Counts after catch_up, so items that have just become due are included. inbox_count and
    // has_mail both come from this number and cannot contradict each other.
    int unread = 0;
    for (const Message& m : inbox_) unread += m.unread ? 1 : 0;
    const std::string& u = options_.username;
    J d;
    d["is_employee"] = false;
    d["seen_layout_switch"] = true;
    d["has_visited_new_profile"] = true;
    d["pref_no_profanity"] = true;
    d["has_external_account"] = false;
    d["pref_geopopular"] = "";
    d["pref_show_trending"] = true;
    d["subreddit"] = {{"default_set", true},
                      {"user_is_contributor", false},
                      {"banner_img", ""},
                      {"display_name", "u_" + u},
                      {"title", ""},
                      {"display_name_prefixed", "u/" + u},
                      {"subreddit_type", "user"},
                      {"public_description", ""},
                      {"over_18", false},
                      {"url", "/user/" + u + "/"}};
    d["pref_show_presence"] = true;
    d["snoovatar_img"] = "";
    d["snoovatar_size"] = nullptr;
    d["gold_expiration"] = nullptr;
    d["has_gold_subscription"] = false;
    d["is_sponsor"] = false;
    d["num_friends"] = options_.friends.size();
    d["features"] = J::object();
    d["can_edit_name"] = false;
    d["verified"] = true;
    d["new_modmail_exists"] = nullptr;
    d["pref_autoplay"] = true;
    d["coins"] = 0;
    d["has_paypal_subscription"] = false;
    d["has_subscribed_to_premium"] = false;
    d["id"] = user_id(u);
    d["can_create_subreddit"] = true;
    d["over_18"] = true;
    d["is_gold"] = false;
    d["is_mod"] = true;
    d["awarder_karma"] = 0;
    d["suspension_expiration_utc"] = nullptr;
    d["has_stripe_subscription"] = false;
    d["is_suspended"] = false;
    d["pref_video_autoplay"] = true;
    d["in_chat"] = true;
    d["has_android_subscription"] = false;
    d["in_redesign_beta"] = true;
    d["icon_img"] = "https://www.redditstatic.com/avatars/defaults/v2/avatar_default_2.png";
    d["has_mod_mail"] = false;
    d["pref_nightmode"] = false;
    d["awardee_karma"] = 0;
    d["hide_from_robots"] = false;
    d["password_set"] = true;
    d["link_karma"] = 1234;
    d["force_password_reset"] = false;
    d["total_karma"] = 1234 + 5678;
    d["seen_give_award_tooltip"] = false;
    d["inbox_count"] = unread;
    d["seen_premium_adblock_modal"] = false;
    d["pref_top_karma_subreddits"] = true;
    d["has_mail"] = unread > 0;
    d["pref_show_snoovatar"] = false;
    d["name"] = u;
    d["pref_clickgadget"] = 5;
    d["created"] = t0_ - 1200.0 * kDay;
    d["gold_creddits"] = 0;
    d["created_utc"] = t0_ - 1200.0 * kDay;
    d["has_ios_subscription"] = false;
    d["pref_show_twitter"] = false;
    d["in_beta"] = false;
    d["comment_karma"] = 5678;
    d["accept_followers"] = true;
    d["has_subscribed"] = true;
    return d.dump();
}

// Puts the stored pieces of JSON text together into one object.
std::string World::prefs() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    J d = J::object();
    for (const auto& [k, v] : prefs_) d[k] = J::parse(v);
    return d.dump();
}

// Replaces the settings named in the body, keeps the others and returns them all. Values are not
// checked against a list, so an unknown key is stored as well.
std::string World::patch_prefs(const std::string& json_body) {
    // With exceptions turned off, a faulty text yields a discarded value, which is not an object;
    // the settings then stay unchanged and the current ones are returned.
    J changes = J::parse(json_body, nullptr, false);
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (changes.is_object())
        for (auto& [k, v] : changes.items()) prefs_[k] = v.dump();
    return prefs();
}

std::string World::karma() const {
    J list = J::array();
    for (const SubredditInfo& s : subs_)
        if (s.subscribed) list.push_back({{"sr", s.name}, {"comment_karma", 100}, {"link_karma", 20}});
    return J{{"kind", "KarmaList"}, {"data", list}}.dump();
}

std::string World::friends() const {
    J list = J::array();
    // The counter moves each friend's date back by one day, starting at 30 days before the start,
    // and gives each a different rel_id.
    int k = 0;
    for (const std::string& f : options_.friends)
        list.push_back({{"date", t0_ - (30.0 + k) * kDay}, {"rel_id", "r9_" + base36(900000 + k++)}, {"name", f}, {"id", "t2_" + user_id(f)}});
    return J{{"kind", "UserList"}, {"data", {{"children", list}}}}.dump();
}

// ---------------------------------------------------------------- inbox

std::string World::inbox(const std::string& where, const ListingQuery& q, bool mark_read) {
    // Taken before catch_up, and held until the read marks are set, so no other call can add or
    // change items between making the page and marking it.
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    std::vector<Message*> items;
    if (where == "sent") {
        for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) items.push_back(&*it);
    } else {
        for (auto it = inbox_.rbegin(); it != inbox_.rend(); ++it) {
            Message& m = *it;
            // "inbox" takes everything, "messages" the private messages, "comments" and
            // "selfreply" the comment replies. An unknown word matches nothing and gives an empty
            // listing.
            bool take = where == "inbox" || (where == "unread" && m.unread) || (where == "messages" && !m.was_comment) ||
                        ((where == "comments" || where == "selfreply") && m.was_comment);
            if (take) items.push_back(&m);
        }
    }
    J out = page(items, q, [this](Message* m, bool want) {
        return std::make_pair(std::string(m->was_comment ? "t1_" : "t4_") + m->id, want ? message_json(*m) : J());
    });
    // Runs after the page is built, so the answer still shows the items as new while the next one
    // will not. Only the entries on this page are marked, not the whole list. Matching by bare id
    // is enough, as message and comment ids differ in length.
    if (mark_read && where != "sent") {
        for (const J& c : out["data"]["children"]) {
            std::string id = c["data"]["id"];
            for (Message& m : inbox_)
                if (m.id == id) m.unread = false;
        }
    }
    return out.dump();
}

// Counts entries of the inbox only; the read state of answers inside a conversation is kept
// separately and not added.
int World::unread_count() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    int n = 0;
    for (const Message& m : inbox_) n += m.unread ? 1 : 0;
    return n;
}

// Sets or clears the unread mark, also on the answers inside a conversation, which are not entries
// of inbox_ themselves. Unknown names have no effect.
void World::mark_read(const std::vector<std::string>& fullnames, bool read) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    for (const std::string& fn : fullnames) {
        // Drops the three characters of "t1_" or "t4_" without checking which it is; a string of
        // three characters or fewer is taken as it stands.
        std::string id = fn.size() > 3 ? fn.substr(3) : fn;
        for (Message& m : inbox_) {
            if (m.id == id) m.unread = !read;
            for (Message& r : m.replies)
                if (r.id == id) r.unread = !read;
        }
    }
}

void World::mark_all_read() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    for (Message& m : inbox_) m.unread = false;
}

// Checks all fields and reports every problem at once; only a message without errors is stored. It
// goes to the sent list and not to the inbox, even when the user is the receiver.
std::string World::compose(const std::string& to, const std::string& subject, const std::string& text) {
    J errors = J::array();
    if (to.empty()) errors.push_back({"NO_USER", "please enter a username", "to"});
    if (subject.empty()) errors.push_back({"NO_SUBJECT", "please enter a subject", "subject"});
    if (text.empty()) errors.push_back({"NO_TEXT", "we need something here", "text"});
    if (errors.empty()) {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        Message m;
        m.id = base36(kMessageBase + static_cast<std::uint64_t>(next_message_number_++));
        m.author = options_.username;
        m.dest = to;
        m.subject = subject;
        m.body = text;
        m.body_html = "<!-- SC_OFF --><div class=\"md\"><p>" + html_escape(text) + "</p>\n</div><!-- SC_ON -->";
        m.created = now();
        m.unread = false;
        sent_.push_back(m);
    }
    return J{{"json", {{"errors", errors}}}}.dump();
}

// ---------------------------------------------------------------- multireddits

std::string World::multis_of(const std::string& owner) {
    // An owner without multireddits gets an empty array.
    std::lock_guard<std::recursive_mutex> lock(mu_);
    J out = J::array();
    for (const Multi& m : multis_)
        if (lower(m.owner) == lower(owner)) out.push_back(multi_json(m));
    return out.dump();
}

std::optional<std::string> World::multi(const std::string& owner, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    for (const Multi& m : multis_)
        if (lower(m.owner) == lower(owner) && lower(m.name) == lower(name)) return multi_json(m).dump();
    return std::nullopt;
}

// The name is appended only if it is not there yet, so adding twice changes nothing. It is not
// checked against the subreddits that exist; one that does not exist simply adds no posts to the
// listing.
std::string World::multi_add(const std::string& owner, const std::string& name, const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    Multi* found = nullptr;
    for (Multi& m : multis_)
        if (lower(m.owner) == lower(owner) && lower(m.name) == lower(name)) found = &m;
    if (!found) {  // adding to a multireddit that does not exist yet makes it
        multis_.push_back({owner, name, "", {}, now()});
        found = &multis_.back();
    }
    if (std::find(found->subreddits.begin(), found->subreddits.end(), sub) == found->subreddits.end())
        found->subreddits.push_back(sub);
    return J{{"name", sub}}.dump();
}

// The result says whether the multireddit exists, not whether the subreddit was in it; removing
// one that is not there is a success.
bool World::multi_remove(const std::string& owner, const std::string& name, const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    for (Multi& m : multis_)
        if (lower(m.owner) == lower(owner) && lower(m.name) == lower(name)) {
            auto& s = m.subreddits;
            s.erase(std::remove_if(s.begin(), s.end(), [&](const std::string& x) { return lower(x) == lower(sub); }), s.end());
            return true;
        }
    return false;
}

// Creates or replaces: one of the same owner and name is taken out first, so there are never two,
// and the new one gets the current time. Missing or mistyped fields are skipped, and a text that
// is not JSON leads to an empty multireddit.
std::string World::multi_create(const std::string& owner, const std::string& name, const std::string& model_json) {
    J model = J::parse(model_json, nullptr, false);
    std::lock_guard<std::recursive_mutex> lock(mu_);
    Multi m{owner, name, "", {}, now()};
    if (model.is_object()) {
        // The type is tested before each conversion, because converting a JSON value of another
        // type to a string throws.
        if (model.contains("description_md") && model["description_md"].is_string()) m.description = model["description_md"];
        if (model.contains("subreddits") && model["subreddits"].is_array())
            for (const J& s : model["subreddits"])
                if (s.is_object() && s.contains("name") && s["name"].is_string()) m.subreddits.push_back(s["name"]);
    }
    multis_.erase(std::remove_if(multis_.begin(), multis_.end(),
                                 [&](const Multi& x) { return lower(x.owner) == lower(owner) && lower(x.name) == lower(name); }),
                  multis_.end());
    multis_.push_back(m);
    return multi_json(m).dump();
}

// ---------------------------------------------------------------- live threads

std::optional<std::string> World::live_about(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    for (const LiveThread& l : live_)
        if (l.id == id) return live_json(l).dump();
    return std::nullopt;
}

// No value means an unknown thread. A known one gives its updates newest first, with "LiveUpdate_"
// names as cursors.
std::optional<std::string> World::live_updates(const std::string& id, const ListingQuery& q) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    for (const LiveThread& l : live_) {
        if (l.id != id) continue;
        // Pointers are used so that the stored updates are not copied for each request; catch_up,
        // which appends to them, has already run.
        std::vector<const LiveUpdate*> newest_first;
        for (auto it = l.updates.rbegin(); it != l.updates.rend(); ++it) newest_first.push_back(&*it);
        return page(newest_first, q, [this](const LiveUpdate* u, bool want) {
                   return std::make_pair("LiveUpdate_" + u->id, want ? live_update_json(*u) : J());
               }).dump();
    }
    return std::nullopt;
}

// Answers in the order asked and leaves out unknown ids.
std::string World::live_by_ids(const std::vector<std::string>& ids) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    J children = J::array();
    for (const std::string& id : ids)
        for (const LiveThread& l : live_)
            if (l.id == id) children.push_back(live_json(l));
    return listing(std::move(children), "", "").dump();
}

// ---------------------------------------------------------------- actions

bool World::vote(const std::string& fullname, int dir) {
    // Refuses anything but an existing post or comment, so votes_ holds no names without an item
    // behind them.
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    bool exists = (fullname.rfind("t3_", 0) == 0 && find_post(id)) || (fullname.rfind("t1_", 0) == 0 && find_comment(id));
    if (!exists) return false;
    // The direction replaces an earlier one and is not added to it, so voting up twice counts
    // once. Zero is stored as a value; score_of and likes_of treat it as no vote.
    votes_[fullname] = std::clamp(dir, -1, 1);
    return true;
}

// Two containers work together: saved_ answers whether an item is saved and saved_order_ keeps the
// sequence. Both have to change together. Unsaving something that was not saved still returns
// true.
bool World::save(const std::string& fullname, bool saved) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    bool exists = (fullname.rfind("t3_", 0) == 0 && find_post(id)) || (fullname.rfind("t1_", 0) == 0 && find_comment(id));
    if (!exists) return false;
    // The saved list is newest first; saving again moves an item to the top.
    saved_order_.erase(std::remove(saved_order_.begin(), saved_order_.end(), fullname), saved_order_.end());
    if (saved) {
        saved_.insert(fullname);
        saved_order_.push_back(fullname);
    } else {
        saved_.erase(fullname);
    }
    return true;
}

// Posts only, which user_listing relies on when it cuts off three characters and looks for a post.
bool World::hide(const std::string& fullname, bool hidden) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (fullname.rfind("t3_", 0) != 0 || !find_post(fullname.substr(3))) return false;
    if (hidden)
        hidden_.insert(fullname);
    else
        hidden_.erase(fullname);
    return true;
}

// Adds a comment by the user under a post or comment and returns it in the form Reddit uses for
// new things. Failures are reported inside the JSON with a code, a text and the field concerned.
// The text is stored as one escaped paragraph, without reading markdown.
std::string World::comment(const std::string& parent_fullname, const std::string& text) {
    auto error = [](const char* code, const char* msg, const char* field) {
        return J{{"json", {{"errors", J::array({J::array({code, msg, field})})}}}}.dump();
    };
    if (text.empty()) return error("NO_TEXT", "we need something here", "text");
    // A "t4_" parent is a private message, so its answer goes into a conversation instead of a
    // comment tree.
    if (parent_fullname.rfind("t4_", 0) == 0) return inbox_reply(parent_fullname, text);
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::string post_id;
    if (parent_fullname.rfind("t3_", 0) == 0 && find_post(parent_fullname.substr(3))) {
        post_id = parent_fullname.substr(3);
        if (find_post(post_id)->locked) return error("THREAD_LOCKED", "Comments are locked.", "parent");
    } else if (parent_fullname.rfind("t1_", 0) == 0) {
        if (const Comment* c = find_comment(parent_fullname.substr(3))) post_id = c->post_id;
    }
    // Must come before add_comment, whose lookup of the parent would throw for an unknown one.
    if (post_id.empty()) return error("INVALID_PARENT", "that parent does not exist", "parent");
    Comment& c = add_comment(post_id, parent_fullname, options_.username, text, now());
    c.body_html = "<div class=\"md\"><p>" + html_escape(text) + "</p>\n</div>";
    // The author's own upvote: together with the base of 0 set below, the new comment shows a
    // score of 1 and likes as true, and withdrawing the vote brings it to 0. The JSON is made
    // after both are set.
    votes_["t1_" + c.id] = 1;
    c.base_score = 0;
    J thing = comment_json(c);
    return J{{"json", {{"errors", J::array()}, {"data", {{"things", J::array({thing})}}}}}}.dump();
}

// Replaces the text of the user's own comment or text post and returns the changed item. The
// markdown and HTML forms are written together so that they keep agreeing.
std::string World::edit(const std::string& fullname, const std::string& text) {
    auto error = [](const char* code, const char* msg, const char* field) {
        return J{{"json", {{"errors", J::array({J::array({code, msg, field})})}}}}.dump();
    };
    if (text.empty()) return error("NO_TEXT", "we need something here", "text");
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    Body b;
    b.md = text;
    b.html = "<p>" + html_escape(text) + "</p>\n";
    if (fullname.rfind("t1_", 0) == 0 && find_comment(id)) {
        // Goes through the index again because find_comment returns a pointer to const, while the
        // text has to be changed here.
        auto [pid, idx] = comment_index_.at(id);
        Comment& c = comments_.at(pid)[static_cast<std::size_t>(idx)];
        if (c.author != options_.username) return error("NOT_AUTHOR", "you can only edit your own comments", "thing_id");
        c.body = b.md;
        c.body_html = "<div class=\"md\">" + b.html + "</div>";
        return J{{"json", {{"errors", J::array()}, {"data", {{"things", J::array({comment_json(c)})}}}}}}.dump();
    }
    if (fullname.rfind("t3_", 0) == 0 && find_post(id)) {
        Post& p = posts_[post_index_.at(id)];
        // Besides other people's posts this refuses link posts, which have an address and no text
        // to edit.
        if (p.author != options_.username || !p.url.empty())
            return error("NOT_AUTHOR", "you can only edit the text of your own posts", "thing_id");
        p.selftext = b.md;
        p.selftext_html = "<!-- SC_OFF --><div class=\"md\">" + b.html + "</div><!-- SC_ON -->";
        return J{{"json", {{"errors", J::array()}, {"data", {{"things", J::array({post_json(p)})}}}}}}.dump();
    }
    return error("INVALID_THING", "that item does not exist", "thing_id");
}

// Only the user's own items can be removed, and only once: afterwards the author is "[deleted]",
// so a second call returns false.
bool World::remove(const std::string& fullname) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const std::string id = fullname.size() > 3 ? fullname.substr(3) : "";
    if (fullname.rfind("t1_", 0) == 0 && find_comment(id)) {
        auto [pid, idx] = comment_index_.at(id);
        Comment& c = comments_.at(pid)[static_cast<std::size_t>(idx)];
        if (c.author != options_.username) return false;
        // The comment is blanked but stays in the list. Erasing it would shift the positions held
        // in comment_index_ and in the children of other comments, and its replies would lose
        // their parent.
        c.author = "[deleted]";
        c.body = "[deleted]";
        c.body_html = "<div class=\"md\"><p>[deleted]</p>\n</div>";
        return true;
    }
    if (fullname.rfind("t3_", 0) == 0 && find_post(id)) {
        Post& p = posts_[post_index_.at(id)];
        if (p.author != options_.username) return false;
        p.author = "[deleted]";
        // A link post loses only its author; its title and address stay.
        if (p.url.empty()) {
            p.selftext = "[deleted]";
            p.selftext_html = "<!-- SC_OFF --><div class=\"md\"><p>[deleted]</p>\n</div><!-- SC_ON -->";
        }
        return true;
    }
    return false;
}

// Checks the request, collecting all errors, then lets new_post make a random post and overwrites
// its content. Any new field that new_post draws has to be reset here too, or it will show up in
// the user's post.
std::string World::submit(const std::string& sub, const std::string& kind, const std::string& title,
                          const std::string& text, const std::string& url) {
    J errors = J::array();
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const SubredditInfo* s = find_sub(sub);
    if (!s) errors.push_back({"SUBREDDIT_NOEXIST", "that community doesn't exist", "sr"});
    if (title.empty()) errors.push_back({"NO_TEXT", "we need something here", "title"});
    // Counts bytes, not characters: 300 pass and 301 do not, and a letter beyond ASCII in UTF-8
    // takes more than one.
    if (title.size() > 300) errors.push_back({"TOO_LONG", "this is too long (max: 300)", "title"});
    if (kind == "link" && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        errors.push_back({"BAD_URL", "you should check that url", "url"});
    if (kind != "self" && kind != "link") errors.push_back({"INVALID_OPTION", "that option is not valid", "kind"});
    if (!errors.empty()) return J{{"json", {{"errors", errors}}}}.dump();
    // Brings the world up to date first, so that due posts get their ids before this one and ids
    // keep growing with time.
    catch_up();
    Post& p = new_post(s->name, options_.username, now(), static_cast<unsigned>(next_post_number_) * 7919u);
    p.title = title;
    p.flair.clear();
    p.base_score = 0;
    p.stickied = p.over_18 = p.spoiler = p.locked = false;
    // The random post may have been a crosspost, for which add_media raised the original's count.
    // It is lowered before the lines below clear the media tag and the original's id, both of
    // which are needed here.
    if (p.media == "crosspost") --crossposts_[p.crosspost_of];
    p.media.clear();
    p.crosspost_of.clear();
    if (kind == "self") {
        p.url.clear();
        p.selftext = text;
        p.selftext_html = text.empty() ? "" : "<!-- SC_OFF --><div class=\"md\"><p>" + html_escape(text) + "</p>\n</div><!-- SC_ON -->";
    } else {
        p.url = url;
        p.selftext.clear();
        p.selftext_html.clear();
    }
    p.comment_target = 0;
    // Makes no comments with a target of 0 but creates the entry that the listings and
    // comments_page look up.
    generate_comments(p);
    // The user's own vote; with the base of 0 the post starts at a score of 1.
    votes_["t3_" + p.id] = 1;
    const std::string permalink = "https://www.reddit.com/r/" + p.subreddit + "/comments/" + p.id + "/" + slug(p.title) + "/";
    return J{{"json", {{"errors", J::array()}, {"data", {{"url", permalink}, {"drafts_count", 0}, {"id", p.id}, {"name", "t3_" + p.id}}}}}}.dump();
}

// Accepts names in any case or "t5_" fullnames. Known subreddits are changed even when another in
// the list is unknown; the result is true only if each was found, and for an empty list.
bool World::subscribe(const std::vector<std::string>& subs, bool on) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    bool all = true;
    for (const std::string& name : subs) {
        bool found = false;
        for (SubredditInfo& s : subs_)
            if (lower(s.name) == lower(name) || "t5_" + s.id == name) {
                s.subscribed = on;
                found = true;
            }
        all = all && found;
    }
    return all;
}

// The same four flairs for every subreddit that exists, and no value for others.
std::optional<std::string> World::link_flairs(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (!find_sub(sub)) return std::nullopt;
    J out = J::array();
    // The names and the "f1a7-" ids have to match the flairs drawn in new_post and the
    // link_flair_template_id in post_json; otherwise a client cannot connect a post's flair with
    // this list.
    for (const char* text : {"Question", "Discussion", "News", "Tutorial"}) {
        out.push_back({{"type", "text"},
                       {"text_editable", false},
                       {"allowable_content", "all"},
                       {"text", text},
                       {"max_emojis", 10},
                       {"text_color", "dark"},
                       {"mod_only", false},
                       {"css_class", lower(text)},
                       {"richtext", J::array({{{"e", "text"}, {"t", text}}})},
                       {"background_color", ""},
                       {"id", "f1a7-" + lower(text)}});
    }
    return out.dump();
}

// Builds the sidebar in two parts: items holds the widgets by id and layout names the ids in order
// of appearance. No value means an unknown subreddit.
std::optional<std::string> World::widgets(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const SubredditInfo* s = find_sub(sub);
    if (!s) return std::nullopt;
    const std::string tag = s->id;
    // The id is hashed from the subreddit's id and the kind of widget, so it differs between
    // subreddits and stays the same from one request to the next.
    auto wid = [&](const char* what) { return "widget_" + base36(hash_text(tag + what) % 3000000000000ULL); };
    auto md = [](const std::string& text) {
        return "<!-- SC_OFF --><div class=\"md\"><p>" + html_escape(text) + "</p>\n</div><!-- SC_ON -->";
    };
    J items = J::object();
    const std::string idcard = "widget_id-card-" + tag, mods = tag + "-moderator", rules_id = "widget_rules-" + tag;
    items[idcard] = {{"kind", "id-card"},
                     {"description", s->title + " on Reddit."},
                     {"subscribersText", "Members"},
                     {"currentlyViewingCount", s->subscribers / 500},
                     {"subscribersCount", s->subscribers},
                     {"currentlyViewingText", "Online"},
                     {"shortName", "About the community"},
                     {"id", idcard}};
    items[mods] = {{"kind", "moderators"},
                   {"mods", J::array({{{"name", "maple_keys"}, {"authorFlairType", "text"}, {"authorFlairTextColor", "dark"},
                                       {"authorFlairBackgroundColor", ""}, {"authorFlairRichText", J::array()},
                                       {"authorFlairText", nullptr}}})},
                   {"totalMods", 1},
                   {"id", mods}};
    const std::string menu = wid("menu"), text = wid("text"), button = wid("button"), community = wid("community"),
                      image = wid("image");
    items[menu] = {{"kind", "menu"},
                   {"data", J::array({{{"text", "Guides"},
                                       {"children", J::array({{{"url", "https://example.com/guides/start"}, {"text", "Getting started"}},
                                                              {{"url", "https://example.com/guides/keys"}, {"text", "Keys"}}})}},
                                      {{"url", "https://example.com/" + lower(s->name)}, {"text", "Home page"}}})},
                   {"id", menu}};
    const std::string welcome = "Welcome to r/" + s->name + ". Read the rules & be kind.";
    items[text] = {{"kind", "textarea"}, {"text", welcome}, {"textHtml", md(welcome)}, {"shortName", "Welcome"},
                   {"styles", {{"headerColor", ""}, {"backgroundColor", ""}}}, {"id", text}};
    items[button] = {{"kind", "button"},
                     {"buttons", J::array({{{"kind", "text"}, {"url", "https://example.com/chat"}, {"text", "Chat with us"},
                                            {"color", "#014980"}, {"fillColor", "#ffffff"}, {"textColor", "#014980"}}})},
                     {"description", "Places to talk."},
                     {"descriptionHtml", md("Places to talk.")},
                     {"shortName", "Links"},
                     {"id", button}};
    J others = J::array();
    // Takes the first two other subreddits in list order. The address comparison works because s
    // points into subs_ itself.
    for (const SubredditInfo& o : subs_)
        if (&o != s && others.size() < 2)
            others.push_back({{"isSubscribed", o.subscribed}, {"iconUrl", ""}, {"name", o.name}, {"subscribers", o.subscribers},
                              {"primaryColor", ""}, {"communityIcon", ""}, {"isNSFW", false}, {"prefixedName", "r/" + o.name}});
    items[community] = {{"kind", "community-list"}, {"data", std::move(others)}, {"shortName", "Neighbours"}, {"id", community}};
    J rule_list = J::array();
    int prio = 0;
    for (const char* r : {"Be kind", "Stay on topic"})
        rule_list.push_back({{"violationReason", r}, {"description", std::string(r) + "."}, {"createdUtc", s->created},
                             {"priority", prio++}, {"descriptionHtml", md(std::string(r) + ".")}, {"shortName", r}});
    items[rules_id] = {{"shortName", "Rules"}, {"kind", "subreddit-rules"}, {"data", std::move(rule_list)},
                       {"id", rules_id}, {"display", "compact"}};
    items[image] = {{"kind", "image"},
                    {"data", J::array({{{"url", "https://styles.redditmedia.com/t5_" + tag + "/styles/image_widget_" + tag + ".png"},
                                        {"width", 300}, {"linkUrl", nullptr}, {"height", 100}}})},
                    {"shortName", "Banner"},
                    {"id", image}};
    // Every id used here must be a key of items. The id card, the menu and the moderators have
    // places of their own, and the other five stand in the sidebar in this order; a new widget
    // needs an entry in both objects.
    J layout = {{"idCardWidget", idcard},
                {"topbar", {{"order", J::array({menu})}}},
                {"sidebar", {{"order", J::array({text, button, community, rules_id, image})}}},
                {"moderatorWidget", mods}};
    return J{{"items", std::move(items)}, {"layout", std::move(layout)}}.dump();
}

}  // namespace fake_reddit
