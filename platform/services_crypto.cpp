// Data protection of stored secrets and the check of signed downloads,
// both with libsodium.
//
// Protected form: the magic "QLMOPRT1", a 24-byte nonce, then the
// secretbox (XSalsa20-Poly1305) of the plain bytes under the per-user key.
// The key is 32 random bytes in a file only the user can read.
#include "platform/services.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef QUELMO_PUBLISHER_KEY
#define QUELMO_PUBLISHER_KEY ""
#endif

namespace platform {
namespace {

constexpr unsigned char kMagic[8] = {'Q', 'L', 'M', 'O', 'P', 'R', 'T', '1'};
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr char kKeyFileName[] = "protect.key";

bool sodium_ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

struct KeyState {
    std::mutex mutex;
    std::string folder;  // empty: the default folder
    bool loaded = false;
    unsigned char key[kKeySize] = {};
};

KeyState& key_state() {
    static auto* s = new KeyState();
    return *s;
}

std::string folder_locked(const KeyState& st) {
    if (!st.folder.empty()) return st.folder;
    return data_folder() + "/Quelmo for Reddit";
}

// Reads the key file; true with the key when it holds exactly one key.
bool read_key(const std::string& path, unsigned char* key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = false;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(kKeySize)) {
        // A key file that others can read is closed to them again.
        if ((info.st_mode & 077) != 0) fchmod(fd, 0600);
        std::size_t got = 0;
        while (got < kKeySize) {
            ssize_t n = ::read(fd, key + got, kKeySize - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ok = got == kKeySize;
    }
    ::close(fd);
    return ok;
}

// Writes a new key beside the key file and puts it in place: linked when
// no key file exists (so a key another process made meanwhile wins), or
// renamed over a damaged one. True when `key` is the key on disk after.
bool store_new_key(const std::string& folder, const std::string& path, unsigned char* key, bool replace) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);  // best effort; the key file itself is 0600 regardless
    std::string tmp = folder + "/.protect.key.XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    randombytes_buf(key, kKeySize);
    bool ok = true;
    std::size_t put = 0;
    while (ok && put < kKeySize) {
        ssize_t n = ::write(fd, key + put, kKeySize - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else put += static_cast<std::size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) {
        if (replace) {
            ok = ::rename(tmp.c_str(), path.c_str()) == 0;
        } else {
            ok = ::link(tmp.c_str(), path.c_str()) == 0;
            if (!ok && errno == EEXIST) ok = read_key(path, key);
        }
    }
    ::unlink(tmp.c_str());
    return ok;
}

// The key, loaded once; made when `create` and none exists yet.
bool load_key(KeyState& st, bool create) {
    if (st.loaded) return true;
    const std::string folder = folder_locked(st);
    const std::string path = folder + "/" + kKeyFileName;
    if (read_key(path, st.key)) {
        st.loaded = true;
        return true;
    }
    if (!create) return false;
    std::error_code ec;
    const bool exists = std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
    // A damaged key can open nothing; a fresh one lets new secrets be kept.
    if (!store_new_key(folder, path, st.key, exists)) return false;
    st.loaded = true;
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void set_key_folder(const std::string& folder) {
    auto& st = key_state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.folder = folder;
    st.loaded = false;
    sodium_memzero(st.key, sizeof st.key);
}

std::string key_file_path() {
    auto& st = key_state();
    std::lock_guard<std::mutex> lock(st.mutex);
    return folder_locked(st) + "/" + kKeyFileName;
}

bool is_protected_blob(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

std::vector<std::uint8_t> protect(const std::vector<std::uint8_t>& plain) {
    if (!sodium_ready()) throw ProtectError("The protection library could not start.");
    auto& st = key_state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!load_key(st, true)) throw ProtectError("The protection key could not be made or read.");
    std::vector<std::uint8_t> blob(sizeof kMagic + kNonceSize + crypto_secretbox_MACBYTES + plain.size());
    std::memcpy(blob.data(), kMagic, sizeof kMagic);
    unsigned char* nonce = blob.data() + sizeof kMagic;
    randombytes_buf(nonce, kNonceSize);
    const unsigned char none = 0;  // never hand the library a null pointer
    crypto_secretbox_easy(nonce + kNonceSize, plain.empty() ? &none : plain.data(), plain.size(), nonce, st.key);
    return blob;
}

std::vector<std::uint8_t> unprotect(const std::vector<std::uint8_t>& blob) {
    if (!is_protected_blob(blob)) throw ProtectError("The data is not in the protected form.");
    const std::size_t head = sizeof kMagic + kNonceSize;
    if (blob.size() < head + crypto_secretbox_MACBYTES) throw ProtectError("The protected data is damaged.");
    if (!sodium_ready()) throw ProtectError("The protection library could not start.");
    auto& st = key_state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!load_key(st, false)) throw ProtectError("There is no protection key for this user.");
    const unsigned char* nonce = blob.data() + sizeof kMagic;
    const std::size_t size = blob.size() - head - crypto_secretbox_MACBYTES;
    std::vector<std::uint8_t> plain(size + 1);  // never empty, so never a null pointer
    if (crypto_secretbox_open_easy(plain.data(), blob.data() + head, blob.size() - head, nonce, st.key) != 0)
        throw ProtectError("The protected data cannot be opened with this user's key.");
    plain.resize(size);
    return plain;
}

bool verify_file_signature(const std::string& file_path, const std::vector<std::uint8_t>& signature,
                           const std::vector<std::uint8_t>& public_key) {
    if (signature.size() != crypto_sign_BYTES || public_key.size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (!sodium_ready()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_path, ec)) return false;
    std::ifstream in(file_path, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    content.push_back(0);  // never empty, so never a null pointer; not part of the signed bytes
    return crypto_sign_verify_detached(signature.data(), content.data(), content.size() - 1, public_key.data()) == 0;
}

std::optional<std::vector<std::uint8_t>> parse_hex(const std::string& text, std::size_t size) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string_view hex(text.data() + first, last - first + 1);
    if (hex.size() != size * 2) return std::nullopt;
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        const int hi = hex_value(hex[2 * i]);
        const int lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> publisher_key() {
    if (auto v = getenv_value("QUELMO_PUBLISHER_KEY"); v && !v->empty())
        return parse_hex(*v, crypto_sign_PUBLICKEYBYTES);
    return parse_hex(QUELMO_PUBLISHER_KEY, crypto_sign_PUBLICKEYBYTES);
}

}  // namespace platform
