/*
 * Makes the decisions behind the action menus without touching a window or the network: which
 * items a menu shows, which path and form a request has, how an item reads after a change, and
 * which value a chosen row stands for. The menu builders turn an item's flags and the caller's
 * facts into labels; the request builders return a Call for the handlers to send; with_field then
 * gives the changed copy from which a later menu can be built. Inputs are left unchanged. The
 * moderator labels serve as both text and lookup key, so building that menu and reading its answer
 * depend on one table.
 */
#include "actions/actions_logic.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace actions {

namespace {

// The ids are the numbers of the window's id attributes yib1, yib2, ...
MenuItem item(int yib, const char* label, Act act) { return MenuItem{yib, label, act}; }

// Compares an author with the signed-in user: none when either is unknown.
std::optional<bool> own(const std::string& author, const std::optional<std::string>& me) {
    // The answer has three states, and an empty user name counts as unknown just like a missing
    // one. Callers have to decide what unknown means to them.
    if (author.empty() || !me || me->empty()) return std::nullopt;
    return author == *me;
}

// Takes the form by value and adds the field that asks for a JSON answer, so the builders list
// only the fields of their own request.
Form with_api(Form f) {
    f.emplace_back("api_type", "json");
    return f;
}

const char* truth(bool b) { return b ? "True" : "False"; }

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower has undefined behaviour for negative
    // values, which bytes above 127 are where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// A label names what a click will do, so it is the opposite of the present state: a locked post
// shows "Unlock.". Both wordings share one id and one act, and the handler works out the direction
// again from the item.
std::vector<MenuItem> post_menu(const reddit::Submission& p, const PostMenuFacts& f) {
    std::vector<MenuItem> m;
    m.push_back(item(18, "Crosspost to another subreddit", Act::Crosspost));
    m.push_back(item(1, "Edit post.", Act::EditPost));
    m.push_back(item(16, "Save post.", Act::SavePost));
    // Three cases: with no value the item is left out, true offers to unsubscribe and false to
    // subscribe.
    if (f.source_subscriber) {
        m.push_back(*f.source_subscriber ? item(17, "Unsubscribe from subreddit.", Act::Subscription)
                                         : item(17, "Subscribe to Subreddit.", Act::Subscription));
    }
    // Unknown ownership counts as not the user's own, so Delete is offered only when both names
    // are known and equal; otherwise Award takes its place.
    if (own(p.author, f.me).value_or(false)) m.push_back(item(14, "Delete post.", Act::DeleteItem));
    else m.push_back(item(2, "Award post.", Act::AwardPost));
    m.push_back(item(15, "Report post.", Act::ReportItem));
    m.push_back(item(3, "Enable inbox notifications.", Act::EnableInbox));
    m.push_back(item(4, "Disable inbox notifications.", Act::DisableInbox));
    m.push_back(p.hidden ? item(22, "Unhide post.", Act::HidePost) : item(22, "Hide post.", Act::HidePost));
    if (f.moderator) {
        m.push_back(item(21, "Change flair.", Act::ChangeFlair));
        m.push_back(p.distinguished.empty() ? item(5, "Distinguish.", Act::Distinguish)
                                            : item(5, "Undistinguish.", Act::Distinguish));
        m.push_back(item(6, "Ignore reports.", Act::IgnoreReports));
        m.push_back(item(13, "Unignore reports.", Act::UnignoreReports));
        m.push_back(p.locked ? item(7, "Unlock.", Act::Lock) : item(7, "Lock.", Act::Lock));
        m.push_back(p.over_18 ? item(8, "Mark as &Safe for work.", Act::Nsfw) : item(8, "Mark as N&SFW.", Act::Nsfw));
        m.push_back(item(9, "Remove.", Act::Remove));
        m.push_back(p.is_original_content ? item(10, "Mark as not &original.", Act::Original)
                                          : item(10, "Mark as &original.", Act::Original));
        m.push_back(p.spoiler ? item(11, "Uns&poiler.", Act::Spoiler) : item(11, "S&poiler.", Act::Spoiler));
        m.push_back(p.stickied ? item(12, "Uns&ticky.", Act::Sticky) : item(12, "S&ticky.", Act::Sticky));
    }
    return m;
}

std::vector<MenuItem> comment_menu(const reddit::Comment& c, const CommentMenuFacts& f) {
    std::vector<MenuItem> m;
    const bool redditor = c.has_author();
    // Kept with its three states because the flair item and the award or delete item below each
    // treat unknown in their own way.
    const std::optional<bool> mine = own(c.author, f.me);
    if (redditor) {
        m.push_back(item(16, "View Comment Author.", Act::ViewAuthor));
        // Flair may be changed by a moderator or by the comment's author. Unknown ownership counts
        // as no here, so it gives no access to the flair item.
        if (f.moderator || mine.value_or(false)) {
            // Unlike the other pairs, these two wordings have different ids and acts, as assigning
            // and deleting are separate handlers.
            m.push_back(c.author_flair_text.empty() ? item(17, "Assign user flair.", Act::AssignFlair)
                                                    : item(18, "Delete user flair.", Act::DeleteFlair));
        }
    }
    m.push_back(item(1, "Edit comment.", Act::EditComment));
    // Unknown ownership leads to the same id and act as someone else's comment; just the capital
    // letter in the label differs.
    if (!mine) m.push_back(item(2, "Award comment.", Act::AwardComment));
    else if (*mine) m.push_back(item(14, "Delete comment.", Act::DeleteItem));
    else m.push_back(item(2, "Award Comment.", Act::AwardComment));
    m.push_back(item(15, "Report Comment.", Act::ReportItem));
    m.push_back(item(3, "Enable inbox notifications.", Act::EnableInboxC));
    m.push_back(item(4, "Disable inbox notifications.", Act::DisableInboxC));
    if (f.moderator) {
        m.push_back(c.distinguished.empty() ? item(5, "Distinguish.", Act::Distinguish)
                                            : item(5, "Undistinguish.", Act::Distinguish));
        m.push_back(item(6, "Ignore reports.", Act::IgnoreReports));
        m.push_back(item(13, "Unignore reports.", Act::UnignoreReports));
        m.push_back(c.locked ? item(7, "Unlock.", Act::Lock) : item(7, "Lock.", Act::Lock));
        m.push_back(item(9, "Remove.", Act::Remove));
    }
    return m;
}

// Ids are unique within one menu but not across menus: 16 is "Save post." for a post and "View
// Comment Author." for a comment. The search has to run on the menu that was shown.
std::optional<MenuItem> item_with_id(const std::vector<MenuItem>& menu, int id) {
    for (const MenuItem& i : menu)
        if (i.id == id) return i;
    return std::nullopt;
}

// ------------------------------------------------- moderator actions menu

namespace {
// One entry for each direction of a moderator action. The two directions share an id, because a
// menu shows one of them at a time. The confirmation is empty where the handler does not take its
// message from this table.
struct ModLabel {
    ModRow row;
    int id;
    const char* label;
    const char* confirmation;
};
// Lookups by label or by row stop at the first match, so both have to stay unique here. The id
// does not: 4 stands for both safe for work rows.
const ModLabel kModLabels[] = {
    {ModRow::Remove, 1, "Remove.", ""},
    {ModRow::Ban, 2, "Ban author.", ""},
    {ModRow::Note, 3, "Create note.", ""},
    {ModRow::SuggestSort, 8, "Suggest sort mode.", ""},
    {ModRow::AddDistinction, 7, "Add moderator distinction.", "This post now has the moderator distinction."},
    {ModRow::RemoveDistinction, 7, "Remove moderator distinction.", "This post no longer has the moderator distinction."},
    {ModRow::MarkSfw, 4, "Mark as Safe for Work.", "The post is now safe for work."},
    {ModRow::MarkNsfw, 4, "Mark as Not Safe for Work.", "The post is now not safe for work."},
    {ModRow::Unspoiler, 5, "Mark as not containing spoilers.", "The post is now no longer shown as containing spoilers"},
    {ModRow::Spoiler, 5, "Mark as containing spoilers.", "The post is now shown as containing spoilers"},
    {ModRow::NotOriginal, 6, "Mark as not being original.", "The post is now shown as not being original"},
    {ModRow::Original, 6, "Mark as being original.", "The post is now shown as being original."},
};
const ModLabel& mod_label(ModRow r) {
    for (const ModLabel& l : kModLabels)
        if (l.row == r) return l;
    // A row without an entry falls back to the first one, so the returned reference has something
    // to refer to.
    return kModLabels[0];
}
ModItem mod_item(ModRow r) {
    const ModLabel& l = mod_label(r);
    return ModItem{l.id, l.label, r};
}
}  // namespace

// The state picks one row of each pair: a post with over_18 set gets "Mark as Safe for Work.". A
// comment ends up with four items and a post with eight, since sorting and the three marks are
// left out for comments.
std::vector<ModItem> mod_menu(const ModFacts& f) {
    std::vector<ModItem> m{mod_item(ModRow::Remove), mod_item(ModRow::Ban), mod_item(ModRow::Note)};
    if (!f.is_comment) m.push_back(mod_item(ModRow::SuggestSort));
    m.push_back(mod_item(f.distinguished ? ModRow::RemoveDistinction : ModRow::AddDistinction));
    if (!f.is_comment) {
        m.push_back(mod_item(f.over_18 ? ModRow::MarkSfw : ModRow::MarkNsfw));
        m.push_back(mod_item(f.spoiler ? ModRow::Unspoiler : ModRow::Spoiler));
        m.push_back(mod_item(f.is_original_content ? ModRow::NotOriginal : ModRow::Original));
    }
    return m;
}

std::optional<ModRow> mod_row_of_label(std::string_view label) {
    // The whole label must match, with its capitals and full stop: "Remove." gives a row, "Remove"
    // gives none.
    for (const ModLabel& l : kModLabels)
        if (label == l.label) return l.row;
    return std::nullopt;
}

std::string mod_confirmation(ModRow row) { return mod_label(row).confirmation; }

// ------------------------------------------------------------- requests

std::string fullname_of(const reddit::Thing& t) {
    // The kind is tested before the cast because static_cast does no check of its own. An item of
    // another kind gives an empty string.
    if (t.kind == reddit::Kind::Submission) return static_cast<const reddit::Submission&>(t).name;
    if (t.kind == reddit::Kind::Comment) return static_cast<const reddit::Comment&>(t).name;
    return {};
}

std::string subreddit_of(const reddit::Thing& t) {
    if (t.kind == reddit::Kind::Submission) return static_cast<const reddit::Submission&>(t).subreddit;
    if (t.kind == reddit::Kind::Comment) return static_cast<const reddit::Comment&>(t).subreddit;
    return {};
}

// Here the path carries the direction and the form stays the same. Locking, spoilers and the safe
// for work mark work alike, while the sticky and inbox calls keep one path and send the direction
// as a state field.
Call ignore_reports_call(const std::string& fn, bool ignore) {
    return {ignore ? "/api/ignore_reports/" : "/api/unignore_reports/", with_api({{"id", fn}})};
}
Call lock_call(const std::string& fn, bool lock) { return {lock ? "/api/lock/" : "/api/unlock/", with_api({{"id", fn}})}; }
Call spoiler_call(const std::string& fn, bool set) {
    return {set ? "/api/spoiler/" : "/api/unspoiler/", with_api({{"id", fn}})};
}
Call sticky_call(const std::string& fn, bool state) {
    return {"/api/set_subreddit_sticky/", with_api({{"id", fn}, {"state", truth(state)}})};
}
Call nsfw_call(const std::string& fn, bool set) {
    return {set ? "/api/marknsfw/" : "/api/unmarknsfw/", with_api({{"id", fn}})};
}
Call original_call(const reddit::Submission& p, bool set) {
    // Unlike its neighbours this request names the post twice, by its bare id and by its full
    // name, and adds the subreddit, so the builder takes the whole post.
    return {"/api/set_original_content", with_api({{"id", p.id},
                                                   {"fullname", p.name},
                                                   {"should_set_oc", truth(set)},
                                                   {"executed", "False"},
                                                   {"r", p.subreddit}})};
}
Call remove_call(const std::string& fn, bool spam) {
    return {"/api/remove/", with_api({{"id", fn}, {"spam", truth(spam)}})};
}
std::optional<Call> removal_note_call(const std::string& fn, const std::string& note) {
    if (note.empty()) return std::nullopt;
    // The note travels as a JSON text inside a form field. For "t3_abc" and "Off topic" it reads
    // {"item_ids":["t3_abc"],"mod_note":"Off topic","reason_id":null}. json::array keeps the
    // single name a list, and nullptr becomes the JSON null.
    nlohmann::json j{{"item_ids", nlohmann::json::array({fn})}, {"mod_note", note}, {"reason_id", nullptr}};
    return Call{"/api/v1/modactions/removal_reasons", {{"api_type", "json"}, {"json", j.dump()}}};
}
Call delete_call(const std::string& fn) { return {"/api/del", with_api({{"id", fn}})}; }
Call inbox_call(const std::string& fn, bool on) {
    return {"/api/sendreplies", with_api({{"id", fn}, {"state", truth(on)}})};
}
Call edit_call(const std::string& fn, const std::string& text) {
    // The item goes under thing_id here and not under id as in most calls around it; the award
    // call does the same.
    return {"/api/editusertext", with_api({{"thing_id", fn}, {"text", text}})};
}
Call report_call(const std::string& fn, const std::string& reason) {
    return {"/api/report", with_api({{"id", fn}, {"reason", reason}})};
}
Call distinguish_call(const std::string& fn, const std::string& how) {
    // "no" takes a distinction away and the other words give one, so a single path serves both
    // directions.
    return {"/api/distinguish/", with_api({{"how", how}, {"id", fn}})};
}
Call award_call(const std::string& fn, const std::string& award_id, bool anonymous, const std::string& message) {
    return {"/api/v2/gold/gild",
            with_api({{"gild_type", award_id}, {"is_anonymous", truth(anonymous)}, {"thing_id", fn}, {"message", message}})};
}
Call link_flair_call(const std::string& sub, const std::string& post_fn, const std::string& template_id) {
    // The subreddit goes into the path as it is given; change_flair has encoded it before calling
    // this and flair_choices_call.
    return {"/r/" + sub + "/api/selectflair/", with_api({{"flair_template_id", template_id}, {"link", post_fn}})};
}
Call flair_choices_call(const std::string& sub) {
    return {"/r/" + sub + "/api/flairselector/", with_api({{"is_newlink", "True"}})};
}
Call delete_user_flair_call(const std::string& sub, const std::string& user) {
    return {"/r/" + sub + "/api/deleteflair", with_api({{"name", user}})};
}

// ------------------------------------------------------- local copies

namespace {
// Copies the item and sets one field. Each field is handled in one of the two switches and falls
// through the default of the other. The first switch is compiled for posts alone, so a comment
// type needs none of its members; asking for Hidden on a comment gives an unchanged copy.
template <class T>
reddit::ThingPtr copy_with(const T& src, Field f, bool v) {
    auto c = std::make_shared<T>(src);
    if constexpr (std::is_same_v<T, reddit::Submission>) {
        switch (f) {
            case Field::Hidden: c->hidden = v; break;
            case Field::Spoiler: c->spoiler = v; break;
            case Field::Over18: c->over_18 = v; break;
            case Field::Original: c->is_original_content = v; break;
            default: break;
        }
    }
    switch (f) {
        case Field::Locked: c->locked = v; break;
        case Field::Stickied: c->stickied = v; break;
        // The copy records whether there is a distinction, not which kind was sent; the menus test
        // just for an empty string.
        case Field::Distinguished: c->distinguished = v ? "moderator" : ""; break;
        default: break;
    }
    return c;
}
}  // namespace

// The original is left alone, so whoever still holds it goes on reading the old state until the
// copy is put in its place. An item that is neither post nor comment comes back as the same
// pointer, not as a copy.
reddit::ThingPtr with_field(const reddit::ThingPtr& item, Field f, bool v) {
    if (auto p = reddit::as<reddit::Submission>(item)) return copy_with(*p, f, v);
    if (auto c = reddit::as<reddit::Comment>(item)) return copy_with(*c, f, v);
    return item;
}

// ------------------------------------------------------------ choosers

std::vector<FlairChoice> flair_choices(std::string_view body) {
    // The last argument turns parse exceptions off: bad JSON gives a discarded value, and the test
    // below raises one error for every unusable answer.
    nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    // The order matters: contains has to come before the index, because indexing a non-const
    // object with a missing key would insert a null entry.
    if (j.is_discarded() || !j.is_object() || !j.contains("choices") || !j["choices"].is_array())
        throw std::runtime_error("not a flair selector answer");
    std::vector<FlairChoice> out;
    for (const auto& c : j["choices"]) {
        if (!c.is_object()) continue;
        FlairChoice f;
        // The type is tested because get throws on a value that is not a string. A missing or null
        // text leaves the field empty and the choice stays in the list.
        if (c.contains("flair_text") && c["flair_text"].is_string()) f.text = c["flair_text"].get<std::string>();
        if (c.contains("flair_template_id") && c["flair_template_id"].is_string())
            f.template_id = c["flair_template_id"].get<std::string>();
        out.push_back(std::move(f));
    }
    return out;
}

const std::vector<std::string>& distinction_kinds() {
    // A static vector returned by reference, so the chooser's rows and the later lookup by row
    // number read the same entries in the same order.
    static const std::vector<std::string> k{"yes", "admin", "special"};
    return k;
}

std::optional<std::size_t> chooser_result(bool chosen, long focused, std::size_t rows) {
    // The sign is tested before the cast. With three rows, a focus of 2 gives 2, while 3 or -1
    // gives nothing, as does any focus when the dialog was dismissed.
    if (!chosen || focused < 0 || static_cast<std::size_t>(focused) >= rows) return std::nullopt;
    return static_cast<std::size_t>(focused);
}

std::vector<std::string> award_rows(const std::vector<core::AwardRow>& table) {
    std::vector<std::string> out;
    out.reserve(table.size());
    // One text for each award in table order, because the dialog uses the row number as an index
    // into the table.
    for (const core::AwardRow& r : table) out.push_back(core::award_row_text(r));
    return out;
}

// Keeps the moderated subreddits, adds the current one if needed and notes where it lands. With b
// and A moderated, c not moderated and c as current, the names become A, b, c and which is 2.
FlairSubs flair_subreddits(const std::vector<std::pair<std::string, bool>>& subs, const std::string& current) {
    FlairSubs out;
    bool found = false;
    for (const auto& [name, moderator] : subs) {
        if (!moderator) continue;
        out.names.push_back(name);
        if (name == current) found = true;
    }
    // The found test prevents a second entry when the current subreddit is moderated too. The
    // comparison is exact, so a name in other capitals counts as a different one.
    if (!found && !current.empty()) out.names.push_back(current);
    // Sorted without regard to capitals; names that are equal that way keep the order they came
    // in.
    std::stable_sort(out.names.begin(), out.names.end(),
                     [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    // The position can be looked up only now, as sorting may have moved the name. With an empty
    // current nothing was added, and which keeps its initial value.
    for (std::size_t i = 0; i < out.names.size(); ++i) {
        if (out.names[i] == current) {
            out.which = i;
            break;
        }
    }
    return out;
}

}  // namespace actions
