/*
 * Checks and corrects words with Hunspell. create() turns a language into dictionary names, opens
 * the first .aff/.dic pair it can use, and sets up iconv converters when that dictionary is not in
 * UTF-8. Words then go through Impl::in() on their way to Hunspell and suggestions come back
 * through Impl::out(), so callers deal in UTF-8 alone. Each checker has a mutex, held around
 * lookups because Hunspell and the converters keep state between calls; a separate global mutex
 * covers the folder list.
 */
#include "platform/spell.h"

#include <hunspell.hxx>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

namespace platform {
namespace {

// Guards the list that folders() returns. folders() does not lock by itself, so callers must hold
// this while they use the reference.
std::mutex folders_mutex;
std::vector<std::string>& folders() {
    // Allocated once and not freed, so the list stays usable while static objects are destroyed at
    // exit.
    static auto* f = new std::vector<std::string>{"/usr/share/hunspell", "/usr/share/myspell",
                                                  "/usr/share/myspell/dicts"};
    return *f;
}

// Dictionary names to try per language, in order.
std::vector<std::string> candidates(const std::string& language) {
    if (language == "en") return {"en_US", "en_GB", "en"};
    if (language == "es") return {"es_ES", "es"};
    if (language == "fr") return {"fr_FR", "fr"};
    if (language == "pt") return {"pt_BR", "pt_PT", "pt"};
    if (language == "de") return {"de_DE", "de"};
    if (language == "ru") return {"ru_RU", "ru"};
    // A full dictionary name: letters and one underscore, nothing that
    // could step out of the folder.
    const bool plain = !language.empty() && language.size() <= 16 &&
                       std::all_of(language.begin(), language.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
                       });
    // "it_IT" is passed on as it stands; "en-US" or "../en" gives no candidate, and create() then
    // returns nullptr.
    if (plain) return {language};
    return {};
}

bool is_utf8_name(std::string enc) {
    // Case and hyphens are ignored: "utf-8" becomes "UTF-8", then "UTF8". An empty name counts as
    // UTF-8 too, so no converter is made for it.
    std::transform(enc.begin(), enc.end(), enc.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    enc.erase(std::remove(enc.begin(), enc.end(), '-'), enc.end());
    return enc.empty() || enc == "UTF8";
}

// One-way text conversion; nullopt when the text cannot be converted.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) {
        // iconv_open takes the target encoding first. A failed open leaves (iconv_t)-1 in cd_,
        // which is what ok() tests.
        cd_ = iconv_open(to.c_str(), from.c_str());
    }
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> operator()(const std::string& in) {
        if (!ok()) return std::nullopt;
        // Puts the descriptor back in its initial state, since an earlier text may have been given
        // up halfway.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        std::string buf(in);
        char* src = buf.data();
        std::size_t left = buf.size();
        char chunk[256];
        while (left > 0) {
            char* dst = chunk;
            std::size_t room = sizeof chunk;
            const std::size_t rc = iconv(cd_, &src, &left, &dst, &room);
            out.append(chunk, static_cast<std::size_t>(dst - chunk));
            // E2BIG only means the 256-byte chunk is full: src and left have moved on, so the loop
            // goes round again. Another error drops the whole text, including what was already
            // converted.
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
        }
        char* dst = chunk;
        std::size_t room = sizeof chunk;
        // With no input, iconv writes the closing bytes that encodings with shift states need.
        iconv(cd_, nullptr, nullptr, &dst, &room);
        out.append(chunk, static_cast<std::size_t>(dst - chunk));
        return out;
    }

private:
    iconv_t cd_;
};

bool valid_utf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // A length of 0 marks a byte that cannot start a character. The pair C3 A9 passes with
        // length 2; a lone C3 fails because the text ends too early.
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2)) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

bool blank(const std::string& w) { return w.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// Both converters stay null while utf8 is true, so in() and out() test utf8 before they use them.
struct SpellChecker::Impl {
    std::string language;
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
    std::unique_ptr<Converter> to_dict;    // UTF-8 -> dictionary encoding
    std::unique_ptr<Converter> from_dict;  // dictionary encoding -> UTF-8
    std::mutex mutex;

    std::optional<std::string> in(const std::string& w) {
        if (!valid_utf8(w)) return std::nullopt;
        if (utf8) return w;
        return (*to_dict)(w);
    }
    std::optional<std::string> out(const std::string& w) {
        if (utf8) return w;
        return (*from_dict)(w);
    }
    // Caller holds the mutex.
    bool known(const std::string& w) {
        if (blank(w)) return true;
        auto d = in(w);
        if (!d) return false;  // not text the dictionary can even hold
        return hunspell->spell(*d);
    }
};

SpellChecker::SpellChecker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
SpellChecker::~SpellChecker() = default;

void SpellChecker::set_dictionary_folders(std::vector<std::string> f) {
    std::lock_guard<std::mutex> lock(folders_mutex);
    // Reaches only checkers created afterwards; existing ones have loaded their files.
    folders() = std::move(f);
}

std::unique_ptr<SpellChecker> SpellChecker::create(const std::string& language) {
    try {
        std::vector<std::string> dirs;
        {
            std::lock_guard<std::mutex> lock(folders_mutex);
            // Works on a copy, so the lock is not held while dictionaries load.
            dirs = folders();
        }
        // Names come before folders: en_US in the last folder wins over en_GB in the first.
        for (const auto& name : candidates(language)) {
            for (const auto& dir : dirs) {
                const std::string aff = dir + "/" + name + ".aff";
                const std::string dic = dir + "/" + name + ".dic";
                std::error_code ec;
                if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec))
                    continue;
                auto impl = std::make_unique<Impl>();
                impl->language = language;
                impl->hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
                const std::string enc = impl->hunspell->get_dict_encoding();
                impl->utf8 = is_utf8_name(enc);
                if (!impl->utf8) {
                    // Hunspell's own name for the Windows Cyrillic code page.
                    std::string iconv_name = enc == "microsoft-cp1251" ? "CP1251" : enc;
                    impl->to_dict = std::make_unique<Converter>(iconv_name, "UTF-8");
                    impl->from_dict = std::make_unique<Converter>("UTF-8", iconv_name);
                    // Without both converters the dictionary cannot be used, so the search goes on
                    // with the next folder or name.
                    if (!impl->to_dict->ok() || !impl->from_dict->ok()) continue;
                }
                // The constructor is private, which rules out make_unique.
                return std::unique_ptr<SpellChecker>(new SpellChecker(std::move(impl)));
            }
        }
    } catch (...) {
    }
    return nullptr;
}

const std::string& SpellChecker::language() const { return impl_->language; }

void SpellChecker::add_word(const std::string& word) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (blank(word)) return;
    if (auto d = impl_->in(word)) impl_->hunspell->add(*d);
}

void SpellChecker::add_words(const std::vector<std::string>& words) {
    // Locks once per word, so other threads may get in between two words.
    for (const auto& w : words) add_word(w);
}

bool SpellChecker::is_known(const std::string& word) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->known(word);
}

std::vector<std::string> SpellChecker::unknown(const std::vector<std::string>& words) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<std::string> result;
    std::set<std::string> seen;
    for (const auto& w : words) {
        if (seen.count(w)) continue;
        // Known words are remembered as well, which saves looking up repeats. "teh", "the", "teh"
        // gives just "teh".
        seen.insert(w);
        if (!impl_->known(w)) result.push_back(w);
    }
    return result;
}

std::vector<std::string> SpellChecker::suggest(const std::string& word) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<std::string> result;
    if (blank(word)) return result;
    auto d = impl_->in(word);
    if (!d) return result;
    for (const auto& s : impl_->hunspell->suggest(*d)) {
        // A suggestion that cannot be converted back is left out.
        if (auto u = impl_->out(s)) result.push_back(*u);
    }
    return result;
}

std::unique_ptr<SpellChecker> make_spell_checker(const std::string& language, const std::vector<std::string>& added) {
    auto checker = SpellChecker::create(language);
    if (checker) checker->add_words(added);
    return checker;
}

}  // namespace platform
