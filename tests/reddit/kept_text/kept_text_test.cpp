// The JSON text each parsed object keeps, and what it answers on demand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reddit/errors.h"
#include "reddit/objects.h"

using namespace reddit;

namespace {

// A post and its comments as the service writes them: ", " and ": " between
// tokens, escapes in strings, and "replies" somewhere in the middle.
const char* kPage =
    R"([{"kind": "Listing", "data": {"after": null, "children": [{"kind": "t3", "data": {"id": "p1", )"
    R"("title": "Caf\u00e9 \"quotes\" \\ back", "selftext": "line1\nline2 \ud83d\ude00", "score": 7, )"
    R"("upvote_ratio": 0.5, "over_18": false, "media_metadata": {"m1": {"e": "Image", "s": {"u": "x"}}}}}]}}, )"
    R"({"kind": "Listing", "data": {"children": [)"
    R"({"kind": "t1", "data": {"id": "c1", "author": "ann", "body": "top \u00e9 é", "replies": )"
    R"({"kind": "Listing", "data": {"children": [{"kind": "t1", "data": {"replies": "", "id": "c2", )"
    R"("body": "CHILD-ONLY text", "parent_id": "t1_c1"}}]}}, "score": 3, "gildings": {}}}, )"
    R"({"kind": "t1", "data": {"id": "c3", "body": "last", "replies": {"kind": "Listing", "data": {"children": [)"
    R"({"kind": "more", "data": {"id": "m", "count": 2, "children": ["a", "b"]}}]}}}}]}}])";

TEST(KeptText, CommentKeepsItsSourceTextWithoutReplies) {
    auto swc = parse_submission_with_comments(kPage);
    ASSERT_EQ(swc.comments.size(), 2u);
    auto c1 = as<Comment>(swc.comments[0]);
    ASSERT_TRUE(c1);
    // The exact bytes that came, less the "replies" field wherever it stands.
    EXPECT_EQ(c1->raw, R"({"id": "c1", "author": "ann", "body": "top \u00e9 é", "score": 3, "gildings": {}})");
    ASSERT_EQ(c1->replies.size(), 1u);
    auto c2 = as<Comment>(c1->replies[0]);
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->raw, R"({"id": "c2", "body": "CHILD-ONLY text", "parent_id": "t1_c1"})");  // first field
    auto c3 = as<Comment>(swc.comments[1]);
    ASSERT_TRUE(c3);
    EXPECT_EQ(c3->raw, R"({"id": "c3", "body": "last"})");  // last field, with its comma
    ASSERT_EQ(c3->replies.size(), 1u);
    EXPECT_EQ(as<MoreComments>(c3->replies[0])->children, (std::vector<std::string>{"a", "b"}));

    for (const auto& c : {c1, c2, c3}) {
        EXPECT_FALSE(c->has_field("replies")) << c->raw;
        EXPECT_TRUE(c->has_field("body")) << c->raw;
    }
    EXPECT_EQ(c1->raw.find("CHILD-ONLY"), std::string::npos);
    // Typed and on-demand reads agree, escapes and non-ASCII included.
    EXPECT_EQ(c1->body, "top \xC3\xA9 \xC3\xA9");
    EXPECT_EQ(c1->json_string("body"), std::optional<std::string>(c1->body));
    EXPECT_EQ(c1->json_int("score"), std::optional<int64_t>(3));
    EXPECT_EQ(c1->json_field("gildings"), "{}");
    EXPECT_EQ(c1->gildings, "{}");
}

TEST(KeptText, PostAnswersAnyFieldOnDemand) {
    auto swc = parse_submission_with_comments(kPage);
    const auto& s = swc.submission;
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, "Caf\xC3\xA9 \"quotes\" \\ back");
    EXPECT_EQ(s->selftext, "line1\nline2 \xF0\x9F\x98\x80");
    EXPECT_EQ(s->json_string("title"), std::optional<std::string>(s->title));
    EXPECT_EQ(s->json_string("selftext"), std::optional<std::string>(s->selftext));
    EXPECT_EQ(s->json_number("upvote_ratio"), std::optional<double>(0.5));
    EXPECT_EQ(s->json_bool("over_18"), std::optional<bool>(false));
    EXPECT_EQ(s->json_field("media_metadata"), R"({"m1":{"e":"Image","s":{"u":"x"}}})");
    // A member kept as JSON text is the source text too.
    EXPECT_EQ(s->media_metadata, R"({"m1": {"e": "Image", "s": {"u": "x"}}})");
}

TEST(KeptText, ListingItemsKeepOnlyTheirOwnText) {
    const char* body = R"({"kind": "Listing", "data": {"after": "t3_b", "children": [
        {"kind": "t3", "data": {"id": "a", "title": "First \u2014 one", "num_comments": 4}},
        {"kind": "t3", "data": {"id": "b", "title": "Second", "extra": [1, {"x": null}]}}
      ], "before": null}})";
    Page p = parse_page(body);
    EXPECT_EQ(p.after, "t3_b");
    ASSERT_EQ(p.items.size(), 2u);
    auto a = as<Submission>(p.items[0]);
    auto b = as<Submission>(p.items[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->raw, R"({"id": "a", "title": "First \u2014 one", "num_comments": 4})");
    EXPECT_EQ(a->json_string("title"), std::optional<std::string>("First \xE2\x80\x94 one"));
    EXPECT_EQ(a->json_int("num_comments"), std::optional<int64_t>(4));
    EXPECT_FALSE(a->has_field("extra"));
    EXPECT_EQ(b->json_field("extra"), R"([1,{"x":null}])");
    EXPECT_FALSE(b->has_field("num_comments"));
}

TEST(KeptText, FaultsAnywhereInTheAnswerAreBadJson) {
    // Each fault sits in a field no typed member reads, so only a check of the
    // whole answer finds it.
    const std::string head = R"({"kind": "Listing", "data": {"children": [{"kind": "t3", "data": {"id": "a", "x": )";
    const std::string tail = R"(}}]}})";
    const char* faults[] = {
        "nul",                       // broken literal
        "tru e",                     // two tokens
        "",                          // no value
        "[1, ]",                     // trailing comma
        "[1 2]",                     // no comma
        "{\"k\" 1}",                 // no colon
        "{\"k\": 1]",                // mismatched bracket
        "01",                        // leading zero
        "1.",                        // no digits after the point
        "-",                         // no digits
        "\"bad \\q escape\"",        // unknown escape
        "\"\\u12G4\"",               // bad hex
        "\"\\ude00 alone\"",         // second half of a pair alone
        "\"\\ud83d alone\"",         // first half without its second
        "\"\x01 control\"",          // raw control character
        "\"\xC3\x28 bad utf-8\"",    // invalid UTF-8
    };
    for (const char* f : faults) {
        std::string body = head + f + tail;
        try {
            parse_page(body);
            ADD_FAILURE() << "accepted: " << f;
        } catch (const Failure& e) {
            EXPECT_EQ(e.kind(), FailureKind::BadJson) << f;
        }
    }
    // The same places with sound values parse.
    for (const char* ok : {"null", "true", "[1, 2]", "{\"k\": 1}", "-0.5e+3", "\"\\ud83d\\ude00 \\/ \\u00e9\""}) {
        EXPECT_EQ(parse_page(head + ok + tail).items.size(), 1u) << ok;
    }
    // Text after the answer, or an answer cut short.
    for (const char* body : {R"({"kind": "Listing", "data": {"children": []}} x)", R"({"kind": "Listing", "data": {)",
                             R"([{"kind": "Listing"}, )", "   "}) {
        EXPECT_THROW(parse_page(body), BadJson) << body;
    }
}

TEST(KeptText, VeryDeepAnswersAreRefusedNotACrash) {
    std::string arrays = std::string(5000, '[') + std::string(5000, ']');
    EXPECT_THROW(parse_page(arrays), BadJson);
    // A reply chain far deeper than any thread the service sends.
    std::string chain;
    for (int i = 0; i < 400; ++i) chain += R"({"kind": "t1", "data": {"id": "c", "replies": {"kind": "Listing", "data": {"children": [)";
    chain += "]}}}}";
    for (int i = 1; i < 400; ++i) chain += "]}}}}";
    EXPECT_THROW(parse_things(R"({"kind": "Listing", "data": {"children": [)" + chain + "]}}"), BadJson);
}

TEST(KeptText, ItemsOutliveTheirAnswerAndCopiesOwnTheirText) {
    // Items view the answer they came from; each one alone keeps it alive,
    // whichever thread lets go of the last one.
    std::shared_ptr<const Comment> c2;
    std::shared_ptr<const Submission> post;
    {
        auto swc = parse_submission_with_comments(std::string(kPage));
        post = swc.submission;
        c2 = as<Comment>(as<Comment>(swc.comments[0])->replies[0]);
    }
    std::thread([p = std::move(post)]() mutable {
        EXPECT_EQ(p->selftext, "line1\nline2 \xF0\x9F\x98\x80");
        p.reset();
    }).join();
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->body, "CHILD-ONLY text");
    // A copy, as a screen makes to change a field, keeps its texts when the
    // parsed item is gone; texts the program sets are its own too.
    auto copy = std::make_shared<Comment>(*c2);
    c2.reset();
    EXPECT_EQ(copy->body, "CHILD-ONLY text");
    EXPECT_EQ(copy->raw, R"({"id": "c2", "body": "CHILD-ONLY text", "parent_id": "t1_c1"})");
    std::string edited = "edited";
    copy->body = edited;
    edited.clear();
    EXPECT_EQ(copy->body, "edited");
    Text moved = std::move(copy->body);
    EXPECT_EQ(moved, "edited");
    EXPECT_TRUE(copy->body.empty());
}

TEST(KeptText, ThreadsParseAtTheSameTime) {
    std::vector<std::thread> threads;
    std::vector<std::string> bodies(4);
    for (size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 50; ++n) {
                auto swc = parse_submission_with_comments(kPage);
                bodies[i] = as<Comment>(swc.comments[0])->raw + swc.submission->title;
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& b : bodies) EXPECT_EQ(b, bodies[0]);
}

}  // namespace
