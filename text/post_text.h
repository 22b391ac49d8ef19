// The readable body of a post: its own HTML text completed by a link to what
// it points at, the items of a gallery, the awards it received and its
// distinction, joined into one HTML text and read through the HTML text
// model. The post screen shows the returned text and keeps the parser for
// its quick-navigation keys and link menu.
//
// Pure logic: no windows. Outside plain text (the address, captions, media
// types, award names, the distinction) is HTML-escaped before it joins the
// HTML text, so it is always shown as it is and never taken as markup.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/webhandler.h"

namespace reddit {
class Submission;
}

namespace text {

struct gallery_item {
    std::optional<double> id;  // the order of the items; absent ones come last
    std::string media_id;
    std::optional<std::string> caption;
};

// The fields of a post that its body is made from.
struct post_fields {
    std::string selftext_html;  // empty when the post has no text
    bool is_self = false;
    std::string url;
    bool is_gallery = false;
    std::optional<std::vector<gallery_item>> gallery_items;  // nullopt: the service gave none
    std::vector<std::pair<std::string, std::string>> media_types;  // media id -> its type ("e")
    std::vector<std::pair<std::string, std::int64_t>> gildings;    // award id -> count, in the service's order
    std::string distinguished;  // empty when none
};

// The name of the award with this id; empty when the award table lacks it.
using award_lookup = std::function<std::string(const std::string& id)>;

struct post_text_options {
    bool mode = true;          // true: the spoken rendering; false: the markdown rendering
    award_lookup award_name;   // may be empty: no award is named
};

struct post_text_result {
    std::string text;          // "\r\n" line ends
    webhandler::parser parser; // the parsed body, for the text view's keys and menu
};

// The composed HTML text of a post's body.
std::string compose_post_html(const post_fields& post, const award_lookup& award_name);

// The readable body of a post.
post_text_result post_text(const post_fields& post, const post_text_options& options);

// The same for a post object of the Reddit client (its gallery, media and
// award data are read from the JSON texts the object keeps).
post_fields fields_of(const reddit::Submission& post);
post_text_result post_text(const reddit::Submission& post, const post_text_options& options);

}  // namespace text
