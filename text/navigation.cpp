/*
 * Works out, without touching a window, what a key press in a text view should do, and translates
 * caret positions between two ways of counting. decide_navigation takes the elements at the caret,
 * asks the parser for the next or previous one of the key's kind, and returns caret, speech and
 * link for the caller to apply. The NavMemory passed in is the state that carries over from one
 * press to the next. TextPositions is built once per text and then answers by binary search.
 */
#include "text/navigation.h"

#include <algorithm>

#include "text/webhandler.h"

namespace text {
namespace {

// Decodes one UTF-8 sequence at s[i]; invalid bytes count as one character
// of one unit (the model does the same after its own repair).
char32_t next_cp(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the number of bytes that follow: 0xC3 >> 5 is 6, so one
    // follows. A stray continuation byte such as 0x80 fits no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits: for 0xC3 0xA9 it is 0x1F and leaves 3, and (3 << 6) | 0x29
    // gives 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is read again as
            // a possible start.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += extra + 1;
    return cp;
}

}  // namespace

TextPositions::TextPositions(std::string_view r) {
    field_text_.reserve(r.size() + r.size() / 16);
    model_.reserve(r.size() + 1);
    field_.reserve(r.size() + 1);
    long m = 0, f = 0;
    char32_t prev = 0;
    std::size_t i = 0;
    while (i < r.size()) {
        std::size_t from = i;
        char32_t cp = next_cp(r, i);
        // Offsets are stored before the counters advance, so entry k is the start of character k.
        // "a\nb" gives model 0, 1, 2, 3 and field 0, 1, 3, 4, the last of each being the end
        // pushed after the loop.
        model_.push_back(m);
        field_.push_back(f);
        if (cp == U'\n' && prev != U'\r') {
            // The field shows a lone LF as CR LF: two positions for one unit.
            field_text_ += '\r';
            f += 1;
        }
        field_text_.append(r.substr(from, i - from));
        m += cp >= 0x10000 ? 2 : 1;
        f += 1;
        prev = cp;
    }
    model_.push_back(m);
    field_.push_back(f);
}

long TextPositions::model_length() const { return model_.empty() ? 0 : model_.back(); }
long TextPositions::field_length() const { return field_.empty() ? 0 : field_.back(); }

long TextPositions::to_field(long model) const {
    if (model_.empty() || model <= 0) return 0;
    // upper_bound finds the first boundary past the position, and one step back is the character
    // holding it. The first boundary is 0 and model is above 0 here, so the step back stays in
    // range.
    auto it = std::upper_bound(model_.begin(), model_.end(), model);
    std::size_t k = static_cast<std::size_t>(it - model_.begin()) - 1;
    return field_[k];
}

long TextPositions::to_model(long field) const {
    if (field_.empty() || field <= 0) return 0;
    // With "a\nb" shown as "a\r\nb", field 2 lies between CR and LF: the first larger boundary is
    // 3, so the step back gives the line break, model 1.
    auto it = std::upper_bound(field_.begin(), field_.end(), field);
    std::size_t k = static_cast<std::size_t>(it - field_.begin()) - 1;
    return model_[k];
}

const std::vector<NavKey>& nav_keys() {
    static const std::vector<NavKey> keys = {
        {'q', "blockquote", "block quote"},
        {'k', "a", "link"},
        {'h', "heading", "heading"},
        {'l', "liststart", "list"},
        {'1', "h1", "heading at level 1"},
        {'2', "h2", "heading at level 2"},
        {'3', "h3", "heading at level 3"},
        {'4', "h4", "heading at level 4"},
        {'5', "h5", "heading at level 5"},
        {'6', "h6", "heading at level 6"},
        {'7', "h7", "heading at level 7"},
    };
    return keys;
}

const NavKey* find_nav_key(char32_t ch) {
    if (ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
    for (const NavKey& k : nav_keys())
        if (static_cast<char32_t>(k.key) == ch) return &k;
    return nullptr;
}

std::vector<const webhandler::hobject*> elements_at(const webhandler::parser& web, bool mode, long caret) {
    if (mode) {
        auto found = web.get_position(caret);
        return found ? *found : webhandler::caret_list{};
    }
    return web.get_current(caret);
}

std::optional<std::string> link_at(const webhandler::parser* web, bool mode, long caret) {
    if (!web) return std::nullopt;
    for (const webhandler::hobject* o : elements_at(*web, mode, caret))
        if (o && o->type == "a") return o->target;
    return std::nullopt;
}

namespace {

// UTF-16 units of the line breaks a shown form begins with.
long leading_breaks(const std::string& shown) {
    long n = 0;
    while (static_cast<std::size_t>(n) < shown.size() && (shown[static_cast<std::size_t>(n)] == '\n' ||
                                                          shown[static_cast<std::size_t>(n)] == '\r'))
        ++n;
    return n;
}

}  // namespace

NavDecision decide_navigation(const webhandler::parser* web, bool mode, long caret, const NavInput& in,
                              NavMemory* memory) {
    NavDecision d;
    // Ctrl keeps the screens' shortcuts and copying working inside the text.
    if (in.ctrl) return d;

    if (in.is_return) {
        if (auto link = link_at(web, mode, caret)) {
            d.pass_on = false;
            d.link = std::move(link);
        }
        return d;
    }

    const NavKey* key = find_nav_key(in.ch);
    if (!key) return d;

    // From here on the key belongs to the navigation.
    d.pass_on = false;
    if (!web) return d;
    std::vector<const webhandler::hobject*> objects;
    // The remembered element is used only if both the parser and the caret still match the last
    // jump; after any other caret move the elements are looked up afresh.
    if (memory && memory->web == web && memory->element && memory->caret == caret)
        objects = {memory->element};
    else
        objects = elements_at(*web, mode, caret);
    if (objects.empty()) return d;

    const bool back = in.shift;
    const webhandler::hobject* found =
        back ? web->find_prev(objects, key->kind) : web->find_next(objects, key->kind);
    if (!found) {
        d.speech = std::string(back ? "No previous " : "No next ") + std::string(key->name);
        return d;
    }
    const long lead = leading_breaks(mode ? found->markdownform() : found->markdown());
    // For an element starting at 10 with no leading break, back lands on 10 and forward on 11;
    // with a leading "\r\n" both land on 12.
    long p = (mode ? found->mostart : found->mstart) + (back ? lead : std::max(1L, lead));
    d.caret = p;
    if (memory) *memory = NavMemory{web, found, p};
    d.speech = found->markdownform();
    d.pass_on = true;
    return d;
}

}  // namespace text
