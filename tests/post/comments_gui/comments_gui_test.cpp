// The comment actions of the post screen on a real window over the fake
// Reddit server: the refresh, "Load more" rows, the comment viewer, votes,
// reports, deletes and the post information menu, each checked by what the
// user heard and saw and by what reached the server.
#include "tests/post/gui/post_fixture.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <functional>

#include "browse/source.h"
#include "core/prompts.h"
#include "platform/widgets/popup_menu.h"
#include "post/comment_actions.h"
#include "reddit/session.h"
#include "text/tree_names_gui.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/fixture.h"
#include "tools/fake-reddit/server.h"

#ifdef QUELMO_COMPOSE
#include "compose/editors.h"
#endif

namespace {

using fake_reddit::Request;

class CommentsGuiTest : public PostGuiTest {
protected:
    void SetUp() override {
        PostGuiTest::SetUp();
        auto p = std::make_unique<core::RecordingPrompts>();
        prompts = p.get();
        core::install_prompts(std::move(p));
        clipboard = &platform::install_recording_clipboard();
        shell = &platform::install_recording_shell();
    }
    void TearDown() override {
        platform::set_menu_chooser({});
        core::install_prompts(nullptr);
        PostGuiTest::TearDown();
    }

    // Opens the deep post of the front page with its comments.
    std::string open_deep_post() {
        const long row = open_front_page_and_find_deep_post();
        EXPECT_GE(row, 0) << "the fake server has no post with a deep comment tree";
        if (row < 0) return {};
        open_row(row);
        auto p = reddit::as<reddit::Submission>(win->post);
        return p ? p->id : std::string();
    }

    std::shared_ptr<const reddit::Comment> comment_at(const wxDataViewItem& row) const {
        auto data = tree()->GetItemData(row);
        if (!data) return nullptr;
        return reddit::as<reddit::Comment>(core::ThingPtr(data, text::TreeA11y::row_item(data)));
    }

    // The first top-level comment row.
    wxDataViewItem first_comment_row() const {
        for (auto r = tree()->GetFirstChild(tree()->GetRootItem()); r.IsOk(); r = tree()->GetNextSibling(r))
            if (comment_at(r)) return r;
        return {};
    }

    void select(const wxDataViewItem& row) {
        tree()->SetFocus();
        tree()->FocusItem(row);
        guitest::pump();
    }

    std::vector<Request> requests_to(const std::string& method, const std::string& path_start) const {
        std::vector<Request> out;
        for (const auto& r : server->fixture().requests())
            if (r.method == method && r.path.rfind(path_start, 0) == 0) out.push_back(r);
        return out;
    }

    // Any title when `title` is empty (failure boxes name the failure's kind).
    bool box_shown(const std::string& message, const std::string& title) const {
        for (const auto& b : boxes->boxes())
            if (b.message.rfind(message, 0) == 0 && (title.empty() || b.title == title)) return true;
        return false;
    }

    bool spoke(const std::string& text) const {
        for (const auto& t : speech->texts())
            if (t == text) return true;
        return false;
    }

    bool played(const std::string& name) const {
        for (const auto& f : audio->files())
            if (f.size() >= name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0) return true;
        return false;
    }

    // The rows shown, in the order they are shown.
    std::vector<wxDataViewItem> visible_rows() const {
        std::vector<wxDataViewItem> out;
        std::function<void(const wxDataViewItem&)> walk = [&](const wxDataViewItem& parent) {
            for (auto r = tree()->GetFirstChild(parent); r.IsOk(); r = tree()->GetNextSibling(r)) {
                out.push_back(r);
                if (tree()->IsExpanded(r)) walk(r);
            }
        };
        walk(tree()->GetRootItem());
        return out;
    }

    core::RecordingPrompts* prompts = nullptr;
    platform::RecordingClipboard* clipboard = nullptr;
    platform::RecordingShell* shell = nullptr;
};

// F5: the eight rows of the fresh post, the body again, the tree loaded
// anew in the post's own comment order with its first row selected, and the
// keyboard focus on the body.
TEST_F(CommentsGuiTest, RefreshReloadsTheScreenInThePostsCommentOrder) {
    g.comment_sort = "new";
    const std::string id = open_deep_post();
    ASSERT_FALSE(id.empty());
    // Something to lose: an opened row and another selection.
    const auto first = first_comment_row();
    ASSERT_TRUE(first.IsOk());
    win->expand_everything(first);
    select(tree()->GetNextSibling(first));
    const std::size_t loads_before = requests_to("GET", "/comments/" + id).size();

    ASSERT_TRUE(guitest::press(WXK_F5));
    ASSERT_TRUE(guitest::pump_until([&] {
        return win->postinfo->GetItemCount() == 8 && requests_to("GET", "/comments/" + id).size() > loads_before &&
               tree()->GetChildrenCount(tree()->GetRootItem()) > 0;
    })) << "the refresh never finished";

    auto fresh = reddit::as<reddit::Submission>(win->post);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(info_rows(), post::refreshed_info_rows(*fresh));
    EXPECT_EQ(win->postinfo->GetFocusedItem(), 0);
    const auto loads = requests_to("GET", "/comments/" + id);
    EXPECT_EQ(loads.back().param("sort"), "new") << "the reload keeps the post's comment order";
    EXPECT_EQ(focused_row(), tree()->GetFirstChild(tree()->GetRootItem()));
    EXPECT_FALSE(tree()->IsExpanded(tree()->GetFirstChild(tree()->GetRootItem())));
    EXPECT_EQ(wxWindow::FindFocus(), win->tt1);
    EXPECT_TRUE(win->closebutton->IsEnabled());
    EXPECT_FALSE(win->tt1->GetValue().IsEmpty());
}

// A refresh refused while the first comment load is still on its way had
// withdrawn that load: the comments are loaded again, not left out.
TEST_F(CommentsGuiTest, RefreshFailingDuringTheFirstLoadStillShowsTheComments) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    auto& world = server->world();
    server->fixture().route("GET", "/comments/{id}", [&world](const Request& r) {
        auto page = world.comments_page(r.path_params.at("id"), "", 200, 0, r.param("sort"));
        fake_reddit::Response res = page ? fake_reddit::json(*page) : fake_reddit::not_found();
        res.delay = std::chrono::milliseconds(1500);
        return res;
    });
    server->fixture().route("GET", "/api/info", fake_reddit::server_error(500));
    win->creddit->SetFocus();
    win->creddit->Focus(row);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel && win->postpanel->IsShown(); }));
    ASSERT_EQ(tree()->GetChildrenCount(tree()->GetRootItem()), 0u) << "the first load is still on its way";

    ASSERT_TRUE(guitest::press(WXK_F5));
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown("I could not refresh the post.", "Uh oh!"); }));
    EXPECT_TRUE(wait_comments(10000)) << "the comments never came";
    EXPECT_EQ(info_rows().size(), post::info_rows(*reddit::as<reddit::Submission>(win->post)).size())
        << "the information list stays as it was";
}

// Enter on a "Load more" row puts the comments it stood for in its place
// under the same parent, says how many came, and moves to the row above.
TEST_F(CommentsGuiTest, LoadMoreRowIsReplacedByItsComments) {
    ASSERT_FALSE(open_deep_post().empty());
    for (auto r = tree()->GetFirstChild(tree()->GetRootItem()); r.IsOk(); r = tree()->GetNextSibling(r))
        win->expand_everything(r);
    guitest::pump();
    // The first placeholder that holds comments back, at any level.
    wxDataViewItem more_row;
    std::shared_ptr<const reddit::MoreComments> holder;
    bool with_ids = true;  // first a placeholder with ids, else a "continue this thread" link
    std::function<void(const wxDataViewItem&)> find = [&](const wxDataViewItem& parent) {
        for (auto r = tree()->GetFirstChild(parent); r.IsOk() && !more_row.IsOk(); r = tree()->GetNextSibling(r)) {
            const reddit::Thing* t = item(r);
            if (t && t->kind == reddit::Kind::More &&
                static_cast<const reddit::MoreComments*>(t)->children.empty() != with_ids) {
                more_row = r;
                holder = reddit::as<reddit::MoreComments>(core::ThingPtr(tree()->GetItemData(r), t));
                return;
            }
            find(r);
        }
    };
    find(tree()->GetRootItem());
    if (!more_row.IsOk()) {
        with_ids = false;
        find(tree()->GetRootItem());
    }
    ASSERT_TRUE(more_row.IsOk()) << "no \"Load more\" row in the deep post";
    select(more_row);  // shows it: its parents open
    const auto parent = tree()->GetItemParent(more_row);
    const std::size_t children_before = tree()->GetChildrenCount(parent);
    const auto shown = visible_rows();
    const auto at = std::find(shown.begin(), shown.end(), more_row);
    ASSERT_NE(at, shown.begin());
    const wxDataViewItem above = *(at - 1);

    select(more_row);
    speech->clear();
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); })) << "nothing was said";

    const std::string said = speech->texts().front();
    ASSERT_GE(said.size(), std::string(post::kRetrieved).size());
    EXPECT_EQ(said.substr(said.size() - std::string(post::kRetrieved).size()), post::kRetrieved) << said;
    const std::size_t fetched = std::stoul(said);
    EXPECT_GT(fetched, 0u);
    if (with_ids) {
        EXPECT_EQ(requests_to("POST", "/api/morechildren").size(), 1u);
    }
    EXPECT_EQ(focused_row(), above);
    // The new rows stand at the placeholder's own depth, after the rows that were there.
    const std::size_t children_after = tree()->GetChildrenCount(parent);
    EXPECT_GE(children_after, children_before);
    EXPECT_LE(children_after - (children_before - 1), fetched);
    std::size_t i = 0;
    for (auto r = tree()->GetFirstChild(parent); r.IsOk(); r = tree()->GetNextSibling(r), ++i) {
        EXPECT_NE(item(r), holder.get()) << "the placeholder's row is gone";
        if (i + 1 < children_before) continue;
        if (auto c = comment_at(r); c && with_ids) {
            EXPECT_EQ(c->depth, holder->depth);
        }
    }
}

// Enter on a comment opens the viewer: its information, its text, "Save.",
// its own keys only; saving is sent and relabels; Escape goes back to the
// tree with the post again.
TEST_F(CommentsGuiTest, CommentViewerShowsSavesAndCloses) {
    ASSERT_FALSE(open_deep_post().empty());
    auto shown_post = win->post;
    const auto row = first_comment_row();
    auto c = comment_at(row);
    ASSERT_TRUE(c);
    select(row);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return win->tpanel && win->tpanel->IsShown(); }));

    EXPECT_FALSE(win->postpanel->IsShown());
    std::vector<std::string> rows;
    for (long i = 0; i < win->commentinfo->GetItemCount(); ++i) rows.push_back(win->commentinfo->GetItemText(i));
    EXPECT_EQ(rows, post::comment_info_rows(*c));
    EXPECT_EQ(win->commentinfo->GetFocusedItem(), 0);
    EXPECT_NE(win->t1, win->tt1);
    EXPECT_EQ(wxWindow::FindFocus(), win->t1);
    EXPECT_NE(win->t1->GetValue().utf8_string().find("Upvotes: " + std::to_string(c->ups)), std::string::npos);
    EXPECT_EQ(win->post.get(), c.get());
    EXPECT_EQ(win->cpost.get(), c.get());
    ASSERT_TRUE(win->savedbutton);
    EXPECT_EQ(win->savedbutton->GetLabel(), "Save.");

    // The post screen's keys are not there.
    const std::size_t infos = requests_to("GET", "/api/info").size();
    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    ASSERT_TRUE(guitest::press(WXK_F5));
    run_jobs();
    guitest::pump();
    EXPECT_TRUE(requests_to("POST", "/api/vote").empty());
    EXPECT_EQ(requests_to("GET", "/api/info").size(), infos) << "no refresh";

    wxCommandEvent click(wxEVT_BUTTON, win->savedbutton->GetId());
    click.SetEventObject(win->savedbutton);
    win->savedbutton->ProcessWindowEvent(click);
    ASSERT_EQ(requests_to("POST", "/api/save").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/save").back().param("id"), c->name);
    EXPECT_EQ(win->savedbutton->GetLabel(), "Unsave.");

    // A refused unsave keeps the label and says so.
    server->fixture().route("POST", "/api/unsave", fake_reddit::server_error(500));
    win->savedbutton->ProcessWindowEvent(click);
    EXPECT_TRUE(box_shown(post::kUnsaveFailed, "")) << "boxes: " << boxes->boxes().size();
    EXPECT_EQ(win->savedbutton->GetLabel(), "Unsave.");

    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel->IsShown(); }));
    EXPECT_FALSE(win->tpanel);
    EXPECT_EQ(wxWindow::FindFocus(), tree());
    EXPECT_EQ(focused_row(), row);
    EXPECT_EQ(win->post.get(), shown_post.get());
    EXPECT_EQ(win->t1, win->tt1);
    // The row remembers the save: opened again, the viewer offers "Unsave.".
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return win->tpanel && win->tpanel->IsShown(); }));
    EXPECT_EQ(win->savedbutton->GetLabel(), "Unsave.");
}

// Ctrl+Up votes at once for the ear and queues the request; a second press
// is refused; Ctrl+Backspace clears at once and reads the comment again;
// Ctrl+Down comes back with the comment as the service now has it.
TEST_F(CommentsGuiTest, VotesOnTheSelectedComment) {
    ASSERT_FALSE(open_deep_post().empty());
    const auto row = first_comment_row();
    auto c = comment_at(row);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->likes, reddit::Vote::None);
    select(row);

    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    EXPECT_EQ(comment_at(row)->likes, reddit::Vote::Up) << "the state follows before the service answers";
    EXPECT_TRUE(played("upvote.ogg"));
    EXPECT_TRUE(requests_to("POST", "/api/vote").empty()) << "the vote waits for the scheduler";
    run_jobs();
    ASSERT_EQ(requests_to("POST", "/api/vote").size(), 1u);
    EXPECT_EQ(requests_to("POST", "/api/vote").back().param("dir"), "1");
    EXPECT_EQ(requests_to("POST", "/api/vote").back().param("id"), c->name);

    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    EXPECT_TRUE(box_shown("You already upvoted this comment.", "Uh oh!"));
    run_jobs();
    EXPECT_EQ(requests_to("POST", "/api/vote").size(), 1u) << "a refused vote sends nothing";

    ASSERT_TRUE(guitest::press(WXK_BACK, wxMOD_CONTROL));
    ASSERT_EQ(requests_to("POST", "/api/vote").size(), 2u) << "clearing is sent at once";
    EXPECT_EQ(requests_to("POST", "/api/vote").back().param("dir"), "0");
    EXPECT_TRUE(played("clearvote.ogg"));
    EXPECT_EQ(comment_at(row)->likes, reddit::Vote::None) << "read again from the service";
    EXPECT_EQ(comment_at(row)->replies.size(), c->replies.size());

    ASSERT_TRUE(guitest::press(WXK_DOWN, wxMOD_CONTROL));
    EXPECT_TRUE(played("downvote.ogg"));
    EXPECT_EQ(comment_at(row)->likes, reddit::Vote::Down);
    const reddit::Thing* voted = item(row);
    run_jobs();
    ASSERT_TRUE(guitest::pump_until([&] { return item(row) != voted; })) << "the comment was never read again";
    EXPECT_EQ(requests_to("POST", "/api/vote").back().param("dir"), "-1");
    EXPECT_EQ(comment_at(row)->likes, reddit::Vote::Down) << "the fresh copy carries the vote";
    EXPECT_EQ(boxes->boxes().size(), 1u) << "only the refusal";
}

// The body has the focus: the vote is on the post and never refused.
TEST_F(CommentsGuiTest, VotesOnThePostFromItsBody) {
    ASSERT_FALSE(open_deep_post().empty());
    auto p = reddit::as<reddit::Submission>(win->post);
    win->tt1->SetFocus();
    guitest::pump_until([&] { return wxWindow::FindFocus() == win->tt1; }, 2000);
    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    run_jobs();
    const auto votes = requests_to("POST", "/api/vote");
    ASSERT_EQ(votes.size(), 2u);
    EXPECT_EQ(votes.back().param("id"), p->name);
    EXPECT_TRUE(boxes->boxes().empty());
}

// A queued vote the service refuses is reported, and the comment takes
// back the state it had.
TEST_F(CommentsGuiTest, RefusedQueuedVoteIsReportedAndUndone) {
    ASSERT_FALSE(open_deep_post().empty());
    server->fixture().route("POST", "/api/vote", fake_reddit::json(400, R"({"message": "Bad Request", "error": 400})"));
    const auto row = first_comment_row();
    select(row);
    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    EXPECT_EQ(comment_at(row)->likes, reddit::Vote::Up);
    run_jobs();
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown("I couldn't upvote the comment!", ""); }))
        << "the refusal was never reported";
    EXPECT_EQ(comment_at(row)->likes, reddit::Vote::None);
    // So the next press is not refused as a repeat.
    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    EXPECT_FALSE(box_shown("You already upvoted this comment.", "Uh oh!"));
    run_jobs();
    guitest::pump();
}

// Ctrl+T asks for a reason and reports with it; no reason, no report.
// Delete asks first, then the row reads "Deleted." and keeps its comment.
TEST_F(CommentsGuiTest, ReportAndDelete) {
    g.comment_sort = "new";
    const long list_row = open_front_page_and_find_deep_post();
    ASSERT_GE(list_row, 0);
    auto target = reddit::as<reddit::Submission>(g.subrc[static_cast<std::size_t>(list_row)]);
    auto mine = session->reply(target->name, "Words of my own.");
    open_row(list_row);

    const auto row = first_comment_row();
    auto c = comment_at(row);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->id, mine->id) << "the newest comment comes first";
    select(row);

    prompts->answer_text("");
    ASSERT_TRUE(guitest::press('T', wxMOD_CONTROL));
    EXPECT_TRUE(requests_to("POST", "/api/report").empty());
    prompts->answer_text("It breaks the rules.");
    ASSERT_TRUE(guitest::press('T', wxMOD_CONTROL));
    ASSERT_EQ(prompts->asked().size(), 2u);
    EXPECT_EQ(prompts->asked().back().parent, "What is your reason for reporting?");
    EXPECT_TRUE(prompts->asked().back().new_lines);
    const auto reports = server->world().reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(c->name, std::string("It breaks the rules.")));
    EXPECT_TRUE(box_shown("Report sent!", "Okay!"));

    boxes->answer(core::DialogResult::No);
    ASSERT_TRUE(guitest::press(WXK_DELETE));
    EXPECT_TRUE(requests_to("POST", "/api/del").empty());
    boxes->answer(core::DialogResult::Yes);
    ASSERT_TRUE(guitest::press(WXK_DELETE));
    ASSERT_EQ(requests_to("POST", "/api/del").size(), 1u);
    EXPECT_TRUE(box_shown("Comment deleted.", "Okay!"));
    EXPECT_EQ(tree()->GetItemText(row), "Deleted.");
    EXPECT_EQ(comment_at(row)->id, c->id) << "the row keeps its comment";
    EXPECT_NE(tree()->GetItemText(tree()->GetNextSibling(row)), "Deleted.");

    // Someone else's comment: the service refuses, the row keeps its line.
    const auto other = tree()->GetNextSibling(row);
    ASSERT_TRUE(comment_at(other));
    const std::string line = tree()->GetItemText(other);
    select(other);
    boxes->answer(core::DialogResult::Yes);
    ASSERT_TRUE(guitest::press(WXK_DELETE));
    EXPECT_TRUE(box_shown("Comment could not be deleted.", ""));
    EXPECT_EQ(tree()->GetItemText(other), line);
}

// The information menu: "Copy post link." copies the post's address;
// "View author submissions." leaves the post for the author's list, and
// the closed post is off the history.
TEST_F(CommentsGuiTest, PostInformationMenu) {
    ASSERT_FALSE(open_deep_post().empty());
    auto p = reddit::as<reddit::Submission>(win->post);
    std::vector<std::string> offered;
    std::string pick = "Copy post link.";
    platform::set_menu_chooser([&](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
        offered.clear();
        int id = platform::kMenuNone;
        for (const auto& e : entries) {
            offered.push_back(e.label);
            if (e.label == pick) id = e.id;
        }
        return id;
    });
    win->postinfo->SetFocus();
    guitest::pump_until([&] { return wxWindow::FindFocus() == win->postinfo; }, 2000);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    guitest::pump();
    EXPECT_EQ(offered, (std::vector<std::string>{"Copy.", "View Author Profile.", "Message author.",
                                                 "View author submissions.", "View subreddit.", "Copy post link.",
                                                 "Launch in browser."}));
    EXPECT_EQ(clipboard->last_text(), "https://" + post::web_host() + p->permalink);

    pick = "Copy.";
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    guitest::pump();
    EXPECT_EQ(clipboard->last_text(), win->postinfo->GetItemText(0));

    pick = "View author submissions.";
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(wait_loaded()) << "the author's list never loaded";
    EXPECT_FALSE(win->postpanel);
    EXPECT_TRUE(win->posthistory.empty());
    EXPECT_EQ(win->backto, 6);
    auto src = browse::current_source();
    ASSERT_TRUE(src);
    EXPECT_EQ(src->display_name(), "Posts by " + p->author);
}

#ifdef QUELMO_COMPOSE
// Ctrl+R on a comment whose replies were never opened: the service takes the
// reply, the row gets its own replies first and the new one last, and
// opening it later shows each of them once. Ctrl+N puts a new comment after
// every top-level row. A cancelled editor changes nothing.
TEST_F(CommentsGuiTest, ReplyAndNewComment) {
    ASSERT_FALSE(open_deep_post().empty());
    wxDataViewItem row;
    for (auto r = tree()->GetFirstChild(tree()->GetRootItem()); r.IsOk(); r = tree()->GetNextSibling(r)) {
        auto c = comment_at(r);
        if (c && !c->replies.empty() && tree()->GetChildrenCount(r) == 0) {
            row = r;
            break;
        }
    }
    ASSERT_TRUE(row.IsOk()) << "no comment with replies that were never opened";
    auto c = comment_at(row);
    select(row);

    // The editor answers as the user would: cancelled, then posted.
    std::string prompt, original;
    std::string typed;
    compose::set_comment_hook([&](const std::string& p, const std::string& o, compose::SendComment send,
                                  const std::string&) -> reddit::ThingPtr {
        prompt = p;
        original = o;
        if (typed.empty()) return nullptr;
        return send(typed);
    });
    struct Unhook {
        ~Unhook() { compose::set_comment_hook({}); }
    } unhook;
    ASSERT_TRUE(guitest::press('R', wxMOD_CONTROL));
    guitest::pump();
    EXPECT_EQ(tree()->GetChildrenCount(row), 0u);
    EXPECT_TRUE(boxes->boxes().empty());

    typed = "A reply of mine.";
    ASSERT_TRUE(guitest::press('R', wxMOD_CONTROL));
    guitest::pump();
    EXPECT_EQ(prompt, "What is your reply?");
    EXPECT_EQ(original, c->body);
    const auto sent = requests_to("POST", "/api/comment");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("thing_id"), c->name);
    EXPECT_EQ(sent[0].param("text"), "A reply of mine.");
    EXPECT_TRUE(box_shown("Reply posted!", "Great!"));
    EXPECT_EQ(focused_row(), row) << "the selection stays";
    EXPECT_FALSE(tree()->IsExpanded(row));
    ASSERT_EQ(tree()->GetChildrenCount(row), c->replies.size() + 1);
    auto last = comment_at(tree()->GetLastChild(row));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->body, "A reply of mine.");
    tree()->Expand(row);
    guitest::pump();
    EXPECT_EQ(tree()->GetChildrenCount(row), c->replies.size() + 1) << "opening it adds nothing twice";

    const std::size_t top = tree()->GetChildrenCount(tree()->GetRootItem());
    typed = "A comment of mine.";
    ASSERT_TRUE(guitest::press('N', wxMOD_CONTROL));
    guitest::pump();
    ASSERT_EQ(tree()->GetChildrenCount(tree()->GetRootItem()), top + 1);
    auto added = comment_at(tree()->GetLastChild(tree()->GetRootItem()));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->body, "A comment of mine.");
    EXPECT_EQ(requests_to("POST", "/api/comment").back().param("thing_id"),
              reddit::as<reddit::Submission>(win->post)->name);
    EXPECT_TRUE(box_shown("Comment posted!", "Great!"));
    EXPECT_EQ(prompt, "What is your comment?");
    EXPECT_EQ(original, win->tt1->GetValue().utf8_string());
}
#endif

}  // namespace
