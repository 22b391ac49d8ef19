// The JSON text each parsed object keeps, and what it answers on demand.
#include <gtest/gtest.h>

#include <cstdint>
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
    // Each fault sits in a field no typed member reads ("x"), so only a check
    // of the whole answer finds it, or in one read as an integer, a number or
    // a flag, whose readers take the common forms in a pass of their own.
    for (const char* key : {"x", "num_comments", "created_utc", "over_18"}) {
        SCOPED_TRACE(key);
        const std::string head =
            std::string(R"({"kind": "Listing", "data": {"children": [{"kind": "t3", "data": {"id": "a", ")") + key + "\": ";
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
    }
    // A fault in a key of an item, where an item before it had a sound key.
    for (const char* key : {"bad \\q key", "\\u12G4", "\x01"}) {
        const std::string body = std::string(R"({"kind": "Listing", "data": {"children": [)") +
                                 R"({"kind": "t3", "data": {"id": "a", "good": 1}}, )" +
                                 R"({"kind": "t3", "data": {"id": "b", ")" + key + R"(": 1}}]}})";
        EXPECT_THROW(parse_page(body), BadJson) << key;
    }
    // Text after the answer, or an answer cut short.
    for (const char* body : {R"({"kind": "Listing", "data": {"children": []}} x)", R"({"kind": "Listing", "data": {)",
                             R"([{"kind": "Listing"}, )", "   "}) {
        EXPECT_THROW(parse_page(body), BadJson) << body;
    }
}

TEST(KeptText, TypedMembersReadEveryFormOfTheirValue) {
    struct Case {
        const char* value;
        int64_t score;        // read as an integer
        double created_utc;   // read as a number
        bool over_18;         // read as a flag
    };
    const Case cases[] = {
        {"0", 0, 0, false},
        {"-0", 0, 0, false},
        {"7", 7, 7, true},
        {"-12", -12, -12, true},
        {"123456789012345678", 123456789012345678, 123456789012345678.0, true},   // 18 digits
        {"1234567890123456789", 1234567890123456789, 1234567890123456789.0, true},  // 19
        {"9223372036854775807", INT64_MAX, 9223372036854775807.0, true},
        {"1.5e2", 150, 150, true},
        {"1600000100.5", 1600000100, 1600000100.5, true},
        {"true", 1, 1, true},
        {"false", 0, 0, false},
        {"null", 0, 0, false},
        {"\"5\"", 0, 0, false},
        {"[]", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value alone, then with spaces around it as some answers write it.
        for (const char* pad : {"", " "}) {
            const std::string v = std::string(pad) + c.value + pad;
            const std::string body = R"({"kind": "Listing", "data": {"children": [{"kind": "t3", "data": {"score": )" + v +
                                     R"(, "created_utc": )" + v + R"(, "over_18": )" + v + "}}]}}";
            auto s = as<Submission>(parse_page(body).items.at(0));
            ASSERT_TRUE(s);
            EXPECT_EQ(s->score, c.score);
            EXPECT_DOUBLE_EQ(s->created_utc, c.created_utc);
            EXPECT_EQ(s->over_18, c.over_18);
        }
    }
}

TEST(KeptText, ItemsWhoseFieldsComeInAnotherOrderAreReadAlike) {
    // Items of one kind usually list their fields in the same order; the
    // parser expects the order of the last item. Here the second item has,
    // in the same place, a key that shares its length and its first and last
    // eight bytes with a known one; the third moves the fields about and puts
    // an unknown key where a known one was.
    const std::string body =
        R"({"kind": "Listing", "data": {"children": [)"
        R"({"kind": "t1", "data": {"id": "a", "score": 1, "subreddit_name_prefixed": "r/one", "body": "A"}}, )"
        R"({"kind": "t1", "data": {"id": "b", "score": 2, "subreddit_XXXX_prefixed": "r/bad", "body": "B"}}, )"
        R"({"kind": "t1", "data": {"body": "C", "zz": 9, "id": "c", "subreddit_name_prefixed": "r/c", "score": 3}}, )"
        R"({"kind": "t1", "data": {"id": "d", "score": 4, "subreddit_name_prefixed": "r/four", "body": "D"}}, )"
        R"({"kind": "t1", "data": {"id": "e"}}]}})";
    const Page p = parse_page(body);
    ASSERT_EQ(p.items.size(), 5u);
    struct Want {
        const char* id;
        int64_t score;
        const char* prefixed;
        const char* body;
    };
    const Want want[] = {{"a", 1, "r/one", "A"}, {"b", 2, "", "B"}, {"c", 3, "r/c", "C"}, {"d", 4, "r/four", "D"},
                         {"e", 0, "", ""}};
    for (size_t i = 0; i < 5; ++i) {
        auto c = as<Comment>(p.items[i]);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->id, want[i].id);
        EXPECT_EQ(c->score, want[i].score) << want[i].id;
        EXPECT_EQ(c->subreddit_name_prefixed, want[i].prefixed) << want[i].id;
        EXPECT_EQ(c->body, want[i].body) << want[i].id;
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
