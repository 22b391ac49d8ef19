// Post ids from links, the menu's items, and opening links inside the
// program or in the browser.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/recorders.h"
#include "reddit/objects.h"
#include "text/link_menu.h"

namespace {

// Follows a link from its raw text to its outcome: finding a post id, making the address absolute,
// choosing menu items, then opening or copying. The first three tests call plain functions; the
// OpenLink fixture puts recorders in place of the shell and clipboard and hands open_link a fake
// lookup and post screen. A post link passes through lookup and then show_post, and ends in the
// browser if either fails. The fixture's flags cause those failures on demand, and its lists
// record which steps ran.
TEST(PostIdFromLink, Table) {
    struct Case {
        const char* link;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"https://www.reddit.com/r/test/comments/abc123/a_title/", "abc123"},
        {"https://old.reddit.com/r/test/comments/abc123/", "abc123"},
        {"https://www.reddit.com/r/test/comments/abc123?utm_source=share", "abc123"},
        {"https://www.reddit.com/r/test/comments/abc123/t/def456/?context=3", "abc123"},
        {"/r/test/comments/xyz9/title/", "xyz9"},
        {"https://redd.it/q1w2e3", "q1w2e3"},
        {"https://redd.it/q1w2e3?x=1", "q1w2e3"},
        {"  https://redd.it/q1w2e3  ", "q1w2e3"},
        {"https://www.reddit.com/r/test/s/AbCdEf123", "AbCdEf123"},
        {"https://www.reddit.com/r/test/s/AbCdEf123?share_id=9", "AbCdEf123"},
        // Any host with a path part exactly "comments" counts.
        {"https://example.com/comments/zz1", "zz1"},
        {"https://example.com/news/story.html", std::nullopt},
        {"https://www.reddit.com/r/test/", std::nullopt},
        {"https://www.reddit.com/r/test/comments/", std::nullopt},
        {"https://www.reddit.com/r/test/comments/?x=1", std::nullopt},
        {"https://redd.it/", std::nullopt},
        {"https://example.com/commentsx/abc", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"", std::nullopt},
    };
    // The comparison is between optionals, so a link with nothing after "comments/" must give
    // nullopt; an empty string would fail. Streaming the link names the failing row.
    for (const Case& c : cases) EXPECT_EQ(text::post_id_from_link(c.link), c.id) << c.link;
}

TEST(ResolveLink, RelativeLinksResolveAgainstReddit) {
    EXPECT_EQ(text::resolve_link("/r/test"), "https://www.reddit.com/r/test");
    // A link starting with two slashes carries its own host and takes only the scheme, whereas
    // "/r/test" takes the site's host as well.
    EXPECT_EQ(text::resolve_link("//i.redd.it/x.png"), "https://i.redd.it/x.png");
    EXPECT_EQ(text::resolve_link(" https://example.com/ "), "https://example.com/");
    // Resolving leaves an address with its own scheme unchanged and does not judge it; the refusal
    // comes only when the link is opened.
    EXPECT_EQ(text::resolve_link("javascript:alert(1)"), "javascript:alert(1)");
}

TEST(WebMenu, ItemsDependOnTheCaretAndTheView) {
    auto labels = [](bool link, bool body, bool image) {
        std::vector<std::string> out;
        std::vector<int> ids;
        for (const auto& i : text::web_menu_items(link, body, image)) {
            out.push_back(i.label);
            ids.push_back(i.id);
        }
        // The ids go by position, not by label: "Open." and "Refresh." both carry yib4, so an id
        // alone does not tell which menu it came from. Cutting the list to the menu's length
        // checks a two-item menu against yib4 and yib5; a fourth item would be compared with a
        // padded zero.
        std::vector<int> fixed = {text::yib4, text::yib5, text::yib6};
        fixed.resize(ids.size());
        EXPECT_EQ(ids, fixed);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(labels(true, false, false), (V{"Open.", "Copy.", "Open in browser."}));
    // A link under the caret wins over both other flags, so neither the refresh items nor OCR
    // appear.
    EXPECT_EQ(labels(true, true, true), (V{"Open.", "Copy.", "Open in browser."}));
    EXPECT_EQ(labels(false, true, false), (V{"Refresh.", "Refresh in other view."}));
    EXPECT_EQ(labels(false, true, true), (V{"Refresh.", "Refresh in other view.", "Run OCR."}));
    // Outside the post's body the post's items are not offered at all.
    EXPECT_EQ(labels(false, false, true), V{});
    EXPECT_EQ(labels(false, false, false), V{});
}

class OpenLink : public ::testing::Test {
protected:
    void SetUp() override {
        shell = &platform::install_recording_shell();
        clipboard = &platform::install_recording_clipboard();
        services.lookup = [this](const std::string& fullname) -> std::shared_ptr<const reddit::Thing> {
            // The name is recorded before the throw or the null return, so looked_up also holds
            // the lookups that fail.
            looked_up.push_back(fullname);
            if (lookup_fails) throw std::runtime_error("network down");
            // One post exists here. Any other fullname gives null, which stands for an id the
            // service does not know.
            if (fullname != "t3_abc123") return nullptr;
            auto p = std::make_shared<reddit::Submission>();
            p->id = "abc123";
            return p;
        };
        services.show_post = [this](const std::shared_ptr<const reddit::Submission>& p) {
            // Recorded before the result is returned, so shown lists attempts, including those
            // that show_ok turns into failures.
            shown.push_back(p->id);
            return show_ok;
        };
    }

    platform::RecordingShell* shell = nullptr;
    platform::RecordingClipboard* clipboard = nullptr;
    // from_url stays unset here; the share link test first relies on that and then sets it.
    text::LinkServices services;
    std::vector<std::string> looked_up, shown;
    bool lookup_fails = false;
    bool show_ok = true;
};

TEST_F(OpenLink, PostLinksOpenOnThePostScreen) {
    for (const char* link : {"https://www.reddit.com/r/t/comments/abc123/x/", "https://redd.it/abc123",
                             "https://www.reddit.com/r/t/comments/abc123?x=1"}) {
        // Emptied for each link, so that the comparison below sees one post and not those of
        // earlier rounds.
        shown.clear();
        EXPECT_EQ(text::open_link(link, services), text::LinkOpened::InProgram) << link;
        EXPECT_EQ(shown, std::vector<std::string>{"abc123"});
    }
    EXPECT_TRUE(shell->links().empty());
}

TEST_F(OpenLink, EverythingElseEndsInTheBrowser) {
    // Not a post link.
    EXPECT_EQ(text::open_link("https://example.com/page", services), text::LinkOpened::InBrowser);
    // A post id the service does not know.
    EXPECT_EQ(text::open_link("https://example.com/comments/nope1", services), text::LinkOpened::InBrowser);
    // The service fails.
    lookup_fails = true;
    // The lookup throws here, and open_link has to turn the exception into the browser fallback
    // instead of letting it reach the caller.
    EXPECT_EQ(text::open_link("https://redd.it/abc123", services), text::LinkOpened::InBrowser);
    lookup_fails = false;
    // The post screen cannot be shown.
    show_ok = false;
    EXPECT_EQ(text::open_link("https://redd.it/abc123", services), text::LinkOpened::InBrowser);
    // A relative link opens resolved against the site.
    EXPECT_EQ(text::open_link("/r/test/wiki/index", services), text::LinkOpened::InBrowser);
    // The redd.it address appears twice, once for the failed lookup and once for the post screen
    // that returned false. The list also fixes the order and shows that absolute links reach the
    // browser unchanged.
    EXPECT_EQ(shell->links(),
              (std::vector<std::string>{"https://example.com/page", "https://example.com/comments/nope1",
                                        "https://redd.it/abc123", "https://redd.it/abc123",
                                        "https://www.reddit.com/r/test/wiki/index"}));
}

TEST_F(OpenLink, ShareLinksNeedAPostMadeFromTheAddress) {
    const std::string share = "https://www.reddit.com/r/t/s/AbCdEf";
    // Without a way to make a post from the address, the browser opens it;
    // the share id is never looked up as a post id.
    EXPECT_EQ(text::open_link(share, services), text::LinkOpened::InBrowser);
    // post_id_from_link does return an id for links of this form, so open_link must tell them
    // apart before it builds a fullname from that id.
    EXPECT_TRUE(looked_up.empty());
    services.from_url = [](const std::string& url) {
        EXPECT_EQ(url, "https://www.reddit.com/r/t/s/AbCdEf");
        auto p = std::make_shared<reddit::Submission>();
        p->id = "real1";
        return std::shared_ptr<const reddit::Submission>(p);
    };
    EXPECT_EQ(text::open_link(share, services), text::LinkOpened::InProgram);
    // The post shown carries the id that from_url supplied, not the "AbCdEf" of the address.
    EXPECT_EQ(shown, std::vector<std::string>{"real1"});
}

TEST_F(OpenLink, UnsafeSchemesAreNeverOpened) {
    EXPECT_EQ(text::open_link("javascript:alert(1)", services), text::LinkOpened::Refused);
    EXPECT_EQ(text::open_in_browser("file:///etc/passwd"), text::LinkOpened::Refused);
    EXPECT_TRUE(shell->links().empty());
    // Refused links are kept in a list of their own. Two entries mean that both open_link and
    // open_in_browser passed their address to the shell, where the refusal was recorded.
    EXPECT_EQ(shell->refused_links().size(), 2u);
}

TEST_F(OpenLink, CopyPutsTheAddressItself) {
    EXPECT_TRUE(text::copy_link("https://example.com/a?b=c"));
    EXPECT_EQ(clipboard->last_text(), "https://example.com/a?b=c");
}

}  // namespace
