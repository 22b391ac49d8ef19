// The stream list: entries placed by creation time, row ids, speech, Enter,
// and hand-offs that arrive after the home screen is gone.
#include "tests/home/gui/home_fixture.h"

#include "core/wxg.h"
#include "home/stream_jobs.h"
#include "tools/fake-reddit/data.h"

namespace {

TEST_F(HomeGuiTest, EqualTimesGoBelowInBothOrders) {
    // Order 1 runs oldest to newest and order 0 newest to oldest.
    for (int order : {1, 0}) {
        Mywin* w = open_home();
        g.streamorder = order;
        if (order == 1) {
            for (auto e : {entry("a100", 100), entry("b200", 200), entry("c300", 300)}) core::boxes[1].append(e);
        } else {
            for (auto e : {entry("c300", 300), entry("b200", 200), entry("a100", 100)}) core::boxes[1].append(e);
        }
        w->handle_stream();
        core::boxes[1].append(entry("new200", 200));
        w->handle_stream();
        const auto r = rows(w->stream);
        ASSERT_EQ(r.size(), 4u);
        // In order 1 the rows are a100, b200, new200, c300; in order 0 they are c300, b200,
        // new200, a100. Below its equal is index 2 both times.
        EXPECT_EQ(r[2], "new200") << "order " << order;
        EXPECT_EQ(core::boxes[1].size(), 0u);
        ASSERT_EQ(g.savedsubs.size(), 4u);
        EXPECT_EQ(std::static_pointer_cast<const reddit::Submission>(g.savedsubs[2])->title, "new200");
        // Destroying a top level window only marks it for deletion, so the list does not change
        // under the loop. The pump then removes the window before the next pass opens its own.
        for (wxWindow* t : wxTopLevelWindows) t->Destroy();
        guitest::pump();
    }
}

TEST_F(HomeGuiTest, RowIdsFollowTheirRowsAndKeepGrowing) {
    Mywin* w = open_home();
    // The counter's starting value is not fixed here, so ids are compared with the value read
    // before the first row is made.
    const std::int64_t base = g.uuid;
    core::boxes[1].append(entry("late", 500));
    w->handle_stream();
    EXPECT_EQ(w->stream_row_id(0), base);
    core::boxes[1].append(entry("early", 100));
    core::boxes[1].append(entry("middle", 300));
    w->handle_stream();
    EXPECT_EQ(rows(w->stream), (std::vector<std::string>{"early", "middle", "late"}));
    // "early" and "middle" go in above "late" and push it from index 0 to 2. An id tied to the
    // position would now belong to "early".
    EXPECT_EQ(w->stream_row_id(2), base) << "the first row's id moved with it";
    EXPECT_EQ(w->stream_row_index(base), 2);
    // Three rows took base, base + 1 and base + 2, so the counter stands at base + 3.
    EXPECT_EQ(g.uuid, base + 3);
}

// Pairs one value of g.speaksome with the exact lines that must be spoken, in order. An empty list
// means silence.
struct SpeechCase {
    int speaksome;
    std::vector<std::string> spoken;
};

TEST_F(HomeGuiTest, SpeechFollowsTheSettingWithFocus) {
    const SpeechCase cases[] = {
        {0, {}},
        {1, {"first batch", "later"}},  // every row while the program has the focus
        {2, {"later"}},                 // rows made after their stream's first batch
    };
    for (const auto& c : cases) {
        Mywin* w = open_home();
        activate(w);
        speech->clear();
        g.speaksome = c.speaksome;
        // The last argument is 0 for a row of its stream's first batch and 1 for a later one, the
        // reverse of what the field name first_batch suggests.
        core::boxes[1].append(entry("first batch", 100, 0));
        core::boxes[1].append(entry("later", 200, 1));
        w->handle_stream();
        EXPECT_EQ(speech->texts(), c.spoken) << "speaksome " << c.speaksome;
        // Stream rows cut off speech under way, so a new row is heard at once.
        for (const auto& u : speech->spoken()) EXPECT_TRUE(u.interrupt);
        for (wxWindow* t : wxTopLevelWindows) t->Destroy();
        guitest::pump();
    }
}

TEST_F(HomeGuiTest, EnterOpensPostsAndCommentRepliesOnly) {
    Mywin* w = open_home();
    activate(w);
    // The entry helper makes posts only, so the message is built by hand. Its time of 50 puts it
    // above the post at 100, which makes it row 0.
    auto msg = std::make_shared<reddit::Message>();
    msg->id = "m1";
    msg->created_utc = 50;
    core::StreamEntry m;
    m.line = "Message from alice";
    m.item = msg;
    m.created_utc = 50;
    core::boxes[1].append(m);
    core::boxes[1].append(entry("a post", 100));
    w->handle_stream();

    w->stream->Focus(0);  // the message
    // The handler is called directly and acts on the focused row, so Focus has to come first.
    w->find_subf();
    guitest::pump();
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_TRUE(w->homepanel->IsShown());

    w->stream->Focus(1);  // the post: the post screen, or word that it is not there yet
    w->find_subf();
    guitest::pump();
    // Both outcomes are accepted, because the post screen need not be part of the build.
    const bool opened = !w->homepanel->IsShown();
    const bool told = !boxes->boxes().empty() && boxes->boxes().back().title == "Not available.";
    EXPECT_TRUE(opened || told);
}

TEST_F(HomeGuiTest, AHandOffAfterLogoutDoesNothingAndTheNextAccountStartsClean) {
    Mywin* w = open_home();
    Mywin* before = w;
    core::boxes[1].append(entry("shown", 100));
    w->handle_stream();
    ASSERT_EQ(w->stream->GetItemCount(), 1);

    // A job of this session hands over an entry; then logout destroys the
    // home screen before the GUI thread takes it.
    core::JobTable table;
    queue_stream_jobs(table, 0);
    auto jobs = table.snapshot();
    auto feed_args = jobs[0].args;
    // The job is run by hand, without a scheduler. The arguments it returns are kept for the
    // second run further down.
    feed_args = jobs[0].operation(feed_args);
    // Entries must be waiting at this point, or the empty box after the logout would prove
    // nothing.
    ASSERT_GT(core::boxes[1].size(), 0u);
    wxTheApp->CallAfter([before] { before->handle_stream(); });  // queued by the scheduler
    // The panel is destroyed at once, while the hand-off queued above waits for the pump. It
    // therefore runs on a window without a home screen.
    w->homepanel->Destroy();
    guitest::pump();
    EXPECT_EQ(w->homepanel, nullptr);
    EXPECT_EQ(core::boxes[1].size(), 0u) << "the ended session's entries are dropped";

    // The old job runs once more before its scheduler stops.
    server->world().advance(std::chrono::seconds(server->world().options().interval_seconds));
    jobs[0].operation(feed_args);
    EXPECT_EQ(core::boxes[1].size(), 0u);

    // The next sign-in's home screen starts empty.
    w->setup_main();
    w->handle_stream();
    EXPECT_EQ(w->stream->GetItemCount(), 0);
    EXPECT_TRUE(g.savedsubs.empty());
}

}  // namespace

namespace {

TEST_F(HomeGuiTest, ScrollingModeSpeaksThePostBehindTheSelectedStreamRow) {
    Mywin* w = open_home();
    if (!w->home_scrolling) GTEST_SKIP() << "built without scrolling mode";
    activate(w);
    g.doomscroll = true;
    auto post = std::make_shared<reddit::Submission>();
    post->id = "s1";
    post->name = "t3_s1";
    post->title = "A self post";
    post->is_self = true;
    post->selftext = "Body of the post.";
    post->selftext_html = "<div class=\"md\"><p>Body of the post.</p></div>";
    post->created_utc = 200;
    core::StreamEntry p;
    p.line = "cats, A self post";
    p.item = post;
    p.created_utc = 200;
    auto msg = std::make_shared<reddit::Message>();
    // At time 100 the message becomes row 0 and the post at 200 becomes row 1, so Down goes to the
    // post and Up back to the message.
    msg->created_utc = 100;
    core::StreamEntry m;
    m.line = "Message from alice";
    m.item = msg;
    m.created_utc = 100;
    core::boxes[1].append(m);
    core::boxes[1].append(p);
    w->handle_stream();

    w->stream->SetFocus();
    w->stream->Focus(0);
    guitest::pump();
    // Whatever was said when row 0 took the focus is dropped, so only the move to the post counts.
    speech->clear();
    guitest::press(WXK_DOWN);  // to the post
    ASSERT_TRUE(guitest::pump_until([&] {
        for (const auto& u : speech->spoken())
            if (u.text.find("Body of the post.") != std::string::npos) return true;
        return false;
    })) << ::testing::PrintToString(speech->texts());
    for (const auto& u : speech->spoken())
        if (u.text.find("Body of the post.") != std::string::npos) {
            // Unlike a new stream row, the body waits its turn and does not cut off what is being
            // said.
            EXPECT_FALSE(u.interrupt);
        }

    speech->clear();
    guitest::press(WXK_UP);  // to the message: nothing to read
    // The focus must have moved before the check, as silence about the body would mean nothing
    // while the post is still selected.
    guitest::pump_until([&] { return w->stream->GetFocusedItem() == 0; });
    guitest::pump();
    for (const auto& t : speech->texts()) EXPECT_EQ(t.find("Body of the post."), std::string::npos);
    g.doomscroll = false;
}

}  // namespace
