// A small wrapper around PCRE2 for the text conversions: patterns with
// Python-like semantics in UTF mode, replaced all at once, left to right,
// without overlaps and without rescanning what a replacement produced.
// Invalid UTF-8 in the subject never fails a match; it simply matches
// nothing. Line anchors (^ and $ in multi-line mode) know LF as the only
// line break, so a CR stays part of the line before it.
//
// A match the compiled (JIT) matcher has too little stack for is run again
// by the interpreter, which keeps its state on the heap. Any other failure
// of the matcher (a match or heap limit) throws RegexError: a limit is never
// taken for "no match", which would silently leave text unconverted.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct RegexError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Regex {
public:
    enum Flags : unsigned {
        None = 0,
        Multiline = 1,  // ^ and $ also match at line starts and ends
    };

    // Throws std::invalid_argument when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned flags = None);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // One successful match: group 0 is the whole match; an unset group is
    // empty.
    struct Match {
        std::string_view subject;
        std::vector<std::size_t> offsets;  // start, end pairs per group
        std::string_view group(std::size_t i) const;
        std::size_t start() const { return offsets[0]; }
        std::size_t end() const { return offsets[1]; }
    };

    // Replaces every match in subject by what make() returns for it.
    std::string replace(std::string_view subject,
                        const std::function<std::string(const Match&)>& make) const;
    // Replaces every match by a template in which \1 to \9 stand for groups.
    std::string replace(std::string_view subject, std::string_view templ) const;

    // Whether the pattern matches anywhere in subject.
    bool search(std::string_view subject) const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace text
