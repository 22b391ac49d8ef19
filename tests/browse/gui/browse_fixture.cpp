/*
 * Gives the browse tests a real window over a local fake Reddit server. SetUp starts the server,
 * points a session at its address and puts the shared settings in g to known values; open_window
 * then builds a home screen, and open_entry starts a load and handles events until its rows are
 * in. TearDown withdraws the load first and stops the server last.
 */
#include "tests/browse/gui/browse_fixture.h"

#include <wx/sizer.h>

#include "browse/home_entries.h"
#include "browse/post_list_logic.h"
#include "core/scheduler.h"
#include "platform/http.h"

void BrowseGuiTest::SetUp() {
    CoreGuiTest::SetUp();
    server = std::make_unique<fake_reddit::Server>();
    reddit::Settings st;
    st.client_id = "cid";
    st.user_agent = "quelmo-test/1.0";
    st.www_base = st.oauth_base = server->base_url();
    session = reddit::Session::create(st, server->refresh_token());
    g.reddit = session;
    g.limit = 25;
    g.sort_preference = core::SortPreference("hot", std::nullopt);
    g.always_show_sticky = true;
    g.ctrldown = true;
    g.doomscroll = false;
    g.hasmore1 = false;
    g.redditdict.clear();
    g.subrc.clear();
    g.ct = {};
    core::thread_pool.id1 = -1;
}

void BrowseGuiTest::TearDown() {
    core::thread_pool.id1 = -1;  // loaders still running stop at their next item
    CoreGuiTest::TearDown();
    guitest::pump();
    g.subr.reset();
    g.subrc.clear();
    g.reddit.reset();
    session.reset();
    platform::http::close_connections();
    server.reset();
}

Mywin* BrowseGuiTest::open_window() {
    Mywin* w = make_window();
    home = new ScreenPanel(w);
    home->help = "home";
    homelist = new platform::AccessibleList(home, "Home.", wxID_ANY, wxDefaultPosition, wxSize(200, 200));
    homelist->Append("Front Page.");
    auto* s = new wxBoxSizer(wxVERTICAL);
    s->Add(homelist, 1, wxEXPAND);
    home->SetSizer(s);
    w->homepanel = home;
    w->homelist = homelist;
    w->showpanel(home);
    homelist->SetFocus();
    activate(w);
    return w;
}

void BrowseGuiTest::open_entry(const std::string& entry) {
    browse::open_home_entry(*win, entry);
    ASSERT_TRUE(wait_loaded()) << "the first load never ended";
}

bool BrowseGuiTest::wait_loaded(int max_ms) {
    return guitest::pump_until(
        [&] {
            auto r = rows();
            // A list holds "Back." alone while its first page is on the way, so both rows in this
            // order mark a finished load.
            return r.size() >= 2 && r[r.size() - 2] == browse::kLoadMore && r.back() == browse::kBack;
        },
        max_ms);
}

void BrowseGuiTest::run_jobs() {
    // Votes stay queued until a test calls this, which lets it look at the state before the
    // service is asked.
    core::Scheduler sched(core::thread_pool.main, core::boxes[1], core::break_thread, {});
    sched.run_cycle();
}

std::vector<std::string> BrowseGuiTest::rows() const {
    std::vector<std::string> out;
    if (!win || !win->creddit) return out;
    for (long i = 0; i < win->creddit->GetItemCount(); ++i) out.push_back(win->creddit->GetItemText(i));
    return out;
}

// -2 stands for a missing list, apart from the -1 of a list without a focused row.
long BrowseGuiTest::focused() const { return win && win->creddit ? win->creddit->GetFocusedItem() : -2; }
