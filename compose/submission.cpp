/*
 * Turns the editors' fields into Reddit API requests and reads the JSON answers back into plain
 * structs. The parse functions work on text alone, and the matching fetch functions only add the
 * request. A post goes through the requirement check, the flair lookup and any media uploads
 * before the final submit, so a failure in an earlier step leaves nothing posted. Lower functions
 * report failure by throwing. The editor actions at the end catch those exceptions, show a message
 * and return a result. No state is kept between calls.
 */
#include "compose/submission.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/http.h"
#include "reddit/errors.h"
#include "reddit/session.h"

namespace compose {

namespace {

using json = nlohmann::json;

// The cast to unsigned char is required: tolower has undefined behaviour for negative values,
// which bytes of non-ASCII text can be when char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Code points of a UTF-8 text: what the service and the user count as
// characters.
long long characters(const std::string& s) {
    // Counts the bytes that start a character and skips continuation bytes, which have the bit
    // form 10xxxxxx. For example "é" is C3 A9: C3 is counted, A9 is not, so the result is 1 and
    // not 2.
    long long n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// `what` names the request in the exception's message. An API refusal is still a valid JSON object
// and passes here, so callers that send something run check_errors on the result next.
json parse_object(std::string_view text, const char* what) {
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // the next line turns into the same BadJson as a valid answer of the wrong type.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw reddit::BadJson(200, "OK", std::string(what) + ": the answer is not a JSON object");
    return j;
}

// The API's own refusal ({"json": {"errors": [...]}}) is a failure.
void check_errors(const json& j, const char* what) {
    // An answer without a "json" object, or whose error list is absent or empty, counts as success
    // and returns quietly. A non-empty list throws even when none of its entries can be read.
    auto it = j.find("json");
    if (it == j.end() || !it->is_object()) return;
    auto errors = it->find("errors");
    if (errors == it->end() || !errors->is_array() || errors->empty()) return;
    std::string text;
    for (const json& e : *errors) {
        std::string one;
        if (e.is_array()) {
            // In an array entry the second element is preferred and the first is the fallback:
            // ["CODE", "words", "field"] gives "words", while ["CODE", null] gives "CODE".
            if (e.size() > 1 && e[1].is_string()) one = e[1].get<std::string>();
            if (one.empty() && !e.empty() && e[0].is_string()) one = e[0].get<std::string>();
        } else if (e.is_string()) {
            one = e.get<std::string>();
        }
        if (one.empty()) continue;
        if (!text.empty()) text += "; ";
        text += one;
    }
    // The joined texts are also passed on their own, without the `what` prefix. With no readable
    // entry that argument is empty and the message ends in "refused".
    throw reddit::ApiError(200, "OK", std::string(what) + ": " + (text.empty() ? "refused" : text), text);
}

// Null, a missing key and a value of another type all mean "not set". A number with a fraction
// loses it in the conversion.
std::optional<long long> number_or_null(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<long long>();
}

// Elements that are not strings are dropped one by one; the rest keep their order.
std::vector<std::string> strings(const json& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return out;
    for (const json& v : *it)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Missing, null and wrongly typed values all become "", so callers test for emptiness where a
// value is essential, as upload_media does for the asset id.
std::string string_or_empty(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Written out by hand so that the word count does not depend on the locale.
bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The directory part is cut off first, so a dot in a folder name is not mistaken for an extension:
// "dir.v2/clip" gives "", while "a\Photo.JPG" gives "jpg". The result has no dot.
std::string extension(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
}

// Accepts both separators. upload_media uses it so that the requests and its error message carry
// the bare name and not the user's folders.
std::string file_name(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The keys are lower case because extension() returns lower case. An unknown extension gets the
// generic binary type instead of failing.
std::string mime_type(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {"png", "image/png"},  {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"bmp", "image/bmp"},  {"tif", "image/tiff"}, {"tiff", "image/tiff"}, {"mp4", "video/mp4"},
        {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},  {"ogg", "audio/ogg"},
    };
    auto it = types.find(extension(path));
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Form values for flags are spelled with a capital letter, matching the literal "True" and "False"
// used in the other forms here.
const char* bool_text(bool b) { return b ? "True" : "False"; }

}  // namespace

// ------------------------------------------------------------ choices

Choices subscribed_choices(reddit::Session& s) {
    Choices out;
    reddit::Listing mine = s.listing("/subreddits/mine/subscriber", {}, std::nullopt);
    // Items that are not subreddits give a null pointer and are skipped, so each pair in the
    // result holds a usable subreddit.
    while (auto item = mine.next())
        if (auto sub = reddit::as<reddit::Subreddit>(item)) out.emplace_back(sub, sub->display_name);
    // Only the comparison uses lower case; the stored display names keep their own spelling.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return lower(a.second) < lower(b.second); });
    return out;
}

// ------------------------------------------------------- requirements

Requirements parse_requirements(std::string_view text) {
    // Throws when the answer is not an object. After that no single key can fail: a value of an
    // unexpected type is treated as not set.
    const json j = parse_object(text, "posting requirements");
    Requirements r;
    if (auto it = j.find("guidelines_text"); it != j.end() && it->is_string()) r.guidelines_text = it->get<std::string>();
    r.title_min = number_or_null(j, "title_text_min_length");
    r.title_max = number_or_null(j, "title_text_max_length");
    r.body_min = number_or_null(j, "body_text_min_length");
    r.body_max = number_or_null(j, "body_text_max_length");
    r.body_blacklisted = strings(j, "body_blacklisted_strings");
    r.body_required = strings(j, "body_required_strings");
    r.title_blacklisted = strings(j, "title_blacklisted_strings");
    r.title_required = strings(j, "title_required_strings");
    return r;
}

Requirements fetch_requirements(reddit::Session& s, const std::string& subreddit) {
    return parse_requirements(s.get_raw("/api/v1/" + reddit::Session::enc(subreddit) + "/post_requirements"));
}

// Each limit that is set adds one line, and unset ones add nothing. A title minimum of 5 gives
// "Title Min length: 5." and a newline; a list of "a" and "b" is written as "a, b, " after its
// label.
std::string guidelines_text(const Requirements& r) {
    std::string out = r.guidelines_text ? *r.guidelines_text + "\n" : std::string();
    auto number = [&](const std::optional<long long>& n, const char* label) {
        if (n) out += label + std::to_string(*n) + ".\n";
    };
    number(r.title_min, "Title Min length: ");
    number(r.title_max, "Title Max length: ");
    number(r.body_min, "body Min length: ");
    number(r.body_max, "body Max length: ");
    auto list = [&](const std::vector<std::string>& items, const char* label) {
        if (items.empty()) return;
        out += label;
        for (const auto& i : items) out += i + ", ";
        out += "\n";
    };
    list(r.body_blacklisted, "Strings that have been blacklisted in the body: ");
    list(r.body_required, "Strings that are required in the body: ");
    list(r.title_blacklisted, "Strings that have been blacklisted in the title: ");
    list(r.title_required, "Strings that are required in the title: ");
    return out;
}

// Returns at the first failed check, lengths before strings, so the user gets one message at a
// time. Only the length refusals name a field to focus.
std::optional<Refusal> check_post(const Requirements& r, const std::string& subject, const std::string& body) {
    const long long subject_len = characters(subject), body_len = characters(body);
    // The limits themselves are allowed: with a minimum of 5, a subject of 4 characters is refused
    // and one of 5 passes. An unset limit skips its check.
    if (r.title_min && subject_len < *r.title_min)
        return Refusal{"Subject is required to be at least " + std::to_string(*r.title_min) + " characters.",
                       Field::Subject};
    if (r.title_max && subject_len > *r.title_max)
        return Refusal{"Subject is required to be no more than " + std::to_string(*r.title_max) + " characters.",
                       Field::Subject};
    if (r.body_min && body_len < *r.body_min)
        return Refusal{"Body is required to be at least " + std::to_string(*r.body_min) + " characters long.",
                       Field::Body};
    if (r.body_max && body_len > *r.body_max)
        return Refusal{"Body is required to be no more than " + std::to_string(*r.body_max) + " characters long.",
                       Field::Body};
    for (const auto& s : r.body_blacklisted)
        if (body.find(" " + s) != std::string::npos)
            return Refusal{s + " may be a blacklisted string in the body. You can't use it.", Field::None};
    // The search is an exact substring match, so case matters and the string may stand inside a
    // longer word.
    for (const auto& s : r.body_required)
        if (body.find(s) == std::string::npos)
            return Refusal{s + " is a required string in the body. You can't post without using it.", Field::None};
    for (const auto& s : r.title_blacklisted)
        if (subject.find(s) != std::string::npos)
            return Refusal{s + " is a blacklisted string in the subject. You can't use it.", Field::None};
    for (const auto& s : r.title_required)
        if (subject.find(s) == std::string::npos)
            return Refusal{s + " is a required string in the title. You can't post without using it.", Field::None};
    return std::nullopt;
}

// ---------------------------------------------------------- statistics

std::string count_line(const std::string& text) {
    // A word is counted at the step from white space to anything else, so runs of blanks add no
    // words. Only the plain space is taken off the second figure; tabs and newlines stay in it.
    // "hi", two spaces, "you" and a newline give 2 words, 6 characters and 8 including spaces.
    long long words = 0, all = 0, blanks = 0;
    bool in_word = false;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: the same character
        ++all;
        if (c == ' ') ++blanks;
        const bool space = is_space(c);
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return std::to_string(words) + " words, " + std::to_string(all - blanks) + " characters, " +
           std::to_string(all) + " characters including spaces";
}

std::string stats_text(const std::string& subject, const std::string& body) {
    return "  Subject:\n" + count_line(subject) + ".\n  Body:\n" + count_line(body);
}

// Works on the finished text of the statistics field, so what is spoken carries the same figures
// as what is shown.
std::string spoken_stats(const std::string& stats) {
    std::string out = stats;
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// --------------------------------------------------------------- flairs

std::vector<FlairTemplate> parse_link_flairs(std::string_view text) {
    // Parsed here and not through parse_object because this answer must be an array at its top
    // level.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_array()) throw reddit::BadJson(200, "OK", "link flairs: the answer is not a list");
    std::vector<FlairTemplate> out;
    for (const json& t : j) {
        if (!t.is_object()) continue;
        FlairTemplate f;
        f.id = string_or_empty(t, "id");
        f.text = string_or_empty(t, "text");
        auto e = t.find("text_editable");
        // The type is checked before get<bool>, which would throw on a non-boolean. Anything but a
        // real true means not editable.
        f.editable = e != t.end() && e->is_boolean() && e->get<bool>();
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<FlairTemplate> fetch_link_flairs(reddit::Session& s, const std::string& subreddit) {
    return parse_link_flairs(s.get_raw("/r/" + reddit::Session::enc(subreddit) + "/api/link_flair_v2"));
}

std::vector<std::string> flair_rows(const std::vector<FlairTemplate>& templates) {
    std::vector<std::string> rows;
    // Without templates the list stays empty and does not offer "No Flair" alone. Otherwise that
    // row comes first, so template n stands in row n + 1, the shift that flair_for_row undoes.
    if (templates.empty()) return rows;
    rows.push_back(kNoFlair);
    for (const auto& t : templates) rows.push_back(t.text);
    return rows;
}

std::optional<FlairTemplate> flair_for_row(const std::vector<FlairTemplate>& templates, long row) {
    // Row 0 is "No Flair" and -1 means no row. Testing for these first keeps a negative row from
    // becoming a huge index in the cast. With two templates, row 2 gives templates[1] and row 3
    // gives nothing.
    if (row < 1 || static_cast<std::size_t>(row) > templates.size()) return std::nullopt;
    return templates[static_cast<std::size_t>(row - 1)];
}

// ---------------------------------------------------------- inline media

MediaKind media_kind(const std::string& path) {
    // An unknown or missing extension falls through to Image.
    const std::string ext = extension(path);
    if (ext == "mp4") return MediaKind::Video;
    if (ext == "mp3" || ext == "ogg" || ext == "wav") return MediaKind::General;
    if (ext == "gif") return MediaKind::Gif;
    return MediaKind::Image;
}

std::string media_wildcard() {
    // Upper-case forms too: the chooser compares patterns with case.
    std::string patterns;
    for (const char* ext : {"mp4", "gif", "bmp", "tif", "png", "mp3", "wav", "ogg", "jpeg", "jpg"}) {
        // Each extension adds its lower-case and upper-case pattern in turn, giving
        // "*.mp4;*.MP4;*.gif;*.GIF" and so on. The lambda is called on the spot to build the
        // second form.
        for (const std::string& e : {std::string(ext), [&] {
                                         std::string u = ext;
                                         for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                         return u;
                                     }()}) {
            if (!patterns.empty()) patterns += ";";
            patterns += "*." + e;
        }
    }
    return "Media Files |" + patterns;
}

bool anchor_valid(const std::string& body, const std::string& anchor) {
    // Braces typed around the anchor must be refused even when the body would match them. In
    // "{{a}}" the anchor "{a}" is found by the search below, but replace_anchors looks up "{a" and
    // then "a", and so would never replace it.
    if (!anchor.empty() && (anchor.front() == '{' || anchor.back() == '}')) return false;
    // An empty anchor gets here too and passes only if the body holds "{}".
    return body.find("{" + anchor + "}") != std::string::npos;
}

std::string replace_anchors(const std::string& body, const std::map<std::string, std::string>& markdown) {
    // One pass from left to right: a replacement is never searched again, so
    // markdown that holds braces cannot be taken for another anchor.
    std::string out;
    std::size_t i = 0;
    while (i < body.size()) {
        if (body[i] == '{') {
            // The key is the text up to the nearest closing brace. With only "a" in the map, "x
            // {a} {b}" has its first part replaced and keeps "{b}" as it is.
            const auto close = body.find('}', i + 1);
            if (close != std::string::npos) {
                auto it = markdown.find(body.substr(i + 1, close - i - 1));
                if (it != markdown.end()) {
                    out += it->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        // When nothing matched, only this one character is copied and the scan goes on right
        // behind it. In "{ {a}" the first brace finds no anchor, yet the second one still does.
        out += body[i++];
    }
    return out;
}

// The blank lines on both sides make the item a paragraph of its own in Markdown. Any kind other
// than Gif and Video is written as "img"; an image with the id "abc" becomes ![img](abc "").
std::string media_markdown(MediaKind kind, const std::string& asset_id) {
    const char* type = kind == MediaKind::Gif ? "gif" : kind == MediaKind::Video ? "video" : "img";
    return std::string("\n\n![") + type + "](" + asset_id + " \"\")\n\n";
}

std::string upload_media(reddit::Session& s, const InlineMedia& media) {
    // The whole file is read into memory before the lease is requested, so an unreadable file
    // fails without any request being sent.
    std::ifstream in(media.path, std::ios::binary);
    if (!in) throw std::runtime_error("the media file " + file_name(media.path) + " cannot be read");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mime = mime_type(media.path);

    const json lease = parse_object(
        s.post_raw("/api/media/asset.json", {{"api_type", "json"}, {"filepath", file_name(media.path)}, {"mimetype", mime}}),
        "media lease");
    // Done before the lease's parts are looked at, so that a refusal reaches the user with the
    // service's own words and not as a missing upload offer.
    check_errors(lease, "media lease");
    // Both pointers point into `lease`, which must outlive them. The contains() tests have to come
    // first: operator[] on a const json must not be used with a missing key.
    const json* args = lease.contains("args") && lease["args"].is_object() ? &lease["args"] : nullptr;
    const json* asset = lease.contains("asset") && lease["asset"].is_object() ? &lease["asset"] : nullptr;
    if (!args || !asset) throw reddit::UnexpectedResponse(200, "OK", "media lease: no upload was offered");
    std::string action = string_or_empty(*args, "action");
    const std::string asset_id = string_or_empty(*asset, "asset_id");
    if (action.rfind("//", 0) == 0) action = "https:" + action;
    if (asset_id.empty() || (action.rfind("https://", 0) != 0 && action.rfind("http://", 0) != 0))
        throw reddit::UnexpectedResponse(200, "OK", "media lease: no usable upload address");

    // The file goes to the leased address through the HTTP layer directly, not through the
    // session, of which only the user agent is used. The lease's fields are passed on in the order
    // they came.
    platform::http::Request up;
    up.method = "POST";
    up.url = action;
    up.user_agent = s.settings().user_agent;
    up.follow_redirects = false;
    if (auto f = args->find("fields"); f != args->end() && f->is_array())
        for (const json& field : *f)
            if (field.is_object()) up.form.emplace_back(string_or_empty(field, "name"), string_or_empty(field, "value"));
    // `data` is moved to avoid copying the whole file, so it must not be used after this line.
    up.files.push_back({"file", file_name(media.path), mime, std::move(data)});
    platform::http::Response answer;
    try {
        answer = platform::http::perform(up);
    } catch (const platform::http::Failure& e) {
        throw reddit::RequestFailed(0, "", std::string("media upload: ") + e.what());
    }
    // Redirects are not followed, so a 3xx status ends here as well and is thrown as a
    // ClientError, like a 4xx.
    if (answer.status < 200 || answer.status >= 300) {
        if (answer.status >= 500) throw reddit::ServerError(answer.status, answer.reason, "media upload refused");
        throw reddit::ClientError(answer.status, answer.reason, "media upload refused");
    }
    // The id is the lease's own; the body of the upload's answer is not read.
    return asset_id;
}

// -------------------------------------------------------------- posting

std::string submit_post(reddit::Session& s, const NewPost& post) {
    // These fields are common to both kinds of post. The content is added below as exactly one of
    // "url", "text" or "richtext_json".
    reddit::Params form = {{"api_type", "json"}, {"sr", post.subreddit}, {"title", post.title},
                           {"kind", post.link ? "link" : "self"}, {"sendreplies", bool_text(post.send_replies)},
                           {"resubmit", "True"}};
    if (post.link) {
        // Anchors stand only in a text, so a link post carries no media.
        form.emplace_back("url", post.text);
    } else {
        std::map<std::string, std::string> markdown;
        // Media whose anchor no longer stands in the text are skipped, not uploaded. A failed
        // upload throws from here, before anything is submitted.
        for (const auto& [anchor, media] : post.media)
            if (post.text.find("{" + anchor + "}") != std::string::npos)
                markdown[anchor] = media_markdown(media.kind, upload_media(s, media));
        // A body without media goes out as the user wrote it. With media, the service first
        // converts the Markdown to its rich text document, and that document is submitted in place
        // of the text.
        if (markdown.empty()) {
            form.emplace_back("text", post.text);
        } else {
            const json converted = parse_object(
                s.post_raw("/api/convert_rte_body_format",
                           {{"api_type", "json"}, {"markdown_text", replace_anchors(post.text, markdown)},
                            {"output_mode", "rtjson"}}),
                "rich text conversion");
            check_errors(converted, "rich text conversion");
            auto out = converted.find("output");
            if (out == converted.end() || !out->is_object())
                throw reddit::UnexpectedResponse(200, "OK", "rich text conversion: no document came back");
            form.emplace_back("richtext_json", out->dump());
        }
    }
    if (post.flair_id) form.emplace_back("flair_id", *post.flair_id);
    if (post.flair_text) form.emplace_back("flair_text", *post.flair_text);
    const json answer = parse_object(s.post_raw("/api/submit", form), "submit");
    check_errors(answer, "submit");
    const json* data = answer.contains("json") && answer["json"].contains("data") ? &answer["json"]["data"] : nullptr;
    // The submission has succeeded by this point, so a missing id gives an empty string and not an
    // exception.
    return data && data->is_object() ? string_or_empty(*data, "id") : std::string();
}

void crosspost(reddit::Session& s, const reddit::Submission& original, const std::string& destination,
               const std::string& title, const std::optional<std::string>& flair_id) {
    // A fullname is the type prefix and the id, so an original without a stored name but with the
    // id "abc" is sent as "t3_abc".
    reddit::Params form = {{"api_type", "json"},
                           {"sr", destination},
                           {"title", title.empty() ? original.title.str() : title},
                           {"kind", "crosspost"},
                           {"crosspost_fullname", original.name.empty() ? "t3_" + original.id : original.name},
                           {"sendreplies", "True"},
                           {"nsfw", "False"},
                           {"spoiler", "False"}};
    if (flair_id) form.emplace_back("flair_id", *flair_id);
    check_errors(parse_object(s.post_raw("/api/submit", form), "crosspost"), "crosspost");
}

// --------------------------------------------------------------- drafts

std::vector<Draft> parse_drafts(std::string_view text) {
    const json j = parse_object(text, "drafts");
    // Subreddits are indexed by fullname first, because drafts refer to them that way. Drafts in
    // the same subreddit then share one object, in which only the name, id and display name are
    // filled in.
    std::map<std::string, std::shared_ptr<const reddit::Subreddit>> subs;
    if (auto it = j.find("subreddits"); it != j.end() && it->is_array()) {
        for (const json& sj : *it) {
            // An entry may hold its fields directly or inside a "data" object; both forms are
            // read.
            const json& d = sj.contains("data") && sj["data"].is_object() ? sj["data"] : sj;
            if (!d.is_object()) continue;
            auto sub = std::make_shared<reddit::Subreddit>();
            sub->name = string_or_empty(d, "name");
            sub->id = string_or_empty(d, "id");
            sub->display_name = string_or_empty(d, "display_name");
            // Entries without a fullname are left out, so a draft that names no subreddit, looked
            // up as "", cannot match one and keeps its null pointer.
            if (!sub->name.empty()) subs[sub->name] = sub;
        }
    }
    std::vector<Draft> out;
    if (auto it = j.find("drafts"); it != j.end() && it->is_array()) {
        for (const json& d : *it) {
            if (!d.is_object()) continue;
            Draft draft;
            draft.id = string_or_empty(d, "id");
            draft.title = string_or_empty(d, "title");
            // The service calls this field "body"; create_draft sends it under the same key.
            draft.selftext = string_or_empty(d, "body");
            if (auto found = subs.find(string_or_empty(d, "subreddit")); found != subs.end())
                draft.subreddit = found->second;
            out.push_back(std::move(draft));
        }
    }
    return out;
}

std::vector<Draft> fetch_drafts(reddit::Session& s) {
    return parse_drafts(s.get_raw("/api/v1/drafts", {{"md_body", "True"}}));
}

void create_draft(reddit::Session& s, const std::string& title, const std::string& selftext,
                  const reddit::Subreddit& subreddit) {
    // A draft names its subreddit by fullname; a subreddit known only by its
    // name is asked for it.
    std::string fullname = subreddit.name;
    // Costs one extra request, and a failure of it throws before the draft is sent.
    if (fullname.empty()) fullname = s.subreddit(subreddit.display_name).fetch()->name;
    const reddit::Params form = {{"api_type", "json"}, {"kind", "markdown"},       {"title", title},
                                 {"body", selftext},   {"subreddit", fullname},    {"target", "subreddit"},
                                 {"send_replies", "True"}, {"nsfw", "False"},      {"spoiler", "False"},
                                 {"original_content", "False"}, {"is_public_link", "False"}};
    check_errors(parse_object(s.post_raw("/api/v1/draft", form), "draft"), "draft");
}

void delete_draft(reddit::Session& s, const std::string& id) {
    // The body of the answer is ignored; failure shows only as an exception from the request.
    s.request_raw("DELETE", "/api/v1/draft", {{"draft_id", id}});
}

}  // namespace compose

// ------------------------------------------------- the editors' actions

namespace compose {

namespace {
// Makes a missing session an ordinary exception. Call it inside a try block, as the actions below
// do, so that being signed out is reported like any other failure.
reddit::Session& need(reddit::Session* s) {
    if (!s) throw std::runtime_error("no one is signed in");
    return *s;
}
}  // namespace

PostResult post_from_editor(reddit::Session* s, const EditorPost& post, const AskText& ask) {
    Requirements req;
    try {
        // Read again for each attempt, so the check uses the current rules and not those loaded
        // when the editor was opened.
        req = fetch_requirements(need(s), post.destination_name);
    } catch (...) {
        core::send_error2(std::current_exception(), kRequirementsFailed);
        return {PostStep::RequirementsFailed};
    }
    if (auto refusal = check_post(req, post.subject, post.body)) {
        core::show_dialog(refusal->message, "Uh oh!", core::INFO_BOX);
        // The caller gets the field to focus along with the step. Nothing has been submitted, so
        // the editor can stay open for a correction.
        return {PostStep::Refused, refusal->focus};
    }
    try {
        NewPost p;
        p.subreddit = post.destination_name;
        p.title = post.subject;
        p.text = post.body;
        p.link = post.link;
        p.send_replies = post.notify;
        p.media = post.media;
        // Row 0, an empty list and a row out of range all leave the flair id unset.
        if (auto flair = flair_for_row(post.flairs, post.flair_row)) p.flair_id = flair->id;
        if (!post.link && p.flair_id) {
            // The templates are read again, and the question starts from the fresh text of the
            // chosen one. If this read fails, the whole attempt ends as Failed before anything is
            // sent. Link posts skip this step and send the flair id alone.
            for (const FlairTemplate& t : fetch_link_flairs(need(s), post.destination_name)) {
                if (t.id != *p.flair_id || !t.editable) continue;
                std::string answer = ask ? ask(kEditableFlair, t.text) : std::string();
                // An empty answer, which is also what cancelling gives, keeps the template's text.
                // Cancelling the question therefore does not cancel the post.
                p.flair_text = answer.empty() ? t.text : answer;
            }
        }
        submit_post(need(s), p);
    } catch (...) {
        core::send_error2(std::current_exception(), kSubmitFailed);
        return {PostStep::Failed};
    }
    // The post exists now: nothing after this may call it a failure, or the
    // user would post it again.
    try {
        core::show_dialog(kPostSubmitted, kNice, core::INFO_BOX);
    } catch (...) {
    }
    return {PostStep::Posted};
}

bool save_draft_from_editor(reddit::Session* s, const std::string& subject, const std::string& body,
                            const reddit::Subreddit* destination) {
    try {
        // A missing subreddit is thrown so that it takes the same reporting path as a failed
        // request.
        if (!destination) throw std::runtime_error("no subreddit is chosen");
        create_draft(need(s), subject, body, *destination);
    } catch (...) {
        core::send_error2(std::current_exception(), kDraftNotSaved);
        return false;
    }
    // Stands outside the try block, so trouble with this message cannot be reported as a draft
    // that was not saved.
    core::show_dialog(kDraftSaved, "Great!", core::INFO_BOX);
    return true;
}

bool crosspost_from_editor(reddit::Session* s, const reddit::Submission& original, const Choices& reddits,
                           long row, const std::string& title, long flair_row) {
    if (reddits.empty()) {
        core::show_dialog(kNoSubscriptions, kAwSnap, core::INFO_BOX);
        return false;
    }
    // An invalid row returns false without a message. The test for a negative value must come
    // before the cast to an unsigned type.
    if (row < 0 || static_cast<std::size_t>(row) >= reddits.size()) return false;
    const auto& [dest, dest_name] = reddits[static_cast<std::size_t>(row)];
    // Fullnames are compared, not display names. When the destination's fullname is unknown the
    // comparison is skipped and the request goes ahead.
    const std::string dest_id = dest ? dest->name : std::string();
    if (!dest_id.empty() && dest_id == original.subreddit_id) {
        core::show_dialog(kSameSubreddit, kAwSnap, core::INFO_BOX);
        return false;
    }
    try {
        std::optional<std::string> flair_id;
        if (flair_row > 0) {
            // The templates are asked again: the list may have changed.
            auto templates = fetch_link_flairs(need(s), dest_name);
            auto t = flair_for_row(templates, flair_row);
            // Without this, a row beyond the end of the new list would quietly crosspost with no
            // flair.
            if (!t) throw std::runtime_error("the chosen flair is no longer offered");
            flair_id = t->id;
        }
        crosspost(need(s), original, dest_name, title, flair_id);
    } catch (...) {
        core::send_error2(std::current_exception(), kSubmitFailed);
        return false;
    }
    // The crosspost already exists here, so an exception from the message is swallowed: returning
    // false would invite the user to send it twice.
    try {
        core::show_dialog(kPostSubmitted, kNice, core::INFO_BOX);
    } catch (...) {
    }
    return true;
}

}  // namespace compose
