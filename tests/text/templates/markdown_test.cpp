/*
 * Checks the conversion of Markdown text into text with CRLF breaks and, on request, words that
 * can be spoken, byte for byte. A table of named cases drives one parameterised test, each row
 * giving an input, the mode and the exact result. Separate tests cover what a table shows badly:
 * break mixtures generated by the thousand, lists of up to 20000 items, and the regex wrapper's
 * behaviour when a match grows too costly. The last test calls the CRLF helper on its own.
 */
#include "text/markdown.h"
#include "text/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::string in;
    // True also turns markup into words; false just normalises breaks and &nbsp;, so headings,
    // emphasis and links come out as typed.
    bool mode;
    // Compared exactly, and it mixes two kinds of break: those from the input come out as CRLF,
    // while many that the spoken wording adds are bare LF.
    std::string out;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of a dump of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Defined before the table because the table's initialisers use it, and objects in one source file
// are built in order. In spoken mode the rule put in for &nbsp; is itself matched as three
// hyphens, which leaves 15 - 3 = 12 hyphens in nbsp_spoken.
const std::string kRule(15, '-');

// Breaks collapse in pairs, so a run of n leaves n/2 rounded up: 2 give 1, 3 and 4 give 2, 5 give
// 3. Links run from the first opening bracket to the first closing parenthesis, which is why a
// target holding parentheses leaves one behind. A bullet joins a list only if its line ends in a
// break, so "* a\n* b" counts one item and keeps the second as plain text.
const Case kCases[] = {
    // Normalisation, shared by both modes.
    {"empty_raw", "", false, ""},
    {"empty_spoken", "", true, ""},
    {"nbsp_raw", "a&nbsp;b", false, "a\r\n" + kRule + "\r\nb"},
    {"paragraph_gap_goes", "one\n\ntwo", false, "one\r\ntwo"},
    {"crlf_paragraph_gap_goes", "one\r\n\r\ntwo", false, "one\r\ntwo"},
    {"three_breaks_keep_two", "a\n\n\nb", false, "a\r\n\r\nb"},
    {"four_breaks_keep_two", "a\n\n\n\nb", false, "a\r\n\r\nb"},
    {"five_breaks_keep_three", "a\n\n\n\n\nb", false, "a\r\n\r\n\r\nb"},
    {"single_break", "a\nb", false, "a\r\nb"},
    {"stray_cr_before_crlf_is_one_break", "a\r\r\nb", false, "a\r\nb"},
    {"stray_crs_in_a_gap", "a\r\n\r\r\n\r\nb", false, "a\r\n\r\nb"},
    {"lone_cr_kept", "a\rb", false, "a\rb"},
    {"trailing_cr_kept", "a\r", false, "a\r"},
    {"markup_untouched_raw", "# h\n**b** [l](u)", false, "# h\r\n**b** [l](u)"},

    // Headings.
    {"heading_level2_keeps_blank", "## Rules", true, "Heading Level2  Rules"},
    {"heading_level1_glued", "#word", true, "Heading Level1 word"},
    {"heading_no_upper_bound", "######## x", true, "Heading Level8  x"},
    {"heading_only_at_line_start", "a # b\n# c", true, "a # b\r\nHeading Level1  c"},
    {"heading_inside_code_block", "```\n# x\n```", true, "codeblock(\r\nHeading Level1  x\r\n)"},

    // Links.
    {"link", "see [the site](https://example.com) now", true, "see link(the site) now"},
    {"link_empty_title_stays", "[](https://x)", true, "[](https://x)"},
    {"link_empty_target_stays", "[t]()", true, "[t]()"},
    {"link_text_already_there", "a link(x) b", true, "a link(x) b"},
    {"link_target_with_parenthesis", "[w](https://en.wikipedia.org/wiki/A_(b))", true, "link(w))"},
    {"link_across_lines", "[a\nb](c\nd)", true, "link(a\r\nb)"},
    {"link_from_first_bracket", "[a [b](c)", true, "link(a [b)"},
    {"two_links", "[a](x) and [b](y)", true, "link(a) and link(b)"},
    {"unclosed_link", "[a](b", true, "[a](b"},

    // Emphasis and code.
    {"two_emphases", "**one** and **two**", true, "emphasis(one) and emphasis(two)"},
    {"triple_asterisks", "***x***", true, "*emphasis(x)*"},
    {"emphasis_across_lines", "**a\nb**", true, "emphasis(a\r\nb)"},
    {"single_markers_stay", "*a* _b_ ~~c~~ `d`", true, "*a* _b_ ~~c~~ `d`"},
    {"unclosed_emphasis", "**a*b**", true, "**a*b**"},
    {"code_block", "```x = 1```", true, "codeblock(x = 1)"},
    {"utf8_inside", "**h\xC3\xA9llo** [\xE2\x9C\x93](u)", true, "emphasis(h\xC3\xA9llo) link(\xE2\x9C\x93)"},
    {"invalid_utf8_passes", "\xFF**a**\xC3", true, "\xFF" "emphasis(a)\xC3"},

    // Block quotes.
    {"two_quotes_two_blocks", "> a\n> b", true,
     "Block quote begins\n a\r\nBlock quote ends\nBlock quote begins\n b\nBlock quote ends"},
    {"quote_then_text", ">q\nt", true, "Block quote begins\nq\r\nBlock quote ends\nt"},
    {"quote_with_stray_crs_at_end", "> q\r\r", true, "Block quote begins\n q\r\nBlock quote ends"},
    {"spoiler_is_a_quote", ">!s!<", true, "Block quote begins\n!s!<\nBlock quote ends"},

    // Rules.
    {"three_hyphens", "x\n---\ny", true, "x\r\n\n" + kRule + "\n\r\ny"},
    {"five_hyphens_leave_two", "-----", true, "\n" + kRule + "\n--"},
    {"nbsp_spoken", "a&nbsp;b", true, "a\r\n\n" + kRule + "\n------------\r\nb"},

    // Bullet lists.
    {"list_of_two", "* a\n* b\ntext", true, "List with 2 items:\n* a\r\n* b\r\nEnd of list.\ntext"},
    {"list_of_three", "x\n* a\n* b\n* c\n", true,
     "x\r\nList with 3 items:\n* a\r\n* b\r\n* c\r\nEnd of list.\n"},
    {"list_emphasis_first", "* **b**\n", true, "List with 1 items:\n* emphasis(b)\r\nEnd of list.\n"},
    {"list_last_line_without_break", "* a\n* b", true, "List with 1 items:\n* a\r\nEnd of list.\n* b"},
    {"list_alone_at_end", "* a", true, "* a"},
    {"other_bullets_are_no_list", "- a\n+ b\n1. c\n  * d\n", true, "- a\r\n+ b\r\n1. c\r\n  * d\r\n"},
    {"quoted_item_is_no_list", "> * a\n", true, "Block quote begins\n * a\r\nBlock quote ends\n"},
    {"two_runs", "* a\n\n\nx\n* b\n", true,
     "List with 1 items:\n* a\r\nEnd of list.\n\r\nx\r\nList with 1 items:\n* b\r\nEnd of list.\n"},
};

// The instantiation registers its tests under Cases/Markdown, which keeps this fixture apart from
// the plain tests in suite Markdown.
class Markdown : public ::testing::TestWithParam<Case> {};

TEST_P(Markdown, Converts) {
    const Case& c = GetParam();
    EXPECT_EQ(text::parse_markdown(c.in, c.mode), c.out);
}

// Case names become test names, so they must be unique and hold nothing but letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Markdown, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No output ever holds CR CR LF, whatever mixture of breaks comes in.
TEST(Markdown, NeverDoublesTheCarriageReturn) {
    // Nine pieces that each touch a break or a construct that adds breaks. With the empty string
    // they give 1 + 9 + 81 + 729 + 6561 = 7381 inputs.
    const std::string fragments[] = {"\r", "\n", "\r\n", "> q", "---", "* i", "&nbsp;", "x", "**"};
    // Every sequence of up to four fragments.
    std::vector<std::string> inputs{""};
    for (std::size_t from = 0, depth = 0; depth < 4; ++depth) {
        // The end is fixed before anything is appended, so one pass extends just the sequences of
        // the previous length: first [0, 1), then [1, 10), then [10, 91).
        std::size_t to = inputs.size();
        // Walks by index because push_back may reallocate the vector and would invalidate
        // iterators and references.
        for (std::size_t i = from; i < to; ++i)
            for (const auto& p : fragments) inputs.push_back(inputs[i] + p);
        from = to;
    }
    for (const auto& in : inputs)
        for (bool mode : {false, true}) {
            std::string out = text::parse_markdown(in, mode);
            // PrintToString escapes CR and LF, so a failing input stays readable in the log.
            EXPECT_EQ(out.find("\r\r\n"), std::string::npos) << "input: " << ::testing::PrintToString(in);
        }
}

// A long run of items is still one list with its count, however long.
TEST(Markdown, LongListsKeepTheirCount) {
    for (int n : {1500, 20000}) {
        std::string in, items;
        for (int i = 0; i < n; ++i) {
            in += "* item " + std::to_string(i) + "\n";
            items += "* item " + std::to_string(i) + "\r\n";
        }
        in += "after";
        EXPECT_EQ(text::parse_markdown(in, true),
                  "List with " + std::to_string(n) + " items:\n" + items + "End of list.\nafter")
            << n << " items";
    }
    // A line that is not valid UTF-8 is no list item, as before.
    EXPECT_EQ(text::parse_markdown("* a\xff\n* b\n", true), "* a\xff\r\nList with 1 items:\n* b\r\nEnd of list.\n");
}

// A match that needs more stack than the compiled matcher has still
// matches; a limit the matcher cannot get past is an error, never "no match".
TEST(Regex, LimitsAreErrorsNotMisses) {
    // Multiline lets ^ match after each newline; without it the group could not repeat past the
    // first item.
    text::Regex run{R"((?:^\* .*\n)+)", text::Regex::Multiline};
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "* x\n";
    // A single "[run]" proves that the 5000 lines were taken as one match and not in pieces.
    EXPECT_EQ(run.replace(lines, "[run]"), "[run]");
    EXPECT_TRUE(run.search(lines));

    // The nested repeats can split 40 letters in 2^39 ways, and the final "!" makes each of them
    // fail at $. That exhausts the matcher's limit, while "aaa!" has few enough splits to end as a
    // plain miss.
    text::Regex backtracking{R"((a+)+$)"};
    const std::string hostile = std::string(40, 'a') + "!";
    EXPECT_THROW(backtracking.replace(hostile, "x"), text::RegexError);
    EXPECT_THROW(backtracking.search(hostile), text::RegexError);
    EXPECT_EQ(backtracking.replace("aaa!", "x"), "aaa!");  // an ordinary miss
}

// A bare LF gains a CR and an LF that already has one is left alone, so text with mixed breaks
// does not end up with doubled CRs.
TEST(Markdown, ToCrlfLeavesExistingCrlf) {
    EXPECT_EQ(text::to_crlf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(text::to_crlf("\n\n"), "\r\n\r\n");
    EXPECT_EQ(text::to_crlf(""), "");
}

}  // namespace
