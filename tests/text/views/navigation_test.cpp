// Quick-navigation decisions on real parsed bodies, and the one conversion
// between model positions and the text field's positions.
#include <gtest/gtest.h>

#include <string>

#include "text/navigation.h"
#include "text/webhandler.h"

namespace {

using text::NavDecision;
using text::NavInput;

// A read-only view without a window: a caret in model units that moves as
// the decisions say.
struct View {
    explicit View(const char* html) : web(html) {}
    webhandler::parser web;
    bool mode = true;
    long caret = 0;
    text::NavMemory memory;

    NavDecision key(char32_t ch, bool shift = false, bool ctrl = false) {
        NavInput in;
        in.ch = ch;
        in.shift = shift;
        in.ctrl = ctrl;
        NavDecision d = text::decide_navigation(&web, mode, caret, in, &memory);
        if (d.caret) caret = *d.caret;
        return d;
    }
    NavDecision enter() {
        NavInput in;
        in.is_return = true;
        return text::decide_navigation(&web, mode, caret, in);
    }
    std::string text() const { return mode ? web.modified() : web.markdown(); }
};

// The text from a UTF-16 offset on.
std::string from_unit(const std::string& s, long units) {
    std::size_t i = 0;
    while (units > 0 && i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units -= n == 4 ? 2 : 1;
        i += static_cast<std::size_t>(n);
    }
    return s.substr(i);
}

// The text from a code point offset on.
std::string from_codepoint(const std::string& s, long cps) {
    std::size_t i = 0;
    while (cps > 0 && i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        --cps;
    }
    return s.substr(i);
}

const char* kExample =
    "<div class=\"md\"><h1>Title</h1>\n<p>Some <strong>bold</strong> and <a href=\"/r/test\">a link</a>.</p>\n"
    "<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n<blockquote>\n<p>quoted</p>\n</blockquote>\n<p>reply</p>\n</div>";

const char* kLevels =
    "<div class=\"md\"><p>Intro with <a href=\"https://a.example/\">one</a> and "
    "<a href=\"https://b.example/\">two</a></p>\n<h2>Second</h2>\n<p>text</p>\n<h3>Third</h3>\n"
    "<p>more <a href=\"https://c.example/\">three</a></p>\n<h1>First</h1>\n<p>end</p>\n</div>";

TEST(Navigation, EveryKindForwardFromTheTopInTheSpokenRendering) {
    struct Case {
        char32_t key;
        std::string spoken;
        std::string found_at;  // what the rendering holds from the caret on
    };
    const Case cases[] = {
        {U'h', "\nHeading Level 1 Title", "Heading Level 1 Title"},
        {U'1', "\nHeading Level 1 Title", "Heading Level 1 Title"},
        {U'k', "Link(a link)", "ink(a link)"},
        {U'l', "List with 2 items:\n", "ist with 2 items:"},
        {U'q', "\nBlock Quote Starts:\nquoted\nEnd of Block Quote.\n", "Block Quote Starts:"},
    };
    for (const Case& c : cases) {
        View v(kExample);
        NavDecision d = v.key(c.key);
        ASSERT_TRUE(d.caret) << char(c.key);
        EXPECT_TRUE(d.pass_on);
        EXPECT_EQ(d.speech, c.spoken);
        EXPECT_EQ(from_unit(v.text(), v.caret).substr(0, c.found_at.size()), c.found_at) << char(c.key);
    }
}

TEST(Navigation, NoNextAndNoPreviousMessages) {
    View v(kExample);
    EXPECT_EQ(v.key(U'q').speech, "\nBlock Quote Starts:\nquoted\nEnd of Block Quote.\n");
    const long at_quote = v.caret;
    NavDecision d = v.key(U'q');
    EXPECT_EQ(d.speech, "No next block quote");
    EXPECT_FALSE(d.pass_on);
    EXPECT_FALSE(d.caret);
    EXPECT_EQ(v.caret, at_quote);

    struct Case {
        char32_t key;
        bool shift;
        std::string message;
    };
    const Case cases[] = {
        {U'h', true, "No previous heading"},
        {U'k', true, "No previous link"},
        {U'l', true, "No previous list"},
        {U'2', false, "No next heading at level 2"},
        {U'7', false, "No next heading at level 7"},
        {U'7', true, "No previous heading at level 7"},
    };
    for (const Case& c : cases) {
        View w(kExample);
        w.caret = 1;  // inside the first heading
        NavDecision e = w.key(c.key, c.shift);
        EXPECT_EQ(e.speech, c.message);
        EXPECT_FALSE(e.pass_on);
        EXPECT_EQ(w.caret, 1);
    }
}

TEST(Navigation, LinksWalkForwardAndBackWithoutWrapping) {
    View v(kLevels);
    EXPECT_EQ(v.key(U'k').speech, "Link(one)");
    EXPECT_EQ(v.key(U'k').speech, "Link(two)");
    EXPECT_EQ(v.key(U'k').speech, "Link(three)");
    EXPECT_EQ(v.key(U'k').speech, "No next link");
    EXPECT_EQ(v.key(U'k', true).speech, "Link(two)");
    EXPECT_EQ(v.key(U'k', true).speech, "Link(one)");
    const long first = v.caret;
    EXPECT_EQ(v.key(U'k', true).speech, "No previous link");
    EXPECT_EQ(v.caret, first);
    // Backward lands on the element's first character.
    EXPECT_EQ(from_unit(v.text(), first).substr(0, 9), "Link(one)");
    // And forward from there moves on, not to the same link again.
    EXPECT_EQ(v.key(U'k').speech, "Link(two)");
}

TEST(Navigation, BackwardLandsOnTheElementsOwnLine) {
    View v(kExample);
    v.caret = 140;  // in the last paragraph
    EXPECT_EQ(v.key(U'q', true).speech, "\nBlock Quote Starts:\nquoted\nEnd of Block Quote.\n");
    EXPECT_EQ(from_unit(v.text(), v.caret).substr(0, 19), "Block Quote Starts:");
    EXPECT_EQ(v.key(U'h', true).speech, "\nHeading Level 1 Title");
    EXPECT_EQ(from_unit(v.text(), v.caret).substr(0, 15), "Heading Level 1");
    // A caret the user moved elsewhere is searched from afresh.
    v.caret = 140;
    EXPECT_EQ(v.key(U'l', true).speech, "List with 2 items:\n");
}

TEST(Navigation, HeadingLevelsAndAnyHeading) {
    View v(kLevels);
    EXPECT_EQ(v.key(U'3').speech, "\nHeading Level 3 Third");
    EXPECT_EQ(v.key(U'2', true).speech, "\nHeading Level 2 Second");
    EXPECT_EQ(v.key(U'1').speech, "\nHeading Level 1 First");
    EXPECT_EQ(v.key(U'h', true).speech, "\nHeading Level 3 Third");
    EXPECT_EQ(v.key(U'h', true).speech, "\nHeading Level 2 Second");
    EXPECT_EQ(v.key(U'h').speech, "\nHeading Level 3 Third");
    // Caps Lock gives an upper-case letter without Shift: still forward.
    EXPECT_EQ(v.key(U'H').speech, "\nHeading Level 1 First");
    EXPECT_EQ(v.key(U'h').speech, "No next heading");
}

TEST(Navigation, CtrlAndOtherKeysPassThrough) {
    View v(kExample);
    for (char32_t ch : {U'h', U'k', U'c', U'1'}) {
        NavDecision d = v.key(ch, false, true);
        EXPECT_TRUE(d.pass_on);
        EXPECT_TRUE(d.speech.empty());
        EXPECT_FALSE(d.caret);
    }
    NavDecision d = v.key(U'z');
    EXPECT_TRUE(d.pass_on);
    EXPECT_TRUE(d.speech.empty());
    d = v.key(0);
    EXPECT_TRUE(d.pass_on);
}

TEST(Navigation, EnterOpensOnlyAtTheLinksOwnSpan) {
    View v(kExample);
    v.caret = 50;  // inside "Link(a link)"
    NavDecision d = v.enter();
    ASSERT_TRUE(d.link);
    EXPECT_EQ(*d.link, "/r/test");
    EXPECT_FALSE(d.pass_on);
    v.caret = 30;  // in the bold text of the same paragraph
    d = v.enter();
    EXPECT_FALSE(d.link);
    EXPECT_TRUE(d.pass_on);
}

TEST(Navigation, WithoutElementsTheKeysAreConsumedSilently) {
    NavInput in;
    in.ch = U'h';
    NavDecision d = text::decide_navigation(nullptr, true, 0, in);
    EXPECT_FALSE(d.pass_on);
    EXPECT_TRUE(d.speech.empty());
    EXPECT_FALSE(d.caret);

    webhandler::parser empty("");
    d = text::decide_navigation(&empty, true, 0, in);
    EXPECT_FALSE(d.pass_on);
    EXPECT_TRUE(d.speech.empty());

    in = NavInput{};
    in.is_return = true;
    EXPECT_TRUE(text::decide_navigation(nullptr, true, 0, in).pass_on);
}

TEST(Navigation, MarkdownRenderingUsesMarkdownPositions) {
    View v(kExample);
    v.mode = false;
    NavDecision d = v.key(U'k');
    ASSERT_TRUE(d.caret);
    EXPECT_EQ(d.speech, "Link(a link)");
    // The caret is one unit inside "[a link](/r/test)".
    EXPECT_EQ(from_unit(v.text(), *d.caret - 1).substr(0, 8), "[a link]");
    v.caret = 25;
    ASSERT_TRUE(v.enter().link);
}

TEST(TextPositions, LineBreaksAndCharactersOutsideTheBmp) {
    // The spoken rendering: LF line breaks (one unit), shown as CR LF (two).
    text::TextPositions p("a\n\xF0\x9F\x98\x80\nb");
    EXPECT_EQ(p.field_text(), "a\r\n\xF0\x9F\x98\x80\r\nb");
    EXPECT_EQ(p.model_length(), 6);  // a, LF, surrogate pair, LF, b
    EXPECT_EQ(p.field_length(), 7);  // a, CR, LF, emoji, CR, LF, b
    struct Case {
        long model, field;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{4, 4}, Case{5, 6}, Case{6, 7}}) {
        EXPECT_EQ(p.to_field(c.model), c.field) << c.model;
        EXPECT_EQ(p.to_model(c.field), c.model) << c.field;
    }
    EXPECT_EQ(p.to_field(3), 3);   // inside the surrogate pair: the emoji
    EXPECT_EQ(p.to_model(2), 1);   // between CR and LF: the line break
    EXPECT_EQ(p.to_field(99), 7);
    EXPECT_EQ(p.to_field(-4), 0);

    // The markdown rendering already has CR LF, two units each.
    text::TextPositions m("x\r\ny");
    EXPECT_EQ(m.field_text(), "x\r\ny");
    EXPECT_EQ(m.to_field(3), 3);
    EXPECT_EQ(m.to_model(3), 3);
}

TEST(TextPositions, AJumpLandsOnTheHeadingsLineFarDown) {
    std::string html = "<div>";
    for (int i = 0; i < 40; ++i) html += "<p>line \xC3\xA9 " + std::to_string(i) + " \xF0\x9F\x98\x80</p>\n";
    html += "<h2>Deep</h2>\n<p>after</p></div>";
    webhandler::parser web(html);
    std::string shown = web.modified();
    text::TextPositions pos(shown);
    NavInput in;
    in.ch = U'h';
    NavDecision d = text::decide_navigation(&web, true, 0, in);
    ASSERT_TRUE(d.caret);
    long field = pos.to_field(*d.caret);
    EXPECT_EQ(from_codepoint(pos.field_text(), field).substr(0, 18), "Heading Level 2 De");
}

}  // namespace
