// libFuzzer target for the markdown conversion. Besides not crashing, it
// checks that no CR CR LF is ever produced, that the raw form has every LF
// as CR LF, and that the linear-time forms of the paired-marker patterns
// (with (*SKIP)) replace exactly what the plain patterns replace.
#include "text/markdown.h"
#include "text/regex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

struct Pair {
    text::Regex fast;
    text::Regex plain;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);

    std::string raw = text::parse_markdown(in, false);
    check(raw.find("\r\r\n") == std::string::npos);
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '\n') check(i > 0 && raw[i - 1] == '\r');

    std::string spoken = text::parse_markdown(in, true);
    check(spoken.find("\r\r\n") == std::string::npos);

    // The plain patterns are quadratic on hostile input; compare on small
    // inputs only.
    if (size <= 4096) {
        static Pair pairs[] = {
            {text::Regex(R"(\[([^\]]+)(*SKIP)\]\(([^)]+)(*SKIP)\))"), text::Regex(R"(\[([^\]]+)\]\(([^)]+)\))")},
            {text::Regex(R"(\*\*([^*]+)(*SKIP)\*\*)"), text::Regex(R"(\*\*([^*]+)\*\*)")},
            {text::Regex(R"(```([^`]+)(*SKIP)```)"), text::Regex(R"(```([^`]+)```)")},
        };
        for (const auto& p : pairs) check(p.fast.replace(in, "<\\1>") == p.plain.replace(in, "<\\1>"));
    }
    return 0;
}
