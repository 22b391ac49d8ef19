// The drafts screen on the main window over the fake Reddit: the drafts as
// the service lists them before "Back.", a draft opened in the post editor
// and deleted from there, loads that a newer load or leaving cancels, and
// "Back." to the home list.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/sizer.h>

#include "compose/post_editor.h"
#include "compose/submission.h"
#include "platform/widgets/accessible_list.h"
#include "tests/compose/gui/compose_fixture.h"

using namespace compose;

namespace {

class DraftsScreenTest : public ComposeGuiTest {
protected:
    void SetUp() override {
        ComposeGuiTest::SetUp();
        core::thread_pool.id1 = -1;
        win = make_window();
        home = new ScreenPanel(win);
        homelist = new platform::AccessibleList(home, "Home.", wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        homelist->Append("Drafts.");
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(homelist, 1, wxEXPAND);
        home->SetSizer(s);
        win->homepanel = home;
        win->homelist = homelist;
        win->showpanel(home);
        homelist->SetFocus();
        activate(win);
    }
    void TearDown() override {
        core::thread_pool.id1 = -1;
        CoreGuiTest::TearDown();
        guitest::pump();
        g.drafts.reset();
        g.reddit.reset();
        session.reset();
        platform::http::close_connections();
        server.reset();
    }
    static std::vector<std::string> rows(platform::AccessibleList* list) {
        std::vector<std::string> out;
        if (!list) return out;
        for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
        return out;
    }
    bool rows_are(std::size_t n) {
        return guitest::pump_until([&] { return win->drafts && win->drafts->GetItemCount() == static_cast<long>(n); },
                                   5000);
    }

    ScreenPanel* home = nullptr;
    platform::AccessibleList* homelist = nullptr;
};

TEST_F(DraftsScreenTest, ListsTheDraftsBeforeBackAndOpensOneAsADraft) {
    win->draftlist();
    ASSERT_TRUE(win->draftpanel);
    EXPECT_FALSE(home->IsShown());
    EXPECT_EQ(win->drafts->GetColumnTitle(), "Drafts.");
    ASSERT_TRUE(rows_are(3));
    EXPECT_EQ(rows(win->drafts), (std::vector<std::string>{"Which library for parsing dates?",
                                                           "Screen reader tips for new users", "Back."}));
    // The rows arrived before "Back.", which kept the focus.
    EXPECT_EQ(win->drafts->GetFocusedItem(), 2);

    // Enter on the second draft: the editor on its subreddit alone, in draft mode.
    std::vector<std::string> subs;
    std::string subject, body, button;
    drive_dialog<post_dlg>([&](post_dlg* d) {
        for (long i = 0; i < d->bmenu->GetItemCount(); ++i) subs.push_back(d->bmenu->GetItemText(i));
        subject = d->subject->GetValue().utf8_string();
        body = d->body->GetValue().utf8_string();
        button = d->draft_button->GetLabel().utf8_string();
        focus(d->draft_button);
        guitest::send_key_event(WXK_SPACE, 0, d->draft_button);
    });
    win->drafts->Focus(1);
    win->drafts->Select(1);
    win->edit_draft(1);

    EXPECT_EQ(subs, std::vector<std::string>{"accessibility"});
    EXPECT_EQ(subject, "Screen reader tips for new users");
    EXPECT_EQ(body, "Start with the basics: where the headings are, and how to move by them.");
    EXPECT_EQ(button, "Delete Draft.");
    // Deleted on the service, from the list and from the drafts behind it.
    EXPECT_EQ(server->fixture().count("DELETE", "/api/v1/draft"), 1u);
    auto left = server->world().postcompose_draft_list();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0][1], "Which library for parsing dates?");
    EXPECT_EQ(rows(win->drafts), (std::vector<std::string>{"Which library for parsing dates?", "Back."}));
    EXPECT_EQ(std::any_cast<std::vector<Draft>>(g.drafts).size(), 1u);
    ASSERT_FALSE(boxes->boxes().empty());
    EXPECT_EQ(boxes->boxes().back().message, "Draft Deleted.");

    // "Back." returns home with the home list focused.
    win->edit_draft(1);
    EXPECT_TRUE(home->IsShown());
    EXPECT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == homelist; }, 3000));
}

TEST_F(DraftsScreenTest, AFailedLoadLeavesBackAndTwoOpeningsListOnce) {
    server->fixture().route("GET", "/api/v1/drafts", fake_reddit::server_error());
    win->draftlist();
    guitest::pump_until([&] { return server->fixture().count("GET", "/api/v1/drafts") == 1; }, 5000);
    guitest::pump();
    EXPECT_EQ(rows(win->drafts), std::vector<std::string>{"Back."});
    EXPECT_TRUE(boxes->boxes().empty());

    // Two openings in a row: the first load's drafts are dropped.
    server->fixture().clear_routes();
    server.reset();
    server = std::make_unique<fake_reddit::Server>();
    reddit::Settings st;
    st.client_id = "cid";
    st.user_agent = "quelmo-test/1.0";
    st.www_base = st.oauth_base = server->base_url();
    session = reddit::Session::create(st, server->refresh_token());
    g.reddit = session;
    win->draftlist();
    win->draftlist();
    ASSERT_TRUE(rows_are(3));
    guitest::pump_until([&] { return server->fixture().count("GET", "/api/v1/drafts") == 2; }, 5000);
    for (int i = 0; i < 20; ++i) guitest::pump();
    EXPECT_EQ(win->drafts->GetItemCount(), 3);
    EXPECT_EQ(std::any_cast<std::vector<Draft>>(g.drafts).size(), 2u);

    // Leaving while the drafts arrive: nothing is added afterwards.
    win->draftlist();
    win->edit_draft(0);  // no draft yet: row 0 is "Back."
    EXPECT_TRUE(home->IsShown());
    EXPECT_FALSE(win->drafts);
    for (int i = 0; i < 20; ++i) guitest::pump();
    EXPECT_TRUE(std::any_cast<std::vector<Draft>>(g.drafts).empty());
}

}  // namespace
