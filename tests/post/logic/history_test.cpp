// The history of viewed posts, the post history and where closing returns.
#include <gtest/gtest.h>

#include <memory>

#include "post/post_logic.h"
#include "reddit/objects.h"

namespace {

// record_viewed treats the id as the key: an entry with the same id is taken out before the new
// one goes to the end, so the title from the latest visit is the one kept.
TEST(Viewed, EachPostOnceNewestLastAtMost49) {
    std::vector<core::ViewedPost> v;
    post::record_viewed(v, "a", "A");
    post::record_viewed(v, "b", "B");
    post::record_viewed(v, "a", "A again");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], core::ViewedPost("b", "B"));
    EXPECT_EQ(v[1], core::ViewedPost("a", "A again")) << "reopening moves the post to the end";

    v.clear();
    for (int i = 0; i < 49; ++i) post::record_viewed(v, "p" + std::to_string(i), "t");
    post::record_viewed(v, "new", "N");
    // p0 to p48 fill the 49 places. "new" would be the fiftieth, so the oldest, p0, goes and p1
    // becomes the front.
    ASSERT_EQ(v.size(), 49u);
    EXPECT_EQ(v.front().first, "p1");
    EXPECT_EQ(v.back().first, "new");
    // Reopening one already held keeps 49 and drops nothing else.
    post::record_viewed(v, "p10", "t");
    ASSERT_EQ(v.size(), 49u);
    // Taking p10 out first leaves 48, and adding it again makes 49, so the limit is not passed and
    // p1 stays.
    EXPECT_EQ(v.front().first, "p1");
    EXPECT_EQ(v.back().first, "p10");
}

// A post with nothing but an id, which is all the history tests compare.
post::ItemPtr make(const std::string& id) {
    auto p = std::make_shared<reddit::Submission>();
    p->id = id;
    return p;
}
// "-" stands for null. The static cast holds because the items in these tests come from make,
// which builds a Submission.
std::string id_of(const post::ItemPtr& p) { return p ? static_cast<const reddit::Submission&>(*p).id : "-"; }

TEST(PostHistory, ClosingOneAtATime) {
    // A, then B and C opened one from another.
    std::vector<post::ItemPtr> h = {make("A"), make("B"), make("C")};
    // Closing C reopens B (which its opening pushes back).
    auto again = post::pop_for_close(h);
    EXPECT_EQ(id_of(again), "B");
    // The call removed both C and B, leaving A. The caller has to push the returned post back, as
    // opening it does, or the next close would skip a step.
    EXPECT_EQ(h.size(), 1u);
    h.push_back(again);
    again = post::pop_for_close(h);
    EXPECT_EQ(id_of(again), "A");
    h.push_back(again);
    EXPECT_EQ(post::pop_for_close(h), nullptr) << "the last post returns to the came-from screen";
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(post::pop_for_close(h), nullptr) << "an empty history is harmless";
}

TEST(PostHistory, CloseAllCutsToTheTop) {
    std::vector<post::ItemPtr> h = {make("A"), make("B"), make("C")};
    post::cut_to_top(h);
    // The survivor is the last entry, the post on the screen, so the close that follows finds
    // nothing beneath it and returns null.
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(id_of(h[0]), "C");
    EXPECT_EQ(post::pop_for_close(h), nullptr);
    std::vector<post::ItemPtr> empty;
    post::cut_to_top(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ReturnTable, ByCameFromCode) {
    using R = post::ReturnTo;
    // Codes without a screen of their own, here 3, -1 and 99, fall back to the post list just like
    // 0.
    const std::pair<int, R> cases[] = {{0, R::PostList}, {1, R::Home},      {2, R::Message}, {4, R::Stream},
                                       {11, R::ModPanel}, {12, R::History}, {3, R::PostList}, {-1, R::PostList},
                                       {99, R::PostList}};
    for (auto [code, target] : cases) EXPECT_EQ(post::return_target(code), target) << code;
}

}  // namespace
