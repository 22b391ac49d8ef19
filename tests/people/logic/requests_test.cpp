// The lookups, the profile text and the friend, trust, block and profile
// settings requests over real HTTP against the fake Reddit server.
#include <gtest/gtest.h>

#include "people/people_logic.h"
#include "platform/http.h"
#include "reddit/session.h"
#include "tools/fake-reddit/server.h"

using namespace people;

namespace {

// Runs the request functions without any window. Each test gets a fresh server, so what one test
// subscribes, creates or blocks cannot reach the next.
class PeopleRequests : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // The server has to be running by now, since its address goes into the settings and its
        // refresh token into the session.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
    }
    void TearDown() override {
        // The session goes first, then the connections kept open by the HTTP layer, and the server
        // last, so that nothing is left talking to a server that is gone.
        session.reset();
        platform::http::close_connections();
        server.reset();
    }
    std::unique_ptr<fake_reddit::Server> server;
    SessionPtr session;
};

}  // namespace

TEST_F(PeopleRequests, LookupListingsAreLabelledAndSorted) {
    SubSource popular;
    popular.listing = session->listing(sub_lookup_path(SubLookup::Popular));
    std::vector<SubEntry> plain = load_subreddits(session, popular, false);
    ASSERT_FALSE(plain.empty());
    // Compares neighbours in lower case, which is enough to prove the whole order. The ASSERT
    // before it keeps an empty result from passing unnoticed.
    for (std::size_t i = 1; i < plain.size(); ++i) EXPECT_LE(lower(plain[i - 1].label), lower(plain[i].label));
    for (const auto& e : plain) EXPECT_EQ(e.label, e.item.display_name);

    SubSource counted;
    // A listing is read by stepping through it, so the second load gets one of its own instead of
    // continuing the first.
    counted.listing = session->listing(sub_lookup_path(SubLookup::Popular));
    for (const auto& e : load_subreddits(session, counted, true)) {
        // Must be an ASSERT, because the next line dereferences the optional count.
        ASSERT_TRUE(e.item.subscribers) << e.label;
        EXPECT_EQ(e.label, e.item.display_name + ", " + std::to_string(*e.item.subscribers) + " subscribers");
    }
}

TEST_F(PeopleRequests, NamesOnlyAreFetchedForTheirCountAndAFailedOneKeepsItsName) {
    SubSource names;
    // Items made from a bare name carry no subscriber count, so asking for counts means a request
    // for them. One of the two names does not exist on the server.
    names.items = {named_sub_item("python"), named_sub_item("no_such_place")};
    std::vector<SubEntry> e = load_subreddits(session, names, true);
    ASSERT_EQ(e.size(), 2u);
    // The failed name is neither dropped nor allowed to spoil the other row. It also comes first,
    // as "no_such_place" sorts before "python" although it was given second.
    EXPECT_EQ(e[0].label, "no_such_place");
    EXPECT_NE(e[1].label.find("python, "), std::string::npos);
    EXPECT_NE(e[1].label.find(" subscribers"), std::string::npos);
    // Without the counts nothing is asked for.
    const std::size_t before = session->requests_sent();
    // The same source is loaded again, this time without counts. Comparing the session's request
    // counter proves that the names alone are enough for the rows.
    load_subreddits(session, names, false);
    EXPECT_EQ(session->requests_sent(), before);
}

TEST_F(PeopleRequests, SearchRandomRecommendedAndCreate) {
    SubSource search;
    search.listing = session->listing("/subreddits/search", {{"q", "blind"}});
    std::vector<SubEntry> found = load_subreddits(session, search, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].item.name, "blind");

    const SubItem random = random_subreddit(session);
    EXPECT_FALSE(random.name.empty());
    // Marks an item of which nothing but the name is known, as with the bare names above.
    EXPECT_TRUE(random.by_name_only);

    std::vector<SubItem> rec = recommended_subreddits(session, {"python", "blind"});
    ASSERT_FALSE(rec.empty());
    // The subreddits the recommendation is based on must not come back as recommendations
    // themselves.
    for (const auto& r : rec) EXPECT_TRUE(r.name != "python" && r.name != "blind");

    create_subreddit(session, "brand_new_place");
    // Reads the new subreddit back from the server, so the creation is proved by its effect and
    // not by the absence of an exception.
    EXPECT_EQ(session->subreddit("brand_new_place").fetch()->display_name, "brand_new_place");
    // The service's own refusal is a failure, never a success.
    EXPECT_THROW(create_subreddit(session, "brand_new_place"), reddit::ApiError);
}

TEST_F(PeopleRequests, SubscriptionsComeWholeAndSorted) {
    std::vector<SubItem> subs = subscriptions(session);
    // The number and the two end names come from the fake server's starting data. Changing that
    // data means changing this test.
    ASSERT_EQ(subs.size(), 6u);
    EXPECT_EQ(subs.front().display_name, "accessibility");
    EXPECT_EQ(subs.back().display_name, "worldnews");
    // The complete list has to come from a single request, with no further one for a next page.
    EXPECT_EQ(server->fixture().count("GET", "/subreddits/mine/subscriber"), 1u);
}

TEST_F(PeopleRequests, PopularRedditorsAreProfileSubredditsAndSearchFindsRedditors) {
    PeopleSource popular;
    popular.listing = session->listing("/users/popular");
    std::vector<PersonItem> p = load_people(popular);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(p.front().profile_subreddit);
    // rfind with position 0 tests for a prefix. Profile subreddits carry the name of their owner
    // behind "u_".
    EXPECT_EQ(p.front().name.rfind("u_", 0), 0u);

    PeopleSource search;
    search.listing = session->listing("/users/search", {{"q", "friendly"}});
    std::vector<PersonItem> s = load_people(search);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FALSE(s[0].profile_subreddit);
    EXPECT_EQ(s[0].name, "friendly_fern");
    // Guards the dereference in the next line. The search result brings the full redditor along,
    // which is where the friend state comes from.
    ASSERT_TRUE(s[0].redditor);
    EXPECT_TRUE(s[0].redditor->is_friend);
}

TEST_F(PeopleRequests, ProfileLinesOfAModeratorWithTrophies) {
    auto r = session->redditor("friendly_fern").fetch();
    std::vector<std::string> lines = profile_lines(session, *r);
    // Makes the fixed indexes below valid. The name and the title have fixed places at the top,
    // while the lines further down are looked up by their text wherever they stand.
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Name: friendly_fern.");
    EXPECT_EQ(lines[1], "Title: Not set.");
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("Is your friend: yes."));
    EXPECT_TRUE(has("Moderates subreddits: yes."));
    // Two names are joined with "and", in the order the service gives them, not sorted.
    EXPECT_TRUE(has("Subreddits moderated: blind and accessibility"));
    EXPECT_TRUE(has("  Trophies:"));
    EXPECT_TRUE(has("Verified Email,"));
    EXPECT_EQ(lines.back(), "Just a reader.");
    const std::string html = profile_html(lines);
    EXPECT_EQ(html.rfind("Name: friendly_fern.<br>", 0), 0u);
    // Together with the check before it this shows that a break follows both the first and the
    // last line, so the breaks end lines and do not merely separate them.
    EXPECT_EQ(html.substr(html.size() - 4), "<br>");
}

TEST_F(PeopleRequests, FriendTrustAndBlockRoundTrips) {
    const std::string who = "maple_keys";
    // Fetches the friends again on each call, so the checks see the server's state and not a
    // remembered one.
    auto is_friend = [&] {
        std::vector<std::string> f = friends(session);
        return std::find(f.begin(), f.end(), who) != f.end();
    };
    EXPECT_FALSE(is_friend());
    set_friend(session, who, true);
    EXPECT_TRUE(is_friend());
    // Counts by method and full path: the same address serves both ways, PUT to add the friend and
    // DELETE to remove.
    EXPECT_EQ(server->fixture().count("PUT", "/api/v1/me/friends/maple_keys"), 1u);
    set_friend(session, who, false);
    EXPECT_FALSE(is_friend());
    EXPECT_EQ(server->fixture().count("DELETE", "/api/v1/me/friends/maple_keys"), 1u);

    EXPECT_FALSE(is_trusted(session, who));
    set_trusted(session, who, true);
    // Asked in capitals on purpose, since names have to be compared without regard to case.
    EXPECT_TRUE(is_trusted(session, "MAPLE_KEYS"));
    set_trusted(session, who, false);
    EXPECT_FALSE(is_trusted(session, who));

    set_blocked(session, who, true);
    EXPECT_TRUE(session->redditor(who).fetch()->is_blocked);
    set_blocked(session, who, false);
    auto unblock = server->fixture().requests("POST", "/api/unfriend");
    ASSERT_EQ(unblock.size(), 1u);
    // Unblocking shares its endpoint with other relations. The type "enemy" selects the block, and
    // the container must be the fullname of the account that is signed in.
    EXPECT_EQ(unblock[0].form_param("type"), "enemy");
    EXPECT_EQ(unblock[0].form_param("name"), who);
    EXPECT_EQ(unblock[0].form_param("container"), session->me()->fullname());

    // Nobody by that name: the failure reaches the caller.
    EXPECT_THROW(set_friend(session, "nobody_at_all", true), reddit::Failure);
    EXPECT_THROW(set_trusted(session, "nobody_at_all", true), reddit::Failure);
}

TEST_F(PeopleRequests, ProfileSettingsReachTheProfileSubreddit) {
    std::string body = session->get_raw("/api/v1/me");
    // The service answers with the bare account data, but parse_things expects things in an
    // envelope. Wrapping the text as {"kind":"t2","data":...} turns it into an account that can be
    // read as a Redditor.
    auto me = reddit::as<reddit::Redditor>(reddit::parse_things("{\"kind\":\"t2\",\"data\":" + body + "}").front());
    const std::string sr = profile_subreddit_fullname(*me);
    update_profile_setting(session, sr, "title", "A <b>bold</b> title");
    update_profile_setting(session, sr, "public_description", "");
    auto sent = server->fixture().requests("PATCH", "/api/v1/subreddit/update_settings");
    ASSERT_EQ(sent.size(), 2u);
    // A plain text search in the JSON body, so it relies on there being no space after the colon.
    EXPECT_NE(sent[0].body.find("\"sr\":\"" + sr + "\""), std::string::npos);
    auto after = session->redditor(me->name).fetch();
    // The title is stored exactly as typed. Escaping happens when the profile text is built, so
    // "<b>" becomes "&lt;b&gt;" in the line checked below.
    EXPECT_EQ(after->profile_title, "A <b>bold</b> title");
    // A redditor's own words never become markup in the profile text.
    std::vector<std::string> lines = profile_lines(session, *after);
    EXPECT_EQ(lines[1], "Title: A &lt;b&gt;bold&lt;/b&gt; title");
    // A fullname other than that of the user's own profile is refused, and the refusal must reach
    // the caller.
    EXPECT_THROW(update_profile_setting(session, "t5_other", "title", "x"), reddit::Failure);
}

TEST_F(PeopleRequests, MessagesGoThroughCompose) {
    send_message(session, "maple_keys", "Hello", "A body.");
    auto sent = server->fixture().requests("POST", "/api/compose");
    ASSERT_EQ(sent.size(), 1u);
    // For a redditor the recipient is the plain name, with no prefix added.
    EXPECT_EQ(sent[0].form_param("to"), "maple_keys");
    EXPECT_EQ(sent[0].form_param("subject"), "Hello");
    EXPECT_EQ(sent[0].form_param("text"), "A body.");
}
