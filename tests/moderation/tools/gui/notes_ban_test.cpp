// The moderator note dialog, get_notes and the ban dialog on real windows
// over the fake Reddit.
#include <gtest/gtest.h>

#include <wx/checkbox.h>

#include "moderation/tools/modtools.h"
#include "moderation/tools/modtools_dialogs.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "tests/moderation/tools/gui/modtools_fixture.h"

using modtools::banscreen;
using modtools::moddialog;

namespace {

// Real dialogs are opened by modnote and banauthor and operated from inside their modal loops.
// Each test registers its steps with drive_dialog before making the call that opens the dialog,
// because that call does not return until the dialog is closed; the results are checked afterwards
// from the requests the fake server received and the boxes the recorder caught. Values needed
// later are copied out of the dialog into locals of the test while it is still open. get_notes has
// no dialog and is called directly.
std::shared_ptr<reddit::Submission> post_by(const std::string& author) {
    auto p = std::make_shared<reddit::Submission>();
    p->id = "mt1abc";
    p->name = "t3_mt1abc";
    p->subreddit = "quelmo4reddit";
    p->author = author;
    return p;
}

std::shared_ptr<reddit::Comment> comment_by(const std::string& author) {
    auto c = std::make_shared<reddit::Comment>();
    c->id = "c0mm3nt";
    c->name = "t1_c0mm3nt";
    c->subreddit = "quelmo4reddit";
    c->author = author;
    c->link_id = "t3_mt1abc";
    return c;
}

using NotesBanTest = ModtoolsGuiTest;

}  // namespace

// With neither box ticked, the note is about the author of the submission, maple_keys, even though
// the record starts with a comment by pine_reader. Ticking the comment's box turns it to the
// comment's author and attaches the comment's full name.
TEST_F(NotesBanTest, ACommentsNoteGoesToTheSubmissionsAuthorUnlessTheCommentIsAttached) {
    const std::vector<core::ThingPtr> record{comment_by("pine_reader"), post_by("maple_keys"), nullptr};
    std::vector<std::string> names;
    std::vector<std::string> categories;
    drive_dialog<moddialog>([&](moddialog* d) {
        // The children come in the order they were added to the dialog, so the comparison pins
        // that order along with the names a screen reader gets.
        for (wxWindow* c : d->GetChildren()) names.push_back(platform::get_accessible_name(c));
        for (long i = 0; i < d->idlist->GetItemCount(); ++i) categories.push_back(d->idlist->GetItemText(i));
        type_into(d->t1, "First note");
        click(d->go);  // neither box ticked, first category
    });
    modtools::modnote(record);
    drive_dialog<moddialog>([&](moddialog* d) {
        type_into(d->t1, "Second note");
        d->mod1->SetValue(true);
        // SetValue on a wxCheckBox sends no event, so the handler is called by hand, as a real
        // click would cause.
        d->cmod1();
        // Position 8 is the last of the nine rows. It is a choice without a label, so the request
        // must leave the parameter out.
        d->idlist->Focus(8);  // "No Category"
        click(d->go);
    });
    modtools::modnote(record);

    EXPECT_EQ(names, (std::vector<std::string>{"Note to add, maximum 250 characters.", "Attach the comment.",
                                               "Attach the submission.", "Choose a category for your note.", "Go.",
                                               "Cancel."}));
    ASSERT_EQ(categories.size(), 9u);
    EXPECT_EQ(categories.front(), "Abuse Warning");
    EXPECT_EQ(categories.back(), "No Category");
    auto reqs = sent("POST", "/api/mod/notes");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].form_param("user"), "maple_keys");
    // The row text "Abuse Warning" is sent as the service's label ABUSE_WARNING.
    EXPECT_EQ(reqs[0].form_param("label"), "ABUSE_WARNING");
    EXPECT_EQ(reqs[0].form_param("note"), "First note");
    EXPECT_EQ(reqs[0].form_param("subreddit"), kSub);
    EXPECT_EQ(reqs[1].form_param("user"), "pine_reader");
    EXPECT_FALSE(reqs[1].has_param("label"));
    EXPECT_EQ(reqs[1].form_param("reddit_id"), "t1_c0mm3nt");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Great!|Note added.", "Great!|Note added."}));
}

TEST_F(NotesBanTest, TheNoteBoxesExcludeEachOtherAndAPostHasOnlyOne) {
    std::vector<std::pair<bool, bool>> states;
    drive_dialog<moddialog>([&](moddialog* d) {
        // Sets one box, runs the handler belonging to it, and records both boxes. The last
        // argument picks the handler: true for the comment's box, false for the submission's.
        auto step = [&](wxCheckBox* box, bool tick, bool comment_box) {
            box->SetValue(tick);
            comment_box ? d->cmod1() : d->cmod2();
            states.emplace_back(d->mod1->GetValue(), d->mod2->GetValue());
        };
        // Each step leaves exactly one box ticked. Ticking the first clears the second, and
        // unticking the first ticks the second; the last two steps show the same from the other
        // side.
        step(d->mod1, true, true);
        step(d->mod1, false, true);
        step(d->mod2, false, false);
        step(d->mod2, true, false);
        leave(d, Leave::Cancel, d->t1, d->cancel);
    });
    modtools::modnote({comment_by("pine_reader"), post_by("maple_keys"), nullptr});
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}, {false, true}}));

    // Starts as true so that the test fails if the second dialog is never driven.
    bool has_comment_box = true;
    drive_dialog<moddialog>([&](moddialog* d) {
        // For a post the comment's box is not created and its pointer is null, so code using mod1
        // must check it first.
        has_comment_box = d->mod1 != nullptr;
        type_into(d->t1, "x");
        click(d->go);
    });
    modtools::modnote({post_by("maple_keys"), post_by("maple_keys"), nullptr});
    EXPECT_FALSE(has_comment_box);
    auto reqs = sent("POST", "/api/mod/notes");
    // The single request comes from the second dialog, which also shows that cancelling the first
    // sent nothing.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].form_param("user"), "maple_keys");
}

TEST_F(NotesBanTest, AnEmptyNoteIsRefusedTheLengthIsCappedAndLeavingSendsNothing) {
    bool open_after_empty = false;
    std::size_t length = 0;
    drive_dialog<moddialog>([&](moddialog* d) {
        click(d->go);
        // Read right after the click: the refusal must leave the dialog open so the user can still
        // write a note.
        open_after_empty = d->IsModal();
        focus(d->t1);
        // One character more than the limit, so the field must stop at 250.
        type_text(std::string(251, 'a'));
        guitest::pump_until([d] { return d->t1->GetValue().length() >= 250; }, 5000);
        length = d->t1->GetValue().length();
        leave(d, Leave::Escape, d->t1, d->cancel);
    });
    modtools::modnote({post_by("maple_keys"), post_by("maple_keys"), nullptr});
    // Escape was used above; these are the other two ways out. A note is typed first, so nothing
    // is sent because of the leaving and not because the field was empty.
    for (Leave how : {Leave::Cancel, Leave::CloseBox}) {
        drive_dialog<moddialog>([&](moddialog* d) {
            type_into(d->t1, "note");
            leave(d, how, d->t1, d->cancel);
        });
        modtools::modnote({post_by("maple_keys"), post_by("maple_keys"), nullptr});
    }
    EXPECT_TRUE(open_after_empty);
    EXPECT_EQ(length, 250u);
    EXPECT_EQ(count("POST", "/api/mod/notes"), 0u);
    // The one box belongs to the empty note; leaving shows none.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Oops.|Note can not be left empty."}));
}

TEST_F(NotesBanTest, ARefusedNoteIsReported) {
    auto other = post_by("maple_keys");
    other->subreddit = "python";  // the user moderates only quelmo4reddit
    drive_dialog<moddialog>([&](moddialog* d) {
        type_into(d->t1, "note");
        click(d->go);
    });
    modtools::modnote({other, other, nullptr});
    auto b = boxes->boxes();
    ASSERT_EQ(b.size(), 1u);
    // Only the opening sentence is looked for, so the message may carry further details of the
    // error.
    EXPECT_NE(b[0].message.find("An error cropped up while adding your note."), std::string::npos);
}

TEST_F(NotesBanTest, GetNotesReadsTheLatestNoteForAPlainNameAnAuthorOrARedditor) {
    // The world's one note is about maple_keys; pine_reader has none (a null entry).
    const std::string line = "Note 1: Category: Helpful User, Moderator: " + server->world().me() +
                             ": Answers questions with care.";
    // A plain name, an item's author and a redditor object must lead to the same query and the
    // same line.
    EXPECT_EQ(modtools::get_notes(std::string("maple_keys"), kSub), std::vector<std::string>{line});
    EXPECT_EQ(modtools::get_notes(core::ThingPtr(post_by("maple_keys")), kSub), std::vector<std::string>{line});
    auto r = std::make_shared<reddit::Redditor>();
    r->name = "maple_keys";
    EXPECT_EQ(modtools::get_notes(core::ThingPtr(r), kSub), std::vector<std::string>{line});
    EXPECT_TRUE(modtools::get_notes(std::string("pine_reader"), kSub).empty());
    auto reqs = sent("GET", "/api/mod/notes/recent");
    // Three forms of maple_keys and one query for pine_reader make four. The lookup for a user
    // without notes is sent too and gives an empty list.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].query_param("users"), "maple_keys");
    EXPECT_EQ(reqs[0].query_param("subreddits"), kSub);

    // No author to ask about: no lines, no request.
    EXPECT_TRUE(modtools::get_notes(core::ThingPtr(post_by("")), kSub).empty());
    EXPECT_TRUE(modtools::get_notes(core::ThingPtr(comment_by("[deleted]")), kSub).empty());
    EXPECT_TRUE(modtools::get_notes(std::string(), kSub).empty());
    // Still four: the empty author, the "[deleted]" author and the empty name were answered
    // without asking the service.
    EXPECT_EQ(count("GET", "/api/mod/notes/recent"), 4u);
    // A failed query reaches the caller.
    EXPECT_THROW(modtools::get_notes(std::string("maple_keys"), "python"), reddit::Failure);
}

TEST_F(NotesBanTest, BansForTheFocusedDurationWithTheNameAsTyped) {
    // This route accepts any name, so the test can look at exactly what the dialog sends.
    server->fixture().route("POST", "/r/{sub}/api/friend", fake_reddit::json(R"({"json": {"errors": []}})"));
    std::vector<std::string> names;
    std::string prefilled;
    // Starts at a position no caret can have, so the later check for 0 needs a real reading.
    long caret = -1;
    long rows = 0;
    drive_dialog<banscreen>([&](banscreen* d) {
        for (wxWindow* c : d->GetChildren()) names.push_back(platform::get_accessible_name(c));
        prefilled = d->t1->GetValue().utf8_string();
        caret = d->t1->GetInsertionPoint();
        rows = d->idlist->GetItemCount();
        // The first row is the permanent ban, which is sent by leaving the duration out.
        click(d->go);  // permanent, empty reason
    });
    modtools::banauthor("maple_keys", kSub);
    drive_dialog<banscreen>([&](banscreen* d) {
        type_into(d->t1, " spammer ");
        type_into(d->t2, "Spam links");
        // The row's position is turned into days: row 28 must send a duration of 56.
        d->idlist->Focus(28);
        click(d->go);
    });
    modtools::banauthor("", kSub);

    EXPECT_EQ(names, (std::vector<std::string>{"Person to ban.", "Reason for ban.", "Ban duration.", "Go.", "Cancel."}));
    EXPECT_EQ(prefilled, "maple_keys");
    // The caret stands before the prefilled name, not after it.
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(rows, 34);
    auto reqs = sent("POST", std::string("/r/") + kSub + "/api/friend");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].form_param("name"), "maple_keys");
    EXPECT_EQ(reqs[0].form_param("type"), "banned");
    EXPECT_FALSE(reqs[0].has_param("duration"));
    // Presence and value are checked separately, because an empty reason must still be sent.
    EXPECT_TRUE(reqs[0].has_param("ban_reason"));
    EXPECT_EQ(reqs[0].form_param("ban_reason"), "");
    // The spaces around the name are neither trimmed in the request nor in the message, which is
    // why the box text shows them doubled.
    EXPECT_EQ(reqs[1].form_param("name"), " spammer ");
    EXPECT_EQ(reqs[1].form_param("duration"), "56");
    EXPECT_EQ(reqs[1].form_param("ban_reason"), "Spam links");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Great!|The selected person, maple_keys has been banned!",
                                                 "Great!|The selected person,  spammer  has been banned!"}));
}

TEST_F(NotesBanTest, AnEmptyNameIsRefusedLeavingSendsNothingAndARefusalIsReported) {
    // The refusal comes inside the JSON answer as an entry in "errors", so the dialog must read
    // the body to notice it.
    server->fixture().route("POST", "/r/{sub}/api/friend",
                            fake_reddit::json(R"({"json": {"errors": [["USER_DOESNT_EXIST", "that user doesn't exist", "name"]]}})"));
    bool open_after_empty = false;
    drive_dialog<banscreen>([&](banscreen* d) {
        click(d->go);
        open_after_empty = d->IsModal();
        leave(d, Leave::Escape, d->t1, d->cancel);
    });
    modtools::banauthor("", kSub);
    for (Leave how : {Leave::Cancel, Leave::CloseBox}) {
        // The name is prefilled here, so an empty field cannot be the reason that no request goes
        // out.
        drive_dialog<banscreen>([&](banscreen* d) { leave(d, how, d->t1, d->cancel); });
        modtools::banauthor("maple_keys", kSub);
    }
    EXPECT_TRUE(open_after_empty);
    // Counted before the last dialog, which does send its request.
    EXPECT_EQ(count("POST", std::string("/r/") + kSub + "/api/friend"), 0u);

    drive_dialog<banscreen>([&](banscreen* d) { click(d->go); });
    modtools::banauthor("nobody_here", kSub);
    auto b = boxes->boxes();
    // The two boxes are the empty name's and the refused ban's, in that order; leaving the dialogs
    // added none.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].message, "User to ban is a require field.");
    EXPECT_NE(b[1].message.find("An error cropped up while banning."), std::string::npos);
}
