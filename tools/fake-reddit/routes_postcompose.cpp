// The fake Reddit's routes for new posts, drafts, media uploads, crossposts.
#include "tools/fake-reddit/routes.h"

#include <map>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {
// Where a leased media file is sent: this server itself, so an upload never
// leaves the machine.
const char* const kUploadPath = "/fake-media-upload";
}  // namespace

void install_routes_postcompose(Routes& r) {
    World& w = r.world;
    r.api("GET", "/api/v1/{sub}/post_requirements", [&w](const Request& q) {
        auto req = w.postcompose_requirements(q.path_params.at("sub"));
        return req ? json(*req) : not_found();
    });
    // Added after the general routes, so these answer: flairs a test sets,
    // and submissions with flair, rich text and crossposts.
    r.api("GET", "/r/{sub}/api/link_flair_v2", [&w](const Request& q) {
        auto flairs = w.postcompose_link_flairs(q.path_params.at("sub"));
        return flairs ? json(*flairs) : not_found();
    });
    r.api("POST", "/api/submit", [&w](const Request& q) {
        std::map<std::string, std::string> form;
        for (const auto& [k, v] : q.query) form.emplace(k, v);
        for (const auto& [k, v] : q.form) form[k] = v;
        return json(w.postcompose_submit(form));
    });
    r.api("POST", "/api/convert_rte_body_format", [](const Request& q) {
        return json(World::postcompose_convert(q.param("markdown_text")));
    });

    // Drafts.
    r.api("GET", "/api/v1/drafts", [&w](const Request&) { return json(w.postcompose_drafts()); });
    r.api("POST", "/api/v1/draft", [&w](const Request& q) {
        return json(w.postcompose_create_draft(q.param("title"), q.param("body"), q.param("subreddit")));
    });
    r.api("DELETE", "/api/v1/draft", [&w](const Request& q) {
        return w.postcompose_delete_draft(q.param("draft_id")) ? text(204, "") : not_found();
    });

    // Inline media: the lease, and the upload it names.
    const std::string upload_url = r.base_url + kUploadPath;
    // Matched without its ".json", as every path here is.
    r.api("POST", "/api/media/asset", [&w, upload_url](const Request& q) {
        if (q.param("filepath").empty() || q.param("mimetype").empty())
            return json(400, R"({"message": "Bad Request", "error": 400})");
        return json(w.postcompose_lease(q.param("filepath"), q.param("mimetype"), upload_url));
    });
    if (!r.plain) return;
    r.plain("POST", kUploadPath, [&w](const Request& q) {
        const std::string key = q.form_param("key");
        if (!w.postcompose_upload(key, q.form_param("file")))
            return text(403, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>AccessDenied</Code></Error>",
                        "application/xml");
        return text(201,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PostResponse><Key>" + key +
                        "</Key></PostResponse>",
                    "application/xml");
    });
}

}  // namespace fake_reddit
