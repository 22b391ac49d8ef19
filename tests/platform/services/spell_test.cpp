/*
 * Checks spell checkers made per language from Hunspell dictionaries. SpellChecker::create looks a
 * language up in a process-wide list of folders and returns null when it finds none;
 * make_spell_checker does the same and adds a list of extra words. Words go in and come out as
 * UTF-8 whatever encoding the dictionary has. Most tests need the system dictionaries for the six
 * languages to be installed, and the tests that change the folder list rely on the fixture to
 * restore it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/spell.h"
#include "temp_dir.h"

using platform::SpellChecker;
using Words = std::vector<std::string>;

namespace {

bool contains(const Words& list, const std::string& w) { return std::find(list.begin(), list.end(), w) != list.end(); }

// Dictionary look-ups go to the system's folders unless a test says otherwise.
class SpellTest : public ::testing::Test {
protected:
    // The folder list is shared by the whole process; left changed, it would make later tests look
    // in a folder that is gone or holds only the test dictionary.
    void TearDown() override {
        SpellChecker::set_dictionary_folders({"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"});
    }
};

}  // namespace

TEST_F(SpellTest, EnglishFindsUnknownWordsInOrderEachOnce) {
    auto en = SpellChecker::create("en");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->language(), "en");
    // The second "helo" is dropped, but "Teh" and "teh" differ in case and are both reported.
    // Empty and blank entries are skipped and do not count as unknown.
    EXPECT_EQ(en->unknown({"I", "like", "helo", "and", "Teh", "cat", "helo", "", "  ", "teh"}),
              (Words{"helo", "Teh", "teh"}));
    EXPECT_TRUE(en->unknown({}).empty());
    EXPECT_TRUE(en->is_known("hello"));
    EXPECT_FALSE(en->is_known("helo"));
    // Bytes that are not UTF-8 are not a word the dictionary knows.
    EXPECT_EQ(en->unknown({std::string("\xff\xfe")}), (Words{std::string("\xff\xfe")}));
}

TEST_F(SpellTest, SuggestsCorrections) {
    auto en = SpellChecker::create("en");
    ASSERT_NE(en, nullptr);
    const Words s = en->suggest("helo");
    EXPECT_TRUE(contains(s, "hello")) << ::testing::PrintToString(s);
    // Input without a usable word gives an empty list and not an error, as does the invalid UTF-8
    // byte below.
    EXPECT_TRUE(en->suggest("").empty());
    EXPECT_TRUE(en->suggest("\xff").empty());
}

TEST_F(SpellTest, AddedWordsBecomeKnown) {
    // The extra words count as known from the start, so only "helo" remains unknown until add_word
    // takes it.
    auto en = platform::make_spell_checker("en", {"Quelmo", "subreddit"});
    ASSERT_NE(en, nullptr);
    EXPECT_TRUE(en->unknown({"Quelmo", "subreddit", "helo"}) == Words{"helo"});
    en->add_word("helo");
    EXPECT_TRUE(en->is_known("helo"));
    EXPECT_TRUE(en->unknown({"helo"}).empty());
    // A fresh checker for the language does not know them.
    auto fresh = SpellChecker::create("en");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->is_known("helo"));
}

TEST_F(SpellTest, EveryLanguageHasItsDictionary) {
    const std::vector<std::pair<std::string, std::string>> known = {
        {"en", "window"}, {"es", "ventana"}, {"fr", "fenêtre"}, {"pt", "janela"}, {"de", "Fenster"}, {"ru", "окно"}};
    for (const auto& [lang, word] : known) {
        auto checker = SpellChecker::create(lang);
        ASSERT_NE(checker, nullptr) << lang;
        EXPECT_TRUE(checker->is_known(word)) << lang << " " << word;
        // A word that no language should accept shows that the checker really looks words up and
        // does not approve everything.
        EXPECT_FALSE(checker->is_known("qqzxvbnwq")) << lang;
    }
}

TEST_F(SpellTest, NonAsciiWordsInGermanAndRussian) {
    auto de = SpellChecker::create("de");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->unknown({"Grüße", "Straße", "Schlüssl"}), (Words{"Schlüssl"}));
    EXPECT_TRUE(contains(de->suggest("Schlüssl"), "Schlüssel"));

    auto ru = SpellChecker::create("ru");
    ASSERT_NE(ru, nullptr);
    EXPECT_EQ(ru->unknown({"привет", "превет", "мир"}), (Words{"превет"}));
    EXPECT_TRUE(contains(ru->suggest("превет"), "привет"));
    ru->add_word("Квелмо");
    EXPECT_TRUE(ru->is_known("Квелмо"));
}

TEST_F(SpellTest, UnknownOrMissingLanguagesGiveNoChecker) {
    // Language codes are matched exactly, so "EN" is not "en". Codes holding path parts must not
    // reach a dictionary file, even where the path would lead to an existing one.
    for (const std::string lang : {"xx", "", "EN", "../hunspell/en_US", "en/../en_US", "klingon"})
        EXPECT_EQ(SpellChecker::create(lang), nullptr) << lang;
    // An empty folder as the only place to look shows that a supported language still gives null
    // when its dictionary is missing, also through make_spell_checker.
    TempDir empty;
    SpellChecker::set_dictionary_folders({empty.path()});
    EXPECT_EQ(SpellChecker::create("en"), nullptr);
    EXPECT_EQ(platform::make_spell_checker("de", {"Wort"}), nullptr);
}

TEST_F(SpellTest, DictionaryInAnotherEncodingSpeaksUtf8) {
    // A tiny Russian dictionary in KOI8-R.
    SpellChecker::set_dictionary_folders({std::string(QUELMO_SERVICES_DATA) + "/dict"});
    // Found by name in the test folder, so a name outside the six languages works when it has a
    // dictionary there.
    auto ru = SpellChecker::create("ru_KOI");
    ASSERT_NE(ru, nullptr);
    // Only "превет" and "hello" may come back, and in UTF-8: the words are converted for the
    // look-up, but the caller's own spelling is returned.
    EXPECT_EQ(ru->unknown({"привет", "превет", "кот", "hello"}), (Words{"превет", "hello"}));
    EXPECT_TRUE(contains(ru->suggest("превет"), "привет")) << ::testing::PrintToString(ru->suggest("превет"));
    // The added word has to pass through the same conversion as the look-up, or is_known would not
    // find it.
    ru->add_word("мирок");
    EXPECT_TRUE(ru->is_known("мирок"));
    // A word KOI8-R cannot hold is unknown, and adding it does no harm.
    ru->add_word("Grüße");
    EXPECT_FALSE(ru->is_known("Grüße"));
}

TEST_F(SpellTest, OneCheckerServesSeveralThreads) {
    auto en = SpellChecker::create("en");
    ASSERT_NE(en, nullptr);
    std::vector<std::thread> threads;
    // Mismatches are counted in the threads and checked once after the join.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (en->unknown({"hello", "helo"}) != Words{"helo"}) ++wrong;
                // Adds words while other threads look words up, in rounds 0, 10, 20, 30 and 40.
                // The words are "word0" to "word3", so the expected answer for "helo" never
                // changes.
                if (i % 10 == 0) en->add_word("word" + std::to_string(t));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
