#include "text/webhandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using webhandler::caret_list;
using webhandler::hobject;
using webhandler::parser;

namespace {

const char* const kExample =
    "<div class=\"md\"><h1>Title</h1>\n"
    "<p>Some <strong>bold</strong> and <a href=\"/r/test\">a link</a>.</p>\n"
    "<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n"
    "<blockquote>\n<p>quoted</p>\n</blockquote>\n"
    "<p>reply</p>\n</div>";

struct Row {
    const char* type;
    long start, end;
    const char* text;
    const char* markdown;
    const char* spoken;
    long mstart, mend, mostart, moend;
};

// A body that begins with a wrapper element no longer shifts the markdown
// positions: every mstart and mend is the plain sum of the markdown forms
// before it.
const std::vector<Row> kExampleRows = {
    {"text", 0, 5, "", "", "", 0, 0, 0, 0},
    {"h1", 5, 14, "Title", "Title", "\nHeading Level 1 Title", 0, 5, 0, 22},
    {"text", 14, 28, "\r\nSome ", "\r\nSome ", "\nSome ", 5, 12, 22, 28},
    {"strong", 28, 40, "bold", "bold", "strong(bold)", 12, 16, 28, 40},
    {"text", 40, 54, " and ", " and ", " and ", 16, 21, 40, 45},
    {"a", 54, 78, "a link", "[a link](/r/test)", "Link(a link)", 21, 38, 45, 57},
    {"text", 78, 88, ".\r\n", ".\r\n", ".\n", 38, 41, 57, 59},
    {"ul", 88, 93, "List with 2 items:\r\n", "List with 2 items:\r\n", "List with 2 items:\n", 41, 61, 59, 78},
    {"li", 93, 100, "one", "one", "\n\u2022one", 61, 64, 78, 83},
    {"text", 100, 106, "\r\n", "\r\n", "\n", 64, 66, 83, 84},
    {"li", 106, 113, "two", "two", "\n\u2022two", 66, 69, 84, 89},
    {"text", 113, 125, "\r\n\r\n", "\r\n\r\n", "\n", 69, 73, 89, 90},
    {"blockquote", 125, 152, "\r\nquoted\r\n", "\r\nquoted\r\n",
     "\nBlock Quote Starts:\nquoted\nEnd of Block Quote.\n", 73, 83, 90, 138},
    {"text", 152, 185, "\r\nreply\r\n", "\r\nreply\r\n", "\nreply\n", 83, 92, 138, 145},
};

void expect_rows(const parser& p, const std::vector<Row>& rows) {
    ASSERT_EQ(p.objects.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i + 1));
        const hobject& o = p.objects[i];
        const Row& r = rows[i];
        EXPECT_EQ(o.type, r.type);
        EXPECT_EQ(o.start, r.start);
        EXPECT_EQ(o.end, r.end);
        EXPECT_EQ(o.text, r.text);
        EXPECT_EQ(o.markdown(), r.markdown);
        EXPECT_EQ(o.markdownform(), r.spoken);
        EXPECT_EQ(o.mstart, r.mstart);
        EXPECT_EQ(o.mend, r.mend);
        EXPECT_EQ(o.mostart, r.mostart);
        EXPECT_EQ(o.moend, r.moend);
    }
}

// The element's number in the list, counted from 1 as in the table above.
int number(const parser& p, const hobject* o) {
    if (!o) return 0;
    return static_cast<int>(o - p.objects.data()) + 1;
}

std::vector<int> numbers(const parser& p, const caret_list& l) {
    std::vector<int> out;
    for (const hobject* o : l) out.push_back(number(p, o));
    return out;
}

caret_list at(const parser& p, std::initializer_list<int> ns) {
    caret_list l;
    for (int n : ns) l.push_back(&p.objects[n - 1]);
    return l;
}

const hobject* first_of(const parser& p, std::string_view type) {
    for (const hobject& o : p.objects)
        if (o.type == type) return &o;
    return nullptr;
}

// Checks the invariants every element list keeps.
void expect_consistent(const parser& p) {
    long mpos = 0, mopos = 0, prev_end = 0;
    for (const hobject& o : p.objects) {
        EXPECT_LT(o.start, o.end);
        EXPECT_GE(o.start, prev_end);
        EXPECT_EQ(o.mstart, mpos);
        EXPECT_EQ(o.mostart, mopos);
        EXPECT_EQ(o.mend - o.mstart, webhandler::len(o.markdown()));
        EXPECT_EQ(o.moend - o.mostart, webhandler::len(o.markdownform()));
        mpos = o.mend;
        mopos = o.moend;
        prev_end = o.end;
    }
    EXPECT_EQ(webhandler::len(p.markdown()), mpos);
    EXPECT_EQ(webhandler::len(p.modified()), mopos);
    EXPECT_LE(prev_end, webhandler::len(p.original));
}

}  // namespace

TEST(Webhandler, WorkedExampleElementTable) {
    parser p(kExample);
    EXPECT_EQ(p.original.size(), 185u);
    EXPECT_EQ(p.original, std::string(kExample).replace(4, 11, ""));
    expect_rows(p, kExampleRows);
    EXPECT_EQ(p.objects[5].target, "/r/test");
    EXPECT_EQ(p.objects[5].text2, "<a href=\"/r/test\">a link</a>");
    expect_consistent(p);
}

TEST(Webhandler, WorkedExampleRenderings) {
    parser p(kExample);
    EXPECT_EQ(p.modified(),
              "\nHeading Level 1 Title\nSome strong(bold) and Link(a link).\nList with 2 items:\n\n\u2022one\n\n"
              "\u2022two\n\nBlock Quote Starts:\nquoted\nEnd of Block Quote.\n\nreply\n");
    EXPECT_EQ(webhandler::len(p.modified()), 145);
    EXPECT_EQ(p.markdown(),
              "Title\r\nSome bold and [a link](/r/test).\r\nList with 2 items:\r\none\r\ntwo\r\n\r\n\r\nquoted\r\n"
              "\r\nreply\r\n");
    // The last element's mend is the length of the markdown rendering.
    EXPECT_EQ(webhandler::len(p.markdown()), 92);
    EXPECT_EQ(p.objects.back().mend, 92);
    EXPECT_EQ(p.actual(), 92);
    EXPECT_EQ(p.modified(), p.modified(7));
}

TEST(Webhandler, WorkedExampleCaretQuestions) {
    parser p(kExample);
    struct Case { long pos; std::vector<int> want; };
    for (const Case& c : std::vector<Case>{{0, {1}}, {22, {2}}, {50, {6}}, {45, {5}}, {57, {7}}, {46, {6}}, {56, {6}},
                                          {145, {14}}}) {
        auto r = p.get_position(c.pos);
        ASSERT_TRUE(r.has_value()) << c.pos;
        EXPECT_EQ(numbers(p, *r), c.want) << c.pos;
    }
    EXPECT_FALSE(p.get_position(146).has_value());
    EXPECT_FALSE(p.get_position(-1).has_value());

    // Markdown positions count from the first character of the rendering
    // (the leading wrapper no longer moves them one unit ahead).
    EXPECT_EQ(numbers(p, p.get_current(4)), (std::vector<int>{2}));
    EXPECT_EQ(numbers(p, p.get_current(5)), (std::vector<int>{2, 3}));
    EXPECT_EQ(numbers(p, p.get_current(0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(numbers(p, p.get_current(92)), (std::vector<int>{14}));
    EXPECT_TRUE(p.get_current(93).empty());
    EXPECT_TRUE(p.get_current(94).empty());

    EXPECT_EQ(number(p, p.find_next(at(p, {2}), "a")), 6);
    EXPECT_EQ(number(p, p.find_next(at(p, {6}), "a")), 0);
    EXPECT_EQ(number(p, p.find_next(at(p, {1}), "heading")), 2);
    EXPECT_EQ(number(p, p.find_prev(at(p, {13}), "heading")), 2);
    EXPECT_EQ(number(p, p.find_prev(at(p, {2}), "heading")), 0);
    EXPECT_EQ(number(p, p.find_prev(at(p, {14}), "blockquote")), 13);

    // The reference element: the first of the kind, else the last.
    EXPECT_EQ(number(p, p.identify(at(p, {2, 3}), "h1")), 2);
    EXPECT_EQ(number(p, p.identify(at(p, {2, 3}), "heading")), 2);
    EXPECT_EQ(number(p, p.identify(at(p, {2, 3}), "a")), 3);
    EXPECT_EQ(p.identify({}, "a"), nullptr);

    // Kinds no element has find nothing either way; "h1" is a level of its own.
    for (const char* kind : {"h7", "h2", "table", ""}) {
        EXPECT_EQ(p.find_next(at(p, {1}), kind), nullptr) << kind;
        EXPECT_EQ(p.find_prev(at(p, {14}), kind), nullptr) << kind;
    }
    EXPECT_EQ(number(p, p.find_next(at(p, {1}), "h1")), 2);
    // A list is found as a list start.
    EXPECT_EQ(number(p, p.find_next(at(p, {1}), "liststart")), 8);
    EXPECT_EQ(number(p, p.find_prev(at(p, {14}), "liststart")), 8);
    // Without a caret element there is nothing to search from.
    EXPECT_EQ(p.find_next(caret_list{}, "a"), nullptr);
    EXPECT_EQ(p.find_prev(caret_list{}, "a"), nullptr);
    EXPECT_EQ(p.find_next(p.get_position(9999), "a"), nullptr);
    EXPECT_EQ(p.find_prev(p.get_position(9999), "a"), nullptr);
}

TEST(Webhandler, EmptyBody) {
    for (const char* body : {"", "<!-- nothing -->"}) {
        parser p(body);
        EXPECT_TRUE(p.objects.empty());
        EXPECT_EQ(p.modified(), "");
        EXPECT_EQ(p.markdown(), "");
        EXPECT_FALSE(p.get_position(0).has_value());
        EXPECT_TRUE(p.get_current(0).empty());
    }
}

TEST(Webhandler, BodyOfOneTextElement) {
    parser p("<p>Just words &amp; more words.</p>\n<p>Second</p>");
    ASSERT_EQ(p.objects.size(), 1u);
    const hobject& o = p.objects[0];
    EXPECT_EQ(o.type, "text");
    EXPECT_EQ(o.start, 0);
    EXPECT_EQ(o.end, webhandler::len(p.original));
    EXPECT_EQ(o.mstart, 0);
    EXPECT_EQ(p.markdown(), "Just words & more words.\r\nSecond");
    EXPECT_EQ(p.modified(), "Just words & more words.\nSecond");
    for (long pos = 0; pos <= o.moend; ++pos) {
        auto r = p.get_position(pos);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->front(), &o);
    }
    for (const char* kind : {"a", "heading", "blockquote", "liststart", "text"})
        EXPECT_EQ(p.find_next(p.get_position(0), kind), nullptr) << kind;
}

TEST(Webhandler, ElementOfInterestFirst) {
    parser p("<h2>Top</h2>\n<p>body</p>");
    ASSERT_EQ(p.objects.size(), 2u);
    EXPECT_EQ(p.objects[0].type, "h2");
    EXPECT_EQ(p.objects[0].start, 0);
    EXPECT_EQ(p.objects[0].mstart, 0);
    EXPECT_EQ(p.objects[1].mstart, 3);
    EXPECT_EQ(p.modified(), "\nHeading Level 2 Top\nbody");
    expect_consistent(p);
}

TEST(Webhandler, LineBreaks) {
    // Each form of line break, also the one with a blank before its slash.
    for (const char* body : {"<p>one<br>two</p>", "<p>one<br/>two</p>", "<p>one<br />two</p>"}) {
        parser p(body);
        ASSERT_EQ(p.objects.size(), 1u) << body;
        EXPECT_EQ(p.objects[0].text, "one\r\ntwo") << body;
        EXPECT_EQ(p.markdown(), "one\r\ntwo") << body;
        EXPECT_EQ(p.modified(), "one\ntwo") << body;
        EXPECT_EQ(p.original, "<p>one<br/>two</p>");
    }
    // Line breaks inside a link and a block quote.
    parser q("<p><a href=\"/x\">a<br>b</a></p><blockquote><p>c<br>d</p></blockquote>");
    const hobject* link = first_of(q, "a");
    const hobject* quote = first_of(q, "blockquote");
    ASSERT_TRUE(link && quote);
    EXPECT_EQ(link->markdown(), "[a\r\nb](/x)");
    EXPECT_EQ(link->markdownform(), "Link(a\nb)");
    EXPECT_EQ(quote->markdownform(), "\nBlock Quote Starts:\nc\nd\nEnd of Block Quote.\n");
}

TEST(Webhandler, TypedCharactersStayAsTheyAre) {
    // A "¬" in the text is a character, not a line break.
    parser p("<p>\u00ac p <b>\u00acq</b></p>");
    EXPECT_EQ(p.modified(), "\u00ac p Bold(\u00acq)");
    // A leading text that holds markup characters keeps them.
    parser q("<p><b>a &lt;b&gt;x&lt;/b&gt; &amp;amp; c</b> tail</p>");
    ASSERT_EQ(q.objects.size(), 3u);
    const hobject& b = q.objects[1];
    EXPECT_EQ(b.text, "a <b>x</b> &amp; c");
    EXPECT_EQ(b.markdownform(), "Bold(a <b>x</b> &amp; c)");
    // The element ends just after the escaped text in the HTML; the text
    // that follows holds none of it.
    EXPECT_EQ(q.original.substr(static_cast<std::size_t>(b.start), static_cast<std::size_t>(b.end - b.start)),
              "<b>a &lt;b&gt;x&lt;/b&gt; &amp;amp; c");
    EXPECT_EQ(q.objects[2].text, " tail");
    // A heading and a list item keep them as well.
    parser r("<h1>&lt;3 &amp; more</h1><ul><li>x &gt; y</li></ul>");
    EXPECT_EQ(first_of(r, "h1")->markdownform(), "\nHeading Level 1 <3 & more");
    EXPECT_EQ(first_of(r, "li")->markdownform(), "\n\u2022x > y");
    expect_consistent(r);
}

TEST(Webhandler, Lists) {
    parser p("<ol>\n<li>a</li>\n<li>b<ul><li>c</li></ul></li>\n</ol><ul><li>only</li></ul>");
    std::vector<std::string> lists;
    for (const hobject& o : p.objects)
        if (o.type == "ul") lists.push_back(o.text);
    EXPECT_EQ(lists, (std::vector<std::string>{"List with 2 items:\r\n", "List with 1 items:\r\n",
                                               "List with 1 items:\r\n"}));
    // Ordered items carry no numbers.
    EXPECT_EQ(p.modified(), "List with 2 items:\n\n\u2022a\n\n\u2022bList with 1 items:\n\n\u2022c\nList with 1 items:\n\n\u2022only");
    expect_consistent(p);
}

TEST(Webhandler, HeadingWhoseFirstChildIsAnElement) {
    parser p("<h3><a href=\"https://example.com/\">site</a> news</h3>");
    ASSERT_EQ(p.objects.size(), 3u);
    EXPECT_EQ(p.objects[0].markdownform(), "\nHeading Level 3 ");
    EXPECT_EQ(p.objects[0].markdown(), "");
    EXPECT_EQ(p.objects[0].mstart, p.objects[0].mend);
    EXPECT_EQ(p.objects[1].type, "a");
    EXPECT_EQ(p.objects[1].target, "https://example.com/");
    EXPECT_EQ(p.objects[2].markdownform(), " news");
}

TEST(Webhandler, RuleAndHeading) {
    parser p("<p>x</p>\n<hr/>\n<h1>T</h1>");
    ASSERT_EQ(p.objects.size(), 4u);  // the last one is the closing tag of the heading
    const hobject& hr = p.objects[1];
    EXPECT_EQ(hr.type, "hr");
    EXPECT_EQ(hr.markdown(), "");
    EXPECT_EQ(hr.markdownform(), "------------");
    // Only a line feed lies between the rule and the heading: no element,
    // and a gap in the HTML offsets.
    EXPECT_EQ(p.objects[2].type, "h1");
    EXPECT_EQ(p.objects[2].start, hr.end + 1);
    EXPECT_EQ(p.modified(), "x\n------------\nHeading Level 1 T");
}

TEST(Webhandler, NestedBlockQuotes) {
    parser p("<blockquote>\n<p>outer</p>\n<blockquote>\n<p>inner <a href=\"/i\">l</a></p>\n</blockquote>\n"
             "</blockquote>\n<p>after</p>");
    ASSERT_EQ(p.objects.size(), 2u);
    EXPECT_EQ(p.objects[0].type, "blockquote");
    EXPECT_EQ(p.objects[0].text, "\r\nouter\r\n\r\ninner l\r\n\r\n");
    EXPECT_EQ(p.objects[1].type, "text");
    EXPECT_EQ(p.objects[1].markdownform(), "\nafter");
    expect_consistent(p);
}

TEST(Webhandler, IdenticalElementsAreEachFound) {
    parser p("<ul><li>x</li><li>x</li></ul><p><a href=\"/a\">t</a> and <a href=\"/a\">t</a></p>");
    std::vector<long> li, a;
    for (const hobject& o : p.objects) {
        if (o.type == "li") li.push_back(o.start);
        if (o.type == "a") a.push_back(o.start);
    }
    EXPECT_EQ(li, (std::vector<long>{4, 14}));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_LT(a[0], a[1]);
    expect_consistent(p);

    // A link inside a quote is found where the same link comes again after
    // the quote; each later copy then takes the next occurrence.
    parser q("<blockquote><p><a href=\"/x\">l</a></p></blockquote><p>see <a href=\"/x\">l</a> and "
             "<a href=\"/x\">l</a></p>");
    std::vector<long> starts;
    for (const hobject& o : q.objects)
        if (o.type == "a") starts.push_back(o.start);
    const long first = static_cast<long>(q.original.find("<a", q.original.find("see")));
    const long second = static_cast<long>(q.original.find("<a", first + 1));
    EXPECT_EQ(starts, (std::vector<long>{first, second}));
    EXPECT_EQ(q.modified(), "\nBlock Quote Starts:\nl\nEnd of Block Quote.\nsee Link(l) and Link(l)");
    expect_consistent(q);
}

TEST(Webhandler, LinkTextInsideEmphasisIsHeardWithTheLink) {
    parser p("<p><a href=\"/x\"><em>big</em> news</a></p>");
    EXPECT_EQ(p.modified(), "Link(big news)Emphasis(big) news");
    expect_consistent(p);
}

TEST(Webhandler, LinkWithoutAddressKeepsItsText) {
    parser p("<p>see <a name=\"n\">this part</a> here</p>");
    for (const hobject& o : p.objects) EXPECT_NE(o.type, "a");
    EXPECT_EQ(p.modified(), "see this part here");
    EXPECT_EQ(p.markdown(), "see this part here");
}

TEST(Webhandler, NormalisedHtml) {
    struct Case { const char* body; const char* original; };
    for (const Case& c : std::vector<Case>{
             // id and class go; other attributes stay in their order.
             {"<p id=\"a\" class=\"b\" title=\"t\" lang=\"en\">x</p>", "<p title=\"t\" lang=\"en\">x</p>"},
             // White space between elements shrinks to one line feed or one blank.
             {"<p>a</p>  \n\n  <p>b</p>   <p>c</p>", "<p>a</p>\n<p>b</p> <p>c</p>"},
             // Inside pre it stays.
             {"<pre><code>a\n\n  </code></pre>", "<pre><code>a\n\n  </code></pre>"},
             // An end tag that closes nothing is ignored; comments go.
             {"a</p>b<!-- c -->d</br>", "abd"},
             // Text and attribute values are escaped; tags are lower case.
             {"<P TITLE='a\"b>c'>1 &lt; 2 &amp;&gt; 3</P>", "<p title=\"a&quot;b&gt;c\">1 &lt; 2 &amp;&gt; 3</p>"},
             {"x<br>y<img src=\"i.png\">", "x<br/>y<img src=\"i.png\"/>"},
             // Carriage returns are line feeds.
             {"<p>a\r\nb\rc</p>", "<p>a\nb\nc</p>"},
         }) {
        parser p(c.body);
        EXPECT_EQ(p.original, c.original) << c.body;
        expect_consistent(p);
    }
}

TEST(Webhandler, MarkupInsideAnAttributeDoesNotMoveSpans) {
    parser p("<p><a title=\"x>y\" href=\"/t?a=1&amp;b=&quot;2&quot;\">go</a> on</p>");
    ASSERT_EQ(p.objects.size(), 3u);
    EXPECT_EQ(p.objects[1].target, "/t?a=1&b=\"2\"");
    EXPECT_EQ(p.objects[1].markdownform(), "Link(go)");
    EXPECT_EQ(p.objects[2].markdownform(), " on");
}

TEST(Webhandler, CharactersOutsideTheBasicPlane) {
    // U+1F600 is one character of the HTML and two UTF-16 units of the renderings.
    parser p("<p>\U0001F600 <b>\U0001F600x</b> \U0001F600 <a href=\"/e\">\U0001F600</a></p>");
    ASSERT_EQ(p.objects.size(), 5u);
    const hobject& b = p.objects[1];
    EXPECT_EQ(b.start, 5);                  // "<p>" and the emoji and the blank
    EXPECT_EQ(b.end, 5 + 3 + 2);            // "<b>", the emoji, "x"
    EXPECT_EQ(p.objects[0].mend, 3);        // emoji and blank
    EXPECT_EQ(b.mstart, 3);
    EXPECT_EQ(b.mend, 6);
    EXPECT_EQ(b.mostart, 3);
    EXPECT_EQ(b.moend, 3 + 9);              // "Bold(" + 2 + "x" + ")"
    const hobject& a = p.objects[3];
    EXPECT_EQ(a.moend - a.mostart, 5 + 2 + 1);
    EXPECT_EQ(a.mend - a.mstart, 1 + 2 + 2 + 2 + 1);
    expect_consistent(p);
    auto r = p.get_position(b.mostart + 1);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->front(), &b);
}

TEST(Webhandler, Utf16Conversions) {
    std::string t = "a\U0001F600b\u00e9";
    EXPECT_EQ(webhandler::len(t), 5);
    EXPECT_EQ(webhandler::codepoints_to_utf16(t, 0), 0);
    EXPECT_EQ(webhandler::codepoints_to_utf16(t, 2), 3);
    EXPECT_EQ(webhandler::codepoints_to_utf16(t, 4), 5);
    EXPECT_EQ(webhandler::codepoints_to_utf16(t, 99), 5);
    EXPECT_EQ(webhandler::utf16_to_codepoints(t, 3), 2);
    EXPECT_EQ(webhandler::utf16_to_codepoints(t, 2), 1);  // inside the pair: the emoji's own position
    EXPECT_EQ(webhandler::utf16_to_codepoints(t, 5), 4);
    EXPECT_EQ(webhandler::with_crlf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
}

TEST(Webhandler, MalformedInput) {
    // Bytes that are not UTF-8, stray markup and deep nesting never break the model.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<div><b>";
    deep += "x";
    for (const std::string& body :
         {std::string("\xff\xfe<p>\xc3</p>"), std::string("<a href=\"x"), std::string("<<>><</>"),
          std::string("<table><li>x</table></blockquote>"), std::string("<svg><path d=\"1\"/><b>t</b></svg>"),
          std::string(1, '\0') + "<b>x</b>", deep}) {
        parser p(body);
        expect_consistent(p);
        EXPECT_EQ(webhandler::len(p.modified()), p.objects.empty() ? 0 : p.objects.back().moend);
    }
}
