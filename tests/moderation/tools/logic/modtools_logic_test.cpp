// The moderation tools' rules without windows: required fields, what a
// removal sends, note categories and lines, ban durations, the rule editor's
// record and buttons, template records and the pairing of a user flair
// template with its subreddit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "moderation/tools/modtools_logic.h"
#include "reddit/errors.h"

using namespace modtools;
using nlohmann::json;

namespace {

// Gives the value of the first pair with this key. The marker "<absent>" stands for a key that
// isn't there, so a test can tell a field sent empty, such as ban_reason, from one left out, such
// as the duration of a permanent ban.
std::string form_value(const reddit::Params& f, const std::string& key) {
    for (const auto& [k, v] : f)
        if (k == key) return v;
    return "<absent>";
}

}  // namespace

TEST(RequiredFields, TheFirstExactlyEmptyFieldInOrderIsReported) {
    struct Case {
        std::string title, message;
        std::optional<std::string> expected;
    };
    // With both fields empty the title is named, because it comes first in the list handed to
    // first_missing. Swapping the pairs in the call would change which message the user meets
    // first.
    const Case cases[] = {
        {"", "", "Title is a required field."},
        {"", "body", "Title is a required field."},
        {"Spam", "", "Message is a required field."},
        {" ", "  ", std::nullopt},  // blanks count as filled
        {"Spam", "No spam here.", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_missing({{c.title, "Title is a required field."}, {c.message, "Message is a required field."}}),
                  c.expected)
            << "[" << c.title << "] [" << c.message << "]";
    }
}

TEST(Removal, SendsTheReasonRecordOnlyForAReasonOrANote) {
    struct Case {
        std::string note;
        bool spam;
        std::optional<std::string> reason;
        // One request is the bare removal; two means the reason record follows it.
        std::size_t requests;
        std::string spam_sent;
        json record;  // the reason record's JSON, null when not sent
    };
    // The rows cross the two triggers: neither a note nor a reason gives one request, either of
    // them gives two. A note without a reason still carries reason_id, as null, and a reason
    // without a note carries mod_note as an empty string. The three blanks of the last row go out
    // untrimmed.
    const Case cases[] = {
        {"", false, std::nullopt, 1, "False", nullptr},
        {"", true, std::nullopt, 1, "True", nullptr},
        {"Off topic twice", false, std::nullopt, 2, "False",
         {{"item_ids", {"t3_abc"}}, {"mod_note", "Off topic twice"}, {"reason_id", nullptr}}},
        {"", false, "110nhral8vygf", 2, "False",
         {{"item_ids", {"t3_abc"}}, {"mod_note", ""}, {"reason_id", "110nhral8vygf"}}},
        {"   ", true, "r1", 2, "True", {{"item_ids", {"t3_abc"}}, {"mod_note", "   "}, {"reason_id", "r1"}}},
    };
    for (const auto& c : cases) {
        auto reqs = removal_requests("t3_abc", c.note, c.spam, c.reason);
        // Must stop the test on a mismatch, since reqs[0] and reqs[1] are indexed below and a
        // shorter vector would be read past its end.
        ASSERT_EQ(reqs.size(), c.requests) << c.note;
        EXPECT_EQ(reqs[0].path, "/api/remove/");
        EXPECT_EQ(form_value(reqs[0].form, "id"), "t3_abc");
        // The flag travels as the capitalised words "True" and "False", unlike the flair template
        // form, which sends "true" in lower case.
        EXPECT_EQ(form_value(reqs[0].form, "spam"), c.spam_sent);
        if (c.requests == 2) {
            EXPECT_EQ(reqs[1].path, "/api/v1/modactions/removal_reasons");
            // The record is JSON text inside a form field. Parsing it before comparing makes key
            // order and spacing irrelevant; a missing field would yield "<absent>", which is not
            // JSON, so the parse would throw and fail the test.
            EXPECT_EQ(json::parse(form_value(reqs[1].form, "json")), c.record);
        }
    }
}

TEST(RemovalReasons, AreListedInTheServiceOrderWithTheirSubreddit) {
    // The reasons are keyed by id, and the separate "order" array says how to list them: a, then
    // b.
    const std::string body = R"({"data": {
        "b": {"message": "Second message", "id": "b", "title": "Second"},
        "a": {"message": "First message", "id": "a", "title": "First"}},
        "order": ["a", "b"]})";
    auto rs = parse_removal_reasons(body, "quelmo4reddit");
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(text_of(rs[0], "title"), "First");
    EXPECT_EQ(text_of(rs[0], "message"), "First message");
    EXPECT_EQ(text_of(rs[1], "id"), "b");
    // The body names no subreddit; this value comes from the second argument and is added to each
    // record.
    EXPECT_EQ(text_of(rs[1], "subreddit"), "quelmo4reddit");
    // No reasons is a valid answer and gives an empty list. Text that isn't JSON, or JSON of
    // another shape, throws instead, so an error page can't pass for a subreddit without reasons.
    EXPECT_TRUE(parse_removal_reasons(R"({"data": {}, "order": []})", "x").empty());
    EXPECT_THROW(parse_removal_reasons("<html>", "x"), reddit::BadJson);
    EXPECT_THROW(parse_removal_reasons("[]", "x"), reddit::BadJson);
}

TEST(Notes, CategoriesAndTheirLabels) {
    const auto& t = note_categories();
    EXPECT_EQ(t.front().code, std::optional<std::string>("ABUSE_WARNING"));
    EXPECT_EQ(t[5].label, "Solid Contributer");
    // "No Category" is a row like the others, but its code is nullopt rather than an empty string;
    // note_form relies on that to leave the label out.
    EXPECT_EQ(t.back().code, std::nullopt);
    EXPECT_EQ(t.back().label, "No Category");
    EXPECT_EQ(note_label(std::string("SPAM_WATCH")), "Spam Watch");
    EXPECT_EQ(note_label(std::nullopt), "No Category");
    // An unknown code throws instead of falling back to some label, and note_lines lets the same
    // exception type through for a note with such a label. Callers have to be ready for it.
    EXPECT_THROW(note_label(std::string("SOMETHING_NEW")), std::out_of_range);
}

TEST(Notes, TheTwoBoxesExcludeEachOtherOnceClicked) {
    // Each step: which box, what it shows after the click; then both boxes.
    struct Step {
        bool comment_box;
        bool ticked;
        bool comment, submission;
        int chosen;
    };
    // The argument tells whether the record has a comment box as well as a submission box.
    NoteBoxes b{true};
    EXPECT_FALSE(b.comment);
    EXPECT_FALSE(b.submission);
    EXPECT_EQ(b.chosen(), 1);  // neither ticked: the submission's author
    // All steps act on the same object, so their order matters: each starts from the state the one
    // before it left. Unticking one box ticks the other, which leaves exactly one ticked after the
    // first click. chosen() is 0 for the comment and 1 for the submission.
    const Step steps[] = {
        {true, true, true, false, 0},    // tick comment
        {true, false, false, true, 1},   // untick comment
        {false, false, true, false, 0},  // untick submission
        {false, true, false, true, 1},   // tick submission
    };
    for (const auto& s : steps) {
        if (s.comment_box)
            b.comment_clicked(s.ticked);
        else
            b.submission_clicked(s.ticked);
        EXPECT_EQ(b.comment, s.comment);
        EXPECT_EQ(b.submission, s.submission);
        EXPECT_EQ(b.chosen(), s.chosen);
    }
    // A post's record has only the submission box: it changes only itself.
    NoteBoxes post{false};
    post.submission_clicked(true);
    EXPECT_FALSE(post.comment);
    post.submission_clicked(false);
    EXPECT_FALSE(post.submission);
    // With its one box unticked again, chosen() still answers 1, as it does for a fresh pair.
    EXPECT_EQ(post.chosen(), 1);
}

TEST(Notes, TheFormNamesUserSubredditItemAndOnlyARealCategory) {
    auto f = note_form("quelmo4reddit", "maple_keys", "  ", std::nullopt, "t1_x");
    // Without a category the label field is left out altogether, not sent empty. The note made of
    // two blanks is kept as typed.
    EXPECT_EQ(form_value(f, "label"), "<absent>");
    EXPECT_EQ(form_value(f, "note"), "  ");
    EXPECT_EQ(form_value(f, "user"), "maple_keys");
    EXPECT_EQ(form_value(f, "subreddit"), "quelmo4reddit");
    EXPECT_EQ(form_value(f, "reddit_id"), "t1_x");
    EXPECT_EQ(form_value(note_form("s", "u", "n", std::string("BAN"), ""), "label"), "BAN");
}

TEST(Notes, LinesNumberTheNotesAndSkipUsersWithoutOne) {
    // A null entry stands for a user without a note. Numbers count the notes and not the entries,
    // so the one at index 2, after a null, becomes "Note 2".
    const std::string body = R"({"mod_notes": [
        {"subreddit": "S", "user": "Watchful1", "operator": "modone",
         "user_note_data": {"note": "praw_note 2", "reddit_id": null, "label": null}, "type": "NOTE"},
        null,
        {"subreddit": "S", "user": "w12", "operator": "modtwo",
         "user_note_data": {"note": "test note", "reddit_id": "t3_x", "label": "HELPFUL_USER"}, "type": "NOTE"},
        null]})";
    EXPECT_EQ(note_lines(body), (std::vector<std::string>{
                                    "Note 1: Category: No Category, Moderator: modone: praw_note 2",
                                    "Note 2: Category: Helpful User, Moderator: modtwo: test note",
                                }));
    EXPECT_TRUE(note_lines(R"({"mod_notes": [null]})").empty());
    EXPECT_THROW(note_lines(R"({"mod_notes": [{"operator": "m", "user_note_data": {"note": "n", "label": "NEW_KIND"}}]})"),
                 std::out_of_range);
    // A body without mod_notes is an error, while a list holding just null is an ordinary empty
    // result.
    EXPECT_THROW(note_lines(R"({"errors": []})"), reddit::BadJson);
}

TEST(Bans, DurationRowsAndWhatEachSends) {
    const auto& rows = ban_durations();
    // Stops here if the table is shorter, because the cases index rows up to 33.
    ASSERT_EQ(rows.size(), 34u);
    struct Case {
        std::size_t row;
        std::string text;
        std::string duration;  // "<absent>" for permanent
    };
    // The row number equals the days in the sampled rows 1 and 27, but row 28 is 56 days and row
    // 33 is 400. The texts are matched to the character: two blanks before "days" in rows 1 and
    // 27, one from row 28 on.
    const Case cases[] = {
        {0, "permanent", "<absent>"}, {1, "1  days", "1"},     {27, "27  days", "27"},
        {28, "56 days", "56"},        {29, "112 days", "112"}, {33, "400 days", "400"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows[c.row], c.text);
        // ban_form gets the row's text and not its index, so the number has to come out of the
        // text: "56 days" sends 56, "1  days" sends 1 despite the double blank, and "permanent"
        // sends no duration.
        auto f = ban_form("spammer", "", rows[c.row]);
        EXPECT_EQ(form_value(f, "duration"), c.duration) << c.text;
        EXPECT_EQ(form_value(f, "ban_reason"), "");
        EXPECT_EQ(form_value(f, "type"), "banned");
        EXPECT_EQ(form_value(f, "name"), "spammer");
    }
    // The name goes in untrimmed, hence the double blanks around it in the message.
    EXPECT_EQ(banned_message(" spammer "), "The selected person,  spammer  has been banned!");
    EXPECT_EQ(ban_path("quelmo4reddit"), "/r/quelmo4reddit/api/friend/");
}

TEST(Rules, ButtonsAndKindRowFollowTheRecord) {
    const ThingPtr empty = make_record("{}");
    const ThingPtr rule = make_record(R"({"short_name": "Be kind", "description": "d", "kind": "comment", "priority": 0})");
    const ThingPtr link = make_record(R"({"short_name": "Links", "kind": "link", "priority": 1})");
    // A record without fields and a null pointer both mean that a new rule is being made, so there
    // is nothing to delete.
    EXPECT_EQ(rule_buttons(empty), (std::vector<std::string>{"Create.", "Cancel."}));
    EXPECT_EQ(rule_buttons(nullptr), (std::vector<std::string>{"Create.", "Cancel."}));
    EXPECT_EQ(rule_buttons(rule), (std::vector<std::string>{"Update.", "Delete.", "Cancel."}));
    EXPECT_EQ(rule_kind_row(rule), std::optional<std::size_t>(1));
    EXPECT_EQ(rule_kind_row(make_record(R"({"kind": "all"})")), std::optional<std::size_t>(0));
    // "link" has no row in the kind list, and the answer is the same nullopt as for a record
    // without a kind. The caller must leave the list unselected rather than assume row 0, which is
    // "all".
    EXPECT_EQ(rule_kind_row(link), std::nullopt);
    EXPECT_EQ(rule_kind_row(empty), std::nullopt);
}

TEST(Rules, UpdateAndRemoveNameTheRuleByTheShortNameItsRecordHolds) {
    // A record whose priority no longer matches its position (a rule before
    // it was deleted) still reaches its own rule.
    const ThingPtr rule =
        make_record(R"({"short_name": "No spam", "description": "d", "kind": "all", "priority": 2, "violation_reason": "Spam"})");
    // The old name is read from the record and the new one from the argument. violation_reason is
    // no argument at all; it is copied from the record so that an edit doesn't lose it.
    auto u = update_rule_form("quelmo4reddit", rule, "No spam at all", "new d", "comment");
    EXPECT_EQ(form_value(u, "old_short_name"), "No spam");
    EXPECT_EQ(form_value(u, "short_name"), "No spam at all");
    EXPECT_EQ(form_value(u, "kind"), "comment");
    EXPECT_EQ(form_value(u, "violation_reason"), "Spam");
    EXPECT_EQ(form_value(u, "r"), "quelmo4reddit");
    auto d = remove_rule_form("quelmo4reddit", rule);
    EXPECT_EQ(form_value(d, "short_name"), "No spam");
    EXPECT_EQ(form_value(d, "priority"), "<absent>");
}

TEST(Rules, TheAnswerHoldsTheRuleAsText) {
    const std::string body =
        R"({"json": {"errors": [], "data": {"rules": "[{\"kind\": \"all\", \"description\": \"Test by PRAW\", \"short_name\": \"PRAW Test\", \"priority\": 4}]"}}})";
    // The "rules" field is a string that itself holds a JSON array, so the answer is parsed twice
    // and the rule in that array is returned.
    ThingPtr r = rule_from_answer(body);
    EXPECT_EQ(text_of(r, "short_name"), "PRAW Test");
    EXPECT_EQ(r->json_int("priority"), 4);
    EXPECT_THROW(rule_from_answer(R"({"json": {"errors": []}})"), reddit::BadJson);
    // Setting fields keeps the others.
    ThingPtr changed = with_fields(r, {{"short_name", "Renamed"}});
    EXPECT_EQ(text_of(changed, "short_name"), "Renamed");
    EXPECT_EQ(text_of(changed, "description"), "Test by PRAW");
    // with_fields returns a changed copy. The record it was given keeps its old name, so anyone
    // still holding r sees no change.
    EXPECT_EQ(text_of(r, "short_name"), "PRAW Test");
}

TEST(FlairTemplates, TheFormAndTheRecordThePanelReads) {
    // An empty id means a new template: the id field is left out, whereas the empty text is still
    // sent. The two flags differ here and are reversed in the edit below, so mixing them up would
    // show.
    auto add = flair_template_form("", "", false, true);
    EXPECT_EQ(form_value(add, "flair_type"), "USER_FLAIR");
    EXPECT_EQ(form_value(add, "flair_template_id"), "<absent>");
    EXPECT_EQ(form_value(add, "text"), "");
    EXPECT_EQ(form_value(add, "text_editable"), "true");
    auto edit = flair_template_form("488f", "Helper", true, false);
    EXPECT_EQ(form_value(edit, "flair_template_id"), "488f");
    EXPECT_EQ(form_value(edit, "mod_only"), "true");
    // The service names the flags in camel case.
    ThingPtr t = template_record(
        R"({"text": "PRAW", "modOnly": true, "id": "5c16", "textEditable": false, "flairType": "USER_FLAIR"})");
    // The service's "id" is stored as template_id, and the camel case flags under the names with
    // underscores that the form uses too.
    EXPECT_EQ(text_of(t, "template_id"), "5c16");
    EXPECT_EQ(text_of(t, "text"), "PRAW");
    EXPECT_EQ(t->json_bool("mod_only"), true);
    EXPECT_EQ(t->json_bool("text_editable"), false);
}

TEST(UserFlair, ATemplateGoesWithTheSubredditItWasFetchedFor) {
    FlairPairing p;
    // Nothing has been filled in yet, so even row 0 is refused.
    EXPECT_EQ(p.choose(0, 0).oops, std::optional<std::string>("A flair has not been selected."));
    p.filled(2, {{"t-a", "Helper"}, {"t-b", "Regular"}});
    // The subreddit list's focus moved to row 0 without a new fetch: the
    // template still belongs to row 2.
    auto c = p.choose(0, 1);
    EXPECT_FALSE(c.oops);
    EXPECT_EQ(c.subreddit_row, 2u);
    EXPECT_EQ(c.flair.id, "t-b");
    EXPECT_EQ(c.flair.text, "Regular");
    // The first argument is the subreddit list's focused row, the second the template's, and -1
    // means no row. A missing subreddit focus is refused even though the pairing remembers row 2.
    EXPECT_EQ(p.choose(-1, 0).oops, std::optional<std::string>("A subreddit has not been selected."));
    EXPECT_EQ(p.choose(2, -1).oops, std::optional<std::string>("A flair has not been selected."));
    p.filled(1, {});
    // An index beyond the templates is treated like no selection, which covers a subreddit that
    // has none.
    EXPECT_EQ(p.choose(1, 0).oops, std::optional<std::string>("A flair has not been selected."));
    p.filled(0, {{"x", "X"}});
    p.cleared();
    EXPECT_EQ(p.choose(0, 0).oops, std::optional<std::string>("A flair has not been selected."));
    auto f = selectflair_form("maple_keys", {"t-b", "Regular"});
    EXPECT_EQ(form_value(f, "name"), "maple_keys");
    EXPECT_EQ(form_value(f, "text"), "Regular");
    EXPECT_EQ(form_value(f, "flair_template_id"), "t-b");
}
