// The spelling logic of typed texts on the real Hunspell dictionaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/spelling.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/recorders.h"
#include "platform/spell.h"

namespace sp = core::spelling;

namespace {

class SpellingTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = core::g;
        // Installed before the dictionary test, so the recorder exists even when the test is
        // skipped; TearDown removes it in both cases.
        audio = &platform::install_recording_audio();
        core::g.dict = "en";
        // Words added by the account would count as known, so the list is emptied before the
        // checker is built.
        core::g.added.clear();
        core::build_spellchecker();
        if (!core::spellchecker()) GTEST_SKIP() << "no English Hunspell dictionary installed";
    }
    void TearDown() override {
        core::g = saved_;
        platform::install_audio(nullptr);
    }

    // Answers each offered word from a table; other words come back as they are.
    sp::Corrector answers(std::vector<std::pair<std::string, std::string>> table) {
        // The table is copied into the function because the parameter is gone by the time the
        // function is called. The fixture itself is captured by pointer, so each offered word
        // lands in asked.
        return [this, table](const std::string& w) {
            asked.push_back(w);
            for (const auto& [k, v] : table)
                if (k == w) return v;
            return w;
        };
    }

    // Holds the offered words in order and grows from one pass to the next, so a test with several
    // passes clears it in between.
    std::vector<std::string> asked;
    platform::RecordingAudio* audio = nullptr;

private:
    core::wxg saved_;
};

std::vector<std::string> badword_plays(platform::RecordingAudio& audio) {
    std::vector<std::string> out;
    for (const auto& f : audio.files())
        if (f.find("badword.ogg") != std::string::npos) out.push_back(f);
    return out;
}

}  // namespace

TEST(SpellingWords, NormaliseRemovesPunctuationButKeepsJoinedWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"helo,", "helo"},
        {"(word).", "word"},
        {"\"quoted\"", "quoted"},
        {"'tis", "tis"},
        {"don't", "don't"},        // an apostrophe inside a word stays
        {"e-mail", "e-mail"},      // so does a hyphen
        {"end-", "end"},
        {"--", ""},
        {"a\tb", "a\tb"},          // tabs inside stay
        {"\tpadded ", "padded"},
        {"line\r\n", "line"},
        {"stra\xc3\x9f" "e!", "stra\xc3\x9f" "e"},
        {"he,lo", "helo"},
    };
    // Position decides for apostrophes and hyphens: inside a word they stay, at its ends they go.
    // A comma goes even from the middle, so "he,lo" becomes "helo".
    for (const auto& [in, out] : cases) EXPECT_EQ(sp::normalise(in), out) << in;
}

TEST(SpellingWords, LastTypedWordIsTheEndOfTheText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"I like helo", "helo"},
        {"I like helo,", "helo"},
        {"one\ntwo\nhelo", "helo"},         // one blank-separated chunk over three lines
        {"helo\n", "helo"},                 // the empty last line gives the one before
        {"I like helo and more", "more"},   // wherever the caret is
        {"trailing ", ""},
        {"", ""},
    };
    // The text is first cut at blanks and the last piece is then cut at line ends. A trailing
    // blank leaves an empty last piece, hence no word, while a trailing line end falls back to the
    // line before.
    for (const auto& [in, out] : cases) EXPECT_EQ(sp::last_typed_word(in), out) << in;
}

TEST(SpellingWords, WholeWordReplacement) {
    struct Case {
        std::string text, word, with, result;
        std::size_t count;
    };
    // An apostrophe or hyphen blocks a match only when it joins the word to more letters: "teh's"
    // is left alone but "'teh'" is replaced. Accented letters count as letters too, so "teh" next
    // to an é is not a whole word.
    const std::vector<Case> cases = {
        {"teh tehran teh.", "teh", "the", "the tehran the.", 2},
        {"xteh tehx", "teh", "the", "xteh tehx", 0},
        {"teh's own", "teh", "the", "teh's own", 0},       // part of the word "teh's"
        {"well-teh", "teh", "the", "well-teh", 0},
        {"'teh' -teh-", "teh", "the", "'the' -the-", 2},   // quotes and dashes around it
        {"\xc3\xa9teh teh\xc3\xa9 teh", "teh", "the", "\xc3\xa9teh teh\xc3\xa9 the", 1},
        {"helo\nhelo", "helo", "hello", "hello\nhello", 2},
        {"", "teh", "the", "", 0},
    };
    for (const auto& c : cases) {
        // The replacement edits its argument in place, so it works on a copy and the original is
        // left for the search below.
        std::string text = c.text;
        EXPECT_EQ(sp::replace_whole_word(text, c.word, c.with), c.count) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
        // The search must agree with the replacement: it finds the word exactly when at least one
        // place was replaced.
        EXPECT_EQ(sp::contains_whole_word(c.text, c.word), c.count > 0) << c.text;
    }
}

TEST(SpellingWords, WordAtTheCaret) {
    // "I like helo and": helo spans columns 7-11.
    const std::string line = "I like helo and";
    EXPECT_EQ(sp::word_at(line, 11), "helo");   // right after it
    EXPECT_EQ(sp::word_at(line, 12), "helo");   // after the blank that follows it
    EXPECT_EQ(sp::word_at(line, 9), "helo");
    // At 12 the caret stands between the blank and the "a" of "and", and the word before the blank
    // wins. One column further on, the result is "and".
    EXPECT_EQ(sp::word_at(line, 13), "and");
    EXPECT_EQ(sp::word_at(line, 0), "I");
    // A column past the end gives no word; it is not moved back to the last one.
    EXPECT_EQ(sp::word_at(line, 99), "");
    EXPECT_EQ(sp::word_at("", 0), "");
    // Columns count code points, not bytes.
    const std::string accented = "d\xc3\xa9j\xc3\xa0 vu,";  // "déjà vu,"
    EXPECT_EQ(sp::word_at(accented, 4), "d\xc3\xa9j\xc3\xa0");
    // Column 7 is just before the comma. In bytes that place is 9, because é and à take two bytes
    // each, so a byte count would land elsewhere.
    EXPECT_EQ(sp::word_at(accented, 7), "vu");
}

TEST(SpellingWords, CandidatesSortWithoutRegardToCaseAndStably) {
    EXPECT_EQ(sp::sort_candidates({"help", "Hello", "hell"}), (std::vector<std::string>{"hell", "Hello", "help"}));
    // "b", "B" and "b" are equal once case is ignored, so they keep the order in which they were
    // given.
    EXPECT_EQ(sp::sort_candidates({"b", "B", "a", "b"}), (std::vector<std::string>{"a", "b", "B", "b"}));
    // By bytes "Ö" sorts before "ö", which would put "Ölig" ahead of "öl". With case folded, "öl"
    // is the start of "ölig" and comes first.
    EXPECT_EQ(sp::sort_candidates({"\xc3\x96lig", "\xc3\xb6l", "Apfel"}),
              (std::vector<std::string>{"Apfel", "\xc3\xb6l", "\xc3\x96lig"}));
    // Folding reaches beyond ASCII, here to Cyrillic letters and to Ä.
    EXPECT_EQ(sp::fold_case("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xc3\x84"),
              "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xc3\xa4");
}

TEST(SpellingWords, FormattingInsertions) {
    auto labels = sp::menu_labels(true);
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(labels.front(), "Suggestions...");
    // Without an unknown word there is no suggestions entry and the headings move up to the front.
    EXPECT_EQ(sp::menu_labels(false).front(), "Heading Level 1.");
    EXPECT_EQ(sp::menu_labels(false).back(), "Block Quote.");
    EXPECT_EQ(sp::markup_for("Heading Level 1."), "# ");
    // The level is the number of # signs, followed by a blank.
    EXPECT_EQ(sp::markup_for("Heading Level 4."), "#### ");
    EXPECT_EQ(sp::markup_for("Heading Level 6."), "###### ");
    EXPECT_EQ(sp::markup_for("Block Quote."), "> ");
    // A link has no fixed markup, because its two texts must be asked for first; link_markup puts
    // them together.
    EXPECT_EQ(sp::markup_for("Link."), std::nullopt);
    EXPECT_EQ(sp::link_markup("here", "page address"), "[here](page address)");
    EXPECT_EQ(sp::link_markup("here", ""), "[here]()");

    // Position 2 counts code points: it lies after the é, at byte 3. The new caret is 2 plus the
    // two inserted characters, so 4, also in code points.
    auto e = sp::insert_at("h\xc3\xa9llo", 2, "> ");
    EXPECT_EQ(e.text, "h\xc3\xa9> llo");
    EXPECT_EQ(e.caret, 4u);
    e = sp::insert_at("ab", 99, "# ");  // a caret past the end is the end
    EXPECT_EQ(e.text, "ab# ");
    EXPECT_EQ(e.caret, 4u);
}

TEST(SpellingWords, PositionConversions) {
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows, and b is one.
    const std::string t = "a\xf0\x9f\x98\x80" "b\xc3\xa9";  // a, grinning face (two UTF-16 units), b, é
    EXPECT_EQ(sp::codepoint_count(t), 4u);
    // Code point 2 is the b, which comes after one byte for a and four for the face, so at byte 5.
    EXPECT_EQ(sp::byte_offset(t, 2), 5u);
    // An index past the end gives the size of the text, which is a valid end offset.
    EXPECT_EQ(sp::byte_offset(t, 9), t.size());
    EXPECT_EQ(sp::codepoint_index(t, 5), 2u);
    // The face takes two UTF-16 units, so everything after it is one further on than in code
    // points: 2 becomes 3, and the end at 4 becomes 5.
    EXPECT_EQ(sp::codepoint_to_utf16(t, 2), 3u);
    EXPECT_EQ(sp::codepoint_to_utf16(t, 4), 5u);
    EXPECT_EQ(sp::utf16_to_codepoint(t, 3), 2u);
    EXPECT_EQ(sp::utf16_to_codepoint(t, 5), 4u);
}

TEST_F(SpellingTest, CheckWhileTypingPlaysBadwordForAnUnknownLastWord) {
    core::g.pack = "default";
    EXPECT_TRUE(sp::check_while_typing("I like helo"));
    EXPECT_TRUE(sp::check_while_typing("one\ntwo\nhelo,"));
    EXPECT_FALSE(sp::check_while_typing("I like hello"));
    EXPECT_FALSE(sp::check_while_typing("I don't know"));       // a contraction is a word
    EXPECT_FALSE(sp::check_while_typing("helo and more"));      // only the last word counts
    EXPECT_FALSE(sp::check_while_typing(""));
    // Two of the six calls found an unknown last word, so there are two plays, with the folder
    // taken from the pack name.
    EXPECT_EQ(badword_plays(*audio), (std::vector<std::string>(2, std::string("sounds/packs/default/badword.ogg"))))
        << "played: " << audio->files().size();

    audio->clear();
    // This pack name switches sounds off, so the same unknown word now plays nothing.
    core::g.pack = "No sounds.";
    sp::check_while_typing("I like helo");
    EXPECT_TRUE(audio->files().empty());
}

TEST_F(SpellingTest, PassOffersEachDistinctUnknownWordOnceAndCaseCounts) {
    auto r = sp::spell_pass("Teh cat and teh dog, teh end. Teh.", answers({{"teh", "the"}, {"Teh", "The"}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"Teh", "teh"}));
    EXPECT_EQ(r.offered, asked);
    // Two spellings are corrected in four places. Each answer is applied to the whole text at
    // once, so later occurrences need no further prompt.
    EXPECT_EQ(r.text, "The cat and the dog, the end. The.");
    EXPECT_EQ(r.corrections, 2);

    asked.clear();
    r = sp::spell_pass("helo helo helo", answers({}));  // a word three times: one prompt
    EXPECT_EQ(asked, (std::vector<std::string>{"helo"}));
    // The word was offered but came back unchanged, and that does not count as a correction.
    EXPECT_EQ(r.corrections, 0);
    EXPECT_EQ(r.text, "helo helo helo");
    EXPECT_EQ(sp::pass_message(r.corrections), "Spell check complete. A total of 0 corrections were mmade.");
}

TEST_F(SpellingTest, PassReplacesWholeWordsAcrossLines) {
    auto r = sp::spell_pass("teh tehran\r\nteh,\nend", answers({{"teh", "the"}}));
    // Words are looked up without their punctuation, but the replacement is made in the original
    // text, so the comma and both kinds of line end survive.
    EXPECT_EQ(r.text, "the tehran\r\nthe,\nend");
    EXPECT_EQ(r.corrections, 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"teh", "tehran"}));  // "tehran" is unknown in lower case
}

TEST_F(SpellingTest, PassHandlesApostrophes) {
    auto r = sp::spell_pass("I dont know, don't you? 'helo'", answers({{"dont", "don't"}, {"helo", "hello"}}));
    // "don't" is a known word and is not offered. The quotes around 'helo' are stripped for the
    // offer and stay in the text.
    EXPECT_EQ(asked, (std::vector<std::string>{"dont", "helo"}));
    EXPECT_EQ(r.text, "I don't know, don't you? 'hello'");
    EXPECT_EQ(r.corrections, 2);
}

TEST_F(SpellingTest, PassOnNothingOffersNothing) {
    for (const std::string text : {"", "   ", "\n\n", "All words here are fine."}) {
        asked.clear();
        auto r = sp::spell_pass(text, answers({}));
        EXPECT_TRUE(asked.empty()) << text;
        EXPECT_EQ(r.corrections, 0);
        // With nothing to correct, the text comes back exactly as given, blanks and line ends
        // included.
        EXPECT_EQ(r.text, text);
    }
}

TEST_F(SpellingTest, PassSkipsAWordAnEarlierCorrectionRemoved) {
    // "helo" is corrected to "hello" everywhere, so its second spelling with a
    // comma is gone by the time the pass reaches it; "wrld" is still offered.
    auto r = sp::spell_pass("helo wrld helo, wrld", answers({{"helo", "hello"}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"helo", "wrld"}));
    // "wrld" was offered once and returned as it is, so both places keep it, while "hello" shows
    // up before the comma too.
    EXPECT_EQ(r.text, "hello wrld hello, wrld");
}

TEST_F(SpellingTest, AddedWordsAreKnownAtOnce) {
    // Checked first, so that the later result can only come from adding the word.
    EXPECT_TRUE(sp::is_unknown("helo"));
    core::add_to_dictionary("helo");
    EXPECT_EQ(core::g.added.back(), "helo");
    EXPECT_FALSE(sp::is_unknown("helo"));
    // A fresh checker for the account's words knows it too.
    core::build_spellchecker();
    EXPECT_FALSE(sp::is_unknown("helo"));
    // Without a dictionary nothing is unknown and nothing plays.
    core::set_spellchecker(nullptr);
    EXPECT_FALSE(sp::is_unknown("qwzx"));
    EXPECT_FALSE(sp::check_while_typing("qwzx"));
}
