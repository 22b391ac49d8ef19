/*
 * Joins a comment's parts into one HTML string, which the webhandler parser turns into spoken
 * text. Row names choose between this long form and the template's comment line. The shorter
 * overloads read the award table or the setting from core::g at each call.
 */
#include "text/tree_names.h"
#include "text/escape.h"

#include "core/wxg.h"
#include "reddit/objects.h"
#include "text/templates.h"
#include "text/webhandler.h"

namespace text {
std::string format_body(const reddit::Comment& c, const std::vector<core::AwardRow>& table) {
    // Escaped because it joins HTML; the parser decodes it again, so a "<" in a name is heard as
    // typed.
    const std::string name = html_escape(format_author(c));
    std::string html;
    if (c.author_flair_text.empty())
        html += "<p>" + name + ":</p>";
    else
        html += name + ", " + html_escape(c.author_flair_text) + ":";
    html += "<br/>";
    if (!c.distinguished.empty()) html += "Comment distinction: " + html_escape(c.distinguished) + "<br/>";
    // Joined unescaped, as its tags must reach the parser: "<b>x</b>" is heard as "Bold(x)".
    html += c.body_html + "<br/>";
    html += "------------<br/>";
    html += "Upvotes: " + std::to_string(c.ups) + "<br/>";
    html += "Downvotes: " + std::to_string(c.downs) + "<br/>";

    if (!c.gildings.empty()) {
        std::vector<std::vector<std::string>> rows;
        rows.reserve(table.size());
        // The column order must stay name, id, description, price, as awards_line expects.
        for (const auto& r : table) rows.push_back({r.name, r.id, r.description, r.price});
        std::string line = awards_line(c.gildings, rows);
        if (!line.empty()) html = line + "<br>" + html;
    }
    return webhandler::parser(html).modified();
}

std::string format_body(const reddit::Comment& comment) { return format_body(comment, core::g.table); }

std::string comment_row_name(const reddit::Thing& item, bool crawview) {
    try {
        if (item.kind == reddit::Kind::More) return kLoadMoreComments;
        if (auto* c = dynamic_cast<const reddit::Comment*>(&item))
            return crawview ? format_body(*c) : format_comment(*c);
    } catch (...) {
        // A name that cannot be formed is left empty; the reader keeps going.
    }
    return {};
}

std::string comment_row_name(const reddit::Thing& item) { return comment_row_name(item, core::g.crawview); }

}  // namespace text
