/*
 * Answers Reddit's OAuth and API requests over HTTP from a simulated World, whose clock also
 * decides when codes and tokens expire. Building a Server creates the world, then the Fixture that
 * receives requests, and then installs the path rewriting, the OAuth routes and the API routes, in
 * that order. A client trades a code or the refresh token for an access token, and a route
 * registered through State::api checks that token before its handler runs. The handlers mostly
 * read parameters, call the World and wrap its text in a Response, with 404 where it has nothing.
 * Tokens, codes and the rate-limit count are shared between requests under one mutex.
 */
#include "tools/fake-reddit/server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/routes.h"

namespace fake_reddit {

namespace {

using J = nlohmann::json;

// Takes both the plain and the URL variant of the base64 alphabet and skips any other character,
// padding "=" included. For "YTo=" the values 24, 19 and 40 arrive: after two of them 12 bits are
// held and the top 8 give "a", after the third 10 bits are held and give ":". The 2 bits left over
// are dropped.
std::string base64_decode(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : in) {
        int v = value(c);
        if (v < 0) continue;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

// Mixes in one byte at a time by xor and multiplication, wrapping modulo 2^64. The result is 16
// hex digits that depend on the text alone, which is what lets refresh_token() be worked out anew
// on each call. The buffer has one more place for the closing zero.
std::string hex_hash(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Empty pieces are dropped: "a,,b," gives "a" and "b", and an empty string gives an empty list, so
// loops over a missing parameter do nothing.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The fallback covers an empty string, text that does not start with a number and a number too
// large for int, since stoi throws for the last two. Trailing text is ignored: "12abc" gives 12.
int to_int(const std::string& s, int fallback) {
    try {
        return s.empty() ? fallback : std::stoi(s);
    } catch (...) {
        return fallback;
    }
}

// Used both to register a front-page route for each name and to refuse other words in the sort
// piece of subreddit and multireddit paths.
const std::set<std::string> kSorts = {"hot", "new", "top", "rising", "controversial", "best"};

// Collects the paging and sorting parameters that the listing handlers share. A missing or
// unreadable limit becomes 25 and a missing time range "all".
ListingQuery listing_query(const Request& r, const std::string& sort) {
    ListingQuery q;
    // The caller's sort wins and the parameter counts only when the caller passes an empty one. So
    // "/r/x/top?sort=new" is listed by "top", while a search, which passes "", follows the
    // parameter.
    q.sort = r.has_param("sort") && sort.empty() ? r.param("sort") : sort;
    q.t = r.has_param("t") ? r.param("t") : "all";
    q.limit = to_int(r.param("limit"), 25);
    q.after = r.param("after");
    q.before = r.param("before");
    return q;
}

// The one answer for a missing, unknown or expired access token. The header is the standard bearer
// challenge, from which a client can tell that it needs a new token.
Response unauthorized() {
    Response res = json(401, R"({"message": "Unauthorized", "error": 401})");
    res.header("www-authenticate", "Bearer realm=\"reddit\", error=\"invalid_token\"");
    return res;
}

// The title is escaped here but the body goes in as it is, so callers have to escape request
// values before they build it.
Response page(int status, const std::string& title, const std::string& body) {
    return html(status, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
                            "</title></head>\n<body>\n<h1>" + html_escape(title) + "</h1>\n" + body + "</body></html>\n");
}

}  // namespace

// Holds what the routes share. Their handlers capture `this` or a reference to `world`, so a State
// must stay at one address for as long as the fixture runs; Server keeps it behind a unique_ptr
// for that.
struct Server::State {
    // Stays the first member: members are initialised in the order of declaration, and both
    // `world` and `fixture` are built from it.
    ServerOptions options;
    World world;
    Fixture fixture;  // after `world`: it stops before the world goes away

    // Guards the members below it. It is not recursive, so new_access_token() and new_code(),
    // which lock it themselves, must not be called with it held.
    std::mutex mu;
    std::map<std::string, double> access_tokens;  // token -> expiry (world clock)
    // A login code waiting to be exchanged. An empty redirect_uri means that the exchange may name
    // any address; otherwise it must repeat this one exactly.
    struct Code {
        std::string redirect_uri;
        double expires;
    };
    std::map<std::string, Code> codes;
    // Numbers access tokens and codes from one series, so two issued at the same moment of the
    // world clock still come from different numbers.
    std::uint64_t counter = 0;
    // Start of the current rate-limit window on the world clock, and the requests counted in it so
    // far.
    double window_start = 0;
    int window_used = 0;

    // The lambda reads the member `options`, not the parameter `o`, which has been moved from by
    // the time `world` is built.
    explicit State(ServerOptions o)
        : options(std::move(o)),
          world([&] {
              WorldOptions w;
              w.username = options.username;
              w.seed = options.seed;
              w.interval_seconds = options.interval_seconds;
              w.feed_multi = options.feed_multi;
              return w;
          }()),
          fixture(options.port) {}

    // Derived from the user name and the seed and stored nowhere, so the same options give the
    // same token in each run, and clearing the access tokens does not affect it.
    std::string refresh_token() const {
        return "fr-" + options.username + "-" + hex_hash(std::to_string(options.seed) + ":" + options.username);
    }

    // The number inside the token keeps it unique even if the shortened hash repeats. The expiry
    // is on the world clock, so advance() can age a token without waiting.
    std::string new_access_token() {
        std::lock_guard<std::mutex> lock(mu);
        const std::uint64_t n = ++counter;
        std::string t = "fa-" + std::to_string(n) + "-" + hex_hash(std::to_string(n) + refresh_token()).substr(0, 10);
        access_tokens[t] = world.now() + options.token_lifetime_seconds;
        return t;
    }

    // A code lasts 600 seconds of world time. One issued at 1000 is still taken at 1599 and
    // refused from 1600 on, because token_endpoint() wants the expiry to be later than now.
    std::string new_code(const std::string& redirect_uri) {
        std::lock_guard<std::mutex> lock(mu);
        std::string c = "qc" + hex_hash("code" + std::to_string(++counter) + std::to_string(world.now())).substr(0, 14);
        codes[c] = {redirect_uri, world.now() + 600};
        return c;
    }

    bool bearer_ok(const Request& r) {
        std::string h = r.header("authorization");
        // The scheme is compared without regard to case. Once these seven characters match, the
        // header is long enough for the substr(7) below, which would throw on a shorter one.
        if (lower(h.substr(0, 7)) != "bearer ") return false;
        std::string token = h.substr(7);
        std::lock_guard<std::mutex> lock(mu);
        auto it = access_tokens.find(token);
        // A token is already refused at the exact second of its expiry.
        return it != access_tokens.end() && it->second > world.now();
    }

    // Reddit's rate-limit headers over a ten-minute window of 1000 requests.
    void add_ratelimit(Response& res) {
        double now = world.now();
        int used, reset;
        {
            std::lock_guard<std::mutex> lock(mu);
            // Windows start at multiples of 600 on the world clock, not at the first request. At
            // 1450 with an older window, fmod gives 250, so the new window starts at 1200 and the
            // reset is reported as 350 seconds away.
            if (now - window_start >= 600) {
                window_start = now - std::fmod(now, 600.0);
                window_used = 0;
            }
            used = ++window_used;
            reset = static_cast<int>(600 - (now - window_start));
        }
        // The remaining count stops at 0 while the used count goes on rising. Nothing is refused
        // for passing 1000; the numbers are only reported.
        with_ratelimit(res, std::max(0, 1000 - used), reset, used);
    }

    // An API route: the bearer token is checked first, and rate-limit headers added.
    void api(const std::string& method, const std::string& path, std::function<Response(const Request&)> fn) {
        fixture.route(method, path, [this, fn = std::move(fn)](const Request& r) {
            // A refused request returns before the handler runs, so it changes nothing in the
            // world, is not counted in the window and gets no rate-limit headers. The mutex is
            // free again when bearer_ok() returns, so it is not held during the handler.
            if (!bearer_ok(r)) return unauthorized();
            Response res = fn(r);
            add_ratelimit(res);
            return res;
        });
    }

    void install_oauth();
    void install_api();
    Response token_endpoint(const Request& r);
};

// ---------------------------------------------------------------- OAuth

void Server::State::install_oauth() {
    auto authorize = [this](const Request& r) {
        const std::string client_id = r.param("client_id");
        const std::string redirect_uri = r.param("redirect_uri");
        // With no client id in the options, any non-empty one is accepted; otherwise it has to
        // match. token_endpoint() applies the same rule.
        if (client_id.empty() || (!options.client_id.empty() && client_id != options.client_id))
            return page(400, "Bad request", "<p>The client id is missing or unknown.</p>\n");
        if (r.param("response_type") != "code")
            return page(400, "Bad request", "<p>Only the code flow (response_type=code) is served here.</p>\n");
        // Only web addresses may receive the code: anything else could run in the browser.
        const bool redirect_ok = redirect_uri.rfind("http://", 0) == 0 || redirect_uri.rfind("https://", 0) == 0;
        // A code is made even when the address is not a web address, since the page also shows it
        // for copying. It is then stored with an empty address, which frees the exchange from the
        // address comparison.
        const std::string code = new_code(redirect_ok ? redirect_uri : "");
        std::string body = "<p>The application with the client id <strong>" + html_escape(client_id) +
                           "</strong> asks to use the account u/" + html_escape(options.username) + ".</p>\n<p>Scope: " +
                           html_escape(r.param("scope")) + ". Duration: " + html_escape(r.param("duration")) +
                           ". State: " + html_escape(r.param("state")) + ".</p>\n";
        // Sending this GET form puts `state` and `code` into the query of the redirect address, as
        // Reddit's own redirect does. The state goes back unchanged so that the application can
        // match it to its request.
        if (redirect_ok) {
            body += "<form method=\"get\" action=\"" + html_escape(redirect_uri) +
                    "\">\n<input type=\"hidden\" name=\"state\" value=\"" + html_escape(r.param("state")) +
                    "\">\n<input type=\"hidden\" name=\"code\" value=\"" + code +
                    "\">\n<button type=\"submit\">Allow</button>\n</form>\n";
        }
        body += "<p id=\"code\">Your code is: " + code + "</p>\n";
        return page(200, "Allow access to your account?", body);
    };
    fixture.route("GET", "/api/v1/authorize", authorize);
    fixture.route("GET", "/api/v1/authorize.compact", authorize);

    // The maker's redirect page: shows the code that came with the redirect.
    fixture.route("GET", options.redirect_path, [](const Request& r) {
        if (!r.param("error").empty())
            return page(200, "Access was not allowed", "<p>Reddit said: " + html_escape(r.param("error")) + ".</p>\n");
        return page(200, "Almost done", "<p id=\"code\">Your code is: " + html_escape(r.param("code")) +
                                            "</p>\n<p>Copy it into the program.</p>\n");
    });

    // The OAuth routes go straight to the fixture rather than through api(), because a client
    // asking for its first token has no bearer token to show.
    fixture.route("POST", "/api/v1/access_token", [this](const Request& r) { return token_endpoint(r); });
    fixture.route("POST", "/api/v1/revoke_token", [this](const Request& r) {
        std::lock_guard<std::mutex> lock(mu);
        // Erasing an unknown token does nothing, so the answer is 204 either way.
        access_tokens.erase(r.param("token"));
        return text(204, "");
    });
}

// Checks the application first, then serves two kinds of grant: a code, which yields an access and
// a refresh token, and a refresh token, which yields a new access token.
Response Server::State::token_endpoint(const Request& r) {
    // The application identifies itself with HTTP basic auth: client id and (possibly empty) secret.
    std::string auth = r.header("authorization");
    if (lower(auth.substr(0, 6)) != "basic ") return json(401, R"({"message": "Unauthorized", "error": 401})");
    std::string pair = base64_decode(auth.substr(6));
    // The client id is what stands before the first colon: "YTo=" decodes to "a:", which gives
    // "a". Without a colon, find returns npos and the whole text is taken as the id.
    std::string client_id = pair.substr(0, pair.find(':'));
    if (client_id.empty() || (!options.client_id.empty() && client_id != options.client_id))
        return json(401, R"({"message": "Unauthorized", "error": 401})");

    const std::string grant = r.form_param("grant_type");
    const int lifetime = options.token_lifetime_seconds;
    if (grant == "authorization_code") {
        const std::string code = r.form_param("code");
        bool ok = false;
        {
            // The lock needs this block of its own: new_access_token() below locks the same mutex
            // and would hang if it were still held.
            std::lock_guard<std::mutex> lock(mu);
            auto it = codes.find(code);
            // An unknown code, an expired one and a different address all end in the same
            // "invalid_grant". A failed attempt leaves the code in the map, so it can still be
            // exchanged with the right address until it expires.
            if (it != codes.end() && it->second.expires > world.now() &&
                (it->second.redirect_uri.empty() || it->second.redirect_uri == r.form_param("redirect_uri"))) {
                ok = true;
                codes.erase(it);  // a code is good for one exchange
            }
        }
        if (!ok) return json(400, R"({"error": "invalid_grant"})");
        J answer = {{"access_token", new_access_token()},
                    {"token_type", "bearer"},
                    {"expires_in", lifetime},
                    {"refresh_token", refresh_token()},
                    {"scope", "*"}};
        return json(answer.dump());
    }
    if (grant == "refresh_token") {
        if (r.form_param("refresh_token") != refresh_token()) return json(400, R"({"error": "invalid_grant"})");
        // No refresh token is sent here; the client goes on using the one it has, which stays the
        // same.
        J answer = {{"access_token", new_access_token()}, {"token_type", "bearer"}, {"expires_in", lifetime}, {"scope", "*"}};
        return json(answer.dump());
    }
    // Reached for a missing grant type as well as for an unknown one.
    return json(400, R"({"error": "unsupported_grant_type"})");
}

// ---------------------------------------------------------------- API

void Server::State::install_api() {
    World& w = world;
    // A local copy, so the handlers below capture it by value. `w` may be captured by reference
    // because it refers to the member `world`, which outlives this call.
    const std::string me = options.username;

    api("GET", "/api/v1/me", [&w](const Request&) { return json(w.me()); });
    api("GET", "/api/v1/me/prefs", [&w](const Request&) { return json(w.prefs()); });
    api("PATCH", "/api/v1/me/prefs", [&w](const Request& r) { return json(w.patch_prefs(r.body)); });
    api("GET", "/api/v1/me/karma", [&w](const Request&) { return json(w.karma()); });
    api("GET", "/api/v1/me/friends", [&w](const Request&) { return json(w.friends()); });
    api("GET", "/prefs/friends", [&w](const Request&) { return json("[" + w.friends() + "]"); });

    // Front page, r/all, subreddits, multireddits.
    auto front = [&w](const std::string& sort) {
        // The inner lambda is the actual handler and keeps its own copy of the sort, since the
        // argument is gone once front() returns. The empty list of names stands for the front
        // page.
        return [&w, sort](const Request& r) { return json(w.subreddit_listing({}, listing_query(r, sort))); };
    };
    api("GET", "/", front("hot"));
    for (const std::string& s : kSorts) api("GET", "/" + s, front(s));

    // Lists one subreddit or several joined by "+". For "pics+news" both names have to exist, or
    // the whole request gets 404; "all", "popular" and "friends" are let through without a lookup.
    auto sub_listing = [&w](const Request& r, const std::string& sort) {
        const std::string sub = r.path_params.at("sub");
        std::vector<std::string> names = split(sub, '+');
        for (const std::string& n : names) {
            std::string l = lower(n);
            if (l != "all" && l != "popular" && l != "friends" && !w.subreddit_about(n))
                return json(404, R"({"message": "Not Found", "error": 404})");
        }
        return json(w.subreddit_listing(names, listing_query(r, sort)));
    };
    api("GET", "/r/{sub}", [sub_listing](const Request& r) { return sub_listing(r, "hot"); });
    // This pattern also fits "/r/x/about" and "/r/x/search", which are registered after it because
    // later routes win. Any other word that is not a sort ends in 404 here.
    api("GET", "/r/{sub}/{sort}", [sub_listing](const Request& r) {
        const std::string sort = r.path_params.at("sort");
        if (!kSorts.count(sort)) return not_found();
        return sub_listing(r, sort);
    });
    api("GET", "/r/{sub}/about", [&w](const Request& r) {
        auto about = w.subreddit_about(r.path_params.at("sub"));
        return about ? json(*about) : not_found();
    });
    api("GET", "/r/{sub}/about/rules", [&w](const Request& r) {
        if (!w.subreddit_about(r.path_params.at("sub"))) return not_found();
        return json(w.subreddit_rules(r.path_params.at("sub")));
    });
    // Reddit answers the pinned-post question with a redirect to the post.
    api("GET", "/r/{sub}/about/sticky", [&w](const Request& r) {
        auto id = w.sticky(r.path_params.at("sub"), to_int(r.param("num"), 1));
        if (!id) return not_found();
        Response res = json(302, "");
        // The address is built from the request's own Host header, so the client comes back to the
        // host and port it has just used.
        std::string host = r.header("host");
        res.header("location", "http://" + host + *w.post_permalink(*id) + ".json");
        return res;
    });
    // An empty `sub` searches the whole site. Any type other than "sr", a missing one included, is
    // treated as a search for posts.
    auto search = [&w](const Request& r, const std::string& sub) {
        ListingQuery q = listing_query(r, "");
        std::string type = r.param("type");
        return json(w.search(sub, r.param("q"), type == "sr" ? "sr" : "link", q));
    };
    api("GET", "/search", [search](const Request& r) { return search(r, ""); });
    api("GET", "/r/{sub}/search", [search](const Request& r) {
        bool restrict = r.param("restrict_sr") == "on" || r.param("restrict_sr") == "1" || r.param("restrict_sr") == "true";
        return search(r, restrict ? r.path_params.at("sub") : "");
    });
    api("GET", "/subreddits/search", [&w](const Request& r) {
        return json(w.search("", r.param("q"), "sr", listing_query(r, "")));
    });
    api("GET", "/subreddits/mine/subscriber", [&w](const Request& r) { return json(w.subscriptions(listing_query(r, ""))); });
    api("GET", "/subreddits/mine", [&w](const Request& r) { return json(w.subscriptions(listing_query(r, ""))); });

    // Comment pages and "load more".
    auto comments = [&w](const Request& r) {
        // Only the longest of the three paths has a {comment} piece. For "/comments/abc/title/def"
        // the focus is "def"; for the shorter ones it is empty.
        std::string focus = r.path_params.count("comment") ? r.path_params.at("comment") : "";
        auto page_text = w.comments_page(r.path_params.at("id"), focus, to_int(r.param("limit"), 200),
                                         to_int(r.param("depth"), 0), r.param("sort"));
        return page_text ? json(*page_text) : not_found();
    };
    // Each page is reachable with and without the subreddit in front. The handler looks the post
    // up by {id} alone and reads neither the subreddit nor the slug.
    for (const char* prefix : {"", "/r/{sub}"}) {
        std::string p = prefix;
        api("GET", p + "/comments/{id}", comments);
        api("GET", p + "/comments/{id}/{slug}", comments);
        api("GET", p + "/comments/{id}/{slug}/{comment}", comments);
    }
    auto more = [&w](const Request& r) {
        return json(w.more_children(r.param("link_id"), split(r.param("children"), ','), r.param("sort"),
                                    to_int(r.param("depth"), 0), to_int(r.param("limit_children"), 0)));
    };
    api("GET", "/api/morechildren", more);
    api("POST", "/api/morechildren", more);
    api("GET", "/api/info", [&w](const Request& r) { return json(w.info(split(r.param("id"), ','))); });

    // Users.
    api("GET", "/user/{user}", [&w](const Request& r) {
        return json(w.user_listing(r.path_params.at("user"), "overview", listing_query(r, r.param("sort"))));
    });
    api("GET", "/user/{user}/{what}", [&w, me](const Request& r) {
        const std::string user = r.path_params.at("user"), what = r.path_params.at("what");
        static const std::set<std::string> open = {"overview", "submitted", "comments"};
        static const std::set<std::string> own = {"saved", "upvoted", "downvoted", "hidden"};
        // The order of the checks decides the answer: an unknown list is 404, then someone else's
        // private list is 403 even if that user does not exist, and only then is an unknown user
        // 404.
        if (!open.count(what) && !own.count(what)) return not_found();
        if (own.count(what) && lower(user) != lower(me)) return json(403, R"({"message": "Forbidden", "error": 403})");
        if (!w.user_about(user)) return not_found();
        return json(w.user_listing(user, what, listing_query(r, r.param("sort"))));
    });
    api("GET", "/user/{user}/about", [&w](const Request& r) {
        auto about = w.user_about(r.path_params.at("user"));
        return about ? json(*about) : not_found();
    });
    // The sort comes from the path and defaults to "hot"; because it is never empty,
    // listing_query() ignores a sort parameter here. The "/me/m/" routes share this code by
    // passing the account's own name as owner.
    auto multi_listing = [&w](const Request& r, const std::string& owner) {
        std::string sort = r.path_params.count("sort") ? r.path_params.at("sort") : "hot";
        if (!kSorts.count(sort)) return not_found();
        if (!w.multi(owner, r.path_params.at("name"))) return not_found();
        return json(w.multi_listing(owner, r.path_params.at("name"), listing_query(r, sort)));
    };
    api("GET", "/user/{user}/m/{name}", [multi_listing](const Request& r) { return multi_listing(r, r.path_params.at("user")); });
    api("GET", "/user/{user}/m/{name}/{sort}", [multi_listing](const Request& r) { return multi_listing(r, r.path_params.at("user")); });
    api("GET", "/me/m/{name}", [multi_listing, me](const Request& r) { return multi_listing(r, me); });
    api("GET", "/me/m/{name}/{sort}", [multi_listing, me](const Request& r) { return multi_listing(r, me); });

    // Multireddits.
    api("GET", "/api/multi/mine", [&w, me](const Request&) { return json(w.multis_of(me)); });
    api("GET", "/api/multi/user/{user}", [&w](const Request& r) { return json(w.multis_of(r.path_params.at("user"))); });
    api("GET", "/api/multi/user/{user}/m/{name}", [&w](const Request& r) {
        auto m = w.multi(r.path_params.at("user"), r.path_params.at("name"));
        return m ? json(*m) : not_found();
    });
    auto create_multi = [&w, me](const Request& r) {
        // Only the account's own multireddits can be changed. Names are compared without regard to
        // case, and `me` is passed on instead of the path's spelling, so the World sees one form
        // of the owner's name.
        if (lower(r.path_params.at("user")) != lower(me)) return json(403, R"({"message": "Forbidden", "error": 403})");
        return json(201, w.multi_create(me, r.path_params.at("name"), r.param("model")));
    };
    api("POST", "/api/multi/user/{user}/m/{name}", create_multi);
    api("PUT", "/api/multi/user/{user}/m/{name}", create_multi);
    api("PUT", "/api/multi/user/{user}/m/{name}/r/{sr}", [&w, me](const Request& r) {
        if (lower(r.path_params.at("user")) != lower(me)) return json(403, R"({"message": "Forbidden", "error": 403})");
        // The subreddit is checked before the World is asked to add it, so an unknown name is
        // answered with SUBREDDIT_NOEXIST and leaves the multireddit as it was.
        if (!w.subreddit_about(r.path_params.at("sr")))
            return json(400, R"({"fields": ["sr_name"], "explanation": "that subreddit doesn't exist", "message": "Bad Request", "reason": "SUBREDDIT_NOEXIST"})");
        return json(201, w.multi_add(me, r.path_params.at("name"), r.path_params.at("sr")));
    });
    api("DELETE", "/api/multi/user/{user}/m/{name}/r/{sr}", [&w, me](const Request& r) {
        if (lower(r.path_params.at("user")) != lower(me)) return json(403, R"({"message": "Forbidden", "error": 403})");
        return w.multi_remove(me, r.path_params.at("name"), r.path_params.at("sr")) ? json(200, "") : not_found();
    });

    // Inbox.
    api("GET", "/message/{where}", [&w](const Request& r) {
        static const std::set<std::string> places = {"inbox", "unread", "messages", "comments", "selfreply", "mentions", "sent"};
        const std::string where = r.path_params.at("where");
        if (!places.count(where)) return not_found();
        // A missing parameter counts as false, so plain reading does not ask the World to mark
        // anything.
        bool mark = lower(r.param("mark")) == "true";
        return json(w.inbox(where, listing_query(r, ""), mark));
    });
    api("POST", "/api/read_message", [&w](const Request& r) { w.mark_read(split(r.param("id"), ','), true); return json("{}"); });
    api("POST", "/api/unread_message", [&w](const Request& r) { w.mark_read(split(r.param("id"), ','), false); return json("{}"); });
    api("POST", "/api/read_all_messages", [&w](const Request&) { w.mark_all_read(); return json(202, "{}"); });
    api("POST", "/api/compose", [&w](const Request& r) {
        return json(w.compose(r.param("to"), r.param("subject"), r.param("text")));
    });

    // Votes, saves, hides, replies.
    api("POST", "/api/vote", [&w](const Request& r) {
        // The fallback 99 lies outside the range tested next, so a missing or unreadable direction
        // gets 400 instead of passing for 0, which is a valid direction that takes a vote back.
        int dir = to_int(r.param("dir"), 99);
        if (dir < -1 || dir > 1) return json(400, R"({"message": "Bad Request", "error": 400})");
        return w.vote(r.param("id"), dir) ? json("{}") : json(400, R"({"message": "Bad Request", "error": 400})");
    });
    auto each_id = [](const Request& r, const std::function<bool(const std::string&)>& fn) {
        bool all = true;
        // The call stands before `&& all` on purpose: the other way round, one failure would skip
        // the ids after it. With "a,b,c" and a failing b, c is still handled and the result is
        // false, which the callers turn into 400.
        for (const std::string& id : split(r.param("id"), ',')) all = fn(id) && all;
        return all;
    };
    api("POST", "/api/save", [&w, each_id](const Request& r) {
        return each_id(r, [&](const std::string& id) { return w.save(id, true); }) ? json("{}") : json(400, "{}");
    });
    api("POST", "/api/unsave", [&w, each_id](const Request& r) {
        return each_id(r, [&](const std::string& id) { return w.save(id, false); }) ? json("{}") : json(400, "{}");
    });
    api("POST", "/api/hide", [&w, each_id](const Request& r) {
        return each_id(r, [&](const std::string& id) { return w.hide(id, true); }) ? json("{}") : json(400, "{}");
    });
    api("POST", "/api/unhide", [&w, each_id](const Request& r) {
        return each_id(r, [&](const std::string& id) { return w.hide(id, false); }) ? json("{}") : json(400, "{}");
    });
    api("POST", "/api/comment", [&w](const Request& r) { return json(w.comment(r.param("thing_id"), r.param("text"))); });
    api("POST", "/api/editusertext", [&w](const Request& r) { return json(w.edit(r.param("thing_id"), r.param("text"))); });
    api("POST", "/api/del", [&w](const Request& r) {
        return w.remove(r.param("id")) ? json("{}") : json(403, R"({"message": "Forbidden", "error": 403})");
    });
    api("POST", "/api/submit", [&w](const Request& r) {
        return json(w.submit(r.param("sr"), r.param("kind"), r.param("title"), r.param("text"), r.param("url")));
    });
    api("POST", "/api/subscribe", [&w](const Request& r) {
        // Subreddits may come in `sr_name`, in `sr` or in both, each a comma-separated list. They
        // are joined into one, so "a,b" and "t5_x" become three entries handled by a single
        // subscribe call.
        std::vector<std::string> subs = split(r.param("sr_name"), ',');
        for (const std::string& fn : split(r.param("sr"), ',')) subs.push_back(fn);
        const std::string action = r.param("action");
        if (subs.empty() || (action != "sub" && action != "unsub")) return json(400, R"({"message": "Bad Request", "error": 400})");
        return w.subscribe(subs, action == "sub") ? json("{}") : json(404, R"({"message": "Not Found", "error": 404})");
    });
    api("GET", "/r/{sub}/api/widgets", [&w](const Request& r) {
        auto widgets = w.widgets(r.path_params.at("sub"));
        return widgets ? json(*widgets) : not_found();
    });
    api("GET", "/r/{sub}/api/link_flair_v2", [&w](const Request& r) {
        auto flairs = w.link_flairs(r.path_params.at("sub"));
        return flairs ? json(*flairs) : not_found();
    });

    // Live threads.
    auto live_about = [&w](const Request& r) {
        auto a = w.live_about(r.path_params.at("id"));
        return a ? json(*a) : not_found();
    };
    api("GET", "/live/{id}/about", live_about);
    api("GET", "/api/live/{id}/about", live_about);
    api("GET", "/live/{id}", [&w](const Request& r) {
        auto u = w.live_updates(r.path_params.at("id"), listing_query(r, ""));
        return u ? json(*u) : not_found();
    });
    api("GET", "/api/live/by_id/{ids}", [&w](const Request& r) { return json(w.live_by_ids(split(r.path_params.at("ids"), ','))); });

    // The areas get two ways to register: the first goes through api(), with token check and
    // rate-limit headers, the second straight to the fixture, without them. `areas` is a local, so
    // a handler must not keep a reference to it; the areas capture the world instead.
    Routes areas{w, me, [this](const std::string& method, const std::string& path,
                               std::function<Response(const Request&)> fn) { api(method, path, std::move(fn)); },
                 [this](const std::string& method, const std::string& path,
                        std::function<Response(const Request&)> fn) { fixture.route(method, path, std::move(fn)); },
                 fixture.base_url()};
    // These calls come last because a later route wins over an earlier one for the same request.
    // The preferences and search areas rely on this: both register a method and path that already
    // has a handler above.
    install_routes_comments(areas);
    install_routes_media(areas);
    install_routes_prefs(areas);
    install_routes_compose(areas);
    install_routes_people(areas);
    install_routes_search(areas);
    install_routes_actions(areas);
    install_routes_postcompose(areas);
    install_routes_inbox(areas);
    install_routes_sublist(areas);
    install_routes_modpanel(areas);
    install_routes_modtools(areas);
    install_routes_wiki(areas);
}

// ---------------------------------------------------------------- Server

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {
    // Reddit serves "/r/x/hot.json" and "/r/x/hot" alike.
    state_->fixture.rewrite_paths([](const std::string& path) {
        std::string p = normalize_path(path);
        // "/r/x/hot.json" becomes "/r/x/hot" before routes are matched, so the routes are written
        // without the ending. The length test keeps a bare ".json" from being cut to nothing.
        if (p.size() > 5 && p.compare(p.size() - 5, 5, ".json") == 0) p.resize(p.size() - 5);
        // Cutting the ending can leave a slash at the end, as with "/r/x/.json", so the path is
        // normalised once more.
        return normalize_path(p);
    });
    state_->install_oauth();
    state_->install_api();
}

// The fixture has to stop explicitly. Members are destroyed in reverse order, so the mutex and the
// maps declared after it would otherwise go first, while a handler could still be using them.
Server::~Server() { state_->fixture.stop(); }

std::string Server::base_url() const { return state_->fixture.base_url(); }
int Server::port() const { return state_->fixture.port(); }
Fixture& Server::fixture() { return state_->fixture; }
World& Server::world() { return state_->world; }
std::string Server::refresh_token() const { return state_->refresh_token(); }
// Gives a code without the consent page. The exchange has to repeat this address, unless it is
// empty.
std::string Server::issue_code(const std::string& redirect_uri) { return state_->new_code(redirect_uri); }
std::string Server::access_token() { return state_->new_access_token(); }
// Moves the world clock, and with it the expiry of tokens and codes and the rate-limit window.
void Server::advance(std::chrono::seconds by) { state_->world.advance(by); }

// Forgets the access tokens at once without moving the clock, so the next API call gets 401. The
// refresh token and the codes still waiting remain usable, which lets a client's renewal be tried
// out.
void Server::expire_access_tokens() {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->access_tokens.clear();
}

}  // namespace fake_reddit
