// The subreddits the home list's "New Post." offers: every page of the
// user's subscriptions, sorted by name without regard to letter case.
#include <gtest/gtest.h>

#include "home/home_logic.h"
#include "platform/http.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "tools/fake-reddit/fixture.h"

namespace {

// The id and fullname are derived from the display name, so sub("beta") is named t5_ibeta, the
// cursor the first page gives as "after". The name goes into the JSON unescaped, so it must hold
// no quotes or backslashes.
std::string sub(const std::string& name) {
    return R"({"kind":"t5","data":{"id":"i)" + name + R"(","name":"t5_i)" + name + R"(","display_name":")" + name +
           R"("}})";
}

TEST(SubscriptionChoices, AllPagesSortedByNameIgnoringCaseStably) {
    fake_reddit::Fixture f;
    f.route("POST", "/api/v1/access_token",
            fake_reddit::json(R"({"access_token":"t","token_type":"bearer","expires_in":3600,"scope":"*"})"));
    // A request without "after" gets three names and a cursor; one that carries a cursor gets the
    // last page, whose null "after" ends the listing.
    f.route("GET", "/subreddits/mine/subscriber", [](const fake_reddit::Request& r) {
        if (r.query_param("after").empty())
            return fake_reddit::json(R"({"kind":"Listing","data":{"after":"t5_ibeta","children":[)" + sub("zeta") + "," +
                                     sub("alpha") + "," + sub("beta") + "]}}");
        return fake_reddit::json(R"({"kind":"Listing","data":{"after":null,"children":[)" + sub("Alpha") + "," +
                                 sub("Gamma") + "]}}");
    });
    reddit::Settings st;
    st.client_id = "cid";
    st.user_agent = "home-test/1.0";
    st.www_base = st.oauth_base = f.base_url();
    auto session = reddit::Session::create(st, "refresh");

    std::vector<std::string> names;
    for (const auto& [subreddit, name] : home::subscription_choices(*session)) {
        ASSERT_TRUE(subreddit);
        EXPECT_EQ(subreddit->display_name, name);
        names.push_back(name);
    }
    // "alpha" and "Alpha" are equal when case is ignored, so their order rests on the sort being
    // stable: "alpha" came first, on page one.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Alpha", "beta", "Gamma", "zeta"}));

    // The session has already worked once, so a failure here comes from the listing itself and
    // must reach the caller as an exception, not as a short list.
    f.route("GET", "/subreddits/mine/subscriber", fake_reddit::server_error());
    EXPECT_ANY_THROW(home::subscription_choices(*session));
    platform::http::close_connections();
}

}  // namespace
