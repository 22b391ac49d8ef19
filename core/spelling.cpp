/*
 * Implements the spell checks as functions on UTF-8 strings, with the dictionary reached through
 * the checker stored in g.spellchecker. Raw chunks are split off at blanks, normalise turns them
 * into words, and an UnknownTest decides about each word. The F7 pass then asks a Corrector and
 * rewrites whole-word matches in its own copy of the text. Splitting and matching work on bytes,
 * while caret positions go through decode, so both views agree on where a character starts. The
 * tests for joining apostrophes and hyphens in normalise and in the boundary functions must stay
 * in step.
 */
#include "core/spelling.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/spell.h"

namespace core {

// ------------------------------------------------------ the spell checker

std::shared_ptr<platform::SpellChecker> spellchecker() {
    // The pointer form of any_cast yields null for an empty any or another type instead of
    // throwing, so callers need only test for null.
    if (auto* p = std::any_cast<std::shared_ptr<platform::SpellChecker>>(&g.spellchecker)) return *p;
    return nullptr;
}

void set_spellchecker(std::shared_ptr<platform::SpellChecker> checker) { g.spellchecker = std::move(checker); }

void build_spellchecker() {
    set_spellchecker(std::shared_ptr<platform::SpellChecker>(platform::make_spell_checker(g.dict, g.added)));
}

void add_to_dictionary(const std::string& word) {
    g.added.push_back(word);
    // The word joins the checker in use at once; building a new checker of
    // the whole dictionary would give the same answers, only slower.
    if (auto checker = spellchecker(); checker && checker->language() == g.dict) {
        checker->add_word(word);
    } else {
        // Reached when there is no checker or it serves another language. The word was appended to
        // g.added first, so the rebuilt checker receives it too.
        build_spellchecker();
    }
}

namespace spelling {

namespace {

bool is_ascii_punct(unsigned char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Letters, digits and everything outside ASCII belong to words.
bool is_word_byte(unsigned char c) {
    // Both lead and continuation bytes of a multi-byte character are 0x80 or above, so one test on
    // a byte covers non-ASCII characters without decoding.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

bool is_joiner(unsigned char c) { return c == '\'' || c == '-'; }

bool is_trim_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_trim_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_trim_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Returns one part more than there are separators, empty parts included: "a  b" gives "a", "" and
// "b". The result therefore has at least one element, which last_typed_word relies on when it
// calls back(). The parts are views and must not outlive the text.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Length of the UTF-8 sequence that starts with c (1 for a stray byte).
std::size_t sequence_length(unsigned char c) {
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    if (c < 0xF8) return 4;
    return 1;
}

// Decodes one code point at i and advances i; a malformed byte stands for itself.
char32_t decode(std::string_view s, std::size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = sequence_length(c);
    // A sequence cut off by the end of the text is treated like a stray byte, so decode does not
    // read past the end and still advances by one.
    if (len == 1 || i + len > s.size()) {
        ++i;
        return c;
    }
    // The mask keeps the payload bits of the lead byte, and each continuation byte adds six more.
    // For C3 A9 the length is 2 and the mask 0x1F, leaving 3; then (3 << 6) | 0x29 gives 0xE9.
    char32_t cp = c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    // In this block upper case is even and lower case the next odd number, so setting the lowest
    // bit converts 0x100 to 0x101 and leaves 0x101 alone. 0x130 is excluded because 0x131 is not
    // its lower case.
    if (c >= 0x100 && c <= 0x137 && c != 0x130) return c | 1;
    // Here the parity is reversed: upper case is odd, so 0x139 becomes 0x13A and an even code
    // point is already lower case.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // These Cyrillic capitals lie 80 below their small letters, unlike the 32 of the main
    // alphabet: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

// Filters byte by byte and decides about a joiner from the last byte kept and the next byte of the
// input. In "don't," the apostrophe stands between n and t and stays, while the comma goes. A
// joiner at either end of the word has no neighbour on one side and is dropped.
std::string normalise(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        auto c = static_cast<unsigned char>(word[i]);
        if (c == '\r' || c == '\n') continue;
        if (is_ascii_punct(c)) {
            // An apostrophe or hyphen that joins two parts of one word stays.
            bool joins = is_joiner(c) && !out.empty() && is_word_byte(static_cast<unsigned char>(out.back())) &&
                         i + 1 < word.size() && is_word_byte(static_cast<unsigned char>(word[i + 1]));
            if (!joins) continue;
        }
        out.push_back(static_cast<char>(c));
    }
    return std::string(trim(out));
}

bool is_unknown(const std::string& word) {
    if (trim(word).empty()) return false;
    auto checker = spellchecker();
    if (!checker) return false;
    return !checker->unknown({word}).empty();
}

std::vector<std::string> split_for_pass(std::string_view text) {
    std::string flat;
    flat.reserve(text.size());
    for (char c : text) {
        if (c == '\r') continue;
        flat.push_back(c == '\n' ? ' ' : c);
    }
    std::vector<std::string> out;
    for (auto chunk : split(flat, ' ')) out.emplace_back(chunk);
    return out;
}

// A text ending in a blank has an empty last chunk, so the result is empty and check_while_typing
// stays silent; a second blank does not sound the same word again.
std::string last_typed_word(std::string_view text) {
    std::string_view chunk = split(text, ' ').back();
    if (chunk.find('\n') != std::string_view::npos) {
        auto lines = split(chunk, '\n');
        chunk = lines.back();
        // The chunk contains a line feed, so there are at least two lines and the index size() - 2
        // is valid. For "one\r\n" the last line is empty, the one before is "one\r", and normalise
        // removes the carriage return.
        if (chunk.empty() || chunk == "\r") chunk = lines[lines.size() - 2];
    }
    return normalise(chunk);
}

bool check_while_typing(std::string_view text, const UnknownTest& unknown) {
    std::string word = last_typed_word(text);
    if (word.empty()) return false;
    if (!unknown(word)) return false;
    try {
        play(pack_sound("badword"));
    } catch (...) {
        // A pack without the sound: the typed key still goes on.
    }
    return true;
}

namespace {

bool boundary_before(std::string_view t, std::size_t p) {
    if (p == 0) return true;
    auto c = static_cast<unsigned char>(t[p - 1]);
    if (is_word_byte(c)) return false;
    // A joiner counts as part of the word only with a word byte on its far side. "mail" is thus
    // not found inside "e-mail", but it is found in " -mail", where a blank precedes the hyphen.
    if (is_joiner(c) && p >= 2 && is_word_byte(static_cast<unsigned char>(t[p - 2]))) return false;
    return true;
}

bool boundary_after(std::string_view t, std::size_t q) {
    if (q >= t.size()) return true;
    auto c = static_cast<unsigned char>(t[q]);
    if (is_word_byte(c)) return false;
    // Mirror of the test in boundary_before: "don" does not match in "don't", yet it matches
    // before a closing quote as in "don' ".
    if (is_joiner(c) && q + 1 < t.size() && is_word_byte(static_cast<unsigned char>(t[q + 1]))) return false;
    return true;
}

// Byte offset of the next whole-word occurrence at or after `from`.
std::size_t find_whole(std::string_view text, std::string_view word, std::size_t from) {
    // An empty word would match without moving forward, and the loop in replace_whole_word would
    // never end.
    if (word.empty()) return std::string_view::npos;
    for (std::size_t p = text.find(word, from); p != std::string_view::npos; p = text.find(word, p + 1)) {
        if (boundary_before(text, p) && boundary_after(text, p + word.size())) return p;
    }
    return std::string_view::npos;
}

}  // namespace

bool contains_whole_word(std::string_view text, std::string_view word) {
    return find_whole(text, word, 0) != std::string_view::npos;
}

std::size_t replace_whole_word(std::string& text, std::string_view word, std::string_view replacement) {
    std::size_t count = 0;
    std::string out;
    std::size_t from = 0;
    for (std::size_t p = find_whole(text, word, 0); p != std::string::npos; p = find_whole(text, word, from)) {
        // Copies the stretch between matches, then the replacement. The search runs on the
        // unchanged input from behind the match, so a replacement that contains the word is not
        // replaced again. With "teh" to "the", "teh cat teh" grows as "the", then "the cat the".
        out.append(text, from, p - from);
        out.append(replacement);
        from = p + word.size();
        ++count;
    }
    if (count == 0) return 0;
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return count;
}

// The text parameter is the working copy: each accepted answer changes it, and later words are
// looked up in the changed version. The offered set ensures that a word occurring several times
// leads to one question, even if the answer leaves it as it is.
PassResult spell_pass(std::string text, const Corrector& correct, const UnknownTest& unknown) {
    PassResult result;
    std::set<std::string> offered;
    // The chunks are taken once, from the text as it was when the pass began.
    for (const auto& chunk : split_for_pass(text)) {
        std::string word = normalise(chunk);
        if (word.empty() || offered.count(word)) continue;
        if (!unknown(word)) continue;
        offered.insert(word);
        if (!contains_whole_word(text, word)) continue;  // an earlier correction took it away
        result.offered.push_back(word);
        std::string answer = correct(word);
        if (answer == word) continue;
        // Counts corrected words, not places: three occurrences of "teh" replaced by one answer
        // add 1.
        if (replace_whole_word(text, word, answer) > 0) ++result.corrections;
    }
    result.text = std::move(text);
    return result;
}

std::string pass_message(int corrections) {
    return "Spell check complete. A total of " + std::to_string(corrections) + " corrections were mmade.";
}

std::string word_at(std::string_view line, std::size_t column) {
    std::size_t start = 0;
    for (auto chunk : split(line, ' ')) {
        std::size_t len = codepoint_count(chunk);
        // Neighbouring spans share one column, and the earlier chunk wins. In "one two" the first
        // chunk covers columns 0 to 4 and the second 4 to 8, so column 4 still gives "one" and
        // column 5 gives "two".
        if (start <= column && column <= start + len + 1) return normalise(chunk);
        start += len + 1;
    }
    return {};
}

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t before = i;
        char32_t cp = decode(text, i);
        // A single consumed byte of 0x80 or above means decode found no valid sequence. Passing it
        // to encode would turn it into a two-byte character.
        if (i - before == 1 && static_cast<unsigned char>(text[before]) >= 0x80) {
            out.push_back(text[before]);  // a stray byte stays as it is
        } else {
            encode(lower(cp), out);
        }
    }
    return out;
}

std::vector<std::string> sort_candidates(std::vector<std::string> candidates) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(candidates.size());
    // The key is computed once per candidate rather than in each comparison. std::move only casts
    // here; the string is moved when the pair is built, after fold_case has read it.
    for (auto& c : candidates) keyed.emplace_back(fold_case(c), std::move(c));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, c] : keyed) out.push_back(std::move(c));
    return out;
}

// ---------------------------------------------------------- formatting menu

std::vector<std::string> menu_labels(bool word_unknown) {
    std::vector<std::string> out;
    if (word_unknown) out.emplace_back(kSuggestions);
    for (int level = 1; level <= 6; ++level) out.push_back("Heading Level " + std::to_string(level) + ".");
    out.emplace_back(kLinkItem);
    out.emplace_back(kQuoteItem);
    return out;
}

std::optional<std::string> markup_for(std::string_view label) {
    if (label.find("Heading Level") != std::string_view::npos && label.size() >= 2) {
        // The digit is the last character but one, in front of the full stop: "Heading Level 3."
        // has 16 characters and index 14 holds the 3. Changing the label format in menu_labels
        // breaks this lookup.
        char digit = label[label.size() - 2];
        if (digit < '1' || digit > '6') return std::nullopt;
        return std::string(static_cast<std::size_t>(digit - '0'), '#') + " ";
    }
    if (label == kQuoteItem) return std::string("> ");
    return std::nullopt;
}

std::string link_markup(const std::string& text, const std::string& destination) {
    return "[" + text + "](" + destination + ")";
}

Edit insert_at(std::string_view text, std::size_t caret, std::string_view insertion) {
    // The caret is clamped in code points before it becomes a byte offset. For "né", caret 2 and
    // "# ", the insertion goes to byte 3 and the new caret is 4.
    std::size_t cp = std::min(caret, codepoint_count(text));
    std::size_t at = byte_offset(text, cp);
    Edit e;
    e.text.reserve(text.size() + insertion.size());
    e.text.append(text.substr(0, at));
    e.text.append(insertion);
    e.text.append(text.substr(at));
    e.caret = cp + codepoint_count(insertion);
    return e;
}

// ---------------------------------------------------------------- positions

std::size_t codepoint_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) decode(text, i);
    return n;
}

std::size_t byte_offset(std::string_view text, std::size_t codepoint) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < codepoint && i < text.size(); ++n) decode(text, i);
    return i;
}

std::size_t codepoint_index(std::string_view text, std::size_t byte) {
    std::size_t n = 0;
    // An offset inside a multi-byte character counts that character as passed: byte 1 of a text
    // starting with "é" gives index 1.
    for (std::size_t i = 0; i < text.size() && i < byte; ++n) decode(text, i);
    return n;
}

std::size_t utf16_to_codepoint(std::string_view text, std::size_t units) {
    std::size_t n = 0, u = 0;
    // A count that ends between the two units of a character beyond the BMP gives the index after
    // that character, since the character is consumed whole.
    for (std::size_t i = 0; i < text.size() && u < units; ++n) u += decode(text, i) >= 0x10000 ? 2 : 1;
    return n;
}

std::size_t codepoint_to_utf16(std::string_view text, std::size_t codepoint) {
    std::size_t u = 0;
    std::size_t i = 0;
    for (std::size_t n = 0; n < codepoint && i < text.size(); ++n) u += decode(text, i) >= 0x10000 ? 2 : 1;
    return u;
}

}  // namespace spelling
}  // namespace core
