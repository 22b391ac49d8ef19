// The HTML text model: a Reddit HTML body as a flat list of elements in
// document order, each with its span in the normalised HTML and in the two
// readable renderings (the spoken form and the markdown form), and the
// questions the read-only text views ask about a caret position.
//
// Positions:
// - `start` and `end` count characters (Unicode code points) of
//   `parser::original`, the normalised HTML.
// - `mstart`, `mend`, `mostart` and `moend` count UTF-16 code units of the
//   renderings (a character outside the Basic Multilingual Plane counts two).
//   The spoken rendering has "\n" line ends, one unit each; the markdown
//   rendering has "\r\n" line ends, two units each.
//
// Pure logic: no windows; a parser is immutable once built, so it may be
// read from any thread. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webhandler {

// Number of UTF-16 code units of a UTF-8 text.
long len(std::string_view t);

// Conversions between a UTF-16 offset and a code point offset of one text
// (a text field counts code points; the model counts UTF-16 units). Offsets
// past the end are clamped to the end; a UTF-16 offset that falls inside a
// surrogate pair maps to the character it belongs to.
long utf16_to_codepoints(std::string_view t, long utf16_pos);
long codepoints_to_utf16(std::string_view t, long cp_pos);

// The text with every line feed that is not already part of a CR LF turned
// into CR LF (the line ends a read-only text view shows).
std::string with_crlf(std::string_view t);

// One element. A link element (kind "a") also has `target` and `text2`.
struct hobject {
    std::string type;    // "text", "h1".."h6", "blockquote", "b", "i", "em", "strong", "li", "hr", "ul", "a"
    std::string text;    // the element's text, "\r\n" line ends
    std::string target;  // of a link: its address (the "href" value)
    std::string text2;   // of a link: its HTML
    long start = 0;      // in code points of parser::original
    long end = 0;
    long mstart = 0;     // in UTF-16 units of the markdown rendering
    long mend = 0;
    long mostart = 0;    // in UTF-16 units of the spoken rendering
    long moend = 0;

    // The markdown form ("\r\n" line ends).
    const std::string& markdown() const { return markdown_; }
    // The spoken form ("\n" line ends, no empty line inside one element).
    const std::string& markdownform() const { return spoken_; }

    bool is_heading() const;
    // Whether this element is of the kind `element`, where "heading" stands
    // for any heading level and "liststart" for the start of a list.
    bool is_kind(std::string_view element) const;

    std::string markdown_;
    std::string spoken_;
};

// A caret list: the elements under a caret, as get_position or get_current
// give them. The pointers stay valid as long as the parser lives (moving a
// parser keeps them valid too).
using caret_list = std::vector<const hobject*>;

class parser {
public:
    // Parses one HTML body at once. Fragments joined with "<br>" or "<br/>"
    // are accepted; an empty body gives no element.
    explicit parser(std::string_view html);

    parser(parser&&) noexcept = default;
    parser& operator=(parser&&) noexcept = default;
    parser(const parser&) = delete;
    parser& operator=(const parser&) = delete;

    // The normalised HTML that `start` and `end` index.
    std::string original;
    // The elements in document order.
    std::vector<hobject> objects;

    // The spoken rendering; `cpos` has no effect.
    std::string modified(long cpos = -1) const;
    // The markdown rendering.
    std::string markdown() const;
    // Sum of the markdown lengths of all elements, in UTF-16 units.
    long actual() const;

    // The element under a spoken position: of the elements whose spoken span
    // holds pos (both ends included) the one with the shortest HTML extent,
    // the first of equal ones. nullopt when none holds pos.
    std::optional<caret_list> get_position(long pos) const;
    // The elements whose markdown span holds pos, in list order; the scan
    // stops at the first element that starts after pos.
    caret_list get_current(long pos) const;

    // The reference element of the searches: the first element of `objects`
    // of kind `element`, else the last one; null when `objects` is empty.
    const hobject* identify(const caret_list& objects, std::string_view element, int i = 1) const;
    // The next element of kind `element` after the reference element; null
    // when there is none or when the caret list is empty.
    const hobject* find_next(const caret_list& objects, std::string_view element, long cpos = -1) const;
    // The nearest element of kind `element` ending before the reference
    // element ends; null when there is none or when the caret list is empty.
    const hobject* find_prev(const caret_list& objects, std::string_view element, long pos = -1) const;
    // The same, taking what get_position gives directly (nullopt: nothing).
    const hobject* find_next(const std::optional<caret_list>& objects, std::string_view element, long cpos = -1) const;
    const hobject* find_prev(const std::optional<caret_list>& objects, std::string_view element, long pos = -1) const;

private:
    void parse();
};

}  // namespace webhandler
