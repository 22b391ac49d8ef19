// The two tables that ship beside the program: the award table
// ("table.json") and the web-preference table ("prefs.json").
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace core {

// A table that cannot be read: missing, unreadable, not JSON, or a row of
// the wrong shape. The message names the file (and the row).
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One award row: [name, id, description, coin price as text].
struct AwardRow {
    std::string name;
    std::string id;
    std::string description;
    std::string price;
    bool operator==(const AwardRow&) const = default;
};

// The award dialog's row text: price + " coins, " + name + ", " + description.
std::string award_row_text(const AwardRow& row);
// The name of the award with this id; empty when the table has none.
std::string award_name(const std::vector<AwardRow>& table, const std::string& id);

// A value of a web preference as the service keeps it and as it is sent.
using PrefValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;
// The value as a row text: "True"/"False", digits, the text itself; "" for none.
std::string pref_value_text(const PrefValue& v);

// One choice offered for a web preference: its row text and the value sent.
struct PrefChoice {
    std::string text;
    PrefValue value;
    bool operator==(const PrefChoice&) const = default;
};

// One web-preference row: [key, label, options].
struct PrefRow {
    enum class Kind { OnOff, Number, List };
    std::string key;
    std::string label;
    Kind kind = Kind::OnOff;
    double number = 0;                 // Kind::Number: N
    std::vector<std::string> list;     // Kind::List: the elements as text, in order
    // Kind::List: the elements as the table holds them (a number stays a
    // number, so the service gets the type it expects); null stays none, and
    // anything else is its JSON text.
    std::vector<PrefValue> list_values;
    // The choices offered, in order: OnOff -> "True" (true), "False" (false);
    // Number N -> the whole numbers k*N/10 with the fraction dropped, k = 1..10;
    // List -> each element's text, sent as the element itself.
    std::vector<PrefChoice> choices() const;
};

// Parsing from JSON text; throw TableError naming `source` on any fault.
std::vector<AwardRow> parse_award_table(const std::string& json_text, const std::string& source = "table.json");
std::vector<PrefRow> parse_prefs_table(const std::string& json_text, const std::string& source = "prefs.json");
// Reading the files; throw TableError when missing, unreadable or invalid.
std::vector<AwardRow> read_award_table(const std::string& path = "table.json");
std::vector<PrefRow> read_prefs_table(const std::string& path = "prefs.json");

}  // namespace core
