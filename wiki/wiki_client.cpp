/*
 * Turns wiki operations into requests on a shared session and turns its JSON answers into plain
 * values. Reads fetch a raw body, then pass it through parse and data_of, so a malformed answer
 * becomes one of the client's own exceptions before a field is touched. Writes post a form and
 * take nothing from the reply. Page names go through path_of whether they end up in a URL or in a
 * form, so a refused name throws before its request is sent. Nothing is kept between calls except
 * the session.
 */
#include "wiki/wiki_client.h"

#include <nlohmann/json.hpp>

#include "reddit/errors.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "wiki/wiki_logic.h"

namespace wikis {
namespace {

using J = nlohmann::json;

// The false argument makes the JSON library return a discarded value instead of throwing its own
// exception, so callers see BadJson with the name of what was asked for.
J parse(const std::string& body, const char* what) {
    J j = J::parse(body, nullptr, false);
    if (j.is_discarded()) throw reddit::BadJson(200, "", std::string("the answer to ") + what + " is not JSON");
    return j;
}

// The result points into j, so the caller must keep j alive in a variable while it reads the data.
// The contains test is needed because [] on a const object with a missing key is undefined
// behaviour.
const J& data_of(const J& j, const char* what) {
    if (!j.is_object() || !j.contains("data")) throw reddit::UnexpectedResponse(200, "", std::string("no data in ") + what);
    return j["data"];
}

// Missing, null and non-string values all come back as an empty string, so callers treat empty as
// absent.
std::string text_field(const J& d, const char* key) {
    if (!d.is_object() || !d.contains(key) || !d[key].is_string()) return {};
    return d[key].get<std::string>();
}

// Turns page_path's empty result into an exception: "a/../b" throws RefusedPageName instead of
// reaching a URL.
std::string path_of(const std::string& name) {
    auto p = page_path(name);
    if (!p) throw RefusedPageName(name);
    return *p;
}

// The name as a form field carries it (the form encodes it itself).
std::string form_name(const std::string& name) {
    // Called only for its exception; the encoded path is dropped because the form does its own
    // encoding.
    path_of(name);
    std::string out = name;
    // Lowers ASCII letters just as page_path does, so the form and the URL name the same page:
    // "Config/SideBar" is sent as "config/sidebar".
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// The prefix must bring its own slashes at both ends. The page's revision is not part of the URL;
// html and markdown add it as the query value v.
std::string Wiki::page_url(const std::string& prefix, const Page& page) const {
    return "/r/" + reddit::Session::enc(page.subreddit) + prefix + path_of(page.name);
}

std::string Wiki::html(const Page& page) {
    reddit::Params q;
    if (page.revision) q.emplace_back("v", *page.revision);
    const J j = parse(session_->get_raw(page_url("/wiki/", page), q), "a wiki page");
    const J& d = data_of(j, "a wiki page");
    // contains is false for anything but an object, so data that is null or a list ends in this
    // exception too.
    if (!d.contains("content_html") || !d["content_html"].is_string())
        throw reddit::UnexpectedResponse(200, "", "the wiki page has no text");
    return d["content_html"].get<std::string>();
}

std::string Wiki::markdown(const Page& page) {
    reddit::Params q;
    if (page.revision) q.emplace_back("v", *page.revision);
    const J j = parse(session_->get_raw(page_url("/wiki/", page), q), "a wiki page");
    const J& d = data_of(j, "a wiki page");
    if (!d.contains("content_md") || !d["content_md"].is_string())
        throw reddit::UnexpectedResponse(200, "", "the wiki page has no text");
    return d["content_md"].get<std::string>();
}

// Only NotFound means no. Other failures pass through, so a caller about to create a page does not
// mistake a failed request for a free name.
bool Wiki::exists(const std::string& subreddit, const std::string& name) {
    try {
        session_->get_raw(page_url("/wiki/", Page{subreddit, name, std::nullopt}));
        return true;
    } catch (const reddit::NotFound&) {
        return false;
    }
}

std::vector<std::string> Wiki::page_names(const std::string& subreddit) {
    const J j = parse(session_->get_raw("/r/" + reddit::Session::enc(subreddit) + "/wiki/pages"), "the page index");
    const J& d = data_of(j, "the page index");
    // Looping over a JSON object would quietly walk its values, so the type is checked first.
    if (!d.is_array()) throw reddit::UnexpectedResponse(200, "", "the page index is not a list");
    std::vector<std::string> out;
    for (const J& n : d)
        if (n.is_string()) out.push_back(n.get<std::string>());
    return out;
}

void Wiki::each_revision(const Page& page, const std::function<void(const Revision&)>& fn) {
    std::string after;
    // Each page of the listing moves on; a service that names the same
    // place again would otherwise be asked forever.
    for (int pages = 0; pages < 1000; ++pages) {
        // Asks for 100 revisions at a time; with the cap of 1000 rounds that is at most 100,000
        // when the service keeps to the limit.
        reddit::Params q{{"limit", "100"}};
        if (!after.empty()) q.emplace_back("after", after);
        const J j = parse(session_->get_raw(page_url("/wiki/revisions/", Page{page.subreddit, page.name, {}}), q),
                          "the revisions");
        const J& d = data_of(j, "the revisions");
        if (!d.contains("children") || !d["children"].is_array())
            throw reddit::UnexpectedResponse(200, "", "the revisions are not a list");
        for (const J& c : d["children"]) {
            if (!c.is_object()) continue;
            Revision r;
            r.id = text_field(c, "id");
            if (c.contains("reason") && c["reason"].is_string()) r.reason = c["reason"].get<std::string>();
            if (c.contains("timestamp") && c["timestamp"].is_number()) r.timestamp = c["timestamp"].get<double>();
            if (c.contains("author") && c["author"].is_object()) {
                // The name sits one level down, under the author's own "data". When that is
                // missing or null, text_field gives an empty string and the author stays unset.
                const std::string name = text_field(c["author"].value("data", J::object()), "name");
                if (!name.empty()) r.author = name;
            }
            fn(r);
        }
        const std::string next = d.contains("after") && d["after"].is_string() ? d["after"].get<std::string>() : "";
        // Stops on a missing or repeated marker or an empty batch. If two answers in a row both
        // name "x", the second is still handed over and then the loop ends.
        if (next.empty() || next == after || d["children"].empty()) return;
        after = next;
    }
}

PageSettings Wiki::settings(const Page& page) {
    const J j = parse(session_->get_raw(page_url("/wiki/settings/", Page{page.subreddit, page.name, {}})),
                      "the page settings");
    const J& d = data_of(j, "the page settings");
    PageSettings s;
    // Missing or mistyped values keep the defaults of PageSettings, whereas a malformed editor
    // entry below throws.
    if (d.contains("listed") && d["listed"].is_boolean()) s.listed = d["listed"].get<bool>();
    if (d.contains("permlevel") && d["permlevel"].is_number_integer()) s.permlevel = d["permlevel"].get<long long>();
    if (d.contains("editors") && d["editors"].is_array()) {
        for (const J& e : d["editors"]) {
            // One bad entry ends the names, as a failure part way would.
            if (!e.is_object() || !e.contains("data")) throw reddit::UnexpectedResponse(200, "", "an editor without data");
            const std::string name = text_field(e["data"], "name");
            if (name.empty()) throw reddit::UnexpectedResponse(200, "", "an editor without a name");
            s.editors.push_back(name);
        }
    }
    return s;
}

// Both values are sent every time, so a caller changing one must pass the present value of the
// other.
void Wiki::update_settings(const Page& page, bool listed, long long permlevel) {
    session_->post(page_url("/wiki/settings/", Page{page.subreddit, page.name, {}}),
                   {{"listed", listed ? "true" : "false"}, {"permlevel", std::to_string(permlevel)}});
}

void Wiki::edit(const Page& page, const std::string& content, const std::string& reason) {
    reddit::Params form{{"content", content}, {"page", form_name(page.name)}};
    if (!reason.empty()) form.emplace_back("reason", reason);
    session_->post("/r/" + reddit::Session::enc(page.subreddit) + "/api/wiki/edit", form);
}

void Wiki::revert(const Page& page) {
    // Checked before the revision is dereferenced below.
    if (!page.revision) throw std::invalid_argument("no revision to revert to");
    session_->post("/r/" + reddit::Session::enc(page.subreddit) + "/api/wiki/revert",
                   {{"page", form_name(page.name)}, {"revision", *page.revision}});
}

void Wiki::allow_editor(const Page& page, const std::string& user, bool add) {
    session_->post("/r/" + reddit::Session::enc(page.subreddit) + "/api/wiki/alloweditor/" + (add ? "add" : "del"),
                   {{"page", form_name(page.name)}, {"username", user}});
}

Page Wiki::create(const std::string& subreddit, const std::string& title, const std::string& content,
                  const std::string& reason) {
    // Creating is an edit under the name derived from the title, with no check here for an
    // existing page; savenewpage calls exists first. The returned page carries the derived name,
    // so "My Page" comes back as "my_page".
    Page page{subreddit, new_page_name(title), std::nullopt};
    edit(page, content, reason);
    return page;
}

bool Wiki::user_is_moderator(const std::string& subreddit) {
    auto sub = session_->subreddit(subreddit).fetch();
    return sub && sub->user_is_moderator;
}

}  // namespace wikis
