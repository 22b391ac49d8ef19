// The rules of the web preferences screen and of a subreddit's format
// options that need no window: which options a preference offers and which
// one it opens on, the change sent to the service, and when a subreddit
// keeps an entry of its own in g.redditdict.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs_table.h"
#include "core/wxg.h"

namespace settings {

// ------------------------------------------------------- web preferences

// The option rows of one preference, in order, and the row it opens on: the
// first whose value equals the account's current value; row 0 when the
// account has no value under the key or a value none of them has.
struct PrefOptions {
    std::vector<core::PrefChoice> choices;
    std::size_t preselect = 0;
};
PrefOptions pref_options(const core::PrefRow& row, const std::map<std::string, core::PrefValue>& user_prefs);

// Equality of two values as JSON values: numbers by value whether whole or
// not, truth values with truth values, texts with texts; none equals none.
bool same_pref_value(const core::PrefValue& a, const core::PrefValue& b);

// The JSON object of one key and its value, the text the change sends.
std::string pref_change_json(const std::string& key, const core::PrefValue& value);

// -------------------------------------------- per-subreddit format options

// What the save reads from the format options screen. A list without a
// focused row gives none.
struct FormatForm {
    std::string pf;
    std::string cf;
    std::optional<std::string> commentsort;  // row text
    bool ast = true;
    std::optional<std::string> sorter;       // row text, one of the fifteen sort choices
    std::optional<std::string> limit;        // row text
};

// The six options in force for a subreddit (its entry's values where it has
// them, else the program-wide ones), each read through core::unique.
core::SubFormat format_in_force(const std::optional<std::string>& sub, const core::wxg& g);

// The program-wide settings under the six keys, the entry a subreddit does
// without.
core::SubFormat global_format(const core::wxg& g);

// The entry the screen stands for: every key set. A list without a focused
// row keeps the value the screen opened with (`opened`), so a save never
// stores a value nobody chose.
core::SubFormat format_entry(const FormatForm& form, const core::SubFormat& opened);

// The save's rule: an entry that differs from the program-wide settings in
// any key replaces the subreddit's entry whole; one equal to them removes it.
// Returns true when the subreddit has an entry afterwards.
bool store_format(std::map<std::string, core::SubFormat>& dict, const std::string& name,
                  const core::SubFormat& entry, const core::SubFormat& global);

}  // namespace settings
