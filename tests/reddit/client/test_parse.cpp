// Answers of the API turned into objects, without a network.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reddit/errors.h"
#include "reddit/objects.h"
#include "tools/fake-reddit/fixture.h"

using namespace reddit;

namespace {
// An empty result means that there are no recordings, and the test below skips itself instead of
// failing.
std::string cassettes_dir() { return fake_reddit::Cassette::directory(QUELMO_CASSETTES_DIR); }
}  // namespace

TEST(Parse, EveryRecordedBodyBecomesObjectsOrAFailureOfItsKind) {
    std::string dir = cassettes_dir();
    if (dir.empty()) GTEST_SKIP() << "recorded traffic not present";
    size_t files = 0, bodies = 0, items = 0, failures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The find() == 0 test drops names that begin with a dot, such as hidden files lying in
        // the directory.
        if (entry.path().extension() != ".json" || entry.path().filename().string().find('.') == 0) continue;
        if (entry.path().filename() == "README.json") continue;
        fake_reddit::Cassette c;
        // Loading throws for JSON of another shape. Such a file is passed over without being
        // counted, which is why the number of files is checked at the end.
        try {
            c = fake_reddit::Cassette::load(entry.path().string());
        } catch (const std::exception&) {
            continue;  // not a cassette
        }
        ++files;
        for (const auto& i : c.interactions()) {
            if (i.response_body.empty()) continue;
            ++bodies;
            // The try block surrounds one body, so a recorded error answer does not keep the
            // remaining bodies of its cassette from being parsed.
            try {
                Page p = parse_page(i.response_body);
                items += p.items.size();
                for (const auto& t : p.items) ASSERT_TRUE(t) << entry.path();
                // Picks the answers that hold a post with its comments: an array, mentioning a
                // "t3" thing, from a comments path. Other bodies lack the two listings that this
                // parser demands.
                if (!i.response_body.empty() && i.response_body[0] == '[' &&
                    i.response_body.find("\"t3\"") != std::string::npos &&
                    i.path.rfind("/comments/", 0) == 0) {
                    auto swc = parse_submission_with_comments(i.response_body);
                    ASSERT_TRUE(swc.submission) << entry.path();
                    EXPECT_FALSE(swc.submission->id.empty());
                }
            } catch (const Failure& f) {
                ++failures;
                // Recordings may hold error pages and refusals, so these two kinds are accepted. A
                // failure of any other kind is reported with its file.
                EXPECT_TRUE(f.kind() == FailureKind::BadJson || f.kind() == FailureKind::ApiError)
                    << entry.path() << ": " << kind_name(f.kind()) << " " << f.what();
            }
        }
    }
    // The floors keep the test from passing when the directory is nearly empty or the parser
    // quietly returns no items.
    EXPECT_GT(files, 100u);
    EXPECT_GT(items, 1000u);
    // Written to the test report for information; nothing is checked against these two numbers.
    RecordProperty("bodies", static_cast<int>(bodies));
    RecordProperty("failures", static_cast<int>(failures));
}

TEST(Parse, SubmissionFieldsInOnePass) {
    // The first post fills many fields, with nulls and nested values among them. The second has
    // just a few, to show what absent fields turn into.
    const char* body = R"({"kind":"Listing","data":{"after":"t3_b","before":null,"children":[
      {"kind":"t3","data":{"id":"a","name":"t3_a","title":"Hello \"you\"","author":"[deleted]","subreddit":"pics",
       "subreddit_name_prefixed":"r/pics","selftext":"","selftext_html":null,"url":"https://x.example/1",
       "permalink":"/r/pics/comments/a/hello/","created_utc":1600000000.0,"score":12,"ups":12,"upvote_ratio":0.93,
       "num_comments":3,"likes":true,"saved":false,"hidden":true,"over_18":false,"spoiler":true,"stickied":true,
       "locked":false,"edited":1600000100.5,"link_flair_text":null,"distinguished":"moderator",
       "all_awardings":[{"id":"award_1","count":2}],"gildings":{"gid_1":2},"post_hint":"link",
       "crosspost_parent":"t3_z","crosspost_parent_list":[{"id":"z"}],"suggested_sort":null,
       "media":null,"is_gallery":true,"gallery_data":{"items":[{"media_id":"m1","id":3}]},
       "media_metadata":{"m1":{"e":"Image"}},"extra_field":{"deep":[1,2,{"x":"y"}]}}},
      {"kind":"t3","data":{"id":"b","title":"Two","author":"bob","likes":false,"edited":false}}]}})";
    Page p = parse_page(body);
    EXPECT_EQ(p.after, "t3_b");
    // A null cursor reads as an empty string, the same as for the null text fields further down.
    EXPECT_EQ(p.before, "");
    ASSERT_EQ(p.items.size(), 2u);
    auto s = as<Submission>(p.items[0]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, Kind::Submission);
    EXPECT_EQ(s->kind_name, "t3");
    EXPECT_EQ(s->title, "Hello \"you\"");
    // The literal author "[deleted]" counts as having no author.
    EXPECT_FALSE(s->has_author());
    EXPECT_EQ(s->subreddit, "pics");
    EXPECT_EQ(s->selftext_html, "");
    EXPECT_DOUBLE_EQ(s->created_utc, 1600000000.0);
    EXPECT_EQ(s->score, 12);
    EXPECT_DOUBLE_EQ(s->upvote_ratio, 0.93);
    // The vote has three states in the JSON: true is Up, false is Down as in the second post, and
    // null is None as in the comment test below.
    EXPECT_EQ(s->likes, Vote::Up);
    EXPECT_TRUE(s->hidden);
    EXPECT_TRUE(s->spoiler);
    EXPECT_TRUE(s->stickied);
    // "edited" is either false or a time. 1600000100.5 makes the post edited and is kept as the
    // time; the false of the second post gives not edited.
    EXPECT_TRUE(s->is_edited());
    EXPECT_DOUBLE_EQ(s->edited, 1600000100.5);
    EXPECT_EQ(s->link_flair_text, "");
    EXPECT_EQ(s->distinguished, "moderator");
    // An optional, unlike link_flair_text: an absent hint stays apart from an empty one, as the
    // second post shows.
    EXPECT_EQ(s->post_hint, std::optional<std::string>("link"));
    EXPECT_EQ(s->crosspost_parent, "t3_z");
    EXPECT_TRUE(s->is_gallery);
    EXPECT_EQ(s->media, "");
    // Nested objects are kept as JSON text rather than parsed further, so the comparison is with
    // the exact characters.
    EXPECT_EQ(s->gildings, R"({"gid_1":2})");
    EXPECT_EQ(s->shortlink(), "https://redd.it/a");
    // Any other field, on demand, from the kept text.
    EXPECT_EQ(s->json_field("extra_field"), R"({"deep":[1,2,{"x":"y"}]})");
    EXPECT_EQ(s->json_string("subreddit_name_prefixed"), std::optional<std::string>("r/pics"));
    EXPECT_EQ(s->json_int("num_comments"), std::optional<int64_t>(3));
    EXPECT_EQ(s->json_bool("over_18"), std::optional<bool>(false));
    // An absent field and a null one both give no value from the typed getters. has_field() tells
    // them apart, being true for the null below.
    EXPECT_FALSE(s->json_string("nope").has_value());
    EXPECT_FALSE(s->json_string("selftext_html").has_value());  // null
    EXPECT_TRUE(s->has_field("selftext_html"));

    auto b = as<Submission>(p.items[1]);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name, "t3_b");  // made from the id when absent
    EXPECT_EQ(b->likes, Vote::Down);
    EXPECT_FALSE(b->is_edited());
    EXPECT_FALSE(b->post_hint.has_value());
}

TEST(Parse, CommentTreeWithMoreNodesAndContinueThread) {
    // The last "more" node names c1 as its parent but stands in the top listing, beside c1. It has
    // no children and a count of 0, which marks a thread to be continued on a page of its own.
    const char* body = R"([{"kind":"Listing","data":{"children":[{"kind":"t3","data":{"id":"p","title":"Post"}}]}},
     {"kind":"Listing","data":{"children":[
       {"kind":"t1","data":{"id":"c1","name":"t1_c1","parent_id":"t3_p","link_id":"t3_p","author":"ann",
        "body":"top <b>","body_html":"&lt;p&gt;top&lt;/p&gt;","score":5,"likes":null,"depth":0,"edited":false,
        "is_submitter":true,"replies":{"kind":"Listing","data":{"children":[
          {"kind":"t1","data":{"id":"c2","name":"t1_c2","parent_id":"t1_c1","author":"bob","body":"reply",
           "depth":1,"replies":""}},
          {"kind":"more","data":{"id":"c9","name":"t1_c9","parent_id":"t1_c1","count":4,"depth":1,
           "children":["c9","c10"]}}]}}}},
       {"kind":"more","data":{"id":"_","name":"t1__","parent_id":"t1_c1","count":0,"depth":10,"children":[]}}]}}])";
    auto swc = parse_submission_with_comments(body);
    ASSERT_TRUE(swc.submission);
    EXPECT_EQ(swc.submission->title, "Post");
    // The two are c1 and the last "more" node: items stay in the listing that held them and are
    // not moved by their parent_id.
    ASSERT_EQ(swc.comments.size(), 2u);
    auto c1 = as<Comment>(swc.comments[0]);
    ASSERT_TRUE(c1);
    // Its parent_id is t3_p, the post itself and not another comment.
    EXPECT_TRUE(c1->is_root());
    EXPECT_TRUE(c1->is_submitter);
    EXPECT_EQ(c1->likes, Vote::None);
    EXPECT_EQ(c1->body, "top <b>");
    // Comments and "more" nodes share one list in the order received, so each entry has to be cast
    // to find out which it is.
    ASSERT_EQ(c1->replies.size(), 2u);
    EXPECT_EQ(as<Comment>(c1->replies[0])->body, "reply");
    auto more = as<MoreComments>(c1->replies[1]);
    ASSERT_TRUE(more);
    // Taken from the field and not from the list: the count is 4 although just two ids are given,
    // since it can include replies further down.
    EXPECT_EQ(more->count, 4);
    EXPECT_EQ(more->children, (std::vector<std::string>{"c9", "c10"}));
    // It lists ids that can be asked for, in contrast to the node checked at the end.
    EXPECT_FALSE(more->is_continue_thread());
    // The kept text of a comment leaves its replies out.
    EXPECT_FALSE(c1->has_field("replies"));
    EXPECT_EQ(c1->json_string("body"), std::optional<std::string>("top <b>"));
    auto cont = as<MoreComments>(swc.comments[1]);
    ASSERT_TRUE(cont);
    EXPECT_TRUE(cont->is_continue_thread());
}

TEST(Parse, OtherKinds) {
    // Entries of a user list have no kind and data wrapper of their own, yet they become Redditor
    // objects.
    auto users = parse_things(R"({"kind":"UserList","data":{"children":[
        {"date":1500000000.0,"name":"friend1","id":"t2_abc","rel_id":"r9_x"}]}})");
    ASSERT_EQ(users.size(), 1u);
    auto u = as<Redditor>(users[0]);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->name, "friend1");
    // The "t2_" prefix is cut from the id, and fullname() puts it back. The name field holds the
    // user's name here, not a fullname as for posts.
    EXPECT_EQ(u->id, "abc");
    EXPECT_EQ(u->fullname(), "t2_abc");

    // A bare array of things is accepted too, not just a listing.
    auto multis = parse_things(R"([{"kind":"LabeledMulti","data":{"name":"feed","display_name":"Feed",
        "path":"/user/me/m/feed","subreddits":[{"name":"pics"},{"name":"news"}],"can_edit":true}}])");
    ASSERT_EQ(multis.size(), 1u);
    auto m = as<Multireddit>(multis[0]);
    ASSERT_TRUE(m);
    // The JSON has no owner field; the value comes from the path, where "me" follows /user/.
    EXPECT_EQ(m->owner, "me");
    // The objects in the list are reduced to their names, with the order kept.
    EXPECT_EQ(m->subreddits, (std::vector<std::string>{"pics", "news"}));

    // An inbox mixes private messages (t4) with comment replies (t1). The latter become Comment
    // objects with the inbox fields filled in.
    auto inbox = parse_things(R"({"kind":"Listing","data":{"children":[
        {"kind":"t4","data":{"id":"m1","author":null,"subreddit":"mods","dest":"me","subject":"hi","new":true,
          "was_comment":false,"replies":{"kind":"Listing","data":{"children":[{"kind":"t4","data":{"id":"m2"}}]}}}},
        {"kind":"t1","data":{"id":"c1","subject":"comment reply","link_title":"Hello","was_comment":true,"new":true,
          "context":"/r/x/comments/p/t/c1/?context=3"}}]}})");
    ASSERT_EQ(inbox.size(), 2u);
    auto msg = as<Message>(inbox[0]);
    ASSERT_TRUE(msg);
    // A null author counts as none, just like "[deleted]" on a post.
    EXPECT_FALSE(msg->has_author());
    EXPECT_TRUE(msg->is_new);
    // No name was sent, so it is put together from the kind and the id.
    EXPECT_EQ(msg->name, "t4_m1");
    // The replies of a message are a listing of their own and are parsed into objects, as those of
    // a comment are.
    ASSERT_EQ(msg->replies.size(), 1u);
    auto reply = as<Comment>(inbox[1]);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->was_comment);
    EXPECT_EQ(reply->link_title, "Hello");

    auto live = parse_things(R"({"kind":"Listing","data":{"children":[{"kind":"LiveUpdate","data":{
        "id":"u-1","name":"LiveUpdate_u-1","body":"news","author":"rep","created_utc":5,"stricken":false,
        "embeds":[]}}]}})");
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(as<LiveUpdate>(live[0])->body, "news");

    // The entries sit under "trophies" instead of "children", so the answer gives an empty list
    // and no failure.
    auto other = parse_things(R"({"kind":"TrophyList","data":{"trophies":[{"kind":"t6","data":{"name":"Verified"}}]}})");
    EXPECT_TRUE(other.empty());
    auto wiki = parse_things(R"({"kind":"wikipage","data":{"content_md":"x"}})");
    ASSERT_EQ(wiki.size(), 1u);
    // A kind without a class of its own still becomes an object: it keeps the kind's name and its
    // data as text, so fields can be read on demand.
    EXPECT_EQ(wiki[0]->kind, Kind::Other);
    EXPECT_EQ(wiki[0]->kind_name, "wikipage");
    EXPECT_EQ(wiki[0]->json_string("content_md"), std::optional<std::string>("x"));
}

TEST(Parse, FailuresOfShape) {
    struct Case {
        const char* body;
        FailureKind kind;
    };
    // Text that is not complete JSON is BadJson, including an object cut off in the middle.
    // Well-formed JSON with a non-empty error list is ApiError.
    const Case cases[] = {
        {"<html>Too many requests</html>", FailureKind::BadJson},
        {"", FailureKind::BadJson},
        {"{\"kind\":\"Listing\",", FailureKind::BadJson},
        {R"({"json":{"errors":[["SUBREDDIT_NOEXIST","that subreddit doesn't exist","sr"]]}})", FailureKind::ApiError},
    };
    for (const auto& c : cases) {
        try {
            parse_things(c.body);
            // Does not throw or return, so the remaining cases still run after one that gave no
            // failure.
            ADD_FAILURE() << "no failure for " << c.body;
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), c.kind) << c.body;
        }
    }
    try {
        parse_things(R"({"json":{"errors":[["RATELIMIT","you are doing that too much","ratelimit"]]}})");
    } catch (const ApiError& e) {
        // An error entry is a code, a message and a field name. reason() gives the message, while
        // what() also contains the code.
        EXPECT_EQ(e.reason(), "you are doing that too much");
        EXPECT_NE(std::string(e.what()).find("RATELIMIT"), std::string::npos);
    }
    // Shapes that hold no items are not failures of the parser.
    EXPECT_TRUE(parse_things(R"({"message":"Not Found","error":404})").empty());
    EXPECT_TRUE(parse_things(R"({"json":{"errors":[]}})").empty());
    // This parser is stricter than parse_things: it needs an array with the post's listing and the
    // comments' listing. A single listing or an empty array is valid JSON but still throws.
    EXPECT_THROW(parse_submission_with_comments(R"({"kind":"Listing","data":{"children":[]}})"), UnexpectedResponse);
    EXPECT_THROW(parse_submission_with_comments("[]"), UnexpectedResponse);
}
