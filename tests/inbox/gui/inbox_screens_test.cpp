// The inbox and message screens on real windows against the fake Reddit
// server: reading, paging, categories, deleting, the message screen's
// options and vote keys, and failures that leave the screen as it was.
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/prompts.h"
#include "inbox/inbox_screen.h"
#include "platform/http.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

namespace {

// Each test gets its own server, session and window. It calls the window's methods directly, then
// compares what the tree, the option list, the recorded boxes and sounds, and the server's request
// log hold.
class InboxGuiTest : public CoreGuiTest {
protected:
    void SetUp() override {
        CoreGuiTest::SetUp();
        // The server has to exist before the settings and the session, which take their base
        // address and refresh token from it.
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        g.reddit = session;
        g.mode = true;
        auto p = std::make_unique<core::RecordingPrompts>();
        // The raw pointer is taken before the move, because p is empty once install_prompts() has
        // been given ownership. Tests use it to queue answers and to read what was asked.
        prompts = p.get();
        core::install_prompts(std::move(p));

        win = make_window();
        // A panel with a one-row list is enough of a home screen here: it gives the inbox
        // something to open from, and lets a test check that home is hidden.
        home = new ScreenPanel(win);
        homelist = new platform::AccessibleList(home, "Home.", wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        homelist->Append("Inbox.");
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(homelist, 1, wxEXPAND);
        home->SetSizer(s);
        win->homepanel = home;
        win->homelist = homelist;
        win->showpanel(home);
        activate(win);
    }
    // The order matters. The windows go first and their pending events are run, then both holders
    // of the session (g.reddit and session) let go, then the connections are closed, and last the
    // server they lead to is destroyed.
    void TearDown() override {
        core::install_prompts(nullptr);
        CoreGuiTest::TearDown();
        guitest::pump();
        g.messagedata.reset();
        g.messages.clear();
        g.reddit.reset();
        session.reset();
        platform::http::close_connections();
        server.reset();
    }

    fake_reddit::World& world() { return server->world(); }
    fake_reddit::Fixture& fixture() { return server->fixture(); }

    // Collects the first level of the tree, "Load More." included, and gives an empty list when
    // there is no tree. The result is a snapshot, so take it again after an action that adds or
    // removes rows.
    std::vector<wxDataViewItem> top_rows() const {
        std::vector<wxDataViewItem> out;
        auto* t = win->messagetree;
        if (!t) return out;
        for (auto i = t->GetFirstChild(t->GetRootItem()); i.IsOk(); i = t->GetNextSibling(i)) out.push_back(i);
        return out;
    }
    // Keeps the order of top_rows(), so index k here is the row that open_row(k) opens.
    std::vector<std::string> top_texts() const {
        std::vector<std::string> out;
        for (auto i : top_rows()) out.push_back(win->messagetree->GetItemText(i));
        return out;
    }
    // Lists the direct children of one row. The tree is used unchecked, so the row should come
    // from top_rows() while the inbox is open.
    std::vector<std::string> children(const wxDataViewItem& row) const {
        std::vector<std::string> out;
        auto* t = win->messagetree;
        for (auto i = t->GetFirstChild(row); i.IsOk(); i = t->GetNextSibling(i)) out.push_back(t->GetItemText(i));
        return out;
    }
    // An empty result can also mean that there is no option list at all, so tests check that the
    // message screen is shown first.
    std::vector<std::string> options() const {
        std::vector<std::string> out;
        if (!win->messageoptions) return out;
        for (long i = 0; i < win->messageoptions->GetItemCount(); ++i) out.push_back(win->messageoptions->GetItemText(i));
        return out;
    }
    // Opens the top row numbered `k` on the message screen.
    void open_row(std::size_t k) {
        auto rows = top_rows();
        // A failed ASSERT in a helper leaves just the helper, and the test goes on. That is why
        // callers that need the message screen assert shown(win->messagepanel) afterwards.
        ASSERT_LT(k, rows.size());
        // showunread() takes no row, it acts on the focused one, so the focus has to be set first.
        win->messagetree->FocusItem(rows[k]);
        win->showunread();
    }
    std::string text() const { return win->mt1 ? win->mt1->GetValue().ToStdString() : std::string(); }
    // A panel counts as shown when it exists, is the one the window records as current, and is
    // visible to wxWidgets. A null panel gives false, so a closed screen can be passed in.
    bool shown(wxWindow* w) const { return w && win->shown_panel.get() == w && w->IsShown(); }
    // Gives the text of the newest box, or an empty string when none has appeared; titles are read
    // from boxes directly.
    std::string last_box() const { return boxes->boxes().empty() ? std::string() : boxes->boxes().back().message; }
    std::string tree_name() const { return win->inbox_state ? win->inbox_state->tree_name : std::string(); }

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    // Not owned: the recorder belongs to whoever holds the installed prompts, and TearDown()
    // replaces it.
    core::RecordingPrompts* prompts = nullptr;
    // The panel and its list are children of the window, and wxWidgets deletes children with their
    // parent, so the fixture must not delete them.
    ScreenPanel* home = nullptr;
    platform::AccessibleList* homelist = nullptr;
};

}  // namespace

TEST_F(InboxGuiTest, OpensOnUnreadWithConversationsFoldedAndReadsAMessage) {
    // A count of 3 gives four messages, oldest first: ids[0] is the first message and ids[3] is
    // reply 3, the newest.
    auto ids = world().inbox_add_conversation("friendly_fern", "Garden plans", 3, true);
    win->manage_inbox();
    ASSERT_TRUE(shown(win->panel));
    EXPECT_FALSE(home->IsShown());
    // The list has one row for each of the seven categories, and the focus starts on the first,
    // "unread".
    EXPECT_EQ(win->unreadlist->GetItemCount(), 7);
    EXPECT_EQ(win->unreadlist->GetFocusedItem(), 0);

    auto texts = top_texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "re: Garden plans, from friendly_fern");
    EXPECT_EQ(texts.back(), "Load More.");
    // The top row shows reply 3, so the children run from reply 2 back to the first message. The
    // senders alternate, which puts the user's own reply 2 on top.
    EXPECT_EQ(children(top_rows().front()),
              (std::vector<std::string>{"re: Garden plans, from quelmo_tester", "re: Garden plans, from friendly_fern",
                                        "Garden plans, from friendly_fern"}));

    // Opening the newest message marks it read, shows it with the message
    // it answers, and takes its row out of "unread".
    const std::size_t before = texts.size();
    open_row(0);
    ASSERT_TRUE(shown(win->messagepanel));
    EXPECT_FALSE(win->panel->IsShown());
    EXPECT_NE(text().find("From: friendly_fern"), std::string::npos);
    EXPECT_NE(text().find("Reply 3 about Garden plans"), std::string::npos);
    EXPECT_NE(text().find("--- Message that this was in response to begins below: ---"), std::string::npos);
    EXPECT_NE(text().find("Reply 2 about Garden plans"), std::string::npos);
    // There is no "Next in thread." because reply 3 is the newest message of the conversation.
    EXPECT_EQ(options(), (std::vector<std::string>{"Previous in thread.", "Reply.", "View sender.", "Block sender.",
                                                   "Mark as unread."}));
    auto read = fixture().requests("POST", "/api/read_message");
    ASSERT_EQ(read.size(), 1u);
    // The folded row acts for the newest message, so the id sent is that of reply 3, not of the
    // message that began the conversation.
    EXPECT_EQ(read[0].param("id"), "t4_" + ids[3]);
    // The children leave together with their top row, so the count drops by exactly one however
    // long the conversation is.
    EXPECT_EQ(top_texts().size(), before - 1);

    // Walking back through the conversation removes no further row.
    win->messageopt("Previous in thread.");
    EXPECT_NE(text().find("Reply 2 about Garden plans"), std::string::npos);
    EXPECT_EQ(options().front(), "Previous in thread.");
    EXPECT_EQ(options()[1], "Next in thread.");
    win->messageopt("Previous in thread.");
    // Third step back in all: reply 3 to reply 2, to reply 1, to the first message.
    win->messageopt("Previous in thread.");
    EXPECT_NE(text().find("First message about Garden plans"), std::string::npos);
    // On the first message "Next in thread." stands after "Reply.", while on later messages it
    // stands before it. Tests that look at options() by index depend on this.
    EXPECT_EQ(options(), (std::vector<std::string>{"Reply.", "Next in thread.", "View sender.", "Block sender.",
                                                   "Mark as unread."}));
    win->messageopt("Next in thread.");
    EXPECT_NE(text().find("Reply 1 about Garden plans"), std::string::npos);
    EXPECT_EQ(top_texts().size(), before - 1);

    // Escape returns to the inbox and its tree.
    win->backmessages();
    EXPECT_TRUE(shown(win->panel));
    EXPECT_EQ(win->messagepanel, nullptr);
    EXPECT_EQ(win->jumpto.get(), static_cast<wxWindow*>(win->messagetree));
}

TEST_F(InboxGuiTest, ReplyAsksWithTheMessageAndCancelSendsNothing) {
    // A count of 0 makes a conversation of one message, so ids[0] is both the first and the
    // newest.
    auto ids = world().inbox_add_conversation("friendly_fern", "Tea", 0, true);
    win->manage_inbox();
    open_row(0);
    ASSERT_TRUE(shown(win->messagepanel));

    // The answer is queued beforehand because the prompt is asked and answered inside
    // messageopt().
    prompts->answer_text("Sounds lovely");
    win->messageopt("Reply.");
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].parent, "Please enter your reply.");
    EXPECT_TRUE(prompts->asked()[0].new_lines);
    // The prompt is given the full text of the message screen, so the user can read what is being
    // answered while writing.
    EXPECT_EQ(prompts->asked()[0].original.value_or(""), text());
    ASSERT_FALSE(boxes->boxes().empty());
    EXPECT_EQ(boxes->boxes().back().message, "Reply sent!");
    EXPECT_EQ(boxes->boxes().back().title, "Great!");
    auto sent = fixture().requests("POST", "/api/comment");
    ASSERT_EQ(sent.size(), 1u);
    // A reply to a private message goes through the comment endpoint too; the t4_ prefix marks the
    // target as a message.
    EXPECT_EQ(sent[0].param("thing_id"), "t4_" + ids[0]);
    EXPECT_EQ(sent[0].param("text"), "Sounds lovely");
    EXPECT_TRUE(shown(win->messagepanel));

    // Cancel (the empty answer) sends nothing and says nothing.
    const auto shown_boxes = boxes->boxes().size();
    // No answer is queued this time, so the recorder gives back an empty one. Both counts below
    // must stay where the sent reply left them.
    win->reply_message();
    EXPECT_EQ(fixture().requests("POST", "/api/comment").size(), 1u);
    EXPECT_EQ(boxes->boxes().size(), shown_boxes);
}

TEST_F(InboxGuiTest, VoteKeysOnACommentReplyPlayOnceThenRefuse) {
    win->manage_inbox();
    win->read_unread("comment replies");
    // The row's text has a space, while the key kept in the inbox state has an underscore.
    EXPECT_EQ(tree_name(), "comment_replies");
    open_row(0);
    ASSERT_TRUE(shown(win->messagepanel));
    EXPECT_EQ(options().back(), "View Submission.");

    // One default event serves all the key handlers, since the vote applies to the open message
    // and not to anything in the event.
    wxCommandEvent e;
    win->upfrominbox(e);
    auto files = audio->files();
    ASSERT_FALSE(files.empty());
    EXPECT_NE(files.back().find("packs/default/upvote.ogg"), std::string::npos);
    EXPECT_TRUE(boxes->boxes().empty());

    win->upfrominbox(e);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message, "You already upvoted this.");
    EXPECT_EQ(boxes->boxes()[0].title, "Uh oh!");
    // The refusal is a box without a sound: the number of files played is the same as after the
    // first vote.
    EXPECT_EQ(audio->files().size(), files.size());

    win->clearfrominbox(e);
    EXPECT_NE(audio->files().back().find("clearvote.ogg"), std::string::npos);
}

// The vote keys reach the handler for a message as well, so it has to ignore them silently:
// neither a sound nor a refusal box.
TEST_F(InboxGuiTest, VoteKeysDoNothingOnAPrivateMessage) {
    world().inbox_add_conversation("friendly_fern", "Tea", 0, true);
    win->manage_inbox();
    open_row(0);
    wxCommandEvent e;
    win->upfrominbox(e);
    EXPECT_TRUE(audio->files().empty());
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(InboxGuiTest, MarkUnreadBlockAndAcceptInvite) {
    world().inbox_add_conversation("friendly_fern", "Tea", 0, true);
    world().inbox_add_invitation("quelmo4reddit");
    win->manage_inbox();
    // The invitation was added after the conversation, and the newest item is listed first.
    EXPECT_EQ(top_texts().front(), "invitation to moderate /r/quelmo4reddit, from quelmo4reddit");
    open_row(0);
    EXPECT_EQ(options().front(), "Accept invite.");
    win->messageopt("Accept invite.");
    EXPECT_EQ(last_box(), "You have accepted the invite!");
    EXPECT_EQ(boxes->boxes().back().title, "We're in business!");
    // Once accepted, the invitation can't be accepted again: its row goes and "Reply." moves up to
    // the front.
    EXPECT_EQ(options().front(), "Reply.");
    EXPECT_EQ(world().inbox_accepted(), (std::vector<std::string>{"quelmo4reddit"}));
    win->backmessages();

    // The invitation left "unread"; the message from friendly_fern is first now.
    open_row(0);
    win->messageopt("Mark as unread.");
    EXPECT_EQ(last_box(), "This will appear as unread until you next open it.");
    EXPECT_EQ(fixture().requests("POST", "/api/unread_message").size(), 1u);
    EXPECT_TRUE(shown(win->messagepanel));

    // Blocking says nothing on success, so the box count is kept to prove it. What shows the user
    // that it worked is that "Block sender." is gone from the options.
    const auto before = boxes->boxes().size();
    win->messageopt("Block sender.");
    EXPECT_EQ(options(), (std::vector<std::string>{"Reply.", "View sender.", "Mark as unread."}));
    EXPECT_EQ(boxes->boxes().size(), before);
    EXPECT_NE(world().people_blocked().find("friendly_fern"), std::string::npos);
}

TEST_F(InboxGuiTest, DeleteAsksThenMarksTheRowAndRefusesWhatCannotBeDeleted) {
    // The last argument is false, so these messages are already read and are looked for under
    // "messages" instead of "unread".
    auto ids = world().inbox_add_conversation("friendly_fern", "Tea", 2, false);
    win->manage_inbox();
    win->read_unread("messages");
    EXPECT_EQ(tree_name(), "messages");
    auto rows = top_rows();
    ASSERT_FALSE(rows.empty());
    win->messagetree->FocusItem(rows[0]);

    // No keeps everything.
    boxes->answer(core::DialogResult::No);
    win->delete_message();
    EXPECT_EQ(win->messagetree->GetItemText(rows[0]), "re: Tea, from friendly_fern");
    EXPECT_EQ(fixture().requests("POST", "/api/del_msg").size(), 0u);

    // A failed delete is reported and the row keeps its text.
    fixture().route("POST", "/api/del_msg", fake_reddit::server_error());
    boxes->answer(core::DialogResult::Yes);
    win->delete_message();
    // A search and not an exact comparison, so that the box may carry further text beside this
    // sentence.
    EXPECT_NE(last_box().find("Message could not be deleted."), std::string::npos);
    EXPECT_EQ(win->messagetree->GetItemText(rows[0]), "re: Tea, from friendly_fern");
    // The message is checked on the server too: a row that kept its text would not prove that
    // nothing was deleted.
    EXPECT_TRUE(world().inbox_has("t4_" + ids[2]));
}

TEST_F(InboxGuiTest, DeleteRemovesTheNewestMessageOfAConversation) {
    auto ids = world().inbox_add_conversation("friendly_fern", "Tea", 2, false);
    win->manage_inbox();
    win->read_unread("messages");
    auto rows = top_rows();
    win->messagetree->FocusItem(rows[0]);
    boxes->answer(core::DialogResult::Yes);
    win->delete_message();
    // The row is relabelled and not removed, so its two children, reply 1 and the first message,
    // stay reachable beneath it.
    EXPECT_EQ(win->messagetree->GetItemText(rows[0]), "Deleted.");
    EXPECT_EQ(children(rows[0]).size(), 2u);
    EXPECT_EQ(last_box(), "Message deleted.");
    // Deleting acts on the newest message, the one the top row shows, and leaves the first message
    // in place on the server.
    EXPECT_FALSE(world().inbox_has("t4_" + ids[2]));
    EXPECT_TRUE(world().inbox_has("t4_" + ids[0]));

    // A reply from someone else cannot be deleted: nothing is asked or sent.
    win->read_unread("comment replies");
    win->messagetree->FocusItem(top_rows()[0]);
    const auto asked = boxes->boxes().size();
    win->delete_message();
    // Exactly one more box than before, and it is the refusal. A confirmation question would have
    // made it two.
    ASSERT_EQ(boxes->boxes().size(), asked + 1);
    EXPECT_EQ(boxes->boxes().back().title, "Uh oh!");
    EXPECT_EQ(fixture().requests("POST", "/api/del").size(), 0u);

    // "Load More." asks nothing.
    win->messagetree->FocusItem(top_rows().back());
    win->delete_message();
    EXPECT_EQ(boxes->boxes().size(), asked + 1);
}

TEST_F(InboxGuiTest, CategoriesPageOnAndFailuresLeaveTheTree) {
    win->manage_inbox();
    win->read_unread("all");
    EXPECT_EQ(tree_name(), "all");
    auto texts = top_texts();
    ASSERT_EQ(texts.back(), "Load More.");

    // A failing page is reported; the rows and "Load More." stay.
    fixture().route("GET", "/message/inbox", fake_reddit::server_error());
    win->messagetree->FocusItem(top_rows().back());
    win->showunread();
    EXPECT_NE(last_box().find("An error occurred while fetching your message list."), std::string::npos);
    // The comparison covers the last row as well, so "Load More." is still there to try again
    // with.
    EXPECT_EQ(top_texts(), texts);

    // A failing category switch keeps the category shown.
    fixture().route("GET", "/message/sent", fake_reddit::server_error());
    win->read_unread("sent");
    // The key and the rows have to agree: if the key changed to "sent" while the old rows stayed,
    // paging and the unread sound would follow the wrong category.
    EXPECT_EQ(tree_name(), "all");
    EXPECT_EQ(top_texts(), texts);
}

TEST_F(InboxGuiTest, LoadMoreAddsTheNextPageAfterTheLastListedItem) {
    win->manage_inbox();
    win->read_unread("all");
    const auto first = top_texts();
    win->messagetree->FocusItem(top_rows().back());
    win->showunread();
    auto texts = top_texts();
    // More rows are expected, not an exact number, because conversations on the new page fold into
    // single rows.
    EXPECT_GT(texts.size(), first.size());
    EXPECT_EQ(texts.back(), "Load More.");
    // The first page's rows stay; the old "Load More." is gone.
    EXPECT_TRUE(std::equal(first.begin(), first.end() - 1, texts.begin()));
    // The old "Load More." was at index first.size() - 1. With 26 rows at first it was at index
    // 25, which now holds the first row of the new page.
    EXPECT_NE(texts[first.size() - 1], "Load More.");
    auto pages = fixture().requests("GET", "/message/inbox");
    // One request comes from read_unread("all") and the second from "Load More.", so pages[1] is
    // the one that must carry a cursor.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].param("limit"), "25");
    EXPECT_FALSE(pages[1].param("after").empty());
}

TEST_F(InboxGuiTest, UnreadSoundOutsideUnreadAndMarkAll) {
    world().inbox_add_conversation("friendly_fern", "Tea", 0, true);
    win->manage_inbox();
    // In "unread" moving onto an unread item plays nothing.
    win->messagetree->FocusItem(top_rows()[0]);
    // The method is called by hand, so the result does not depend on whether setting the focus
    // raises a selection event.
    win->playunread();
    EXPECT_TRUE(audio->files().empty());

    // The same fixture now shows the other half of the rule: outside "unread" the sound tells an
    // unread item from a read one.
    win->read_unread("all");
    win->messagetree->FocusItem(top_rows()[0]);
    win->playunread();
    ASSERT_FALSE(audio->files().empty());
    EXPECT_NE(audio->files().back().find("new_message.ogg"), std::string::npos);

    // A failed "Mark all as read." is reported and changes nothing.
    win->read_unread("unread");
    // The rows are taken after the switch back to "unread", where marking all as read would
    // otherwise empty the tree.
    const auto texts = top_texts();
    fixture().route("POST", "/api/read_all_messages", fake_reddit::server_error());
    win->markall();
    EXPECT_NE(last_box().find("I could not mark your messages as read."), std::string::npos);
    EXPECT_EQ(top_texts(), texts);
}

TEST_F(InboxGuiTest, MarkAllInUnreadEmptiesTheTree) {
    win->manage_inbox();
    // Guards the test: with no unread rows at the start, an empty tree afterwards would prove
    // nothing.
    ASSERT_FALSE(top_texts().empty());
    win->markall();
    // Not even "Load More." is left, so later actions have to cope with a tree that has no focused
    // row.
    EXPECT_TRUE(top_texts().empty());
    EXPECT_EQ(last_box(), "All messages are now marked as read.");
    EXPECT_EQ(world().unread_count(), 0);
    // Delete on the empty tree does nothing.
    win->delete_message();
    // The single box is the one from markall().
    EXPECT_EQ(boxes->boxes().size(), 1u);
}

TEST_F(InboxGuiTest, AMessageThatCannotBeReadLeavesTheInboxAsItWas) {
    world().inbox_add_conversation("friendly_fern", "Tea", 2, true);
    win->manage_inbox();
    const auto texts = top_texts();
    // Opening a message fetches its conversation first. When that fails the message screen must
    // not be built, and the row must stay in "unread".
    fixture().route("GET", "/message/messages/{id}", fake_reddit::server_error());
    open_row(0);
    EXPECT_NE(last_box().find("I could not open that message."), std::string::npos);
    EXPECT_TRUE(shown(win->panel));
    EXPECT_EQ(win->messagepanel, nullptr);
    EXPECT_EQ(top_texts(), texts);
}

TEST_F(InboxGuiTest, FirstFetchFailureStillOpensTheScreen) {
    // Set before manage_inbox(), because that call already fetches the first page.
    fixture().route("GET", "/message/unread", fake_reddit::server_error());
    win->manage_inbox();
    EXPECT_NE(last_box().find("An error occurred while fetching your message list."), std::string::npos);
    ASSERT_TRUE(shown(win->panel));
    // With nothing listed there is no item to page after, which is why activating this row changes
    // nothing.
    EXPECT_EQ(top_texts(), (std::vector<std::string>{"Load More."}));
    // Activating it does nothing.
    win->messagetree->FocusItem(top_rows()[0]);
    win->showunread();
    EXPECT_EQ(top_texts(), (std::vector<std::string>{"Load More."}));
}
