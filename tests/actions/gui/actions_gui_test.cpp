// The post menu, the comment menu and the moderator actions menu on real
// windows over the fake Reddit: what each menu offers, what each action
// sends and what the user is told, and the labels offered after a change.
// The signed-in user moderates r/quelmo4reddit alone.
#include "tests/post/gui/post_fixture.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "actions/action_dialogs.h"
#include "actions/actions_gui.h"
#include "browse/source.h"
#include "core/prompts.h"
#include "platform/widgets/popup_menu.h"
#include "post/comment_gui.h"
#include "text/tree_names_gui.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/fixture.h"
#include "tools/fake-reddit/routes.h"
#include "tools/fake-reddit/server.h"

namespace {

using fake_reddit::Request;

class ActionsGuiTest : public PostGuiTest {
protected:
    void SetUp() override {
        PostGuiTest::SetUp();
        auto p = std::make_unique<core::RecordingPrompts>();
        prompts = p.get();
        core::install_prompts(std::move(p));
        g.table = {{"Silver", "gid_1", "Shiny.", "100"}, {"Gold", "gid_2", "Golden.", "500"}};
        g.msp = false;
        // The menus' own routes answer here even where another area of the
        // fake server answers the same address for its own screens.
        fake_reddit::Routes r{server->world(), "quelmo_tester",
                              [this](const std::string& m, const std::string& path,
                                     std::function<fake_reddit::Response(const Request&)> fn) {
                                  server->fixture().route(m, path, std::move(fn));
                              }};
        fake_reddit::install_routes_actions(r);
    }
    void TearDown() override {
        platform::set_menu_chooser({});
        core::install_prompts(nullptr);
        PostGuiTest::TearDown();
    }

    // The next menu picks the entry with this label (none: dismisses it)
    // and keeps what it offered.
    void choose(const std::string& label) {
        offered.clear();
        menus_shown = 0;
        platform::set_menu_chooser([this, label](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
            ++menus_shown;
            for (const auto& e : entries) offered.push_back(e.label);
            for (const auto& e : entries)
                if (e.label == label) return e.id;
            return platform::kMenuNone;
        });
    }
    bool offers(const std::string& label) const {
        return std::find(offered.begin(), offered.end(), label) != offered.end();
    }

    void open_subreddit(const std::string& name) {
        open_window();
        g.sort_preference = core::SortPreference("new", std::nullopt);
        g.subr = browse::subreddit_source(session, name);
        win->browse_sub(6);
        ASSERT_TRUE(wait_loaded());
    }
    // A text post of the user's own in r/quelmo4reddit, submitted before the
    // list opens (the list shows the newest first).
    void submit_own_post() {
        server->world().submit("quelmo4reddit", "self", "My own post", "My own body.", "");
    }
    // The row of the first post matching `pred`; -1 when none.
    long find_post(const std::function<bool(const reddit::Submission&)>& pred) const {
        for (std::size_t i = 0; i < g.subrc.size(); ++i)
            if (auto p = reddit::as<reddit::Submission>(g.subrc[i]); p && pred(*p)) return static_cast<long>(i);
        return -1;
    }
    std::shared_ptr<const reddit::Submission> listed(long row) const {
        return reddit::as<reddit::Submission>(g.subrc.at(static_cast<std::size_t>(row)));
    }
    // Opens the post menu on a row and picks `label`.
    void post_menu(long row, const std::string& label) {
        win->creddit->Focus(row);
        choose(label);
        win->submissioncontext();
    }

    std::vector<Request> requests_to(const std::string& method, const std::string& path) const {
        std::vector<Request> out;
        // The recorded addresses end with a slash where the service's do.
        auto bare = [](std::string p) {
            while (p.size() > 1 && p.back() == '/') p.pop_back();
            return p;
        };
        for (const auto& r : server->fixture().requests())
            if (r.method == method && bare(r.path) == bare(path)) out.push_back(r);
        return out;
    }
    bool box_shown(const std::string& message_start, const std::string& title = {}) const {
        for (const auto& b : boxes->boxes())
            if (b.message.rfind(message_start, 0) == 0 && (title.empty() || b.title == title)) return true;
        return false;
    }

    // A post of r/quelmo4reddit with comments by the user and by others,
    // opened on the post screen.
    void open_moderated_post_with_comments() {
        open_subreddit("quelmo4reddit");
        const std::string me = session->me()->name;
        long row = -1;
        for (std::size_t i = 0; i < g.subrc.size() && row < 0; ++i) {
            auto p = reddit::as<reddit::Submission>(g.subrc[i]);
            if (!p || p->num_comments < 4) continue;
            bool mine = false, other = false;
            for (const auto& t : session->comments(p->id).comments)
                if (auto c = reddit::as<reddit::Comment>(t)) (c->author == me ? mine : other) = true;
            if (mine && other) row = static_cast<long>(i);
        }
        ASSERT_GE(row, 0) << "no post with top-level comments by the user and by others";
        open_row(row);
    }
    wxDataViewItem top_comment_row(const std::function<bool(const reddit::Comment&)>& pred) const {
        for (auto r = tree()->GetFirstChild(tree()->GetRootItem()); r.IsOk(); r = tree()->GetNextSibling(r)) {
            auto data = tree()->GetItemData(r);
            auto c = reddit::as<reddit::Comment>(core::ThingPtr(data, text::TreeA11y::row_item(data)));
            if (c && pred(*c)) return r;
        }
        return {};
    }
    std::shared_ptr<const reddit::Comment> comment_at(const wxDataViewItem& row) const {
        auto data = tree()->GetItemData(row);
        return reddit::as<reddit::Comment>(core::ThingPtr(data, text::TreeA11y::row_item(data)));
    }
    void comment_menu(const wxDataViewItem& row, const std::string& label) {
        tree()->FocusItem(row);
        choose(label);
        win->commentcontext();
    }

    core::RecordingPrompts* prompts = nullptr;
    std::vector<std::string> offered;
    int menus_shown = 0;
};

// ------------------------------------------------------------ post menu

// On the front page the moderator items follow each post's own subreddit,
// and there is no subscription item.
TEST_F(ActionsGuiTest, FrontPageOffersModeratorItemsByThePostsOwnSubreddit) {
    open_window();
    open_entry("Front Page.");
    const long mod = find_post([](const reddit::Submission& p) { return p.subreddit == "quelmo4reddit"; });
    const long other = find_post([](const reddit::Submission& p) { return p.subreddit != "quelmo4reddit"; });
    ASSERT_GE(mod, 0);
    ASSERT_GE(other, 0);
    post_menu(mod, "");
    EXPECT_TRUE(offers("Change flair.")) << "the user moderates this post's subreddit";
    EXPECT_TRUE(offers("Remove."));
    EXPECT_FALSE(offers("Subscribe to Subreddit.") || offers("Unsubscribe from subreddit."));
    ASSERT_TRUE(win->app_post);
    EXPECT_TRUE(win->app_post->mod);
    EXPECT_EQ(win->sevent, mod);
    post_menu(other, "");
    EXPECT_FALSE(offers("Change flair."));
    EXPECT_FALSE(offers("Remove."));
    // Dismissed: the item under action still names the row's post.
    EXPECT_EQ(win->app_post->item, g.subrc[static_cast<std::size_t>(other)]);
    EXPECT_FALSE(win->app_post->mod);
}

// No focused row: the box; an action row: nothing at all.
TEST_F(ActionsGuiTest, NoRowGivesTheBoxAndActionRowsNoMenu) {
    open_window();
    open_entry("Front Page.");
    win->creddit->Focus(win->creddit->GetItemCount() - 1);  // "Back."
    choose("");
    win->submissioncontext();
    EXPECT_EQ(menus_shown, 0);
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_EQ(win->sevent, win->creddit->GetItemCount() - 1);
    win->creddit->DeleteAllItems();
    win->submissioncontext();
    EXPECT_EQ(menus_shown, 0);
    EXPECT_TRUE(box_shown(actions::kNoItem, actions::kOops));
}

// Save, report and hide on the post of the row; the report asks first and
// sends nothing for an empty answer; a hidden post leaves the list in step.
TEST_F(ActionsGuiTest, SaveReportAndHideActOnTheRowsPost) {
    open_window();
    open_entry("Front Page.");
    const auto p = listed(1);
    post_menu(1, "Save post.");
    ASSERT_EQ(requests_to("POST", "/api/save").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/save")[0].param("id"), p->name);
    EXPECT_TRUE(box_shown(actions::kSaved, actions::kSavedTitle));

    prompts->answer_text("");
    post_menu(1, "Report post.");
    EXPECT_TRUE(requests_to("POST", "/api/report").empty());
    prompts->answer_text("It is spam.");
    post_menu(1, "Report post.");
    ASSERT_EQ(requests_to("POST", "/api/report").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/report")[0].param("reason"), "It is spam.");
    EXPECT_TRUE(box_shown(actions::kReportSent, actions::kReportSentTitle));
    EXPECT_EQ(prompts->asked().back().parent, actions::kReportPrompt);

    const std::size_t before = g.subrc.size();
    const auto next = listed(2);
    post_menu(1, "Hide post.");
    ASSERT_EQ(requests_to("POST", "/api/hide").size(), 1u);
    EXPECT_EQ(g.subrc.size(), before - 1);
    EXPECT_EQ(g.subrc[1], next);
    EXPECT_EQ(static_cast<std::size_t>(win->creddit->GetItemCount()), g.subrc.size() + 2);
}

// Saving fails: the report with the sentence, and no success box.
TEST_F(ActionsGuiTest, SaveFailureIsReported) {
    open_window();
    open_entry("Front Page.");
    server->fixture().route("POST", "/api/save", fake_reddit::server_error(500));
    post_menu(0, "Save post.");
    EXPECT_TRUE(box_shown(actions::kSaveFailed));
    EXPECT_FALSE(box_shown(actions::kSaved));
}

// A moderator's toggles in the moderated subreddit: each confirms, and the
// menu opened again offers the label that now applies.
TEST_F(ActionsGuiTest, ModeratorTogglesOfferTheNewLabelNextTime) {
    open_subreddit("quelmo4reddit");
    const long row = find_post([](const reddit::Submission& p) {
        return !p.locked && !p.spoiler && !p.over_18 && !p.stickied && p.distinguished.empty();
    });
    ASSERT_GE(row, 0);
    struct Step {
        const char* label;
        const char* path;
        const char* message;
        const char* next_label;
    };
    const std::vector<Step> steps = {
        {"Lock.", "/api/lock", actions::kLocked, "Unlock."},
        {"S&poiler.", "/api/spoiler", actions::kSpoilered, "Uns&poiler."},
        {"Mark as N&SFW.", "/api/marknsfw", actions::kNsfw, "Mark as &Safe for work."},
        {"S&ticky.", "/api/set_subreddit_sticky", actions::kStickied, "Uns&ticky."},
        {"Mark as &original.", "/api/set_original_content", actions::kOriginal, "Mark as not &original."},
        {"Uns&poiler.", "/api/unspoiler", actions::kUnspoilered, "S&poiler."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        const std::size_t sent = requests_to("POST", s.path).size();
        post_menu(row, s.label);
        ASSERT_EQ(requests_to("POST", s.path).size(), sent + 1);
        EXPECT_TRUE(box_shown(s.message, actions::kOkay));
        post_menu(row, "");
        EXPECT_TRUE(offers(s.next_label));
    }
    const auto sticky = requests_to("POST", "/api/set_subreddit_sticky");
    EXPECT_EQ(sticky.back().param("state"), "True");
    EXPECT_EQ(sticky.back().param("num"), "") << "the pin position is the default";
    // The two report switches confirm with their own texts.
    post_menu(row, "Ignore reports.");
    post_menu(row, "Unignore reports.");
    EXPECT_TRUE(box_shown(actions::kReportsIgnored, actions::kReportsTitle));
    EXPECT_TRUE(box_shown(actions::kReportsUnignored, actions::kReportsTitle));
}

// A toggle Reddit refuses (not a moderator there): the report, no box.
TEST_F(ActionsGuiTest, RefusedToggleIsReported) {
    open_window();
    open_entry("Front Page.");
    const long row = find_post([](const reddit::Submission& p) { return p.subreddit != "quelmo4reddit"; });
    ASSERT_GE(row, 0);
    post_menu(row, "");
    win->set_spoiler();
    EXPECT_TRUE(box_shown(actions::kNotModerator));
    EXPECT_FALSE(box_shown(actions::kSpoilered));
    post_menu(row, "");
    EXPECT_TRUE(win->app_post && !reddit::as<reddit::Submission>(win->app_post->item)->spoiler);
}

// Removal asks for the reason first: Cancel or an empty answer removes
// nothing; a reason removes (not as spam), sends the note and reloads the list.
TEST_F(ActionsGuiTest, RemovalNeedsAReason) {
    open_subreddit("quelmo4reddit");
    const auto p = listed(2);
    prompts->answer_text("");
    post_menu(2, "Remove.");
    EXPECT_TRUE(requests_to("POST", "/api/remove").empty());
    EXPECT_FALSE(box_shown(actions::kDeleted));
    EXPECT_EQ(prompts->asked().back().parent, actions::kRemovePrompt);

    prompts->answer_text("Off topic.");
    post_menu(2, "Remove.");
    ASSERT_EQ(requests_to("POST", "/api/remove").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/remove")[0].param("id"), p->name);
    EXPECT_EQ(requests_to("POST", "/api/remove")[0].param("spam"), "False");
    ASSERT_EQ(requests_to("POST", "/api/v1/modactions/removal_reasons").size(), 1u);
    EXPECT_NE(requests_to("POST", "/api/v1/modactions/removal_reasons")[0].param("json").find("Off topic."),
              std::string::npos);
    EXPECT_TRUE(box_shown(actions::kDeleted, actions::kOkay));
    EXPECT_TRUE(wait_loaded()) << "the list is loaded again";
}

// Editing: someone else's post is refused without a prompt; the user's own
// post starts the prompt on its body and sends the typed text.
TEST_F(ActionsGuiTest, EditPostRefusesOthersAndSendsTheOwnEdit) {
    submit_own_post();
    open_subreddit("quelmo4reddit");
    const std::string me = session->me()->name;
    const long other = find_post([&](const reddit::Submission& p) { return p.author != me && p.has_author(); });
    const long own = find_post([&](const reddit::Submission& p) { return p.author == me && p.is_self; });
    ASSERT_GE(other, 0);
    ASSERT_GE(own, 0) << "the user has a text post in r/quelmo4reddit";
    post_menu(other, "Edit post.");
    EXPECT_TRUE(box_shown(actions::kCantEdit, actions::kUhOh));
    EXPECT_TRUE(prompts->asked().empty());
    EXPECT_TRUE(requests_to("POST", "/api/editusertext").empty());

    prompts->answer_text("");  // a cancelled prompt sends nothing
    post_menu(own, "Edit post.");
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].parent, actions::kEditPostPrompt);
    EXPECT_EQ(prompts->asked()[0].default_value, listed(own)->selftext);
    EXPECT_TRUE(prompts->asked()[0].new_lines);
    EXPECT_TRUE(requests_to("POST", "/api/editusertext").empty());
    const std::string row_text = win->creddit->GetItemText(own);
    prompts->answer_text("New body.");
    post_menu(own, "Edit post.");
    ASSERT_EQ(requests_to("POST", "/api/editusertext").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/editusertext")[0].param("text"), "New body.");
    EXPECT_TRUE(box_shown(actions::kBodyChanged, actions::kGreat));
    EXPECT_EQ(win->creddit->GetItemText(own), row_text);
}

// Inbox replies on and off, and the user's own post deleted: the list loads again.
TEST_F(ActionsGuiTest, InboxRepliesAndDeletion) {
    submit_own_post();
    open_subreddit("quelmo4reddit");
    const std::string me = session->me()->name;
    post_menu(0, "Enable inbox notifications.");
    post_menu(0, "Disable inbox notifications.");
    const auto sent = requests_to("POST", "/api/sendreplies");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].param("state"), "True");
    EXPECT_EQ(sent[1].param("state"), "False");
    EXPECT_TRUE(box_shown(actions::kAllSet, actions::kOkay));

    const long own = find_post([&](const reddit::Submission& p) { return p.author == me; });
    ASSERT_GE(own, 0);
    const auto p = listed(own);
    post_menu(own, "Delete post.");
    ASSERT_EQ(requests_to("POST", "/api/del").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/del")[0].param("id"), p->name);
    EXPECT_TRUE(box_shown(actions::kDeleted, actions::kOkay));
    EXPECT_TRUE(wait_loaded());
}

// The award dialog lists the table; OK gives the row under the cursor after
// Yes; No sends nothing; an empty table shows no dialog.
TEST_F(ActionsGuiTest, AwardingAPost) {
    open_window();
    open_entry("Front Page.");
    const std::string me = session->me()->name;
    const long row = find_post([&](const reddit::Submission& p) { return p.author != me && p.has_author(); });
    ASSERT_GE(row, 0);
    std::vector<std::string> rows_seen;
    when_dialog_up<actions::award>([&](actions::award* d) {
        for (long i = 0; i < d->bmenu->GetItemCount(); ++i) rows_seen.push_back(d->bmenu->GetItemText(i));
        d->bmenu->Focus(1);
        d->anon->SetValue(true);
        d->t1->SetValue("Well said.");
        d->EndModal(wxID_OK);
    });
    boxes->answer(core::DialogResult::Yes);
    post_menu(row, "Award post.");
    EXPECT_EQ(rows_seen, (std::vector<std::string>{"100 coins, Silver, Shiny.", "500 coins, Gold, Golden."}));
    auto given = server->world().actions_awards();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0], (std::vector<std::string>{listed(row)->name, "gid_2", "True", "Well said."}));
    EXPECT_TRUE(box_shown(actions::kAwardGiven, actions::kOkay));

    // Escape ends the dialog as OK does; No at the question sends nothing.
    when_dialog_up<actions::award>([](actions::award* d) { guitest::send_key_event(WXK_ESCAPE, 0, d->bmenu); });
    boxes->answer(core::DialogResult::No);
    post_menu(row, "Award post.");
    EXPECT_EQ(server->world().actions_awards().size(), 1u);
    EXPECT_EQ(boxes->boxes().back().message, actions::kAwardPostQuestion);

    g.table.clear();
    post_menu(row, "Award post.");
    EXPECT_TRUE(box_shown(actions::kNoAwards));
}

// Distinguishing: the chooser dismissed with Escape gives nothing; Enter on
// a row gives that kind; a distinguished post is undistinguished at once.
TEST_F(ActionsGuiTest, DistinguishChooser) {
    open_subreddit("quelmo4reddit");
    const long row = find_post([](const reddit::Submission& p) { return p.distinguished.empty(); });
    ASSERT_GE(row, 0);
    when_dialog_up<actions::distinguish>([](actions::distinguish* d) { guitest::send_key_event(WXK_ESCAPE, 0, d->bmenu); });
    post_menu(row, "Distinguish.");
    EXPECT_TRUE(requests_to("POST", "/api/distinguish").empty());
    EXPECT_TRUE(boxes->boxes().empty());

    when_dialog_up<actions::distinguish>([](actions::distinguish* d) {
        EXPECT_EQ(d->bmenu->GetFocusedItem(), 0);
        d->endit();
    });
    post_menu(row, "Distinguish.");
    ASSERT_EQ(requests_to("POST", "/api/distinguish").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/distinguish")[0].param("how"), "yes");
    EXPECT_TRUE(box_shown(actions::kDistinctionGiven, actions::kOkay));
    post_menu(row, "Undistinguish.");
    ASSERT_EQ(requests_to("POST", "/api/distinguish").size(), 2u);
    EXPECT_EQ(requests_to("POST", "/api/distinguish")[1].param("how"), "no");

    // "admin" is refused to a moderator: the report.
    when_dialog_up<actions::distinguish>([](actions::distinguish* d) {
        d->bmenu->Focus(1);
        d->endit();
    });
    post_menu(row, "Distinguish.");
    EXPECT_TRUE(box_shown(actions::kWentWrong));
}

// Link flair: the chooser lists the subreddit's flairs; the chosen one is
// set, the post fetched again and its row rebuilt; Escape changes nothing.
TEST_F(ActionsGuiTest, ChangeFlairRewritesTheRow) {
    open_subreddit("quelmo4reddit");
    const long row = find_post([](const reddit::Submission& p) { return p.link_flair_text != "Feedback"; });
    ASSERT_GE(row, 0);
    when_dialog_up<actions::cflair>([](actions::cflair* d) { guitest::send_key_event(WXK_ESCAPE, 0, d->bmenu); });
    post_menu(row, "Change flair.");
    EXPECT_TRUE(requests_to("POST", "/r/quelmo4reddit/api/selectflair").empty());

    std::vector<std::string> flairs;
    when_dialog_up<actions::cflair>([&](actions::cflair* d) {
        for (long i = 0; i < d->bmenu->GetItemCount(); ++i) flairs.push_back(d->bmenu->GetItemText(i));
        d->bmenu->Focus(2);
        d->endit();
    });
    post_menu(row, "Change flair.");
    EXPECT_EQ(flairs, (std::vector<std::string>{"Question", "Announcement", "Feedback"}));
    ASSERT_EQ(requests_to("POST", "/r/quelmo4reddit/api/selectflair").size(), 1u);
    EXPECT_EQ(listed(row)->link_flair_text, "Feedback");
    EXPECT_NE(win->creddit->GetItemText(row).find("Feedback"), std::string::npos);
}

// A subreddit without selectable flairs: a plain box, no empty chooser.
TEST_F(ActionsGuiTest, ChangeFlairWithoutFlairsSaysSo) {
    open_window();
    open_entry("Front Page.");
    const long row = find_post([](const reddit::Submission& p) { return p.subreddit != "quelmo4reddit"; });
    ASSERT_GE(row, 0);
    post_menu(row, "");
    win->change_flair();
    EXPECT_TRUE(box_shown(actions::kNoFlairs));
    EXPECT_TRUE(requests_to("POST", "/r/" + listed(row)->subreddit + "/api/selectflair").empty());
}

// ---------------------------------------------------------- comment menu

// The comment menu on the user's own comment and on another's; deleting
// marks the row "deleted." and keeps its comment; an edit makes the row read
// the typed text.
TEST_F(ActionsGuiTest, CommentMenuDeleteAndEdit) {
    open_moderated_post_with_comments();
    const std::string me = session->me()->name;
    auto own = top_comment_row([&](const reddit::Comment& c) { return c.author == me; });
    auto other = top_comment_row([&](const reddit::Comment& c) { return c.author != me && c.has_author(); });
    ASSERT_TRUE(own.IsOk());
    ASSERT_TRUE(other.IsOk());

    comment_menu(other, "");
    EXPECT_TRUE(offers("Award Comment."));
    EXPECT_TRUE(offers("Assign user flair.")) << "a moderator gets the flair item on every comment";
    EXPECT_TRUE(offers("Lock."));
    EXPECT_FALSE(offers("Delete comment."));

    prompts->answer_text("Edited text.");
    comment_menu(own, "Edit comment.");
    ASSERT_EQ(requests_to("POST", "/api/editusertext").size(), 1u);
    EXPECT_EQ(tree()->GetItemText(own), "Edited text.");
    EXPECT_EQ(comment_at(own)->body, "Edited text.");
    EXPECT_TRUE(box_shown(actions::kBodyChanged, actions::kGreat));

    const auto held = comment_at(own);
    comment_menu(own, "Delete comment.");
    ASSERT_EQ(requests_to("POST", "/api/del").size(), 1u);
    EXPECT_EQ(tree()->GetItemText(own), "deleted.");
    EXPECT_FALSE(tree()->ItemHasChildren(own));
    EXPECT_EQ(comment_at(own)->name, held->name);
    EXPECT_TRUE(box_shown(actions::kDeleted, actions::kOkay));
}

// Locking a comment: the next menu offers "Unlock." and the row keeps the
// comment's replies.
TEST_F(ActionsGuiTest, CommentLockOffersUnlockNextAndKeepsReplies) {
    open_moderated_post_with_comments();
    auto row = top_comment_row([](const reddit::Comment& c) { return !c.locked; });
    ASSERT_TRUE(row.IsOk());
    const std::size_t replies = comment_at(row)->replies.size();
    comment_menu(row, "Lock.");
    EXPECT_TRUE(box_shown(actions::kLocked, actions::kOkay));
    comment_menu(row, "");
    EXPECT_TRUE(offers("Unlock."));
    EXPECT_EQ(comment_at(row)->replies.size(), replies);
    EXPECT_EQ(win->app_post->item, comment_at(row));
}

// Deleting a user flair acts in the comment's own subreddit; a refusal is reported.
TEST_F(ActionsGuiTest, UserFlairDeletedInTheCommentsOwnSubreddit) {
    const std::string me = "quelmo_tester";
    server->world().actions_set_user_flair("quelmo4reddit", me, "Tester");
    open_moderated_post_with_comments();
    // The listing source is somewhere else now: the flair still goes in the
    // comment's subreddit.
    g.subr = browse::subreddit_source(session, "python");
    auto own = top_comment_row([&](const reddit::Comment& c) { return c.author == me; });
    ASSERT_TRUE(own.IsOk());
    comment_menu(own, "Delete user flair.");
    ASSERT_EQ(requests_to("POST", "/r/quelmo4reddit/api/deleteflair").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/r/quelmo4reddit/api/deleteflair")[0].param("name"), me);
    EXPECT_TRUE(box_shown(actions::kFlairRemoved, actions::kGreat));
}

// ------------------------------------------------ moderator actions menu

// The menu of the post screen: a mark row asks Reddit and confirms under
// "All done."; the next opening offers the other label; a refused mark gives
// only the report.
TEST_F(ActionsGuiTest, ModeratorMenuMarksThePost) {
    open_moderated_post_with_comments();
    auto p = reddit::as<reddit::Submission>(win->post);
    ASSERT_TRUE(p);
    const bool nsfw = p->over_18;
    choose(nsfw ? "Mark as Safe for Work." : "Mark as Not Safe for Work.");
    win->modactioncontext();
    EXPECT_TRUE(offers("Suggest sort mode."));
    ASSERT_EQ(requests_to("POST", nsfw ? "/api/unmarknsfw" : "/api/marknsfw").size(), 1u);
    EXPECT_TRUE(box_shown(nsfw ? "The post is now safe for work." : "The post is now not safe for work.", actions::kAllDone));
    choose("");
    win->modactioncontext();
    EXPECT_TRUE(offers(nsfw ? "Mark as Not Safe for Work." : "Mark as Safe for Work."));

    server->fixture().route("POST", "/api/spoiler", fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    boxes->clear();
    choose("Mark as containing spoilers.");
    win->modactioncontext();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_TRUE(box_shown(actions::kMarkFailed));

    // A refused distinction is reported too.
    server->fixture().route("POST", "/api/distinguish", fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    boxes->clear();
    choose(p->distinguished.empty() ? "Add moderator distinction." : "Remove moderator distinction.");
    win->modactioncontext();
    EXPECT_TRUE(box_shown(actions::kDistinctionFailed));
}

// For a comment (the comment viewer's item) the menu offers no post rows.
TEST_F(ActionsGuiTest, ModeratorMenuOfACommentHasNoPostRows) {
    open_moderated_post_with_comments();
    auto row = top_comment_row([](const reddit::Comment&) { return true; });
    ASSERT_TRUE(row.IsOk());
    win->post = comment_at(row);
    choose("");
    win->modactioncontext();
    EXPECT_EQ(offered, (std::vector<std::string>{"Remove.", "Ban author.", "Create note.", "Add moderator distinction."}));
}

}  // namespace
