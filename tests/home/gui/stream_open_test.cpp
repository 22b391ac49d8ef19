// Enter on a stream row that the inbox job brought from the fake server: a
// comment reply opens the post it was made on.
#include "tests/home/gui/home_fixture.h"

#include "core/wxg.h"
#include "home/home_logic.h"
#include "reddit/objects.h"

namespace {

TEST_F(HomeGuiTest, EnterOnAnInboxReplyOpensItsPost) {
    Mywin* w = open_home();
    activate(w);
    core::JobTable table;
    queue_stream_jobs(table, 0);
    auto jobs = table.snapshot();
    jobs[1].operation(jobs[1].args);  // the inbox's first batch
    w->handle_stream();

    long reply_row = -1;
    std::shared_ptr<const reddit::Comment> reply;
    for (long i = 0; i < w->stream->GetItemCount() && reply_row < 0; ++i) {
        const long at = w->stream_row_index(w->stream_row_id(i));
        if (at < 0) continue;
        if (auto c = reddit::as<reddit::Comment>(g.savedsubs[static_cast<std::size_t>(at)]); c && c->was_comment) {
            reply_row = i;
            reply = c;
        }
    }
    ASSERT_GE(reply_row, 0) << "the fake inbox holds a comment reply";
    // The post as the reply's address names it ("/r/sub/comments/POST/...").
    const auto post_id = home::post_id_from_url(reply->context);

    w->stream->SetFocus();
    w->stream->Focus(reply_row);
    w->find_subf();
    ASSERT_TRUE(guitest::pump_until([&] { return !w->homepanel->IsShown() || !boxes->boxes().empty(); }));
    if (!boxes->boxes().empty() && boxes->boxes().back().title == home::kNotAvailableTitle)
        GTEST_SKIP() << "this build has no post screen";
    ASSERT_FALSE(w->homepanel->IsShown()) << "the post screen opened";
    if constexpr (requires { w->post; w->actual; }) {
        auto shown = reddit::as<reddit::Submission>(w->post);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->id, post_id);
        EXPECT_EQ(w->actual, 4) << "closing it returns to the stream list";
    }
}

}  // namespace
