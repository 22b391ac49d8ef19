/*
 * Exercises secret protection through a key file: plain bytes go into platform::protect, the blob
 * comes back through platform::unprotect, and the tests look at the blob, the key file and its
 * permissions in between. The key folder is process-wide state, so the fixture points it at a
 * temporary folder before each test and resets it afterwards. Several tests call set_key_folder
 * again on the same path to stand for a new start of the program. The order protect, change the
 * key or folder, unprotect is what tells a wrong key, a missing key and a damaged key apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/services.h"
#include "temp_dir.h"

using platform::ProtectError;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Returns only the nine permission bits. A failing stat is reported but does not stop the test;
// the zero-initialised struct then yields 0.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class ProtectTest : public ::testing::Test {
protected:
    // Only the path is handed over here. The tests rely on protect to create the folder and the
    // key file on first use.
    void SetUp() override { platform::set_key_folder(dir.path() + "/keys"); }
    // The folder setting outlives the test object, so it is reset before dir is destroyed and its
    // path disappears.
    void TearDown() override { platform::set_key_folder(""); }
    TempDir dir;
};

}  // namespace

TEST_F(ProtectTest, RoundTripsTokensEmptyAndBinaryData) {
    Bytes binary;
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<std::uint8_t>(i));
    // The empty input matters because its blob must still be recognised and open to zero bytes;
    // the binary one holds each byte value from 0 to 255, including the null byte.
    for (const Bytes& plain : {bytes_of("1234567-abcdefGHIJKLmnopQRSTuv"), Bytes{}, binary}) {
        const Bytes blob = platform::protect(plain);
        EXPECT_TRUE(platform::is_protected_blob(blob));
        // Never mistaken for the older zlib form of a token.
        ASSERT_GE(blob.size(), 2u);
        EXPECT_FALSE(blob[0] == 0x78 && blob[1] == 0x9C);
        EXPECT_EQ(platform::unprotect(blob), plain);
    }
}

TEST_F(ProtectTest, SamePlainGivesDifferentBlobsAndNoClearText) {
    const std::string token = "refresh-token-that-must-not-show";
    const Bytes a = platform::protect(bytes_of(token));
    const Bytes b = platform::protect(bytes_of(token));
    EXPECT_NE(a, b);  // a fresh nonce each time
    const std::string as_text(a.begin(), a.end());
    EXPECT_EQ(as_text.find(token), std::string::npos);
}

TEST_F(ProtectTest, KeyFileIsPrivateAndKeptAcrossLoads) {
    const Bytes blob = platform::protect(bytes_of("secret"));
    const std::string key = platform::key_file_path();
    EXPECT_EQ(key, dir.path() + "/keys/protect.key");
    EXPECT_EQ(std::filesystem::file_size(key), 32u);
    EXPECT_EQ(mode_of(key), 0600u);
    // Masks the group and other bits, so 0700 passes while 0750 would leave 050 and fail.
    EXPECT_EQ(mode_of(dir.path() + "/keys") & 077, 0u);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path() + "/keys")) ++entries;
    EXPECT_EQ(entries, 1);
    // A later start (the key read back from the file) opens the blob.
    platform::set_key_folder(dir.path() + "/keys");
    EXPECT_EQ(platform::unprotect(blob), bytes_of("secret"));
}

TEST_F(ProtectTest, AKeyFileOthersCanReadIsClosedToThemOnLoad) {
    const Bytes blob = platform::protect(bytes_of("secret"));
    ASSERT_EQ(chmod(platform::key_file_path().c_str(), 0644), 0);
    // Setting the folder again makes the next unprotect load the file, and that load is what must
    // tighten 0644 back to 0600.
    platform::set_key_folder(dir.path() + "/keys");
    EXPECT_EQ(platform::unprotect(blob), bytes_of("secret"));
    EXPECT_EQ(mode_of(platform::key_file_path()), 0600u);
}

TEST_F(ProtectTest, AnotherUsersKeyCannotOpenTheBlob) {
    const Bytes blob = platform::protect(bytes_of("secret"));
    platform::set_key_folder(dir.path() + "/other-user");
    // This call creates a key in the second folder. Without it, unprotect would fail for lack of a
    // key and the test would not show that a different key is refused.
    platform::protect(bytes_of("makes the other key"));
    EXPECT_THROW(platform::unprotect(blob), ProtectError);
}

TEST_F(ProtectTest, WithoutAnyKeyNothingOpensAndNoKeyIsMade) {
    const Bytes blob = platform::protect(bytes_of("secret"));
    platform::set_key_folder(dir.path() + "/empty");
    EXPECT_THROW(platform::unprotect(blob), ProtectError);
    // Opening must not create a key as a side effect; only protecting may do so.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/empty/protect.key"));
}

TEST_F(ProtectTest, DamagedOrForeignBlobsAreRefused) {
    const Bytes blob = platform::protect(bytes_of("a refresh token"));
    std::vector<std::pair<const char*, Bytes>> cases;
    // Returns a copy with one bit changed, so each case starts from the intact blob.
    auto flipped = [&](std::size_t at) {
        Bytes b = blob;
        b[at] ^= 0x01;
        return b;
    };
    cases.push_back({"magic", flipped(0)});
    cases.push_back({"nonce", flipped(10)});
    // The blob starts with 8 bytes of magic and 24 of nonce, so 8 + 24 + 3 = 35 is the fourth byte
    // of the tag. Offset 10 above is the third byte of the nonce.
    cases.push_back({"tag", flipped(8 + 24 + 3)});
    cases.push_back({"cipher text", flipped(blob.size() - 1)});
    cases.push_back({"truncated", Bytes(blob.begin(), blob.end() - 1)});
    // Keeps the first 32 bytes, which ends the blob exactly where the tag would begin.
    cases.push_back({"header only", Bytes(blob.begin(), blob.begin() + 8 + 24)});
    cases.push_back({"empty", Bytes{}});
    cases.push_back({"zlib token", Bytes{0x78, 0x9C, 0x2B, 0x49, 0x2D, 0x2E, 0x01, 0x00}});
    for (const auto& [name, bytes] : cases) EXPECT_THROW(platform::unprotect(bytes), ProtectError) << name;
    EXPECT_FALSE(platform::is_protected_blob(Bytes{0x78, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ProtectTest, ADamagedKeyFileIsReplacedSoNewSecretsCanBeKept) {
    const Bytes old_blob = platform::protect(bytes_of("old"));
    { std::ofstream(platform::key_file_path(), std::ios::trunc) << "short"; }
    platform::set_key_folder(dir.path() + "/keys");
    // The old blob is lost with its key. The refusal must be a ProtectError, and the next protect
    // must still work by writing a new 32-byte key.
    EXPECT_THROW(platform::unprotect(old_blob), ProtectError);
    const Bytes fresh = platform::protect(bytes_of("new"));
    EXPECT_EQ(platform::unprotect(fresh), bytes_of("new"));
    EXPECT_EQ(std::filesystem::file_size(platform::key_file_path()), 32u);
    EXPECT_EQ(mode_of(platform::key_file_path()), 0600u);
}

TEST_F(ProtectTest, DefaultKeyFolderIsBelowTheDataFolder) {
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    // An empty folder name selects the default location, which is derived from XDG_DATA_HOME set
    // just above.
    platform::set_key_folder("");
    EXPECT_EQ(platform::key_file_path(), dir.path() + "/Quelmo for Reddit/protect.key");
    const Bytes blob = platform::protect(bytes_of("x"));
    EXPECT_EQ(mode_of(platform::key_file_path()), 0600u);
    EXPECT_EQ(platform::unprotect(blob), bytes_of("x"));
}

TEST_F(ProtectTest, ThreadsProtectingAtOnceShareOneKey) {
    // Sized before the threads start, so each thread writes its own element and nothing is
    // reallocated; no lock is needed.
    std::vector<Bytes> blobs(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { blobs[i] = platform::protect(bytes_of("token " + std::to_string(i))); });
    for (auto& t : threads) t.join();
    // Drops back to the key in the file. Had two threads made different keys in the race to create
    // one, some of the eight blobs would not open with it.
    platform::set_key_folder(dir.path() + "/keys");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(platform::unprotect(blobs[i]), bytes_of("token " + std::to_string(i)));
}
