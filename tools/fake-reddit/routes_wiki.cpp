// The fake Reddit's routes for wiki pages, revisions, editors.
#include <cctype>
#include <string>

#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/routes.h"

namespace fake_reddit {

namespace {

// The page named by the path after its first `skip` pieces: page names may
// hold "/" ("config/sidebar").
std::string rest_of(const std::string& path, std::size_t skip) {
    // With skip 3, "/r/pics/wiki/config/sidebar" has the pieces r, pics and wiki counted off as 0,
    // 1 and 2, and "config/sidebar" is returned. A path with no piece beyond the skipped ones
    // gives an empty string.
    const std::string p = normalize_path(path);
    std::string out;
    std::size_t piece = 0, start = 0;
    while (start <= p.size()) {
        std::size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        // Two slashes in a row enclose an empty piece. It is neither counted nor copied, so a
        // leading "/" does not shift what `skip` refers to.
        if (slash > start) {
            if (piece >= skip) out += (out.empty() ? "" : "/") + p.substr(start, slash - start);
            ++piece;
        }
        start = slash + 1;
    }
    return out;
}

// The pair holds the HTTP status first and the body second.
Response answer(const World::WikiAnswer& a) { return json(a.first, a.second); }

}  // namespace

void install_routes_wiki(Routes& r) {
    World& w = r.world;
    // The page itself first: the routes added later (the page index, the
    // revisions and the settings) win where both match.
    r.api("GET", "/r/{sub}/wiki/*", [&w](const Request& q) {
        // Three pieces come before the page name here: "r", the subreddit and "wiki". The
        // revisions and settings routes have one fixed piece more and so skip 4.
        return answer(w.wiki_page(q.path_params.at("sub"), rest_of(q.path, 3), q.query_param("v")));
    });
    r.api("GET", "/r/{sub}/wiki/pages", [&w](const Request& q) { return answer(w.wiki_pages(q.path_params.at("sub"))); });
    r.api("GET", "/r/{sub}/wiki/revisions/*", [&w](const Request& q) {
        ListingQuery lq;
        // The leading "0" gives stoi a digit to start on: "25" is read as 025, which is still 25
        // in base ten, while an empty value, "abc" or "-5" gives 0 instead of an exception.
        lq.limit = q.has_param("limit") ? std::stoi("0" + q.query_param("limit")) : 25;
        lq.after = q.query_param("after");
        return answer(w.wiki_revisions(q.path_params.at("sub"), rest_of(q.path, 4), lq));
    });
    r.api("GET", "/r/{sub}/wiki/settings/*", [&w](const Request& q) {
        return answer(w.wiki_settings(q.path_params.at("sub"), rest_of(q.path, 4)));
    });
    r.api("POST", "/r/{sub}/wiki/settings/*", [&w](const Request& q) {
        // Reddit reads a yes/no field without regard to case ("False" too).
        std::string listed = q.form_param("listed");
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast.
        for (char& c : listed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string perm = q.form_param("permlevel");
        // stoi below would accept a sign or stop at the first letter, so "-1" and "2x" are turned
        // away here with 400 by the digits-only test.
        if ((listed != "true" && listed != "false") || perm.empty() || perm.find_first_not_of("0123456789") != std::string::npos)
            return json(400, R"({"message": "Bad Request", "error": 400})");
        return answer(w.wiki_update_settings(q.path_params.at("sub"), rest_of(q.path, 4), listed == "true", std::stoi(perm)));
    });
    r.api("POST", "/r/{sub}/api/wiki/edit", [&w](const Request& q) {
        return answer(w.wiki_edit(q.path_params.at("sub"), q.form_param("page"), q.form_param("content"),
                                  q.form_param("reason")));
    });
    r.api("POST", "/r/{sub}/api/wiki/revert", [&w](const Request& q) {
        return answer(w.wiki_revert(q.path_params.at("sub"), q.form_param("page"), q.form_param("revision")));
    });
    r.api("POST", "/r/{sub}/api/wiki/alloweditor/{act}", [&w](const Request& q) {
        const std::string act = q.path_params.at("act");
        // The comparison at the end of this handler takes whatever is not "add" as a removal, so
        // other words have to be answered with 404 first.
        if (act != "add" && act != "del") return not_found();
        return answer(w.wiki_editor(q.path_params.at("sub"), q.form_param("page"), q.form_param("username"), act == "add"));
    });
}

}  // namespace fake_reddit
