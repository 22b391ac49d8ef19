// The moderation panel's categories and the rows each shows: item, log, ban
// and settings rows, where the action row goes, and the settings update and
// move orders sent to the service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/wxg.h"
#include "moderation/panel/modpanel_logic.h"
#include "text/dates.h"

using namespace modpanel;

namespace {

// These tests need no server: they hand small records and JSON texts to the panel's logic and
// compare the exact words or request bodies that come back. Rows are built from records, the
// action row is then appended according to the category and whether the load worked, and settings
// travel as JSON text from the service's answer to the rows and back into an update. The log rows
// depend on the shared action table in core::g and the ban rows on the process's time zone, so
// those tests set them up first.
std::shared_ptr<reddit::Submission> post(const std::string& title) {
    auto p = std::make_shared<reddit::Submission>();
    p->title = title;
    return p;
}

}  // namespace

// The names serve as lookup keys as well as labels, so their uneven case and full stops are part
// of the contract: "Bans" is found while "Bans." is not. The list is compared as a whole, which
// pins the order too.
TEST(ModCategories, SeventeenInOrderEachWithItsSentenceAndActionRow) {
    const auto& c = categories();
    ASSERT_EQ(c.size(), 17u);
    std::vector<std::string> names;
    for (const auto& x : c) names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Conversations.", "Queue.", "Bans", "Log.", "Reports.", "Edited", "Unmoderated", "spam",
                         "Moderators, including invites.", "Subreddit Contributors", "Wiki Contributors", "Rules",
                         "Collections", "user flairs", "Post Flairs.", "Removal Reasons", "Settings."}));
    EXPECT_EQ(find_category("spam")->error_sentence, "An error occurred while fetching your spam log.");
    EXPECT_EQ(find_category("Post Flairs.")->error_sentence, "An error occurred while fetching your Flairs.");
    // Names are compared exactly.
    EXPECT_EQ(find_category("Spam"), nullptr);
    EXPECT_EQ(find_category("Bans."), nullptr);
}

// The action row goes after the elements. After a failed load some categories drop it and others
// keep it: "Bans" with one element gives "a" alone, while "Rules" still gives "a" and "Add."
TEST(ModCategories, ActionRowFollowsTheElementsAndSurvivesOnlyWhereItShould) {
    struct Case {
        std::string category;
        bool ok;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"Bans", true, {"a", "Add"}},
        {"Bans", false, {"a"}},  // a failed load leaves no "Add"
        {"Removal Reasons", true, {"a", "Add."}},
        {"Removal Reasons", false, {"a"}},
        {"Rules", false, {"a", "Add."}},  // these keep theirs after a failure
        {"Collections", true, {"a", "New."}},
        {"Wiki Contributors", false, {"a", "Invite."}},
        {"Moderators, including invites.", true, {"a", "Invite."}},
        {"user flairs", true, {"a", "Add."}},
        {"Post Flairs.", false, {"a", "Add."}},
        {"Queue.", true, {"a"}},
        {"Settings.", true, {"a"}},
    };
    // The category and the load result are printed on a mismatch, since the cases share one check.
    for (const auto& c : cases)
        EXPECT_EQ(rows_with_action(find_category(c.category), {"a"}, c.ok), c.rows) << c.category << " " << c.ok;
    // An unknown name loads nothing and gets no action row.
    EXPECT_TRUE(rows_with_action(find_category("Nope"), {}, true).empty());
    // An empty answer: the action row alone, at row 0.
    EXPECT_EQ(rows_with_action(find_category("Rules"), {}, true), std::vector<std::string>{"Add."});
}

TEST(ModRows, PostsAndCommentsReadTheirTitles) {
    auto c = std::make_shared<reddit::Comment>();
    c->link_id = "t3_abc";
    // Counts the calls to the title callback. After one post and one comment it must be 1, because
    // a post carries its own title and only the comment needs a lookup, which may cost a request.
    int lookups = 0;
    auto title = [&](const reddit::Comment& x) {
        ++lookups;
        return "post of " + x.link_id;
    };
    EXPECT_EQ(item_row(*post("Hello"), title), "Submission: Hello");
    EXPECT_EQ(item_row(*c, title), "Comment on post of t3_abc");
    EXPECT_EQ(lookups, 1);
    // A comment whose post cannot be read makes the row fail.
    EXPECT_THROW(item_row(*c, [](const reddit::Comment&) -> std::string { throw std::runtime_error("gone"); }),
                 std::runtime_error);
}

TEST(ModRows, LogRowReadsTheActionTextAndKeepsAnUnknownCode) {
    // log_row finds its words in this shared table, so it must be filled before any row is built.
    core::g.actions = core::moderator_actions();
    auto known = make_record("modaction", R"({"action": "approvelink", "mod": "maple"})");
    auto unknown = make_record("modaction", R"({"action": "brand_new_action", "mod": "maple"})");
    const std::string words = core::action_text("approvelink");
    // Guards the check below: if the table had no words for this code, the fallback would return
    // the code itself and the known row would prove nothing.
    ASSERT_NE(words, "approvelink");
    EXPECT_EQ(log_row(*known), words + " by maple");
    // A code the table lacks shows itself instead of failing the whole log.
    EXPECT_EQ(log_row(*unknown), "brand_new_action by maple");
}

// The time zone is fixed, and tzset makes the C library take it up, so the local date does not
// depend on the machine.
TEST(ModRows, BanRowsSayPermanentOrTheDaysLeftWithoutASingular) {
    setenv("TZ", "UTC", 1);
    tzset();
    const double t = 1483592017;
    // The expected date comes from the same helper the rows are compared through, so this test
    // pins the sentence around the date and not the date's own format.
    const std::string date = text::nice_date(t);
    EXPECT_EQ(ban_row("spammer", t, std::nullopt), "spammer was banned permanently on " + date);
    EXPECT_EQ(ban_row("rude", t, 3), "rude was banned on " + date + ". There are 3 days left.");
    // The plural stays even for one day; the exact wording is kept on purpose by this check.
    EXPECT_EQ(ban_row("rude", t, 1), "rude was banned on " + date + ". There are 1 days left.");
    // A null days_left reads as no value, which ban_row words as permanent.
    EXPECT_EQ(days_left(*make_record("", R"({"days_left": null})")), std::nullopt);
    EXPECT_EQ(days_left(*make_record("", R"({"days_left": 4})")), 4);
}

// Of the fifteen keys eight are listed. The language, the id, the two long-named keys, the
// fraction, the array and the object are left out. Case is ignored in sorting, so allow_images
// comes before Allow_Polls, where a plain byte order would put the capital first. Null and the
// empty string both read "Not Set."
TEST(ModSettings, ListedKeysAreFilteredSortedWithoutCaseAndWorded) {
    const std::string answer = R"({"kind": "subreddit_settings", "data": {
        "wikimode": "disabled", "language": "en", "subreddit_id": "t5_1",
        "toxicity_threshold_chat_level": 1, "prediction_leaderboard_entry_type": "x",
        "spam_links": "high", "over_18": false, "allow_images": true, "Allow_Polls": true,
        "wiki_edit_karma": 100, "submit_text": "", "domain": null, "ratio": 0.5,
        "tags": ["a"], "colors": {"a": 1}}})";
    std::vector<std::string> rows;
    for (const auto& s : settings_of(answer)) rows.push_back(setting_row(s));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "allow_images: Enabled", "Allow_Polls: Enabled", "domain: Not Set.", "over_18: Disabled",
                        "spam_links: high", "submit_text: Not Set.", "wiki_edit_karma: 100",
                        "wikimode: disabled"}));
}

TEST(ModSettings, ChangedRowsAndChoices) {
    // The new value arrives as JSON text, so true, null and a quoted string are told apart by
    // their form. The words after a change differ from those in the list: "enabled." here,
    // "Enabled" there.
    EXPECT_EQ(changed_setting_row("over_18", "true"), "over_18: enabled.");
    EXPECT_EQ(changed_setting_row("over_18", "false"), "over_18: Disabled.");
    EXPECT_EQ(changed_setting_row("suggested_comment_sort", "null"), "suggested_comment_sort: Not Set.");
    EXPECT_EQ(changed_setting_row("wikimode", R"("disabled")"), "wikimode: disabled");
    EXPECT_EQ(changed_setting_row("crowd_control_chat_level", "2"), "crowd_control_chat_level: 2");
    EXPECT_EQ(setting_choices("wikimode").texts, (std::vector<std::string>{"anyone", "disabled", "modonly"}));
    // This flag marks a setting whose choices are numbers and not strings.
    EXPECT_TRUE(setting_choices("crowd_control_post_level").numbers);
    EXPECT_EQ(setting_choices("suggested_comment_sort").texts.front(), "None");
    // An empty list means the setting has no fixed choices.
    EXPECT_TRUE(setting_choices("title").texts.empty());
    // The key ends at the first colon, so a value with colons of its own does not disturb it.
    EXPECT_EQ(key_of_row("title: a: b"), "title");
    EXPECT_EQ(value_kind("true"), ValueKind::Boolean);
    EXPECT_EQ(value_kind("7"), ValueKind::Number);
    // Null has no kind of its own and is handled as text.
    EXPECT_EQ(value_kind("null"), ValueKind::Text);
}

TEST(ModSettings, AnUpdateSendsEverySettingWithOneKeyChanged) {
    const std::string current = R"({"kind": "subreddit_settings", "data": {
        "subreddit_id": "t5_9", "title": "T", "over_18": false, "ratio": 0.5, "wikimode": "anyone"}})";
    // The update is flat: the fields of "data" move to the top level, and the subreddit's id is
    // sent as "sr".
    auto sent = nlohmann::json::parse(settings_update(current, "wikimode", R"("disabled")"));
    // The service resets what is not sent: everything read goes back, also
    // settings the list does not show.
    EXPECT_EQ(sent["sr"], "t5_9");
    EXPECT_EQ(sent["title"], "T");
    EXPECT_EQ(sent["over_18"], false);
    EXPECT_EQ(sent["ratio"], 0.5);
    EXPECT_EQ(sent["wikimode"], "disabled");
    // The record kept after success holds the change, so a second change sends both.
    const std::string kept = settings_with(current, "wikimode", R"("disabled")");
    // Building this from the first record instead would send the old "anyone" and undo the first
    // change.
    auto second = nlohmann::json::parse(settings_update(kept, "title", R"("U")"));
    EXPECT_EQ(second["wikimode"], "disabled");
    EXPECT_EQ(second["title"], "U");
}

TEST(ModMoves, OrdersAreBuiltFromTheRecordsAsShown) {
    std::vector<reddit::ThingPtr> flairs = {make_record("f", R"({"id": "a", "text": "A"})"),
                                            make_record("f", R"({"id": "b", "text": "B"})"),
                                            make_record("f", R"({"id": "c", "text": "C"})")};
    // Swapping positions 2 and 1 turns a, b, c into a, c, b. The list itself is changed, and the
    // body is then built from its new order.
    ASSERT_TRUE(swap_at(flairs, 2, 1));
    EXPECT_EQ(flair_order_body(flairs), R"(["a","c","b"])");
    // With three entries the valid positions are 0 to 2. A position outside them, on either side,
    // returns false and leaves the order as it was, which the repeated body check confirms.
    EXPECT_FALSE(swap_at(flairs, 2, 3));
    EXPECT_FALSE(swap_at(flairs, -1, 0));
    EXPECT_EQ(flair_order_body(flairs), R"(["a","c","b"])");
    std::vector<reddit::ThingPtr> rules = {make_record("rule", R"({"short_name": "Be kind"})"),
                                           make_record("rule", R"({"short_name": "No spam, please"})")};
    swap_at(rules, 0, 1);
    // Rules are identified by short name, joined with commas in the order of the list, whereas
    // flairs go by id in a JSON array.
    EXPECT_EQ(rule_order(rules), "No spam, please,Be kind");
}

TEST(ModRecords, AnswersBecomeRecordsInTheServicesOrder) {
    auto convs = conversations_of(R"({"conversations": {"b": {"id": "b", "subject": "B"},
        "a": {"id": "a", "subject": "A"}}, "conversationIds": ["a", "b"], "messages": {}})");
    // The conversations come as an object keyed by id, and "conversationIds" gives their order as
    // a list.
    ASSERT_EQ(convs.size(), 2u);
    EXPECT_EQ(record_text(*convs[0], "subject"), "A");
    auto users = users_of(R"({"kind": "UserList", "data": {"children": [{"name": "x", "date": 1}]}})");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(user_name(*users[0]), "x");
    auto invited = invited_of(R"({"moderators": {"t2_1": {"username": "inv"}}, "moderatorIds": ["t2_1"]})");
    ASSERT_EQ(invited.size(), 1u);
    // Invited users carry "username" where listed users carry "name"; user_name reads both.
    EXPECT_EQ(user_name(*invited[0]), "inv");
    auto rules = records_of(R"({"rules": [{"short_name": "R"}]})", "rules", "rule");
    EXPECT_EQ(record_text(*rules.at(0), "short_name"), "R");
    // A missing list or unreadable text throws, so a bad answer is not mistaken for an empty
    // category.
    EXPECT_THROW(records_of(R"({"nope": []})", "rules", "rule"), std::exception);
    EXPECT_THROW(conversations_of("not json"), std::exception);
    // The new value must be JSON text, so json_quote adds the outer quotes and escapes the inner
    // ones; reading the field back gives the plain string.
    auto changed = record_with(*rules[0], "short_name", json_quote("S \"q\""));
    EXPECT_EQ(record_text(*changed, "short_name"), "S \"q\"");
    EXPECT_EQ(record_text(*rules[0], "short_name"), "R");  // the original stays as it was
}
