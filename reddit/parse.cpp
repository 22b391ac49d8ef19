// Turning API answers into objects in one forward pass. simdjson's first
// stage finds every token of the answer (and checks the UTF-8 and the
// strings); a small walker then goes over those tokens once, filling each
// item's typed members from a per-class table of field setters, and keeps
// each item's own JSON text as the exact bytes it arrived in (for a comment
// or a message, less its "replies", which become objects of their own).
// Nothing is written back out as JSON and no tree of generic values is built.
//
// One answer is one block of memory (an Arena): the answer's bytes, the
// items, and the few texts that are not in the answer as they stand. The
// items' long texts view the answer instead of each being copied out, and
// the block is freed at once when the last item goes.
#include <simdjson.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <new>
#include <ostream>
#include <utility>

#include "reddit/errors.h"
#include "reddit/objects.h"

namespace reddit {

namespace {

// ------------------------------------------------------------- the answer

// A fault in the JSON text itself; the public functions report it as BadJson.
struct Broken {};
[[noreturn]] void broken() { throw Broken{}; }

constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Deeper nesting than this is refused rather than walked (the walk recurses).
constexpr int kMaxDepth = 1024;

// ------------------------------------------------------------- the memory

// The memory of one answer: its bytes (with the zero padding simdjson reads
// past the end), the texts its items view that are not in the answer as they
// stand (unescaped strings, an item's text less its "replies"), and the items
// themselves, one after the other. Nothing is freed alone: the arena goes
// when the parse is over and the last of its items has gone, which may be on
// any thread.
class Arena {
public:
    // An arena whose first block holds at least `first` bytes.
    static Arena* create(size_t first) {
        size_t bytes = sizeof(Arena) + first;
        void* mem = bytes >= kKeepBlock ? take_spare(bytes) : nullptr;
        if (mem) bytes = *static_cast<size_t*>(mem);
        else mem = ::operator new(bytes);
        auto* a = new (mem) Arena;
        a->bytes_ = bytes;
        a->cur_ = reinterpret_cast<char*>(a + 1);
        a->end_ = static_cast<char*>(mem) + bytes;
        return a;
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `n` bytes aligned to `align` (at most 16).
    void* take(size_t n, size_t align) {
        char* p = align_up(cur_, align);
        if (p + n > end_) {
            grow(n + align);
            p = align_up(cur_, align);
        }
        cur_ = p + n;
        return p;
    }
    // Room for `n` bytes of text at the current place; `keep` then claims the
    // part that was written.
    char* room(size_t n) {
        if (cur_ + n > end_) grow(n);
        return cur_;
    }
    void keep(size_t used) { cur_ += used; }

    // An item's memory was taken here (only the parsing thread makes items).
    void made() { ++made_; }
    // An item's memory came back; the last one frees the arena.
    void returned() {
        if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
    }
    // The parse is over: from now on the items alone keep the arena. Items
    // that went during the parse were taken off the hold already.
    void parse_done() {
        size_t drop = kHold - made_;
        if (live_.fetch_sub(drop, std::memory_order_acq_rel) == drop) destroy();
    }

private:
    Arena() = default;
    ~Arena() {
        while (more_) {
            Block* next = more_->next;
            ::operator delete(more_);
            more_ = next;
        }
    }
    void destroy() {
        size_t bytes = bytes_;
        this->~Arena();
        if (bytes < kKeepBlock) {
            ::operator delete(this);
            return;
        }
        *reinterpret_cast<size_t*>(this) = bytes;
        if (void* old = spare_.exchange(this, std::memory_order_acq_rel)) ::operator delete(old);
    }
    // The kept block when it holds `bytes` and not far more (so that a small
    // answer's items do not hold a big block), else null.
    static void* take_spare(size_t bytes) {
        void* mem = spare_.exchange(nullptr, std::memory_order_acq_rel);
        if (!mem) return nullptr;
        size_t size = *static_cast<size_t*>(mem);
        if (size >= bytes && size / 4 <= bytes) return mem;
        if (void* other = spare_.exchange(mem, std::memory_order_acq_rel)) ::operator delete(other);
        return nullptr;
    }
    static char* align_up(char* p, size_t align) {
        auto v = reinterpret_cast<uintptr_t>(p);
        return reinterpret_cast<char*>((v + align - 1) & ~(uintptr_t(align) - 1));
    }
    struct alignas(16) Block {
        Block* next;
    };
    void grow(size_t n) {
        size_t size = n > kBlock ? n : kBlock;
        auto* b = static_cast<Block*>(::operator new(sizeof(Block) + size));
        b->next = more_;
        more_ = b;
        cur_ = reinterpret_cast<char*>(b + 1);
        end_ = cur_ + size;
    }

    // While the parse runs, the count holds this much more than the items do.
    static constexpr size_t kHold = size_t{1} << 62;
    static constexpr size_t kBlock = 64 * 1024;
    // The first block of the last big answer freed is kept for the next one:
    // a block this big comes straight from the system, and writing a fresh
    // one costs a page fault every 4 KB.
    static constexpr size_t kKeepBlock = 128 * 1024;
    static inline std::atomic<void*> spare_{nullptr};
    size_t bytes_ = 0;  // the size of the first block, this header included
    char* cur_ = nullptr;
    char* end_ = nullptr;
    Block* more_ = nullptr;  // blocks after the first, newest first
    size_t made_ = 0;
    std::atomic<size_t> live_{kHold};
};

// Places items (with their shared_ptr counts) in an arena; giving one back
// is only counted.
template <class T>
struct InArena {
    using value_type = T;
    Arena* arena;
    explicit InArena(Arena* a) noexcept : arena(a) {}
    template <class U>
    InArena(const InArena<U>& o) noexcept : arena(o.arena) {}
    T* allocate(size_t n) {
        static_assert(alignof(T) <= 16);
        T* p = static_cast<T*>(arena->take(n * sizeof(T), alignof(T)));
        arena->made();
        return p;
    }
    void deallocate(T*, size_t) noexcept { arena->returned(); }
    template <class U>
    bool operator==(const InArena<U>& o) const noexcept {
        return arena == o.arena;
    }
};

// The tokens of one answer: `ix[k]` is where token k starts in `buf` (an
// opening brace or bracket, a colon, a comma, a closing one, or the first
// character of a string, number or literal). `ix[n]` to `ix[n + 2]` are the end of
// the text, and the text is followed by zero bytes.
struct Doc {
    const char* buf = nullptr;
    const uint32_t* ix = nullptr;
    uint32_t n = 0;
    Arena* arena = nullptr;  // holds `buf`; the items are made in it

    const char* at(uint32_t k) const { return buf + ix[k]; }
    // The first character of token k; the zero byte after the text for the
    // end marks (the walk never looks further than two tokens past the last).
    char c(uint32_t k) const { return buf[ix[k]]; }
    // One past the last character of token k (whitespace after it excluded).
    const char* end_of(uint32_t k) const {
        const char* s = at(k);
        const char* e = buf + ix[k + 1];
        while (e > s && is_space(e[-1])) --e;
        return e;
    }
    // The token after the value that starts at token k, checking its grammar.
    uint32_t skip(uint32_t k) const {
        // Most values no member reads are null, true or false written
        // without spaces around them; those are checked here in place.
        uint32_t len = ix[k + 1] - ix[k];
        if (len == 4) {
            uint32_t w;
            std::memcpy(&w, at(k), 4);
            if (w == word4("null") || w == word4("true")) return k + 1;
        } else if (len == 5 && std::memcmp(at(k), "false", 5) == 0) {
            return k + 1;
        }
        return skip_any(k);
    }
    uint32_t skip_any(uint32_t k) const;
    static constexpr uint32_t word4(const char (&s)[5]) {
        return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
               uint32_t(uint8_t(s[3])) << 24;
    }
    // The text of the value from token k up to (not including) token `next`.
    std::string_view text(uint32_t k, uint32_t next) const {
        const char* s = at(k);
        return {s, static_cast<size_t>(end_of(next - 1) - s)};
    }
};

struct Reader {
    std::unique_ptr<simdjson::internal::dom_parser_implementation> stage1;
    std::unique_ptr<char[]> scratch;  // unescaped strings
    size_t scratch_size = 0;
};
Reader& reader() {
    thread_local Reader r;
    return r;
}

// Copies the answer into the start of `arena` (made with room for it and
// the padding) and finds its tokens.
Doc tokens(std::string_view body, Arena* arena) {
    Reader& r = reader();
    // A little slack so that the end marks after the last token always fit.
    size_t capacity = body.size() + 8;
    if (capacity > simdjson::SIMDJSON_MAXSIZE_BYTES) broken();  // token positions are 32-bit
    simdjson::error_code e = simdjson::SUCCESS;
    if (!r.stage1)
        e = simdjson::get_active_implementation()->create_dom_parser_implementation(capacity, kMaxDepth, r.stage1);
    else if (r.stage1->capacity() < capacity)
        e = r.stage1->allocate(capacity, kMaxDepth);
    if (e) throw std::bad_alloc();
    auto* buf = static_cast<char*>(arena->take(body.size() + simdjson::SIMDJSON_PADDING, 1));
    if (!body.empty()) std::memcpy(buf, body.data(), body.size());
    std::memset(buf + body.size(), 0, simdjson::SIMDJSON_PADDING);
    auto* bytes = reinterpret_cast<const uint8_t*>(buf);
    if (r.stage1->stage1(bytes, body.size(), simdjson::stage1_mode::regular)) broken();
    Doc d;
    d.buf = buf;
    d.arena = arena;
    d.n = r.stage1->n_structural_indexes;
    uint32_t* ix = r.stage1->structural_indexes.get();
    for (uint32_t i = d.n; i < d.n + 3; ++i) ix[i] = static_cast<uint32_t>(body.size());
    d.ix = ix;
    if (d.n == 0) broken();
    // The first stage does not match brackets; a cut-off answer ends without
    // the bracket that closes its first one.
    char first = d.c(0), last = d.c(d.n - 1);
    if ((first == '{' && last != '}') || (first == '[' && last != ']')) broken();
    return d;
}

// The unescaped text of the string whose content starts at `s` (after the
// opening quote) and is `len` bytes long in the answer. Valid until the next call.
std::string_view unescape(const char* s, size_t len) {
    Reader& r = reader();
    size_t need = len + 64;
    if (r.scratch_size < need) {
        r.scratch.reset(new char[need]);
        r.scratch_size = need;
    }
    auto* dst = reinterpret_cast<uint8_t*>(r.scratch.get());
    uint8_t* end = r.stage1->parse_string(reinterpret_cast<const uint8_t*>(s), dst);
    if (!end) broken();
    return {r.scratch.get(), static_cast<size_t>(end - dst)};
}

// The content of the string at token k, as written (escapes left in).
[[gnu::always_inline]] inline std::string_view raw_string(const Doc& d, uint32_t k) {
    const char* s = d.at(k) + 1;
    const char* e = d.end_of(k);
    if (e <= s || e[-1] != '"') broken();
    return {s, static_cast<size_t>(e - 1 - s)};
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Whether the string content `s`, which lies in the padded answer, holds a
// backslash; reads a short one a word at a time.
[[gnu::always_inline]] inline bool has_backslash(std::string_view s) {
    const char* p = s.data();
    size_t n = s.size();
    if (n >= 64) return std::memchr(p, '\\', n) != nullptr;  // the library's vector search
    for (size_t i = 0; i < n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        uint64_t x = w ^ (kOnes * '\\');
        uint64_t zero = (x - kOnes) & ~x & kHighs;
        if (n - i < 8) zero &= (uint64_t{1} << (8 * (n - i))) - 1;
        if (zero) return true;
    }
    return false;
}

bool is_string(const Doc& d, uint32_t k) { return d.c(k) == '"'; }

// Whether `s` is the literal `lit`, in a compare of known length.
template <size_t N>
[[gnu::always_inline]] inline bool same(std::string_view s, const char (&lit)[N]) {
    return s.size() == N - 1 && std::memcmp(s.data(), lit, N - 1) == 0;
}

// The string at token k as a Text: where it stands in the answer when it
// holds no escape, else unescaped into the arena.
Text text_at(const Doc& d, uint32_t k) {
    std::string_view raw = raw_string(d, k);
    if (!has_backslash(raw)) return Text::borrowed(raw);
    auto* dst = reinterpret_cast<uint8_t*>(d.arena->room(raw.size() + 64));
    uint8_t* end = reader().stage1->parse_string(reinterpret_cast<const uint8_t*>(raw.data()), dst);
    if (!end) broken();
    size_t n = static_cast<size_t>(end - dst);
    d.arena->keep(n);
    return Text::borrowed({reinterpret_cast<const char*>(dst), n});
}

// The text of the string at token k, unescaped. The view lives in the answer
// or in the scratch buffer.
[[gnu::always_inline]] inline std::string_view string_at(const Doc& d, uint32_t k) {
    std::string_view raw = raw_string(d, k);
    if (!has_backslash(raw)) return raw;
    return unescape(raw.data(), raw.size());
}

// The four hex digits at s[i, i + 4).
unsigned hex4(std::string_view s, size_t i) {
    if (i + 4 > s.size()) broken();
    unsigned v = 0;
    for (size_t j = i; j < i + 4; ++j) {
        char h = s[j];
        v <<= 4;
        if (h >= '0' && h <= '9') v |= unsigned(h - '0');
        else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
        else broken();
    }
    return v;
}

// Checks the escapes of string content that holds a backslash.
void check_escapes(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        // Jump to the next backslash.
        const void* next = std::memchr(s.data() + i, '\\', s.size() - i);
        if (!next) return;
        i = static_cast<size_t>(static_cast<const char*>(next) - s.data());
        char e = i + 1 < s.size() ? s[i + 1] : '\0';
        switch (e) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': ++i; break;
        case 'u': {
            unsigned code = hex4(s, i + 2);
            i += 5;
            if (code >= 0xDC00 && code <= 0xDFFF) broken();  // a second half alone
            if (code >= 0xD800 && code <= 0xDBFF) {
                // A first half needs its second half right after it.
                if (i + 2 >= s.size() || s[i + 1] != '\\' || s[i + 2] != 'u') broken();
                unsigned low = hex4(s, i + 3);
                if (low < 0xDC00 || low > 0xDFFF) broken();
                i += 6;
            }
            break;
        }
        default: broken();
        }
    }
}

// Checks the string, number or literal at token k.
[[gnu::always_inline]] inline void check_scalar_token(const Doc& d, uint32_t k) {
    const char* s = d.at(k);
    switch (d.c(k)) {
    case '"': {
        std::string_view raw = raw_string(d, k);
        if (has_backslash(raw)) check_escapes(raw);
        return;
    }
    case 't':
    case 'n': {
        // Constant-length compares, which the compiler makes single loads.
        size_t len = static_cast<size_t>(d.end_of(k) - s);
        if (len != 4 || (std::memcmp(s, "true", 4) != 0 && std::memcmp(s, "null", 4) != 0)) broken();
        return;
    }
    case 'f': {
        size_t len = static_cast<size_t>(d.end_of(k) - s);
        if (len != 5 || std::memcmp(s, "false", 5) != 0) broken();
        return;
    }
    default: {
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const char* p = s;
        const char* e = d.end_of(k);
        auto digits = [&] {
            const char* start = p;
            while (p < e && *p >= '0' && *p <= '9') ++p;
            if (p == start) broken();
        };
        if (p < e && *p == '-') ++p;
        if (p < e && *p == '0') ++p;
        else digits();
        if (p < e && *p == '.') {
            ++p;
            digits();
        }
        if (p < e && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < e && (*p == '+' || *p == '-')) ++p;
            digits();
        }
        if (p != e) broken();
    }
    }
}

uint32_t Doc::skip_any(uint32_t k) const {
    char ch = c(k);
    if (ch != '{' && ch != '[') {
        if (k >= n) broken();
        check_scalar_token(*this, k);
        return k + 1;
    }
    // The open brackets, innermost last.
    char open[kMaxDepth];
    int top = 0;
    open[top++] = ch;
    ++k;
    bool first = true;  // right after an opening bracket
    for (;;) {
        // At the start of a member of the innermost container.
        char o = open[top - 1];
        if (first && c(k) == (o == '{' ? '}' : ']')) {
            ++k;
        } else {
            if (o == '{') {
                if (c(k) != '"' || c(k + 1) != ':') broken();
                check_scalar_token(*this, k);
                k += 2;
            }
            char v = c(k);
            if (v == '{' || v == '[') {
                if (top >= kMaxDepth) broken();
                open[top++] = v;
                ++k;
                first = true;
                continue;
            }
            if (k >= n) broken();
            check_scalar_token(*this, k);
            ++k;
            // After a member: a comma goes on, a closing bracket ends the container.
            char t = c(k);
            if (t == ',') {
                ++k;
                first = false;
                continue;
            }
            if (t != (o == '{' ? '}' : ']')) broken();
            ++k;
        }
        // The innermost container just closed.
        for (;;) {
            if (--top == 0) return k;
            char outer = open[top - 1];
            char t = c(k);
            if (t == ',') {
                ++k;
                first = false;
                break;
            }
            if (t != (outer == '{' ? '}' : ']')) broken();
            ++k;
        }
    }
}

// ------------------------------------------------------------------- keys

// A field's key, with its first and last eight bytes as numbers so that
// finding it in a table takes two integer compares.
struct Key {
    std::string_view text;
    uint64_t head = 0;  // bytes [0, 8), zero-filled
    uint64_t tail = 0;  // bytes [size - 8, size) when longer than 8, else 0

    static uint64_t bytes(const char* p, size_t n) {
        uint64_t v = 0;
        std::memcpy(&v, p, n < 8 ? n : 8);
        return v;
    }
    Key() = default;
    explicit Key(std::string_view k) : text(k) {
        head = bytes(k.data(), k.size());
        if (k.size() > 8) tail = bytes(k.data() + k.size() - 8, 8);
    }
    // A key inside the padded answer, where a word may be read past its end.
    [[gnu::always_inline]] static Key in_answer(std::string_view k) {
        Key key;
        key.text = k;
        uint64_t w;
        std::memcpy(&w, k.data(), 8);
        key.head = k.size() >= 8 ? w : w & ((uint64_t{1} << (8 * k.size())) - 1);
        if (k.size() > 8) std::memcpy(&key.tail, k.data() + k.size() - 8, 8);
        return key;
    }
    // Whether this is the key of `size` bytes whose words are `h` and `t`
    // and whose bytes are at `bytes`: the words first, then the bytes between
    // them (keys up to 16 bytes are wholly in the two words).
    [[gnu::always_inline]] bool same_as(size_t size, uint64_t h, uint64_t t, const char* bytes) const {
        if (text.size() != size || head != h || tail != t) return false;
        return size <= 16 || std::memcmp(text.data() + 8, bytes + 8, size - 16) == 0;
    }
    bool operator==(const Key& o) const { return same_as(o.text.size(), o.head, o.tail, o.text.data()); }
    // Against a literal, whose words the compiler works out.
    bool operator==(std::string_view s) const { return *this == Key(s); }
    // False when the key surely holds no backslash (its words tell, up to 16 bytes).
    [[gnu::always_inline]] bool may_hold_backslash() const {
        if (text.size() > 16) return true;
        auto has = [](uint64_t w) {
            uint64_t x = w ^ (0x0101010101010101ull * '\\');
            return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
        };
        // `head` is zero-filled past the end, and zero bytes are no backslashes.
        return has(head) || (text.size() > 8 && has(tail));
    }
};

// The key at token k as written, its escapes not yet checked: keys are
// matched without unescaping, as no field the objects read has a key that
// needs escapes.
[[gnu::always_inline]] inline Key key_text_at(const Doc& d, uint32_t k) {
    const char* s = d.at(k) + 1;
    const char* e = d.at(k + 1);  // the colon
    while (e > s && is_space(e[-1])) --e;
    if (e <= s || e[-1] != '"') broken();
    return Key::in_answer({s, static_cast<size_t>(e - 1 - s)});
}
[[gnu::always_inline]] inline void check_key(const Key& key) {
    if (key.may_hold_backslash() && has_backslash(key.text)) check_escapes(key.text);
}
[[gnu::always_inline]] inline Key key_at(const Doc& d, uint32_t k) {
    Key key = key_text_at(d, k);
    check_key(key);
    return key;
}

// Walks the object at token k: calls f(key, key_token, value_token), which
// returns the token after the value. Returns the token after the object.
// With kCheckKeys false, `f` checks the keys' escapes itself.
template <bool kCheckKeys = true, class F>
uint32_t each_field(const Doc& d, uint32_t k, F&& f) {
    if (d.c(k) != '{') broken();
    ++k;
    if (d.c(k) == '}') return k + 1;
    for (;;) {
        if (d.c(k) != '"' || d.c(k + 1) != ':') broken();
        k = f(kCheckKeys ? key_at(d, k) : key_text_at(d, k), k, k + 2);
        char ch = d.c(k);
        if (ch == ',') {
            ++k;
            continue;
        }
        if (ch == '}') return k + 1;
        broken();
    }
}

// Walks the array at token k: calls f(value_token), which returns the token
// after the value. Returns the token after the array.
template <class F>
uint32_t each_element(const Doc& d, uint32_t k, F&& f) {
    if (d.c(k) != '[') broken();
    ++k;
    if (d.c(k) == ']') return k + 1;
    for (;;) {
        k = f(k);
        char ch = d.c(k);
        if (ch == ',') {
            ++k;
            continue;
        }
        if (ch == ']') return k + 1;
        broken();
    }
}

// The value of `key` in the object at token k, found in any order; false when absent.
bool find(const Doc& d, uint32_t k, std::string_view key, uint32_t& value) {
    if (d.c(k) != '{') return false;
    ++k;
    if (d.c(k) == '}') return false;
    for (;;) {
        if (d.c(k) != '"' || d.c(k + 1) != ':') broken();
        if (key_at(d, k).text == key) {
            value = k + 2;
            return true;
        }
        k = d.skip(k + 2);
        char ch = d.c(k);
        if (ch == ',') {
            ++k;
            continue;
        }
        if (ch == '}') return false;
        broken();
    }
}

// ------------------------------------------------------------ reading values

// Sets `out` to the string at token k ("" for any other value); returns the
// token after the value.
uint32_t assign_string(const Doc& d, uint32_t k, std::string& out) {
    if (is_string(d, k)) {
        std::string_view v = string_at(d, k);  // unescaping checks the escapes
        if (out.empty()) out = std::string(v);
        else out.assign(v);
        return k + 1;
    }
    out.clear();
    return d.skip(k);
}
uint32_t assign_string(const Doc& d, uint32_t k, Text& out) {
    if (is_string(d, k)) {
        out = text_at(d, k);
        return k + 1;
    }
    out.clear();
    return d.skip(k);
}
std::string str(const Doc& d, uint32_t k) {
    std::string s;
    assign_string(d, k, s);
    return s;
}
int64_t to_int(double v) {
    if (v != v) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}
bool is_number(const Doc& d, uint32_t k) {
    char ch = d.c(k);
    if (ch == '-') ch = d.at(k)[1];
    return ch >= '0' && ch <= '9';
}
double as_double(const Doc& d, uint32_t k) {
    const char* s = d.at(k);
    const char* e = d.end_of(k);
    double v = 0;
    auto r = std::from_chars(s, e, v);
    if (r.ptr != e) broken();
    return v;  // out of range: from_chars leaves v at 0
}
int64_t as_int(const Doc& d, uint32_t k) {
    const char* s = d.at(k);
    const char* e = d.end_of(k);
    int64_t v = 0;
    auto r = std::from_chars(s, e, v);
    if (r.ec == std::errc() && r.ptr == e) return v;
    uint64_t u = 0;
    auto ru = std::from_chars(s, e, u);
    if (ru.ec == std::errc() && ru.ptr == e) return static_cast<int64_t>(u);
    return to_int(as_double(d, k));
}
// true/false at token k, or -1 when it is not a literal of those.
int boolean(const Doc& d, uint32_t k) {
    char ch = d.c(k);
    if (ch != 't' && ch != 'f') return -1;
    std::string_view t(d.at(k), static_cast<size_t>(d.end_of(k) - d.at(k)));
    if (t == "true") return 1;
    if (t == "false") return 0;
    broken();
}
int64_t integer(const Doc& d, uint32_t k) {
    if (is_number(d, k)) return as_int(d, k);
    int b = boolean(d, k);
    return b < 0 ? 0 : b;
}
double number(const Doc& d, uint32_t k) {
    if (is_number(d, k)) return as_double(d, k);
    int b = boolean(d, k);
    return b < 0 ? 0 : b;
}
bool flag(const Doc& d, uint32_t k) {
    if (is_number(d, k)) return as_double(d, k) != 0;
    return boolean(d, k) == 1;
}
// The readers below take the common forms (a plain integer, true, false) in
// one pass that also checks them, and leave anything else to the general
// readers and the grammar check. They return the token after the value.
uint32_t read_integer(const Doc& d, uint32_t k, int64_t& out) {
    const char* s = d.at(k);
    const char* p = s + (*s == '-');
    const char* e = d.end_of(k);
    // Up to 18 digits cannot overflow; a leading zero is only "0" itself.
    if (e > p && e - p <= 18 && (*p != '0' || e - p == 1)) {
        uint64_t v = 0;
        const char* q = p;
        for (; q < e; ++q) {
            unsigned digit = static_cast<unsigned>(*q - '0');
            if (digit > 9) break;
            v = v * 10 + digit;
        }
        if (q == e) {
            out = *s == '-' ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
            return k + 1;
        }
    }
    out = integer(d, k);
    return d.skip(k);
}
uint32_t read_flag(const Doc& d, uint32_t k, bool& out) {
    uint32_t len = d.ix[k + 1] - d.ix[k];
    if (len == 4 && std::memcmp(d.at(k), "true", 4) == 0) {
        out = true;
        return k + 1;
    }
    if (len == 5 && std::memcmp(d.at(k), "false", 5) == 0) {
        out = false;
        return k + 1;
    }
    out = flag(d, k);
    return d.skip(k);
}
uint32_t read_number(const Doc& d, uint32_t k, double& out) {
    if (is_number(d, k)) {
        check_scalar_token(d, k);  // from_chars alone takes forms JSON does not
        out = as_double(d, k);
        return k + 1;
    }
    out = number(d, k);
    return d.skip(k);
}
Vote vote(const Doc& d, uint32_t k) {
    int b = boolean(d, k);
    return b < 0 ? Vote::None : b ? Vote::Up : Vote::Down;
}
uint32_t assign_author(const Doc& d, uint32_t k, std::string& out) {
    uint32_t next = assign_string(d, k, out);
    if (out == "[deleted]") out.clear();
    return next;
}
// Objects and arrays kept as their text; null and false become "". Returns
// the token after the value.
uint32_t assign_raw(const Doc& d, uint32_t k, Text& out) {
    uint32_t next = d.skip(k);
    char ch = d.c(k);
    if (ch == '{' || ch == '[') out = Text::borrowed(d.text(k, next));
    else out.clear();
    return next;
}
uint32_t strings(const Doc& d, uint32_t k, std::vector<std::string>& out) {
    if (d.c(k) != '[') return d.skip(k);
    // Room for the strings at the head of the array, so the list is sized once.
    size_t n = 0;
    for (uint32_t e = k + 1; e + 1 < d.n && d.c(e) == '"'; e += 2) {
        ++n;
        if (d.c(e + 1) != ',') break;
    }
    out.reserve(out.size() + n);
    return each_element(d, k, [&](uint32_t e) {
        if (is_string(d, e)) out.emplace_back(string_at(d, e));
        return d.skip(e);
    });
}

// ------------------------------------------------------------ field tables

template <class T>
using Setter = uint32_t (*)(T&, const Doc&, uint32_t);  // returns the token after the value
template <class T>
struct Field {
    std::string_view key;
    Setter<T> set;
};
template <class T>
struct Entry {
    Key key;
    Setter<T> set;
};

// The typed fields of one class, found by key length and then by bytes.
template <class T>
class Fields {
public:
    Fields(std::initializer_list<Field<T>> list) {
        for (const auto& f : list)
            if (f.key.size() < by_size_.size()) by_size_[f.key.size()].push_back({Key(f.key), f.set});
    }
    Setter<T> find(const Key& key) const {
        if (key.text.size() >= by_size_.size()) return nullptr;
        for (const auto& e : by_size_[key.text.size()])
            if (e.key == key) return e.set;
        return nullptr;
    }

    static constexpr size_t kLongest = 40;  // no field's key is this long

private:
    std::array<std::vector<Entry<T>>, kLongest> by_size_;
};

// The keys of the last object of one class walked on this thread, in order,
// with what each one set. The service writes an item's fields in the same
// order every time, so the key at a place is nearly always the one seen
// there last time: one compare finds its setter instead of a search.
template <class T>
class FieldOrder {
public:
    static FieldOrder& mine() {
        thread_local FieldOrder order;
        return order;
    }
    // The setter for `key` at place `pos` of the object, found in `fields`
    // when the key differs from the one seen there last. Checks the key's
    // escapes, unless it is the very key seen there, which was checked then.
    [[gnu::always_inline]] Setter<T> setter(size_t pos, const Key& key, const Fields<T>& fields) {
        if (pos < seen_.size() && seen_[pos].matches(key)) return seen_[pos].set;
        check_key(key);
        Setter<T> set = fields.find(key);
        if (pos <= seen_.size() && pos < kPlaces) {
            if (pos == seen_.size()) seen_.emplace_back();
            // A key too long to keep leaves its place matching nothing.
            if (key.text.size() < Fields<T>::kLongest) seen_[pos].remember(key, set);
            else seen_[pos] = Seen{};
        }
        return set;
    }

private:
    struct Seen {
        uint64_t head = 0, tail = 0;
        size_t size = ~size_t{0};
        std::array<char, Fields<T>::kLongest> bytes{};
        Setter<T> set = nullptr;

        [[gnu::always_inline]] bool matches(const Key& key) const {
            return key.same_as(size, head, tail, bytes.data());
        }
        void remember(const Key& key, Setter<T> s) {
            head = key.head;
            tail = key.tail;
            size = key.text.size();
            std::memcpy(bytes.data(), key.text.data(), size);
            set = s;
        }
    };
    // More places than any item has fields; an object longer than this
    // searches for the rest.
    static constexpr size_t kPlaces = 160;
    std::vector<Seen> seen_;
};

// Walks the fields of the object at token k, filling `out`, and keeps the
// object's text in `out.raw`, without the field `cut` (its key and value).
// Returns the token after the object.
template <class T>
uint32_t fill(T& out, const Doc& d, uint32_t k, const Fields<T>& fields, const Key* cut = nullptr) {
    const char* cut_begin = nullptr;
    const char* cut_end = nullptr;
    bool cutting = false;
    FieldOrder<T>& order = FieldOrder<T>::mine();
    size_t pos = 0;
    uint32_t next = each_field<false>(d, k, [&](const Key& key, uint32_t key_tok, uint32_t value) {
        if (cutting) {
            cut_end = d.at(key_tok);
            cutting = false;
        }
        if (cut && !cut_begin && key == *cut) {
            cut_begin = d.at(key_tok);
            cutting = true;
            // When it is the last field, the comma before it goes too.
            if (d.c(key_tok - 1) == ',') cut_end = d.at(key_tok - 1);
        }
        if (Setter<T> set = order.setter(pos++, key, fields)) return set(out, d, value);
        return d.skip(value);
    });
    const char* begin = d.at(k);
    const char* end = d.at(next - 1) + 1;  // the closing brace
    if (!cut_begin) {
        out.raw = Text::borrowed({begin, static_cast<size_t>(end - begin)});
    } else {
        if (cutting) {
            // The cut field was the last one: drop from the comma before it to the brace.
            if (cut_end) cut_begin = cut_end;
            cut_end = end - 1;
        }
        // The two parts joined in the arena.
        size_t head = static_cast<size_t>(cut_begin - begin), tail = static_cast<size_t>(end - cut_end);
        char* p = d.arena->room(head + tail);
        std::memcpy(p, begin, head);
        std::memcpy(p + head, cut_end, tail);
        d.arena->keep(head + tail);
        out.raw = Text::borrowed({p, head + tail});
    }
    return next;
}

#define STR(f) {#f, [](T& o, const Doc& d, uint32_t k) { return assign_string(d, k, o.f); }}
#define INT(f) {#f, [](T& o, const Doc& d, uint32_t k) { return read_integer(d, k, o.f); }}
#define NUM(f) {#f, [](T& o, const Doc& d, uint32_t k) { return read_number(d, k, o.f); }}
#define FLAG(f) {#f, [](T& o, const Doc& d, uint32_t k) { return read_flag(d, k, o.f); }}
#define RAW(f) {#f, [](T& o, const Doc& d, uint32_t k) { return assign_raw(d, k, o.f); }}
#define AUTHOR(f) {#f, [](T& o, const Doc& d, uint32_t k) { return assign_author(d, k, o.f); }}

// A new item of class T in the answer's arena.
template <class T>
std::shared_ptr<T> make(const Doc& d) {
    return std::allocate_shared<T>(InArena<T>(d.arena));
}
template <class T>
std::shared_ptr<T> make(const Doc& d, Kind kind) {
    return std::allocate_shared<T>(InArena<T>(d.arena), kind);
}

thread_local int t_level = 0;
// Guards the recursion of items inside items (replies of replies).
struct Deeper {
    Deeper() {
        if (++t_level > kMaxDepth / 4) broken();
    }
    ~Deeper() { --t_level; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
};

uint32_t children(const Doc& d, uint32_t k, std::vector<ThingPtr>& out);

// The items of a {"kind": "Listing", "data": {"children": [...]}} value at
// token k. Returns the token after the value.
uint32_t listing_items(const Doc& d, uint32_t k, std::vector<ThingPtr>& out) {
    if (d.c(k) != '{') return d.skip(k);
    return each_field(d, k, [&](const Key& key, uint32_t, uint32_t v) {
        if (key == "data" && d.c(v) == '{')
            return each_field(d, v, [&](const Key& dk, uint32_t, uint32_t dv) {
                if (dk == "children") return children(d, dv, out);
                return d.skip(dv);
            });
        return d.skip(v);
    });
}

const Key& replies_key() {
    static const Key k("replies");
    return k;
}

// ------------------------------------------------------------------ kinds

std::shared_ptr<Submission> make_submission(const Doc& d, uint32_t k, uint32_t& next) {
    using T = Submission;
    static const Fields<T> fields = {
        STR(id), STR(name), STR(title), AUTHOR(author),
        STR(author_fullname), STR(subreddit), STR(subreddit_id), STR(subreddit_name_prefixed),
        STR(selftext), STR(selftext_html), STR(url), STR(permalink), STR(domain), STR(thumbnail),
        NUM(created_utc), INT(score), INT(ups), INT(downs), NUM(upvote_ratio), INT(num_comments),
        INT(num_crossposts), INT(total_awards_received),
        {"likes", [](T& o, const Doc& d, uint32_t k) { o.likes = vote(d, k); return d.skip(k); }},
        FLAG(saved), FLAG(hidden), FLAG(over_18), FLAG(spoiler), FLAG(stickied), FLAG(locked),
        FLAG(archived), FLAG(is_self), FLAG(is_video), FLAG(is_gallery), FLAG(is_original_content),
        FLAG(clicked), FLAG(visited),
        {"post_hint", [](T& o, const Doc& d, uint32_t k) {
             if (is_string(d, k)) o.post_hint = str(d, k);
             return d.skip(k);
         }},
        STR(link_flair_text), STR(link_flair_template_id), STR(author_flair_text), STR(distinguished),
        NUM(edited), STR(crosspost_parent), STR(suggested_sort), STR(removed_by_category),
        RAW(all_awardings), RAW(gildings), RAW(media), RAW(secure_media), RAW(media_metadata),
        RAW(gallery_data), RAW(crosspost_parent_list), RAW(preview),
    };
    auto p = make<Submission>(d);
    next = fill(*p, d, k, fields);
    if (p->name.empty() && !p->id.empty()) p->name = "t3_" + p->id;
    return p;
}

std::shared_ptr<Comment> make_comment(const Doc& d, uint32_t k, uint32_t& next) {
    using T = Comment;
    static const Fields<T> fields = {
        STR(id), STR(name), STR(parent_id), STR(link_id), AUTHOR(author),
        STR(author_fullname), STR(body), STR(body_html), STR(subreddit), STR(subreddit_id),
        STR(subreddit_name_prefixed), STR(permalink), INT(score), INT(ups), INT(downs),
        INT(controversiality), INT(total_awards_received),
        {"likes", [](T& o, const Doc& d, uint32_t k) { o.likes = vote(d, k); return d.skip(k); }},
        NUM(created_utc), NUM(edited), STR(distinguished), STR(author_flair_text), FLAG(is_submitter),
        FLAG(stickied), FLAG(saved), FLAG(archived), FLAG(locked), FLAG(score_hidden), FLAG(collapsed),
        {"depth", [](T& o, const Doc& d, uint32_t k) { o.depth = static_cast<int>(integer(d, k)); return d.skip(k); }},
        RAW(gildings), RAW(all_awardings), STR(link_title), STR(link_author), STR(link_permalink),
        STR(link_url), STR(subject), STR(context),
        {"new", [](T& o, const Doc& d, uint32_t k) { o.is_new = flag(d, k); return d.skip(k); }},
        FLAG(was_comment), STR(dest),
        {"replies", [](T& o, const Doc& d, uint32_t k) {
             o.replies.clear();
             return listing_items(d, k, o.replies);
         }},
    };
    auto c = make<Comment>(d);
    next = fill(*c, d, k, fields, &replies_key());
    if (c->name.empty() && !c->id.empty()) c->name = "t1_" + c->id;
    return c;
}

std::shared_ptr<MoreComments> make_more(const Doc& d, uint32_t k, uint32_t& next) {
    using T = MoreComments;
    static const Fields<T> fields = {
        STR(id), STR(name), STR(parent_id), INT(count),
        {"depth", [](T& o, const Doc& d, uint32_t k) { o.depth = static_cast<int>(integer(d, k)); return d.skip(k); }},
        {"children", [](T& o, const Doc& d, uint32_t k) { return strings(d, k, o.children); }},
    };
    auto m = make<MoreComments>(d);
    next = fill(*m, d, k, fields);
    return m;
}

std::shared_ptr<Redditor> make_redditor(const Doc& d, uint32_t k, uint32_t& next) {
    using T = Redditor;
    static const Fields<T> fields = {
        STR(id), STR(name), NUM(created_utc), INT(link_karma), INT(comment_karma), INT(total_karma),
        INT(awardee_karma), INT(awarder_karma), FLAG(is_friend), FLAG(is_mod), FLAG(is_gold),
        FLAG(is_employee), FLAG(is_suspended), FLAG(is_blocked), FLAG(has_verified_email), FLAG(verified),
        FLAG(accept_followers), STR(icon_img), NUM(date), STR(note), STR(rel_id), INT(inbox_count),
        INT(num_friends),
        {"mod_permissions", [](T& o, const Doc& d, uint32_t k) { return strings(d, k, o.mod_permissions); }},
        {"subreddit", [](T& o, const Doc& d, uint32_t k) {
             if (d.c(k) != '{') return d.skip(k);
             return each_field(d, k, [&](const Key& key, uint32_t, uint32_t v) {
                 if (key == "title") assign_string(d, v, o.profile_title);
                 else if (key == "public_description") assign_string(d, v, o.public_description);
                 return d.skip(v);
             });
         }},
    };
    auto r = make<Redditor>(d);
    next = fill(*r, d, k, fields);
    // Friend and moderator lists give the fullname as "id".
    if (r->id.rfind("t2_", 0) == 0) r->id = r->id.substr(3);
    return r;
}

std::shared_ptr<Subreddit> make_subreddit(const Doc& d, uint32_t k, uint32_t& next) {
    using T = Subreddit;
    static const Fields<T> fields = {
        STR(id), STR(name), STR(display_name), STR(display_name_prefixed), STR(title),
        STR(public_description), STR(public_description_html), STR(description), STR(description_html),
        STR(submit_text), STR(subreddit_type), STR(submission_type), STR(url), STR(lang),
        STR(suggested_comment_sort), STR(icon_img), STR(community_icon), INT(subscribers),
        INT(active_user_count), NUM(created_utc), FLAG(over18), FLAG(quarantine), FLAG(user_is_subscriber),
        FLAG(user_is_moderator), FLAG(user_is_contributor), FLAG(user_is_banned), FLAG(user_is_muted),
        FLAG(user_has_favorited), FLAG(wiki_enabled), FLAG(spoilers_enabled), FLAG(allow_images),
        {"accounts_active", [](T& o, const Doc& d, uint32_t k) {
             if (!o.active_user_count) o.active_user_count = integer(d, k);
             return d.skip(k);
         }},
        // Subreddit searches by name answer with "sr_name".
        {"sr_name", [](T& o, const Doc& d, uint32_t k) {
             if (o.display_name.empty()) assign_string(d, k, o.display_name);
             return d.skip(k);
         }},
    };
    auto s = make<Subreddit>(d);
    next = fill(*s, d, k, fields);
    if (s->name.empty() && !s->id.empty()) s->name = "t5_" + s->id;
    if (s->display_name_prefixed.empty() && !s->display_name.empty())
        s->display_name_prefixed = "r/" + s->display_name;
    return s;
}

std::shared_ptr<Message> make_message(const Doc& d, uint32_t k, uint32_t& next) {
    using T = Message;
    static const Fields<T> fields = {
        STR(id), STR(name), AUTHOR(author),
        STR(author_fullname), STR(dest), STR(subject), STR(body), STR(body_html), STR(subreddit),
        STR(parent_id), STR(first_message_name), STR(context), STR(distinguished), STR(link_title),
        NUM(created_utc), {"new", [](T& o, const Doc& d, uint32_t k) { o.is_new = flag(d, k); return d.skip(k); }},
        FLAG(was_comment),
        {"replies", [](T& o, const Doc& d, uint32_t k) {
             o.replies.clear();
             return listing_items(d, k, o.replies);
         }},
    };
    auto m = make<Message>(d);
    next = fill(*m, d, k, fields, &replies_key());
    if (m->name.empty() && !m->id.empty()) m->name = "t4_" + m->id;
    return m;
}

std::shared_ptr<Multireddit> make_multireddit(const Doc& d, uint32_t k, uint32_t& next) {
    using T = Multireddit;
    static const Fields<T> fields = {
        STR(name), STR(display_name), STR(path), STR(owner), STR(description_md), STR(description_html),
        STR(visibility), STR(icon_url), NUM(created_utc), FLAG(can_edit), FLAG(over_18),
        {"subreddits", [](T& o, const Doc& d, uint32_t k) {
             if (d.c(k) != '[') return d.skip(k);
             return each_element(d, k, [&](uint32_t e) {
                 if (is_string(d, e)) {
                     o.subreddits.emplace_back(string_at(d, e));
                 } else if (d.c(e) == '{') {
                     uint32_t n;
                     if (find(d, e, "name", n)) o.subreddits.push_back(str(d, n));
                 }
                 return d.skip(e);
             });
         }},
    };
    auto m = make<Multireddit>(d);
    next = fill(*m, d, k, fields);
    if (m->owner.empty()) {
        // "/user/<owner>/m/<name>"
        const std::string& p = m->path;
        if (p.rfind("/user/", 0) == 0) {
            auto end = p.find('/', 6);
            m->owner = p.substr(6, end == std::string::npos ? std::string::npos : end - 6);
        }
    }
    return m;
}

std::shared_ptr<LiveThread> make_live_thread(const Doc& d, uint32_t k, uint32_t& next) {
    using T = LiveThread;
    static const Fields<T> fields = {
        STR(id), STR(name), STR(title), STR(description), STR(description_html), STR(resources),
        STR(state), STR(websocket_url), NUM(created_utc), INT(viewer_count), FLAG(nsfw),
    };
    auto t = make<LiveThread>(d);
    next = fill(*t, d, k, fields);
    return t;
}

std::shared_ptr<LiveUpdate> make_live_update(const Doc& d, uint32_t k, uint32_t& next) {
    using T = LiveUpdate;
    static const Fields<T> fields = {
        STR(id), STR(name), AUTHOR(author),
        STR(body), STR(body_html), RAW(embeds), NUM(created_utc), FLAG(stricken),
    };
    auto u = make<LiveUpdate>(d);
    next = fill(*u, d, k, fields);
    return u;
}

#undef STR
#undef INT
#undef NUM
#undef FLAG
#undef RAW
#undef AUTHOR

ThingPtr make_other(const Doc& d, std::string_view kind, std::string_view text) {
    auto t = make<Thing>(d, Kind::Other);
    t->kind_name = kind;
    t->raw = Text::borrowed(text);
    return t;
}

template <class P>
ThingPtr named(P p, std::string_view kind) {
    p->kind_name = kind;
    return p;
}

// The item of kind `kind` whose "data" object is at token k; sets `next` to
// the token after that object.
ThingPtr make_kind(std::string_view kind, const Doc& d, uint32_t k, uint32_t& next) {
    Deeper guard;
    if (same(kind, "t1")) return named(make_comment(d, k, next), kind);
    if (same(kind, "t3")) return named(make_submission(d, k, next), kind);
    if (same(kind, "more")) return named(make_more(d, k, next), kind);
    if (same(kind, "t2")) return named(make_redditor(d, k, next), kind);
    if (same(kind, "t4")) return named(make_message(d, k, next), kind);
    if (same(kind, "t5")) return named(make_subreddit(d, k, next), kind);
    if (same(kind, "LabeledMulti")) return named(make_multireddit(d, k, next), kind);
    if (same(kind, "LiveUpdate")) return named(make_live_update(d, k, next), kind);
    // Reddit calls a live thread "LiveUpdateEvent" on the wire (/live/{id}/about,
    // /api/live/by_id); "LiveThread" is kept for answers that use the plain name.
    if (same(kind, "LiveUpdateEvent") || same(kind, "LiveThread")) return named(make_live_thread(d, k, next), kind);
    next = d.skip(k);
    return make_other(d, kind, d.text(k, next));
}

// Items of a "children" array at token k: wrapped things, or bare user
// entries (friend and moderator lists hold {"name", "id", "date"} without a
// kind). Returns the token after the array.
uint32_t children_into(const Doc& d, uint32_t k, std::vector<ThingPtr>& out);

// Lists of items being gathered, one per level of nesting, reused from
// answer to answer so that each item's list is allocated once, at its size.
struct Gathering {
    std::deque<std::vector<ThingPtr>> lists;  // a deque, so that growing keeps the outer lists in place
    size_t level = 0;
};
thread_local Gathering t_gathering;

uint32_t children(const Doc& d, uint32_t k, std::vector<ThingPtr>& out) {
    if (d.c(k) != '[') return d.skip(k);
    Gathering& g = t_gathering;
    if (g.lists.size() <= g.level) g.lists.resize(g.level + 1);
    std::vector<ThingPtr>& list = g.lists[g.level];
    struct Level {
        Gathering& g;
        std::vector<ThingPtr>& list;
        Level(Gathering& g, std::vector<ThingPtr>& l) : g(g), list(l) { ++g.level; }
        ~Level() {
            list.clear();
            --g.level;
        }
    } level(g, list);
    uint32_t next = children_into(d, k, list);
    if (out.empty()) out.reserve(list.size());
    out.insert(out.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return next;
}

uint32_t children_into(const Doc& d, uint32_t k, std::vector<ThingPtr>& out) {
    return each_element(d, k, [&](uint32_t c) -> uint32_t {
        if (d.c(c) != '{') return d.skip(c);
        // One pass over the item: "kind" normally comes before "data", which
        // is then read where it stands; otherwise "data" is read afterwards.
        bool has_kind = false, kind_is_string = false, has_name = false, has_date = false;
        std::string kind;
        uint32_t data = 0;
        bool data_done = false;
        uint32_t after = each_field(d, c, [&](const Key& key, uint32_t, uint32_t v) -> uint32_t {
            if (key == "kind") {
                has_kind = true;
                kind_is_string = is_string(d, v);
                if (kind_is_string) kind = string_at(d, v);
                return d.skip(v);
            }
            if (key == "data") {
                data = v;
                if (kind_is_string && !same(kind, "Listing") && d.c(v) == '{') {
                    uint32_t next;
                    if (auto t = make_kind(kind, d, v, next)) out.push_back(std::move(t));
                    data_done = true;
                    return next;
                }
                return d.skip(v);
            }
            if (key == "name") has_name = true;
            else if (key == "date") has_date = true;
            return d.skip(v);
        });
        if (data_done) return after;
        if (has_kind) {
            if (!kind_is_string) return after;
            if (same(kind, "Listing")) {
                if (data && d.c(data) == '{') {
                    uint32_t items;
                    if (find(d, data, "children", items)) children(d, items, out);
                }
                return after;
            }
            if (data && d.c(data) == '{') {
                uint32_t next;
                if (auto t = make_kind(kind, d, data, next)) out.push_back(std::move(t));
            } else {
                out.push_back(make_other(d, kind, d.text(c, after)));
            }
            return after;
        }
        if (has_name && has_date) {
            uint32_t next;
            out.push_back(named(make_redditor(d, c, next), "t2"));
        } else {
            out.push_back(make_other(d, "", d.text(c, after)));
        }
        return after;
    });
}

// The API's own error list at token k: each error is [code, message, field].
// Returns when the list is empty.
void check_api_errors(const Doc& d, uint32_t k) {
    if (d.c(k) != '[') return;
    std::string what, reason;
    bool any = false;
    each_element(d, k, [&](uint32_t e) {
        any = true;
        std::string code, msg, field;
        if (d.c(e) == '[') {
            size_t i = 0;
            each_element(d, e, [&](uint32_t part) {
                if (i == 0) code = str(d, part);
                else if (i == 1) msg = str(d, part);
                else if (i == 2) field = str(d, part);
                ++i;
                return d.skip(part);
            });
        } else if (is_string(d, e)) {
            msg = str(d, e);
        }
        if (!what.empty()) what += "; ";
        what += code;
        if (!msg.empty()) what += (code.empty() ? "'" : ": '") + msg + "'";
        if (!field.empty()) what += " on field '" + field + "'";
        if (reason.empty()) reason = msg.empty() ? code : msg;
        return d.skip(e);
    });
    if (any) throw ApiError(200, reason, what.empty() ? "the API refused the request" : what);
}


bool is_list_kind(std::string_view kind) {
    return same(kind, "Listing") || same(kind, "UserList") || same(kind, "ModeratorList") || same(kind, "TrophyList") ||
           same(kind, "KarmaList");
}

// The "data" of a listing at token k: its children and paging marks.
uint32_t listing_data(const Doc& d, uint32_t k, Page& page) {
    switch (d.c(k)) {
    case '{':
        return each_field(d, k, [&](const Key& key, uint32_t, uint32_t v) {
            if (key == "children") return children(d, v, page.items);
            if (key == "after") assign_string(d, v, page.after);
            else if (key == "before") assign_string(d, v, page.before);
            return d.skip(v);
        });
    case '[': return children(d, k, page.items);
    default: return d.skip(k);
    }
}

// Collects items from an object of any answer shape at token k, in one pass
// when "kind" comes before "data". Returns the token after the object.
uint32_t collect_object(const Doc& d, uint32_t k, Page& page) {
    bool kind_is_string = false, done = false;
    std::string kind;
    uint32_t data = 0, json = 0;
    uint32_t after = each_field(d, k, [&](const Key& key, uint32_t, uint32_t v) -> uint32_t {
        if (key == "kind" && !kind_is_string && is_string(d, v)) {
            kind_is_string = true;
            kind = string_at(d, v);
        } else if (key == "data" && !data) {
            data = v;
            if (kind_is_string && !done) {
                done = true;
                if (is_list_kind(kind)) return listing_data(d, v, page);
                if (d.c(v) == '{') {
                    uint32_t next;
                    if (auto t = make_kind(kind, d, v, next)) page.items.push_back(std::move(t));
                    return next;
                }
            }
        } else if (key == "json" && !json) {
            json = v;
        }
        return d.skip(v);
    });
    if (kind_is_string) {
        if (done && (is_list_kind(kind) || d.c(data) == '{')) return after;
        if (is_list_kind(kind)) {
            if (data) listing_data(d, data, page);
        } else if (data && d.c(data) == '{') {
            uint32_t next;
            if (auto t = make_kind(kind, d, data, next)) page.items.push_back(std::move(t));
        } else {
            page.items.push_back(make_other(d, kind, d.text(k, after)));
        }
        return after;
    }
    if (json && d.c(json) == '{') {
        uint32_t errors, jdata, things;
        if (find(d, json, "errors", errors)) check_api_errors(d, errors);
        if (find(d, json, "data", jdata) && d.c(jdata) == '{' && find(d, jdata, "things", things))
            children(d, things, page.items);
    }
    return after;
}

// Collects items from a value of any answer shape at token k; returns the
// token after it.
uint32_t collect(const Doc& d, uint32_t k, Page& page, int depth) {
    if (depth > 4) return d.skip(k);
    switch (d.c(k)) {
    case '[':
        return each_element(d, k, [&](uint32_t e) { return collect(d, e, page, depth + 1); });
    case '{': return collect_object(d, k, page);
    default: return d.skip(k);
    }
}

// Checks the lone value of an answer that is neither an object nor an array.
void check_scalar(const Doc& d, uint32_t k) {
    char ch = d.c(k);
    if (ch == '"') raw_string(d, k);
    else if (is_number(d, k)) as_double(d, k);
    else if (ch == 't' || ch == 'f') boolean(d, k);
    else if (std::string_view(d.at(k), static_cast<size_t>(d.end_of(k) - d.at(k))) != "null") broken();
}

[[noreturn]] void not_json(std::string_view body) {
    std::string head(body.substr(0, 60));
    for (char& c : head)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    throw BadJson(0, "", "the answer is not JSON: " + head);
}

// Ends the parse's hold on an arena, when the parse returns or fails.
struct ParseHold {
    Arena* arena;
    ~ParseHold() { arena->parse_done(); }
};

// Runs `walk` over the tokens of `body`, reporting faults of the text as BadJson.
template <class F>
auto walk(std::string_view body, F&& walk_doc) {
    try {
        t_level = 0;
        // A little slack so that the end marks after the last token always fit.
        if (body.size() + 8 > simdjson::SIMDJSON_MAXSIZE_BYTES) broken();  // token positions are 32-bit
        // Room for the answer and, after it, for about as many bytes of items.
        ParseHold hold{Arena::create(2 * body.size() + simdjson::SIMDJSON_PADDING + 4096)};
        Doc d = tokens(body, hold.arena);
        return walk_doc(d);
    } catch (const Broken&) {
        not_json(body);
    }
}

// ------------------------------------------------- writing JSON (on demand)

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

simdjson::dom::parser& field_parser() {
    thread_local simdjson::dom::parser p;
    return p;
}

// Characters a JSON string must escape.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        const char* run = p;
        while (p < end && !needs_escape(static_cast<unsigned char>(*p))) ++p;
        out.append(run, p - run);
        if (p == end) break;
        unsigned char c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(u, 6);
        }
        }
    }
    out.push_back('"');
}

void append_json(std::string& out, element e);

void append_object(std::string& out, object o, std::string_view skip = {}) {
    out.push_back('{');
    bool first = true;
    for (auto field : o) {
        if (!skip.empty() && field.key == skip) continue;
        if (!first) out.push_back(',');
        first = false;
        append_string(out, field.key);
        out.push_back(':');
        append_json(out, field.value);
    }
    out.push_back('}');
}

void append_json(std::string& out, element e) {
    char buf[64];
    switch (e.type()) {
    case element_type::OBJECT:
        append_object(out, object(e));
        break;
    case element_type::ARRAY: {
        out.push_back('[');
        bool first = true;
        for (element v : simdjson::dom::array(e)) {
            if (!first) out.push_back(',');
            first = false;
            append_json(out, v);
        }
        out.push_back(']');
        break;
    }
    case element_type::STRING:
        append_string(out, std::string_view(e));
        break;
    case element_type::INT64: {
        auto r = std::to_chars(buf, buf + sizeof buf, int64_t(e));
        out.append(buf, r.ptr);
        break;
    }
    case element_type::UINT64: {
        auto r = std::to_chars(buf, buf + sizeof buf, uint64_t(e));
        out.append(buf, r.ptr);
        break;
    }
    case element_type::DOUBLE: {
        double d = double(e);
        if (!std::isfinite(d)) {
            out += "null";
            break;
        }
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, r.ptr);
        // Keep it a float for readers that care.
        std::string_view written(buf, r.ptr - buf);
        if (written.find_first_of(".eE") == std::string_view::npos) out += ".0";
        break;
    }
    case element_type::BOOL:
        out += bool(e) ? "true" : "false";
        break;
    case element_type::NULL_VALUE:
        out += "null";
        break;
    }
}

std::string to_json(element e) {
    std::string s;
    append_json(s, e);
    return s;
}
int64_t integer(element e) {
    switch (e.type()) {
    case element_type::INT64: return int64_t(e);
    case element_type::UINT64: return static_cast<int64_t>(uint64_t(e));
    case element_type::DOUBLE: return to_int(double(e));
    default: return 0;
    }
}
double number(element e) {
    switch (e.type()) {
    case element_type::INT64: return static_cast<double>(int64_t(e));
    case element_type::UINT64: return static_cast<double>(uint64_t(e));
    case element_type::DOUBLE: return double(e);
    default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- public

std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.view(); }

Page parse_page(std::string_view body) {
    return walk(body, [](const Doc& d) {
        Page page;
        uint32_t end = 0;
        switch (d.c(0)) {
        case '[':
            end = each_element(d, 0, [&](uint32_t e) { return collect(d, e, page, 1); });
            break;
        case '{': end = collect_object(d, 0, page); break;
        default:
            check_scalar(d, 0);
            end = d.skip(0);
            break;
        }
        if (end != d.n) broken();
        return page;
    });
}

std::vector<ThingPtr> parse_things(std::string_view body) { return parse_page(body).items; }

SubmissionWithComments parse_submission_with_comments(std::string_view body) {
    return walk(body, [](const Doc& d) {
        if (d.c(0) != '[') {
            if (d.skip(0) != d.n) broken();
            throw UnexpectedResponse(200, "", "a post with its comments was expected");
        }
        Page first, second;
        size_t n = 0;
        uint32_t end = each_element(d, 0, [&](uint32_t e) {
            uint32_t next = n == 0 ? collect(d, e, first, 1) : n == 1 ? collect(d, e, second, 1) : d.skip(e);
            ++n;
            return next;
        });
        if (end != d.n) broken();
        if (n < 2) throw UnexpectedResponse(200, "", "a post with its comments was expected");
        SubmissionWithComments out;
        for (auto& t : first.items)
            if (auto s = as<Submission>(t)) {
                out.submission = s;
                break;
            }
        if (!out.submission) throw UnexpectedResponse(200, "", "the answer holds no post");
        out.comments = std::move(second.items);
        return out;
    });
}

// ------------------------------------------------------- fields on demand

namespace {
bool lookup(std::string_view raw, std::string_view key, element& out) {
    if (raw.empty()) return false;
    element doc;
    if (field_parser().parse(raw.data(), raw.size()).get(doc)) return false;
    if (doc.type() != element_type::OBJECT) return false;
    return doc[key].get(out) == simdjson::SUCCESS;
}
}  // namespace

bool Thing::has_field(std::string_view key) const {
    element e;
    return lookup(raw, key, e);
}

std::string Thing::json_field(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e)) return {};
    return to_json(e);
}

std::optional<std::string> Thing::json_string(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e) || e.type() != element_type::STRING) return std::nullopt;
    return std::string(std::string_view(e));
}

std::optional<int64_t> Thing::json_int(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e)) return std::nullopt;
    switch (e.type()) {
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return integer(e);
    default: return std::nullopt;
    }
}

std::optional<double> Thing::json_number(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e)) return std::nullopt;
    switch (e.type()) {
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return number(e);
    default: return std::nullopt;
    }
}

std::optional<bool> Thing::json_bool(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e) || e.type() != element_type::BOOL) return std::nullopt;
    return bool(e);
}

}  // namespace reddit
