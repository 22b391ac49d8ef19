/*
 * Decodes pickle bytes into a Value and encodes a Value back, for plain data only. loads runs
 * Reader, a stack machine whose opcodes put nodes into an arena and move their indexes about; at
 * STOP the one index left is turned into a Value. dumps runs Writer, which walks the Value, then
 * puts a protocol header and one frame length before the result. Both sides number containers in a
 * memo, so a list or dict reached by several paths stays one shared object. Malformed or refused
 * input ends in pickle::Error.
 */
#include "core/pickle.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>

namespace pickle {

// Walks the dict in order and gives the first match, or null for a missing key or a value that is
// not a dict. The pointer leads into the dict itself, so it holds only while that dict lives and
// is not changed.
const Value* Value::find(const std::string& key) const {
    if (!is_dict()) return nullptr;
    for (const auto& [k, val] : as_dict())
        if (k.is_str() && k.as_str() == key) return &val;
    return nullptr;
}

namespace {

// Pairs of nodes already found equal: two values that share nodes are
// compared one step per pair of nodes, not once per path to them.
using SeenPairs = std::set<std::pair<const void*, const void*>>;

bool equal(const Value& a, const Value& b, SeenPairs& seen) {
    // The stored types must match first: the integer 1, true and the float 1.0 are three different
    // values here.
    if (a.v.index() != b.v.index()) return false;
    if (!a.is_list() && !a.is_dict()) return a.v == b.v;
    const void* pa = a.is_list() ? static_cast<const void*>(&a.as_list()) : &a.as_dict();
    const void* pb = b.is_list() ? static_cast<const void*>(&b.as_list()) : &b.as_dict();
    // The same node counts as equal without a look inside, so a list holding a NaN equals a copy
    // that shares it, though the NaN alone does not equal itself.
    if (pa == pb || seen.count({pa, pb})) return true;
    bool same = true;
    if (a.is_list()) {
        const List &x = a.as_list(), &y = b.as_list();
        same = x.size() == y.size();
        for (std::size_t i = 0; same && i < x.size(); ++i) same = equal(x[i], y[i], seen);
    } else {
        // Dicts are compared position by position, so {a: 1, b: 2} and {b: 2, a: 1} are unequal.
        const Dict &x = a.as_dict(), &y = b.as_dict();
        same = x.size() == y.size();
        for (std::size_t i = 0; same && i < x.size(); ++i)
            same = equal(x[i].first, y[i].first, seen) && equal(x[i].second, y[i].second, seen);
    }
    // Only equal pairs need recording: the first unequal pair makes every caller up to the top
    // return false.
    if (same) seen.insert({pa, pb});
    return same;
}

}  // namespace

bool Value::operator==(const Value& o) const {
    SeenPairs seen;
    return equal(*this, o, seen);
}

namespace {

// Opcodes of plain data.
enum : std::uint8_t {
    MARK = '(', STOP = '.', POP = '0', POP_MARK = '1', DUP = '2', FLOAT = 'F', INT = 'I',
    BININT = 'J', BININT1 = 'K', LONG = 'L', BININT2 = 'M', NONE = 'N', UNICODE = 'V',
    APPEND = 'a', DICT = 'd', EMPTY_DICT = '}', APPENDS = 'e', GET = 'g', BINGET = 'h',
    LONG_BINGET = 'j', LIST = 'l', EMPTY_LIST = ']', PUT = 'p', BINPUT = 'q',
    LONG_BINPUT = 'r', SETITEM = 's', TUPLE = 't', EMPTY_TUPLE = ')', SETITEMS = 'u',
    BINFLOAT = 'G', BINUNICODE = 'X', SHORT_BINBYTES = 'C', BINBYTES = 'B',
    PROTO = 0x80, TUPLE1 = 0x85, TUPLE2 = 0x86, TUPLE3 = 0x87, NEWTRUE = 0x88,
    NEWFALSE = 0x89, LONG1 = 0x8a, LONG4 = 0x8b, SHORT_BINUNICODE = 0x8c,
    BINUNICODE8 = 0x8d, BINBYTES8 = 0x8e, MEMOIZE = 0x94, FRAME = 0x95,
};

// Gives the error message a name for opcodes that are recognised but not carried out, among them
// those that import names, call functions or build objects. Null means the opcode is not in this
// list; the reader then reports it by number.
const char* refused_name(std::uint8_t op) {
    switch (op) {
    case 'c': return "GLOBAL";
    case 0x93: return "STACK_GLOBAL";
    case 'R': return "REDUCE";
    case 'b': return "BUILD";
    case 'i': return "INST";
    case 'o': return "OBJ";
    case 0x81: return "NEWOBJ";
    case 0x92: return "NEWOBJ_EX";
    case 0x82: case 0x83: case 0x84: return "EXT";
    case 'P': case 'Q': return "PERSID";
    case 0x8f: case 0x90: case 0x91: return "SET";
    case 0x96: case 0x97: case 0x98: return "BUFFER";
    case 'S': case 'T': case 'U': return "STRING";
    default: return nullptr;
    }
}

// Objects are built in an arena and referred to by index, so a memo
// reference shares the object as Python would, and a list filled after
// it was memoised is seen whole by every reference.
struct Node {
    Value scalar;               // for everything but lists and dicts
    int kind = 0;               // 0 scalar, 1 list, 2 dict
    std::vector<int> items;     // list elements, or dict keys and values alternating
    // A dict's keys (their hash_key) and the position of each in `items`,
    // so a repeated key is found without a walk over the dict.
    std::unordered_map<std::string, std::size_t> keys;
};

// A text that is equal for two keys exactly when the keys are equal
// (Value's ==); none for a NaN, which equals nothing, itself included.
std::optional<std::string> hash_key(const Value& v) {
    // The first letter keeps the types apart: the text "1" gives "S1" and the bytes "1" give "Y1".
    // What follows is the raw content, so the result may hold zero bytes and is meant for lookup,
    // not display.
    std::string k;
    auto raw = [&k](const void* p, std::size_t n) { k.append(static_cast<const char*>(p), n); };
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, None>) {
                k = "N";
            } else if constexpr (std::is_same_v<T, bool>) {
                k = x ? "B1" : "B0";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                k = "I";
                raw(&x, sizeof x);
            } else if constexpr (std::is_same_v<T, BigInt>) {
                k = "L";
                raw(x.bytes.data(), x.bytes.size());
            } else if constexpr (std::is_same_v<T, double>) {
                k = "F";
                // The two zeros are equal but differ in their bytes, so both are stored as 0.0;
                // otherwise a dict could hold them as two keys.
                double d = x == 0.0 ? 0.0 : x;  // -0.0 == 0.0
                raw(&d, sizeof d);
            } else if constexpr (std::is_same_v<T, std::string>) {
                k = "S" + x;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                k = "Y";
                raw(x.data.data(), x.data.size());
            } else {
                k.clear();  // containers never reach here
            }
        },
        v.v);
    if (v.is_float() && std::isnan(v.as_float())) return std::nullopt;
    return k;
}

// Runs one pickle from start to end. The input is not copied, so the caller's buffer must outlive
// the run. Nodes are named by index, not by pointer, because nodes_ moves its elements as it
// grows.
class Reader {
public:
    explicit Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}

    // Carries out opcodes until STOP returns the value or fail() throws; bytes after STOP are not
    // looked at.
    Value run() {
        for (;;) {
            std::uint8_t op = byte();
            switch (op) {
            // The protocol number is read and ignored: which opcodes are accepted does not depend
            // on it.
            case PROTO: byte(); break;
            // The frame length is skipped too. The reader works on the whole buffer and checks
            // each read against its end.
            case FRAME: take(8); break;
            case STOP: {
                // A complete pickle leaves exactly one object and no open mark; anything else
                // means items were left over or a group was never closed.
                if (stack_.size() != 1 || !marks_.empty()) fail("the pickle ends in the middle of an object");
                built_.assign(nodes_.size(), Value());
                state_.assign(nodes_.size(), 0);
                return build(stack_.back(), 0);
            }
            // A mark is the stack depth at this moment: with 3 entries on the stack it is 3, and
            // the group it opens starts at slot 3.
            case MARK: marks_.push_back(stack_.size()); break;
            case POP: pop(); break;
            case POP_MARK: pop_mark(); break;
            // The index is pushed twice, not the node, so both slots mean the same object.
            case DUP: push(top()); break;
            case NONE: push_scalar(Value()); break;
            case NEWTRUE: push_scalar(Value(true)); break;
            case NEWFALSE: push_scalar(Value(false)); break;
            case BININT1: push_scalar(Value(static_cast<std::int64_t>(byte()))); break;
            case BININT2: push_scalar(Value(static_cast<std::int64_t>(le(2)))); break;
            // The step through int32_t restores the sign: bytes FF FF FF FF read as 4294967295 and
            // become -1.
            case BININT: push_scalar(Value(static_cast<std::int64_t>(static_cast<std::int32_t>(le(4))))); break;
            case LONG1: {
                std::size_t n = byte();
                push_scalar(long_value(take(n), n));
                break;
            }
            case LONG4: {
                // This length is signed in the format, so a negative one is refused before it
                // turns into a huge size_t.
                std::int64_t n = static_cast<std::int32_t>(le(4));
                if (n < 0) fail("negative length");
                push_scalar(long_value(take(static_cast<std::size_t>(n)), static_cast<std::size_t>(n)));
                break;
            }
            case BINFLOAT: {
                const std::uint8_t* b = take(8);
                std::uint64_t bits = 0;
                // Floats are stored high byte first, unlike the integers, so le() cannot be used:
                // 3F F0 and six zero bytes give 1.0.
                for (int i = 0; i < 8; ++i) bits = (bits << 8) | b[i];
                double d;
                std::memcpy(&d, &bits, 8);
                push_scalar(Value(d));
                break;
            }
            case SHORT_BINUNICODE: push_scalar(Value(str(byte()))); break;
            case BINUNICODE: push_scalar(Value(str(le(4)))); break;
            case BINUNICODE8: push_scalar(Value(str(le(8)))); break;
            case SHORT_BINBYTES: push_scalar(Value(bytes(byte()))); break;
            case BINBYTES: push_scalar(Value(bytes(le(4)))); break;
            case BINBYTES8: push_scalar(Value(bytes(le(8)))); break;
            case INT: push_scalar(text_int(line())); break;
            case LONG: {
                std::string l = line();
                // Protocol 0 writes long integers with a trailing L, as in "12L"; strtoll would
                // stop there and the line would be refused.
                if (!l.empty() && l.back() == 'L') l.pop_back();
                push_scalar(text_int(l));
                break;
            }
            case FLOAT: {
                std::string l = line();
                char* endp = nullptr;
                double d = std::strtod(l.c_str(), &endp);
                // The number must fill the line: an empty line or text left after it is an error.
                if (l.empty() || *endp) fail("bad float");
                push_scalar(Value(d));
                break;
            }
            case UNICODE: push_scalar(Value(raw_unicode(line()))); break;
            case EMPTY_LIST: push_container(1); break;
            case EMPTY_DICT: push_container(2); break;
            // Tuples become lists, here and below, so a tuple is written back by dumps as a list.
            case EMPTY_TUPLE: push_container(1); break;
            case LIST: case TUPLE: {
                // The group comes off before the container goes on, so the container takes the
                // place where the mark stood.
                std::vector<int> items = pop_mark();
                int id = push_container(1);
                nodes_[id].items = std::move(items);
                break;
            }
            case DICT: {
                std::vector<int> items = pop_mark();
                if (items.size() % 2) fail("odd number of dict items");
                set_items(push_container(2), items);
                break;
            }
            case TUPLE1: case TUPLE2: case TUPLE3: {
                // The three opcodes follow each other, so TUPLE2 gives 0x86 - 0x85 + 1 = 2 items.
                std::size_t n = op - TUPLE1 + 1;
                // Counting from base() keeps the tuple from taking entries below the open mark,
                // which belong to an outer group.
                if (stack_.size() < n + base()) fail("stack underflow");
                std::vector<int> items(stack_.end() - n, stack_.end());
                stack_.resize(stack_.size() - n);
                int id = push_container(1);
                nodes_[id].items = std::move(items);
                break;
            }
            case APPEND: {
                // The value lies above its list, so it must be popped before top() can find the
                // list.
                int v = pop();
                list_at(top()).push_back(v);
                break;
            }
            case APPENDS: {
                std::vector<int> items = pop_mark();
                auto& l = list_at(top());
                l.insert(l.end(), items.begin(), items.end());
                break;
            }
            case SETITEM: {
                // The value was pushed last and comes off first, then the key; the dict below
                // stays on the stack.
                int v = pop();
                int k = pop();
                set_items(top(), {k, v});
                break;
            }
            case SETITEMS: {
                std::vector<int> items = pop_mark();
                if (items.size() % 2) fail("odd number of dict items");
                set_items(top(), items);
                break;
            }
            // The new entry's number is the count of entries so far: after 0, 1 and 2 comes 3.
            // Writer numbers its containers the same way.
            case MEMOIZE: memo_[memo_.size()] = top(); break;
            case BINPUT: memo_[byte()] = top(); break;
            case LONG_BINPUT: memo_[le(4)] = top(); break;
            case PUT: memo_[text_index(line())] = top(); break;
            case BINGET: push(memo_get(byte())); break;
            case LONG_BINGET: push(memo_get(le(4))); break;
            case GET: push(memo_get(text_index(line()))); break;
            default: {
                // Known but refused opcodes get a message of their own, so that a pickle of
                // objects can be told from damaged bytes.
                if (const char* name = refused_name(op))
                    fail(std::string("refused opcode ") + name + ": the file is not plain data");
                char buf[64];
                std::snprintf(buf, sizeof buf, "unknown opcode 0x%02x", op);
                fail(buf);
            }
            }
        }
    }

private:
    // Every check in this class that fails ends here, so callers have one exception type to catch
    // and one opening phrase in the message.
    [[noreturn]] static void fail(const std::string& why) { throw Error("Not a readable account record: " + why); }

    std::uint8_t byte() {
        if (p_ >= end_) fail("unexpected end of data");
        return *p_++;
    }
    // Compares n with the bytes left instead of forming p_ + n, which could run past the buffer.
    // The length is also kept in n_ for str() and bytes(), and the result points into the input.
    const std::uint8_t* take(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) fail("unexpected end of data");
        const std::uint8_t* r = p_;
        p_ += n;
        n_ = n;
        return r;
    }
    // Reads n bytes, at most 8, low byte first: 34 12 gives 0x12, then 0x1234.
    std::uint64_t le(int n) {
        const std::uint8_t* b = take(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
        return v;
    }
    // Gives the text up to the next newline and steps over the newline itself; a last line without
    // one is an error.
    std::string line() {
        const std::uint8_t* nl = static_cast<const std::uint8_t*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
        if (!nl) fail("unterminated line");
        std::string s(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(nl - p_));
        p_ = nl + 1;
        return s;
    }
    std::string str(std::uint64_t n) {
        const std::uint8_t* b = take(checked(n));
        return std::string(reinterpret_cast<const char*>(b), n_);
    }
    Bytes bytes(std::uint64_t n) {
        const std::uint8_t* b = take(checked(n));
        return Bytes{std::vector<std::uint8_t>(b, b + n_)};
    }
    // Tests the 64-bit length before it is narrowed to size_t, where a large one could wrap to a
    // small number that passes take().
    std::size_t checked(std::uint64_t n) {
        if (n > static_cast<std::uint64_t>(end_ - p_)) fail("length past the end of data");
        return static_cast<std::size_t>(n);
    }

    // Reads a two's-complement integer, low byte first. No bytes mean 0, up to 8 bytes fit an
    // int64, and anything longer keeps its bytes as a BigInt.
    static Value long_value(const std::uint8_t* b, std::size_t n) {
        if (n == 0) return Value(static_cast<std::int64_t>(0));
        if (n <= 8) {
            std::uint64_t v = 0;
            for (std::size_t i = n; i-- > 0;) v = (v << 8) | b[i];
            // A set top bit marks a negative number: the single byte FF is 255 until the upper
            // bits are filled, then -1. With 8 bytes there is nothing to fill, and a shift by 64
            // would be undefined.
            if (n < 8 && (b[n - 1] & 0x80)) v |= ~std::uint64_t(0) << (8 * n);  // sign-extend
            return Value(static_cast<std::int64_t>(v));
        }
        return Value(BigInt{std::vector<std::uint8_t>(b, b + n)});
    }
    static Value text_int(const std::string& l) {
        if (l == "00") return Value(false);  // protocol 0 spells truth values this way
        if (l == "01") return Value(true);
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        char* endp = nullptr;
        long long v = std::strtoll(l.c_str(), &endp, 10);
        if (l.empty() || *endp || errno == ERANGE) fail("bad or oversized text integer");
        return Value(static_cast<std::int64_t>(v));
    }
    static std::uint64_t text_index(const std::string& l) {
        char* endp = nullptr;
        unsigned long long v = std::strtoull(l.c_str(), &endp, 10);
        if (l.empty() || *endp) fail("bad memo index");
        return v;
    }
    // Appends one code point in one to four bytes. U+00E9 takes two: C0 | 3 gives C3 and 80 | 29
    // gives A9.
    static void put_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) out += static_cast<char>(cp);
        else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) { out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
        else { out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    }
    // Protocol 0 texts: Latin-1 bytes with \uXXXX and \UXXXXXXXX escapes.
    static std::string raw_unicode(const std::string& l) {
        std::string out;
        for (std::size_t i = 0; i < l.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(l[i]);
            if (c == '\\' && i + 1 < l.size() && (l[i + 1] == 'u' || l[i + 1] == 'U')) {
                std::size_t len = l[i + 1] == 'u' ? 4 : 8;
                // The digits start two places after the backslash and must all lie within the
                // line, or the loop below would read past it.
                if (i + 2 + len > l.size()) fail("bad escape");
                std::uint32_t cp = 0;
                for (std::size_t h = i + 2; h < i + 2 + len; ++h) {
                    const char c = l[h];
                    int d = c >= '0' && c <= '9'   ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
                    if (d < 0) fail("bad escape");
                    cp = (cp << 4) | static_cast<std::uint32_t>(d);
                }
                if (cp > 0x10FFFF) fail("bad escape");
                put_utf8(out, cp);
                i += 1 + len;
            } else {
                // A Latin-1 byte has the same number as its code point, so it can be encoded
                // directly.
                put_utf8(out, c);
            }
        }
        return out;
    }

    // The lowest stack slot the current group may use. top() and the short tuples stop here, so an
    // opcode cannot take entries pushed before the open mark.
    std::size_t base() const { return marks_.empty() ? 0 : marks_.back(); }
    void push(int id) { stack_.push_back(id); }
    void push_scalar(Value v) {
        // Adding a node may move the whole arena, so a reference to a node or its items must not
        // be held across this call.
        nodes_.push_back(Node{std::move(v), 0, {}, {}});
        push(static_cast<int>(nodes_.size() - 1));
    }
    int push_container(int kind) {
        nodes_.push_back(Node{Value(), kind, {}, {}});
        int id = static_cast<int>(nodes_.size() - 1);
        push(id);
        return id;
    }
    int top() const {
        if (stack_.size() <= base()) fail("stack underflow");
        return stack_.back();
    }
    int pop() {
        int v = top();
        stack_.pop_back();
        return v;
    }
    // Closes the innermost group and gives its entries in the order they were pushed. With 5
    // entries and a mark at 3, slots 3 and 4 are returned and the stack shrinks to 3.
    std::vector<int> pop_mark() {
        if (marks_.empty()) fail("no mark");
        std::size_t m = marks_.back();
        marks_.pop_back();
        std::vector<int> items(stack_.begin() + static_cast<std::ptrdiff_t>(m), stack_.end());
        stack_.resize(m);
        return items;
    }
    std::vector<int>& list_at(int id) {
        if (nodes_[id].kind != 1) fail("append to something that is not a list");
        return nodes_[id].items;
    }
    // Takes keys and values in turn; callers make sure the count is even, as kv[i + 1] is read
    // without a check.
    void set_items(int id, const std::vector<int>& kv) {
        if (nodes_[id].kind != 2) fail("set item on something that is not a dict");
        Node& dict = nodes_[id];
        for (std::size_t i = 0; i < kv.size(); i += 2) {
            // Lists and dicts are refused as keys, and so are tuples, since they are held as
            // lists.
            if (nodes_[kv[i]].kind != 0) fail("a dict key must be a plain value");
            // A repeated key replaces the earlier value and keeps its place,
            // as in Python.
            if (auto key = hash_key(nodes_[kv[i]].scalar)) {
                // The position stored is that of the key, with its value one further. In {a: 1, b:
                // 2} the key b sits at 2, so a second b overwrites items[3]. A NaN key has no text
                // and is appended each time.
                auto [it, fresh] = dict.keys.try_emplace(std::move(*key), dict.items.size());
                if (!fresh) {
                    dict.items[it->second + 1] = kv[i + 1];
                    continue;
                }
            }
            dict.items.push_back(kv[i]);
            dict.items.push_back(kv[i + 1]);
        }
    }
    int memo_get(std::uint64_t key) {
        auto it = memo_.find(key);
        if (it == memo_.end()) fail("memo reference to nothing");
        return it->second;
    }

    // Builds node `id` once; every later reference shares what was built
    // (a copy of a Value shares its lists and dicts), so the work is one
    // step per node and per item, however often the memo repeats a node.
    Value build(int id, int depth) {
        // The reference stays good through the recursion because no node is added after STOP.
        const Node& n = nodes_[id];
        if (n.kind == 0) return n.scalar;
        if (state_[id] == 2) return built_[id];
        // State 1 means the node is still being built further up the call chain, so meeting it
        // again is a cycle, which would recurse without end.
        if (state_[id] == 1) fail("an object that contains itself");
        // Bounds the recursion of build() itself. The outermost container has depth 0, so a
        // container at depth 200 is accepted and one at 201 refused.
        if (depth > 200) fail("nested too deeply");
        state_[id] = 1;
        Value out;
        if (n.kind == 1) {
            List l;
            l.reserve(n.items.size());
            for (int c : n.items) l.push_back(build(c, depth + 1));
            out = Value(std::move(l));
        } else {
            Dict d;
            d.reserve(n.items.size() / 2);
            for (std::size_t i = 0; i < n.items.size(); i += 2) {
                Value k = build(n.items[i], depth + 1);
                d.emplace_back(std::move(k), build(n.items[i + 1], depth + 1));
            }
            out = Value(std::move(d));
        }
        state_[id] = 2;
        // Stored before returning so that later references get this same list or dict and not an
        // equal second one.
        built_[id] = out;
        return out;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::size_t n_ = 0;
    std::vector<Node> nodes_;
    std::vector<int> stack_;
    // Stack depths of the open groups, innermost last. The stack does not shrink below the last
    // one while its group is open.
    std::vector<std::size_t> marks_;
    std::unordered_map<std::uint64_t, int> memo_;
    std::vector<Value> built_;         // at STOP: each container node once built
    std::vector<std::uint8_t> state_;  // 0 not yet, 1 being built, 2 built
};

// Appends the encoded form of a value to out. visit passes each alternative with its own type, so
// the matching write() overload is chosen and a bool is not taken for an integer.
class Writer {
public:
    std::vector<std::uint8_t> out;

    void value(const Value& v) {
        std::visit([this](const auto& x) { write(x); }, v.v);
    }

private:
    void op(std::uint8_t o) { out.push_back(o); }
    void le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }

    void write(const None&) { op(NONE); }
    void write(bool b) { op(b ? NEWTRUE : NEWFALSE); }
    void write(std::int64_t i) {
        // Takes the first form that fits: 200 is written as K C8, 300 as M 2C 01, -1 as J FF FF FF
        // FF. Beyond 32 bits a length and the needed bytes follow LONG1.
        if (i >= 0 && i < 0x100) { op(BININT1); le(static_cast<std::uint64_t>(i), 1); }
        else if (i >= 0 && i < 0x10000) { op(BININT2); le(static_cast<std::uint64_t>(i), 2); }
        else if (i >= INT32_MIN && i <= INT32_MAX) { op(BININT); le(static_cast<std::uint32_t>(static_cast<std::int32_t>(i)), 4); }
        else {
            // Minimal two's-complement little-endian bytes.
            std::vector<std::uint8_t> b;
            std::uint64_t u = static_cast<std::uint64_t>(i);
            for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
            // A top byte is dropped only if the byte below carries the same sign. 2147483648 keeps
            // 00 00 00 80 00: without the last 00 it would read back as negative.
            while (b.size() > 1 && ((b.back() == 0x00 && !(b[b.size() - 2] & 0x80)) ||
                                    (b.back() == 0xFF && (b[b.size() - 2] & 0x80))))
                b.pop_back();
            op(LONG1);
            op(static_cast<std::uint8_t>(b.size()));
            raw(b.data(), b.size());
        }
    }
    void write(const BigInt& b) {
        // The bytes are written exactly as held, with no trimming; only the width of the length
        // field depends on their number.
        if (b.bytes.size() < 256) { op(LONG1); op(static_cast<std::uint8_t>(b.bytes.size())); }
        else { op(LONG4); le(b.bytes.size(), 4); }
        raw(b.bytes.data(), b.bytes.size());
    }
    void write(double d) {
        std::uint64_t bits;
        // Works on the bit pattern, so a NaN and the sign of a zero come back unchanged. The high
        // byte goes first, as the reader expects.
        std::memcpy(&bits, &d, 8);
        op(BINFLOAT);
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void write(const std::string& s) {
        // The length counts bytes, not characters, and the shortest length field that holds it is
        // used.
        if (s.size() < 256) { op(SHORT_BINUNICODE); le(s.size(), 1); }
        else if (s.size() <= 0xFFFFFFFFull) { op(BINUNICODE); le(s.size(), 4); }
        else { op(BINUNICODE8); le(s.size(), 8); }
        raw(s.data(), s.size());
    }
    void write(const Bytes& b) {
        if (b.data.size() < 256) { op(SHORT_BINBYTES); le(b.data.size(), 1); }
        else if (b.data.size() <= 0xFFFFFFFFull) { op(BINBYTES); le(b.data.size(), 4); }
        else { op(BINBYTES8); le(b.data.size(), 8); }
        raw(b.data.data(), b.data.size());
    }
    // A container already written is referred to through the memo, as
    // Python does, so a value that shares nodes is written once each.
    bool written_before(const void* node) {
        // The number given to a new container is the count before it, which matches what MEMOIZE
        // assigns on reading. This holds only while each new container is followed by exactly one
        // MEMOIZE and nothing else is memoised.
        auto [it, fresh] = memo_.try_emplace(node, static_cast<std::uint32_t>(memo_.size()));
        if (fresh) return false;
        if (it->second < 256) {
            op(BINGET);
            le(it->second, 1);
        } else {
            op(LONG_BINGET);
            le(it->second, 4);
        }
        return true;
    }
    void write(const Value::ListPtr& p) {
        if (written_before(p.get())) return;
        op(EMPTY_LIST);
        // Memoised while still empty, before its elements: an inner container must get a later
        // number here, as it did in written_before().
        op(MEMOIZE);
        const List& l = *p;
        // Elements go out in groups of at most 1000, so 2500 make three groups of 1000, 1000 and
        // 500. An empty list writes no group at all.
        for (std::size_t i = 0; i < l.size(); i += 1000) {
            op(MARK);
            for (std::size_t j = i; j < l.size() && j < i + 1000; ++j) value(l[j]);
            op(APPENDS);
        }
    }
    void write(const Value::DictPtr& p) {
        if (written_before(p.get())) return;
        op(EMPTY_DICT);
        op(MEMOIZE);
        const Dict& d = *p;
        // The limit counts pairs, so a full group holds 2000 values, and a key is not parted from
        // its value.
        for (std::size_t i = 0; i < d.size(); i += 1000) {
            op(MARK);
            for (std::size_t j = i; j < d.size() && j < i + 1000; ++j) {
                value(d[j].first);
                value(d[j].second);
            }
            op(SETITEMS);
        }
    }

    // Keyed by the address of the list or dict, so the value being written must stay alive and
    // unchanged until dumps returns.
    std::unordered_map<const void*, std::uint32_t> memo_;
};

}  // namespace

// The reader points into data, which outlives the run; the texts and bytes of the result are
// copies.
Value loads(const std::vector<std::uint8_t>& data) {
    return Reader(data.data(), data.size()).run();
}

Value loads(const std::string& data) {
    return Reader(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()).run();
}

std::vector<std::uint8_t> dumps(const Value& value) {
    // The body is made first because the frame length in front of it must be known, and that
    // length includes STOP. A lone None has the body 4E 2E, so the result is 80 04 95, then 02 and
    // seven zero bytes, then 4E 2E: 13 bytes.
    Writer body;
    body.value(value);
    body.out.push_back(STOP);
    std::vector<std::uint8_t> out = {PROTO, 4, FRAME};
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(body.out.size() >> (8 * i)));
    out.insert(out.end(), body.out.begin(), body.out.end());
    return out;
}

}  // namespace pickle
