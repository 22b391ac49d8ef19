// A fresh folder of a test's own under the system's temporary folder. It is
// made with mkdtemp, so a folder an earlier run left behind (a test that
// crashed or was stopped, a process id handed out again) is never reused.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace test_support {

inline std::filesystem::path make_temp_dir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    return pattern;
}

}  // namespace test_support
