// The fake Reddit server answers in Reddit's own shapes, and the program's
// own code reads them: the client over real HTTP on 127.0.0.1, then the
// parsers, the information keys, the post text, the post screen's rules, the
// post list's source, the sign-in's choice of the feed and the inbox job.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browse/source.h"
#include "core/signin_logic.h"
#include "home/stream_jobs.h"
#include "platform/http.h"
#include "post/post_logic.h"
#include "reddit/session.h"
#include "tests/home/logic/stream_fixture.h"
#include "text/info_keys.h"
#include "text/post_text.h"
#include "text/templates.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

namespace {

using reddit::as;

std::shared_ptr<reddit::Session> session_for(fake_reddit::Server& server) {
    reddit::Settings st;
    st.client_id = "cid";
    st.user_agent = "quelmo-test/1.0";
    st.www_base = st.oauth_base = server.base_url();
    st.max_stream_wait = std::chrono::milliseconds(50);
    return reddit::Session::create(st, server.refresh_token());
}

class RealShapes : public ::testing::Test {
protected:
    void TearDown() override { platform::http::close_connections(); }

    // Every post of every subreddit, through the client's listings.
    std::vector<std::shared_ptr<const reddit::Submission>> all_posts() {
        std::vector<std::shared_ptr<const reddit::Submission>> out;
        for (const auto& t : session->subreddit_listing("all", {"new", ""}, std::nullopt).all())
            if (auto p = as<reddit::Submission>(t)) out.push_back(p);
        return out;
    }
    std::vector<std::shared_ptr<const reddit::Message>> messages(const std::string& where) {
        std::vector<std::shared_ptr<const reddit::Message>> out;
        for (const auto& t : session->inbox(where, std::nullopt).all())
            if (auto m = as<reddit::Message>(t)) out.push_back(m);
        return out;
    }

    fake_reddit::Server server;
    std::shared_ptr<reddit::Session> session = session_for(server);
    const std::string me = server.world().options().username;
};

TEST_F(RealShapes, CommentsOfAUsersListingsNameTheirPost) {
    // The user saves a comment of someone else, so "saved" holds one too.
    reddit::Listing others = session->redditor_comments("maple_keys", {"new", ""}, 1);
    auto saved_one = as<reddit::Comment>(others.next());
    ASSERT_TRUE(saved_one);
    session->save(saved_one->name);

    struct Case {
        const char* what;
        std::function<reddit::Listing()> listing;
    };
    const Case cases[] = {
        {"comments", [&] { return session->redditor_comments(me, {"new", ""}, 30); }},
        {"overview", [&] { return session->listing("/user/" + me + "/overview", {}, 60); }},
        {"saved", [&] { return session->user_listing("saved", 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t comments = 0;
        for (const auto& t : c.listing().all()) {
            auto comment = as<reddit::Comment>(t);
            if (!comment) continue;
            ++comments;
            auto post = session->submission(post::post_id_of(*comment)).fetch();
            ASSERT_TRUE(post);
            EXPECT_EQ(comment->link_title, post->title);
            EXPECT_EQ(comment->link_author, post->author.empty() ? "[deleted]" : post->author);
            EXPECT_EQ(comment->link_permalink, "https://www.reddit.com" + post->permalink);
            EXPECT_FALSE(comment->link_url.empty());
            // The information key names the post with no post screen open.
            auto fact = text::info_fact(4, *comment);
            ASSERT_TRUE(fact);
            EXPECT_EQ(fact->spoken, "Submission: " + post->title);
            if (comments >= 3) break;  // a few of each are enough; each costs a request
        }
        EXPECT_GT(comments, 0u);
    }
}

TEST_F(RealShapes, PicturesGalleriesVideosEmbedsAndCrosspostsAreServed) {
    std::map<std::string, std::shared_ptr<const reddit::Submission>> first;  // one of each kind
    for (const auto& p : all_posts()) {
        std::string kind = p->is_gallery ? "gallery"
                           : !p->crosspost_parent.empty() ? "crosspost"
                           : p->is_video ? "video"
                           : p->post_hint && *p->post_hint == "image" ? "image"
                           : p->post_hint && *p->post_hint == "rich:video" ? "embed"
                                                                           : "";
        if (!kind.empty() && !first.count(kind)) first[kind] = p;
    }
    ASSERT_EQ(first.size(), 5u) << "a gallery, a picture, a video, an embedded player and a crosspost";

    // A gallery's body lists its pictures with their types and captions.
    const auto& gallery = *first["gallery"];
    text::post_fields f = text::fields_of(gallery);
    ASSERT_TRUE(f.gallery_items);
    EXPECT_GE(f.gallery_items->size(), 2u);
    EXPECT_EQ(f.media_types.size(), f.gallery_items->size());
    const std::string html = text::compose_post_html(f, {});
    EXPECT_NE(html.find("Item 1: Image, "), std::string::npos) << html;
    EXPECT_NE(html.find("Item 2: Image, The "), std::string::npos) << html;
    EXPECT_EQ(html.find("Unknown media"), std::string::npos) << html;

    // A picture has its preview and the hint the post screen looks at.
    EXPECT_NE(first["image"]->preview.find("\"source\""), std::string::npos);
    EXPECT_EQ(first["image"]->domain, "i.redd.it");

    // Videos and embedded players count as media on the post screen; a picture does not.
    EXPECT_TRUE(post::has_media(*first["video"], post::audio_host()));
    EXPECT_NE(first["video"]->secure_media.find("reddit_video"), std::string::npos);
    EXPECT_TRUE(post::has_media(*first["embed"], post::audio_host()));
    EXPECT_NE(first["embed"]->media.find("\"oembed\""), std::string::npos);
    EXPECT_EQ(first["embed"]->domain, "youtube.com");
    EXPECT_FALSE(post::has_media(*first["image"], post::audio_host()));

    // A crosspost names its original, which the post screen can load instead.
    const auto& xpost = *first["crosspost"];
    auto rows = post::info_rows(xpost);
    EXPECT_NE(std::find(rows.begin(), rows.end(), post::kIsCrosspost), rows.end());
    auto original_id = post::crosspost_parent_id(xpost);
    ASSERT_TRUE(original_id);
    EXPECT_EQ("t3_" + *original_id, xpost.crosspost_parent);
    auto original = session->submission(*original_id).fetch();
    ASSERT_TRUE(original);
    EXPECT_EQ(xpost.url, original->permalink) << "Reddit links a crosspost to its original's path";
    EXPECT_GE(original->num_crossposts, 1);
    EXPECT_TRUE(original->crosspost_parent.empty());
}

TEST_F(RealShapes, ConversationsAndMessagesFromASubreddit) {
    auto list = messages("messages");
    std::shared_ptr<const reddit::Message> conversation, from_sub;
    for (const auto& m : list) {
        if (!conversation && !m->replies.empty()) conversation = m;
        if (!from_sub && !m->subreddit.empty()) from_sub = m;
    }
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(from_sub);

    EXPECT_TRUE(conversation->first_message_name.empty());
    EXPECT_TRUE(conversation->parent_id.empty());
    ASSERT_EQ(conversation->replies.size(), 2u);
    std::string parent = conversation->name;
    for (const auto& t : conversation->replies) {
        auto r = as<reddit::Message>(t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->first_message_name, conversation->name);
        EXPECT_EQ(r->parent_id, parent);
        EXPECT_EQ(r->subject, "re: " + conversation->subject);
        parent = r->name;
    }
    EXPECT_EQ(as<reddit::Message>(conversation->replies[0])->author, me);

    // No author: the subreddit speaks for it.
    EXPECT_FALSE(from_sub->has_author());
    EXPECT_EQ(from_sub->subreddit, "quelmo4reddit");
    EXPECT_EQ(from_sub->distinguished, "moderator");
    EXPECT_NE(text::format_author(*from_sub).find("quelmo4reddit"), std::string::npos);
}

TEST_F(RealShapes, InboxAndLiveUpdatesPageWithAfter) {
    auto& fixture = server.fixture();
    fixture.clear_requests();
    auto inbox = session->inbox("inbox", std::nullopt).all();
    EXPECT_GE(inbox.size(), 120u);
    std::set<std::string> names;
    for (const auto& t : inbox) {
        auto name = t->kind == reddit::Kind::Comment ? as<reddit::Comment>(t)->name : as<reddit::Message>(t)->name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
    }
    std::size_t second_pages = 0;
    for (const auto& r : fixture.requests("GET", "/message/inbox"))
        second_pages += !r.query_param("after").empty();
    EXPECT_GE(second_pages, 1u);

    const std::string thread = server.world().live_thread_ids()[0];
    auto updates = session->live_updates(thread, std::nullopt).all();
    EXPECT_GE(updates.size(), 120u);
    for (const auto& t : updates) ASSERT_TRUE(as<reddit::LiveUpdate>(t));
}

TEST_F(RealShapes, InboxRepliesAsTheInboxJobAndTheMessageScreenShowThem) {
    // A reply carries its post's title and the context link, and no link_id, as on Reddit.
    std::vector<std::shared_ptr<const reddit::Comment>> replies;
    for (const auto& t : session->inbox("comments", std::nullopt).all())
        if (auto c = as<reddit::Comment>(t)) replies.push_back(c);
    ASSERT_FALSE(replies.empty());
    std::set<std::string> subjects;
    for (const auto& c : replies) {
        SCOPED_TRACE(c->name);
        EXPECT_TRUE(c->was_comment);
        EXPECT_TRUE(c->link_id.empty());
        EXPECT_FALSE(c->link_title.empty());
        EXPECT_EQ(c->context.rfind("/r/" + c->subreddit + "/comments/", 0), 0u) << c->context;
        EXPECT_NE(c->context.find("/" + c->id + "/?context=3"), std::string::npos) << c->context;
        subjects.insert(c->subject);
        auto shown = std::make_shared<reddit::Comment>(*c);
        text::message_format(*shown);
        EXPECT_EQ(shown->subject, c->subject + " to " + c->link_title);
        // The parent is the user's own post or comment.
        if (c->subject == "comment reply") {
            EXPECT_EQ(c->parent_id.rfind("t1_", 0), 0u);
            auto parent = session->comment(c->parent_id.substr(3)).fetch();
            ASSERT_TRUE(parent);
            EXPECT_EQ(parent->author, me);
        } else {
            EXPECT_EQ(c->parent_id.rfind("t3_", 0), 0u);
        }
    }
    EXPECT_EQ(subjects, (std::set<std::string>{"comment reply", "post reply"}));
}

class RealShapesInboxJob : public hometest::StreamJobTest {};

TEST_F(RealShapesInboxJob, RepliesAndSubredditMessagesBecomeStreamLines) {
    fake_reddit::Server server;
    auto session = session_for(server);
    auto inbox = core::JobArgs::stream_pair(std::shared_ptr<reddit::Stream>(session->inbox_stream()));
    inbox = home::run_inbox(inbox, {});
    // Each new item of the clock: messages and replies alike.
    for (int i = 0; i < 12; ++i) {
        server.advance(std::chrono::seconds(server.world().options().interval_seconds));
        inbox = home::run_inbox(inbox, {});
    }
    std::vector<std::string> l = lines();
    std::size_t replies = 0, messages = 0;
    for (const auto& s : l) {
        EXPECT_EQ(s.find("Comment on ,"), std::string::npos) << "a reply without its post's title: " << s;
        replies += s.rfind("Comment on ", 0) == 0;
        messages += s.rfind("Message from ", 0) == 0;
    }
    EXPECT_GT(replies, 0u) << ::testing::PrintToString(l);
    EXPECT_GT(messages, 0u) << ::testing::PrintToString(l);
    platform::http::close_connections();
}

TEST_F(RealShapes, MoreCommentsNestedInAnAnswerAllFindTheirPlace) {
    // A post with a few hundred comments: its "load more" answers hold more nodes among the comments.
    std::shared_ptr<const reddit::Submission> big;
    for (const auto& p : all_posts())
        if (p->num_comments >= 150 && p->num_comments < 400 && (!big || p->num_comments > big->num_comments)) big = p;
    ASSERT_TRUE(big);
    auto page = session->comments(big->id);
    auto forest = session->replace_more(big->name, page.comments);

    std::set<std::string> seen;
    std::size_t mores = 0;
    std::function<void(const std::vector<reddit::ThingPtr>&, const std::string&)> walk =
        [&](const std::vector<reddit::ThingPtr>& items, const std::string& parent) {
            for (const auto& t : items) {
                if (auto c = as<reddit::Comment>(t)) {
                    EXPECT_EQ(c->parent_id, parent) << c->name;
                    EXPECT_TRUE(seen.insert(c->name).second) << c->name << " twice";
                    walk(c->replies, c->name);
                } else if (t->kind == reddit::Kind::More) {
                    ++mores;
                }
            }
        };
    walk(forest, big->name);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(big->num_comments));
    EXPECT_EQ(mores, 0u);

    // One "load more" answer by itself, for twenty comments of the big
    // thread, whose comments have many replies: more nodes stand among the
    // comments, for the rest of a comment's replies, and the client puts
    // them under that comment.
    const std::string thread = server.world().big_post_id();
    auto big_page = session->comments(thread, "confidence", 50);
    ASSERT_FALSE(big_page.comments.empty());
    auto top_more = as<reddit::MoreComments>(big_page.comments.back());
    ASSERT_TRUE(top_more);
    ASSERT_GE(top_more->children.size(), 20u);
    auto node = std::make_shared<reddit::MoreComments>(*top_more);
    node->children.resize(20);
    big = big_page.submission;
    reddit::MoreResult more = session->more_comments(big->name, *node);
    std::size_t nested = 0;
    for (const auto& t : more.items) {
        auto m = as<reddit::MoreComments>(t);
        if (!m || m->parent_id == node->parent_id) continue;
        ++nested;
        EXPECT_EQ(std::count_if(more.top.begin(), more.top.end(), [&](const reddit::ThingPtr& x) { return x == t; }), 0)
            << "a nested node hangs under its comment, not at the top";
    }
    EXPECT_GT(nested, 0u);
}

TEST_F(RealShapes, MultiredditsSubredditsAndWidgets) {
    // No owner in the answer: the client takes it from the path.
    auto multis = session->my_multireddits();
    ASSERT_FALSE(multis.empty());
    for (const auto& m : multis) {
        EXPECT_EQ(m->owner, me) << m->path;
        EXPECT_TRUE(m->icon_url.empty());
        EXPECT_FALSE(m->has_field("owner"));
        EXPECT_EQ(m->json_string("key_color").value_or("?"), "#cee3f8");
    }

    // Subreddits found by a search leave the user's relations null.
    auto found = session->get("/subreddits/search", {{"q", "python"}});
    ASSERT_FALSE(found.empty());
    auto s = as<reddit::Subreddit>(found[0]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->display_name, "python");
    EXPECT_FALSE(s->user_is_subscriber);
    EXPECT_EQ(s->json_field("user_is_subscriber"), "null");
    EXPECT_TRUE(session->subreddit("python").fetch()->user_is_subscriber);

    // The post list counts a subreddit's top bar and side bar items.
    auto source = browse::subreddit_source(session, "python");
    EXPECT_EQ(source->widget_count(), 6);
}

TEST(RealShapesSignIn, AUserWithoutTheFeedGetsOneMade) {
    fake_reddit::ServerOptions options;
    options.feed_multi = false;
    fake_reddit::Server server(options);
    auto session = session_for(server);
    const std::string user = session->me()->name;

    // The sign-in's choice: nothing to choose, so the feed is made.
    auto multis = session->my_multireddits();
    std::vector<core::FeedCandidate> candidates;
    for (const auto& m : multis) candidates.push_back({m->name, m->subreddits.size()});
    EXPECT_FALSE(core::choose_feed(candidates));
    session->multireddit_add(user, core::kFeedName, core::kFeedSubreddit);

    candidates.clear();
    multis = session->my_multireddits();
    for (const auto& m : multis) candidates.push_back({m->name, m->subreddits.size()});
    auto chosen = core::choose_feed(candidates);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(multis[*chosen]->name, core::kFeedName);
    EXPECT_EQ(multis[*chosen]->owner, user);
    EXPECT_EQ(multis[*chosen]->subreddits, std::vector<std::string>{core::kFeedSubreddit});
    // Its stream then runs on the subreddit's posts.
    auto stream = session->multireddit_stream(user, core::kFeedName);
    auto first = as<reddit::Submission>(stream->next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->subreddit, core::kFeedSubreddit);
    platform::http::close_connections();
}

}  // namespace
