// Outside plain text (titles, names, flair, captions) joins an HTML text
// that is parsed for reading; escaped, it is heard as written and never
// becomes markup.
#pragma once

#include <string>
#include <string_view>

namespace text {

inline std::string html_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace text
