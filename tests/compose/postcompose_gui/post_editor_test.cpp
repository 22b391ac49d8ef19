// The post editor and the crosspost editor on real windows over the fake
// Reddit: their controls in keyboard order, the statistics as typed, flair
// lists per subreddit, inline media, posting with Ctrl+Enter, refusals and
// failures that keep the editor open, and the ways out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>

#include "compose/crosspost.h"
#include "compose/post_editor.h"
#include "core/prompts.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "tests/compose/gui/compose_fixture.h"
#include "tests/support/temp_dir.h"

using namespace compose;

namespace {

// Fixture for tests that run a real modal editor. A test hands drive_dialog a script before it
// calls new_post or crosspost, because those calls return only once the dialog has ended. The
// script copies what it sees into locals captured by reference, and the expectations are checked
// after the call. The base class supplies the fake server, the session and the recorded message
// boxes.
class PostEditorTest : public ComposeGuiTest {
protected:
    void SetUp() override {
        // The base class goes first, because the subscriptions below are read through the session
        // it creates.
        ComposeGuiTest::SetUp();
        auto p = std::make_unique<core::RecordingPrompts>();
        // The raw pointer is taken before the move, which leaves p empty. It lets a test queue
        // answers and read the questions after ownership has gone to core.
        prompts = p.get();
        core::install_prompts(std::move(p));
        reddits = subscribed_choices(*session);
    }
    void TearDown() override {
        // A chooser set by a test may hold references to that test's locals, so it must not stay
        // installed after the test ends.
        set_media_chooser({});
        core::install_prompts(nullptr);
        ComposeGuiTest::TearDown();
    }
    static std::vector<std::string> rows(platform::AccessibleList* list) {
        std::vector<std::string> out;
        for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
        return out;
    }
    // Lists the direct children in the order wxWidgets keeps them, which is also the default Tab
    // order. A control without an accessible name gives its label, as buttons and check boxes may
    // do.
    static std::vector<std::string> names(wxWindow* d) {
        std::vector<std::string> out;
        for (wxWindow* c : d->GetChildren()) {
            std::string n = platform::get_accessible_name(c);
            out.push_back(n.empty() ? c->GetLabel().utf8_string() : n);
        }
        return out;
    }
    // Presses the button by keyboard, so the focus and key handling that a keyboard user depends
    // on is exercised too.
    static void click(wxButton* b) {
        focus(b);
        guitest::send_key_event(WXK_SPACE, 0, b);
    }
    // Finds a subscription by its exact name, so tests don't depend on its position. The result is
    // -1 when the name is missing, and callers pass it on without checking.
    long row_of(const std::string& name) const {
        for (std::size_t i = 0; i < reddits.size(); ++i)
            if (reddits[i].second == name) return static_cast<long>(i);
        return -1;
    }
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes->boxes()) out.push_back(b.title + ": " + b.message);
        return out;
    }
    std::vector<fake_reddit::Request> submits() const { return server->fixture().requests("POST", "/api/submit"); }
    std::vector<std::string> subscription_names() const {
        std::vector<std::string> out;
        for (const auto& r : reddits) out.push_back(r.second);
        return out;
    }

    core::RecordingPrompts* prompts = nullptr;
    Choices reddits;
};

TEST_F(PostEditorTest, OpensInOrderAndPostsWhatIsTypedWithCtrlEnter) {
    std::vector<std::string> labels, subreddit_rows, flair_rows_seen, media_rows;
    std::string title, stats_at_start, stats_after;
    // These start at values the expectations reject, so a script that never ran cannot pass by
    // accident.
    int stats_writes_for_a_still_key = -1;
    bool subject_focused = false, notify_checked = false, link_checked = true;
    drive_dialog<post_dlg>([&](post_dlg* d) {
        title = d->GetTitle().utf8_string();
        labels = names(d);
        subreddit_rows = rows(d->bmenu);
        flair_rows_seen = rows(d->flairs);
        media_rows = rows(d->medialist);
        notify_checked = d->notif->GetValue();
        link_checked = d->link->GetValue();
        stats_at_start = d->stats->GetValue().utf8_string();
        subject_focused = guitest::pump_until([d] { return wxWindow::FindFocus() == d->subject; }, 3000);
        // The statistics show the subject with the key just typed.
        type_text("Hi there");
        // Waits for the count of the whole text: "Hi there" has 8 characters with its blank.
        // Reading earlier could catch the statistics of a half-typed subject.
        guitest::pump_until([d] { return d->stats->GetValue().Contains("8 characters including"); }, 3000);
        stats_after = d->stats->GetValue().utf8_string();
        // A key that changes no text leaves the field unwritten: Tab from the
        // body lands on it, and a rewrite then would be heard as a change.
        int writes = 0;
        // Bound after the typing has settled, so the earlier updates are not counted. Skip lets
        // any other handler of the event run as well.
        d->stats->Bind(wxEVT_TEXT, [&writes](wxCommandEvent& e) {
            ++writes;
            e.Skip();
        });
        guitest::send_key_event(WXK_LEFT, 0, d->subject);
        // The condition is never true, so this pumps events for the full interval and gives an
        // unwanted late write time to show up.
        guitest::pump_until([] { return false; }, 300);
        // Copied now, because typing into the body changes the statistics and would raise the
        // counter.
        stats_writes_for_a_still_key = writes;
        type_into(d->body, "A post written in a test.");
        focus(d->body);
        // The key goes to the body and not to a button, so the shortcut has to work while a text
        // field has the focus.
        guitest::send_key_event(WXK_RETURN, wxMOD_CONTROL, d->body);
    });
    const int result = new_post(reddits, 0);

    EXPECT_EQ(title, "New post.");
    EXPECT_EQ(labels, (std::vector<std::string>{"Subreddits.", "Subject.", "body.", "Post Statistics.", "Flairs.",
                                                "Media.", "Post as link.", "Receive notifications about this post?",
                                                "Post.", "Save as Draft.", "Cancel."}));
    // The subscriptions by name without regard to case.
    EXPECT_EQ(subreddit_rows, subscription_names());
    ASSERT_GE(subreddit_rows.size(), 3u);
    // Shows the order by example: a plain byte comparison would put "AskReddit" first, since a
    // capital A sorts before a small one.
    EXPECT_EQ(std::vector<std::string>(subreddit_rows.begin(), subreddit_rows.begin() + 3),
              (std::vector<std::string>{"accessibility", "AskReddit", "blind"}));
    EXPECT_EQ(flair_rows_seen, (std::vector<std::string>{"No Flair", "Question", "Discussion", "News", "Tutorial"}));
    EXPECT_EQ(media_rows, std::vector<std::string>{"Add."});
    EXPECT_TRUE(notify_checked);
    EXPECT_FALSE(link_checked);
    EXPECT_TRUE(subject_focused);
    EXPECT_EQ(stats_at_start, "No statistics yet! Write something.");
    // The subject counts 8 characters less one blank, which makes 7. The body has not been typed
    // yet, so its line is all zeros.
    EXPECT_EQ(stats_after,
              "  Subject:\n2 words, 7 characters, 8 characters including spaces.\n  Body:\n"
              "0 words, 0 characters, 0 characters including spaces");
    EXPECT_EQ(stats_writes_for_a_still_key, 0);
    // A result of 1 means a post was made. The tests for refusal, cancelling and drafts expect 0.
    EXPECT_EQ(result, 1);
    auto sent = submits();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form_param("sr"), "accessibility");
    EXPECT_EQ(sent[0].form_param("title"), "Hi there");
    EXPECT_EQ(sent[0].form_param("text"), "A post written in a test.");
    EXPECT_EQ(sent[0].form_param("kind"), "self");
    EXPECT_FALSE(sent[0].has_param("flair_id"));  // "No Flair"
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Nice!: Your post was submitted!"});
}

// AskReddit sets rules in the fake world, so the editor gains a guidelines field ahead of the
// subject and gives it the first focus. A broken rule must leave the dialog modal and move the
// focus to the field at fault.
TEST_F(PostEditorTest, GuidelinesComeFirstAndRefusalsKeepTheEditorOpen) {
    std::vector<std::string> labels;
    std::string guide;
    bool guidelines_focused = false, subject_refocused = false, open_after_refusal = false;
    drive_dialog<post_dlg>([&](post_dlg* d) {
        labels = names(d);
        // The field may be absent, as in the editor for a subreddit without rules. The check turns
        // that into a failed expectation instead of a null access.
        guide = d->guidelines ? d->guidelines->GetValue().utf8_string() : "";
        guidelines_focused = guitest::pump_until([d] { return wxWindow::FindFocus() == d->guidelines; }, 3000);
        // "Why?" holds the required question mark but has 4 characters where 10 are needed, so the
        // length rule alone refuses it.
        d->subject->SetValue("Why?");
        type_into(d->body, "Body");
        click(d->post_button);
        open_after_refusal = d->IsModal();
        subject_refocused = guitest::pump_until([d] { return wxWindow::FindFocus() == d->subject; }, 3000);
        // The refusal left the dialog open, so the script must close it or new_post would not
        // return.
        guitest::send_key_event(WXK_ESCAPE, 0, d->subject);
    });
    EXPECT_EQ(new_post(reddits, row_of("AskReddit")), 0);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[1], "Posting guidelines.");
    EXPECT_EQ(guide, "Ask a question in the title.\nTitle Min length: 10.\nStrings that are required in the title: ?, \n");
    EXPECT_TRUE(guidelines_focused);
    EXPECT_TRUE(open_after_refusal);
    EXPECT_TRUE(subject_refocused);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Uh oh!: Subject is required to be at least 10 characters."});
    EXPECT_TRUE(submits().empty());
}

TEST_F(PostEditorTest, AnotherSubredditsFlairsNeverCarryOver) {
    server->world().postcompose_set_link_flairs("AskReddit", {{"ask-1", "Serious", false}});
    // The failing route is set before the editor opens, so it is in place when the selection
    // reaches blind. The rows run accessibility, AskReddit, blind, which is why two Down keys are
    // enough.
    server->fixture().route("GET", "/r/blind/api/link_flair_v2", fake_reddit::server_error());
    std::vector<std::string> after_move, after_failure;
    std::size_t templates_after_failure = 99;
    drive_dialog<post_dlg>([&](post_dlg* d) {
        focus(d->bmenu);
        guitest::send_key_event(WXK_DOWN, 0, d->bmenu);  // AskReddit
        // Two rows are "No Flair" and the single template set above. Waiting for that count avoids
        // reading the list of the previous subreddit.
        guitest::pump_until([d] { return d->flairs->GetItemCount() == 2; }, 3000);
        after_move = rows(d->flairs);
        guitest::send_key_event(WXK_DOWN, 0, d->bmenu);  // blind: its flairs fail
        // After a failed fetch the list has no rows at all, not even "No Flair", so nothing from
        // AskReddit can still be chosen.
        guitest::pump_until([d] { return d->flairs->GetItemCount() == 0; }, 3000);
        after_failure = rows(d->flairs);
        templates_after_failure = d->s.size();
        d->subject->SetValue("No flair here");
        click(d->post_button);
    });
    EXPECT_EQ(new_post(reddits, 0), 1);
    EXPECT_EQ(after_move, (std::vector<std::string>{"No Flair", "Serious"}));
    EXPECT_TRUE(after_failure.empty());
    EXPECT_EQ(templates_after_failure, 0u);
    ASSERT_GE(boxes->boxes().size(), 2u);
    // A search with rfind from position 0 tests for a prefix, so the message may go on with
    // details of the failure.
    EXPECT_EQ(boxes->boxes()[0].message.rfind(kFlairsFailed, 0), 0u);
    auto sent = submits();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form_param("sr"), "blind");
    EXPECT_FALSE(sent[0].has_param("flair_id"));
}

TEST_F(PostEditorTest, MediaRowsComeAndGoWithTheirAnchors) {
    const auto dir = test_support::make_temp_dir("quelmo-postcompose-media-");
    const std::string picture = (dir / "cat.png").string();
    // The temporary stream is closed at the end of this statement, so the 64 bytes are on disk
    // before the editor reads the file.
    std::ofstream(picture, std::ios::binary) << std::string(64, 'p');
    int chooser_calls = 0;
    std::optional<std::string> choice;
    // The chooser reads choice at each call. It is empty at first, which stands for a cancelled
    // dialog, and the script later sets a path without installing another chooser.
    set_media_chooser([&](wxWindow*) {
        ++chooser_calls;
        return choice;
    });
    std::vector<std::string> after_cancel, after_bad, after_add, after_remove;
    drive_dialog<post_dlg>([&](post_dlg* d) {
        d->subject->SetValue("Look at this");
        d->body->SetValue("Look {photo} here");
        focus(d->medialist);
        guitest::send_key_event(WXK_RETURN, 0, d->medialist);  // "Add.", chooser cancelled
        guitest::pump_until([&] { return chooser_calls == 1; }, 3000);
        after_cancel = rows(d->medialist);
        choice = picture;
        // The answer is queued before procmedia, which asks for the anchor during the call. An
        // anchor must be typed without braces, so this one is refused and no row is added.
        prompts->answer_text("{photo}");
        d->procmedia(0);
        after_bad = rows(d->medialist);
        prompts->answer_text("photo");
        // Row 0 is "Add.", so this asks again. The body already contains {photo}, which the anchor
        // "photo" needs to be accepted.
        d->procmedia(0);
        after_add = rows(d->medialist);
        d->procmedia(1);  // activating a media row removes it
        after_remove = rows(d->medialist);
        // Attached once more after the removal, so that the post has one picture to send.
        prompts->answer_text("photo");
        d->procmedia(0);
        click(d->post_button);
    });
    EXPECT_EQ(new_post(reddits, 0), 1);
    EXPECT_EQ(after_cancel, std::vector<std::string>{"Add."});
    EXPECT_EQ(after_bad, std::vector<std::string>{"Add."});
    EXPECT_EQ(after_add, (std::vector<std::string>{"Add.", "photo"}));
    EXPECT_EQ(after_remove, std::vector<std::string>{"Add."});
    ASSERT_GE(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].parent, kAnchorPrompt);
    ASSERT_GE(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].title, "Error!");
    EXPECT_EQ(boxes->boxes()[0].message, kBadAnchor);
    auto uploads = server->world().postcompose_uploads();
    // One upload although the picture was attached twice: the removed row leaves nothing to send.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(std::get<1>(uploads[0]), "cat.png");
    ASSERT_EQ(submits().size(), 1u);
    // The identifier given to the upload must appear in the submitted rich text, which ties the
    // file to its place in the post.
    EXPECT_NE(submits()[0].form_param("richtext_json").find(std::get<0>(uploads[0])), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(PostEditorTest, DraftsAreSavedAndTheWaysOutGiveNoPost) {
    // No script is set up here, because with no subreddits the editor answers with a message and
    // gives 0 without a dialog to drive.
    EXPECT_EQ(new_post({}, 0), 0);
    EXPECT_EQ(box_texts(), std::vector<std::string>{std::string("Uh oh!: ") + kNoReddits});
    // Cleared so that the later comparison of the whole list sees the draft's message alone.
    boxes->clear();

    drive_dialog<post_dlg>([&](post_dlg* d) { click(d->cancel_button); });
    EXPECT_EQ(new_post(reddits, 0, "t", "b"), 0);

    std::string draft_button;
    drive_dialog<post_dlg>([&](post_dlg* d) {
        draft_button = d->draft_button->GetLabel().utf8_string();
        d->subject->SetValue("Kept for later");
        d->body->SetValue("Not finished.");
        click(d->draft_button);
    });
    // Saving a draft closes the editor, yet the result is 0 because no post was made.
    EXPECT_EQ(new_post(reddits, row_of("python")), 0);
    EXPECT_EQ(draft_button, "Save as Draft.");
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Great!: Draft Saved!"});
    auto stored = server->world().postcompose_draft_list();
    ASSERT_EQ(stored.size(), 3u);
    // The first element is compared with itself, since the server chooses it. The title, body and
    // subreddit are what this really checks.
    EXPECT_EQ(stored.back(), (std::vector<std::string>{stored.back()[0], "Kept for later", "Not finished.", "python"}));

    // In draft mode the editor offers deleting instead.
    std::string mode_button;
    drive_dialog<post_dlg>([&](post_dlg* d) {
        mode_button = d->draft_button->GetLabel().utf8_string();
        guitest::send_key_event(WXK_ESCAPE, 0, d->subject);
    });
    // The last argument puts the editor in draft mode, where the same button carries the label for
    // deleting.
    EXPECT_EQ(new_post(reddits, 0, "t", "b", 1), 0);
    EXPECT_EQ(mode_button, "Delete Draft.");
    EXPECT_TRUE(submits().empty());
}

TEST_F(PostEditorTest, CrosspostOffersTheSubscriptionsAndPostsToTheChosenOne) {
    reddit::Listing hot = session->subreddit_listing("worldnews", {}, 5);
    auto original = reddit::as<reddit::Submission>(hot.next());
    // Without an original post there is nothing to crosspost, so the test stops here if the
    // listing is empty or gives another kind of item.
    ASSERT_TRUE(original);
    std::vector<std::string> labels, subs, flair_list;
    std::string title;
    drive_dialog<crosspost_dlg>([&](crosspost_dlg* d) {
        labels = names(d);
        subs = rows(d->bmenu);
        flair_list = rows(d->flairs);
        title = d->subject->GetValue().utf8_string();
        // The title was read on the line before, while it was still the original's. Replacing it
        // shows that the post takes the edited text.
        d->subject->SetValue("Worth a read");
        click(d->post_button);
    });
    // No result is looked at here, so the request and the message box have to show that the post
    // went out.
    crosspost(original);
    // A crosspost takes its content from the original, so there is no body, statistics, media or
    // draft button.
    EXPECT_EQ(labels, (std::vector<std::string>{"Subreddits.", "Subject.", "Flairs.", "Post.", "Cancel."}));
    EXPECT_EQ(subs, subscription_names());
    EXPECT_EQ(flair_list.front(), "No Flair");
    EXPECT_EQ(title, original->title);
    auto sent = submits();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form_param("kind"), "crosspost");
    EXPECT_EQ(sent[0].form_param("sr"), "accessibility");
    EXPECT_EQ(sent[0].form_param("title"), "Worth a read");
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Nice!: Your post was submitted!"});
}

}  // namespace
