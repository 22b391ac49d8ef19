/*
 * Checks detached signatures over files, the parsing of hex keys and the choice of the publisher
 * key. Signer makes a fresh libsodium key pair and signs a string in memory; the same bytes are
 * written to a temporary file, and platform::verify_file_signature must accept them only with the
 * matching signature and public key. Each negative case changes one part of a combination that is
 * known to verify. The helper hex turns a raw key into the text form that the environment variable
 * takes.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "platform/services.h"
#include "temp_dir.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// A key pair for one test. Two instances have different keys, which lets one play the publisher
// and the other a stranger.
struct Signer {
    Bytes public_key = Bytes(crypto_sign_PUBLICKEYBYTES);
    Bytes secret_key = Bytes(crypto_sign_SECRETKEYBYTES);
    Signer() {
        // A negative result means failure; libsodium returns 1 when it is already set up, so
        // building several signers is fine.
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(public_key.data(), secret_key.data());
    }
    Bytes sign(const std::string& content) const {
        // A detached signature has a fixed length, so the buffer is sized up front and the length
        // output can be null.
        Bytes sig(crypto_sign_BYTES);
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(content.data()),
                             content.size(), secret_key.data());
        return sig;
    }
};

void write_file(const std::string& path, const std::string& content) {
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the caller verifies it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto c : b) {
        // High half first: 0xAF gives "a" from 0xAF >> 4 = 10 and "f" from 0xAF & 15 = 15.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

TEST(Signature, AcceptsOnlyTheSignedFileFromThePublisher) {
    TempDir dir;
    Signer publisher, stranger;
    // 3,145,745 bytes: several megabytes plus an odd remainder, so a reader working in blocks must
    // also handle a short last one.
    std::string content(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + 7);
    const std::string file = dir / "Quelmo For Reddit v1.4.8 setup.exe";
    write_file(file, content);
    const Bytes sig = publisher.sign(content);

    EXPECT_TRUE(platform::verify_file_signature(file, sig, publisher.public_key));
    EXPECT_FALSE(platform::verify_file_signature(file, sig, stranger.public_key));
    // The stranger's signature is valid for this content, but not under the publisher's key.
    EXPECT_FALSE(platform::verify_file_signature(file, stranger.sign(content), publisher.public_key));

    Bytes bad_sig = sig;
    bad_sig[5] ^= 0x40;
    EXPECT_FALSE(platform::verify_file_signature(file, bad_sig, publisher.public_key));

    std::string tampered = content;
    tampered[content.size() / 2] ^= 1;
    // Same length as the original with one bit changed in the middle, so a check of the size or of
    // the ends alone would miss it.
    write_file(file, tampered);
    EXPECT_FALSE(platform::verify_file_signature(file, sig, publisher.public_key));
    write_file(file, content + "x");  // an extra byte at the end
    EXPECT_FALSE(platform::verify_file_signature(file, sig, publisher.public_key));
}

TEST(Signature, FailsOnUnreadableFilesAndMalformedInputs) {
    TempDir dir;
    Signer publisher;
    const std::string file = dir / "setup.exe";
    write_file(file, "installer");
    const Bytes sig = publisher.sign("installer");
    // Proves that the unmodified inputs verify; otherwise the refusals below could pass for the
    // wrong reason.
    ASSERT_TRUE(platform::verify_file_signature(file, sig, publisher.public_key));

    EXPECT_FALSE(platform::verify_file_signature(dir / "missing.exe", sig, publisher.public_key));
    EXPECT_FALSE(platform::verify_file_signature(dir.path(), sig, publisher.public_key));  // a folder
    // One byte short of a full signature; the next case has a key of 31 bytes instead of 32. Wrong
    // lengths must give false and not a read past the end.
    EXPECT_FALSE(platform::verify_file_signature(file, Bytes(sig.begin(), sig.end() - 1), publisher.public_key));
    EXPECT_FALSE(platform::verify_file_signature(file, sig, Bytes(31, 0)));
    EXPECT_FALSE(platform::verify_file_signature(file, Bytes{}, Bytes{}));
    EXPECT_FALSE(platform::verify_file_signature(file, Bytes(64, 0), Bytes(32, 0)));

    // The empty file is a file like any other.
    write_file(file, "");
    EXPECT_TRUE(platform::verify_file_signature(file, publisher.sign(""), publisher.public_key));
}

TEST(Signature, ParsesHexKeys) {
    struct Case {
        std::string text;
        bool ok;
    };
    const std::string k64(64, 'a');
    // Asking for 32 bytes needs 64 digits, so 8 + 56 passes in mixed case. Whitespace around the
    // digits is dropped, but inside it is refused: 30 + 1 + 33 characters is the right length and
    // still fails.
    const std::vector<Case> cases = {
        {"00ff10Aa" + std::string(56, '0'), true},
        {"  " + k64 + "\n", true},
        {k64.substr(1), false},        // odd length
        {k64 + "00", false},           // too long
        {k64.substr(2) + "zz", false}, // not hex
        {"", false},
        {std::string(30, 'a') + " " + std::string(33, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::parse_hex(c.text, 32).has_value(), c.ok) << c.text;
    auto key = platform::parse_hex("00ff10Aa" + std::string(56, '0'), 32);
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[0], 0x00);
    EXPECT_EQ((*key)[1], 0xff);
    EXPECT_EQ((*key)[2], 0x10);
    EXPECT_EQ((*key)[3], 0xaa);
}

TEST(Signature, PublisherKeyFromTheEnvironmentWins) {
    Signer publisher;
    setenv("QUELMO_PUBLISHER_KEY", hex(publisher.public_key).c_str(), 1);
    EXPECT_EQ(platform::publisher_key(), publisher.public_key);
    // An unusable value gives no key at all; it does not fall back to another one.
    setenv("QUELMO_PUBLISHER_KEY", "not a key", 1);
    EXPECT_FALSE(platform::publisher_key().has_value());
}
