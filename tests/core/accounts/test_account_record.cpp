// The account record against files Python writes, and the file's safety.
#include "core/account_record.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/wxg.h"
#include "platform/services.h"

namespace fs = std::filesystem;
using pickle::List;
using pickle::Value;

namespace {

// Gives each test its own temporary directory, a key folder path inside it and a default core::g.
// Tests load into and build from core::g, which is one object for the whole program, so SetUp
// keeps the old value and TearDown puts it back; otherwise one test's settings would reach the
// next. The python helper lets the real pickle module write the input files and judge the output.
class AccountRecord : public ::testing::Test {
protected:
    fs::path dir;
    core::wxg saved;
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable array and not a
        // string literal. It returns a pointer into that array, which is copied into dir while the
        // array is still alive.
        char tmpl[] = "/tmp/quelmo-account-XXXXXX";
        dir = mkdtemp(tmpl);
        // Set before a test calls protect_token, so that its key belongs to this test's directory.
        platform::set_key_folder((dir / "key").string());
        saved = core::g;
        core::g = core::wxg();
    }
    void TearDown() override {
        core::g = saved;
        platform::set_key_folder("");
        fs::remove_all(dir);
    }
    // Prepends the imports and D, the test directory with a trailing slash, so a script can say
    // open(D + "old.dat"). The result is the status of std::system: 0 when the script ran to its
    // end, non-zero when an assert in it failed.
    int python(const std::string& script) {
        fs::path py = dir / "script.py";
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before python3 starts.
        std::ofstream(py) << "import pickle, zlib, sys\nD = " << '"' << dir.string() << "/\"\n" << script;
        return std::system(("python3 '" + py.string() + "'").c_str());
    }
};

// A record of an earlier version: the token in the older zlib form.
const char* kOldRecord = R"PY(
rec = [zlib.compress(b"refresh-abc"), [], False, "classic", ["Inbox.", "Exit."], "de", ["foo"], False,
  "%title", False, ["top", "week"], True, True, 75, "%comment", False, 0.5, False, True, True,
  ["lt1"], "new", True, 0, True, True, [["p1", "T\u00eftle"]], 2,
  {"AskReddit": {"pf": "%title!", "cf": "%author", "cs": "top", "ass": False, "sp": ["hot", None], "limit": 25}},
  True, True, False]
pickle.dump(rec, open(D + "old.dat", "wb"), protocol=4)
)PY";

}  // namespace

// Takes one file through the whole round: Python writes it, load_record fills g, read_token
// changes the form of the token, and build_record writes over the same file, which Python then
// checks.
TEST_F(AccountRecord, OlderRecordLoadsAndIsWrittenBackProtected) {
    // A fatal check, since nothing below means anything without the input file.
    ASSERT_EQ(python(kOldRecord), 0);
    core::load_record(core::read_account_file((dir / "old.dat").string()), core::g);
    auto& g = core::g;
    EXPECT_FALSE(g.mode);
    EXPECT_EQ(g.pack, "classic");
    EXPECT_EQ(g.homelist, (std::vector<std::string>{"Inbox.", "Exit."}));
    EXPECT_EQ(g.sort_preference, core::SortPreference("top", std::string("week")));
    EXPECT_EQ(g.limit, 75);
    EXPECT_DOUBLE_EQ(g.volume, 0.5);
    EXPECT_EQ(g.livethreads, std::vector<std::string>{"lt1"});
    EXPECT_EQ(g.streamorder, 0);
    ASSERT_EQ(g.viewed.size(), 1u);
    EXPECT_EQ(g.viewed[0].second, "T\xC3\xAFtle");
    EXPECT_EQ(g.speaksome, 2);
    ASSERT_EQ(g.redditdict.count("AskReddit"), 1u);
    EXPECT_EQ(g.redditdict["AskReddit"].limit, 25);
    EXPECT_EQ(g.redditdict["AskReddit"].sp, core::SortPreference("hot", std::nullopt));
    EXPECT_FALSE(g.ctrldown);

    // Reading has a side effect the rest relies on: the zlib bytes in g.refresh are replaced by a
    // protected blob. The second read below then decodes that new form and must give the same
    // text.
    EXPECT_EQ(core::read_token(g), "refresh-abc");
    ASSERT_TRUE(g.refresh);
    EXPECT_TRUE(platform::is_protected_blob(*g.refresh));
    EXPECT_EQ(core::read_token(g), "refresh-abc");

    // Has to come after read_token, because build_record takes the token from g, and the script
    // below requires that item 0 is no longer in the zlib form.
    core::write_account_file((dir / "old.dat").string(), core::build_record(g));
    // The bytes 78 9c are the usual start of a zlib stream, so their absence shows the token
    // changed form. The other items must keep their positions and kinds; the sort pair, for
    // example, is still the list ["top", "week"] at item 10.
    const char* check = R"PY(
r = pickle.load(open(D + "old.dat", "rb"))
assert len(r) == 32, len(r)
assert r[0][:2] != b"\x78\x9c"
assert r[1] == [] and r[3] == "classic" and r[10] == ["top", "week"] and r[13] == 75
assert r[26] == [["p1", "T\u00eftle"]] and r[27] == 2 and r[31] is False
assert r[28] == {"AskReddit": {"pf": "%title!", "cf": "%author", "cs": "top", "ass": False, "sp": ["hot", None], "limit": 25}}, r[28]
)PY";
    EXPECT_EQ(python(check), 0);
}

// The loads run one after another on the same g, so a field one load leaves alone still holds its
// earlier value at the next.
TEST_F(AccountRecord, LoadingRuleForShortOddAndEmptyRecords) {
    auto& g = core::g;
    // A bare sort name becomes a pair.
    List r20 = {Value(pickle::Bytes{{1, 2}}), List{}, true, "p", List{}, "fr", List{}, true, "f", true,
                "hot", false, false, std::int64_t{30}, "c", true, 1.0, true, true, false};
    // Set beforehand to show what a short record does. The record above has 20 items, 0 to 19,
    // while the live threads sit at item 20 of a full one, so "kept" must survive.
    g.comment_sort = "old";
    g.livethreads = {"kept"};
    core::load_record(Value(r20), g);
    EXPECT_EQ(g.sort_preference, core::SortPreference("hot", std::nullopt));
    EXPECT_EQ(g.dict, "fr");
    EXPECT_EQ(g.limit, 30);
    // Items past the end leave their fields as they were.
    EXPECT_EQ(g.comment_sort, "old");
    EXPECT_EQ(g.livethreads, std::vector<std::string>{"kept"});

    // An empty record, or one that is not a list, leaves no token behind.
    core::load_record(Value(List{}), g);
    EXPECT_FALSE(g.refresh);
    // Puts a token back first, so that the check after the next load shows that load clearing it,
    // not a field that was empty already.
    g.refresh = std::vector<std::uint8_t>{9};
    core::load_record(Value("nonsense"), g);
    EXPECT_FALSE(g.refresh);

    // Items of the wrong kind give their defaults.
    List odd = {std::int64_t{5}, List{}, "yes", std::int64_t{3}, "not a list", Value(), List{}, true,
                std::int64_t{1}, true, std::int64_t{7}, false, false, "fifty"};
    // The kinds are wrong item by item: a number for the token, text for the mode at item 2, a
    // number for the pack, text for the home list, none for the language, and "fifty" for the
    // limit at item 13, which gives 50.
    core::load_record(Value(odd), g);
    EXPECT_FALSE(g.refresh);
    EXPECT_TRUE(g.mode);
    EXPECT_EQ(g.pack, "default");
    EXPECT_EQ(g.homelist, core::default_homelist());
    EXPECT_EQ(g.dict, "en");
    EXPECT_EQ(g.postformat, "%flair %title by %author");
    EXPECT_EQ(g.sort_preference, core::SortPreference("new", std::nullopt));
    EXPECT_EQ(g.limit, 50);
    // With no token held, read_token throws; a caller never gets an empty string to sign in with.
    EXPECT_THROW(core::read_token(g), core::AccountError);
}

TEST_F(AccountRecord, TokenThatCannotBeReadBackIsAnError) {
    auto& g = core::g;
    // The first two bytes look like a zlib stream, but what follows cannot be unpacked.
    g.refresh = std::vector<std::uint8_t>{0x78, 0x9C, 1, 2, 3};  // damaged older form
    EXPECT_THROW(core::read_token(g), core::AccountError);
    g.refresh = core::protect_token("tok");
    // The blob was made under the first key folder. With another folder in use the same bytes must
    // be refused, not turned into some other text.
    platform::set_key_folder((dir / "other-user").string());  // another user's key
    EXPECT_THROW(core::read_token(g), core::AccountError);
}

// The write goes through a file named path + ".tmp", and a directory of that name stops it before
// the real file is touched.
TEST_F(AccountRecord, FailedWriteLeavesTheOldFileWhole) {
    std::string path = core::account_file_path(dir.string(), "me");
    core::g.pack = "first";
    core::write_account_file(path, core::build_record(core::g));
    // "first" and "second" differ in length, so a replaced record would also show up in the size.
    auto before = fs::file_size(path);
    // The temporary file cannot be made: the write fails part-way.
    fs::create_directory(path + ".tmp");
    core::g.pack = "second";
    EXPECT_THROW(core::write_account_file(path, core::build_record(core::g)), core::AccountError);
    EXPECT_EQ(fs::file_size(path), before);
    core::wxg back;
    // An equal size does not prove equal content, so the old record is read back as well.
    core::load_record(core::read_account_file(path), back);
    EXPECT_EQ(back.pack, "first");
}

TEST_F(AccountRecord, AddingAnAccountKeepsItsOwnSettings) {
    std::string existing = core::account_file_path(dir.string(), "old");
    core::wxg own;
    own.pack = "own pack";
    own.refresh = core::protect_token("old-token");
    core::write_account_file(existing, core::build_record(own));

    // A value that would turn up in the file if store_new_account built the record from the global
    // settings instead of from the file.
    core::g.pack = "left by another account";
    core::store_new_account(existing, core::protect_token("new-token"));
    core::wxg back;
    core::load_record(core::read_account_file(existing), back);
    EXPECT_EQ(back.pack, "own pack");
    EXPECT_EQ(core::read_token(back), "new-token");

    // With no file to start from, the new record holds the defaults, and again not the pack left
    // in core::g.
    std::string fresh = core::account_file_path(dir.string(), "fresh");
    core::store_new_account(fresh, core::protect_token("t"));
    core::wxg back2;
    core::load_record(core::read_account_file(fresh), back2);
    EXPECT_EQ(back2.pack, "default");
}

TEST_F(AccountRecord, AddingAnAccountReplacesAFileThatCannotBeDecoded) {
    // A text escape that is not hex: the decoder's own failure, so adding
    // the account writes a fresh record over it.
    std::string damaged = core::account_file_path(dir.string(), "damaged");
    std::ofstream(damaged, std::ios::binary) << "(lp0\nV\\uZZZZ\np1\na.";
    core::store_new_account(damaged, core::protect_token("new-token"));
    core::wxg back;
    core::load_record(core::read_account_file(damaged), back);
    EXPECT_EQ(core::read_token(back), "new-token");
    EXPECT_EQ(back.pack, "default");
}

TEST(AccountName, SanitisingRemovesTheNineCharacters) {
    // The second case puts one removed character between each two of the letters a to j, so
    // exactly the ten letters remain. Letter case is kept, and an empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Plain_User-1", "Plain_User-1"},
        {"a\\b/c*d?e:f\"g<h>i|j", "abcdefghij"},
        {"MiXeD", "MiXeD"},
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(core::sanitize_account_name(in), out) << in;
    EXPECT_EQ(core::account_file_path("/data", "me"), "/data/me.dat");
}
