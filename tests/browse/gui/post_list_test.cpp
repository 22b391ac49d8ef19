// The post list on a real window over the fake Reddit server: the first
// load, moving, paging, opening, leaving, late rows, failed loads, votes
// and the information keys, driven by keys.
#include "tests/browse/gui/browse_fixture.h"

#include <chrono>
#include <iostream>
#include <set>

#include <wx/button.h>
#include <wx/timer.h>

#include "browse/browse_screen.h"
#include "browse/home_entries.h"
#include "browse/post_list_logic.h"
#include "browse/source.h"
#include "core/prompts.h"
#include "platform/widgets/accessible_name.h"
#include "reddit/objects.h"
#include "text/templates.h"
#include "tools/fake-reddit/data.h"

using browse::kBack;
using browse::kLoadMore;

namespace {

// Looks at the panel's direct children only, in the order wx keeps them, so an expected list of
// labels also fixes the order of the buttons.
std::vector<std::string> button_labels(wxWindow* panel) {
    std::vector<std::string> out;
    for (wxWindow* c : panel->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(c)) out.push_back(b->GetLabel().utf8_string());
    return out;
}

std::string id(const core::ThingPtr& p) { return browse::id_of(*p); }

// rfind with position 0 can match only at the very start, so this is a prefix test. It looks
// through all the boxes recorded since the last clear, which is why a test that expects the same
// text twice has to clear them in between.
bool box_shown(core::RecordingMessageBoxes* boxes, const std::string& start) {
    for (const auto& b : boxes->boxes())
        if (b.message.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace

TEST_F(BrowseGuiTest, FrontPageListsTheServersPostsUnderTheirSubreddit) {
    open_window();
    open_entry("Front Page.");
    ASSERT_TRUE(win->subredditpanel);
    EXPECT_TRUE(win->subredditpanel->IsShown());
    EXPECT_FALSE(home->IsShown()) << "the post list opens over the home screen";
    EXPECT_EQ(platform::get_accessible_name(win->creddit), "Front Page.");
    EXPECT_EQ(button_labels(win->subredditpanel), std::vector<std::string>{"New Post."});
    EXPECT_EQ(win->backto, 6);

    auto r = rows();
    // The two extra rows are "Load More." and "Back.": with 25 posts, rows 0 to 24 are posts, row
    // 25 is "Load More." and row 26 is "Back.". Later tests reach the action rows by the same
    // sums.
    ASSERT_EQ(r.size(), g.subrc.size() + 2);
    EXPECT_EQ(g.subrc.size(), 25u);
    for (std::size_t i = 0; i < g.subrc.size(); ++i) {
        auto post = reddit::as<reddit::Submission>(g.subrc[i]);
        ASSERT_TRUE(post);
        // The expected text comes from the template function itself, so this check alone would
        // also accept a template that was never filled in. The next one compares the start of the
        // row with the post's own subreddit.
        EXPECT_EQ(r[i], text::post_name(*post, "%subreddit, "));
        EXPECT_EQ(r[i].rfind(post->subreddit + ", ", 0), 0u) << r[i];
    }
    EXPECT_EQ(focused(), 0) << "the first row takes the focus when it arrives";
    ASSERT_TRUE(win->sort_by);
    EXPECT_EQ(win->sort_by->GetItemCount(), 15);
    // The sort list starts on the row of the preference that SetUp stored, "hot", so the focused
    // sort and the loaded listing agree from the beginning.
    EXPECT_EQ(win->sort_by->GetItemText(win->sort_by->GetFocusedItem()), "hot");
    // Runs only when the environment variable is set; its value is the target handed to
    // save_screenshot. The condition below is never true, so the wait always lasts its full 500
    // ms.
    if (const char* shot = std::getenv("QUELMO_SCREENSHOT")) {
        // A picture for a person to look at: let the window draw first.
        guitest::pump_until([] { return false; }, 500);
        guitest::save_screenshot(win, shot);
    }
}

TEST_F(BrowseGuiTest, DownAndUpMoveAndTheFocusedRowIsThePostsLine) {
    open_window();
    open_entry("Front Page.");
    win->creddit->SetFocus();
    ASSERT_TRUE(guitest::press(WXK_DOWN));
    // The focus is waited for, not read at once, because the key takes effect only when the window
    // handles its events.
    ASSERT_TRUE(guitest::pump_until([&] { return focused() == 1; }));
    // win->rn is the row template of the open list. The last check of this test writes the front
    // page's template out in full, so the two together also fix what win->rn holds here.
    EXPECT_EQ(win->creddit->GetItemText(1), text::post_name(*g.subrc[1], win->rn));
    ASSERT_TRUE(guitest::press(WXK_DOWN));
    ASSERT_TRUE(guitest::pump_until([&] { return focused() == 2; }));
    ASSERT_TRUE(guitest::press(WXK_UP));
    ASSERT_TRUE(guitest::pump_until([&] { return focused() == 1; }));
    EXPECT_EQ(win->creddit->GetItemText(focused()), text::post_name(*g.subrc[1], "%subreddit, "));
}

TEST_F(BrowseGuiTest, LoadMoreAppendsTheNextPageWithoutRepeatingPinnedPosts) {
    open_window();
    g.limit = 10;
    // The limit, the sort and the source must all be in place before browse_sub starts the load.
    // The home screen is hidden by hand because this test does not go through open_home_entry.
    g.sort_preference = core::SortPreference("new", std::nullopt);
    home->Hide();
    g.subr = browse::subreddit_source(session, "python");
    win->browse_sub(0);
    ASSERT_TRUE(wait_loaded());
    const std::size_t n0 = g.subrc.size();
    ASSERT_GE(n0, 8u);
    EXPECT_TRUE(reddit::as<reddit::Submission>(g.subrc[0])->stickied);
    EXPECT_TRUE(reddit::as<reddit::Submission>(g.subrc[1])->stickied);
    const auto first_rows = rows();

    // Enter on "Load More.".
    win->creddit->SetFocus();
    // Row numbers start at 0, so the number of posts is also the row of "Load More.": with 10
    // posts it is row 10, and "Back." is row 11.
    win->creddit->Focus(static_cast<long>(n0));
    ASSERT_EQ(win->creddit->GetItemText(focused()), kLoadMore);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    // The post count already grows with the first new row. Waiting for "Load More." in the last
    // place but one as well means the whole page is in, and only then is the exact row count below
    // certain.
    ASSERT_TRUE(guitest::pump_until([&] { return g.subrc.size() > n0 && rows()[rows().size() - 2] == kLoadMore; }));
    const std::size_t n1 = g.subrc.size();
    auto r = rows();
    ASSERT_EQ(r.size(), n1 + 2);
    for (std::size_t i = 0; i < n0; ++i) EXPECT_EQ(r[i], first_rows[i]) << "earlier rows stay";
    EXPECT_NE(focused(), 0) << "paging does not send the focus to the top";

    // Paging again with the focus on "Back.": it moves to the last post
    // that was there before the page.
    win->creddit->Focus(static_cast<long>(n1 + 1));
    ASSERT_EQ(win->creddit->GetItemText(focused()), kBack);
    win->load_more();
    // With 18 posts before this page, "Back." was row 19 and the focus has to land on row 17, the
    // last old post, so that one step down leads to the first new one.
    ASSERT_TRUE(guitest::pump_until([&] { return g.subrc.size() > n1 && focused() == static_cast<long>(n1) - 1; }));
    ASSERT_TRUE(wait_loaded());

    // insert reports false for an id that is already in the set, so a post repeated on any of the
    // three pages fails here with its id. Pinned posts are the likely repeats, since they are
    // fetched apart from the listing.
    std::set<std::string> ids;
    for (const auto& p : g.subrc) EXPECT_TRUE(ids.insert(id(p)).second) << "listed twice: " << id(p);
    std::size_t pinned = 0;
    for (const auto& p : g.subrc) pinned += reddit::as<reddit::Submission>(p)->stickied ? 1 : 0;
    EXPECT_EQ(pinned, 2u);
    // Three pages are loaded by now, yet the address was asked twice in all, once for each of the
    // two pinned posts. A higher count would mean that paging asks for them again.
    EXPECT_EQ(server->fixture().count("GET", "/r/python/about/sticky"), 2u) << "pinned posts lead the full load only";
}

TEST_F(BrowseGuiTest, EnterOnAPostOpensThePostScreenOrSaysItIsNotThereYet) {
    open_window();
    open_entry("Front Page.");
    win->creddit->SetFocus();
    // The outcome depends on how the tests are built: with QUELMO_POST_SCREEN the list gives way
    // to the post screen, without it a message appears and the list keeps its focus on row 2.
    win->creddit->Focus(2);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
#ifdef QUELMO_POST_SCREEN
    ASSERT_TRUE(guitest::pump_until([&] { return !win->subredditpanel->IsShown(); }));
#else
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown(boxes, "The post screen is not available yet."); }));
    EXPECT_TRUE(win->subredditpanel->IsShown()) << "the post list stays";
    EXPECT_EQ(focused(), 2);
#endif
}

TEST_F(BrowseGuiTest, EscapeReturnsHomeAndLateRowsAreDropped) {
    open_window();
    open_entry("Front Page.");
    // The load's id has to be read now, because leaving the list sets the shared one to -1. The
    // post is kept for the same reason: both are needed below to make up a row of the old load.
    const std::int64_t load = core::thread_pool.id1;
    auto item = g.subrc[0];
    const std::size_t posts = g.subrc.size();
    win->creddit->SetFocus();
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return home->IsShown(); }));
    EXPECT_EQ(win->subredditpanel, nullptr);
    EXPECT_EQ(win->creddit, nullptr);
    EXPECT_EQ(core::thread_pool.id1.load(), -1) << "leaving withdraws the load";
    EXPECT_EQ(wxWindow::FindFocus(), homelist);
    EXPECT_EQ(g.subrc.size(), posts) << "the posts stay for the post screen's steps";

    // A row of the old load that arrives now finds no list.
    const std::size_t dropped = browse::dropped_rows();
    // Hands the row over directly, as a slow worker would deliver it. creddit is null by now, so
    // the row must be counted as dropped and not be inserted. The counter is compared with its
    // earlier value because other tests may have raised it.
    win->insert_sub(BrowseRow{load, 26, item, false});
    EXPECT_EQ(browse::dropped_rows(), dropped + 1);
    EXPECT_EQ(g.subrc.size(), posts);
}

TEST_F(BrowseGuiTest, AWorkerStillFetchingWhenTheListIsLeftAddsNothing) {
    open_window();
    g.sort_preference = core::SortPreference("new", std::nullopt);
    fake_reddit::ListingQuery q;
    q.sort = "new";
    q.limit = 25;
    // The answer is built from the fake server's own posts, so the late page holds real rows that
    // would show up if they were let in. The route gives it twice: first after 400 ms, for the
    // load that is withdrawn, then at once for the new list.
    const std::string body = server->world().subreddit_listing({}, q);
    server->fixture().route_sequence(
        "GET", "/new",
        {fake_reddit::delayed(fake_reddit::json(body), std::chrono::milliseconds(400)), fake_reddit::json(body)});
    browse::open_home_entry(*win, "Front Page.");
    ASSERT_TRUE(win->creddit);
    // Only "Back." is there, which proves that the page is still on its way when the list is left.
    EXPECT_EQ(rows(), std::vector<std::string>{kBack});
    // Read before leaving, so that the growth awaited below shows that the server did send the
    // late answer. Without that wait the test could pass simply because nothing had arrived yet.
    const std::size_t served = server->fixture().bytes_served();
    win->pre_thread();  // Escape while the page is on its way
    ASSERT_TRUE(home->IsShown());
    ASSERT_TRUE(guitest::pump_until([&] { return server->fixture().bytes_served() > served; }));
    // Handles whatever the worker may have queued for the window. A row that was wrongly let
    // through would otherwise still sit in the queue while the check finds no posts.
    guitest::pump();
    EXPECT_TRUE(g.subrc.empty()) << "no row of the withdrawn load reached the posts";

    // A new list after the old page came: only its own rows.
    open_entry("Front Page.");
    // Exactly 25 posts with different ids, and 27 rows with the two action rows: a leftover of the
    // first load would raise these numbers or repeat an id.
    EXPECT_EQ(g.subrc.size(), 25u);
    std::set<std::string> ids;
    for (const auto& p : g.subrc) EXPECT_TRUE(ids.insert(id(p)).second);
    EXPECT_EQ(rows().size(), 27u);
}

TEST_F(BrowseGuiTest, EscapeReturnsToTheScreenItCameFrom) {
    open_window();
    auto* subs = new ScreenPanel(win);
    auto* list = new platform::AccessibleList(subs, "Subreddits.", wxID_ANY, wxDefaultPosition, wxSize(200, 200));
    list->Append("python");
    // A second control that can take the focus, so the last check tells a return to the list from
    // a return to just anywhere on this screen.
    auto* other = new wxButton(subs, wxID_ANY, "Close.");
    (void)other;
    home->Hide();
    // The screen is shown and its list focused before it is hidden, so the post list is opened
    // from here and not from the home screen. Escape has to bring back both the screen and the
    // focus.
    win->showpanel(subs);
    list->SetFocus();
    subs->Hide();
    g.subr = browse::subreddit_source(session, "python");
    win->browse_sub(0);
    ASSERT_TRUE(wait_loaded());
    EXPECT_EQ(platform::get_accessible_name(win->creddit), "Python") << "a subreddit is named by its title";
    auto labels = button_labels(win->subredditpanel);
    // Only "New Post." is tied to its place. The other two labels are searched for, so further
    // buttons between them do not matter here.
    EXPECT_EQ(labels.front(), "New Post.");
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Search."), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Rules."), labels.end());
    win->creddit->SetFocus();
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return subs->IsShown(); }));
    EXPECT_FALSE(home->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), list);
}

TEST_F(BrowseGuiTest, AFailedFirstLoadIsToldAndTheUserGoesBack) {
    open_window();
    // The placeholder stands for any sort, so the refusal does not depend on which one the load
    // asks for.
    server->fixture().route("GET", "/r/lockedaway/{sort}",
                            fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    home->Hide();
    g.subr = browse::subreddit_source(session, "lockedaway");
    win->browse_sub(6);
    // This failure comes from the server, so it has to be waited for. The source without sorts
    // further down fails inside browse_sub itself, and its message is checked without handling any
    // events.
    ASSERT_TRUE(guitest::pump_until([&] { return home->IsShown(); }));
    EXPECT_TRUE(box_shown(boxes, browse::kCannotAccess));
    EXPECT_EQ(win->subredditpanel, nullptr);
    EXPECT_EQ(core::thread_pool.id1.load(), -1);

    // A source without the sort: told at once, the home screen stays.
    boxes->clear();
    // The failed load brought the home screen back, so it is hidden again; otherwise the last
    // check would pass without browse_sub showing it.
    home->Hide();
    g.subr = browse::plain_source("Nothing.");
    win->browse_sub(6);
    EXPECT_TRUE(box_shown(boxes, browse::kCannotAccess));
    EXPECT_TRUE(home->IsShown());
}

TEST_F(BrowseGuiTest, VotesSoundAndChangeOnlyWhenTheServiceAgrees) {
    open_window();
    g.sort_preference = core::SortPreference("new", std::nullopt);
    open_entry("Front Page.");
    win->creddit->SetFocus();
    win->creddit->Focus(3);
    const std::string line = rows()[3];
    ASSERT_EQ(reddit::as<reddit::Submission>(g.subrc[3])->likes, reddit::Vote::None);

    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    // The vote waits in the queue as one job, and no request is sent until run_jobs is called.
    // This gives the test a fixed moment between the key and the service's answer.
    ASSERT_TRUE(guitest::pump_until([&] { return core::thread_pool.main.size() == 1; }));
    EXPECT_TRUE(audio->files().empty()) << "no sound before the service answered";
    // Pressed again before the answer: refused, nothing more is queued.
    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown(boxes, "you already upvoted this submission."); }));
    // The first vote has not been sent yet, so the refusal cannot rest on an answer from the
    // service. A second job here would mean the same vote sent twice.
    EXPECT_EQ(core::thread_pool.main.size(), 1u);

    run_jobs();
    ASSERT_TRUE(guitest::pump_until([&] { return !audio->files().empty(); }));
    EXPECT_NE(audio->files().back().find("packs/default/upvote.ogg"), std::string::npos);
    EXPECT_EQ(reddit::as<reddit::Submission>(g.subrc[3])->likes, reddit::Vote::Up);
    EXPECT_EQ(rows()[3], line) << "the row keeps its text";
    // The key was pressed twice but one request went out. In Reddit's vote call, dir is 1 for up,
    // -1 for down and 0 for no vote.
    ASSERT_EQ(server->fixture().count("POST", "/api/vote"), 1u);
    EXPECT_EQ(server->fixture().requests("POST", "/api/vote")[0].param("dir"), "1");

    // The service refuses a down-vote: told, no sound, the vote stays.
    server->fixture().route("POST", "/api/vote", fake_reddit::json(400, R"({"message": "Bad Request", "error": 400})"));
    // The sound and the boxes of the up-vote are removed, so the checks below see only what the
    // refused down-vote caused.
    audio->clear();
    boxes->clear();
    ASSERT_TRUE(guitest::press(WXK_DOWN, wxMOD_CONTROL));
    ASSERT_TRUE(guitest::pump_until([&] { return core::thread_pool.main.size() == 1; }));
    run_jobs();
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown(boxes, "I couldn't downvote the post!"); }));
    EXPECT_TRUE(audio->files().empty());
    // The post was voted up before, so a refused down-vote has to leave it up: neither down nor
    // without a vote.
    EXPECT_EQ(reddit::as<reddit::Submission>(g.subrc[3])->likes, reddit::Vote::Up);

    // Votes on the action rows do nothing.
    boxes->clear();
    // One past the number of posts is "Back.": row 26 with 25 posts. No post belongs to that row,
    // so the vote must neither queue a job nor show a message.
    win->creddit->Focus(static_cast<long>(g.subrc.size()) + 1);
    ASSERT_TRUE(guitest::press(WXK_UP, wxMOD_CONTROL));
    guitest::pump();
    EXPECT_EQ(core::thread_pool.main.size(), 0u);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(BrowseGuiTest, InformationKeysArePlainDigitsOrCtrlDigitsByTheSetting) {
    open_window();
    open_entry("Front Page.");
    auto post = reddit::as<reddit::Submission>(g.subrc[0]);
    const std::string votes =
        std::to_string(post->ups) + " upvotes and " + std::to_string(post->downs) + " downvotes.";
    win->creddit->SetFocus();
    speech->clear();
    // SetUp leaves g.ctrldown true, and with that setting the plain digits are the information
    // keys.
    ASSERT_TRUE(guitest::press('3'));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(), votes);

    g.ctrldown = false;
    // The keys are bound again after the setting changed, so that they follow the new value; the
    // panel is then shown and its list focused to receive them.
    win->bind_subreddit(win->subredditpanel);
    win->showpanel(win->subredditpanel);
    win->creddit->SetFocus();
    speech->clear();
    g.ct = {};
    ASSERT_TRUE(guitest::press('7'));
    // Silence cannot be waited for, so the events are handled once and the speech must still be
    // empty. The same digit with Ctrl then shows that the key does work.
    guitest::pump();
    EXPECT_TRUE(speech->texts().empty()) << "a plain digit reaches the list";
    ASSERT_TRUE(guitest::press('7', wxMOD_CONTROL));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(), std::to_string(post->num_comments) + " comments.");
}

// Not a timing assertion: prints how long 100 rows take to reach the list
// once the listing's answer is in, and the longest stretch the window went
// without handling its queue meanwhile.
TEST_F(BrowseGuiTest, MeasureHundredRows) {
    open_window();
    g.limit = 100;
    home->Hide();
    g.subr = browse::front_page_source(session);
    win->browse_sub(6);
    ASSERT_TRUE(wait_loaded());
    ASSERT_EQ(g.subrc.size(), 100u);
    // A copy, because g.subrc itself is filled again by the loads below.
    std::vector<core::ThingPtr> items = g.subrc;

    using clock = std::chrono::steady_clock;
    // A fast timer: the longest gap between its ticks is the longest time
    // the window could not react.
    double longest_gap = 0;
    auto last = clock::now();
    wxTimer probe;
    // Runs on the window's own thread, so it is late by as long as that thread was busy. Ticks at
    // 0, 2 and 40 ms, for example, give a longest gap of 38 ms.
    probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto now = clock::now();
        longest_gap = std::max(longest_gap, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    probe.Start(2);
    // Waits for a first tick, so the timer is known to run, then sets the gap and the last tick
    // anew. Otherwise the time before the load would count as a stall.
    guitest::pump_until([&] { return longest_gap > 0; }, 1000);
    longest_gap = 0;
    last = clock::now();
    const auto t0 = clock::now();
    // The posts are already in memory, so this figure covers only the way from a ready answer to
    // the rows, without any request.
    win->fill_creddit(browse::fixed_listing(items));
    ASSERT_TRUE(guitest::pump_until([&] { return g.subrc.size() == 100; }));
    const double answered_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    // Stopped before the second measurement, so the longest gap belongs to the first one alone.
    probe.Stop();
    guitest::pump();

    // The same over the network: from the request to the 100th row.
    const auto t1 = clock::now();
    win->change_sort("new");
    ASSERT_TRUE(guitest::pump_until([&] { return g.subrc.size() == 100; }));
    const double network_ms = std::chrono::duration<double, std::milli>(clock::now() - t1).count();
    std::cout << "[measure] answer in hand -> 100th row: " << answered_ms << " ms; longest GUI stall: " << longest_gap
              << " ms; request -> 100th row over loopback: " << network_ms << " ms\n";
    // The printed figures are also recorded as test properties, which googletest writes to its
    // report file.
    RecordProperty("answer_to_100th_row_ms", std::to_string(answered_ms));
    RecordProperty("longest_gui_stall_ms", std::to_string(longest_gap));
    RecordProperty("request_to_100th_row_ms", std::to_string(network_ms));
}

TEST_F(BrowseGuiTest, TheSortListReloadsAndASortTheSourceLacksIsTold) {
    open_window();
    open_entry("Front Page.");
    const std::size_t asked = server->fixture().count("GET", "/new");
    win->sort_by->SetFocus();
    win->sort_by->Focus(0);
    ASSERT_EQ(win->sort_by->GetItemText(0), "new");
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    // The request is awaited first because the old rows also end with "Load More." and "Back.".
    // wait_loaded alone could be satisfied by the list that is about to be replaced.
    ASSERT_TRUE(guitest::pump_until([&] { return server->fixture().count("GET", "/new") > asked; }));
    ASSERT_TRUE(wait_loaded());
    EXPECT_EQ(server->fixture().requests("GET", "/new").back().param("limit"), "25");
    EXPECT_EQ(win->callstr() != nullptr, true) << "the focused sort gives a listing";

    // The hidden posts have no sorts of their own.
    win->pre_thread();
    g.subr = browse::plain_source("Your Hidden Posts.");
    home->Hide();
    // This list gets its listing from the function given here, which ignores the sort it is
    // passed. That is why the first load works although the source offers no sorts, while changing
    // the sort afterwards has nothing to ask.
    win->browse_sub(6, std::string("Your Hidden Posts."), [this](const std::optional<std::string>&) {
        return browse::client_listing(session->user_listing("hidden"));
    });
    ASSERT_TRUE(wait_loaded());
    EXPECT_EQ(platform::get_accessible_name(win->creddit), "Your Hidden Posts.");
    // The rows are kept for comparison: the sort has to be refused before the list is emptied.
    const auto before = rows();
    win->change_sort("top weekly");
    EXPECT_TRUE(box_shown(boxes, browse::kSortUnavailable));
    EXPECT_EQ(rows(), before) << "the list stays as it was";
}

TEST_F(BrowseGuiTest, MovingOntoAPostPlaysItsCuesAndScrollingModeSpeaksIt) {
    open_window();
    // Both settings are off in SetUp and are turned on before the list opens, so they hold for
    // every move in this test.
    g.hasmore1 = true;
    g.doomscroll = true;
    open_entry("Front Page.");
    long with_comments = -1;
    // The search starts at row 1 because the post needs a row above it to come from. If row 4 is
    // the first with comments, the focus is put on row 3 and one Down key leads onto it.
    for (std::size_t i = 1; i < g.subrc.size() && with_comments < 0; ++i)
        if (reddit::as<reddit::Submission>(g.subrc[i])->num_comments > 0) with_comments = static_cast<long>(i);
    ASSERT_GT(with_comments, 0);
    win->creddit->SetFocus();
    win->creddit->Focus(with_comments - 1);
    // Cleared once the starting row has the focus, so cues already played for that row do not
    // count.
    audio->clear();
    speech->clear();
    ASSERT_TRUE(guitest::press(WXK_DOWN));
    ASSERT_TRUE(guitest::pump_until([&] { return focused() == with_comments; }));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->spoken().empty(); }));
    EXPECT_FALSE(speech->spoken().back().interrupt) << "scrolling mode speaks after the row, without cutting in";
    bool more_sound = false;
    // One play with a byte count above zero is enough, since the row may have other cues among the
    // plays.
    for (const auto& p : audio->plays()) more_sound = more_sound || p.bytes > 0;
    EXPECT_TRUE(more_sound) << "a post with comments plays the more-items sound";

    // Moving onto "Back." plays nothing.
    audio->clear();
    // This is the "Load More." row, so one Down key leads to "Back.": from row 25 to row 26 with
    // 25 posts.
    win->creddit->Focus(static_cast<long>(g.subrc.size()));
    ASSERT_TRUE(guitest::press(WXK_DOWN));
    ASSERT_TRUE(guitest::pump_until([&] { return focused() == static_cast<long>(g.subrc.size()) + 1; }));
    EXPECT_TRUE(audio->plays().empty());
}

TEST_F(BrowseGuiTest, DeleteAndReportAskFirstAndTellTheOutcome) {
    auto prompts = std::make_unique<core::RecordingPrompts>();
    // install_prompts takes ownership, so this plain pointer is what the test has left to give
    // answers and read questions. It may be used only until other prompts are installed, as the
    // last line of the test does.
    core::RecordingPrompts* asked = prompts.get();
    core::install_prompts(std::move(prompts));
    server->fixture().route("POST", "/api/del", fake_reddit::json("{}"));
    server->fixture().route("POST", "/api/report", fake_reddit::json(R"({"json": {"errors": []}})"));
    open_window();
    open_entry("Front Page.");
    win->creddit->SetFocus();
    win->creddit->Focus(1);
    // Read before the deletion, because the list is loaded again afterwards and g.subrc[1] may
    // then be another post.
    const std::string fullname = browse::fullname_of(*g.subrc[1]);

    // No: nothing happens.
    boxes->answer(core::DialogResult::No);
    ASSERT_TRUE(guitest::press(WXK_DELETE));
    guitest::pump();
    EXPECT_EQ(server->fixture().count("POST", "/api/del"), 0u);

    // Yes: deleted, told, and the list starts again from its first page.
    const std::size_t pages = server->fixture().count("GET", "/hot");
    boxes->answer(core::DialogResult::Yes);
    ASSERT_TRUE(guitest::press(WXK_DELETE));
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown(boxes, "Submission deleted."); }));
    EXPECT_EQ(server->fixture().requests("POST", "/api/del").at(0).param("id"), fullname);
    // The reload asks for "/hot", the sort set in SetUp. The higher count shows that it has begun;
    // only then does wait_loaded speak of the new rows and not of the old ones.
    ASSERT_TRUE(guitest::pump_until([&] { return server->fixture().count("GET", "/hot") > pages; }));
    ASSERT_TRUE(wait_loaded());
    EXPECT_EQ(focused(), 0);

    // A report closed without a reason sends nothing; one with a reason is sent.
    win->creddit->Focus(1);
    ASSERT_TRUE(guitest::press('t', wxMOD_CONTROL));
    guitest::pump();
    // No answer was prepared, which the recording prompts treat as a closed dialog. The question
    // is still recorded, so its text and its setting for new lines can be checked.
    ASSERT_EQ(asked->asked().size(), 1u);
    EXPECT_EQ(asked->asked()[0].parent, "What is your reason for reporting?");
    EXPECT_TRUE(asked->asked()[0].new_lines);
    EXPECT_EQ(server->fixture().count("POST", "/api/report"), 0u);
    asked->answer_text("Spam.");
    ASSERT_TRUE(guitest::press('t', wxMOD_CONTROL));
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown(boxes, "Report sent!"); }));
    // The closed prompt sent nothing, so the first recorded report is the one with the reason.
    EXPECT_EQ(server->fixture().requests("POST", "/api/report").at(0).param("reason"), "Spam.");
    core::install_prompts(nullptr);
}

TEST_F(BrowseGuiTest, SubscribingAddsTheSubredditToTheFeedFirst) {
    server->fixture().route("POST", "/api/subscribe", fake_reddit::json("{}"));
    open_window();
    g.subr = browse::subreddit_source(session, "gaming");
    auto& f = server->fixture();

    // Without a feed multireddit nothing is sent.
    g.stream.reset();
    win->do_sub();
    guitest::pump();
    EXPECT_EQ(f.count("POST", "/api/subscribe"), 0u);

    g.stream = session->get_multireddit("quelmo_tester", "QuelmoForRedditFeed");
    win->do_sub();
    ASSERT_TRUE(guitest::pump_until([&] { return box_shown(boxes, "You are now subscribed to the subreddit."); }));
    // Subscribing takes two requests: the PUT adds gaming to the feed multireddit, and the POST
    // with the action "sub" subscribes the account itself.
    EXPECT_EQ(f.count("PUT", "/api/multi/user/quelmo_tester/m/QuelmoForRedditFeed/r/gaming"), 1u);
    ASSERT_EQ(f.count("POST", "/api/subscribe"), 1u);
    EXPECT_EQ(f.requests("POST", "/api/subscribe")[0].param("action"), "sub");

    // Unsubscribing also from a subreddit the feed does not hold.
    g.subr = browse::subreddit_source(session, "blind");
    win->un_sub();
    // Requests are counted over the whole test, so the count reaches 2 with this one, and index 1
    // below is the unsubscription.
    ASSERT_TRUE(guitest::pump_until([&] { return f.count("POST", "/api/subscribe") == 2; }));
    EXPECT_EQ(f.requests("POST", "/api/subscribe")[1].param("action"), "unsub");
    EXPECT_EQ(f.requests("POST", "/api/subscribe")[1].param("sr_name"), "blind");
    // The browse fixture does not reset g.stream, so the test drops the multireddit itself before
    // its session goes.
    g.stream.reset();
}

TEST_F(BrowseGuiTest, EveryHomeEntryOpensItsListAndEscapeComesBack) {
    auto prompts = std::make_unique<core::RecordingPrompts>();
    core::RecordingPrompts* asked = prompts.get();
    core::install_prompts(std::move(prompts));
    open_window();
    struct Case {
        const char* entry;
        const char* name;     // the list's accessible name
        const char* request;  // the listing's address
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases = {
        {"Front Page.", "Front Page.", "/hot", {"New Post."}},
        {"r/all", "All.", "/r/all/hot", {"New Post.", "Search.", "Rules."}},
        {"My Saved Posts.", "Your saved posts.", "/user/quelmo_tester/saved", {"New Post."}},
        {"My Upvoted posts.", "Your upvoted posts.", "/user/quelmo_tester/upvoted", {"New Post."}},
        {"My Submissions.", "Your Submissions.", "/user/quelmo_tester/submitted", {"New Post."}},
        {"My Hidden Posts.", "Your Hidden Posts.", "/user/quelmo_tester/hidden", {"New Post."}},
        {"Global Search.", "All.", "/search", {"New Post.", "Search.", "Rules."}},
    };
    // One answer is prepared for the whole table and is used up by the "Global Search." case. The
    // later search therefore finds none and counts as cancelled.
    asked->answer_text("kitchen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Counted anew for each case, so that a request sent for an earlier entry cannot satisfy
        // the check.
        const std::size_t before = server->fixture().count("GET", c.request);
        open_entry(c.entry);
        EXPECT_EQ(platform::get_accessible_name(win->creddit), c.name);
        EXPECT_GT(server->fixture().count("GET", c.request), before);
        EXPECT_EQ(button_labels(win->subredditpanel), c.buttons);
        // Only the front page has a row template that puts the subreddit before the post; for the
        // other entries it has to be empty.
        EXPECT_EQ(win->rn.empty(), std::string(c.entry) != "Front Page.");
        win->creddit->SetFocus();
        ASSERT_TRUE(guitest::press(WXK_ESCAPE));
        // The next entry opens over the home screen, so each case has to be back there before the
        // loop goes on.
        ASSERT_TRUE(guitest::pump_until([&] { return home->IsShown(); }));
    }
    EXPECT_EQ(server->fixture().requests("GET", "/search").back().param("q"), "kitchen");

    // A search cancelled at its prompt shows nothing.
    boxes->clear();
    // Called directly and not through open_entry, which would wait for a list that never opens and
    // then fail.
    browse::open_home_entry(*win, "Global Search.");
    EXPECT_TRUE(home->IsShown());
    EXPECT_EQ(win->subredditpanel, nullptr);
    EXPECT_TRUE(boxes->boxes().empty());
    core::install_prompts(nullptr);
}

#ifdef QUELMO_POST_SCREEN
TEST_F(BrowseGuiTest, AltArrowsStepThroughThePostsAndEscapeWalksBack) {
    open_window();
    open_entry("Front Page.");
    win->creddit->SetFocus();
    win->creddit->Focus(3);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel && win->postpanel->IsShown(); }));
    ASSERT_EQ(id(win->post), id(g.subrc[3]));
    EXPECT_FALSE(win->subredditpanel->IsShown()) << "the post list waits hidden";

    // Starting from post 3, two steps forward lead to posts 4 and 5. After each, the post is
    // awaited first and its panel second, so the next key reaches a screen that is ready for it.
    for (std::size_t want : {4u, 5u}) {
        ASSERT_TRUE(guitest::press(WXK_RIGHT, wxMOD_ALT));
        ASSERT_TRUE(guitest::pump_until([&] { return win->post && id(win->post) == id(g.subrc[want]); })) << want;
        ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel && win->postpanel->IsShown(); }));
    }
    EXPECT_EQ(win->actual, 0);
    // Escape goes back through the opened posts one at a time, from 5 to 4 and then to 3. Only the
    // third Escape leaves the post screen for the list.
    for (std::size_t want : {4u, 3u}) {
        ASSERT_TRUE(guitest::press(WXK_ESCAPE));
        ASSERT_TRUE(guitest::pump_until([&] { return win->post && id(win->post) == id(g.subrc[want]); })) << want;
        ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel && win->postpanel->IsShown(); }));
    }
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel && win->subredditpanel->IsShown(); }));
    // The steps went as far as post 5, but the list still has its focus on row 3, where the first
    // post was opened.
    EXPECT_EQ(focused(), 3) << "the post list comes back as it was left";
    EXPECT_EQ(wxWindow::FindFocus(), win->creddit);

    // At the first post there is nothing further back.
    win->creddit->Focus(0);
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel && win->postpanel->IsShown(); }));
    // Removes what was spoken while the post opened, so the wait below ends with the answer to
    // this key. The post itself must stay the first one.
    speech->clear();
    ASSERT_TRUE(guitest::press(WXK_LEFT, wxMOD_ALT));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(), browse::kNoFurtherBack);
    EXPECT_EQ(id(win->post), id(g.subrc[0]));
}
#endif
