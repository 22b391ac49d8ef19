// Which post a stream row opens when the item comes as Reddit sends it, and
// which pasted addresses name a post.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "home/home_logic.h"
#include "reddit/objects.h"

namespace {

// Two inbox replies shaped as /message/unread answers them: no link_id (or a
// null one), the post named only in `context`.
constexpr const char* kUnread = R"({"kind": "Listing", "data": {"after": null, "before": null, "children": [
 {"kind": "t1", "data": {"first_message": null, "first_message_name": null, "subreddit": "Lil_SpazJoekp",
  "likes": null, "replies": "", "author_fullname": "t2_75u2lqkb", "id": "myngt77", "subject": "comment reply",
  "score": 1, "author": "Lil_SpazTest", "num_comments": 228, "parent_id": "t1_mynfuan",
  "subreddit_name_prefixed": "r/Lil_SpazJoekp", "new": true, "type": "comment_reply", "body": "Reply",
  "link_title": "Test post pls ignore", "dest": "someone", "was_comment": true,
  "body_html": "<div class=\"md\"><p>Reply</p></div>", "name": "t1_myngt77", "created": 1750348671.0,
  "created_utc": 1750348671.0, "context": "/r/Lil_SpazJoekp/comments/1j7g9uj/test_post_pls_ignore/myngt77/?context=3",
  "distinguished": null}},
 {"kind": "t1", "data": {"subreddit": "JeffArcuri", "id": "m30xcs6", "subject": "post reply", "link_id": null,
  "author": "AutoModerator", "parent_id": "t3_1hirfbl", "new": true, "type": "post_reply", "body": "Hi",
  "link_title": "[deleted by user]", "was_comment": true, "name": "t1_m30xcs6", "created_utc": 1734700000.0,
  "context": "/r/JeffArcuri/comments/1hirfbl/deleted_by_user/m30xcs6/?context=3"}},
 {"kind": "t4", "data": {"id": "2r17c8r", "subject": "Test message", "author": "Lil_SpazTest", "body": "test",
  "was_comment": false, "name": "t4_2r17c8r", "created_utc": 1747841818.0, "context": "", "parent_id": null}}
]}})";

TEST(StreamItemPost, InboxRepliesOpenThePostNamedInTheirContext) {
    const auto items = reddit::parse_things(kUnread);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(reddit::as<reddit::Comment>(items[0]));
    EXPECT_TRUE(reddit::as<reddit::Comment>(items[0])->link_id.empty());
    EXPECT_EQ(home::post_id_of(*items[0]), "1j7g9uj");
    EXPECT_EQ(home::post_id_of(*items[1]), "1hirfbl");
    EXPECT_EQ(home::post_id_of(*items[2]), std::nullopt) << "a private message opens nothing";

    // A context that names no post opens nothing rather than a wrong post.
    reddit::Comment odd;
    odd.context = "/message/messages/abc";
    EXPECT_EQ(home::post_id_of(odd), std::nullopt);
    // A link_id, where the service gives one, still decides.
    reddit::Comment both;
    both.link_id = "t3_first";
    both.context = "/r/x/comments/second/t/c/?context=3";
    EXPECT_EQ(home::post_id_of(both), "first");
}

TEST(PostIdFromUrl, TheSessionsOwnWebHostNamesPostsToo) {
    const std::string base = "http://127.0.0.1:8123";
    struct Case {
        const char* url;
        const char* id;  // null: not a post address
    };
    const Case cases[] = {
        {"http://127.0.0.1:8123/r/cats/comments/abc123/a_title/", "abc123"},
        {"HTTP://127.0.0.1:8123/comments/abc123?utm=x", "abc123"},
        {"127.0.0.1:8123/r/cats/comments/abc123", "abc123"},
        {"https://www.reddit.com/r/cats/comments/abc123/", "abc123"},  // Reddit's own host still counts
        {"http://127.0.0.1:9999/r/cats/comments/abc123/", nullptr},      // another port is another host
        {"http://127.0.0.1:8123/r/cats/", nullptr},
    };
    for (const auto& c : cases) {
        if (c.id)
            EXPECT_EQ(home::post_id_from_url(c.url, base), c.id) << c.url;
        else
            EXPECT_THROW(home::post_id_from_url(c.url, base), std::invalid_argument) << c.url;
    }
    // Without the session's base only Reddit's hosts count.
    EXPECT_THROW(home::post_id_from_url("http://127.0.0.1:8123/r/cats/comments/abc123/"), std::invalid_argument);
}

}  // namespace
