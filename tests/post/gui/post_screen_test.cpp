// The post screen on a real window, opened from the post list of the fake
// Reddit server: the information list, the body, the comment tree with its
// lazy rows, the Alt keys, the cues, closing and the post history.
#include "tests/post/gui/post_fixture.h"

#include <atomic>
#include <thread>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "core/prompts.h"
#include "post/post_logic.h"
#include "reddit/session.h"
#include "text/templates.h"
#include "text/tree_names.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/fixture.h"
#include "tools/fake-reddit/server.h"

namespace {

// Walks the direct children in the panel's own order, so a button inside a nested panel is not
// listed and front() means the first button among the children. Labels come out as UTF-8 to
// compare with plain strings.
std::vector<std::string> button_labels(wxWindow* panel) {
    std::vector<std::string> out;
    for (wxWindow* c : panel->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(c)) out.push_back(b->GetLabel().utf8_string());
    return out;
}

// rfind with position 0 can match only at the very start, so a box counts even when more text
// follows the expected beginning.
bool has_box(core::RecordingMessageBoxes* boxes, const std::string& start) {
    for (const auto& b : boxes->boxes())
        if (b.message.rfind(start, 0) == 0) return true;
    return false;
}

// Compares whole texts over all that the recorder holds. A test that asks about a new announcement
// has to clear the recorder first, or an old one can answer for it.
bool spoke(platform::RecordingSpeech* speech, const std::string& text) {
    for (const auto& t : speech->texts())
        if (t == text) return true;
    return false;
}

// Counts levels of comments: null or a "more" row gives 0, a comment without replies 1, and a
// comment whose reply has a reply of its own 3. A placeholder among the replies adds no level.
int depth_of(const reddit::Thing* t) {
    auto* c = dynamic_cast<const reddit::Comment*>(t);
    if (!c) return 0;
    int d = 0;
    for (const auto& r : c->replies) d = std::max(d, depth_of(r.get()));
    return d + 1;
}


}  // namespace

TEST_F(PostGuiTest, OpensWithInformationBodyAndTheTopLevelOfTheComments) {
    const long row = open_front_page_and_find_deep_post();
    // Stops here on a negative row, before it is cast to std::size_t below, where -1 would turn
    // into a huge index.
    ASSERT_GE(row, 0) << "the fake server has no post with a deep comment tree on its front page";
    open_row(row);
    auto shown = reddit::as<reddit::Submission>(win->post);
    ASSERT_TRUE(shown);
    // Row n of the list and g.subrc[n] are the same post; the other tests pick their posts by this
    // rule too.
    EXPECT_EQ(shown->id, post_id(g.subrc[static_cast<std::size_t>(row)]));
    EXPECT_FALSE(win->subredditpanel->IsShown()) << "the post list is hidden";

    // Both sides come from the same post, so this checks that the window shows what info_rows
    // gives; the wording of the rows is tested in rows_test.cpp.
    EXPECT_EQ(info_rows(), post::info_rows(*shown));
    // The list's own focused item is a separate thing from the keyboard focus: the list stands on
    // row 0 while the keys go to the body.
    EXPECT_EQ(win->postinfo->GetFocusedItem(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), win->t1) << "the keyboard focus is on the body";
    EXPECT_FALSE(win->t1->GetValue().IsEmpty());
    EXPECT_EQ(button_labels(win->postpanel).front(), "Refresh.");
    auto labels = button_labels(win->postpanel);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Close."), 1);
    // Matched by its beginning, because the full label carries the number of open posts.
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const std::string& l) { return l.rfind("Close all", 0) == 0; }), 0)
        << "one post on the history: no close-all button";
    // back() on an empty vector is undefined, so the test must stop here if nothing was recorded.
    ASSERT_FALSE(g.viewed.empty());
    EXPECT_EQ(g.viewed.back(), core::ViewedPost(shown->id, shown->title));
    EXPECT_EQ(win->posthistory.size(), 1u);

    // The top level alone, each row named as the screen reader hears it.
    const auto root = tree()->GetRootItem();
    // A hard stop, since the loop below indexes forest by the row's position and would run past
    // its end if the tree had more rows.
    ASSERT_EQ(tree()->GetChildrenCount(root), forest.size());
    std::size_t i = 0;
    for (auto r = tree()->GetFirstChild(root); r.IsOk(); r = tree()->GetNextSibling(r), ++i) {
        // The two kinds of row get their names from different functions: a placeholder from
        // comment_row_label with the top-level flag set, a comment from comment_row_name.
        const bool placeholder = forest[i]->kind == reddit::Kind::More;
        EXPECT_EQ(tree()->GetItemText(r),
                  placeholder ? post::comment_row_label(*forest[i], true) : text::comment_row_name(*forest[i]))
            << i;
        EXPECT_EQ(tree()->GetChildrenCount(r), 0u) << "replies are made at the first expansion";
        // A comment with replies reports children while its row count is still 0; that is what
        // offers the expander before any reply row is made.
        EXPECT_EQ(tree()->ItemHasChildren(r), post::row_has_children(*forest[i])) << i;
    }
    EXPECT_EQ(focused_row(), tree()->GetFirstChild(root)) << "the first row is selected";
    // The cast gives null if the first entry is a placeholder, and the lines below dereference it.
    auto first = reddit::as<reddit::Comment>(forest[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(focused_text(), text::format_comment(*first));
    // The first row's cue: the more-items sound for a comment with replies.
    EXPECT_EQ(win->playmore.available() && !first->replies.empty(), audio->plays().size() > 0);

    // Keys of the screen: help and an information key about the post.
    speech->clear();
    // A key is handled when the event loop runs, so a press is followed by a pumped wait for its
    // effect instead of a check right away.
    ASSERT_TRUE(guitest::press(WXK_F1));
    ASSERT_TRUE(guitest::pump_until([&] { return spoke(speech, post::kPostHelp); }));
    ASSERT_TRUE(guitest::press('1', wxMOD_CONTROL));
    ASSERT_TRUE(guitest::pump_until([&] { return spoke(speech, "Author: " + text::format_author(*shown)); }));
    ASSERT_TRUE(guitest::press('7', wxMOD_CONTROL));
    // The number comes from the post's num_comments, not from the rows in the tree, which holds
    // only the top level at this point.
    ASSERT_TRUE(guitest::pump_until(
        [&] { return spoke(speech, std::to_string(shown->num_comments) + " comments."); }));
}

TEST_F(PostGuiTest, ExpandingAndTheAltKeysMoveThroughThreads) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    open_row(row);
    const auto root = tree()->GetRootItem();
    // The thread that goes three levels deep.
    wxDataViewItem deep_top;
    // Takes the first thread whose depth is at least 3, that is a comment, a reply and a reply to
    // that reply, so the keys below have levels to cross.
    for (auto r = tree()->GetFirstChild(root); r.IsOk(); r = tree()->GetNextSibling(r))
        if (depth_of(item(r)) >= 3) {
            deep_top = r;
            break;
        }
    // The item stays invalid when the loop finds no such thread, and the rest of the test would
    // then act on no row.
    ASSERT_TRUE(deep_top.IsOk());
    // The Alt keys work from the selected row, so the thread has to be selected before the key is
    // sent.
    tree()->FocusItem(deep_top);

    // Alt+slash opens the whole thread; the selection stays.
    tree_key('/', wxMOD_ALT);
    ASSERT_TRUE(guitest::pump_until([&] { return tree()->IsExpanded(deep_top); }));
    EXPECT_EQ(focused_row(), deep_top);
    wxDataViewItem deepest;
    int rows_checked = 0;
    // A std::function because the check calls itself for the replies. An ASSERT inside it leaves
    // only the current call, not the test, so the results it gathers are checked again after the
    // walk.
    std::function<void(const wxDataViewItem&, int)> check = [&](const wxDataViewItem& r, int level) {
        const auto* c = dynamic_cast<const reddit::Comment*>(item(r));
        if (!c) {
            // Below the top level the label is asked for with the flag false, which gives the
            // wording with the count of replies still to load.
            EXPECT_EQ(tree()->GetItemText(r), post::comment_row_label(*item(r), false));
            EXPECT_EQ(tree()->GetChildrenCount(r), 0u);
            return;
        }
        ++rows_checked;
        ASSERT_EQ(tree()->GetChildrenCount(r), c->replies.size());
        if (!c->replies.empty()) {
            EXPECT_TRUE(tree()->IsExpanded(r)) << "every loaded reply opens";
        }
        // Keeps the first row met at level 3, where deep_top is level 1. The thread may go deeper;
        // three levels are enough to test the way back up.
        if (level == 3 && !deepest.IsOk()) deepest = r;
        std::size_t k = 0;
        // k moves in step with the sibling rows. The count was asserted equal above, so
        // c->replies[k] stays in range.
        for (auto ch = tree()->GetFirstChild(r); ch.IsOk(); ch = tree()->GetNextSibling(ch), ++k) {
            EXPECT_EQ(item(ch), c->replies[k].get());
            check(ch, level + 1);
        }
    };
    check(deep_top, 1);
    ASSERT_TRUE(deepest.IsOk()) << "no row three levels deep";
    // A thread three levels deep has at least three comments, so a lower number means the walk
    // ended early.
    EXPECT_GT(rows_checked, 2);

    // From three levels down, Alt+comma goes to the top of the thread and
    // closes the path.
    tree()->FocusItem(deepest);
    tree_key(',', wxMOD_ALT);
    ASSERT_TRUE(guitest::pump_until([&] { return focused_row() == deep_top; }));
    EXPECT_FALSE(tree()->IsExpanded(deep_top));
    EXPECT_EQ(focused_text(), text::comment_row_name(*item(deep_top)));

    // Next and previous thread, and the ends of the tree.
    const auto next = tree()->GetNextSibling(deep_top);
    tree_key('.', wxMOD_ALT);
    // When deep_top is the last thread there is no next sibling, and the selection is expected to
    // stay where it is.
    ASSERT_TRUE(guitest::pump_until([&] { return focused_row() == (next.IsOk() ? next : deep_top); }));
    tree_key(';', wxMOD_ALT);
    ASSERT_TRUE(guitest::pump_until([&] { return focused_row() == deep_top; }));
    const auto last = tree()->GetLastChild(root);
    tree()->FocusItem(last);
    tree_key('.', wxMOD_ALT);
    // No change is expected, so there is no condition to wait for: the events are pumped once and
    // the selection is compared after that.
    guitest::pump();
    EXPECT_EQ(focused_row(), last) << "the last thread stays";
    const auto firstrow = tree()->GetFirstChild(root);
    tree()->FocusItem(firstrow);
    tree_key(';', wxMOD_ALT);
    guitest::pump();
    EXPECT_EQ(focused_row(), firstrow) << "the first thread stays";

    // Alt+Down is kept from the tree.
    tree_key(WXK_DOWN, wxMOD_ALT);
    guitest::pump();
    EXPECT_EQ(focused_row(), firstrow);

    // Expanding again adds no second set of rows.
    const std::size_t before = tree()->GetChildrenCount(deep_top);
    tree()->Expand(deep_top);
    guitest::pump();
    EXPECT_EQ(tree()->GetChildrenCount(deep_top), before);
}

TEST_F(PostGuiTest, EscapeReturnsToThePostListOnThePostThatWasOpened) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    open_row(row);
    // Kept now because the screen is closed before the id is needed again for the history check at
    // the end.
    const std::string id = post_id(win->post);
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
    // Closing leaves a null pointer and not just a hidden panel; the waits in the other tests use
    // the pointer to tell whether a post screen exists.
    EXPECT_EQ(win->postpanel, nullptr);
    EXPECT_TRUE(win->posthistory.empty());
    // -1 is the value CommentLoads::withdraw leaves in id2, and a result that carries an earlier
    // id no longer matches it.
    EXPECT_EQ(core::thread_pool.id2, -1) << "the comment load is withdrawn";
    EXPECT_EQ(focused(), row);
    EXPECT_EQ(wxWindow::FindFocus(), win->creddit);

    // Opened again: the history of viewed posts holds it once, at the end.
    open_row(row);
    // An entry is a pair of id and title, so the count goes by the first member. Opening the post
    // twice must move its entry, not add another.
    EXPECT_EQ(std::count_if(g.viewed.begin(), g.viewed.end(), [&](const auto& v) { return v.first == id; }), 1);
    EXPECT_EQ(g.viewed.back().first, id);
}

TEST_F(PostGuiTest, AFailedCommentLoadIsToldNotShownAsAPostWithoutComments) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    // Has to be in place before the post is opened, because opening is what starts the comment
    // request.
    server->fixture().route("GET", "/comments/{id}", fake_reddit::not_found());
    // SetFocus gives the list the keyboard and Focus chooses the row; Return needs both to open
    // this post.
    win->creddit->SetFocus();
    win->creddit->Focus(row);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return has_box(boxes, post::kCommentsFailed); }));
    EXPECT_TRUE(spoke(speech, post::kCommentsFailed));
    ASSERT_TRUE(win->comments);
    // The tree control exists after the failure but has no rows. That alone would look like a post
    // without comments, which is why the box and the speech are checked as well.
    EXPECT_EQ(tree()->GetChildrenCount(tree()->GetRootItem()), 0u);
    EXPECT_FALSE(win->post_timer->IsRunning()) << "nothing more is awaited";
}

TEST_F(PostGuiTest, ClosingBeforeTheCommentsArriveDropsThemLater) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    // Any other row will do: row 1 if the deep post is row 0, otherwise row 0. The front page
    // therefore needs at least two posts.
    const long other = row == 0 ? 1 : 0;
    const std::string slow_id = post_id(g.subrc[static_cast<std::size_t>(row)]);
    const std::string other_id = post_id(g.subrc[static_cast<std::size_t>(other)]);
    // Atomic because the route handler sets it while the test's own loop reads it.
    std::atomic<bool> slow_answered{false};
    // The first post's comments come late; the server's own answer otherwise.
    auto world_comments = [this](const std::string& id) {
        return *server->world().comments_page(id, "", 200, 0, "confidence");
    };
    // Only the first post's id is delayed. The 700 ms leave time to press Escape and open the
    // second post while the first request is still unanswered.
    server->fixture().route("GET", "/comments/{id}", [&, world_comments](const fake_reddit::Request& r) -> fake_reddit::Response {
        const std::string id = r.path_params.at("id");
        if (id == slow_id) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            auto res = fake_reddit::json(world_comments(id));
            // Set before the response is returned, so the flag says the answer is ready, not that
            // it has reached the window. The one-second watch further down covers the rest of the
            // way.
            slow_answered = true;
            return res;
        }
        return fake_reddit::json(world_comments(id));
    });
    win->creddit->SetFocus();
    win->creddit->Focus(row);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    // Waits for the panel alone and not for the comments; waiting for those would let the slow
    // load finish and leave nothing to drop.
    ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel && win->postpanel->IsShown(); }));
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
    open_row(other);
    ASSERT_TRUE(guitest::pump_until([&] { return slow_answered.load(); }));
    // The late list of the first post never shows up in the second tree.
    EXPECT_FALSE(guitest::pump_until([&] { return core::comments.ready(); }, 1000));
    for (auto r = tree()->GetFirstChild(tree()->GetRootItem()); r.IsOk(); r = tree()->GetNextSibling(r)) {
        if (auto* c = dynamic_cast<const reddit::Comment*>(item(r))) {
            // A comment's link_id is "t3_" and the id of its post, so a row that strayed in from
            // the first post would show here.
            EXPECT_EQ(c->link_id, "t3_" + other_id);
        }
    }
}

TEST_F(PostGuiTest, PostsOpenedOneFromAnotherCloseBackInTurn) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    const long other = row == 0 ? 1 : 0;
    auto b = reddit::as<reddit::Submission>(g.subrc[static_cast<std::size_t>(other)]);
    open_row(row);
    const std::string a_id = post_id(win->post);
    // A post link followed from the body opens B in place of A.
    win->openlink("https://www.reddit.com" + b->permalink);
    // Both parts matter: the id tells which post is current, and the pointer tells that its screen
    // has been built.
    ASSERT_TRUE(guitest::pump_until([&] { return post_id(win->post) == b->id && win->postpanel; }));
    ASSERT_TRUE(wait_comments());
    // The replaced post stays below the new one on the history, A then B, and this size is the
    // number in the button's label.
    EXPECT_EQ(win->posthistory.size(), 2u);
    auto labels = button_labels(win->postpanel);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Close all 2 posts."), labels.end());
    EXPECT_EQ(win->closebutton->GetLabel(), "Close all 2 posts.");

    // Escape closes B and builds A again; a second Escape returns to the list.
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    // Closing takes B and A off the history, and opening A again puts A back. That leaves the size
    // of 1 checked next, and one more Escape has nothing further to reopen.
    ASSERT_TRUE(guitest::pump_until([&] { return post_id(win->post) == a_id && win->postpanel; }));
    EXPECT_EQ(win->posthistory.size(), 1u);
    ASSERT_TRUE(wait_comments());
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
    EXPECT_TRUE(win->posthistory.empty());

    // Shift+Escape closes every post at once.
    open_row(row);
    win->openlink("https://www.reddit.com" + b->permalink);
    ASSERT_TRUE(guitest::pump_until([&] { return post_id(win->post) == b->id && win->postpanel; }));
    // The history holds A and B again here. A plain Escape would reopen A; with Shift the window
    // goes straight to the list.
    ASSERT_TRUE(guitest::press(WXK_ESCAPE, wxMOD_SHIFT));
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
    EXPECT_TRUE(win->posthistory.empty());
    EXPECT_EQ(win->postpanel, nullptr);
}

TEST_F(PostGuiTest, APastedPostLinkOpensFromHomeAndReturnsThere) {
    open_window();
    auto p = session->submission(server->world().big_post_id()).fetch();
    auto prompts = std::make_unique<core::RecordingPrompts>();
    // The answer is set while the pointer is still owned here, since the next line moves it away,
    // and before the command that asks for the link.
    prompts->answer_text("https://www.reddit.com" + p->permalink);
    core::install_prompts(std::move(prompts));
    win->run_reddit("Paste post link.");
    ASSERT_TRUE(wait_comments());
    EXPECT_FALSE(home->IsShown());
    EXPECT_EQ(post_id(win->post), p->id);
    // 1 is the came-from code that return_target maps to the home screen, which is why the Escape
    // below shows home and not a post list.
    EXPECT_EQ(win->actual, 1);
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return home->IsShown(); }));
    EXPECT_EQ(wxWindow::FindFocus(), homelist);
    core::install_prompts(nullptr);
}

TEST_F(PostGuiTest, SelectingACommentPlaysItsVoteAndMoreItemsCues) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    ASSERT_GE(forest.size(), 3u);
    auto first = reddit::as<reddit::Comment>(forest[0]);
    auto second = reddit::as<reddit::Comment>(forest[1]);
    auto third = reddit::as<reddit::Comment>(forest[2]);
    // Rules out placeholders among the first three rows; they have no author or vote to compare.
    ASSERT_TRUE(first && second && third);
    const std::string me = session->me()->name;
    // A comment by the user plays no vote sound, so the upvote cue can be expected only if
    // somebody else wrote the first one.
    ASSERT_NE(first->author, me);
    // Voted before the post is opened, so that the comments loaded for the screen already carry
    // the votes.
    session->vote(first->name, reddit::Vote::Up);
    if (second->author != me) session->vote(second->name, reddit::Vote::Down);
    // Cleared before opening and not after, because the first row's cue already plays while the
    // screen is being filled.
    audio->clear();
    open_row(row);
    // Compares the end of the path. The size test keeps the subtraction from wrapping on a short
    // path, and the slash in the names passed in makes the whole file name count.
    auto played = [&](const std::string& name) {
        for (const auto& f : audio->files())
            if (f.size() >= name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0) return true;
        return false;
    };
    // Gives an empty string for a row that is not a comment, so a wait for a comment's id just
    // goes on.
    auto focused_id = [&] {
        auto* c = dynamic_cast<const reddit::Comment*>(item(focused_row()));
        return c ? c->id : std::string();
    };
    // The first row is selected as the comments arrive: its vote sound plays.
    ASSERT_TRUE(guitest::pump_until([&] { return played("/upvote.ogg"); }));
    // The user moves down: the second row's cue.
    audio->clear();
    tree_key(WXK_DOWN, 0);
    ASSERT_TRUE(guitest::pump_until([&] { return focused_id() == second->id; }));
    if (second->author != me) {
        // The selection can change before its sound is played, so the cue gets a wait of its own.
        EXPECT_TRUE(guitest::pump_until([&] { return played("/downvote.ogg"); }));
    }
    EXPECT_FALSE(played("/upvote.ogg"));
    // A row without a vote plays no vote sound.
    audio->clear();
    tree_key(WXK_DOWN, 0);
    ASSERT_TRUE(guitest::pump_until([&] { return focused_id() == third->id; }));
    // The third comment was not voted on by this test. If it already carries a vote from the
    // sample data, silence cannot be expected unless it is the user's own.
    if (third->likes == reddit::Vote::None || third->author == me) {
        EXPECT_FALSE(played("/upvote.ogg"));
        EXPECT_FALSE(played("/downvote.ogg"));
    }
}

TEST_F(PostGuiTest, AltRightOpensTheNextPostInPlaceAndKeepsTheHistory) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    // Without a following post Alt+Right has nowhere to go, so the test is skipped instead of
    // failing on the sample data.
    if (static_cast<std::size_t>(row) + 1 >= g.subrc.size()) GTEST_SKIP() << "the deep post is the last one";
    open_row(row);
    const std::string next_id = post_id(g.subrc[static_cast<std::size_t>(row) + 1]);
    ASSERT_TRUE(guitest::press(WXK_RIGHT, wxMOD_ALT));
    ASSERT_TRUE(guitest::pump_until([&] { return post_id(win->post) == next_id && win->postpanel; }));
    EXPECT_EQ(win->posthistory.size(), 2u) << "the post replaced stays on the history";
    ASSERT_TRUE(wait_comments());
    // The rows must belong to the new post; a tree still holding the replaced post's comments
    // would fail on link_id.
    for (auto r = tree()->GetFirstChild(tree()->GetRootItem()); r.IsOk(); r = tree()->GetNextSibling(r)) {
        if (auto* c = dynamic_cast<const reddit::Comment*>(item(r))) {
            EXPECT_EQ(c->link_id, "t3_" + next_id);
        }
    }
    // Escape goes back to the first post, then to the list.
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return post_id(win->post) == post_id(g.subrc[static_cast<std::size_t>(row)]) && win->postpanel; }));
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
}
