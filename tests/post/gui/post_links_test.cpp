// Links that lead to the post screen against the fake Reddit server: a post
// link pasted from the server's own web host, and a share link followed from
// a post's body.
#include "tests/post/gui/post_fixture.h"

#include "core/prompts.h"
#include "platform/recorders.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/fixture.h"
#include "tools/fake-reddit/server.h"

TEST_F(PostGuiTest, APastedLinkOnTheSessionsWebHostOpensItsPost) {
    open_window();
    auto p = session->submission(server->world().big_post_id()).fetch();
    auto prompts = std::make_unique<core::RecordingPrompts>();
    // The answer is set before install_prompts takes ownership of the recorder, and both come
    // before run_reddit, which asks for the link.
    prompts->answer_text(server->base_url() + p->permalink);
    core::install_prompts(std::move(prompts));
    win->run_reddit("Paste post link.");
    ASSERT_TRUE(wait_comments());
    // An error box would mean that the pasted link was refused, even if some post had opened.
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(home->IsShown());
    EXPECT_EQ(post_id(win->post), p->id);
    EXPECT_EQ(win->actual, 1);
    // Takes the recorder out again, so its answer does not reach a later test.
    core::install_prompts(nullptr);
}

TEST_F(PostGuiTest, AShareLinkInABodyOpensItsPostInPlace) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    // Picks a post other than the one about to be opened: row 0 gives 1, and any other row gives
    // 0. With the same post, the id check below would pass without the link being followed.
    auto b = reddit::as<reddit::Submission>(g.subrc[row == 0 ? 1 : 0]);
    ASSERT_TRUE(b);
    // The query string makes the redirect target differ from the plain permalink, so the post must
    // be found with it attached.
    const std::string moved_to = "https://www.reddit.com" + b->permalink + "?share_id=x&utm_source=share";
    // The handler runs when the request comes in, so it holds its own copy of the target address.
    server->fixture().route("GET", "/r/{sub}/s/AbCdEf", [moved_to](const fake_reddit::Request&) {
        fake_reddit::Response r = fake_reddit::html(301, "moved");
        r.header("Location", moved_to);
        return r;
    });
    // Installed before the link is opened, so that a launch of the browser would be recorded.
    auto& shell = platform::install_recording_shell();
    open_row(row);

    win->openlink("https://www.reddit.com/r/" + b->subreddit + "/s/AbCdEf");
    // Waits for the id to change as well, because the post panel already exists from open_row.
    ASSERT_TRUE(guitest::pump_until([&] { return post_id(win->post) == b->id && win->postpanel; }));
    ASSERT_TRUE(wait_comments());
    EXPECT_TRUE(shell.links().empty()) << "not the browser";
    EXPECT_EQ(win->posthistory.size(), 2u) << "the post it was on waits on the history";
    EXPECT_EQ(win->actual, 0);
}

TEST_F(PostGuiTest, APostLinkWithNoPostScreenToReplaceGoesToTheBrowser) {
    open_window();
    auto p = session->submission(server->world().big_post_id()).fetch();
    auto& shell = platform::install_recording_shell();
    const std::string link = "https://www.reddit.com" + p->permalink;
    // Only the post list is open at this point, unlike in the share link test, where a post was
    // already showing.
    win->openlink(link);
    ASSERT_TRUE(guitest::pump_until([&] { return !shell.links().empty(); }));
    // The browser gets the address exactly as it was passed to openlink.
    EXPECT_EQ(shell.links().front(), link);
    EXPECT_EQ(win->postpanel, nullptr);
    EXPECT_TRUE(home->IsShown());
}
