// What the stream list makes the user hear: rows that the scheduler's thread
// builds from the user's own templates, and the quick comment view reading
// comments in the same order as on the post list.
#include "tests/home/gui/home_fixture.h"

#include <atomic>
#include <set>
#include <thread>

#include "core/wxg.h"
#include "tools/fake-reddit/data.h"

namespace {

// Puts the templates back to their defaults when a test ends.
struct DefaultTemplates {
    // Being a destructor, this also runs when a failed ASSERT leaves the test early. The lock is
    // taken because the scheduler's thread reads the templates too.
    ~DefaultTemplates() {
        std::lock_guard<std::mutex> lock(core::formats_lock);
        // A fresh settings object supplies the defaults, so they are not written out a second time
        // here.
        const core::wxg defaults;
        g.postformat = defaults.postformat;
        g.comment_format = defaults.comment_format;
        g.redditdict.clear();
    }
};

}  // namespace

TEST_F(HomeGuiTest, StreamRowsMadeOnTheSchedulersThreadFollowTheTemplates) {
    DefaultTemplates templates;
    g.postformat = "%votes: %title";
    std::set<std::string> own;
    const auto names = server->world().subreddit_names();
    // Every second name gets its own template, so that both kinds of subreddit can turn up in the
    // stream. Five names would give indexes 0, 2 and 4.
    for (std::size_t i = 0; i < names.size(); i += 2) {
        own.insert(names[i]);
        g.redditdict[names[i]].pf = "%title (%numcomments)";
    }
    // The feed's subreddit gets a template of its own whatever its place.
    g.redditdict[names.back()].pf = "%title (%numcomments)";
    own.insert(names.back());

    Mywin* w = open_home();
    core::JobTable table;
    std::atomic<int> stop{0};
    double clock = 1000;
    queue_stream_jobs(table, clock);
    std::atomic<int> handed{0};
    // The clock stays at a fixed value and the second function does nothing, so the cycle does not
    // depend on real time. The third posts work to the GUI thread, and the last counts the
    // hand-off and shows the entries.
    core::Scheduler scheduler(table, core::boxes[1], stop,
                              {[&] { return clock; }, [](double) {},
                               [](std::function<void()> f) { wxTheApp->CallAfter(std::move(f)); },
                               [w, &handed] {
                                   ++handed;
                                   w->handle_stream();
                               }});
    // The lines are built where the program builds them: off the GUI thread.
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        scheduler.run_cycle();
        ran = true;
    });
    // The GUI thread must keep pumping while the worker runs, because the hand-off is posted to
    // it. The result is kept and asserted only after the join: a failed ASSERT returns at once,
    // and destroying a thread that was not joined ends the program.
    const bool done = guitest::pump_until([&] { return ran.load() && handed.load() >= 1; }, 30000);
    worker.join();
    ASSERT_TRUE(done);

    std::size_t posts = 0, with_own = 0;
    // Row i and savedsubs[i] describe the same item. The loop relies on that, so the sizes must
    // agree first.
    ASSERT_EQ(static_cast<std::size_t>(w->stream->GetItemCount()), g.savedsubs.size());
    for (std::size_t i = 0; i < g.savedsubs.size(); ++i) {
        auto p = reddit::as<reddit::Submission>(g.savedsubs[i]);
        // The cast gives null for comments and messages, which follow other templates.
        if (!p) continue;
        ++posts;
        const bool has_own = own.count(p->subreddit) > 0;
        with_own += has_own;
        // A post "Cats" in pets with score 12 and 3 comments reads "pets, Cats (3)" with its own
        // template and "pets, 12: Cats" with the general one.
        const std::string line = has_own ? p->title + " (" + std::to_string(p->num_comments) + ")"
                                         : std::to_string(p->score) + ": " + p->title;
        EXPECT_EQ(w->stream->GetItemText(static_cast<long>(i)), p->subreddit + ", " + line);
    }
    // Without these two counts the loop could pass by checking nothing.
    EXPECT_GT(posts, 0u) << "no post reached the stream";
    EXPECT_GT(with_own, 0u) << "no post of a subreddit with its own template";
}

TEST_F(HomeGuiTest, QuickCommentsOnTheStreamReadTheServicesDefaultOrder) {
    DefaultTemplates templates;
    // This setting and the subreddit's own "new" below both ask for another order. The view must
    // follow neither, so the expected comment comes from the request made without an order.
    g.comment_sort = "new";
    g.comment_format = "%author says %comment";
    Mywin* w = open_home();
    activate(w);

    // A post whose first comment differs between the two orders.
    std::shared_ptr<const reddit::Submission> post;
    std::shared_ptr<const reddit::Comment> expected;
    for (const auto& item : session->front_page(reddit::Sort{"hot", ""}, 25).all()) {
        auto p = reddit::as<reddit::Submission>(item);
        if (!p || p->num_comments < 2) continue;
        auto plain = session->comments(p->id).comments;
        auto by_new = session->comments(p->id, "new").comments;
        if (plain.empty() || by_new.empty()) continue;
        auto a = reddit::as<reddit::Comment>(plain.front());
        auto b = reddit::as<reddit::Comment>(by_new.front());
        // If both orders began with the same comment, the test could not tell which one was read.
        if (a && b && a->id != b->id) {
            post = p;
            expected = a;
            break;
        }
    }
    ASSERT_TRUE(post) << "no post whose comments differ by order";
    g.redditdict[post->subreddit].cs = "new";

    core::StreamEntry e = entry(post->title, 100);
    // The made-up post is replaced by the server's, whose real id is needed to fetch comments.
    e.item = post;
    core::boxes[1].append(e);
    w->handle_stream();
    ASSERT_EQ(w->stream->GetItemCount(), 1);
    w->stream->SetFocus();
    w->stream->Focus(0);
    guitest::pump();
    // The mode is switched on after the row has the focus, and the speech is then cleared, so that
    // what is heard next comes from the key press.
    g.doomscroll = true;
    speech->clear();
    ASSERT_TRUE(guitest::press(WXK_RIGHT, wxMOD_ALT));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(), expected->author + " says " + expected->body);
    g.doomscroll = false;
}
