/*
 * Matches and serialises web preference values, and carries a subreddit's format options from
 * settings to screen and back. The values from format_in_force fill the screen and are kept as its
 * opening state; on save, format_entry lays the form over them and store_format weighs the result
 * against global_format. Nothing here locks: the format screen holds core::formats_lock around the
 * calls that read the shared settings or change the map.
 */
#include "settings/prefs_logic.h"

#include <cstdint>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "text/templates.h"

namespace settings {

// ------------------------------------------------------- web preferences

bool same_pref_value(const core::PrefValue& a, const core::PrefValue& b) {
    // Gives none for a truth value, so true against 1 has a number on one side only and compares
    // unequal.
    auto number = [](const core::PrefValue& v) -> std::optional<double> {
        if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        if (auto* d = std::get_if<double>(&v)) return *d;
        return std::nullopt;
    };
    const auto na = number(a);
    const auto nb = number(b);
    if (na || nb) {
        if (!na || !nb) return false;
        // Two whole numbers compare exactly, whatever their size.
        if (std::holds_alternative<std::int64_t>(a) && std::holds_alternative<std::int64_t>(b))
            return std::get<std::int64_t>(a) == std::get<std::int64_t>(b);
        // Reached when at least one side is a double, so 1 equals 1.0; a whole number beyond 2^53
        // may be rounded first.
        return *na == *nb;
    }
    return a == b;
}

PrefOptions pref_options(const core::PrefRow& row, const std::map<std::string, core::PrefValue>& user_prefs) {
    PrefOptions out;
    out.choices = row.choices();
    auto it = user_prefs.find(row.key);
    // A missing key leaves preselect at its initial 0, as does a loop that finds no match.
    if (it == user_prefs.end()) return out;
    for (std::size_t i = 0; i < out.choices.size(); ++i) {
        if (same_pref_value(out.choices[i].value, it->second)) {
            out.preselect = i;
            break;
        }
    }
    return out;
}

std::string pref_change_json(const std::string& key, const core::PrefValue& value) {
    // Starts as JSON null and stays so when the value holds none of the four types below, giving
    // {"key":null}.
    nlohmann::json v;
    if (auto* b = std::get_if<bool>(&value)) v = *b;
    else if (auto* i = std::get_if<std::int64_t>(&value)) v = *i;
    else if (auto* d = std::get_if<double>(&value)) v = *d;
    else if (auto* s = std::get_if<std::string>(&value)) v = *s;
    nlohmann::json body = nlohmann::json::object();
    body[key] = std::move(v);
    return body.dump();
}

// -------------------------------------------- per-subreddit format options

core::SubFormat global_format(const core::wxg& g) {
    core::SubFormat f;
    f.pf = g.postformat;
    f.cf = g.comment_format;
    f.cs = g.comment_sort;
    f.ass = g.always_show_sticky;
    // Sign-in makes the preference a pair; the entries always hold pairs.
    f.sp = g.sort_preference.as_pair();
    f.limit = g.limit;
    return f;
}

core::SubFormat format_in_force(const std::optional<std::string>& sub, const core::wxg& g) {
    core::SubFormat f;
    f.pf = core::unique(sub, "pf", g.postformat);
    f.cf = core::unique(sub, "cf", g.comment_format);
    f.cs = core::unique(sub, "cs", g.comment_sort);
    f.ass = core::unique(sub, "ass", g.always_show_sticky);
    f.sp = core::unique(sub, "sp", g.sort_preference).as_pair();
    f.limit = core::unique(sub, "limit", g.limit);
    return f;
}

core::SubFormat format_entry(const FormatForm& form, const core::SubFormat& opened) {
    // Starting from the opening values means a skipped or failed conversion below needs no
    // fallback of its own.
    core::SubFormat f = opened;
    f.pf = form.pf;
    f.cf = form.cf;
    if (form.commentsort) f.cs = *form.commentsort;
    f.ass = form.ast;
    if (form.sorter) {
        try {
            const text::SortPair p = text::convert_choice(*form.sorter);
            f.sp = core::SortPreference(p.first, p.second);
        } catch (const std::invalid_argument&) {
            // Not one of the fifteen: the sort stays as it opened.
        }
    }
    if (form.limit) {
        try {
            // stoll reads leading digits and ignores what follows; if it throws, for no digits or
            // overflow, the assignment never happens.
            f.limit = std::stoll(*form.limit);
        } catch (const std::exception&) {
            // Not a number: the limit stays as it opened.
        }
    }
    return f;
}

bool store_format(std::map<std::string, core::SubFormat>& dict, const std::string& name,
                  const core::SubFormat& entry, const core::SubFormat& global) {
    if (entry == global) {
        dict.erase(name);
        return false;
    }
    // All six values are stored even if only the limit differs, so later program-wide changes to
    // the other five don't reach this subreddit.
    dict[name] = entry;
    return true;
}

}  // namespace settings
