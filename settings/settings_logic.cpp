/*
 * Converts between the values stored in g and the rows and positions the settings screens show. On
 * opening, a stored value is matched to a row, and a value with no row gives no preselection; on
 * saving, the two apply functions take the Form back into g and leave a field alone when its list
 * gave none. The home list functions edit the caller's vectors directly and find entries by their
 * text, because row order and entry order can drift apart. Subreddit names are compared without
 * regard to case throughout.
 */
#include "settings/settings_logic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "core/wxg.h"
#include "text/templates.h"

namespace settings {

namespace {

ListRows fixed_rows(std::vector<std::string> rows, std::optional<std::size_t> pick) {
    // A stored number beyond the rows, such as 5 for a list of two, opens the list without a
    // preselection instead of pointing past its end.
    if (pick && *pick >= rows.size()) pick.reset();
    return {std::move(rows), pick};
}

// The comparison is exact, including case, and the first equal row wins if a text occurs twice.
ListRows rows_matching(std::vector<std::string> rows, std::string_view value) {
    ListRows out{std::move(rows), std::nullopt};
    for (std::size_t i = 0; i < out.rows.size(); ++i)
        if (out.rows[i] == value) {
            out.preselect = i;
            break;
        }
    return out;
}

std::optional<std::size_t> index_of(int value) {
    // A negative number must be caught before the cast; -1 would otherwise become a huge index.
    if (value < 0) return std::nullopt;
    return static_cast<std::size_t>(value);
}

// std::tolower is undefined for negative values other than EOF, and plain char may be signed,
// hence the step through unsigned char.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::vector<std::string> sound_pack_names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms report failures without throwing. A folder that cannot be opened gives
    // an empty list, and an error part way through keeps the names read so far.
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) return names;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    return names;
}

ListRows pack_rows(const std::vector<std::string>& names, const std::string& pack) {
    std::vector<std::string> rows = names;
    rows.emplace_back(kNoSounds);
    return rows_matching(std::move(rows), pack);
}

// The row position is the stored number: 0 is newest on top, 1 newest on the bottom. Reordering
// the rows would change the meaning of saved values.
ListRows stream_order_rows(int streamorder) {
    return fixed_rows({"Newest on top.", "Newest on the bottom."}, index_of(streamorder));
}

ListRows stream_speech_rows(int speaksome) {
    return fixed_rows({"Do not speak stream content as it arrives.",
                       "Speak stream content as it arrives, but only if the window is in focus.",
                       "Speak stream content as it arrives even if the window is not in focus."},
                      index_of(speaksome));
}

const std::array<const char*, 6>& dictionary_codes() {
    // The position links three places: these codes, the language names in dictionary_rows and the
    // index apply_first_copies stores from. Reorder or extend them together. For example, "de" is
    // at 4, the row "German".
    static const std::array<const char*, 6> codes = {"en", "es", "fr", "pt", "de", "ru"};
    return codes;
}

ListRows dictionary_rows(const std::string& dict) {
    ListRows out{{"English", "Spanish", "French", "Portuguese", "German", "Russian"}, std::nullopt};
    const auto& codes = dictionary_codes();
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (dict == codes[i]) out.preselect = i;
    return out;
}

ListRows comment_sort_rows(const std::string& comment_sort) {
    return rows_matching({"confidence", "controversial", "new", "old", "q&a", "top"}, comment_sort);
}

ListRows sort_rows(const std::string& method, const std::optional<std::string>& time_filter) {
    ListRows out{text::sort_choice_texts(), std::nullopt};
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        // Each row's text is converted to its pair, as the save does with the chosen row. Both
        // parts must match, and an absent time filter equals just another absent one.
        const text::SortPair p = text::convert_choice(out.rows[i]);
        if (p.first == method && p.second == time_filter) {
            out.preselect = i;
            break;
        }
    }
    return out;
}

// A limit without a row, such as 35, preselects nothing, so it survives a save in which no row is
// focused.
ListRows limit_rows(std::int64_t limit) {
    return rows_matching({"10", "20", "25", "30", "40", "50", "60", "70", "75", "80", "90", "100"},
                         std::to_string(limit));
}

int slider_position(double volume) {
    // Written as a negated test because each comparison with NaN is false; zero and negative
    // volumes end here as well.
    if (!(volume > 0)) return 0;  // NaN too
    if (volume >= 1) return 100;
    // 0.29 * 100.0 comes out just under 29, which truncation would make 28; rounding gives 29, so
    // opening and saving does not creep downwards.
    return static_cast<int>(std::lround(volume * 100.0));
}

double slider_volume(int position) { return std::clamp(position, 0, 100) / 100.0; }

// ------------------------------------------------------------ the save

std::optional<std::string> template_problem(const std::string& postformat, const std::string& comment_format) {
    // An empty string counts as blank, as does one made up of spaces; a tab does not. Both blank
    // checks run before the '%' checks, so a blank comment format is reported ahead of a post
    // format without '%'.
    auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
    if (blank(postformat)) return "Something for post format is required.";
    if (blank(comment_format)) return "Something for comment format is required.";
    if (postformat.find('%') == std::string::npos)
        return "If you don't use any of the substitions in post format, you won't be able to tell what the post is.";
    if (comment_format.find('%') == std::string::npos)
        return "If you don't use any of the substitions in comment format, you won't be able to tell what the "
               "comment is.";
    return std::nullopt;
}

void apply_first_copies(const Form& f, core::wxg& g) {
    g.mode = f.markdown;
    // The bounds here and on the next line mirror the row counts of stream_speech_rows (three) and
    // stream_order_rows (two), and must grow with them.
    if (f.sstream && *f.sstream <= 2) g.speaksome = static_cast<int>(*f.sstream);
    if (f.rorder && *f.rorder <= 1) g.streamorder = static_cast<int>(*f.rorder);
    if (f.limits) {
        try {
            g.limit = std::stoll(*f.limits);
        } catch (const std::exception&) {
            // The rows are whole numbers; anything else keeps the limit.
        }
    }
    g.hasmore1 = f.hasmore1;
    g.doomscroll = f.scrollmode;
    g.hasmore2 = f.hasmore2;
    g.crawview = f.craw;
    if (f.commentsort) g.comment_sort = *f.commentsort;
    if (f.pack) g.pack = *f.pack;
    g.greeting = f.greet;
    g.log_ok = f.datapro;
    {
        // The inner block holds the lock for the one assignment that needs it; the other fields
        // are copied without it.
        std::lock_guard<std::mutex> lock(core::formats_lock);
        g.comment_format = f.cf;
    }
    g.spc = f.spc;
    g.msp = f.msp;
    g.show_windows_notes = f.shw;
    g.sml = f.nr;
    if (f.dicts && *f.dicts < dictionary_codes().size()) g.dict = dictionary_codes()[*f.dicts];
}

void apply_last_copies(const Form& f, core::wxg& g) {
    {
        std::lock_guard<std::mutex> lock(core::formats_lock);
        g.postformat = f.pf;
    }
    g.always_show_sticky = f.ast;
    if (f.sorter) {
        try {
            // convert_choice runs before the assignment, so a text it rejects with
            // invalid_argument leaves the stored preference whole.
            const text::SortPair p = text::convert_choice(*f.sorter);
            g.sort_preference = core::SortPreference(p.first, p.second);
        } catch (const std::invalid_argument&) {
            // Not one of the fifteen: the preference stays.
        }
    }
    // The box says "require Control" and g.ctrldown holds the opposite: checked stores false.
    g.ctrldown = !f.ctrldown_box;
}

// ------------------------------------------------------ home list layout

ListRows layout_rows(const std::vector<std::string>& homelist, const std::vector<std::string>& homelistb) {
    // With homelist {B, A} and homelistb {A, B, C} the rows are "Selected - B", "Selected - A",
    // "Deselected - C". homelistb supplies the order of the hidden entries and has no say in the
    // order of the shown ones.
    ListRows out;
    for (const auto& e : homelist) out.rows.push_back(kSelected + e);
    for (const auto& e : homelistb)
        if (std::find(homelist.begin(), homelist.end(), e) == homelist.end()) out.rows.push_back(kDeselected + e);
    if (!out.rows.empty()) out.preselect = 0;
    return out;
}

std::string row_entry(std::string_view row) {
    const auto first = row.find(" - ");
    if (first == std::string_view::npos) return std::string(row);
    // The 3 is the length of " - ". In "Selected - Inbox" it is found at 8, so 11 characters go
    // and "Inbox" remains; with no second separator, substr takes the rest.
    row.remove_prefix(first + 3);
    return std::string(row.substr(0, row.find(" - ")));
}

std::optional<std::string> toggle_entry(std::vector<std::string>& homelist, const std::string& entry) {
    if (entry == "Logout." || entry == "Program Settings.") return std::nullopt;
    auto it = std::find(homelist.begin(), homelist.end(), entry);
    if (it != homelist.end()) {
        homelist.erase(it);
        return kDeselected + entry;
    }
    // An entry shown again goes to the end of homelist while its row stays where it was. From then
    // on row numbers and homelist positions may differ, which is why move_entry looks both up by
    // text.
    homelist.push_back(entry);
    return kSelected + entry;
}

// Example: homelist {A, B, C}, the row of C focused, direction -1. C is at k = 2, so k2 = 1 names
// B; the row showing B is found, the two entries and the two row texts are swapped, and B's former
// row number is returned.
std::optional<std::size_t> move_entry(std::vector<std::string>& homelist, std::vector<std::string>& rows,
                                      std::size_t focused, int direction) {
    if (focused >= rows.size() || (direction != -1 && direction != 1)) return std::nullopt;
    const std::string entry = row_entry(rows[focused]);
    auto it = std::find(homelist.begin(), homelist.end(), entry);
    if (it == homelist.end()) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(it - homelist.begin());
    if (direction < 0 && k == 0) return std::nullopt;
    // Written as k + 1 so that nothing is subtracted from an unsigned size.
    if (direction > 0 && k + 1 >= homelist.size()) return std::nullopt;
    const std::size_t k2 = direction < 0 ? k - 1 : k + 1;
    std::optional<std::size_t> other;
    // The neighbour's row need not be next to the focused one: hidden rows can lie between them,
    // so the whole list is searched.
    for (std::size_t j = 0; j < rows.size(); ++j)
        if (j != focused && row_entry(rows[j]) == homelist[k2]) {
            other = j;
            break;
        }
    // Both swaps come after the last test, so a result of none leaves homelist and rows as they
    // were.
    if (!other) return std::nullopt;
    std::swap(homelist[k], homelist[k2]);
    std::swap(rows[focused], rows[*other]);
    return other;
}

// --------------------------------------------------- live-stream subreddits

bool same_subreddit(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal is given no end for `b` and would read past it if
    // `b` were shorter.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool holds_subreddit(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return same_subreddit(n, name); });
}

StreamRows stream_rows(const std::vector<std::string>& subscriptions,
                       const std::optional<std::vector<std::string>>& feed) {
    StreamRows out;
    out.choices = subscriptions;
    // Each feed name is tested against the growing choices, so repeats within the feed drop out as
    // well. Subscriptions {cats} with feed {Cats, dogs} give the choices cats and dogs, both
    // marked selected, and the subscription's spelling is kept.
    if (feed)
        for (const auto& name : *feed)
            if (!holds_subreddit(out.choices, name)) out.choices.push_back(name);
    for (const auto& name : out.choices)
        out.rows.push_back((feed && holds_subreddit(*feed, name) ? kSelected : kDeselected) + name);
    return out;
}

std::string stream_row_after(bool on_stream, const std::string& name) {
    return (on_stream ? "Selected " : "Deselected ") + name;
}

// ---------------------------------------------------------- sound preview

const std::array<PreviewSound, 7>& preview_sounds() {
    // The array size is fixed in the type: with fewer entries than 7 the remaining ones would hold
    // null pointers, so change the number along with the list, here and in the header.
    static const std::array<PreviewSound, 7> sounds = {{
        {"Misspelling", "badword"},
        {"clear vote", "clearvote"},
        {"up vote", "upvote"},
        {"down vote", "downvote"},
        {"new comment", "new_comment"},
        {"new message", "new_message"},
        {"new submission", "new_submission"},
    }};
    return sounds;
}

}  // namespace settings
