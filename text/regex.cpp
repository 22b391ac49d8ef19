#include "text/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace text {

struct Regex::Impl {
    pcre2_code* code = nullptr;
    bool jit = false;
};

Regex::Regex(std::string_view pattern, unsigned flags) : impl_(new Impl) {
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (flags & Multiline) options |= PCRE2_MULTILINE;
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    pcre2_set_bsr(cc, PCRE2_BSR_ANYCRLF);
    int err = 0;
    PCRE2_SIZE erroff = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                options, &err, &erroff, cc);
    pcre2_compile_context_free(cc);
    if (!impl_->code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        delete impl_;
        throw std::invalid_argument(std::string("bad pattern: ") + reinterpret_cast<char*>(msg));
    }
    impl_->jit = pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0;
}

Regex::~Regex() {
    pcre2_code_free(impl_->code);
    delete impl_;
}

std::string_view Regex::Match::group(std::size_t i) const {
    if (2 * i + 1 >= offsets.size()) return {};
    std::size_t s = offsets[2 * i], e = offsets[2 * i + 1];
    if (s == PCRE2_UNSET || e == PCRE2_UNSET || e < s) return {};
    return subject.substr(s, e - s);
}

namespace {

// Length of the UTF-8 character at s[i]; 1 for a byte that starts none.
std::size_t char_length(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

struct MatchData {
    pcre2_match_data* md;
    explicit MatchData(pcre2_code* code) : md(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!md) throw std::bad_alloc();
    }
    ~MatchData() { pcre2_match_data_free(md); }
};

// One match attempt from `start`: the number of groups set (group 0
// included) on a match, 0 on none. The JIT
// matcher's stack is small and fixed (a repeated group uses some for each
// repetition), so when it runs out the interpreter, which keeps its
// backtracking state on the heap, does the same match. Any other failure is
// an error of its own.
int match_at(pcre2_code* code, std::string_view subject, std::size_t start, pcre2_match_data* md) {
    const auto* s = reinterpret_cast<PCRE2_SPTR>(subject.data());
    int rc = pcre2_match(code, s, subject.size(), start, 0, md, nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = pcre2_match(code, s, subject.size(), start, PCRE2_NO_JIT, md, nullptr);
    if (rc > 0) return rc;
    if (rc == PCRE2_ERROR_NOMATCH) return 0;
    PCRE2_UCHAR msg[256];
    if (rc == 0) throw RegexError("pattern match failed: too many groups for the match data");
    pcre2_get_error_message(rc, msg, sizeof msg);
    throw RegexError(std::string("pattern match failed: ") + reinterpret_cast<char*>(msg));
}

}  // namespace

std::string Regex::replace(std::string_view subject,
                           const std::function<std::string(const Match&)>& make) const {
    MatchData data(impl_->code);
    std::string out;
    out.reserve(subject.size());
    std::size_t pos = 0;   // where the next search starts
    std::size_t copied = 0;  // subject before this is already in out
    Match m;
    m.subject = subject;
    while (pos <= subject.size()) {
        const int rc = match_at(impl_->code, subject, pos, data.md);
        if (rc == 0) break;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.md);
        m.offsets.assign(ov, ov + 2 * static_cast<std::size_t>(rc));
        if (m.end() < m.start()) break;  // \K games; none of our patterns do this
        out.append(subject, copied, m.start() - copied);
        out += make(m);
        copied = m.end();
        if (m.end() > m.start()) {
            pos = m.end();
        } else {
            // An empty match: step over one character so the scan moves on.
            if (m.end() >= subject.size()) break;
            std::size_t n = char_length(subject, m.end());
            out.append(subject, m.end(), n);
            copied = pos = m.end() + n;
        }
    }
    out.append(subject, copied, std::string_view::npos);
    return out;
}

std::string Regex::replace(std::string_view subject, std::string_view templ) const {
    return replace(subject, [templ](const Match& m) {
        std::string r;
        for (std::size_t i = 0; i < templ.size(); ++i) {
            if (templ[i] == '\\' && i + 1 < templ.size() && templ[i + 1] >= '0' && templ[i + 1] <= '9') {
                r += m.group(static_cast<std::size_t>(templ[i + 1] - '0'));
                ++i;
            } else {
                r += templ[i];
            }
        }
        return r;
    });
}

bool Regex::search(std::string_view subject) const {
    MatchData data(impl_->code);
    return match_at(impl_->code, subject, 0, data.md) > 0;
}

}  // namespace text
