// The rules of the settings screens that need no window: the rows of every
// list of the program settings screen and which row each opens on, the
// template checks and the copying of the screen's values into g, the home
// list layout's show/hide and moves, the volume slider's scale, the rows of
// the live-stream subreddits and the sounds of the sound preview.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {
struct wxg;
}

namespace settings {

// A list's rows and the row it opens on (focused and selected); none when
// the stored value matches no row.
struct ListRows {
    std::vector<std::string> rows;
    std::optional<std::size_t> preselect;
};

inline constexpr const char* kNoSounds = "No sounds.";

// The names the sound packs folder lists, in the order the file system
// gives them, neither sorted nor filtered; empty when the folder is missing
// or cannot be read.
std::vector<std::string> sound_pack_names(const std::string& folder);

// The sound pack rows: the folder's names, then "No sounds.".
ListRows pack_rows(const std::vector<std::string>& names, const std::string& pack);
ListRows stream_order_rows(int streamorder);
ListRows stream_speech_rows(int speaksome);
ListRows dictionary_rows(const std::string& dict);
ListRows comment_sort_rows(const std::string& comment_sort);
// The fifteen sort choices; the row whose pair equals the preference (a bare
// name counts as [name, none]).
ListRows sort_rows(const std::string& method, const std::optional<std::string>& time_filter);
ListRows limit_rows(std::int64_t limit);

// The spelling dictionary codes in row order: "en", "es", "fr", "pt", "de", "ru".
const std::array<const char*, 6>& dictionary_codes();

// The volume slider holds hundredths. A stored volume such as 0.29 is a
// little below its hundredths in binary, so the position is rounded.
int slider_position(double volume);
double slider_volume(int position);

// ------------------------------------------------------------ the save

// The first template check that fails, as its message; none when both pass.
std::optional<std::string> template_problem(const std::string& postformat, const std::string& comment_format);

// What the save reads from the screen. A list without a focused row gives
// none, and its field keeps the value it had.
struct Form {
    bool markdown = true;
    std::optional<std::size_t> sstream;          // row position
    std::optional<std::size_t> rorder;           // row position
    std::optional<std::string> limits;           // row text
    bool hasmore1 = false;
    bool scrollmode = false;
    bool hasmore2 = false;
    bool craw = false;
    std::optional<std::string> commentsort;      // row text
    std::optional<std::string> pack;             // row text
    bool greet = true;
    bool datapro = true;
    std::string cf;
    bool spc = true;
    bool msp = false;
    bool shw = false;
    bool nr = false;
    std::optional<std::size_t> dicts;            // row position
    std::string pf;
    bool ast = true;
    std::optional<std::string> sorter;           // row text
    bool ctrldown_box = false;                   // checked: the information keys need Ctrl
};

// The copies made before the spell checker, the more-items sound and the
// home list are rebuilt (the mode ... the dictionary), and those made after
// (the post template ... the Control box). The templates are assigned under
// the lock the stream jobs read them under.
void apply_first_copies(const Form& form, core::wxg& g);
void apply_last_copies(const Form& form, core::wxg& g);

// ------------------------------------------------------ home list layout

inline constexpr const char* kSelected = "Selected - ";
inline constexpr const char* kDeselected = "Deselected - ";
inline constexpr const char* kCannotHide =
    "Sorry, you can not hide the following items: Program Settings and Logout.";

// The layout rows: the shown entries in their order as "Selected - " rows,
// then the hidden ones in canonical order as "Deselected - " rows.
ListRows layout_rows(const std::vector<std::string>& homelist, const std::vector<std::string>& homelistb);

// A row's entry: the text between the first " - " and the next " - " or the
// end (the whole text when it has no " - ").
std::string row_entry(std::string_view row);

// Shows or hides the entry of a layout row. Returns the row's new text, or
// none when the entry is one that cannot be hidden (nothing changes then).
std::optional<std::string> toggle_entry(std::vector<std::string>& homelist, const std::string& entry);

// Moves the shown entry of row `focused` one place up (direction -1) or down
// (+1) among the shown entries. The row and its neighbour are found by their
// entries' texts, so rows that kept their place after a show or hide stay in
// step with g.homelist. Swaps the two entries and the two rows' texts and
// returns the row the entry now has; none when it cannot move (a hidden
// entry, the first shown entry upwards, the last downwards).
std::optional<std::size_t> move_entry(std::vector<std::string>& homelist, std::vector<std::string>& rows,
                                      std::size_t focused, int direction);

// --------------------------------------------------- live-stream subreddits

// Two subreddits are the same when their names are equal without regard to case.
bool same_subreddit(std::string_view a, std::string_view b);
bool holds_subreddit(const std::vector<std::string>& names, std::string_view name);

// The subreddits behind the rows "Subreddits on stream." and the rows: the
// subscriptions in the service's order, then the feed's subreddits that are
// not among them. `feed`: the feed multireddit's subreddits; none without one.
struct StreamRows {
    std::vector<std::string> choices;
    std::vector<std::string> rows;
};
StreamRows stream_rows(const std::vector<std::string>& subscriptions,
                       const std::optional<std::vector<std::string>>& feed);

// A row's text after its subreddit was put on or taken off the stream.
std::string stream_row_after(bool on_stream, const std::string& name);

// ---------------------------------------------------------- sound preview

struct PreviewSound {
    const char* row;    // the row's text
    const char* sound;  // the sound's name in the pack
};
const std::array<PreviewSound, 7>& preview_sounds();

}  // namespace settings
