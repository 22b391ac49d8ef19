// Reddit markdown turned into the text a read-only text field shows.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The text of a read-only field for markdown text2. With mode on (the
// reading mode, g.mode) headings, links, emphasis, code blocks, block quotes,
// rules and bullet lists are announced in words; with mode off only the line
// breaks and the "&nbsp;" markers are normalised. Line breaks of the result
// are CR LF, except the ones the conversion adds itself around quotes, rules
// and lists, which are single LF. Invalid UTF-8 passes through. Throws
// text::RegexError only should the pattern matcher fail (regex.h), rather
// than return a text it left half converted.
std::string parse_markdown(std::string_view text2, bool mode);

// Every line break as CR LF: a LF gets a CR in front unless it already has
// one, so a text that is partly CR LF already never gains CR CR LF.
std::string to_crlf(std::string_view s);

}  // namespace text
