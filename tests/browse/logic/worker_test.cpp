// The load worker walking the client's real listings of the fake Reddit
// server: pages, withdrawn loads, pinned posts and failed pages.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "browse/post_list_logic.h"
#include "browse/source.h"
#include "platform/http.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "tools/fake-reddit/server.h"

using namespace browse;

namespace {

// Gathers what one load reports through the callbacks that output() builds. The callbacks take m
// before they touch a field, and copy() takes it to read the rows. The tests read refocus,
// failures and flairs_calls, and clear rows between pages, without the lock, which holds only
// because they do so after load_sub has returned.
struct Collected {
    std::mutex m;
    std::vector<BrowseRow> rows;
    std::vector<std::pair<std::int64_t, long>> refocus;
    // Only the item count of a failure is kept; the load's id and the exception are dropped by the
    // callback.
    std::vector<long> failures;
    std::size_t flairs_calls = 0;
    std::vector<BrowseRow> copy() {
        std::lock_guard<std::mutex> l(m);
        return rows;
    }
};

// The callbacks hold c by reference, so the Collected must outlive the LoadOutput and any load
// that uses it.
LoadOutput output(Collected& c) {
    LoadOutput out;
    out.row = [&c](BrowseRow r) {
        std::lock_guard<std::mutex> l(c.m);
        c.rows.push_back(std::move(r));
    };
    out.refocus = [&c](std::int64_t id, long n) {
        std::lock_guard<std::mutex> l(c.m);
        c.refocus.emplace_back(id, n);
    };
    out.failed = [&c](std::int64_t, std::exception_ptr, long items) {
        std::lock_guard<std::mutex> l(c.m);
        c.failures.push_back(items);
    };
    out.flairs = [&c](std::vector<BrowseFlair>) {
        std::lock_guard<std::mutex> l(c.m);
        ++c.flairs_calls;
    };
    return out;
}

// Each test gets its own server and a session signed in to it, so the request counts start from
// nothing and a route replaced in one test does not reach the next.
class BrowseWorker : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // Both base addresses lead to the fake server, so neither kind of request goes out to the
        // real Reddit.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
    }
    void TearDown() override {
        // The session goes first, then the open connections, and the server last, so the client
        // holds no connection to a server that is being destroyed.
        session.reset();
        platform::http::close_connections();
        server.reset();
    }
    std::size_t count(const std::string& path) { return server->fixture().count("GET", path); }

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
};

// Rows without an item, such as "Load More.", are passed over, so the result can be shorter than
// the rows given.
std::vector<std::string> ids_of(const std::vector<BrowseRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        if (r.item) out.push_back(id_of(*r.item));
    return out;
}

}  // namespace

TEST_F(BrowseWorker, ThreePagesFollowEachOtherAndPinnedPostsLeadOnlyTheFirst) {
    auto source = subreddit_source(session, "python");
    // Holds the id of the load that is still wanted. It has to equal the job's id, or the load
    // counts as withdrawn.
    std::atomic<std::int64_t> wanted{1};

    // The whole listing at once, for comparison.
    auto whole = source->sort("new", std::nullopt, 30, {});
    // Read straight from the listing without the worker, 30 posts to stand against three pages of
    // 10.
    std::vector<std::string> expected;
    while (auto item = whole->next()) expected.push_back(id_of(*item));
    ASSERT_EQ(expected.size(), 30u);

    Collected c;
    LoadJob first;
    first.id = 1;
    first.listing = source->sort("new", std::nullopt, 10, {});
    first.sticky = [source](int n) { return source->sticky(n); };
    // An empty flair list is enough here: the test checks that the flairs callback runs once, not
    // what it is given.
    first.flairs = [] { return std::vector<BrowseFlair>{}; };
    load_sub(first, wanted, output(c));

    auto rows = c.copy();
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(rows[0].pinned && rows[1].pinned) << "the two pinned posts come first";
    EXPECT_FALSE(rows[2].pinned);
    EXPECT_FALSE(rows.back().item) << "the load ends with \"Load More.\"";
    // Handed to the later pages as skip_ids, so that a pinned post which also stands in the "new"
    // listing is not shown a second time.
    std::set<std::string> pinned = {id_of(*rows[0].item), id_of(*rows[1].item)};
    // Positions count from 1 without a gap, pinned posts and the closing row included.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].y, static_cast<long>(i) + 1);
    EXPECT_EQ(count("/r/python/about/sticky"), 2u);
    EXPECT_EQ(c.flairs_calls, 1u);

    // Pages two and three continue after the last item shown.
    std::vector<BrowseRow> all = rows;
    all.pop_back();  // "Load More." goes before the next page
    auto last_listing = first.listing;
    for (int page = 2; page <= 3; ++page) {
        c.rows.clear();
        LoadJob more;
        more.id = page;
        // Moved on before load_sub runs; left at the previous page's id, it would make this load a
        // withdrawn one from the start.
        wanted = page;
        // The last row must have an item here, which holds because the closing "Load More." row is
        // popped after each page.
        more.listing = first.listing->after(fullname_of(*all.back().item));
        // With 12 rows shown, for example, the new page starts at y = 13, and n below is 11, the
        // index of the last shown row counted from 0.
        more.y = static_cast<long>(all.size()) + 1;
        more.change_focus = true;
        more.n = static_cast<long>(all.size()) - 1;
        more.skip_ids = pinned;
        load_sub(more, wanted, output(c));
        auto page_rows = c.copy();
        ASSERT_GE(page_rows.size(), 2u);
        EXPECT_FALSE(page_rows.back().item);
        EXPECT_EQ(page_rows.front().y, more.y);
        for (const auto& r : page_rows) EXPECT_FALSE(r.pinned) << "no pinned posts on a further page";
        page_rows.pop_back();
        all.insert(all.end(), page_rows.begin(), page_rows.end());
        // Unlike rows, refocus is not cleared between pages: it holds one entry after page two and
        // two after page three.
        ASSERT_EQ(c.refocus.size(), static_cast<std::size_t>(page - 1));
        EXPECT_EQ(c.refocus.back().second, more.n);
    }
    EXPECT_EQ(count("/r/python/about/sticky"), 2u) << "pages two and three ask for no pinned post";

    // Each post once, in the listing's own order, the pinned ones first.
    auto shown = ids_of(all);
    std::set<std::string> unique(shown.begin(), shown.end());
    EXPECT_EQ(unique.size(), shown.size()) << "no post is listed twice";
    std::vector<std::string> want(pinned.size() ? std::vector<std::string>{shown[0], shown[1]} : std::vector<std::string>{});
    for (const auto& id : expected)
        if (!pinned.count(id)) want.push_back(id);
    ASSERT_GE(want.size(), shown.size());
    // Only as many ids as were shown are compared. The size check before it keeps resize from
    // filling up with empty ids.
    want.resize(shown.size());
    EXPECT_EQ(shown, want);
}

TEST_F(BrowseWorker, AWithdrawnLoadStopsAtOnceWithoutLoadMore) {
    auto source = subreddit_source(session, "python");
    std::atomic<std::int64_t> wanted{5};
    Collected c;
    LoadJob job;
    job.id = 5;
    job.listing = source->sort("new", std::nullopt, 160, {});  // two pages of the service
    LoadOutput out = output(c);
    // A copy of the recording callback. The wrapper below replaces out.row, so calling out.row
    // from inside it would call the wrapper again without end.
    auto keep = out.row;
    // A newer load is issued while the worker is in the middle of the list.
    out.row = [&, keep](BrowseRow r) {
        keep(r);
        // Row 120 has been recorded by now, and 6 no longer matches the job's id 5, so the worker
        // has to stop with exactly 120 rows.
        if (r.y == 120) wanted = 6;
    };
    load_sub(job, wanted, out);
    auto rows = c.copy();
    ASSERT_EQ(rows.size(), 120u);
    EXPECT_TRUE(rows.back().item) << "a withdrawn load adds no \"Load More.\"";
    EXPECT_EQ(count("/r/python/new"), 2u) << "no page is asked after the withdrawal";

    // Withdrawn before it starts: nothing at all, not even a pinned post.
    Collected none;
    // No longer the job's id 5, so the load is withdrawn from the outset.
    wanted = -1;
    job.sticky = [source](int n) { return source->sticky(n); };
    load_sub(job, wanted, output(none));
    EXPECT_TRUE(none.copy().empty());
}

TEST_F(BrowseWorker, AFailedPageIsToldAndTheListStillOffersLoadMore) {
    // Replaces the server's answer for this one path, before the load asks for its first page.
    server->fixture().route("GET", "/r/python/new", fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    auto source = subreddit_source(session, "python");
    std::atomic<std::int64_t> wanted{3};
    Collected c;
    LoadJob job;
    job.id = 3;
    job.listing = source->sort("new", std::nullopt, 25, {});
    // Throws like a subreddit without pinned posts. This must not be told as a failure: the single
    // one expected below belongs to the listing.
    job.sticky = [](int) -> std::shared_ptr<const reddit::Submission> { throw std::runtime_error("none pinned"); };
    load_sub(job, wanted, output(c));
    auto rows = c.copy();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].item);
    EXPECT_EQ(rows[0].y, 1);
    ASSERT_EQ(c.failures.size(), 1u);
    EXPECT_EQ(c.failures[0], 0) << "nothing came before the failure";
}

TEST_F(BrowseWorker, FrontPageAndRedditorSourcesListAndRefuseSortsTheyLack) {
    auto front = front_page_source(session);
    EXPECT_EQ(front->display_name(), "Front Page.");
    EXPECT_EQ(front->title(), "Front Page.");
    auto l = front->sort("hot", std::nullopt, 5, {});
    int n = 0;
    while (l->next()) ++n;
    EXPECT_EQ(n, 5);
    auto mine = redditor_source(session, "quelmo_tester", false, "Your Submissions.");
    EXPECT_FALSE(mine->has_sort("rising"));
    // Asking for a sort that has_sort denies throws at once, before an item is read.
    EXPECT_THROW(mine->sort("rising", std::nullopt, 5, {}), NoSuchSort);
    // Only the making of the listing is checked; no item is read from it.
    EXPECT_TRUE(mine->sort("top", std::string("week"), 5, {}));
    auto all = subreddit_source(session, "all", "All.");
    EXPECT_EQ(all->display_name(), "All.");
    EXPECT_FALSE(all->held_wiki_enabled()) << "r/all's data are never fetched for the buttons";
}
