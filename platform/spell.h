// The spell checker of one language, on the Hunspell dictionaries the
// system has installed. Words in and out are UTF-8 whatever the
// dictionary's own encoding. Safe to share between threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class SpellChecker {
public:
    // Builds the checker for "en", "es", "fr", "pt", "de" or "ru" (or a
    // full dictionary name such as "en_US"). nullptr, never an exception,
    // when the language is unknown or its dictionary is not installed.
    static std::unique_ptr<SpellChecker> create(const std::string& language);
    // Where dictionaries are looked for; tests may point elsewhere.
    // The default is /usr/share/hunspell, then /usr/share/myspell(/dicts).
    static void set_dictionary_folders(std::vector<std::string> folders);

    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    const std::string& language() const;
    // The user's own words, known from then on. A word the dictionary's
    // encoding cannot hold is skipped.
    void add_word(const std::string& word);
    void add_words(const std::vector<std::string>& words);
    bool is_known(const std::string& word);
    // The words of the list that are unknown, in their order, each once.
    // An empty or blank word is never unknown.
    std::vector<std::string> unknown(const std::vector<std::string>& words);
    // Candidate corrections, best first as the dictionary ranks them.
    std::vector<std::string> suggest(const std::string& word);

private:
    struct Impl;
    explicit SpellChecker(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// create() followed by add_words(added).
std::unique_ptr<SpellChecker> make_spell_checker(const std::string& language,
                                                 const std::vector<std::string>& added = {});

}  // namespace platform
