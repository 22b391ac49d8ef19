/*
 * Builds one HTML text from a post's fields and parses it into the text to show and the parser
 * behind it. The steps in compose_post_html depend on their order: a gallery replaces the text and
 * link made before it, then awards go in front and the distinction goes at the end.
 */
#include "text/post_text.h"
#include "text/escape.h"

#include <algorithm>
#include <limits>

namespace text {
std::string compose_post_html(const post_fields& post, const award_lookup& award_name) {
    std::string html = post.selftext_html;
    if (html.empty() || !post.is_self) {
        std::string url = html_escape(post.url);
        html += " <a href=\"" + url + "\">" + url + "</a>";
    }

    if (post.is_gallery) {
        html = "Gallery post:<br>";
        if (!post.gallery_items) {
            html += "Gallery items are not available.<br>";
        } else {
            std::vector<const gallery_item*> items;
            for (const auto& it : *post.gallery_items) items.push_back(&it);
            // Items without an id compare as infinity and come last, and the stable sort keeps
            // equal ones in their given order: ids 5, none, 2 become 2, 5, none. The spoken number
            // is the place after sorting, not the id.
            std::stable_sort(items.begin(), items.end(), [](const gallery_item* a, const gallery_item* b) {
                double x = a->id.value_or(std::numeric_limits<double>::infinity());
                double y = b->id.value_or(std::numeric_limits<double>::infinity());
                return x < y;
            });
            int n = 0;
            for (const gallery_item* it : items) {
                std::string type = "Unknown media";
                for (const auto& [id, e] : post.media_types)
                    if (id == it->media_id) {
                        type = e;
                        break;
                    }
                html += "Item " + std::to_string(++n) + ": " + html_escape(type) + ", " +
                        html_escape(it->caption ? *it->caption : std::string("Caption not available")) + "<br>";
            }
        }
    }

    if (!post.gildings.empty()) {
        // Only awards the table names are listed; an unknown id adds nothing.
        std::string list;
        for (const auto& [id, count] : post.gildings) {
            // Without a lookup function each name is empty, so the list stays empty and no
            // "Awarded" line is added.
            std::string name = award_name ? award_name(id) : std::string();
            if (name.empty()) continue;
            if (!list.empty()) list += ", ";
            list += std::to_string(count) + " " + html_escape(name);
        }
        if (!list.empty()) html = "Awarded: " + list + ".<br>" + html;
    }

    if (!post.distinguished.empty()) html += "<br>Post distinction: " + html_escape(post.distinguished);
    return html;
}

post_text_result post_text(const post_fields& post, const post_text_options& options) {
    webhandler::parser p(compose_post_html(post, options.award_name));
    std::string shown = options.mode ? p.modified() : p.markdown();
    // shown is a separate string made beforehand, so the parser can be moved out here.
    return post_text_result{webhandler::with_crlf(shown), std::move(p)};
}

}  // namespace text
