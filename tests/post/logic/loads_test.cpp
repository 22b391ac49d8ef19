// Comment loads: a result reaches the hand-off only while its load is
// wanted, failures are handed on, and a withdrawn load leaves nothing behind.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "post/post_logic.h"
#include "reddit/objects.h"

namespace {

// Makes n blank comments; the tests tell one result from another by its count alone.
std::vector<post::ItemPtr> items(int n) {
    std::vector<post::ItemPtr> v;
    for (int i = 0; i < n; ++i) v.push_back(std::make_shared<reddit::Comment>());
    return v;
}

TEST(CommentLoads, IssueDeliverWithdraw) {
    core::ThreadPool pool;
    core::CommentSlot slot;
    // Starting from 7 shows that issue counts on from the pool's last id: the load gets 8, and id2
    // records 8 as the one now wanted.
    pool.id = 7;
    const auto id = post::CommentLoads::issue(pool, slot);
    EXPECT_EQ(id, 8);
    EXPECT_EQ(pool.id2, 8);
    // Accepted because the id passed in equals pool.id2; the same call is refused after the
    // withdrawal below.
    EXPECT_TRUE(post::CommentLoads::deliver(pool, slot, id, items(2)));
    ASSERT_TRUE(slot.ready());
    EXPECT_EQ(slot.take()->size(), 2u);

    // An empty list is a result (a post without comments).
    EXPECT_TRUE(post::CommentLoads::deliver(pool, slot, id, {}));
    EXPECT_TRUE(slot.ready());

    // The slot is full at this moment on purpose, so that the emptying can be seen and not only
    // the change of id2.
    post::CommentLoads::withdraw(pool, slot);
    EXPECT_EQ(pool.id2, -1);
    EXPECT_FALSE(slot.ready()) << "withdrawing empties the hand-off";
    EXPECT_FALSE(post::CommentLoads::deliver(pool, slot, id, items(1)));
    EXPECT_FALSE(slot.ready());
}

TEST(CommentWorker, SuccessFailureAndWithdrawn) {
    core::ThreadPool pool;
    core::CommentSlot slot;
    int failures = 0;
    auto count = [&](std::exception_ptr) { ++failures; };

    auto id = post::CommentLoads::issue(pool, slot);
    // Called directly on the test's thread, so the slot and the failure count are final when it
    // returns. The taken result leaves the slot empty for the failure that follows.
    post::thread_comments([] { return items(3); }, id, pool, slot, count);
    ASSERT_TRUE(slot.ready());
    EXPECT_EQ(slot.take()->size(), 3u);

    // The id is still wanted, so the exception is caught and passed to the handler. The lambda
    // names its return type because a body that only throws would be deduced as void.
    post::thread_comments([]() -> std::vector<post::ItemPtr> { throw std::runtime_error("500"); }, id, pool, slot,
                          count);
    EXPECT_EQ(failures, 1) << "a failed load still wanted is reported";
    EXPECT_FALSE(slot.ready()) << "a failure is not a post without comments";

    // The same failing load runs again; only id2 differs now, and that decides whether the handler
    // is called.
    post::CommentLoads::withdraw(pool, slot);
    post::thread_comments([]() -> std::vector<post::ItemPtr> { throw std::runtime_error("500"); }, id, pool, slot,
                          count);
    EXPECT_EQ(failures, 1) << "the failure of a withdrawn load is dropped";
}

// Closing before the comments arrive and opening another post: the first
// post's late list never reaches the second screen's hand-off.
TEST(CommentWorker, LateResultOfAClosedScreenIsDropped) {
    core::ThreadPool pool;
    core::CommentSlot slot;
    // The mutex, condition variable and flag hold the first load inside its fetch until the screen
    // has been closed and the second load issued.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;

    const auto first = post::CommentLoads::issue(pool, slot);
    std::thread worker([&] {
        post::thread_comments(
            [&] {
                std::unique_lock<std::mutex> l(m);
                cv.wait(l, [&] { return release; });
                return items(5);
            },
            first, pool, slot, {});
    });
    post::CommentLoads::withdraw(pool, slot);  // the screen closes
    // Issued before the first load is let go, so the late list meets a live load with another id
    // and not just the -1 of a closed screen.
    const auto second = post::CommentLoads::issue(pool, slot);
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    // After the join the first load has either delivered or been dropped, so the empty slot below
    // is a final answer and not a matter of timing.
    worker.join();
    EXPECT_FALSE(slot.ready()) << "the first post's list was dropped";
    post::thread_comments([] { return items(1); }, second, pool, slot, {});
    ASSERT_TRUE(slot.ready());
    EXPECT_EQ(slot.take()->size(), 1u);
}

}  // namespace
