// A temporary folder removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

class TempDir {
public:
    TempDir() {
        path_ = test_support::make_temp_dir("quelmo-services-").string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
