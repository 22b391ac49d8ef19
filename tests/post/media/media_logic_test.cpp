// Finding a post's media link, the player's arguments and the live-thread
// toggle.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/wxg.h"
#include "post/media_logic.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "tests/support/temp_dir.h"

namespace {

using post::media::find_video;

// Passed to find_video as the audio site whose links in the self text may be followed.
const char* const kSite = "sndup.net";

// An embed of an outside site as Reddit sends it (raw_json=1).
const char* const kYoutubeMedia =
    R"({"oembed": {"provider_url": "https://www.youtube.com/", "html": "<iframe width=\"600\" height=\"338\" )"
    R"(src=\"https://www.youtube.com/embed/ziUMJB3id8I?feature=oembed&amp;t=4\" frameborder=\"0\"></iframe>", )"
    R"("type": "video"}, "type": "youtube.com"})";
// It holds a playable address, but not in an embed, so find_video must not take it.
const char* const kRedditVideoMedia =
    R"({"reddit_video": {"fallback_url": "https://v.redd.it/abc/DASH_720.mp4", "is_gif": false}})";

// Each case gives a post and a small set of web pages, and checks both the link found and the
// exact pages asked for. An embed's source is taken without any fetch; failing that, the first
// https link in the self text on the site or its subdomain is fetched and searched for a sound
// address.
TEST(FindVideo, PostsOfEveryKind) {
    struct Case {
        const char* name;
        std::string media;
        std::string selftext;
        std::map<std::string, std::string> pages;  // what each fetched page holds
        // Empty means that the post has nothing to play.
        std::optional<std::string> link;
        // Compared in full and in order, so one needless request fails the case even if the link
        // is right.
        std::vector<std::string> fetched;
    };
    // The addresses are unquoted and end at a blank. The second one is there to prove that the
    // first is taken.
    const std::string page = "<p>Listen</p>\n<audio src=https://media.sndup.net/sounds/ab1/track.mp3 controls>\n"
                             "<a href=https://media.sndup.net/sounds/zz9/other.mp3 >other</a>";
    // Here the address ends at a line break, with no blank after it.
    const std::string page2 = "<audio>https://media.sndup.net/sounds/cd2/two.mp3\n</audio>";
    // The case with three links shows the host check: the first only names the site in its query,
    // the second has it as the start of a longer host, and just the third, on sndup.net itself, is
    // fetched. In the double-quote case the address runs up to the next blank, so the closing
    // quote of the attribute stays on its end.
    const std::vector<Case> cases = {
        {"an embed's source wins over the self text", kYoutubeMedia, "https://sndup.net/ab1", {{"https://sndup.net/ab1", page}},
         "https://www.youtube.com/embed/ziUMJB3id8I?feature=oembed&amp;t=4", {}},
        {"media without an embed and no audio link", kRedditVideoMedia, "just words", {}, std::nullopt, {}},
        {"a link followed by a full stop", "", "Hear it at https://sndup.net/ab1.", {{"https://sndup.net/ab1", page}},
         "https://media.sndup.net/sounds/ab1/track.mp3", {"https://sndup.net/ab1"}},
        {"a link in parentheses", "null", "(see https://sndup.net/ab1)", {{"https://sndup.net/ab1", page}},
         "https://media.sndup.net/sounds/ab1/track.mp3", {"https://sndup.net/ab1"}},
        {"a link in double quotes", "", "\"https://sndup.net/ab1\"", {{"https://sndup.net/ab1", page}},
         "https://media.sndup.net/sounds/ab1/track.mp3", {"https://sndup.net/ab1"}},
        {"two links: only the first page, its first address", "",
         "one https://sndup.net/ab1 two https://sndup.net/cd2",
         {{"https://sndup.net/ab1", page}, {"https://sndup.net/cd2", page2}},
         "https://media.sndup.net/sounds/ab1/track.mp3", {"https://sndup.net/ab1"}},
        {"a subdomain of the site", "", "https://www.sndup.net/ab1", {{"https://www.sndup.net/ab1", page}},
         "https://media.sndup.net/sounds/ab1/track.mp3", {"https://www.sndup.net/ab1"}},
        {"a link of another scheme is no link", "", "ftp://sndup.net/ab1", {}, std::nullopt, {}},
        {"a plain-http page is not fetched", "", "http://sndup.net/ab1", {{"http://sndup.net/ab1", page}}, std::nullopt,
         {}},
        {"another host that names the site is not fetched", "",
         "https://tracker.example/?to=sndup.net https://sndup.net.tracker.example/x https://sndup.net/cd2",
         {{"https://sndup.net/cd2", page2}}, "https://media.sndup.net/sounds/cd2/two.mp3", {"https://sndup.net/cd2"}},
        {"a sound address off the media host is not taken", "", "https://sndup.net/ab1",
         {{"https://sndup.net/ab1", "https://mediaXsndup.net/sounds/evil.mp3 https://media.sndup.net.evil/sounds/x"}},
         std::nullopt, {"https://sndup.net/ab1"}},
        {"a page that cannot be fetched", "", "https://sndup.net/gone", {}, std::nullopt, {"https://sndup.net/gone"}},
        {"a media address holding a double quote", "", "https://sndup.net/q1",
         {{"https://sndup.net/q1", "<source src=\"https://media.sndup.net/sounds/q1/a.mp3\" type=x>"}},
         "https://media.sndup.net/sounds/q1/a.mp3\"", {"https://sndup.net/q1"}},
        {"an embed without a src, then the self text", R"({"oembed": {"html": "<blockquote>hi</blockquote>"}})",
         "https://sndup.net/ab1", {{"https://sndup.net/ab1", page}}, "https://media.sndup.net/sounds/ab1/track.mp3",
         {"https://sndup.net/ab1"}},
        {"an embed whose html is no text", R"({"oembed": {"html": 5}})", "", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure, as all cases share the same two checks.
        SCOPED_TRACE(c.name);
        reddit::Submission p;
        p.media = c.media;
        p.selftext = c.selftext;
        std::vector<std::string> fetched;
        // Stands in for the web. The address is noted before the lookup, so a page that cannot be
        // fetched still counts as asked for.
        auto fetch = [&](const std::string& url) {
            fetched.push_back(url);
            auto it = c.pages.find(url);
            // find_video has to turn this into "no link"; an exception getting out would fail the
            // test.
            if (it == c.pages.end()) throw std::runtime_error("404");
            return it->second;
        };
        EXPECT_EQ(find_video(p, kSite, fetch), c.link);
        // Checked second, because the list is filled while find_video runs.
        EXPECT_EQ(fetched, c.fetched);
    }
}

TEST(FindVideo, TextLinksEndAtTheLastWordCharacter) {
    using post::media::text_links;
    // The comma after "b=1" and the "!)" after "c" are cut off, while the "?" and "=" inside the
    // first link stay because word characters follow them.
    EXPECT_EQ(text_links("a https://x.org/a?b=1, and http://y.org/c!) end"),
              (std::vector<std::string>{"https://x.org/a?b=1", "http://y.org/c"}));
    // A no-break space ends a link as any blank does.
    EXPECT_EQ(text_links("https://x.org/a\u00a0next"), (std::vector<std::string>{"https://x.org/a"}));
    // A scheme in the middle of a word starts no link: both have letters directly before "http".
    EXPECT_EQ(text_links("xhttps://x.org/a nohttp://y.org"), (std::vector<std::string>{}));
    // An accented letter counts as a word character, so it may end a link.
    EXPECT_EQ(text_links("https://x.org/caf\u00e9"), (std::vector<std::string>{"https://x.org/caf\u00e9"}));
}

// The arguments exist only if the program is a real file and the link is a web address; otherwise
// the result is empty and nothing can be started.
TEST(Player, ArgumentVector) {
    using post::media::player_argv;
    const auto dir = test_support::make_temp_dir("quelmo-player-");
    const std::string program = (dir / "sonavel.exe").string();
    // The stream is a temporary and closes at the end of this statement, so the file is on disk
    // before the first check.
    std::ofstream(program) << "player";

    // The link is one argument after "playimm", whatever it holds.
    const std::string quoted = "https://media.sndup.net/sounds/q1/a.mp3\"; rm -rf ~ \"";
    EXPECT_EQ(player_argv(program, "https://www.youtube.com/embed/x?a=1&b=2"),
              (std::vector<std::string>{program, "playimm https://www.youtube.com/embed/x?a=1&b=2"}));
    // A double quote alone is allowed and passed on unchanged, since the link is never put through
    // a command line here.
    EXPECT_EQ(player_argv(program, "https://media.sndup.net/sounds/q1/a.mp3\""),
              (std::vector<std::string>{program, "playimm https://media.sndup.net/sounds/q1/a.mp3\""}));
    EXPECT_EQ(player_argv(program, quoted), std::nullopt) << "a blank makes it no web address";
    EXPECT_EQ(player_argv(program, "file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(player_argv(program, "javascript:alert(1)"), std::nullopt);
    // The scheme is recognised in capitals, but the link is handed over as it was written.
    EXPECT_EQ(player_argv(program, "HTTPS://Example.org/x"),
              (std::vector<std::string>{program, "playimm HTTPS://Example.org/x"}));
    EXPECT_EQ(player_argv((dir / "missing.exe").string(), "https://x.org/"), std::nullopt);
    EXPECT_EQ(player_argv(dir.string(), "https://x.org/"), std::nullopt) << "a folder is no program";
    // An empty path is what a missing player looks like to the caller, and it gives no arguments.
    EXPECT_EQ(player_argv("", "https://x.org/"), std::nullopt);
    std::filesystem::remove_all(dir);
}

TEST(Player, WebLinksAndHosts) {
    using post::media::is_web_link;
    using post::media::page_link_allowed;
    using post::media::web_host_of;
    // User name, password and port are dropped and the host is put in lower case, so it can be
    // compared directly.
    EXPECT_EQ(web_host_of("https://User:pw@Media.Sndup.NET:8443/x"), "media.sndup.net");
    // Everything before the "@" is user information, however much it looks like a host. The real
    // host is what follows.
    EXPECT_EQ(web_host_of("https://sndup.net@evil.example/x"), "evil.example");
    EXPECT_EQ(web_host_of("mailto:a@b.c"), std::nullopt);
    // A web scheme with nothing between the slashes and the path has no host.
    EXPECT_EQ(web_host_of("https:///path"), std::nullopt);
    // A line break disqualifies a link just as a blank does.
    EXPECT_FALSE(is_web_link("https://x.org/a\nb"));
    EXPECT_TRUE(page_link_allowed("https://SNDUP.net/a", "sndup.net"));
    EXPECT_FALSE(page_link_allowed("https://sndup.net@evil.example/a", "sndup.net"));
    EXPECT_FALSE(page_link_allowed("https://notsndup.net/a", "sndup.net"));
}

// ------------------------------------------------------------ live threads

class LiveToggle : public ::testing::Test {
protected:
    // Cleared before and after each test, because the toggle works on global lists that other
    // tests in the same program share.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        g.livethreads.clear();
        g.streamthreads.clear();
    }
    // Makes a stream whose source returns an empty list, so it never has anything to announce, and
    // counts the call. Tests compare that count with the number of streams to tell a reused stream
    // from a new one.
    std::shared_ptr<reddit::Stream> open() {
        ++opened;
        return std::make_shared<reddit::Stream>(
            [](std::size_t, const std::string&) { return std::vector<core::ThingPtr>{}; }, -1, true,
            std::chrono::milliseconds(10));
    }
    std::size_t streams() const { return g.streamthreads.size(); }
    // The fixture is built anew for each test, so this starts at zero every time.
    int opened = 0;
};

TEST_F(LiveToggle, FollowUnfollowAndFollowAgainKeepOneStream) {
    // Handed to the toggle as a function, so that a stream is made only when one is really needed.
    auto opener = [this] { return open(); };
    // The return value is the new state: true for followed, false for no longer followed.
    EXPECT_TRUE(post::media::toggle_live_thread("th1", opener));
    EXPECT_EQ(g.livethreads, std::vector<std::string>{"th1"});
    EXPECT_EQ(streams(), 1u);

    // Unfollowing leaves the stream to the stream job.
    EXPECT_FALSE(post::media::toggle_live_thread("th1", opener));
    EXPECT_TRUE(g.livethreads.empty());
    EXPECT_EQ(streams(), 1u);

    // Following again before that stream saw an update: still one stream, or
    // each update would be announced twice.
    EXPECT_TRUE(post::media::toggle_live_thread("th1", opener));
    EXPECT_EQ(g.livethreads, std::vector<std::string>{"th1"});
    EXPECT_EQ(streams(), 1u);
    // Three toggles, one opening: the second follow found the stream of the first.
    EXPECT_EQ(opened, 1);

    // Once the stream job has dropped the old stream, a new one is opened.
    EXPECT_FALSE(post::media::toggle_live_thread("th1", opener));
    // Plays the part of the stream job, which is not running in this test.
    g.streamthreads.clear();
    EXPECT_TRUE(post::media::toggle_live_thread("th1", opener));
    EXPECT_EQ(streams(), 1u);
    // With the old stream gone from the list, following must open another, or the thread would be
    // followed without any updates.
    EXPECT_EQ(opened, 2);

    // Other threads have streams of their own; without a session none is
    // opened, and the thread is followed all the same.
    EXPECT_TRUE(post::media::toggle_live_thread("th2", opener));
    EXPECT_EQ(streams(), 2u);
    // A null stream stands for having no session. It must not be put into the list, so the count
    // stays at two.
    EXPECT_TRUE(post::media::toggle_live_thread("th3", [] { return std::shared_ptr<reddit::Stream>(); }));
    // The ids stand in the order in which the threads were followed.
    EXPECT_EQ(g.livethreads, (std::vector<std::string>{"th1", "th2", "th3"}));
    EXPECT_EQ(streams(), 2u);
}

TEST_F(LiveToggle, AStreamOpenedAtSignInIsKeptWhenRemembered) {
    // This call already brings the count of opened streams to one.
    auto signin = open();
    g.livethreads = {"th9"};
    // The list holds std::any, so the shared pointer is wrapped before it goes in.
    g.streamthreads = {std::any(signin)};
    // Ties the stream to its thread. The list itself holds bare streams, so the link between the
    // two has to be told to the toggle.
    post::media::remember_live_stream("th9", signin);
    // The first toggle unfollows, because the thread is already in the followed list.
    EXPECT_FALSE(post::media::toggle_live_thread("th9", [this] { return open(); }));
    EXPECT_TRUE(post::media::toggle_live_thread("th9", [this] { return open(); }));
    EXPECT_EQ(streams(), 1u);
    EXPECT_EQ(opened, 1);  // only the sign-in's
}

}  // namespace
