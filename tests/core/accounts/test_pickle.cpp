// The account codec is checked against Python's own pickle, both ways.
#include "core/pickle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using pickle::Value;

namespace {

// Owns a directory for one test. The destructor also runs when a failed ASSERT returns early from
// the test. A copy would remove the directory at the end of its own scope, so pass this by
// reference.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/quelmo-pickle-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Saves the text as script.py in the directory and runs it. The scripts find their data files by
// replacing "script.py" in sys.argv[0], so that file name is part of the arrangement. Returns 0
// when the script succeeds.
int run_python(const std::string& script, const TempDir& dir) {
    fs::path py = dir.path / "script.py";
    std::ofstream(py) << script;
    std::string cmd = "python3 '" + py.string() + "'";
    return std::system(cmd.c_str());
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which
// pickle::loads refuses as damaged input, so a missing file does not pass unnoticed.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& data) {
    std::ofstream f(p, std::ios::binary);
    // The stream wants char pointers and a signed count; the bytes themselves go out unchanged.
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The record an earlier version writes: 32 items, with the same list
// object in two places so the pickle holds a memo reference.
const char* kPythonRecord = R"PY(
import pickle, zlib, sys
shared = ["AskReddit", "news"]
record = [zlib.compress("tok-123".encode()), [], True, "default",
  ["My Profile.", "Inbox.", "Logout."], "en", ["colour", "naïve"], True,
  "%flair %title by %author", True, ["top", "week"], False, False, 50,
  "%author - %comment", True, 0.75, True, False, False, shared, "confidence",
  True, 1, False, True, [["abc", "Ünïcödé title 🎉"], ["def", "Second"]], 2,
  {"AskReddit": {"pf": "%title", "cf": "%comment", "cs": "new", "ass": False,
                 "sp": ["hot", None], "limit": 25}},
  False, True, shared]
with open(sys.argv[0].replace("script.py", "record.pkl"), "wb") as f:
    pickle.dump(record, f, protocol=4)
)PY";

}  // namespace

// Checks one value of each kind at its position in the record: bytes, lists, text, whole numbers,
// a float, none and a nested dict.
TEST(Pickle, ReadsAFullRecordThatPythonWrote) {
    TempDir dir;
    ASSERT_EQ(run_python(kPythonRecord, dir), 0);
    Value rec = pickle::loads(read_file(dir.path / "record.pkl"));
    ASSERT_TRUE(rec.is_list());
    const auto& l = rec.as_list();
    ASSERT_EQ(l.size(), 32u);
    ASSERT_TRUE(l[0].is_bytes());
    // These two bytes begin the output of zlib.compress at its default level. The codec hands the
    // compressed bytes over as they are; unpacking them is not its task.
    EXPECT_EQ(l[0].as_bytes().data[0], 0x78);
    EXPECT_EQ(l[0].as_bytes().data[1], 0x9C);
    EXPECT_TRUE(l[1].is_list() && l[1].as_list().empty());
    EXPECT_EQ(l[3].as_str(), "default");
    EXPECT_EQ(l[6].as_list()[1].as_str(), "na\xC3\xAFve");
    EXPECT_EQ(l[10], Value(pickle::List{"top", "week"}));
    EXPECT_EQ(l[13].as_int(), 50);
    EXPECT_DOUBLE_EQ(l[16].as_float(), 0.75);
    // The literal is split after \xAF and \xB6 because a hex escape takes in every hex digit that
    // follows, and the next letters, c and d, are hex digits.
    EXPECT_EQ(l[26].as_list()[0].as_list()[1].as_str(), "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 title \xF0\x9F\x8E\x89");
    const Value* ask = l[28].find("AskReddit");
    ASSERT_NE(ask, nullptr);
    // Python's None is read as a default-constructed Value.
    EXPECT_EQ(ask->find("sp")->as_list()[1], Value());
    EXPECT_EQ(ask->find("limit")->as_int(), 25);
    EXPECT_FALSE(ask->find("ass")->as_bool());
    // The memo reference comes back as an equal list.
    EXPECT_EQ(l[31], l[20]);
    // Two empty lists would be equal too, so the size shows that the content arrived.
    EXPECT_EQ(l[31].as_list().size(), 2u);
}

// The reverse direction: the values sit at the edges of the encodings, and Python compares the
// loaded list with its own literals.
TEST(Pickle, PythonReadsWhatWeWrite) {
    TempDir dir;
    pickle::List record;
    record.push_back(pickle::Bytes{{0x01, 0x02, 0xFF}});
    record.push_back(pickle::List{});
    record.push_back(true);
    record.push_back("caf\xC3\xA9 \xF0\x9F\x8E\x89");
    record.push_back(std::int64_t{-1});
    // 255 is the largest number that fits one unsigned byte, 256 needs two and 65536 needs more
    // than two, so neighbouring sizes of the integer opcodes are used.
    record.push_back(std::int64_t{255});
    record.push_back(std::int64_t{256});
    record.push_back(std::int64_t{65536});
    // The lowest 32-bit signed value, the last that a four-byte integer can hold on the negative
    // side.
    record.push_back(std::int64_t{-2147483648LL});
    // This is 2^53 + 1, which a double cannot hold; it would come back as 9007199254740992 if it
    // passed through a float anywhere.
    record.push_back(std::int64_t{9007199254740993LL});
    record.push_back(std::int64_t{INT64_MIN});
    record.push_back(0.1);
    record.push_back(Value());
    record.push_back(pickle::Dict{{"pf", "%title"}, {"sp", pickle::List{"hot", Value()}}});
    // Longer than 255 bytes, so its length does not fit the one-byte length of a short string.
    record.push_back(std::string(300, 'x'));
    record.push_back(pickle::List{pickle::List{"a", "b"}, pickle::List{}});
    write_file(dir.path / "ours.pkl", pickle::dumps(Value(record)));
    const char* check = R"PY(
import pickle, sys
p = sys.argv[0].replace("script.py", "ours.pkl")
v = pickle.load(open(p, "rb"))
expected = [b"\x01\x02\xff", [], True, "café 🎉", -1, 255, 256, 65536, -2147483648,
  9007199254740993, -9223372036854775808, 0.1, None, {"pf": "%title", "sp": ["hot", None]},
  "x" * 300, [["a", "b"], []]]
sys.exit(0 if v == expected else 1)
)PY";
    EXPECT_EQ(run_python(check, dir), 0);
}

// Numbers on both sides of the 64-bit limit. Python writes them, the codec reads and rewrites
// them, and Python compares the result with the same expressions.
TEST(Pickle, BigWholeNumbersBothWays) {
    TempDir dir;
    const char* make = R"PY(
import pickle, sys
p = sys.argv[0].replace("script.py", "big.pkl")
pickle.dump([2**100, -(2**70) + 3, 2**63 - 1, -(2**63), 2**64], open(p, "wb"), protocol=4)
)PY";
    ASSERT_EQ(run_python(make, dir), 0);
    Value v = pickle::loads(read_file(dir.path / "big.pkl"));
    ASSERT_EQ(v.as_list().size(), 5u);
    // 2^63 - 1 and -(2^63) are the two ends of the 64-bit range and must still come out as plain
    // integers.
    EXPECT_EQ(v.as_list()[2].as_int(), INT64_MAX);
    EXPECT_EQ(v.as_list()[3].as_int(), INT64_MIN);
    // 2^100 does not fit 64 bits, so it is held as a BigInt instead of being cut or refused.
    EXPECT_TRUE(std::holds_alternative<pickle::BigInt>(v.as_list()[0].v));
    // Written back, Python sees the same numbers.
    write_file(dir.path / "back.pkl", pickle::dumps(v));
    const char* check = R"PY(
import pickle, sys
p = sys.argv[0].replace("script.py", "back.pkl")
sys.exit(0 if pickle.load(open(p, "rb")) == [2**100, -(2**70) + 3, 2**63 - 1, -(2**63), 2**64] else 1)
)PY";
    EXPECT_EQ(run_python(check, dir), 0);
}

// The same 20-item record in three protocols must give the same values. Protocol 0 spells numbers
// and text as lines, while 2 and 4 use binary opcodes, so different parts of the reader are used.
TEST(Pickle, ShortRecordsAndOlderProtocols) {
    TempDir dir;
    const char* make = R"PY(
import pickle, sys
base = sys.argv[0].replace("script.py", "")
# Older protocols spell byte strings as calls, which we refuse, so item 0 is a text here.
rec = ["t", [], False, "p", [], "de", [], True, "f", True, "hot", False, True, 30, "c", True, 1.0, True, True, False]
for proto in (0, 2, 4):
    pickle.dump(rec, open(base + "short%d.pkl" % proto, "wb"), protocol=proto)
pickle.dump((1, (2, 3), ()), open(base + "tuple.pkl", "wb"), protocol=4)
)PY";
    ASSERT_EQ(run_python(make, dir), 0);
    for (int proto : {0, 2, 4}) {
        SCOPED_TRACE(proto);
        Value v = pickle::loads(read_file(dir.path / ("short" + std::to_string(proto) + ".pkl")));
        ASSERT_EQ(v.as_list().size(), 20u);
        EXPECT_EQ(v.as_list()[10].as_str(), "hot");
        EXPECT_EQ(v.as_list()[13].as_int(), 30);
        // Protocol 0 writes False as I00, with the same opcode as a whole number, so the reader
        // has to tell the two apart.
        EXPECT_EQ(v.as_list()[2], Value(false));
        EXPECT_DOUBLE_EQ(v.as_list()[16].as_float(), 1.0);
    }
    Value t = pickle::loads(read_file(dir.path / "tuple.pkl"));
    // There is no separate tuple kind here: (1, (2, 3), ()) comes back as nested lists, and the
    // empty tuple as an empty list.
    EXPECT_EQ(t, Value(pickle::List{1, pickle::List{2, 3}, pickle::List{}}));
}

// An object with __reduce__ is pickled as a function and its arguments, and Python's loader would
// call that function. Here the call would create the marker file, so the marker's absence shows
// that no call took place.
TEST(Pickle, RefusesAnythingThatWouldRunCode) {
    TempDir dir;
    fs::path marker = dir.path / "ran";
    // The raw string is closed and reopened around the marker path, because nothing is substituted
    // inside a raw string.
    std::string make = R"PY(
import pickle, sys, os
base = sys.argv[0].replace("script.py", "")
class Evil:
    def __reduce__(self):
        return (os.system, ("touch )PY" + marker.string() + R"PY(",))
pickle.dump([b"x", Evil()], open(base + "evil.pkl", "wb"), protocol=4)
pickle.dump([b"x", Evil()], open(base + "evil0.pkl", "wb"), protocol=0)
pickle.dump({1, 2}, open(base + "set.pkl", "wb"), protocol=4)
)PY";
    // Writing the pickles does not run the command; pickle stores the call, and only a loader
    // would carry it out.
    ASSERT_EQ(run_python(make, dir), 0);
    // The call is tried in its protocol 4 and protocol 0 spellings. The set is harmless data, but
    // it too needs an opcode the codec refuses.
    for (const char* name : {"evil.pkl", "evil0.pkl", "set.pkl"}) {
        SCOPED_TRACE(name);
        try {
            pickle::loads(read_file(dir.path / name));
            ADD_FAILURE() << "a hostile pickle was accepted";
        } catch (const pickle::Error& e) {
            // The wording is checked because a pickle::Error for some other reason, such as a
            // misread length, would not show that the opcode itself was turned down.
            EXPECT_NE(std::string(e.what()).find("refused opcode"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(marker));
}

TEST(Pickle, DamagedDataIsAnErrorNotACrash) {
    // Text, a number above 65535, a dict and a float, so that the cuts below fall inside opcodes
    // of several kinds.
    std::vector<std::uint8_t> good = pickle::dumps(Value(pickle::List{"abc", std::int64_t{70000}, pickle::Dict{{"k", 1.5}}}));
    // Every truncation fails cleanly.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // n runs from 0, the empty input, to one byte short of the whole, so the closing stop
        // opcode is missing from each prefix.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(pickle::loads(cut), pickle::Error) << n;
    }
    // A length far past the end, a memo reference to nothing, a self-containing list.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0x80, 4, 'X', 0xFF, 0xFF, 0xFF, 0x7F, 'a', '.'},
        {0x80, 4, 'h', 7, '.'},
        {0x80, 4, ']', 0x94, 'h', 0, 'a', '.'},
        {'.'},
    };
    // The first input claims 0x7FFFFFFF bytes of text and holds two more bytes. The second asks
    // for memo entry 7 when none was stored. The third stores a list as entry 0 and appends it to
    // itself. The last stops with nothing on the stack.
    for (const auto& b : bad) EXPECT_THROW(pickle::loads(b), pickle::Error);
    // The uncut bytes still load, so the failures above came from the cuts.
    EXPECT_EQ(pickle::loads(good), Value(pickle::List{"abc", std::int64_t{70000}, pickle::Dict{{"k", 1.5}}}));
}

namespace {

// A protocol-4 pickle of `levels` nested lists, each holding the one below
// it twice through the memo: [[[...], [...]], [[...], [...]]]. A few
// hundred bytes that stand for 2^levels leaves when references are copied.
std::vector<std::uint8_t> doubling_lists(int levels) {
    // 0x80 4 names the protocol, ']' pushes an empty list, 0x94 stores it in the memo and '0' pops
    // it, which leaves the stack empty for the first level.
    std::vector<std::uint8_t> p = {0x80, 4, ']', 0x94, '0'};  // memo 0: [], popped
    for (int i = 1; i <= levels; ++i) {
        // The 'h' opcode takes a one-byte memo index, so levels may not go above 255.
        const auto below = static_cast<std::uint8_t>(i - 1);
        // Nine bytes a level: a new list, its memo entry, a mark, the list below fetched twice,
        // both appended, and a pop. 0x94 gives out the next free index without naming it, so list
        // i gets entry i only because each level stores exactly once and in this order.
        for (std::uint8_t b : {std::uint8_t(']'), std::uint8_t(0x94), std::uint8_t('('), std::uint8_t('h'), below,
                               std::uint8_t('h'), below, std::uint8_t('e'), std::uint8_t('0')})
            p.push_back(b);
    }
    // Fetches the outermost list again, since its own level popped it, and stops with it as the
    // result.
    for (std::uint8_t b : {std::uint8_t('h'), static_cast<std::uint8_t>(levels), std::uint8_t('.')}) p.push_back(b);
    return p;
}

}  // namespace

// Shared references are built once and stay shared, both when read and
// when written back, so a small hostile file stays small in memory.
TEST(Pickle, SharedListsAreBuiltOnceAndWrittenOnce) {
    const int levels = 64;
    const auto data = doubling_lists(levels);
    // With 64 levels the input is 5 + 64 * 9 + 3 = 584 bytes.
    ASSERT_LT(data.size(), 700u);
    const Value v = pickle::loads(data);
    const Value* at = &v;
    // Goes down through the first child only. Following both would mean 2^64 paths, though there
    // are just 65 lists.
    for (int i = 0; i < levels; ++i) {
        ASSERT_TRUE(at->is_list());
        const auto& l = at->as_list();
        ASSERT_EQ(l.size(), 2u);
        // Compares addresses, not contents: two equal copies would pass a comparison by value but
        // would double the memory at each level.
        EXPECT_EQ(&l[0].as_list(), &l[1].as_list()) << "level " << i << " holds its child once";
        at = &l[0];
    }
    EXPECT_TRUE(at->is_list() && at->as_list().empty());

    // Written back, each list is written once and Python reads the same shape.
    const auto out = pickle::dumps(v);
    // Stays small only if the writer uses memo references for lists it has already written.
    EXPECT_LT(out.size(), 2000u);
    // There are 2^64 paths through each side, so this comparison can finish only if equality does
    // not walk them all.
    EXPECT_EQ(pickle::loads(out), v);
    TempDir dir;
    write_file(dir.path / "shared.pkl", out);
    // The "is" test asks Python for one object in both places, which equality alone would not
    // show.
    const char* check = R"PY(
import pickle, sys
v = pickle.load(open(sys.argv[0].replace("script.py", "shared.pkl"), "rb"))
for _ in range(64):
    assert len(v) == 2 and v[0] is v[1]
    v = v[0]
sys.exit(0 if v == [] else 1)
)PY";
    EXPECT_EQ(run_python(check, dir), 0);
}

// Dicts load in linear time and keep Python's rules for a repeated key:
// the last value wins, in the place of the first.
TEST(Pickle, DictsLoadByHashAndRepeatedKeysKeepTheirPlace) {
    // A Dict is filled here by appending pairs, with no check for repeats; the merging of repeated
    // keys is tested on the reading side.
    pickle::Dict big;
    const int n = 60000;
    for (int i = 0; i < n; ++i) big.emplace_back(Value("key " + std::to_string(i)), Value(i));
    const Value loaded = pickle::loads(pickle::dumps(Value(big)));
    // All 60000 keys differ, so a smaller size would mean that two of them had been merged.
    ASSERT_EQ(loaded.as_dict().size(), static_cast<std::size_t>(n));
    EXPECT_EQ(loaded.find("key 59999")->as_int(), 59999);

    // The bytes are written by hand because Python's own dump of a dict never holds a repeated
    // key.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        Value expected;
    };
    // 'K' is followed by a one-byte number, and 0x8c by a length and that much text. In the first
    // case key 1 gets 'a' and later 'c', so the result is 1: 'c' in front of 2: 'b'. 'G' takes a
    // big-endian double whose leading 0x80 is the sign bit alone, hence -0.0; the two zeros make
    // one entry, with the later value 2.
    const Case cases[] = {
        // {1: 'a', 2: 'b', 1: 'c'} through SETITEMS.
        {"setitems", {0x80, 4, '}', '(', 'K', 1, 0x8c, 1, 'a', 'K', 2, 0x8c, 1, 'b', 'K', 1, 0x8c, 1, 'c', 'u', '.'},
         Value(pickle::Dict{{1, "c"}, {2, "b"}})},
        // The same through the DICT opcode of protocol 0 and 1.
        {"dict", {'(', 'K', 1, 'K', 5, 'K', 2, 'K', 6, 'K', 1, 'K', 7, 'd', '.'},
         Value(pickle::Dict{{1, 7}, {2, 6}})},
        // SETITEM one at a time; -0.0 is the key 0.0.
        {"setitem",
         {0x80, 4, '}', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 'K', 1, 's', 'G', 0x80, 0, 0, 0, 0, 0, 0, 0, 'K', 2, 's', '.'},
         Value(pickle::Dict{{0.0, 2}})},
    };
    for (const auto& c : cases) EXPECT_EQ(pickle::loads(c.data), c.expected) << c.name;
}

// Whatever the bytes, a decode ends with a value or the codec's own error.
TEST(Pickle, EveryMalformedInputIsTheCodecsOwnError) {
    // The number cases have a sound start and a bad rest, such as I12x and F1.5e. A conversion
    // that stops at the first odd character would accept them, and one from the standard library
    // might throw its own exception type.
    const std::vector<std::string> bad = {
        std::string("V\\uZZZZ\n."),   // not hex
        std::string("V\\u12\n."),     // too short
        std::string("V\\U0011FFFF\n."),  // past the last code point
        std::string("I12x\n."),
        std::string("F1.5e\n."),
        std::string("g-\n."),
        std::string("(]K\x01d."),      // a list as a key
    };
    // The order of the handlers is the test: pickle::Error is the wanted end, and any other
    // standard exception lands in the second handler and fails.
    for (const auto& b : bad) {
        try {
            pickle::loads(b);
            ADD_FAILURE() << "accepted: " << b;
        } catch (const pickle::Error&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the codec's error: " << e.what() << " for " << b;
        }
    }
    // Every byte of a real record changed to a few telling values.
    pickle::List record = {pickle::Bytes{{1, 2}}, pickle::List{}, true, "caf\xC3\xA9", std::int64_t{70000},
                           0.5, pickle::Dict{{"sp", pickle::List{"hot", Value()}}}, std::string(300, 'x')};
    std::vector<std::uint8_t> good = pickle::dumps(Value(record));
    for (std::size_t i = 0; i < good.size(); ++i) {
        // 0 and 0xFF push lengths and indexes to their extremes, a newline ends a text line early,
        // '(' adds a stray mark, 'h' and 'V' are opcodes that read an operand, and the last two
        // form the start of a text escape.
        for (std::uint8_t b : {std::uint8_t(0), std::uint8_t(0xFF), std::uint8_t('\n'), std::uint8_t('('),
                               std::uint8_t('h'), std::uint8_t('V'), std::uint8_t('\\'), std::uint8_t('u')}) {
            // Starts from the unchanged bytes each time, so an input differs from the good one in
            // a single place at most.
            auto bytes = good;
            bytes[i] = b;
            try {
                // The result is not looked at. A changed byte may still give a valid value, for
                // instance inside the long text, and that is no failure.
                pickle::loads(bytes);
            } catch (const pickle::Error&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "byte " << i << " = " << int(b) << ": " << e.what();
            }
        }
    }
    // The same for a protocol-0 record, whose numbers and escapes are text.
    const std::string proto0 = "(lp0\nV\\u00e9\\u12ab\np1\naI12\naF0.5\na(dp2\nVk\np3\nI1\nsa.";
    // The unchanged text has to load, or the loop below would only be testing an input that was
    // bad from the start.
    ASSERT_NO_THROW(pickle::loads(proto0));
    const std::vector<std::uint8_t> p0(proto0.begin(), proto0.end());
    for (std::size_t i = 0; i < p0.size(); ++i) {
        // A letter where a digit or a hex digit belongs, a line cut in two, a sign in the wrong
        // place, and the letter that begins an escape.
        for (std::uint8_t b : {std::uint8_t('Z'), std::uint8_t('\n'), std::uint8_t('-'), std::uint8_t('u')}) {
            auto bytes = p0;
            bytes[i] = b;
            try {
                pickle::loads(bytes);
            } catch (const pickle::Error&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "protocol 0 byte " << i << " = " << int(b) << ": " << e.what();
            }
        }
    }
}
