// The lines read the user's templates from the settings record g: the
// global ones and each subreddit's own, also on another thread than the one
// that changes them.
#include "text/templates.h"

#include "core/wxg.h"
#include "reddit/objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

reddit::ThingPtr thing(const std::string& kind, const std::string& data) {
    auto items = reddit::parse_things(R"({"kind":")" + kind + R"(","data":)" + data + "}");
    EXPECT_EQ(items.size(), 1u);
    return items.at(0);
}

reddit::ThingPtr post(const std::string& sub) {
    return thing("t3", R"({"id":"abc","name":"t3_abc","subreddit":")" + sub +
                           R"(","title":"A cat","author":"alice","num_comments":12,"score":345})");
}

reddit::ThingPtr comment(const std::string& sub) {
    return thing("t1", R"({"id":"c1","name":"t1_c1","subreddit":")" + sub +
                           R"(","author":"bob","body":"Nice","score":7,"replies":""})");
}

// Each test starts and ends with the record's templates at their defaults.
class ProgramTemplates : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        const core::wxg defaults;
        std::lock_guard<std::mutex> lock(core::formats_lock);
        g.postformat = defaults.postformat;
        g.comment_format = defaults.comment_format;
        g.redditdict.clear();
    }
};

TEST_F(ProgramTemplates, TheRecordsTemplatesReachTheLines) {
    g.postformat = "%votes: %title";
    g.comment_format = "%votes %author";
    g.redditdict["aww"].pf = "aww %title";
    g.redditdict["aww"].cs = "new";
    g.redditdict["news"].cf = "news %author";
    g.redditdict["Pics"].pf = "wrong";
    struct Case {
        const char* sub;
        const char* post_line;
        const char* comment_line;
    };
    const Case cases[] = {
        {"pics", "345: A cat", "7 bob"},   // no entry: "Pics" differs in letter case
        {"aww", "aww A cat", "7 bob"},     // its own post template; the comment one falls back
        {"news", "345: A cat", "news bob"},
        {"", "345: A cat", "7 bob"},       // an item without a subreddit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::post_name(*post(c.sub)), c.post_line) << c.sub;
        EXPECT_EQ(text::post_name(*post(c.sub), "1"), std::string(c.sub) + ", " + c.post_line) << c.sub;
        EXPECT_EQ(text::format_comment(*reddit::as<reddit::Comment>(comment(c.sub))), c.comment_line) << c.sub;
    }
}

TEST_F(ProgramTemplates, ALineBuiltWhileTheTemplateChangesUsesOneOfThemWhole) {
    const auto p = post("pics");
    g.postformat = "A %title A";
    std::atomic<bool> stop{false};
    std::atomic<int> built{0};
    std::string odd;
    // The stream jobs build lines on the scheduler's thread.
    std::thread worker([&] {
        while (!stop) {
            const std::string line = text::post_name(*p);
            if (line != "A A cat A" && line != "B A cat B" && odd.empty()) odd = line;
            ++built;
        }
    });
    for (int i = 0; i < 2000 || built.load() < 100; ++i) {
        std::lock_guard<std::mutex> lock(core::formats_lock);
        g.postformat = i % 2 ? "A %title A" : "B %title B";
        g.redditdict["pics"].pf = i % 3 ? std::optional<std::string>() : std::optional<std::string>("B %title B");
    }
    stop = true;
    worker.join();
    EXPECT_EQ(odd, "");
}

}  // namespace
