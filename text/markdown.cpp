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
    Regex list{R"((?:^\* .*\n)+)", Regex::Multiline};
};

const Patterns& patterns() {
    static const Patterns p;
    return p;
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
    t = p.list.replace(t, [](const Regex::Match& m) {
        std::string_view run = m.group(0);
        auto n = std::count(run.begin(), run.end(), '\n');
        return "List with " + std::to_string(n) + " items:\n" + std::string(run) + "End of list.\n";
    });
    return t;
}

}  // namespace text
