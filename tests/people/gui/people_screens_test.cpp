// The people screens on real windows against the fake Reddit server: the
// lookups, the profile and its toggles, the friends list and the history,
// each opened over a home screen and left back to the screen it came from.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/prompts.h"
#include "people/people_screens.h"
#include "platform/http.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

namespace {

// Holds a route's answer until the test lets it go.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // Atomic because the test thread polls it without taking the mutex while the handler sets it.
    std::atomic<bool> entered{false};
    // Runs in the route's handler. It sets entered before blocking, so the test can tell that the
    // request has arrived. The limit of 20 seconds keeps a gate that isn't released from blocking
    // its handler forever.
    void wait() {
        entered = true;
        std::unique_lock<std::mutex> l(m);
        // The predicate lets a call that comes after release() return at once, and sends a
        // spurious wake-up back to waiting.
        cv.wait_for(l, std::chrono::seconds(20), [&] { return open; });
    }
    void release() {
        {
            // The flag changes under the mutex so that a waiter can't test it, find it false and
            // then miss the notification.
            std::lock_guard<std::mutex> l(m);
            open = true;
        }
        cv.notify_all();
    }
};

class PeopleGuiTest : public CoreGuiTest {
protected:
    // Builds the server first, since the session needs its address and refresh token, then the
    // prompts, and last the window with its home screen.
    void SetUp() override {
        CoreGuiTest::SetUp();
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // Both addresses point at the fake server, so the session's ordinary and its authorised
        // requests stay on it.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        g.reddit = session;
        g.sml = false;
        g.mode = true;
        // The globals outlive a single test, so whatever an earlier one left in the history or the
        // thread pool is wiped here.
        g.viewed.clear();
        core::thread_pool.id1 = -1;
        auto p = std::make_unique<core::RecordingPrompts>();
        // The plain pointer is taken before ownership moves to install_prompts, because p is empty
        // afterwards. Tests use it to queue answers.
        prompts = p.get();
        core::install_prompts(std::move(p));

        win = make_window();
        home = new ScreenPanel(win);
        home->help = "home";
        homelist = new platform::AccessibleList(home, "Home.", wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        homelist->Append("Subreddits.");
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
        // The order of this teardown matters. Gates open first so that no handler stays blocked,
        // pending window events are pumped next, and the server goes last, after the session and
        // the client connections that talk to it.
        for (auto& gate : gates) gate->release();
        core::thread_pool.id1 = -1;
        core::install_prompts(nullptr);
        CoreGuiTest::TearDown();
        guitest::pump();
        g.subs.reset();
        g.subr.reset();
        g.reddit.reset();
        session.reset();
        platform::http::close_connections();
        server.reset();
    }

    // Routes an address through a gate, answering as the server would.
    Gate& hold(const std::string& path) {
        // Each gate sits in its own allocation, so the reference returned, and the one the handler
        // captures, stay valid when the vector grows.
        gates.push_back(std::make_unique<Gate>());
        Gate& gate = *gates.back();
        auto& w = server->world();
        server->fixture().route("GET", path, [&gate, &w](const fake_reddit::Request& r) {
            gate.wait();
            fake_reddit::ListingQuery q;
            // The path picks the kind of answer: "/users/popular" gets redditors, while any other
            // path gets the popular subreddits. The query is a default one; the request's own
            // parameters are ignored.
            if (r.path.find("/users/") == 0) return fake_reddit::json(w.people_users_popular(q));
            return fake_reddit::json(w.people_subreddits("popular", q));
        });
        return gate;
    }

    // A null list gives no rows, so a wait can poll a list that hasn't been created yet.
    static std::vector<std::string> rows(platform::AccessibleList* list) {
        std::vector<std::string> out;
        if (!list) return out;
        for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
        return out;
    }
    bool shown(wxWindow* w) const { return w && win->shown_panel.get() == w && w->IsShown(); }
    // Looks the button up by its current label on each call. Tests ask again after a press,
    // because a toggle changes the label, and get nullptr when there is no profile or no such
    // button.
    wxButton* button(const std::string& label) const {
        if (!win->userpanel) return nullptr;
        for (wxWindow* c : win->userpanel->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel() == label) return b;
        return nullptr;
    }
    std::string profile_text() const {
        if (!win->userpanel) return {};
        // The first text control among the panel's children is taken as the profile text, so one
        // placed before it would be read instead.
        for (wxWindow* c : win->userpanel->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(c)) return t->GetValue().ToStdString();
        return {};
    }
    // Handles the click synchronously, so its effects can be checked on the next line. A null
    // button fails the test but returns from this helper alone; the test body carries on.
    void press(wxButton* b) {
        ASSERT_NE(b, nullptr);
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<std::string> box_messages() const {
        std::vector<std::string> out;
        for (const auto& b : boxes->boxes()) out.push_back(b.message);
        return out;
    }
    // Lets a worker that is still running finish and deliver what it would.
    void settle() { guitest::pump_until([] { return false; }, 600); }

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    // Not owned; it is of no use once TearDown has installed other prompts.
    core::RecordingPrompts* prompts = nullptr;
    ScreenPanel* home = nullptr;
    platform::AccessibleList* homelist = nullptr;
    // Members are destroyed in reverse order, which would take the gates before the server. It is
    // the explicit server.reset() in TearDown that keeps them alive long enough.
    std::vector<std::unique_ptr<Gate>> gates;  // outlive the server's handlers
};

}  // namespace

TEST_F(PeopleGuiTest, NamedSubredditIsListedAndBackReturnsToTheLookupScreen) {
    win->subreddit_list();
    ASSERT_TRUE(shown(win->panel));
    EXPECT_EQ(rows(win->rlist).size(), 10u);
    EXPECT_EQ(rows(win->rlist)[8], "a specific subreddit.");

    prompts->answer_text("python");
    // The answer is queued beforehand because the lookup asks for the name while it runs. Row 8 is
    // "a specific subreddit.", and the wait is for two rows: the name found and "Back."
    win->run_rlist(8);
    ASSERT_TRUE(guitest::pump_until([&] { return rows(win->subreddits).size() == 2; }));
    EXPECT_EQ(rows(win->subreddits), (std::vector<std::string>{"python", "Back."}));
    EXPECT_EQ(win->subreddits->GetFocusedItem(), 0);
    EXPECT_FALSE(win->panel->IsShown());

    win->force_home();  // Escape on the result list is its "Back."
    EXPECT_TRUE(shown(win->panel));
    EXPECT_EQ(win->subpanel, nullptr);

    // An unknown name is reported and nothing opens.
    prompts->answer_text("no_such_place");
    win->run_rlist(8);
    EXPECT_TRUE(shown(win->panel));
    ASSERT_FALSE(boxes->boxes().empty());
    EXPECT_NE(boxes->boxes().back().message.find("I couldn't find a subreddit by that name."), std::string::npos);

    // Cancelling the search starts nothing.
    const auto before = server->fixture().request_count();
    // No answer has been queued for this prompt, which is how the cancelling is played. The
    // unchanged request count shows that the server wasn't asked.
    win->run_rlist(4);
    EXPECT_EQ(server->fixture().request_count(), before);
    EXPECT_TRUE(shown(win->panel));

    // Row 9 is the last of the ten, the way back.
    win->run_rlist(9);
    EXPECT_TRUE(shown(home));
    EXPECT_EQ(win->panel, nullptr);
}

TEST_F(PeopleGuiTest, SubscriptionsListTheFrontPageFirstAndGoHome) {
    win->list_subscriptions();
    ASSERT_TRUE(shown(win->subpanel));
    std::vector<std::string> r = rows(win->subreddits);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r.front(), "Front Page.");
    EXPECT_EQ(r[1], "accessibility");
    EXPECT_EQ(r.back(), "Back.");
    // Row 7 of eight is "Back.", after the front page and six subscriptions.
    win->view_subreddit(7);
    EXPECT_TRUE(shown(home));
}

TEST_F(PeopleGuiTest, LateLookupRowsReachNoOtherList) {
    // The gate has to be in place before the lookup starts, or the request could be answered at
    // once.
    Gate& gate = hold("/subreddits/popular");
    win->subreddit_list();
    win->run_rlist(1);  // "Popular": its worker waits at the server
    // Leaving before the request has reached the server would test a different case, so the test
    // waits for the handler to report in.
    ASSERT_TRUE(guitest::pump_until([&] { return gate.entered.load(); }));
    win->force_home();                // back to the lookup screen before any row came
    EXPECT_TRUE(shown(win->panel));
    win->run_rlist(9);                // and home
    win->list_subscriptions();        // another subreddit list takes the screen
    // Taken while the late answer is still held, to compare with the rows after it has been
    // delivered.
    const std::vector<std::string> subs = rows(win->subreddits);
    gate.release();
    settle();
    EXPECT_EQ(rows(win->subreddits), subs);
    // g.subs is a std::any. Casting its address gives a null pointer, not an exception, when it
    // holds another type or nothing.
    auto* held = std::any_cast<people::SubListPtr>(&g.subs);
    ASSERT_TRUE(held && *held);
    // The data behind the list must be untouched as well. "Back." is the one row without an item,
    // so eight rows mean seven items, with the front page among them.
    EXPECT_EQ((*held)->items.size() + 1, subs.size());
}

TEST_F(PeopleGuiTest, RedditorLookupOpensTheProfileWhoseTogglesWorkAndCloseReturns) {
    win->redditors_list();
    ASSERT_TRUE(shown(win->panel));
    EXPECT_EQ(rows(win->rlist),
              (std::vector<std::string>{"Popular", "Search", "A specific Redditor.", "Back."}));
    prompts->answer_text("friendly_fern");
    win->run_rlist2(2);
    ASSERT_TRUE(guitest::pump_until([&] { return rows(win->rlist).size() == 2; }));
    EXPECT_EQ(rows(win->rlist), (std::vector<std::string>{"friendly_fern", "Back."}));
    // Remembered to show later that closing the profile brings back this very list and not a
    // rebuilt one.
    platform::AccessibleList* list = win->rlist;

    win->view_user2(0);
    ASSERT_TRUE(shown(win->userpanel));
    EXPECT_NE(profile_text().find("Name: friendly_fern."), std::string::npos);
    EXPECT_NE(profile_text().find("Is your friend: yes."), std::string::npos);
    ASSERT_NE(button("Unfriend."), nullptr);
    ASSERT_NE(button("Trust."), nullptr);
    ASSERT_NE(button("Block."), nullptr);

    press(button("Unfriend."));
    ASSERT_NE(button("Friend."), nullptr);
    press(button("Friend."));
    ASSERT_NE(button("Unfriend."), nullptr);
    EXPECT_EQ(box_messages(), (std::vector<std::string>{"User removed from friends list.",
                                                        "User added to your friends list."}));
    // The messages alone don't prove that the service was told, so the server's own count is
    // checked: one removal and one addition.
    EXPECT_EQ(server->fixture().count("DELETE", "/api/v1/me/friends/friendly_fern"), 1u);
    EXPECT_EQ(server->fixture().count("PUT", "/api/v1/me/friends/friendly_fern"), 1u);

    press(button("Trust."));
    press(button("Untrust."));
    ASSERT_NE(button("Trust."), nullptr);
    EXPECT_EQ(boxes->boxes().size(), 2u);  // trust says nothing

    win->end_user();
    EXPECT_EQ(win->userpanel, nullptr);
    EXPECT_TRUE(shown(win->panel));
    EXPECT_EQ(win->rlist, list);
    EXPECT_EQ(rows(win->rlist), (std::vector<std::string>{"friendly_fern", "Back."}));

    win->view_user2(std::nullopt);  // Escape: a fresh lookup screen
    EXPECT_TRUE(shown(win->panel));
    EXPECT_EQ(rows(win->rlist).front(), "Popular");
}

TEST_F(PeopleGuiTest, AFailedToggleIsReportedAndKeepsItsLabel) {
    // Replaces the server's own answer for whichever name is in the path, so that adding a friend
    // fails.
    server->fixture().route("PUT", "/api/v1/me/friends/{user}",
                            [](const fake_reddit::Request&) { return fake_reddit::server_error(500); });
    win->hide_home();
    win->view_user("maple_keys", 2);
    ASSERT_TRUE(shown(win->userpanel));
    press(button("Friend."));
    // The label changes on success alone; had it turned to "Unfriend." here, the next press would
    // try to remove a friend who was never added.
    EXPECT_NE(button("Friend."), nullptr);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_NE(boxes->boxes()[0].message.find("I could not add the user to your friends list."), std::string::npos);
    // Nothing waits under this profile: closing it finds the home screen.
    win->end_user();
    EXPECT_TRUE(shown(home));
}

TEST_F(PeopleGuiTest, ProfileOfThePostScreenReturnsHomeWhenNothingWaits) {
    win->hide_home();
    win->view_user("nobody_at_all", 4);
    ASSERT_TRUE(shown(win->userpanel));
    // An unknown name still opens the profile screen, with the failure told in its text, and
    // closing it works as usual.
    EXPECT_NE(profile_text().find("Unable to retrieve profile."), std::string::npos);
    win->end_user();
    EXPECT_TRUE(shown(home));
}

TEST_F(PeopleGuiTest, LateRedditorRowsReachNoOtherList) {
    Gate& gate = hold("/users/popular");
    win->redditors_list();
    win->run_rlist2(0);
    ASSERT_TRUE(guitest::pump_until([&] { return gate.entered.load(); }));
    win->view_user2(std::nullopt);  // back before the rows came: a new lookup screen
    prompts->answer_text("maple_keys");
    // The second lookup finishes while the first is still held, so the older answer is certain to
    // arrive last, when it could do damage.
    win->run_rlist2(2);
    ASSERT_TRUE(guitest::pump_until([&] { return rows(win->rlist).size() == 2; }));
    gate.release();
    settle();
    EXPECT_EQ(rows(win->rlist), (std::vector<std::string>{"maple_keys", "Back."}));
    // Rows are matched to people by index. Late entries added to choices would make a row open the
    // wrong profile even if the list looked right.
    EXPECT_EQ(win->people_state->choices.size(), 1u);
}

TEST_F(PeopleGuiTest, FriendsListOpensAProfileAndComesBackUnchanged) {
    win->view_friends();
    ASSERT_TRUE(shown(win->panel));
    EXPECT_EQ(rows(win->rlist), (std::vector<std::string>{"friendly_fern", "night_owl_reader", "Back."}));
    EXPECT_EQ(win->rlist->GetFocusedItem(), 0);
    win->run_friends(1);
    ASSERT_TRUE(shown(win->userpanel));
    EXPECT_NE(profile_text().find("Name: night_owl_reader."), std::string::npos);
    win->end_user();
    EXPECT_TRUE(shown(win->panel));
    EXPECT_EQ(rows(win->rlist).size(), 3u);
    // Row 2 follows the two friends and is "Back."
    win->run_friends(2);
    EXPECT_TRUE(shown(home));
}

TEST_F(PeopleGuiTest, HistoryRowsStandForTheirEntriesByPlace) {
    // Real posts are taken from the server so that their ids can be loaded when their rows are
    // opened.
    reddit::Listing l = session->listing("/r/python/new");
    auto a = reddit::as<reddit::Submission>(l.next());
    auto b = reddit::as<reddit::Submission>(l.next());
    ASSERT_TRUE(a && b);
    // A post whose title is exactly "Back." is still a post.
    g.viewed = {{a->id, a->title}, {b->id, "Back."}, {"zzzzzz", "Gone."}};
    win->hide_home();
    win->history();
    ASSERT_TRUE(shown(win->histpanel));
    // "Back." appears twice, as the post in row 1 and as the exit in row 3. Comparing texts would
    // confuse them; the two activations below show that position decides.
    EXPECT_EQ(rows(win->historylist), (std::vector<std::string>{a->title, "Back.", "Gone.", "Back."}));
    EXPECT_EQ(win->historylist->GetFocusedItem(), 0);

    win->hactivate(2);  // a post that can no longer be loaded
    EXPECT_TRUE(shown(win->histpanel));
    ASSERT_EQ(box_messages(), (std::vector<std::string>{"I could not load the post!"}));

    win->hactivate(1);
    ASSERT_TRUE(shown(win->postpanel));
    EXPECT_FALSE(win->histpanel->IsShown());
    // Opening the post records it as the latest viewed, so it now ends the list that "zzzzzz"
    // ended before.
    EXPECT_EQ(g.viewed.back().first, b->id);
    win->endpost();
    EXPECT_TRUE(shown(win->histpanel));
    // The rows are those of the opening, whatever the post screen added.
    EXPECT_EQ(rows(win->historylist).size(), 4u);

    win->hactivate(3);
    EXPECT_TRUE(shown(home));
    EXPECT_EQ(win->histpanel, nullptr);
}

TEST_F(PeopleGuiTest, OwnProfileSetsItsTitleAndShowsItWhenOpenedAgain) {
    win->view_profile();
    ASSERT_TRUE(shown(win->userpanel));
    EXPECT_NE(profile_text().find("Title: Not set."), std::string::npos);
    prompts->answer_text("My <i>own</i> corner");
    press(button("Set Title."));
    EXPECT_EQ(box_messages(),
              (std::vector<std::string>{"Title updated! You'll need to reopen the profile screen to see it take affect."}));
    // The open profile keeps its old text after the change; the new title appears when the screen
    // is built again.
    EXPECT_NE(profile_text().find("Title: Not set."), std::string::npos);
    win->gohome2();
    EXPECT_TRUE(shown(home));
    win->view_profile();
    EXPECT_NE(profile_text().find("Title: My <i>own</i> corner"), std::string::npos);
    prompts->answer_text("clear");
    press(button("Set Title."));
    auto patches = server->fixture().requests("PATCH", "/api/v1/subreddit/update_settings");
    ASSERT_EQ(patches.size(), 2u);
    // Typing the word "clear" sends an empty title instead of the word. This is the second
    // request, as the first one set the title.
    EXPECT_NE(patches[1].body.find("\"title\":\"\""), std::string::npos);
    win->gohome2();
}
