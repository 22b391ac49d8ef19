#include "text/markdown.h"

#include "text/regex.h"

#include <algorithm>

namespace text {

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out += to;
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

const std::string kRule(15, '-');

// The patterns, compiled once. (*SKIP) keeps every scan linear: once the
// text up to a closing marker has been read from one opening marker, a
// start between the two can only fail the same way, so the next try
// begins at the closing marker. The matches are the same as without it.
struct Patterns {
    Regex heading{R"(^#+)", Regex::Multiline};
    Regex link{R"(\[([^\]]+)(*SKIP)\]\(([^)]+)(*SKIP)\))"};
    Regex emphasis{R"(\*\*([^*]+)(*SKIP)\*\*)"};
    Regex code{R"(```([^`]+)(*SKIP)```)"};
    Regex quote{R"(^>(.*)$)", Regex::Multiline};
    Regex rule{R"(^---)", Regex::Multiline};
};

const Patterns& patterns() {
    static const Patterns p;
    return p;
}

// Whether s is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF), the text a pattern's "." can match.
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

// The length of the bullet-list line starting at `at` ("* ", text, LF),
// LF included; 0 when no item starts there.
std::size_t item_at(std::string_view t, std::size_t at) {
    if (t.compare(at, 2, "* ") != 0) return 0;
    const std::size_t lf = t.find('\n', at + 2);
    if (lf == std::string_view::npos || !valid_utf8(t.substr(at + 2, lf - at - 2))) return 0;
    return lf + 1 - at;
}

// Each run of bullet-list lines is announced with its count of items. A
// scan of the lines rather than a pattern: a repeated group needs matcher
// stack for every item, and a run of a few thousand items ran out of it.
std::string announce_lists(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    std::size_t line = 0;
    while (line < t.size()) {
        std::size_t end = line;
        std::size_t items = 0;
        while (std::size_t len = item_at(t, end)) {
            end += len;
            ++items;
        }
        if (items > 0) {
            out += "List with " + std::to_string(items) + " items:\n";
            out.append(t, line, end - line);
            out += "End of list.\n";
            line = end;
            continue;
        }
        const std::size_t lf = t.find('\n', line);
        if (lf == std::string_view::npos) {
            out.append(t, line, std::string_view::npos);
            break;
        }
        out.append(t, line, lf + 1 - line);
        line = lf + 1;
    }
    return out;
}

}  // namespace

std::string to_crlf(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

std::string parse_markdown(std::string_view text2, bool mode) {
    std::string t(text2);
    replace_all(t, "&nbsp;", "\n" + kRule + "\n");

    // Line breaks become LF, a blank line between paragraphs goes away and
    // longer gaps shrink: a run of n breaks keeps (n + 1) / 2 of them. Any
    // CR right before a LF belongs to that break, so stray CRs never
    // survive into the CR LF form.
    {
        std::string out;
        out.reserve(t.size());
        std::size_t i = 0;
        while (i < t.size()) {
            std::size_t j = i;
            while (j < t.size() && t[j] == '\r') ++j;
            if (j < t.size() && t[j] == '\n') {
                // A run of line breaks, each one or more CRs and a LF.
                std::size_t breaks = 0;
                std::size_t k = i;
                for (;;) {
                    std::size_t c = k;
                    while (c < t.size() && t[c] == '\r') ++c;
                    if (c < t.size() && t[c] == '\n') {
                        ++breaks;
                        k = c + 1;
                    } else {
                        break;
                    }
                }
                out.append((breaks + 1) / 2, '\n');
                i = k;
            } else {
                out.append(t, i, j - i + (j < t.size() ? 1 : 0));
                i = j + 1;
            }
        }
        t = std::move(out);
    }
    t = to_crlf(t);
    if (!mode) return t;

    const Patterns& p = patterns();
    t = p.heading.replace(t, [](const Regex::Match& m) {
        return "Heading Level" + std::to_string(m.end() - m.start()) + " ";
    });
    t = p.link.replace(t, R"(link(\1))");
    t = p.emphasis.replace(t, R"(emphasis(\1))");
    t = p.code.replace(t, R"(codeblock(\1))");
    t = p.quote.replace(t, [](const Regex::Match& m) {
        // The rest of the line keeps its closing CR; stray CRs at the very
        // end of the text stop at one, so the LF added after it makes a
        // plain CR LF.
        std::string_view rest = m.group(1);
        std::size_t keep = rest.size();
        while (keep >= 2 && rest[keep - 1] == '\r' && rest[keep - 2] == '\r') --keep;
        return "Block quote begins\n" + std::string(rest.substr(0, keep)) + "\nBlock quote ends";
    });
    t = p.rule.replace(t, "\n" + kRule + "\n");
    return announce_lists(t);
}

}  // namespace text
