// The quick-navigation keys of the read-only text views, without windows:
// which key looks for which kind of element, what the key does at a caret,
// and the one conversion between the text model's positions and a text
// field's positions.
//
// Positions:
// - A model index counts UTF-16 code units of the rendering the view shows
//   (the spoken rendering, whose line breaks are one unit each, or the
//   markdown rendering, whose "\r\n" line breaks are two units each), as the
//   text model counts them.
// - A field position counts what a multi-line text field on GTK counts: code
//   points of its text, which holds every line break as CR LF (two).
// The views fill their field with the rendering, every lone LF made CR LF,
// and convert caret positions through TextPositions only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webhandler {
class parser;
struct hobject;
}  // namespace webhandler

namespace text {

// Maps positions between a rendering (model units) and the text a field
// shows for it (field units).
class TextPositions {
public:
    TextPositions() = default;
    // `rendering` is the text the model's positions index (UTF-8).
    explicit TextPositions(std::string_view rendering);

    // The text the field shows: the rendering with every lone LF made CR LF.
    const std::string& field_text() const { return field_text_; }
    long model_length() const;
    long field_length() const;

    // A model index inside a character outside the Basic Multilingual Plane
    // maps to that character; positions past the end map to the end, below
    // zero to zero.
    long to_field(long model) const;
    // A field position between the CR and LF of a line break maps to the
    // line break.
    long to_model(long field) const;

private:
    std::string field_text_;
    // Offsets at each character boundary, in both units (strictly rising).
    std::vector<long> model_;
    std::vector<long> field_;
};

// One quick-navigation key.
struct NavKey {
    char key;               // the key's character, lower case
    std::string_view kind;  // element kind searched ("heading" for any level)
    std::string_view name;  // spoken name ("No next " + name)
};
// The key table, in its order: q k h l 1..7.
const std::vector<NavKey>& nav_keys();
// The table's entry for a character (either letter case); null when none.
const NavKey* find_nav_key(char32_t ch);

// One key press in a read-only view.
struct NavInput {
    char32_t ch = 0;         // the key's character (0 when it has none)
    bool is_return = false;  // Return or keypad Enter
    bool shift = false;
    bool ctrl = false;
};

// What the view does with the key.
struct NavDecision {
    bool pass_on = true;                // let the field handle the key too
    std::optional<long> caret;          // model index to put the caret at
    std::string speech;                 // spoken (interrupting) when not empty
    std::optional<std::string> link;    // Enter on a link: the address to open
};

// The elements at a caret: get_position in the spoken rendering (mode on),
// get_current in the markdown rendering (mode off). Empty when none.
std::vector<const webhandler::hobject*> elements_at(const webhandler::parser& web, bool mode, long caret);

// The first link among the elements at the caret; nullopt when none (or
// when there is no element list).
std::optional<std::string> link_at(const webhandler::parser* web, bool mode, long caret);

// What a view remembers of its last jump: the element it moved to and where
// it put the caret. While the caret stays there, the next search starts from
// that element, so a jump back and then forward moves on instead of finding
// the same element again (at an element's first character the text before it
// also holds the caret).
struct NavMemory {
    const webhandler::parser* web = nullptr;
    const webhandler::hobject* element = nullptr;
    long caret = -1;
};

// The decision for one key. `web` is the element list of the text the view
// shows (null when it has none); `mode` says which rendering it shows;
// `caret` is the caret's model index; `memory` (may be null) is the view's
// memory of its last jump, updated here.
//
// The caret lands on the element's first shown character, past the line
// break its shown form may begin with (so it stands on the element's own
// line); moving forward, at least one character inside the element.
NavDecision decide_navigation(const webhandler::parser* web, bool mode, long caret, const NavInput& in,
                              NavMemory* memory = nullptr);

}  // namespace text
