/*
 * Turns the JSON text of two tables into typed rows, and rows into the texts and choices offered
 * for them. The reading functions load a whole file and hand its text to the matching parser,
 * which checks the shape of each row as it builds it. The first bad row throws TableError, so a
 * caller gets a complete table or none. Choices are worked out from a finished row on request, and
 * no state is kept between calls.
 */
#include "core/prefs_table.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace core {

using nlohmann::json;

std::string award_row_text(const AwardRow& row) {
    return row.price + " coins, " + row.name + ", " + row.description;
}

std::string award_name(const std::vector<AwardRow>& table, const std::string& id) {
    // The first match wins when an id occurs twice. An award whose own name is empty gives the
    // same result as an unknown id.
    for (const auto& row : table)
        if (row.id == id) return row.name;
    return {};
}

namespace {

std::string number_text(double d) {
    // Whole values lose their fraction, so 5.0 gives "5". The bound keeps the cast inside the
    // 64-bit range; other values go through the stream with its default six significant digits, so
    // 2.5 stays "2.5" but 1234567.5 becomes "1.23457e+06".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        return std::to_string(static_cast<std::int64_t>(d));
    std::ostringstream os;
    os << d;
    return os.str();
}

// An element of an options list as row text: texts as they are, anything
// else in its JSON form (true, 5, 2.5).
std::string element_text(const json& e) {
    if (e.is_string()) return e.get<std::string>();
    if (e.is_boolean()) return e.get<bool>() ? "True" : "False";
    // Must come before the is_number test, which is true for integers too and would send them
    // through a double, losing digits in large ones.
    if (e.is_number_integer()) return std::to_string(e.get<std::int64_t>());
    if (e.is_number()) return number_text(e.get<double>());
    if (e.is_null()) return "None";
    return e.dump();
}

json parse_json(const std::string& text, const std::string& source) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        // Library exceptions become TableError here, so callers have one type to catch.
        throw TableError(source + " is not valid JSON: " + e.what());
    }
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw TableError("cannot open " + path);
    std::ostringstream os;
    os << f.rdbuf();
    // An empty file passes this check and is rejected later by parse_json, since empty text is not
    // JSON.
    if (f.bad()) throw TableError("cannot read " + path);
    return os.str();
}

}  // namespace

std::string pref_value_text(const PrefValue& v) {
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "True" : "False";
    if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
    if (std::holds_alternative<double>(v)) return number_text(std::get<double>(v));
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    return {};
}

std::vector<PrefChoice> PrefRow::choices() const {
    std::vector<PrefChoice> out;
    switch (kind) {
        case Kind::OnOff:
            out.push_back({"True", PrefValue{true}});
            out.push_back({"False", PrefValue{false}});
            break;
        case Kind::Number:
            // Multiplying before dividing makes the last choice exactly N when N is whole. N = 25
            // gives 2, 5, 7, 10 and so on up to 25. Small N repeats values: N = 5 starts 0, 1, 1,
            // 2, 2.
            for (int k = 1; k <= 10; ++k) {
                // k*N/10 with the fraction dropped (towards zero).
                const auto v = static_cast<std::int64_t>(std::trunc(k * number / 10.0));
                out.push_back({std::to_string(v), PrefValue{v}});
            }
            break;
        case Kind::List:
            // Text and value are paired by index; an element without a stored value is sent as its
            // text.
            for (std::size_t i = 0; i < list.size(); ++i)
                out.push_back({list[i], i < list_values.size() ? list_values[i] : PrefValue{list[i]}});
            break;
    }
    return out;
}

std::vector<AwardRow> parse_award_table(const std::string& json_text, const std::string& source) {
    const json doc = parse_json(json_text, source);
    if (!doc.is_array()) throw TableError(source + ": the table is not a list");
    std::vector<AwardRow> rows;
    rows.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const json& r = doc[i];
        // Elements after the fourth are ignored.
        if (!r.is_array() || r.size() < 4)
            throw TableError(source + ": row " + std::to_string(i + 1) + " is not [name, id, description, price]");
        AwardRow row;
        // The order here is the column order in the JSON, with name before id. Numbers are
        // accepted in all four columns, so an id of 17 is stored as "17".
        std::string* fields[] = {&row.name, &row.id, &row.description, &row.price};
        for (int k = 0; k < 4; ++k) {
            // The price is shown as text; a number is accepted and written out.
            if (r[k].is_string()) *fields[k] = r[k].get<std::string>();
            else if (r[k].is_number()) *fields[k] = element_text(r[k]);
            else throw TableError(source + ": row " + std::to_string(i + 1) + " holds a value that is not text");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PrefRow> parse_prefs_table(const std::string& json_text, const std::string& source) {
    const json doc = parse_json(json_text, source);
    if (!doc.is_array()) throw TableError(source + ": the table is not a list");
    std::vector<PrefRow> rows;
    rows.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const json& r = doc[i];
        const std::string where = source + ": row " + std::to_string(i + 1);
        // The size test must precede r[0] and r[1], because indexing a const array past its end is
        // undefined.
        if (!r.is_array() || r.size() < 3 || !r[0].is_string() || !r[1].is_string())
            throw TableError(where + " is not [key, label, options]");
        PrefRow row;
        row.key = r[0].get<std::string>();
        row.label = r[1].get<std::string>();
        const json& o = r[2];
        // Either truth value selects OnOff; which one it was is not kept.
        if (o.is_boolean()) {
            row.kind = PrefRow::Kind::OnOff;
        } else if (o.is_number()) {
            row.kind = PrefRow::Kind::Number;
            row.number = o.get<double>();
        } else if (o.is_array()) {
            row.kind = PrefRow::Kind::List;
            for (const auto& e : o) {
                row.list.push_back(element_text(e));
                // Starts as none, which is what a null element keeps. The elements [2.0, null]
                // give the texts "2" and "None", with the values 2.0 as a double and none. Both
                // lists grow together, so their indexes match.
                PrefValue v;
                if (e.is_boolean()) v = e.get<bool>();
                else if (e.is_number_integer()) v = e.get<std::int64_t>();
                else if (e.is_number()) v = e.get<double>();
                else if (e.is_string()) v = e.get<std::string>();
                else if (!e.is_null()) v = e.dump();
                row.list_values.push_back(std::move(v));
            }
        } else {
            throw TableError(where + " has options that are neither false, a number nor a list");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The path doubles as the source name, so parse errors name the file that was read.
std::vector<AwardRow> read_award_table(const std::string& path) { return parse_award_table(read_file(path), path); }

std::vector<PrefRow> read_prefs_table(const std::string& path) { return parse_prefs_table(read_file(path), path); }

}  // namespace core
