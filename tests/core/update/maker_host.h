// A loopback stand-in for the maker's host: the version file and the
// installer downloads with their signatures, each answer chosen by the test.
// It also makes a temporary home with a downloads folder and a publisher key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace updatetest {

enum class Installer {
    Good,          // the file, its content-length and a good signature
    Chunked,       // the file without a content-length, good signature
    BadSignature,  // a signature of other bytes
    NoSignature,   // 404 for the signature
    Truncated,     // announces the whole size, sends half, hangs up
    NotFound,      // 404 for the installer
    Trickle,       // announces the whole size, sends a byte every 100 ms
};

class MakerHost {
public:
    MakerHost();
    ~MakerHost();

    std::string base_url() const;
    void set_version_file(int status, std::string body);
    void set_installer(Installer mode);
    const std::string& installer_bytes() const { return installer_; }
    // Paths the host was asked for (decoded), with the file parameter of
    // downloads after a '?'.
    std::vector<std::string> requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string installer_;
};

// A temporary home holding "Downloads", with HOME pointing there, the
// publisher key in QUELMO_PUBLISHER_KEY and QUELMO_MAKER_HOST set to `host`.
class TempHome {
public:
    explicit TempHome(const std::string& host);
    ~TempHome();
    std::filesystem::path root;
    std::filesystem::path downloads;

private:
    std::string old_home_;
};

// The signature of bytes with the test publisher's secret key (64 raw bytes).
std::string sign(const std::string& bytes);
std::string publisher_key_hex();

}  // namespace updatetest
