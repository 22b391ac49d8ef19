/*
 * Gives each home screen test a signed-in session on a fake Reddit server in the same process.
 * SetUp extends the core fixture, points a new session at the server and resets the global
 * settings the tests change; TearDown lets go of the same state. A test then calls open_home to
 * build the window, and only after that queue_stream_jobs, whose jobs call methods of that window.
 */
#include "tests/home/gui/home_fixture.h"

#include <chrono>

#include "core/wxg.h"
#include "home/stream_jobs.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "tools/fake-reddit/data.h"

void HomeGuiTest::SetUp() {
    CoreGuiTest::SetUp();
    notes = &platform::install_recording_notifier();
    core::set_play_poll_interval_ms(1);
    server = std::make_unique<fake_reddit::Server>();
    reddit::Settings st;
    st.client_id = "cid";
    st.user_agent = "quelmo-test/1.0";
    st.www_base = st.oauth_base = server->base_url();
    // Caps a stream's wait at 50 ms, so that a stream with nothing new does not hold up a test.
    st.max_stream_wait = std::chrono::milliseconds(50);
    session = reddit::Session::create(st, server->refresh_token());
    g.reddit = session;
    g.accountname = "quelmo_tester";
    g.speaksome = 0;
    g.streamorder = 1;
    g.show_windows_notes = true;
    g.livethreads.clear();
    g.streamthreads.clear();
    core::break_thread = 0;
    home::end_stream_session();
}

void HomeGuiTest::TearDown() {
    CoreGuiTest::TearDown();
    home::end_stream_session();
    // Both g.reddit and the session member own the session, so both are reset. The connections are
    // closed next, and the server they lead to goes last.
    g.reddit.reset();
    g.savedsubs.clear();
    g.streamthreads.clear();
    g.livethreads.clear();
    session.reset();
    platform::http::close_connections();
    server.reset();
    core::break_thread = 0;
}

Mywin* HomeGuiTest::open_home(std::vector<std::string> layout) {
    // An empty layout means the default one. It is set before setup_main, which fills the home
    // list from it.
    g.homelist = layout.empty() ? core::default_homelist() : std::move(layout);
    g.savedsubs.clear();
    Mywin* w = make_window();
    w->setup_main();
    return w;
}

void HomeGuiTest::queue_stream_jobs(core::JobTable& table, double now) {
    // The stream factories copy this shared pointer and so keep the session alive, while the
    // operations hold the window as a plain pointer.
    auto s = session;
    auto& world = server->world();
    const std::string owner = world.options().username, multi = world.feed_multi_name();
    using StreamPtr = std::shared_ptr<reddit::Stream>;
    Mywin* w = win;
    // The order matters to callers: one test takes jobs[0] to be this feed.
    table.append(core::stream_job([w](core::JobArgs a) { return w->run_stream(std::move(a)); },
                                  StreamPtr(s->multireddit_stream(owner, multi)),
                                  [s, owner, multi](int p) { return std::any(StreamPtr(s->multireddit_stream(owner, multi, p))); },
                                  now));
    table.append(core::stream_job([w](core::JobArgs a) { return w->run_inbox(std::move(a)); }, StreamPtr(s->inbox_stream()),
                                  [s](int p) { return std::any(StreamPtr(s->inbox_stream(p))); }, now));
    table.append(core::stream_job([w](core::JobArgs a) { return w->run_friends_stream(std::move(a)); },
                                  StreamPtr(s->subreddit_stream("friends")),
                                  [s](int p) { return std::any(StreamPtr(s->subreddit_stream("friends", p))); }, now));
}

std::vector<std::string> HomeGuiTest::rows(platform::AccessibleList* list) const {
    std::vector<std::string> out;
    // The window's list pointers become null once the home screen is destroyed.
    if (!list) return out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
    return out;
}

core::StreamEntry HomeGuiTest::entry(const std::string& line, double t, int first_batch) {
    auto post = std::make_shared<reddit::Submission>();
    // For the line "a100" at time 100 the id is "p1000a". Two entries with the same time and first
    // letter would share an id.
    post->id = "p" + std::to_string(static_cast<long long>(t * 10)) + line.substr(0, 1);
    post->title = line;
    post->created_utc = t;
    core::StreamEntry e;
    e.line = line;
    e.item = post;
    e.first_batch = first_batch;
    e.created_utc = t;
    return e;
}
