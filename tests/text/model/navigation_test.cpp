// The caret questions as the read-only text views ask them: a key moves the
// caret to the next or previous element of a kind, one unit inside it when
// going forward, on its first unit going back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/model/cassettes.h"
#include "text/webhandler.h"

using webhandler::caret_list;
using webhandler::hobject;
using webhandler::parser;

namespace {

// A body as the service writes it: comment markers, a wrapper, headings,
// links in a paragraph and in list items, a quote and an emoji.
const char* const kBody =
    "<!-- SC_OFF --><div class=\"md\"><h2>Weekly thread</h2>\n"
    "<p>Welcome! Read the <a href=\"https://www.reddit.com/r/test/wiki/rules\">rules</a> and the "
    "<a href=\"/r/test/wiki/faq\">FAQ</a> first.</p>\n"
    "<h3>Links</h3>\n"
    "<ul>\n<li><a href=\"https://example.com/one\">One</a></li>\n"
    "<li><a href=\"https://example.com/two\">Two</a> &amp; more</li>\n</ul>\n"
    "<blockquote>\n<p>Quoted <em>text</em></p>\n</blockquote>\n"
    "<h3>Last \xF0\x9F\x8E\x89</h3>\n"
    "<p>Bye <a href=\"/u/someone\">u/someone</a> \xF0\x9F\x8E\x89</p>\n"
    "</div><!-- SC_ON -->";

// One key press of a text view: the element found from the caret, or null
// (then the caret stays). `markdown` is the view showing the markdown form.
const hobject* press(const parser& p, bool markdown, long& caret, std::string_view kind, bool forward) {
    caret_list here;
    if (markdown) {
        here = p.get_current(caret);
    } else if (auto pos = p.get_position(caret)) {
        here = *pos;
    }
    if (here.empty()) return nullptr;
    const hobject* found = forward ? p.find_next(here, kind) : p.find_prev(here, kind);
    if (found) caret = (markdown ? found->mstart : found->mostart) + (forward ? 1 : 0);
    return found;
}

// Every element found by pressing the key until nothing more is found.
std::vector<const hobject*> walk(const parser& p, bool markdown, long caret, std::string_view kind, bool forward) {
    std::vector<const hobject*> out;
    while (const hobject* o = press(p, markdown, caret, kind, forward)) {
        out.push_back(o);
        if (out.size() > p.objects.size()) break;  // never loops
    }
    return out;
}

std::vector<const hobject*> of_kind(const parser& p, std::string_view kind) {
    std::vector<const hobject*> out;
    for (const hobject& o : p.objects)
        if (o.is_kind(kind)) out.push_back(&o);
    return out;
}

std::vector<std::string> targets(const std::vector<const hobject*>& v) {
    std::vector<std::string> out;
    for (const hobject* o : v) out.push_back(o->target);
    return out;
}

}  // namespace

TEST(Navigation, LinksForwardAndBack) {
    parser p(kBody);
    const std::vector<std::string> want = {"https://www.reddit.com/r/test/wiki/rules", "/r/test/wiki/faq",
                                           "https://example.com/one", "https://example.com/two", "/u/someone"};
    for (bool markdown : {false, true}) {
        SCOPED_TRACE(markdown ? "markdown" : "spoken");
        EXPECT_EQ(targets(walk(p, markdown, 0, "a", true)), want);
        // Back from the last link: the others, nearest first.
        long caret = 0;
        for (int i = 0; i < 5; ++i) press(p, markdown, caret, "a", true);
        auto back = walk(p, markdown, caret, "a", false);
        EXPECT_EQ(targets(back), (std::vector<std::string>{want[3], want[2], want[1], want[0]}));
        // On the first link there is no previous one, and the caret stays.
        caret = 0;
        press(p, markdown, caret, "a", true);
        long before = caret;
        EXPECT_EQ(press(p, markdown, caret, "a", false), nullptr);
        EXPECT_EQ(caret, before);
    }
}

TEST(Navigation, HeadingsQuotesAndLists) {
    parser p(kBody);
    auto texts = [](const std::vector<const hobject*>& v) {
        std::vector<std::string> out;
        for (const hobject* o : v) out.push_back(o->markdownform());
        return out;
    };
    EXPECT_EQ(texts(walk(p, false, 0, "heading", true)),
              (std::vector<std::string>{"\nHeading Level 2 Weekly thread", "\nHeading Level 3 Links",
                                        "\nHeading Level 3 Last \xF0\x9F\x8E\x89"}));
    EXPECT_EQ(walk(p, false, 0, "h3", true).size(), 2u);
    EXPECT_EQ(walk(p, false, 0, "h2", true).size(), 1u);  // the caret stands on the wrapper before it
    EXPECT_EQ(walk(p, false, 0, "h1", true).size(), 0u);
    EXPECT_EQ(walk(p, false, 0, "blockquote", true).size(), 1u);
    EXPECT_EQ(walk(p, true, 0, "blockquote", true).size(), 1u);
    auto lists = walk(p, false, 0, "liststart", true);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]->markdownform(), "List with 2 items:\n");
    // Back from the end of the text to the first heading.
    long end = p.objects.back().moend;
    EXPECT_EQ(walk(p, false, end, "heading", false).size(), 3u);
}

TEST(Navigation, EnterFindsTheLinkUnderTheCaret) {
    parser p(kBody);
    const hobject* faq = nullptr;
    for (const hobject& o : p.objects)
        if (o.target == "/r/test/wiki/faq") faq = &o;
    ASSERT_NE(faq, nullptr);
    // Inside the link's spoken span, the link; on the text around it, not.
    auto inside = p.get_position(faq->mostart + 3);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->front(), faq);
    auto around = p.get_position(faq->mostart - 2);
    ASSERT_TRUE(around.has_value());
    EXPECT_EQ(around->front()->type, "text");
    // In the markdown form the caret list holds it too.
    bool listed = false;
    for (const hobject* o : p.get_current(faq->mstart + 2)) listed |= o == faq;
    EXPECT_TRUE(listed);
}

// Real bodies: walking the links forward visits every link element in
// order, and walking back from the last visits them in reverse.
TEST(Navigation, CassetteBodiesWalkEveryLink) {
    auto bodies = quelmo_test::cassette_bodies();
    if (!bodies) GTEST_SKIP() << "recorded traffic not present";
    int walked = 0;
    for (const auto& b : *bodies) {
        if (b.html.find("<a ") == std::string::npos) continue;
        parser p(b.html);
        auto links = of_kind(p, "a");
        if (links.size() < 2) continue;
        SCOPED_TRACE(b.where);
        for (bool markdown : {false, true}) {
            auto fw = walk(p, markdown, 0, "a", true);
            // A caret at 0 may already stand in the first link.
            if (!fw.empty() && fw.front() != links.front()) fw.insert(fw.begin(), links.front());
            ASSERT_EQ(fw, links) << (markdown ? "markdown" : "spoken");
            long caret = markdown ? links.back()->mstart : links.back()->mostart;
            auto bw = walk(p, markdown, caret, "a", false);
            std::vector<const hobject*> want(links.rbegin() + 1, links.rend());
            ASSERT_EQ(bw, want) << (markdown ? "markdown" : "spoken");
        }
        if (++walked >= 300) break;
    }
    EXPECT_GT(walked, 20);
}
