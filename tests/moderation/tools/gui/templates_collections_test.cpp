// The user flair template dialogs, the collection dialogs and the collection
// chooser on real windows over the fake Reddit.
#include <gtest/gtest.h>

#include <wx/checkbox.h>

#include "moderation/tools/modtools.h"
#include "moderation/tools/modtools_dialogs.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "tests/moderation/tools/gui/modtools_fixture.h"

using modtools::collection_dlg;
using modtools::edit_collection_dlg;
using modtools::edit_flair_dlg;
using modtools::new_collection_dlg;
using modtools::new_flair_dlg;

namespace {

// The subreddit's template route is faked here, while successful collection requests are answered
// by the fake Reddit itself. The helpers end a dialog by keyboard or close box and wait until it
// is no longer modal.
class TemplatesTest : public ModtoolsGuiTest {
protected:
    void SetUp() override {
        ModtoolsGuiTest::SetUp();
        // The template answer as the service gives it, flags in camel case.
        server->fixture().route("POST", "/r/{sub}/api/flairtemplate_v2", [](const fake_reddit::Request& q) {
            // A request with a template id is an edit and gets the same id back; one without it is
            // a creation and gets a fixed new id. The tests can thus tell from the returned record
            // which answer it was built from.
            const std::string id = q.has_param("flair_template_id") ? q.param("flair_template_id") : "5c16e768";
            // The two flags are pasted in without quotes, so the form's "true" or "false" becomes
            // a JSON boolean; "True" would make the answer invalid. The text is pasted in
            // unescaped, so test texts must not contain quotes or backslashes.
            return fake_reddit::json(R"({"text": ")" + q.param("text") + R"(", "allowableContent": "all", "modOnly": )" +
                                     q.param("mod_only") + R"(, "id": ")" + id + R"(", "textEditable": )" +
                                     q.param("text_editable") + R"(, "flairType": "USER_FLAIR", "type": "text"})");
        });
    }
    // Presses Enter in a field, which presses the default OK button.
    static void enter(wxDialog* d, wxWindow* field) {
        // The key goes to the given field, so the field needs the focus first. The dialog then
        // ends through its event loop, which is why the helper polls until it is no longer modal.
        focus(field);
        guitest::send_key_event(WXK_RETURN, 0, field);
        guitest::pump_until([d] { return !d->IsModal(); }, 5000);
    }
    // `field` matters only for Escape, which needs a focused control to be sent to; the close box
    // path ignores it.
    static void close_with(wxDialog* d, wxWindow* field, bool escape) {
        if (escape) {
            focus(field);
            guitest::send_key_event(WXK_ESCAPE, 0, field);
        } else {
            d->Close();
        }
        guitest::pump_until([d] { return !d->IsModal(); }, 5000);
    }
    // Fills only the raw JSON, so whatever reads a collection in these tests must take its id,
    // title and description from there. The values are pasted in unescaped and must be free of
    // quotes and backslashes.
    static const std::shared_ptr<reddit::Thing> collection(const std::string& id, const std::string& title,
                                                           const std::string& description) {
        auto t = std::make_shared<reddit::Thing>(reddit::Kind::Other);
        t->raw = R"({"collection_id": ")" + id + R"(", "title": ")" + title + R"(", "description": ")" + description +
                 R"(", "subreddit_id": "t5_x"})";
        return t;
    }
};

}  // namespace

TEST_F(TemplatesTest, ANewTemplateIsCreatedFromTheDialogsValuesWithEnter) {
    std::vector<std::string> names;
    drive_dialog<new_flair_dlg>([&](new_flair_dlg* d) {
        for (wxWindow* c : d->GetChildren()) {
            std::string n = platform::get_accessible_name(c);
            names.push_back(n.empty() ? c->GetLabel().utf8_string() : n);
        }
        type_into(d->text, "Helper");
        // Only this box is ticked, so the request must show different values for the two flags:
        // mod_only "false", text_editable "true". Mixing them up would be noticed.
        d->editable->SetValue(true);
        enter(d, d->text);
    });
    core::ThingPtr made = modtools::new_flair();
    // An untouched dialog confirmed still creates a template with an empty text.
    drive_dialog<new_flair_dlg>([&](new_flair_dlg* d) { click(d->ok); });
    // The result is not kept; what counts is the second request with its empty text. Unlike the
    // reason editor, this dialog has no required field.
    modtools::new_flair();

    // Checked before the first three names are taken, as begin() + 3 on a shorter list would be
    // undefined. The buttons after them are not compared by label.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Flair Text.", "Moderator only", "text is editable?"}));
    auto reqs = sent("POST", std::string("/r/") + kSub + "/api/flairtemplate_v2");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].form_param("text"), "Helper");
    EXPECT_EQ(reqs[0].form_param("flair_type"), "USER_FLAIR");
    EXPECT_EQ(reqs[0].form_param("mod_only"), "false");
    EXPECT_EQ(reqs[0].form_param("text_editable"), "true");
    EXPECT_EQ(reqs[1].form_param("text"), "");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->json_string("text"), "Helper");
    // The answer calls these values "id" and "textEditable", but the record must offer them as
    // template_id and text_editable, so the names are translated on the way.
    EXPECT_EQ(made->json_string("template_id"), "5c16e768");
    EXPECT_EQ(made->json_bool("text_editable"), true);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(TemplatesTest, EscapeAndTheCloseBoxCreateAndChangeNothing) {
    // Each pass takes all four dialogs through the same way out: Escape first, then the close box.
    for (bool escape : {true, false}) {
        drive_dialog<new_flair_dlg>([&](new_flair_dlg* d) {
            // A text is typed first, so a request sent by mistake would carry real content. The
            // edit dialogs already start with the values passed to them.
            type_into(d->text, "Not wanted");
            close_with(d, d->text, escape);
        });
        EXPECT_EQ(modtools::new_flair(), nullptr);
        drive_dialog<edit_flair_dlg>([&](edit_flair_dlg* d) { close_with(d, d->text, escape); });
        // Null stands for "nothing changed", even though the caller supplied a complete template.
        EXPECT_EQ(modtools::edit_flair("488f", "Helper", true, false), nullptr);
        drive_dialog<new_collection_dlg>([&](new_collection_dlg* d) {
            type_into(d->title, "Not wanted");
            close_with(d, d->title, escape);
        });
        EXPECT_EQ(modtools::new_collection(), nullptr);
        drive_dialog<edit_collection_dlg>([&](edit_collection_dlg* d) { close_with(d, d->title, escape); });
        EXPECT_EQ(modtools::edit_collection(collection("c1", "T", "D"), "T", "D"), nullptr);
    }
    // The counts cover both passes. New and edited templates share one path, so this single line
    // stands for two dialogs.
    EXPECT_EQ(count("POST", std::string("/r/") + kSub + "/api/flairtemplate_v2"), 0u);
    EXPECT_EQ(count("POST", "/api/v1/collections/create_collection"), 0u);
    EXPECT_EQ(count("POST", "/api/v1/collections/update_collection_description"), 0u);
    EXPECT_EQ(count("POST", "/api/v1/collections/update_collection_title"), 0u);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(TemplatesTest, EditingATemplateStartsFromItsValuesAndSendsThemUnchanged) {
    std::string text;
    long caret = -1;
    // Both flags start as the opposite of what is expected, so a driver that read nothing would
    // fail the test.
    bool mod_only = false, editable = true;
    drive_dialog<edit_flair_dlg>([&](edit_flair_dlg* d) {
        text = d->text->GetValue().utf8_string();
        caret = d->text->GetInsertionPoint();
        mod_only = d->modonly->GetValue();
        editable = d->editable->GetValue();
        click(d->ok);
    });
    core::ThingPtr changed = modtools::edit_flair("488f9b30", "Helper", true, false);
    EXPECT_EQ(text, "Helper");
    // The caret stays at the start here, while the removal reason editor puts it at the end.
    EXPECT_EQ(caret, 0);
    EXPECT_TRUE(mod_only);
    EXPECT_FALSE(editable);
    auto reqs = sent("POST", std::string("/r/") + kSub + "/api/flairtemplate_v2");
    ASSERT_EQ(reqs.size(), 1u);
    // The id is what makes this an edit: the same path without it creates a template.
    EXPECT_EQ(reqs[0].form_param("flair_template_id"), "488f9b30");
    EXPECT_EQ(reqs[0].form_param("text"), "Helper");
    EXPECT_EQ(reqs[0].form_param("mod_only"), "true");
    EXPECT_EQ(reqs[0].form_param("text_editable"), "false");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->json_string("template_id"), "488f9b30");
    EXPECT_EQ(changed->json_bool("mod_only"), true);
}

TEST_F(TemplatesTest, FailedTemplateCallsAreReportedAndGiveNothing) {
    // Replaces the answer from SetUp for both dialogs, since creating and editing use the same
    // path.
    server->fixture().route("POST", "/r/{sub}/api/flairtemplate_v2",
                            fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    drive_dialog<new_flair_dlg>([&](new_flair_dlg* d) { click(d->ok); });
    EXPECT_EQ(modtools::new_flair(), nullptr);
    drive_dialog<edit_flair_dlg>([&](edit_flair_dlg* d) { click(d->ok); });
    // A refusal gives null, just as leaving the dialog does; only the message box tells the two
    // apart.
    EXPECT_EQ(modtools::edit_flair("488f", "Helper", false, false), nullptr);
    auto b = boxes->boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NE(b[0].message.find("an error occurred while creating your flair."), std::string::npos);
    EXPECT_NE(b[1].message.find("an error occurred while updating your flair."), std::string::npos);
}

TEST_F(TemplatesTest, ACollectionIsCreatedInTheOpenSubreddit) {
    drive_dialog<new_collection_dlg>([&](new_collection_dlg* d) {
        type_into(d->title, "Weekly threads");
        type_into(d->description, "Every weekly thread.");
        // The description was typed last, so the focus is moved back to the title: Enter has to
        // confirm from there too.
        enter(d, d->title);
    });
    core::ThingPtr made = modtools::new_collection();
    auto reqs = sent("POST", "/api/v1/collections/create_collection");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("title"), "Weekly threads");
    EXPECT_EQ(reqs[0].form_param("description"), "Every weekly thread.");
    // rfind with start 0 can only match at the very beginning, so this tests for the "t5_" prefix
    // of a subreddit's fullname without fixing the rest.
    EXPECT_EQ(reqs[0].form_param("sr_fullname").rfind("t5_", 0), 0u);
    EXPECT_FALSE(reqs[0].has_param("display_layout"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->json_string("title"), "Weekly threads");
    // A missing id and an empty one both end up as "", so either fails the check.
    EXPECT_FALSE(made->json_string("collection_id").value_or("").empty());

    // The service refuses an empty title: reported, nothing kept.
    drive_dialog<new_collection_dlg>([&](new_collection_dlg* d) { click(d->ok); });
    EXPECT_EQ(modtools::new_collection(), nullptr);
    auto b = boxes->boxes();
    // Only the refused attempt may add a box; the successful creation before it shows none.
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].message.find("an error occurred while creating your collection."), std::string::npos);
}

TEST_F(TemplatesTest, EditingACollectionSendsTheDescriptionThenTheTitle) {
    auto c = collection("847e4548", "Old title", "Old description");
    long title_caret = -1, description_caret = -1;
    drive_dialog<edit_collection_dlg>([&](edit_collection_dlg* d) {
        title_caret = d->title->GetInsertionPoint();
        description_caret = d->description->GetInsertionPoint();
        click(d->ok);
    });
    // The pointer itself is compared: success gives back the very record that was passed in, not a
    // new one.
    EXPECT_EQ(modtools::edit_collection(c, "Old title", "Old description"), c);
    EXPECT_EQ(title_caret, 0);
    // The title's caret is at the start but the description's is at the end: "Old description" has
    // 15 characters.
    EXPECT_EQ(description_caret, 15);
    std::vector<std::string> order;
    // All requests are walked in the order they were recorded, because looking them up path by
    // path would not show which came first. Adding the collection_id checks in the same step that
    // both name the right collection.
    for (const auto& r : server->fixture().requests())
        if (r.path.find("/api/v1/collections/") == 0) order.push_back(r.path + "=" + r.param("collection_id"));
    EXPECT_EQ(order, (std::vector<std::string>{"/api/v1/collections/update_collection_description=847e4548",
                                               "/api/v1/collections/update_collection_title=847e4548"}));

    // When the description is refused, the title is not sent.
    server->fixture().clear_requests();
    // The refusal is a list of errors inside an answer without an error status, unlike the 403
    // answers elsewhere. It is noticed only if the body is looked at.
    server->fixture().route("POST", "/api/v1/collections/update_collection_description",
                            fake_reddit::json(R"({"json": {"errors": [["TOO_LONG", "too long", "description"]]}})"));
    drive_dialog<edit_collection_dlg>([&](edit_collection_dlg* d) { click(d->ok); });
    EXPECT_EQ(modtools::edit_collection(c, "Old title", "Old description"), nullptr);
    // The first failure must stop the sequence, so the title cannot change while the description
    // is refused.
    EXPECT_EQ(count("POST", "/api/v1/collections/update_collection_title"), 0u);
    auto b = boxes->boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].message.find("an error occurred while updating your collection."), std::string::npos);
}

TEST_F(TemplatesTest, TheChooserShowsDescriptionsAndGivesTheActivatedId) {
    const std::vector<core::ThingPtr> cols{collection("id-1", "First", "About the first."),
                                           collection("id-2", "Second", "About the second."),
                                           collection("id-3", "Third", "About the third.")};
    std::string first_text, second_text;
    std::vector<std::string> rows;
    drive_dialog<collection_dlg>([&](collection_dlg* d) {
        for (long i = 0; i < d->list->GetItemCount(); ++i) rows.push_back(d->list->GetItemText(i));
        // Read before anything is selected, so the first collection's description has to be there
        // from the opening.
        first_text = d->text->GetValue().utf8_string();
        d->list->Focus(1);
        // The handler is called directly with the row, and the text must follow it: row 1 shows
        // "About the second."
        d->selected(1);
        second_text = d->text->GetValue().utf8_string();
        // Row 1 still has the focus, yet "id-3" is expected: the index passed on activation
        // decides, not the focus. Activating also ends the chooser, so the driver does not close
        // it.
        d->activated(2);
    });
    EXPECT_EQ(modtools::collection_picker(cols), std::optional<std::string>("id-3"));
    EXPECT_EQ(rows, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(first_text, "About the first.");
    EXPECT_EQ(second_text, "About the second.");
}

TEST_F(TemplatesTest, TheChooserClosedWithoutAChoiceGivesNoChoice) {
    long rows = -1;
    // Starts as "x", because the empty text expected below would otherwise prove nothing.
    std::string text = "x";
    drive_dialog<collection_dlg>([&](collection_dlg* d) {
        rows = d->list->GetItemCount();
        text = d->text->GetValue().utf8_string();
        // Escape does nothing: the chooser is still open.
        focus(d->list);
        guitest::send_key_event(WXK_ESCAPE, 0, d->list);
        guitest::pump();
        // The guard keeps Close() from being called on a chooser that is no longer modal.
        if (d->IsModal()) d->Close();
    });
    // An empty list still opens the chooser, with no rows and no description, whereas the user
    // flair dialog does not open without subreddits.
    EXPECT_EQ(modtools::collection_picker({}), std::nullopt);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(text, "");

    bool open_after_escape = false;
    drive_dialog<collection_dlg>([&](collection_dlg* d) {
        focus(d->list);
        guitest::send_key_event(WXK_ESCAPE, 0, d->list);
        // Handles the pending key event without waiting for a change, since the point is that none
        // comes.
        guitest::pump();
        // Recorded before Close(), which ends the chooser and would make the answer false in any
        // case.
        open_after_escape = d->IsModal();
        d->Close();
    });
    // With a collection in the list and a row to take, closing must still count as no choice.
    EXPECT_EQ(modtools::collection_picker({collection("id-1", "First", "d")}), std::nullopt);
    EXPECT_TRUE(open_after_escape);
}
