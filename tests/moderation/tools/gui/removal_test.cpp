// The removal reason editor and the removal dialog on real windows over the
// fake Reddit: the required fields in order, what is sent, every way of
// leaving without sending, and failures reported.
#include <gtest/gtest.h>

#include <wx/checkbox.h>

#include <nlohmann/json.hpp>

#include "moderation/tools/modtools.h"
#include "moderation/tools/modtools_dialogs.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "tests/moderation/tools/gui/modtools_fixture.h"

using modtools::newreason_dlg;
using modtools::removalupdate;
using modtools::removeit;

namespace {

// The "order" array gives the sequence the list must show: Generic, New Title, Follow HQ Rules.
// Tests rely on it: row 0 is id 12w9jt703c54s and row 2 is 110nihwu2yodi. nlohmann::json sorts
// object keys by default, so walking "data" instead would put Generic last, as "110..." sorts
// before "12w...".
const char* const kReasons = R"({"data": {
    "12w9jt703c54s": {"message": "Please review our sidebar for the complete list of rules.", "id": "12w9jt703c54s", "title": "Generic"},
    "110nhk2cgmaxy": {"message": "New Message", "id": "110nhk2cgmaxy", "title": "New Title"},
    "110nihwu2yodi": {"message": "Follow the rules.", "id": "110nihwu2yodi", "title": "Follow HQ Rules"}},
    "order": ["12w9jt703c54s", "110nhk2cgmaxy", "110nihwu2yodi"]})";

// The tests expect `name`, the id with its "t3_" prefix, in the removal request, and `subreddit`
// to decide whose reasons are listed.
std::shared_ptr<reddit::Submission> post_in(const std::string& sub) {
    auto p = std::make_shared<reddit::Submission>();
    p->id = "mt1abc";
    p->name = "t3_mt1abc";
    p->subreddit = sub;
    p->author = "maple_keys";
    return p;
}

// Counterpart of post_in with the "t1_" prefix of a comment; link_id points at the post that
// post_in builds.
std::shared_ptr<reddit::Comment> comment_in(const std::string& sub) {
    auto c = std::make_shared<reddit::Comment>();
    c->id = "c0mm3nt";
    c->name = "t1_c0mm3nt";
    c->subreddit = sub;
    c->author = "pine_reader";
    c->link_id = "t3_mt1abc";
    return c;
}

// Routes are added test by test instead of in a SetUp, so that a test can put a refusal in the
// place of either answer.
class RemovalTest : public ModtoolsGuiTest {
protected:
    // The subreddit is part of the path, so these reasons reach a dialog only if it asks for
    // exactly this subreddit.
    void serve_reasons(const std::string& sub, const std::string& body) {
        server->fixture().route("GET", "/api/v1/" + sub + "/removal_reasons", fake_reddit::json(body));
    }
    void serve_removal() {
        server->fixture().route("POST", "/api/remove", fake_reddit::json("{}"));
    }
};

}  // namespace

// The driver is handed over before newreason() is called, because that call does not return until
// the dialog has ended. What the driver sees is stored in locals and checked afterwards.
TEST_F(RemovalTest, NewReasonChecksTitleThenMessageAndAddsItToTheOpenSubreddit) {
    std::vector<std::string> names;
    bool open_after_checks = false, title_focused = false;
    drive_dialog<newreason_dlg>([&](newreason_dlg* d) {
        // wxWidgets keeps children in creation order, which is also the default Tab order, so
        // comparing `names` checks the order in which a keyboard user meets the controls. A child
        // without an accessible name is entered under its label.
        for (wxWindow* c : d->GetChildren()) {
            std::string n = platform::get_accessible_name(c);
            names.push_back(n.empty() ? c->GetLabel().utf8_string() : n);
        }
        // Focus can arrive only once events have been handled, so this polls with a limit instead
        // of looking once.
        title_focused = guitest::pump_until([d] { return wxWindow::FindFocus() == d->t1; }, 3000);
        // Both fields are empty here, yet only the title is complained about. The next Save, with
        // a title typed, gets as far as the message check. That gives the two boxes, in that
        // order.
        click(d->save);
        type_into(d->t1, "Off topic");
        click(d->save);
        open_after_checks = d->IsModal();
        type_into(d->t2, "  ");  // blanks count as a message
        // The third press is the one that goes through and lets newreason() return.
        click(d->save);
    });
    auto title = modtools::newreason();

    EXPECT_EQ(names, (std::vector<std::string>{"Title", "MEssage", "Save.", "Cancel."}));
    EXPECT_TRUE(title_focused);
    EXPECT_TRUE(open_after_checks);
    EXPECT_EQ(title, std::optional<std::string>("Off topic"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Oops.|Title is a required field.", "Oops.|Message is a required field."}));
    auto reqs = sent("POST", std::string("/api/v1/") + kSub + "/removal_reasons");
    // One request for three presses of Save: the two refused ones must not have reached the
    // service.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("title"), "Off topic");
    EXPECT_EQ(reqs[0].form_param("message"), "  ");
}

// The two editors answer differently when left: newreason() gives an empty optional, while
// update_reason() gives back the title the record already had.
TEST_F(RemovalTest, EveryWayOutOfTheReasonEditorsSendsNothing) {
    const auto reason = modtools::make_record(
        R"({"id": "110nhk2cgmaxy", "title": "Old title", "message": "Old message", "subreddit": "quelmo4reddit"})");
    for (Leave how : {Leave::Escape, Leave::Cancel, Leave::CloseBox}) {
        drive_dialog<newreason_dlg>([&](newreason_dlg* d) {
            // Both required fields are filled before leaving, so an accidental save would pass the
            // field checks and show up as a request.
            type_into(d->t1, "Typed");
            type_into(d->t2, "Typed too");
            leave(d, how, d->t1, d->cancel);
        });
        // The number of the way out is added to a failure, since the same line runs for three of
        // them.
        EXPECT_FALSE(modtools::newreason()) << static_cast<int>(how);
        drive_dialog<removalupdate>([&](removalupdate* d) {
            // The title is altered first, so getting "Old title" back shows that the typed text
            // was dropped.
            type_into(d->t1, " changed");
            leave(d, how, d->t2, d->cancel);
        });
        EXPECT_EQ(modtools::update_reason(reason), "Old title") << static_cast<int>(how);
    }
    EXPECT_EQ(api_requests(), 0u);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(RemovalTest, EditingAReasonStartsFromItsTextsAndSendsBothUnchanged) {
    const auto reason = modtools::make_record(
        R"({"id": "110nhk2cgmaxy", "title": "New Title", "message": "New Message", "subreddit": "quelmo4reddit"})");
    // No caret can be at -1, so a driver that never ran cannot pass for a caret at the start.
    long title_caret = -1, message_caret = -1;
    std::string title, message;
    drive_dialog<removalupdate>([&](removalupdate* d) {
        title = d->t1->GetValue().utf8_string();
        message = d->t2->GetValue().utf8_string();
        title_caret = d->t1->GetInsertionPoint();
        message_caret = d->t2->GetInsertionPoint();
        click(d->save);
    });
    EXPECT_EQ(modtools::update_reason(reason), "New Title");
    EXPECT_EQ(title, "New Title");
    EXPECT_EQ(message, "New Message");
    // Both carets belong at the end of the text: "New Title" has 9 characters and "New Message"
    // has 11.
    EXPECT_EQ(title_caret, 9);
    EXPECT_EQ(message_caret, 11);
    // The reason is addressed by the record's id at the end of the path, and both texts are sent
    // even though neither was changed.
    auto reqs = sent("PUT", std::string("/api/v1/") + kSub + "/removal_reasons/110nhk2cgmaxy");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("title"), "New Title");
    EXPECT_EQ(reqs[0].form_param("message"), "New Message");
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(RemovalTest, AFailedAddOrUpdateIsReportedAndChangesNothing) {
    server->fixture().route("POST", std::string("/api/v1/") + kSub + "/removal_reasons",
                            fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    // The {id} part of the pattern matches whichever reason is updated, here "r1".
    server->fixture().route("PUT", std::string("/api/v1/") + kSub + "/removal_reasons/{id}",
                            fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    drive_dialog<newreason_dlg>([&](newreason_dlg* d) {
        type_into(d->t1, "A");
        type_into(d->t2, "B");
        click(d->save);
    });
    EXPECT_FALSE(modtools::newreason());
    const auto reason = modtools::make_record(R"({"id": "r1", "title": "Kept", "message": "M", "subreddit": "quelmo4reddit"})");
    drive_dialog<removalupdate>([&](removalupdate* d) {
        type_into(d->t1, " more");
        click(d->save);
    });
    // A refused update gives the same result as leaving the editor: the old title, not "Kept
    // more".
    EXPECT_EQ(modtools::update_reason(reason), "Kept");
    auto b = boxes->boxes();
    ASSERT_EQ(b.size(), 2u);
    // Only a part of the message is compared, which leaves room for error details around it. The
    // add ran first, so its box is b[0].
    EXPECT_NE(b[0].message.find("An error cropped up while Adding the removal reason."), std::string::npos);
    EXPECT_NE(b[1].message.find("An error cropped up while updating the removal reason."), std::string::npos);
}

TEST_F(RemovalTest, RemovesWithTheFocusedReasonTheNoteAndTheSpamMark) {
    serve_reasons(kSub, kReasons);
    serve_removal();
    std::vector<std::string> rows;
    std::string column, list_name, box_label;
    drive_dialog<removeit>([&](removeit* d) {
        for (long i = 0; i < d->idlist->GetItemCount(); ++i) rows.push_back(d->idlist->GetItemText(i));
        column = d->idlist->GetColumnTitle();
        list_name = platform::get_accessible_name(d->idlist);
        box_label = d->mod->GetLabel().utf8_string();
        type_into(d->t1, "Third time this week");
        // SetValue on a wxCheckBox sends no checkbox event, so the spam mark counts only if the
        // box's state is read when the removal is made.
        d->mod->SetValue(true);
        // The row is focused but not activated. Row 2 is "Follow HQ Rules", hence the reason_id
        // 110nihwu2yodi expected below.
        d->idlist->Focus(2);
        click(d->go);
    });
    modtools::removedialog(post_in(kSub));

    EXPECT_EQ(rows, (std::vector<std::string>{"Generic", "New Title", "Follow HQ Rules"}));
    EXPECT_EQ(column, "Removal reasons.");
    EXPECT_EQ(list_name, "Removal Reasons.");
    EXPECT_EQ(box_label, "Mark as spam");
    // A removal with a reason takes two requests: the removal itself, then a record that ties the
    // reason and the note to the item.
    auto removes = sent("POST", "/api/remove");
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_EQ(removes[0].form_param("id"), "t3_mt1abc");
    // The flag is compared as text, so the capital letter matters: "True", not "true".
    EXPECT_EQ(removes[0].form_param("spam"), "True");
    auto records = sent("POST", "/api/v1/modactions/removal_reasons");
    ASSERT_EQ(records.size(), 1u);
    // Parsing first makes the comparison independent of key order and spacing. In nlohmann's brace
    // syntax the inner {"t3_mt1abc"} becomes an array of one string, while the pairs around it
    // form an object.
    EXPECT_EQ(nlohmann::json::parse(records[0].form_param("json")),
              nlohmann::json({{"item_ids", {"t3_mt1abc"}}, {"mod_note", "Third time this week"}, {"reason_id", "110nihwu2yodi"}}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"That showed them!|That has been removed successfully."}));
}

TEST_F(RemovalTest, ACommentIsRemovedWithTheReasonsOfItsOwnSubredditAndTheFirstReasonByDefault) {
    // The panel is open on another subreddit; the comment's own reasons count.
    core::g.subr = browse::subreddit_source(session, "python");
    serve_reasons("blind", kReasons);
    serve_removal();
    // Nothing is touched before the press, so the list's own starting focus must supply the
    // reason: row 0, id 12w9jt703c54s. The unticked box gives "False".
    drive_dialog<removeit>([&](removeit* d) { click(d->go); });
    modtools::removedialog(comment_in("blind"));
    auto removes = sent("POST", "/api/remove");
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_EQ(removes[0].form_param("id"), "t1_c0mm3nt");
    EXPECT_EQ(removes[0].form_param("spam"), "False");
    auto records = sent("POST", "/api/v1/modactions/removal_reasons");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(records[0].form_param("json"))["reason_id"], "12w9jt703c54s");
}

TEST_F(RemovalTest, WithoutReasonsOrNoteOnlyTheRemovalIsSent) {
    serve_reasons(kSub, R"({"data": {}, "order": []})");
    serve_removal();
    // Starts at -1, so that 0 can only come from a dialog that opened with an empty list.
    long rows = -1;
    drive_dialog<removeit>([&](removeit* d) {
        rows = d->idlist->GetItemCount();
        click(d->go);
    });
    modtools::removedialog(post_in(kSub));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(count("POST", "/api/remove"), 1u);
    // With neither a reason nor a note there is nothing to record, so the second request is left
    // out while the removal still goes ahead.
    EXPECT_EQ(count("POST", "/api/v1/modactions/removal_reasons"), 0u);
}

TEST_F(RemovalTest, LeavingTheRemovalDialogSendsNothing) {
    serve_reasons(kSub, kReasons);
    serve_removal();
    for (Leave how : {Leave::Escape, Leave::Cancel, Leave::CloseBox}) {
        drive_dialog<removeit>([&](removeit* d) {
            type_into(d->t1, "note");
            leave(d, how, d->t1, d->cancel);
        });
        modtools::removedialog(post_in(kSub));
    }
    // The two POSTs are counted by path because opening the dialog already fetches the reasons, so
    // a total of all requests would not be zero.
    EXPECT_EQ(count("POST", "/api/remove"), 0u);
    EXPECT_EQ(count("POST", "/api/v1/modactions/removal_reasons"), 0u);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(RemovalTest, AFailureToListTheReasonsIsReportedAndNoDialogOpens) {
    server->fixture().route("GET", std::string("/api/v1/") + kSub + "/removal_reasons",
                            fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    serve_removal();
    // No driver is set up, because removedialog() must report the failure and return without
    // opening anything.
    modtools::removedialog(post_in(kSub));
    auto b = boxes->boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].message.find("An error cropped up while fetching the removal reasons."), std::string::npos);
    // wxTopLevelWindows holds the existing frames and dialogs, shown or hidden, and the cast gives
    // null for those of another type. A removeit that was created but not shown would be caught as
    // well.
    for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<removeit*>(w), nullptr);
    EXPECT_EQ(count("POST", "/api/remove"), 0u);
}

TEST_F(RemovalTest, ARefusedRemovalIsReportedWithoutTheSuccessMessage) {
    serve_reasons(kSub, kReasons);
    server->fixture().route("POST", "/api/remove", fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    drive_dialog<removeit>([&](removeit* d) { click(d->go); });
    modtools::removedialog(post_in(kSub));
    auto b = boxes->boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].message.find("An error cropped up while removing."), std::string::npos);
    // A reason was there to be recorded, so zero requests here shows that a refused removal stops
    // the second step.
    EXPECT_EQ(count("POST", "/api/v1/modactions/removal_reasons"), 0u);
}
