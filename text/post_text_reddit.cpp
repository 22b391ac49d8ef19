// Reading a post object of the Reddit client into the fields of its body.
#include <nlohmann/json.hpp>

#include "reddit/objects.h"
#include "text/post_text.h"

namespace text {
namespace {

using json = nlohmann::ordered_json;

// The JSON text the post keeps for a field; a null value when absent or
// unreadable.
json read(const std::string& text) {
    // A null and a discarded value both fail is_object(), so callers need only that one test for
    // absent and broken data alike.
    if (text.empty()) return nullptr;
    return json::parse(text, nullptr, false);  // discarded value on bad JSON
}

}  // namespace

post_fields fields_of(const reddit::Submission& post) {
    post_fields f;
    f.selftext_html = post.selftext_html;
    f.is_self = post.is_self;
    f.url = post.url;
    f.is_gallery = post.is_gallery;
    f.distinguished = post.distinguished;

    if (post.is_gallery) {
        json gallery = read(post.gallery_data);
        // contains() comes first because operator[] on a non-const object would insert a missing
        // "items" key.
        if (gallery.is_object() && gallery.contains("items") && gallery["items"].is_array()) {
            std::vector<gallery_item> items;
            for (const auto& it : gallery["items"]) {
                if (!it.is_object()) continue;
                gallery_item g;
                // A field that is missing or of the wrong type is left unset and the item is kept,
                // so a gallery item with a bad caption still gets its line.
                if (auto id = it.find("id"); id != it.end() && id->is_number()) g.id = id->get<double>();
                if (auto m = it.find("media_id"); m != it.end() && m->is_string()) g.media_id = m->get<std::string>();
                if (auto c = it.find("caption"); c != it.end() && c->is_string()) g.caption = c->get<std::string>();
                items.push_back(std::move(g));
            }
            // Set only when an items array was found. Otherwise it stays nullopt and the body says
            // the items are not available, while an empty array gives just the gallery heading.
            f.gallery_items = std::move(items);
        }
        json media = read(post.media_metadata);
        if (media.is_object()) {
            for (const auto& [id, m] : media.items()) {
                if (!m.is_object()) continue;
                auto e = m.find("e");
                if (e != m.end() && e->is_string()) f.media_types.emplace_back(id, e->get<std::string>());
            }
        }
    }

    json gildings = read(post.gildings);
    if (gildings.is_object()) {
        // ordered_json keeps the keys in the order of the text, so the awards are listed as the
        // service sent them. A count that is not an integer, such as 2.5, drops its award.
        for (const auto& [id, count] : gildings.items())
            if (count.is_number_integer()) f.gildings.emplace_back(id, count.get<std::int64_t>());
    }
    return f;
}

post_text_result post_text(const reddit::Submission& post, const post_text_options& options) {
    return post_text(fields_of(post), options);
}

}  // namespace text
