// The HTML bodies of the recorded Reddit traffic: every "selftext_html",
// "body_html" and "description_html" of every recorded answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelmo_test {

struct cassette_body {
    std::string html;
    std::string where;  // file and field, for messages
};

// The folder of the recorded traffic: QUELMO_CASSETTES when set, else the
// folder the build names; nullopt when it is not there.
std::optional<std::string> cassette_dir();

// All bodies, read once; nullopt when the recorded traffic is not there.
const std::optional<std::vector<cassette_body>>& cassette_bodies();

}  // namespace quelmo_test
