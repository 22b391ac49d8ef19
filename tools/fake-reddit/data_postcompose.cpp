// New posts in the made-up Reddit: posting requirements, link flairs a test
// sets, submissions of every kind the editors send (flair and rich-text
// bodies included), inline media leases and uploads, and drafts.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

// Builds the title part of a post's address: lower case, with each run of other characters turned
// into one underscore, none at either end, and at most 50 characters. "What's new?" becomes
// "what_s_new"; a title with no letters or digits gives an empty string.
std::string slug_of(const std::string& title) {
    std::string out;
    for (char c : lower(title)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += c;
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
        if (out.size() >= 50) break;
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// The plain text of a rich-text document: its paragraphs' texts, and a
// media item as its markdown link.
std::string plain_text(const nlohmann::json& doc) {
    // Anything that doesn't have the expected shape is passed over, so a document without a
    // "document" array gives empty text. Pieces are joined by a blank line, the same mark
    // postcompose_convert splits paragraphs at.
    std::string out;
    if (!doc.is_object() || !doc.contains("document") || !doc["document"].is_array()) return out;
    for (const auto& block : doc["document"]) {
        if (!block.is_object()) continue;
        std::string piece;
        if (block.value("e", "") == "par" && block.contains("c") && block["c"].is_array()) {
            for (const auto& t : block["c"])
                if (t.is_object() && t.contains("t") && t["t"].is_string()) piece += t["t"].get<std::string>();
        } else if (block.contains("id") && block["id"].is_string()) {
            piece = "[media](https://i.redd.it/" + block["id"].get<std::string>() + ")";
        }
        if (piece.empty()) continue;
        if (!out.empty()) out += "\n\n";
        out += piece;
    }
    return out;
}

// Wraps one error as {"json": {"errors": [[code, text, field]]}}. The nested array calls matter: a
// bare braced list could be read by the library as an object or lose a level.
std::string api_errors(const std::string& code, const std::string& text, const std::string& field) {
    return nlohmann::json{{"json", {{"errors", nlohmann::json::array({nlohmann::json::array({code, text, field})})}}}}
        .dump();
}

}  // namespace

// Fills in the starting requirements and drafts once. The caller holds the lock. Methods that
// change either must call this first, or the first later call would overwrite their requirements
// or add the two drafts back.
void World::postcompose_init() {
    if (postcompose_ready_) return;
    postcompose_ready_ = true;
    // Each entry is JSON text holding only what differs from the defaults in
    // postcompose_requirements. Keys are lower case because lookups lower the community name.
    postcompose_requirements_["askreddit"] =
        J{{"guidelines_text", "Ask a question in the title."}, {"title_text_min_length", 10},
          {"title_required_strings", J::array({"?"})}}
            .dump();
    postcompose_requirements_["blind"] = J{{"body_blacklisted_strings", J::array({"spam"})}}.dump();
    // Two drafts the user left, so the drafts screen has something to show.
    auto fullname = [this](const std::string& sub) {
        const SubredditInfo* s = find_sub(sub);
        // A community missing from this world gives an empty fullname, which the drafts code
        // treats as a draft with no community chosen.
        return s ? "t5_" + s->id : std::string();
    };
    postcompose_drafts_.push_back({"0c1e7d2a-5b1f-11ee-9a3c-0242ac120002", "Screen reader tips for new users",
                                   "Start with the basics: where the headings are, and how to move by them.",
                                   fullname("accessibility"), t0_ - 3 * 86400.0});
    postcompose_drafts_.push_back({"1f9a44c0-5b1f-11ee-9a3c-0242ac120002", "Which library for parsing dates?",
                                   "I have tried two and both were slow.", fullname("python"), t0_ - 86400.0});
}

std::optional<std::string> World::postcompose_requirements(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    postcompose_init();
    if (!find_sub(sub)) return std::nullopt;
    // The defaults ask for nothing: empty lists, null lengths and no required flair. Having every
    // key here means a client finds the full set even when a community overrides only one.
    J out = {{"domain_blacklist", J::array()},       {"body_restriction_policy", "none"},
             {"domain_whitelist", J::array()},       {"title_regexes", J::array()},
             {"body_blacklisted_strings", J::array()}, {"body_required_strings", J::array()},
             {"title_text_min_length", nullptr},     {"is_flair_required", false},
             {"title_text_max_length", nullptr},     {"body_regexes", J::array()},
             {"link_repost_age", nullptr},           {"body_text_min_length", nullptr},
             {"link_restriction_policy", "none"},    {"body_text_max_length", nullptr},
             {"title_required_strings", J::array()}, {"title_blacklisted_strings", J::array()},
             {"guidelines_text", nullptr},           {"guidelines_display_policy", nullptr}};
    auto it = postcompose_requirements_.find(lower(sub));
    if (it != postcompose_requirements_.end()) {
        J set = J::parse(it->second, nullptr, false);
        // Overrides replace whole values and leave the others alone. For askreddit the minimum
        // title length becomes 10 and "?" is required, while is_flair_required stays false. Text
        // that isn't a JSON object is ignored and the defaults stand.
        if (set.is_object())
            for (auto& [k, v] : set.items()) out[k] = v;
    }
    return out.dump();
}

// Replaces the community's whole set of overrides, built-in ones included, and doesn't merge with
// them. The text is stored as given and parsed only when it is read.
void World::postcompose_set_requirements(const std::string& sub, const std::string& json_object) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    postcompose_init();
    postcompose_requirements_[lower(sub)] = json_object;
}

// Flairs set by a test win over those of link_flairs, but only for a community that exists;
// otherwise the question passes on to link_flairs.
std::optional<std::string> World::postcompose_link_flairs(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    auto it = postcompose_flairs_.find(lower(sub));
    if (it != postcompose_flairs_.end() && find_sub(sub)) return it->second;
    return link_flairs(sub);
}

// Each tuple is id, text and whether the user may edit the text. An empty list is stored as "[]"
// and still counts as set, so it hides the flairs link_flairs would give.
void World::postcompose_set_link_flairs(const std::string& sub,
                                        const std::vector<std::tuple<std::string, std::string, bool>>& templates) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    J out = J::array();
    for (const auto& [id, text, editable] : templates) {
        out.push_back({{"type", "text"},
                       {"text_editable", editable},
                       {"allowable_content", "all"},
                       {"text", text},
                       {"max_emojis", 10},
                       {"text_color", "dark"},
                       {"mod_only", false},
                       {"css_class", lower(text)},
                       {"richtext", J::array({{{"e", "text"}, {"t", text}}})},
                       {"background_color", ""},
                       {"id", id}});
    }
    postcompose_flairs_[lower(sub)] = out.dump();
}

// Checks what submit doesn't see (the crosspost's original and the rich-text body), lets submit
// create the post, then fills in the crosspost and flair details on the stored post. The lock is
// held throughout, so nobody sees the post half finished.
std::string World::postcompose_submit(const std::map<std::string, std::string>& form) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // A field missing from the form reads as an empty string, so missing and empty fields are
    // treated alike from here on.
    auto get = [&](const char* k) {
        auto it = form.find(k);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string kind = get("kind"), sub = get("sr");
    std::string text = get("text");
    const Post* original = nullptr;
    if (kind == "crosspost") {
        std::string id = get("crosspost_fullname");
        // Accepts the original with or without its "t3_" prefix: "t3_abc" and "abc" both look up
        // "abc".
        if (id.rfind("t3_", 0) == 0) id = id.substr(3);
        original = find_post(id);
        if (!original) return api_errors("INVALID_CROSSPOST_THING", "that is not a valid post", "crosspost_fullname");
        if (lower(original->subreddit) == lower(sub))
            return api_errors("INVALID_CROSSPOST_THING", "you can't crosspost to the same subreddit", "sr");
    }
    // The rich-text body is used only when a self post has no plain text; if both are sent, the
    // plain text wins.
    if (kind == "self" && text.empty() && !get("richtext_json").empty()) {
        J doc = J::parse(get("richtext_json"), nullptr, false);
        if (doc.is_discarded() || !doc.is_object())
            return api_errors("INVALID_RICHTEXT_JSON", "that is not a valid document", "richtext_json");
        text = plain_text(doc);
    }
    // A crosspost goes through as a self post with no text, so submit needs no kind for it; the
    // fields that make it a crosspost are set below.
    const std::string answer =
        submit(sub, kind == "crosspost" ? "self" : kind, get("title"), kind == "crosspost" ? "" : text, get("url"));
    J a = J::parse(answer, nullptr, false);
    // When submit refuses, its answer goes back unchanged. This must come before the id is read,
    // as a refused post has no stored entry to look up.
    if (!a.is_object() || !a["json"]["errors"].empty()) return answer;
    const std::string id = a["json"]["data"]["id"].get<std::string>();
    Post& p = posts_[post_index_.at(id)];
    if (original) {
        const std::string original_id = original->id;
        const std::string original_url =
            "/r/" + original->subreddit + "/comments/" + original->id + "/" + slug_of(original->title) + "/";
        p.media = "crosspost";
        p.crosspost_of = original_id;
        p.url = original_url;
        // Counts per original post, so several crossposts of the same one add up.
        ++crossposts_[original_id];
    }
    // Text sent with the flair wins over the template's own, which serves editable flairs. Without
    // it the label is looked up by id in the same list postcompose_link_flairs gives out; an id
    // not found there leaves the label empty.
    if (const std::string flair_id = get("flair_id"); !flair_id.empty()) {
        std::string label = get("flair_text");
        if (label.empty()) {
            J templates = J::parse(postcompose_link_flairs(sub).value_or("[]"), nullptr, false);
            if (templates.is_array())
                for (const J& t : templates)
                    if (t.is_object() && t.value("id", "") == flair_id) label = t.value("text", "");
        }
        p.flair = label;
    }
    return answer;
}

// Hands out a place to upload one file: records which file the key belongs to, then answers with
// the address and form fields to send. The asset is marked "incomplete" because no bytes have
// arrived yet.
std::string World::postcompose_lease(const std::string& filepath, const std::string& mimetype,
                                     const std::string& upload_url) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // The counter is raised before use, so each lease gets a new id. Draft ids draw on the same
    // counter, so creating a draft between two leases leaves a gap.
    const std::string asset = base36(0x51a0000ULL + static_cast<std::uint64_t>(++postcompose_next_) * 7919ULL);
    const bool video = mimetype.rfind("video/", 0) == 0;
    // A video's key is the bare asset id, while any other type sits under "rte_images/".
    // postcompose_upload must receive exactly this key, and it takes the asset id back out of it.
    const std::string key = video ? asset : "rte_images/" + asset;
    postcompose_leases_[key] = filepath;
    // Takes what follows the last dot: "cat.photo.png" gives "png". A name without a dot starts at
    // its own end and gives an empty extension.
    const std::string ext = filepath.substr(filepath.rfind('.') == std::string::npos ? filepath.size() : filepath.rfind('.') + 1);
    J fields = J::array();
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"acl", "public-read"},
             {"key", key},
             {"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
             {"success_action_status", "201"},
             {"content-type", mimetype},
             {"x-amz-storage-class", "STANDARD"},
             {"x-amz-meta-ext", ext},
             {"policy", "eyJjb25kaXRpb25zIjogW119"}})
        fields.push_back({{"name", name}, {"value", value}});
    return J{{"args", {{"action", upload_url}, {"fields", fields}}},
             {"asset",
              {{"asset_id", asset},
               {"processing_state", "incomplete"},
               {"payload", {{"filepath", filepath}}},
               {"websocket_url", "wss://127.0.0.1/rte_images/" + asset}}}}
        .dump();
}

// Accepts bytes only for a key that was leased. It keeps the asset id, the file path and the size,
// not the content. The lease isn't used up, so sending to the same key twice records two uploads.
bool World::postcompose_upload(const std::string& key, const std::string& bytes) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    auto it = postcompose_leases_.find(key);
    if (it == postcompose_leases_.end()) return false;
    // Cuts off everything up to the last slash: "rte_images/abc" gives "abc", and a video key,
    // having no slash, is taken whole.
    const std::string asset = key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
    postcompose_uploads_.emplace_back(asset, it->second, bytes.size());
    return true;
}

std::vector<std::tuple<std::string, std::string, std::size_t>> World::postcompose_uploads() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return postcompose_uploads_;
}

std::string World::postcompose_convert(const std::string& markdown) {
    // Paragraphs split at blank lines; "![kind](id "caption")" becomes a
    // media item, as Reddit's conversion does.
    J document = J::array(), assets = J::array();
    std::size_t start = 0;
    // The comparison includes equality so that empty input, or text ending in a blank line, still
    // makes a last pass; substr accepts a start equal to the size. That pass finds an empty
    // paragraph, adds nothing and leaves the loop.
    while (start <= markdown.size()) {
        std::size_t end = markdown.find("\n\n", start);
        if (end == std::string::npos) end = markdown.size();
        std::string para = markdown.substr(start, end - start);
        while (!para.empty() && (para.front() == ' ' || para.front() == '\n')) para.erase(0, 1);
        while (!para.empty() && (para.back() == ' ' || para.back() == '\n')) para.pop_back();
        // For the paragraph ![img](abc "A cat") the kind is "img", from index 2 up to "](", and
        // the id is "abc", which ends at the first space or closing bracket. Only a paragraph that
        // begins with the mark counts as media; one further in stays plain text.
        if (para.rfind("![", 0) == 0 && para.find("](") != std::string::npos) {
            const std::string kind = para.substr(2, para.find("](") - 2);
            std::string rest = para.substr(para.find("](") + 2);
            const std::string id = rest.substr(0, rest.find_first_of(" )"));
            document.push_back({{"c", ""}, {"e", kind}, {"id", id}});
            assets.push_back({{"id", id}, {"caption", nullptr}});
        } else if (!para.empty()) {
            // The whole paragraph becomes a single text item, with links, emphasis and single line
            // breaks left in it as typed.
            document.push_back({{"c", J::array({{{"e", "text"}, {"t", para}}})}, {"e", "par"}});
        }
        if (end == markdown.size()) break;
        start = end + 2;
    }
    return J{{"output", {{"document", document}}}, {"output_mode", "rtjson"}, {"assets", assets}}.dump();
}

// Answers with the drafts and, beside them, the communities they name, so a client can show a
// community without asking again.
std::string World::postcompose_drafts() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    postcompose_init();
    J drafts = J::array(), subs = J::array();
    std::set<std::string> listed;
    // Newest first, as Reddit lists them.
    std::vector<const PostcomposeDraft*> order;
    // Sorting pointers leaves the stored order alone, which postcompose_draft_list reports. Drafts
    // with equal times keep the order they were added in.
    for (const auto& d : postcompose_drafts_) order.push_back(&d);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->created > b->created; });
    for (const PostcomposeDraft* d : order) {
        drafts.push_back({{"body", d->body},
                          {"subreddit", d->subreddit.empty() ? J(nullptr) : J(d->subreddit)},
                          {"content_category", nullptr},
                          {"nsfw", false},
                          {"id", d->id},
                          {"spoiler", false},
                          {"kind", "markdown"},
                          {"title", d->title},
                          {"original_content", false},
                          {"modified", static_cast<long long>(d->created * 1000)},
                          {"send_replies", true},
                          {"created", static_cast<long long>(d->created * 1000)},
                          {"is_public_link", false},
                          {"flair", nullptr}});
        // insert reports whether the fullname was new, so a community shared by several drafts is
        // listed once. Drafts without a community add nothing here.
        if (d->subreddit.empty() || !listed.insert(d->subreddit).second) continue;
        for (const SubredditInfo& s : subs_)
            if ("t5_" + s.id == d->subreddit) subs.push_back(subreddit_json(s, true)["data"]);
    }
    return J{{"subreddits", subs}, {"drafts", drafts}}.dump();
}

// An empty fullname is allowed and makes a draft with no community; a filled one must match an
// existing community, or nothing is stored.
std::string World::postcompose_create_draft(const std::string& title, const std::string& body,
                                            const std::string& subreddit_fullname) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    postcompose_init();
    if (!subreddit_fullname.empty()) {
        bool known = false;
        for (const SubredditInfo& s : subs_) known = known || "t5_" + s.id == subreddit_fullname;
        if (!known) return api_errors("SUBREDDIT_NOEXIST", "that community doesn't exist", "subreddit");
    }
    // Ids in the uuid form Reddit gives drafts.
    char id[40];
    // Only the first eight hex digits vary: a counter of 1 gives d7af0001. The id is 36 characters
    // plus the terminator, which fits the buffer of 40.
    std::snprintf(id, sizeof id, "%08x-5c2d-11ee-8a61-4afdc3078d51", 0xd7af0000u + static_cast<unsigned>(++postcompose_next_));
    postcompose_drafts_.push_back({id, title, body, subreddit_fullname, now()});
    // The count is read after the draft is added, so it includes the new one.
    return J{{"json", {{"errors", J::array()}, {"data", {{"drafts_count", postcompose_drafts_.size()}, {"id", id}}}}}}
        .dump();
}

// The starting drafts are filled in first, so they can be deleted like any other. An unknown id,
// or one already deleted, returns false.
bool World::postcompose_delete_draft(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    postcompose_init();
    auto it = std::find_if(postcompose_drafts_.begin(), postcompose_drafts_.end(),
                           [&](const PostcomposeDraft& d) { return d.id == id; });
    if (it == postcompose_drafts_.end()) return false;
    postcompose_drafts_.erase(it);
    return true;
}

std::vector<std::vector<std::string>> World::postcompose_draft_list() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // Filling in the starting drafts changes the object, so the cast gets round const here. It
    // lets the list include them even when this is the first call made.
    const_cast<World*>(this)->postcompose_init();
    std::vector<std::vector<std::string>> out;
    for (const auto& d : postcompose_drafts_) {
        std::string name;
        // Turns the stored fullname into the community's name for the caller; a draft with no
        // community, or one that isn't found, gets an empty name.
        for (const SubredditInfo& s : subs_)
            if ("t5_" + s.id == d.subreddit) name = s.name;
        out.push_back({d.id, d.title, d.body, name});
    }
    return out;
}

void World::postcompose_clear_drafts() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    // Needed although the list is about to be emptied: if the setup ran later instead, the two
    // starting drafts would appear again.
    postcompose_init();
    postcompose_drafts_.clear();
}

}  // namespace fake_reddit
