// Spell checking of the texts the user types, without wx: the words of a
// text, the check while typing, the F7 pass over every word, whole-word
// corrections, the word at the caret and the markdown that the formatting
// menu inserts. The text fields (core/spell_menu.h) and the suggestion
// dialog (core/correction_dlg.h) call these.
//
// Texts are UTF-8. Positions in a text field are counted in code points
// (what a GTK text field counts); the conversions below are the one place
// where they meet byte offsets and UTF-16 units.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform { class SpellChecker; }

namespace core {

// ------------------------------------------------------ the spell checker
// g.spellchecker holds a std::shared_ptr<platform::SpellChecker>; it is
// empty (or null) when no dictionary is installed for the language, and
// then every word counts as known.
std::shared_ptr<platform::SpellChecker> spellchecker();
void set_spellchecker(std::shared_ptr<platform::SpellChecker> checker);
// Builds the checker for g.dict with the user's words g.added and puts it
// into g.spellchecker (an empty one when the dictionary is missing).
void build_spellchecker();
// Appends word to g.added and makes the checker know it at once.
void add_to_dictionary(const std::string& word);

namespace spelling {

// A word as the checks look at it: ASCII punctuation, CR and LF removed
// (g.transtable), blanks trimmed from both ends. An apostrophe or hyphen
// between two letters or digits stays, so "don't" and "e-mail" are checked
// as the words they are.
std::string normalise(std::string_view word);

// True when the checker calls the (normalised) word unknown. Empty words and
// words checked without a dictionary are known.
bool is_unknown(const std::string& word);
using UnknownTest = std::function<bool(const std::string& word)>;

// The chunks of a text as the F7 pass splits it: line feeds count as blanks,
// carriage returns are dropped, and the text is split at each blank.
std::vector<std::string> split_for_pass(std::string_view text);

// The word the check while typing looks at, normalised: the last chunk of
// the text split at blanks; when that chunk spans lines, its last line, or
// the line before when the last is empty.
std::string last_typed_word(std::string_view text);

// The check while typing, run before the typed blank or line break reaches
// the text: plays the pack's "badword" sound when the last word is unknown.
// Returns true when it played (or tried to). A sound that cannot be played
// is no error.
bool check_while_typing(std::string_view text, const UnknownTest& unknown = is_unknown);

// Whole-word search: `word` occurs at a position where neither the
// character before nor the one after belongs to a word (letters, digits,
// any non-ASCII character, and an apostrophe or hyphen joining two of them).
bool contains_whole_word(std::string_view text, std::string_view word);
// Replaces every whole-word occurrence; returns how many were replaced.
std::size_t replace_whole_word(std::string& text, std::string_view word, std::string_view replacement);

// The F7 pass. Every distinct unknown word (case counts) of the text is
// offered once through `correct`, in text order; an answer other than the
// word replaces the word's whole-word occurrences, and counts as a
// correction only when the text changed. A word that earlier corrections
// removed from the text is not offered.
using Corrector = std::function<std::string(const std::string& word)>;
struct PassResult {
    std::string text;
    int corrections = 0;
    std::vector<std::string> offered;  // the words offered, in order
};
PassResult spell_pass(std::string text, const Corrector& correct, const UnknownTest& unknown = is_unknown);
// The closing message of the pass, titled "Great!".
std::string pass_message(int corrections);

// The word at the caret for the formatting menu, normalised. `line` is the
// caret's line, `column` the caret's column in code points. The line is
// split at blanks; the word is the first chunk whose span, with the caret
// right after it or after the blank that follows, holds the column.
std::string word_at(std::string_view line, std::size_t column);

// Candidate corrections sorted without regard to case; candidates equal in
// lower case keep the checker's order.
std::vector<std::string> sort_candidates(std::vector<std::string> candidates);
// Lower case of letters (ASCII, Latin, Greek and Cyrillic).
std::string fold_case(std::string_view text);

// ---------------------------------------------------------- formatting menu
// The labels of the formatting menu, in order; "Suggestions..." first when
// the word at the caret is unknown.
inline constexpr const char* kSuggestions = "Suggestions...";
inline constexpr const char* kLinkItem = "Link.";
inline constexpr const char* kQuoteItem = "Block Quote.";
std::vector<std::string> menu_labels(bool word_unknown);
// What a heading or block-quote item inserts: "### " for "Heading Level 3.",
// "> " for "Block Quote."; nullopt for any other label.
std::optional<std::string> markup_for(std::string_view label);
// "[" + text + "](" + destination + ")".
std::string link_markup(const std::string& text, const std::string& destination);
inline constexpr const char* kLinkDestinationQuestion = "Please enter the destination of the link.";
inline constexpr const char* kLinkTextQuestion = "Now enter the text of the link.";

// Inserts at a caret (in code points, clamped to the text); the caret then
// stands after the insertion.
struct Edit {
    std::string text;
    std::size_t caret = 0;  // code points
};
Edit insert_at(std::string_view text, std::size_t caret, std::string_view insertion);

// ---------------------------------------------------------------- positions
// Code points of a UTF-8 text (an invalid byte counts as one).
std::size_t codepoint_count(std::string_view text);
// Byte offset of the code point index (the text's size when past its end).
std::size_t byte_offset(std::string_view text, std::size_t codepoint);
// Code point index of a byte offset (clamped to the text).
std::size_t codepoint_index(std::string_view text, std::size_t byte);
// UTF-16 units <-> code points (characters beyond the BMP take two units).
std::size_t utf16_to_codepoint(std::string_view text, std::size_t units);
std::size_t codepoint_to_utf16(std::string_view text, std::size_t codepoint);

}  // namespace spelling
}  // namespace core
