/*
 * Turns a folder of JSON recordings into one flat list of HTML bodies. A recording holds
 * interactions whose response body is JSON text inside a string, so it is parsed a second time
 * before the fields are gathered from any depth. Entries of another shape are skipped silently, so
 * a short list is the only sign of them.
 */
#include "tests/text/model/cassettes.h"

#include "tests/support/cassettes_dir.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quelmo_test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A matching field counts only when it is a string, so a null is passed over. `where` joins file
// and key, as in "a.json body_html", and repeats when a file has several such fields.
void collect(const json& j, const std::string& file, std::vector<cassette_body>& out) {
    if (j.is_object()) {
        for (const auto& [k, v] : j.items()) {
            if ((k == "selftext_html" || k == "body_html" || k == "description_html") && v.is_string())
                out.push_back({v.get<std::string>(), file + " " + k});
            else if (v.is_structured())
                collect(v, file, out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) collect(v, file, out);
    }
}

}  // namespace

std::optional<std::string> cassette_dir() {
    const std::string dir = test_support::cassettes_dir().string();
    std::error_code ec;
    // The error_code form makes an unreadable path count as absent instead of throwing.
    if (dir.empty() || !fs::is_directory(dir, ec)) return std::nullopt;
    return dir;
}

const std::optional<std::vector<cassette_body>>& cassette_bodies() {
    // Built on the first call and kept for the whole process, nullopt included: later changes to
    // the folder or the environment are not seen.
    static const std::optional<std::vector<cassette_body>> bodies = []() -> std::optional<std::vector<cassette_body>> {
        auto dir = cassette_dir();
        if (!dir) return std::nullopt;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(*dir))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // Directory order is unspecified; sorting gives the same sequence each run, which matters
        // to a caller that stops partway.
        std::sort(files.begin(), files.end());
        std::vector<cassette_body> out;
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            // With exceptions off, malformed JSON yields a discarded value, which fails the
            // is_object() test below.
            json cassette = json::parse(ss.str(), nullptr, false);
            if (!cassette.is_object() || !cassette.contains("interactions")) continue;
            for (const auto& interaction : cassette["interactions"]) {
                const json* s = nullptr;
                try {
                    // at() throws on a missing key or a wrong type, which skips the interaction.
                    // The pointer refers into `cassette`, so that must outlive its use.
                    s = &interaction.at("response").at("body").at("string");
                } catch (const json::exception&) {
                    continue;
                }
                if (!s->is_string()) continue;
                const auto& text = s->get_ref<const std::string&>();
                // A cheap text search that spares the second parse; the three wanted keys all end
                // in _html before their closing quote.
                if (text.find("_html\"") == std::string::npos) continue;
                json body = json::parse(text, nullptr, false);
                if (body.is_discarded()) continue;
                collect(body, path.filename().string(), out);
            }
        }
        return out;
    }();
    return bodies;
}

}  // namespace quelmo_test
