/*
 * Pins down the exact text made from a post's fields, once in the spoken form (mode true) and once
 * in the markdown form (mode false). Outside values are escaped into HTML, that HTML goes through
 * webhandler::parser, and the rendering comes back with CR LF line ends. Whole strings are
 * compared, so separators and blank lines count as much as words. The tests fill post_fields by
 * hand, except the last, which starts from a reddit::Submission and lets fields_of read its JSON
 * strings first.
 */
#include "text/post_text.h"

#include <gtest/gtest.h>

#include <string>

#include "reddit/objects.h"

using text::gallery_item;
using text::post_fields;
using text::post_text_options;

namespace {

post_text_options options(bool mode) {
    post_text_options o;
    o.mode = mode;
    // An empty name stands for an unknown id, which must drop that award from the line. The
    // ampersand in the second name would show up as an entity if names were escaped twice.
    o.award_name = [](const std::string& id) -> std::string {
        if (id == "gid_1") return "Silver";
        if (id == "gid_2") return "A&B";
        return "";
    };
    return o;
}

std::string spoken(const post_fields& f) { return text::post_text(f, options(true)).text; }
std::string markdown(const post_fields& f) { return text::post_text(f, options(false)).text; }

post_fields gallery() {
    post_fields g;
    g.is_gallery = true;
    g.is_self = false;
    // Body and address are both filled in, so the expected strings also prove that a gallery shows
    // neither of them.
    g.selftext_html = "<p>ignored</p>";
    g.url = "https://www.reddit.com/gallery/abc";
    // Listed by id, not in the order given.
    g.gallery_items = std::vector<gallery_item>{{3.0, "m3", std::string("third")},
                                                {1.0, "m1", std::string("<i>first</i> & co")},
                                                {2.0, "m2", std::nullopt}};
    g.media_types = {{"m1", "Image"}, {"m2", "AnimatedImage"}, {"m3", "Image"}};
    return g;
}

}  // namespace

TEST(PostText, TextPostWithoutBodyIsItsLink) {
    post_fields f;
    f.is_self = true;
    f.url = "https://example.com/a?b=1&c=2";
    // This is the HTML before parsing: the ampersand is escaped in the attribute and in the
    // visible text alike. The renderings below show it plain again.
    EXPECT_EQ(text::compose_post_html(f, {}),
              " <a href=\"https://example.com/a?b=1&amp;c=2\">https://example.com/a?b=1&amp;c=2</a>");
    auto r = text::post_text(f, options(true));
    EXPECT_EQ(r.text, " Link(https://example.com/a?b=1&c=2)");
    // The parser comes with the text, for the view's keys and link menu.
    auto at = r.parser.get_position(3);
    // Offset 0 is the leading blank and "Link(" starts at 1, so offset 3 falls inside the link
    // element.
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->front()->target, "https://example.com/a?b=1&c=2");
    EXPECT_EQ(markdown(f), " [https://example.com/a?b=1&c=2](https://example.com/a?b=1&c=2)");
}

TEST(PostText, LinkPostWithBodyAndTextPostWithBody) {
    post_fields f;
    f.is_self = false;
    f.selftext_html = "<!-- SC_OFF --><div class=\"md\"><p>Look</p>\n</div><!-- SC_ON -->";
    f.url = "https://i.redd.it/x.jpg";
    EXPECT_EQ(spoken(f), "Look\r\n Link(https://i.redd.it/x.jpg)");
    // Converted to CR LF once: no CR CR LF from the markdown form's own line ends.
    EXPECT_EQ(markdown(f), "Look\r\n [https://i.redd.it/x.jpg](https://i.redd.it/x.jpg)");

    // The address from above stays set, yet neither form may mention it: a text post with a body
    // does not add its link.
    f.is_self = true;
    f.selftext_html = "<div class=\"md\"><p>One</p>\n<p>Two <a href=\"/r/x\">x</a></p>\n</div>";
    webhandler::parser body(f.selftext_html);
    // modified() ends lines with a bare line feed, so the expected value needs the same CR LF
    // conversion that post_text applies.
    EXPECT_EQ(spoken(f), webhandler::with_crlf(body.modified()));
    EXPECT_EQ(markdown(f), "One\r\nTwo [x](/r/x)\r\n");
    EXPECT_EQ(markdown(f).find("\r\r"), std::string::npos);
}

TEST(PostText, Gallery) {
    post_fields g = gallery();
    // Item numbers are places after sorting by id, so m3, given first with id 3.0, becomes Item 3.
    // A caption of nullopt gets its own wording.
    EXPECT_EQ(spoken(g),
              "Gallery post:\r\nItem 1: Image, <i>first</i> & co\r\nItem 2: AnimatedImage, Caption not available\r\n"
              "Item 3: Image, third\r\n");
    // Missing data: a clear line instead of a failure.
    g.gallery_items.reset();
    EXPECT_EQ(spoken(g), "Gallery post:\r\nGallery items are not available.\r\n");
    g = gallery();
    g.media_types.clear();
    // rfind with position 0 can only match at the start, which makes this a prefix check.
    EXPECT_EQ(spoken(g).rfind("Gallery post:\r\nItem 1: Unknown media, <i>first</i>", 0), 0u);
}

TEST(PostText, AwardsFirstDistinctionLast) {
    post_fields g = gallery();
    g.gildings = {{"gid_1", 2}, {"gid_9", 1}, {"gid_2", 1}};
    g.distinguished = "moderator";
    // The award the table lacks adds nothing, not even a separator.
    EXPECT_EQ(spoken(g),
              "Awarded: 2 Silver, 1 A&B.\r\nGallery post:\r\nItem 1: Image, <i>first</i> & co\r\n"
              "Item 2: AnimatedImage, Caption not available\r\nItem 3: Image, third\r\nPost distinction: moderator");
    // Unlike the spoken form, markdown keeps an empty line between the last item and the
    // distinction.
    EXPECT_EQ(markdown(g),
              "Awarded: 2 Silver, 1 A&B.\r\nGallery post:\r\nItem 1: Image, <i>first</i> & co\r\n"
              "Item 2: AnimatedImage, Caption not available\r\nItem 3: Image, third\r\n\r\nPost distinction: moderator");

    post_fields u;
    u.is_self = true;
    u.selftext_html = "<div class=\"md\"><p>Hi</p>\n</div>";
    u.gildings = {{"unknown", 1}};
    u.distinguished = "<admin>";
    // Only unknown awards: no award line at all.
    EXPECT_EQ(spoken(u), "Hi\r\nPost distinction: <admin>");
    // No award table at all.
    u.gildings = {{"gid_1", 1}};
    // Default options carry no award lookup, so even a known id must be passed over without a
    // failure. The next check uses the same post with the lookup and gets its award line.
    EXPECT_EQ(text::post_text(u, post_text_options{}).text, "Hi\r\nPost distinction: <admin>");
    EXPECT_EQ(spoken(u), "Awarded: 1 Silver.\r\nHi\r\nPost distinction: <admin>");
}

TEST(PostText, OutsideTextNeverBecomesMarkup) {
    post_fields f;
    f.is_self = false;
    // Put into the href unescaped, the quote and bracket would close the tag early and turn the
    // rest into a real bold element.
    f.url = "https://x.com/\"><b>bold</b>";
    auto r = text::post_text(f, options(true));
    EXPECT_EQ(r.text, " Link(https://x.com/\"><b>bold</b>)");
    for (const auto& o : r.parser.objects) EXPECT_NE(o.type, "b");
    const webhandler::hobject* link = nullptr;
    for (const auto& o : r.parser.objects)
        if (o.type == "a") link = &o;
    // Stops the test here if no link was found, since the next line dereferences the pointer.
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->target, "https://x.com/\"><b>bold</b>");
}

TEST(PostText, FromAPostObject) {
    reddit::Submission s;
    s.is_self = false;
    s.url = "https://www.reddit.com/gallery/abc";
    s.is_gallery = true;
    // The item with id 20 comes first in the JSON but must be read as Item 2, after the one with
    // id 10.
    s.gallery_data = R"({"items": [{"media_id": "b", "id": 20, "caption": "Second"}, {"media_id": "a", "id": 10}]})";
    // Entry b has no "e" value, which is where "Unknown media" in the expected text comes from.
    s.media_metadata = R"({"a": {"status": "valid", "e": "Image"}, "b": {"status": "failed"}})";
    s.gildings = R"({"gid_2": 3, "gid_1": 1})";
    s.distinguished = "admin";
    auto f = text::fields_of(s);
    ASSERT_TRUE(f.gallery_items.has_value());
    EXPECT_EQ(f.gallery_items->size(), 2u);
    // The award order is the service's, not sorted.
    ASSERT_EQ(f.gildings.size(), 2u);
    // A container sorted by key would put gid_1 first here.
    EXPECT_EQ(f.gildings[0].first, "gid_2");
    EXPECT_EQ(text::post_text(s, options(true)).text,
              "Awarded: 3 A&B, 1 Silver.\r\nGallery post:\r\nItem 1: Image, Caption not available\r\n"
              "Item 2: Unknown media, Second\r\nPost distinction: admin");

    reddit::Submission t;
    t.is_self = true;
    t.selftext_html = "<!-- SC_OFF --><div class=\"md\"><p>Body &amp; soul</p>\n</div><!-- SC_ON -->";
    t.url = "https://www.reddit.com/r/x/comments/1/t/";
    t.gildings = "{}";
    // Unparsable gallery data must not disturb a plain text post, and the empty gildings object
    // must give no award line.
    t.gallery_data = "not json";
    EXPECT_EQ(text::post_text(t, options(true)).text, "Body & soul\r\n");
}
