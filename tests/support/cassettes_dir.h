// Where the recorded Reddit traffic lies: QUELMO_CASSETTES in the
// environment, else the folder the build names (beside the checkout). Tests
// that read it skip when it is not there.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace test_support {

inline std::filesystem::path cassettes_dir() {
    if (const char* env = std::getenv("QUELMO_CASSETTES"); env && *env) return env;
#ifdef QUELMO_CASSETTES_DIR
    return QUELMO_CASSETTES_DIR;
#else
    return {};
#endif
}

}  // namespace test_support
