// The rule editor and the user flair dialog on real windows over the fake
// Reddit.
#include <gtest/gtest.h>

#include <wx/button.h>

#include <nlohmann/json.hpp>

#include "moderation/tools/modtools.h"
#include "moderation/tools/modtools_dialogs.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "tests/moderation/tools/gui/modtools_fixture.h"

using modtools::rule_dlg;
using modtools::userflair_dlg;

namespace {

// The panel's list, when the build has the panel: one row per rule, then
// "Add.", focused on `focus`. False without the panel.
template <class W>
bool make_rule_rows(W* w, const std::vector<core::ThingPtr>& rules, long focus) {
    // Since `w` depends on the template parameter, a window type without a fitting messagelist
    // makes the condition false instead of breaking the build. The `new` inside the condition is
    // never evaluated; only the one in the branch creates a list.
    if constexpr (requires { w->messagelist = new platform::AccessibleList(w, "Rules"); }) {
        w->messagelist = new platform::AccessibleList(w, "Rules");
        // Row i stands for rules[i], and "Add." takes the row after the last rule: with three
        // rules it is row 3.
        for (const auto& r : rules) w->messagelist->Append(modtools::text_of(r, "short_name"));
        w->messagelist->Append("Add.");
        w->messagelist->Focus(focus);
        return true;
    }
    return false;
}

// Includes the "Add." row. Without a messagelist the result is empty, so callers compare it only
// when make_rule_rows returned true.
template <class W>
std::vector<std::string> rule_rows(W* w) {
    std::vector<std::string> out;
    if constexpr (requires { w->messagelist->GetItemText(0L); }) {
        for (long i = 0; i < w->messagelist->GetItemCount(); ++i) out.push_back(w->messagelist->GetItemText(i));
    }
    return out;
}

// No rule routes are set here. The tests work on the rules the fake Reddit itself holds and read
// them back through modtools_rule_names(), so a change must really have arrived there.
class RulesTest : public ModtoolsGuiTest {
protected:
    // The rule records as the panel holds them: the subreddit's rule listing.
    std::vector<core::ThingPtr> fetched_rules() {
        auto body = nlohmann::json::parse(session->get_raw(std::string("/r/") + kSub + "/about/rules"));
        std::vector<core::ThingPtr> out;
        // make_record takes JSON text, so each parsed rule is turned back into a string first.
        for (const auto& r : body["rules"]) out.push_back(modtools::make_record(r.dump()));
        return out;
    }
    // The labels show which mode the editor is in: "Create." and "Cancel." for a new rule,
    // "Update.", "Delete." and "Cancel." for an existing one.
    static std::vector<std::string> labels(rule_dlg* d) {
        std::vector<std::string> out;
        for (auto* b : d->buttons) out.push_back(b->GetLabel().utf8_string());
        return out;
    }
    // The label must match in full, including the full stop. Gives nullptr when the editor's mode
    // has no such button, as with "Update." on a new rule.
    static wxButton* button(rule_dlg* d, const std::string& label) {
        for (auto* b : d->buttons)
            if (b->GetLabel().utf8_string() == label) return b;
        return nullptr;
    }
};

}  // namespace

TEST_F(RulesTest, AddOpensEmptyOnAllAndCreatesTheRule) {
    std::vector<std::string> buttons;
    // short_name starts as "x" because the expected value is the empty string, which an unread
    // variable would otherwise match.
    std::string title, kind_name, short_name = "x";
    long focused = -1;
    drive_dialog<rule_dlg>([&](rule_dlg* d) {
        buttons = labels(d);
        title = d->GetTitle().utf8_string();
        kind_name = platform::get_accessible_name(d->bmenu);
        short_name = d->subject->GetValue().utf8_string();
        // The driver never changes the kind, so row 0 must be the one that is sent as "all".
        focused = d->bmenu->GetFocusedItem();
        type_into(d->subject, "No memes");
        type_into(d->body, "Memes go to r/memes.");
        click(button(d, "Create."));
    });
    // Without an argument make_rule() opens the editor for a new rule, and it gives back the
    // record of what was created.
    core::ThingPtr made = modtools::make_rule();

    EXPECT_EQ(buttons, (std::vector<std::string>{"Create.", "Cancel."}));
    EXPECT_EQ(title, "Rule Editor.");
    EXPECT_EQ(kind_name, "rule Type.");
    EXPECT_EQ(short_name, "");
    EXPECT_EQ(focused, 0);
    auto reqs = sent("POST", "/api/add_subreddit_rule");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("short_name"), "No memes");
    EXPECT_EQ(reqs[0].form_param("description"), "Memes go to r/memes.");
    EXPECT_EQ(reqs[0].form_param("kind"), "all");
    EXPECT_EQ(reqs[0].form_param("r"), kSub);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->json_string("short_name"), "No memes");
    EXPECT_EQ(made->json_string("kind"), "all");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Great!|Rule Created!"}));

    // The created record opens like a fetched one.
    std::vector<std::string> again;
    drive_dialog<rule_dlg>([&](rule_dlg* d) {
        again = labels(d);
        click(button(d, "Cancel."));
    });
    // Cancelling gives null, not the record that was passed in. A deletion gives null too, so a
    // caller cannot tell the two apart by the result.
    EXPECT_EQ(modtools::make_rule(made), nullptr);
    EXPECT_EQ(again, (std::vector<std::string>{"Update.", "Delete.", "Cancel."}));
}

TEST_F(RulesTest, ARuleOpensWithItsValuesAndIsUpdatedByItsShortName) {
    auto rules = fetched_rules();
    ASSERT_EQ(rules.size(), 3u);
    std::string short_name, description;
    long focused = -1;
    drive_dialog<rule_dlg>([&](rule_dlg* d) {
        short_name = d->subject->GetValue().utf8_string();
        description = d->body->GetValue().utf8_string();
        focused = d->bmenu->GetFocusedItem();
        // SetValue replaces the whole text, so the old name survives only in the record, which is
        // where old_short_name has to come from.
        d->subject->SetValue("Stay on topic, please");
        // Row 1 is the kind sent as "comment".
        d->bmenu->Focus(1);
        click(button(d, "Update."));
    });
    core::ThingPtr kept = modtools::make_rule(rules[1]);
    EXPECT_EQ(short_name, "Stay on topic");
    EXPECT_EQ(description, std::string("Posts must be about r/") + kSub + ".");
    EXPECT_EQ(focused, 0);
    auto reqs = sent("POST", "/api/update_subreddit_rule");
    ASSERT_EQ(reqs.size(), 1u);
    // The service finds the rule by its old name, while short_name carries the new one. Sending
    // only the new name would leave it no way to know which rule is meant.
    EXPECT_EQ(reqs[0].form_param("old_short_name"), "Stay on topic");
    EXPECT_EQ(reqs[0].form_param("short_name"), "Stay on topic, please");
    EXPECT_EQ(reqs[0].form_param("kind"), "comment");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->json_string("short_name"), "Stay on topic, please");
    EXPECT_EQ(kept->json_string("kind"), "comment");
    // The driver does not touch the priority, and the returned record must still carry the 1 it
    // was fetched with.
    EXPECT_EQ(kept->json_int("priority"), 1);
    // The renamed rule keeps its place between the other two.
    EXPECT_EQ(server->world().modtools_rule_names(),
              (std::vector<std::string>{"Be kind", "Stay on topic, please", "No spam"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Great!|Rule updated!"}));
}

TEST_F(RulesTest, AfterADeletionTheLaterRulesAreStillFoundByName) {
    auto rules = fetched_rules();
    ASSERT_EQ(rules.size(), 3u);
    // The panel's list: one row per rule, then "Add.".
    Mywin* w = make_window();
    // These globals stand for the open panel: the window, and the records behind its rows. A
    // deletion has to shorten the records and the rows together, or a row would stand for the
    // wrong rule.
    core::g.cl = w;
    core::g.messages = rules;
    // Focus is on row 0, the rule about to be deleted. Without the panel the list checks are
    // skipped, but the requests and the rules left on the service are still checked.
    const bool panel = make_rule_rows(w, rules, 0);
    drive_dialog<rule_dlg>([&](rule_dlg* d) { click(button(d, "Delete.")); });
    EXPECT_EQ(modtools::make_rule(rules[0]), nullptr);
    if (panel) {
        // Two records against three rows, because "Add." is a row without a record.
        EXPECT_EQ(core::g.messages.size(), 2u);
        EXPECT_EQ(rule_rows(w), (std::vector<std::string>{"Stay on topic", "No spam", "Add."}));
    }
    // "No spam" was fetched with priority 2, now the rule at position 1.
    drive_dialog<rule_dlg>([&](rule_dlg* d) {
        d->body->SetValue("No spam, no self-promotion.");
        click(button(d, "Update."));
    });
    // The local vector is not shortened by the deletion, so rules[2] is still "No spam". Only its
    // name identifies it on the service, as its fetched priority no longer fits its position.
    core::ThingPtr kept = modtools::make_rule(rules[2]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->json_string("description"), "No spam, no self-promotion.");
    drive_dialog<rule_dlg>([&](rule_dlg* d) { click(button(d, "Delete.")); });
    // The record fetched at the start is passed, not `kept`. That works because the update changed
    // only the description, so both carry the same short name.
    EXPECT_EQ(modtools::make_rule(rules[2]), nullptr);
    EXPECT_EQ(server->world().modtools_rule_names(), (std::vector<std::string>{"Stay on topic"}));
    auto removes = sent("POST", "/api/remove_subreddit_rule");
    ASSERT_EQ(removes.size(), 2u);
    EXPECT_EQ(removes[0].form_param("short_name"), "Be kind");
    EXPECT_EQ(removes[1].form_param("short_name"), "No spam");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Great!|Rule Deleted.", "Great!|Rule updated!", "Great!|Rule Deleted."}));
}

TEST_F(RulesTest, AFailedRequestKeepsTheEditorOpenAndCancelOrCloseGiveNothing) {
    // A rule the subreddit no longer has.
    auto gone = modtools::make_record(R"({"short_name": "Old rule", "description": "d", "kind": "link", "priority": 7})");
    // The first pass leaves through "Cancel.", the second through the close box.
    for (bool close_box : {false, true}) {
        bool open_after_failure = false;
        // Starts at 5 because -1, no focused row, is the value expected here.
        long focused = 5;
        drive_dialog<rule_dlg>([&](rule_dlg* d) {
            focused = d->bmenu->GetFocusedItem();
            // Both requests are tried in the same dialog. The second press is possible only
            // because the first failure left the editor open.
            click(button(d, "Update."));
            click(button(d, "Delete."));
            open_after_failure = d->IsModal();
            // A failure does not end the editor, so the driver has to, or make_rule() would not
            // return.
            if (close_box)
                d->Close();
            else
                click(button(d, "Cancel."));
        });
        EXPECT_EQ(modtools::make_rule(gone), nullptr);
        EXPECT_TRUE(open_after_failure);
        EXPECT_EQ(focused, -1);  // a kind the list does not offer
    }
    auto updates = sent("POST", "/api/update_subreddit_rule");
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].form_param("kind"), "link");  // no kind chosen: its own is kept
    auto b = boxes->boxes();
    // Two failures in each of two passes, in the order save, delete, save, delete.
    ASSERT_EQ(b.size(), 4u);
    EXPECT_NE(b[0].message.find("An error occurred while saving your rule."), std::string::npos);
    EXPECT_NE(b[1].message.find("An error occurred while deleting your rule."), std::string::npos);
    // The three rules of the fake Reddit are untouched by the failed attempts.
    EXPECT_EQ(server->world().modtools_rule_names().size(), 3u);
}

// ------------------------------------------------------------ user flair

namespace {

// Two subreddits have templates that can be told apart and one has none, so a request shows which
// subreddit's templates the dialog was using.
class UserFlairTest : public ModtoolsGuiTest {
protected:
    void SetUp() override {
        ModtoolsGuiTest::SetUp();
        // Builds a list of two templates marked by the prefix in both text and id. "Q" gives "Q
        // Helper" with id "Q-1", whose text is fixed, and "Q Regular" with id "Q-2", whose text
        // may be edited.
        auto flairs = [](const std::string& prefix) {
            return fake_reddit::json(
                R"([{"allowable_content": "all", "text": ")" + prefix + R"( Helper", "mod_only": false, "id": ")" + prefix +
                R"(-1", "text_editable": false, "type": "text"}, {"allowable_content": "all", "text": ")" + prefix +
                R"( Regular", "mod_only": false, "id": ")" + prefix + R"(-2", "text_editable": true, "type": "text"}])");
        };
        server->fixture().route("GET", "/r/quelmo4reddit/api/user_flair_v2", flairs("Q"));
        server->fixture().route("GET", "/r/python/api/user_flair_v2", flairs("P"));
        server->fixture().route("GET", "/r/blind/api/user_flair_v2", fake_reddit::json("[]"));
        // One pattern accepts the assignment for every subreddit. The tests then look the requests
        // up by their full path, so the subreddit actually used stays visible.
        server->fixture().route("POST", "/r/{sub}/api/selectflair", fake_reddit::json(R"({"json": {"errors": []}})"));
    }
    // The first of each pair goes into request paths, the second is the text of the row. The index
    // here is also the row in the dialog: 0 is blind, 1 is Python, 2 is Quelmo For Reddit.
    const std::vector<std::pair<std::string, std::string>> reddits{
        {"blind", "blind"}, {"python", "Python"}, {"quelmo4reddit", "Quelmo For Reddit"}};
    static std::vector<std::string> rows(platform::AccessibleList* l) {
        std::vector<std::string> out;
        for (long i = 0; i < l->GetItemCount(); ++i) out.push_back(l->GetItemText(i));
        return out;
    }
};

}  // namespace

TEST_F(UserFlairTest, NoSubredditsSaysSoWithoutADialog) {
    // No driver is set up, as the empty list must be answered with a message alone, before any
    // templates are requested.
    modtools::userflair({}, 0, "maple_keys");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Uh oh!|You have no subreddits that you are a mod of."}));
    EXPECT_EQ(api_requests(), 0u);
}

TEST_F(UserFlairTest, OpensOnTheGivenRowWithItsFlairsAndAssignsTheFocusedOne) {
    std::vector<std::string> subs, flairs_shown, after_select;
    long sub_focus = -1, flair_focus = -1;
    std::string title;
    drive_dialog<userflair_dlg>([&](userflair_dlg* d) {
        title = d->GetTitle().utf8_string();
        subs = rows(d->bmenu);
        sub_focus = d->bmenu->GetFocusedItem();
        flairs_shown = rows(d->flairs);
        flair_focus = d->flairs->GetFocusedItem();
        // Moving the focus does not fetch templates by itself, so fillflairs is called as well.
        // Row 2 replaces Python's "P" templates with the "Q" ones.
        d->bmenu->Focus(2);
        d->fillflairs(2);  // what selecting the row does
        after_select = rows(d->flairs);
        // Row 1 of the newly filled list is "Q Regular", so the request must carry its text and
        // the id "Q-2".
        d->flairs->Focus(1);
        click(d->assign_button);
    });
    // The 1 opens the dialog on Python, whose templates are therefore the first ones seen.
    modtools::userflair(reddits, 1, "maple_keys");

    EXPECT_EQ(title, "User Flair");
    EXPECT_EQ(subs, (std::vector<std::string>{"blind", "Python", "Quelmo For Reddit"}));
    EXPECT_EQ(sub_focus, 1);
    EXPECT_EQ(flairs_shown, (std::vector<std::string>{"P Helper", "P Regular"}));
    EXPECT_EQ(flair_focus, 0);
    EXPECT_EQ(after_select, (std::vector<std::string>{"Q Helper", "Q Regular"}));
    auto reqs = sent("POST", "/r/quelmo4reddit/api/selectflair");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("name"), "maple_keys");
    EXPECT_EQ(reqs[0].form_param("text"), "Q Regular");
    EXPECT_EQ(reqs[0].form_param("flair_template_id"), "Q-2");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Great!|Flair assigned!"}));
}

TEST_F(UserFlairTest, ATemplateIsAssignedInTheSubredditItWasFetchedFor) {
    drive_dialog<userflair_dlg>([&](userflair_dlg* d) {
        // The subreddit list's focus moves without a selection, so no new
        // templates are fetched: the shown ones are still Python's.
        d->bmenu->Focus(2);
        click(d->assign_button);
    });
    modtools::userflair(reddits, 1, "maple_keys");
    EXPECT_EQ(count("POST", "/r/quelmo4reddit/api/selectflair"), 0u);
    auto reqs = sent("POST", "/r/python/api/selectflair");
    ASSERT_EQ(reqs.size(), 1u);
    // Row 0 has the focus from the start, which makes it "P-1". Sending that id to the subreddit
    // that merely has the focus would pair it with a place where it does not exist.
    EXPECT_EQ(reqs[0].form_param("flair_template_id"), "P-1");
}

TEST_F(UserFlairTest, MissingChoicesAndFailuresKeepTheDialogOpenAndLeavingSendsNothing) {
    bool open_after_no_flair = false, open_after_failure = false;
    drive_dialog<userflair_dlg>([&](userflair_dlg* d) {
        // With no template to focus, the press must give a message and leave the dialog open, so
        // the driver has to leave it by itself.
        click(d->assign_button);  // r/blind has no templates
        open_after_no_flair = d->IsModal();
        leave(d, Leave::Escape, d->bmenu, d->cancel_button);
    });
    modtools::userflair(reddits, 0, "maple_keys");
    drive_dialog<userflair_dlg>([&](userflair_dlg* d) { leave(d, Leave::Cancel, d->bmenu, d->cancel_button); });
    modtools::userflair(reddits, 1, "maple_keys");
    EXPECT_TRUE(open_after_no_flair);
    // Both subreddits opened so far are covered: blind, where no flair could be chosen, and
    // Python, where the dialog was cancelled.
    EXPECT_EQ(count("POST", "/r/blind/api/selectflair") + count("POST", "/r/python/api/selectflair"), 0u);

    // Takes the place of the successful answer from SetUp, so only the dialog below meets the
    // refusal.
    server->fixture().route("POST", "/r/{sub}/api/selectflair", fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    drive_dialog<userflair_dlg>([&](userflair_dlg* d) {
        click(d->assign_button);
        open_after_failure = d->IsModal();
        leave(d, Leave::Cancel, d->bmenu, d->cancel_button);
    });
    modtools::userflair(reddits, 1, "maple_keys");
    EXPECT_TRUE(open_after_failure);
    auto b = boxes->boxes();
    // One box for the missing flair and one for the refusal; the dialog cancelled in between adds
    // none.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].message, "A flair has not been selected.");
    EXPECT_NE(b[1].message.find("I could not set this flair."), std::string::npos);
}
