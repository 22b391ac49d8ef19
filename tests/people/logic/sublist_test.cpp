// The subreddit list's menu decisions and the requests of its actions over
// real HTTP against the fake Reddit server: subscriptions with the feed,
// the moderators, the message to them, the description, and the worker of
// "Unsubscribe from all." (run here without any window at all).
#include <gtest/gtest.h>

#include <atomic>

#include "people/sublist_logic.h"
#include "platform/http.h"
#include "reddit/errors.h"
#include "reddit/session.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

using namespace people;

namespace {

// Gives name and display_name the same text, so a test need not care which of the two the menu
// code reads.
SubItem sub(const std::string& name, bool subscribed = true) {
    SubItem i;
    i.name = i.display_name = name;
    i.subscribed = subscribed;
    return i;
}

// Each test gets its own fake server and a session pointed at it, so subscriptions, routes and
// recorded requests never carry over from one test to the next. The helpers prepare the server's
// state directly and read results back through the session, as the program itself would.
class SublistRequests : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // Both base addresses lead to the same fake server, so no request of the session is aimed
        // at the real service.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
    }
    void TearDown() override {
        // Reverse of the set-up order: the session goes while its server still exists, then the
        // client's connections are closed, and the server is destroyed last.
        session.reset();
        platform::http::close_connections();
        server.reset();
    }
    // Leaves the user subscribed to exactly these subreddits.
    void subscribe_only(const std::vector<std::string>& names) {
        auto& w = server->world();
        // Everything is unsubscribed first, because subscribing only adds names. An empty list
        // therefore leaves the user with no subscriptions at all.
        w.subscribe(w.subreddit_names(), false);
        ASSERT_TRUE(w.subscribe(names, true));
        // Forgets what was recorded so far, so that later request counts cover only what the test
        // itself sends.
        server->fixture().clear_requests();
    }
    std::vector<std::string> subscriptions_now() {
        std::vector<std::string> out;
        // Reads over HTTP rather than from the server's world, so the result has the order the
        // code under test will meet. The loop ends at the first null item, and items that are not
        // subreddits are skipped.
        reddit::Listing l = session->listing("/subreddits/mine/subscriber", {}, std::nullopt);
        while (auto t = l.next())
            if (auto s = reddit::as<reddit::Subreddit>(t)) out.push_back(s->display_name);
        return out;
    }
    // The subreddits the unsubscriptions named, in the order sent.
    std::vector<std::string> unsubscribed() {
        std::vector<std::string> out;
        // Looks only at recorded posts to the subscription address and expects each to be an
        // "unsub". It therefore suits tests that send no subscribe request after the log was
        // cleared.
        for (const auto& r : server->fixture().requests("POST", "/api/subscribe")) {
            EXPECT_EQ(r.form_param("action"), "unsub");
            out.push_back(r.form_param("sr_name"));
        }
        return out;
    }
    std::unique_ptr<fake_reddit::Server> server;
    SessionPtr session;
};

}  // namespace

// ------------------------------------------------------------ the menu

TEST(SublistMenu, TheMenuKeyShowsAMenuOnlyOnASubreddit) {
    // Three items make rows 0 to 2 valid, so row 3 is the first one past the list, where the
    // window shows "Back.".
    const std::vector<SubItem> items{front_page_item(), sub("python"), sub("blind", false)};
    struct Case {
        long row;
        SubMenuDecision want;
    } cases[] = {
        {-1, SubMenuDecision::NoRow},  // no focused row
        {0, SubMenuDecision::None},    // the front page
        {1, SubMenuDecision::Show},
        {2, SubMenuDecision::Show},
        {3, SubMenuDecision::None},    // "Back."
        {7, SubMenuDecision::None},
    };
    // Rows past "Back.", such as 7, must give None as well, so the decision cannot index the list
    // without checking its size.
    for (const auto& c : cases) EXPECT_EQ(sub_menu_decision(c.row, items), c.want) << "row " << c.row;
    // A lookup that found nothing: row 0 is "Back.".
    EXPECT_EQ(sub_menu_decision(0, {}), SubMenuDecision::None);
}

TEST(SublistMenu, TheFirstItemFollowsTheSubscription) {
    auto labels = [](bool subscribed) {
        std::vector<std::string> out;
        for (const auto& e : sub_menu(subscribed)) out.push_back(e.label);
        return out;
    };
    // The five entries that do not depend on the subscription, in menu order. Sharing them between
    // both expectations proves that only the first label changes.
    const std::vector<std::string> rest{"Description.", "List The Moderators.", "Send a message to The Moderators.",
                                        "View Wiki.", "Subreddit specific format options."};
    std::vector<std::string> followed{"Unsubscribe."}, other{"Subscribe."};
    followed.insert(followed.end(), rest.begin(), rest.end());
    other.insert(other.end(), rest.begin(), rest.end());
    EXPECT_EQ(labels(true), followed);
    EXPECT_EQ(labels(false), other);
}

// ------------------------------------------------- unsubscribe from all

TEST(SublistProgress, IsTheWholePartOfThePercentage) {
    // The percentage is cut, not rounded: 2 of 3 is 66.67 and gives 66, 6 of 7 is 85.7 and gives
    // 85. A total of zero must give 0 instead of dividing by it.
    struct Case {
        std::size_t k, n;
        int want;
    } cases[] = {{1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {1, 1, 100}, {1, 7, 14}, {6, 7, 85}, {0, 5, 0}, {0, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(progress_after(c.k, c.n), c.want) << c.k << "/" << c.n;
}

TEST_F(SublistRequests, UnsubscribingFromAllEndsEachSubscriptionAndReportsItsProgressThenDone) {
    subscribe_only({"python", "blind", "worldnews"});
    // Taken before the work starts, since afterwards the listing is empty and the order could no
    // longer be compared.
    const std::vector<std::string> order = subscriptions_now();
    ASSERT_EQ(order.size(), 3u);
    std::atomic<int> progress{0};
    std::vector<int> seen;
    // The last argument is the pause between requests. Here it waits for nothing and instead notes
    // the progress visible at that moment: 1/3, 2/3 and 3/3 give 33, 66 and 100.
    unsubscribe_all(*session, progress, [&] { seen.push_back(progress.load()); });
    EXPECT_EQ(seen, (std::vector<int>{33, 66, 100})) << "one pause after each, the last one included";
    // The done value is stored after the final pause, which is why it does not appear as an extra
    // entry in the values seen.
    EXPECT_EQ(progress.load(), kProgressDone);
    EXPECT_EQ(unsubscribed(), order) << "in the service's order";
    EXPECT_TRUE(subscriptions_now().empty());
    // The feed keeps its subreddits: only subscriptions change.
    EXPECT_TRUE(server->fixture().requests("DELETE", "/api/multi/user/quelmo_tester/m/QuelmoForRedditFeed/r/python")
                    .empty());
}

TEST_F(SublistRequests, UnsubscribingFromAllWithNoSubscriptionsIsDoneAtOnce) {
    subscribe_only({});
    std::atomic<int> progress{0};
    int pauses = 0;
    unsubscribe_all(*session, progress, [&] { ++pauses; });
    EXPECT_EQ(progress.load(), kProgressDone);
    // The pause belongs to a completed unsubscription, so an empty list must not cause one.
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(unsubscribed().empty());
}

TEST_F(SublistRequests, AFailedUnsubscriptionEndsTheWorkAndTheRestStay) {
    subscribe_only({"python", "AskReddit", "worldnews", "accessibility", "blind"});
    const std::vector<std::string> order = subscriptions_now();
    ASSERT_EQ(order.size(), 5u);
    int calls = 0;
    // This route replaces the server's own handling, so it has to end the subscription in the
    // world itself. The second call fails, which leaves the first subreddit unsubscribed and four
    // untouched.
    server->fixture().route("POST", "/api/subscribe", [&](const fake_reddit::Request& r) {
        if (++calls == 2) return fake_reddit::server_error();
        server->world().subscribe({r.form_param("sr_name")}, false);
        return fake_reddit::json("{}");
    });
    std::atomic<int> progress{0};
    std::vector<int> seen;
    unsubscribe_all(*session, progress, [&] { seen.push_back(progress.load()); });
    EXPECT_EQ(progress.load(), kProgressDone);
    // One of five done is 20 percent. The failed second request neither raises the progress nor
    // reaches the pause.
    EXPECT_EQ(seen, std::vector<int>{20});
    // All but the first name, in the same order: the work stops at the failure rather than
    // skipping to the third subreddit.
    const std::vector<std::string> left(order.begin() + 1, order.end());
    EXPECT_EQ(subscriptions_now(), left);

    // A listing that cannot be read ends the work the same way.
    server->fixture().route("GET", "/subreddits/mine/subscriber", fake_reddit::server_error());
    // Reset first, or the done value left by the run above would satisfy the check even if this
    // run stored nothing.
    progress = 0;
    unsubscribe_all(*session, progress, [] {});
    EXPECT_EQ(progress.load(), kProgressDone);
}

// ------------------------------------------------------- subscriptions

TEST_F(SublistRequests, SubscribingJoinsTheFeedAndUnsubscribingLeavesIt) {
    subscribe_only({});
    const FeedMulti feed{"quelmo_tester", "QuelmoForRedditFeed"};
    const std::string feed_path = "/api/multi/user/quelmo_tester/m/QuelmoForRedditFeed/r/python";
    // With a feed given, one call makes two changes: a PUT that adds the subreddit to the feed,
    // and the subscription itself.
    change_subscription(*session, "python", true, feed);
    EXPECT_EQ(server->fixture().requests("PUT", feed_path).size(), 1u);
    EXPECT_EQ(subscriptions_now(), std::vector<std::string>{"python"});
    EXPECT_TRUE(is_subscribed(*session, "python"));

    change_subscription(*session, "python", false, feed);
    EXPECT_EQ(server->fixture().requests("DELETE", feed_path).size(), 1u);
    EXPECT_TRUE(subscriptions_now().empty());
    EXPECT_FALSE(is_subscribed(*session, "python"));

    // Not in the feed: the unsubscription goes on all the same.
    change_subscription(*session, "python", true, std::nullopt);
    // Makes the removal from the feed fail. That error must be swallowed, unlike a failed
    // addition, so that the subscription still ends.
    server->fixture().route("DELETE", feed_path, fake_reddit::server_error());
    change_subscription(*session, "python", false, feed);
    EXPECT_TRUE(subscriptions_now().empty());
}

TEST_F(SublistRequests, AFailedSubscriptionIsThrownAndChangesNothing) {
    subscribe_only({});
    // A subreddit the feed refuses is not subscribed to either.
    EXPECT_THROW(change_subscription(*session, "no_such_place", true,
                                     FeedMulti{"quelmo_tester", "QuelmoForRedditFeed"}),
                 reddit::Failure);
    // No subscription request was sent, which shows that the feed is changed first and that its
    // failure stops the rest.
    EXPECT_TRUE(server->fixture().requests("POST", "/api/subscribe").empty());
    // Now the subscription request itself fails. No feed is passed, so the exception can only come
    // from that request.
    server->fixture().route("POST", "/api/subscribe", fake_reddit::server_error());
    EXPECT_THROW(change_subscription(*session, "python", true, std::nullopt), reddit::Failure);
    EXPECT_TRUE(subscriptions_now().empty());
}

// ---------------------------------------------- moderators and the mail

TEST_F(SublistRequests, TheModeratorsComeInTheServicesOrder) {
    // The raw answer is parsed separately to show that moderator_names returns what
    // moderator_names_of finds in it, without sorting or filtering.
    const auto j = session->get_raw("/r/python/about/moderators");
    const std::vector<std::string> names = moderator_names(*session, "python");
    EXPECT_EQ(names, moderator_names_of(j));
    EXPECT_EQ(names, (std::vector<std::string>{"night_owl_reader", "friendly_fern"}));
    EXPECT_THROW(moderator_names(*session, "no_such_place"), reddit::Failure);
    // The recorded shape of the answer.
    EXPECT_EQ(moderator_names_of(R"({"kind": "UserList", "data": {"children": [
        {"date": 1337669007.0, "mod_permissions": ["all"], "name": "bboe_dev", "id": "t2_7s22u"},
        {"date": 1483592371.0, "mod_permissions": ["all"], "name": "someone", "id": "t2_4cixf"}]}})"),
              (std::vector<std::string>{"bboe_dev", "someone"}));
}

TEST_F(SublistRequests, TheMessageGoesToTheModeratorsWithWhatWasTyped) {
    message_moderators(*session, "Python", "  ", "Hello,\nmods.");
    const auto sent = server->fixture().requests("POST", "/api/compose");
    ASSERT_EQ(sent.size(), 1u);
    // The recipient is the subreddit's name behind "/r/", with its capital letter kept.
    EXPECT_EQ(sent[0].form_param("to"), "/r/Python");
    EXPECT_EQ(sent[0].form_param("subject"), "  ") << "not trimmed";
    EXPECT_EQ(sent[0].form_param("text"), "Hello,\nmods.");
    // Checks the server's side too: the message was accepted and stored, not merely sent.
    const auto kept = server->world().sent_messages();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back()[0], "/r/Python");

    // The service's own refusal is a failure, not a message sent.
    EXPECT_THROW(message_moderators(*session, "no_such_place", "Hi", "There"), reddit::Failure);
}

TEST_F(SublistRequests, TheDescriptionIsTheSubredditsHtmlOrSaysItCannotBeRead) {
    const std::string html = description_html(*session, "python");
    EXPECT_EQ(html, session->subreddit("python").fetch()->description_html);
    EXPECT_NE(html.find("<div class=\"md\">"), std::string::npos);
    // A failed fetch becomes a fixed text here instead of an exception, unlike the moderator list
    // and the message, which throw.
    EXPECT_EQ(description_html(*session, "no_such_place"), kDescriptionUnreadable);
}
