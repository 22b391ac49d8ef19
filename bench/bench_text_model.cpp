// Throughput of the HTML text model on the real bodies of the recorded
// traffic, beside the bare parse of the same HTML by the HTML parser it is
// built on. The model's whole pass (parse, element list, both renderings)
// should stay within three times the bare parse.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <set>
#include <string>
#include <vector>

#include "tests/text/model/cassettes.h"
#include "text/webhandler.h"

namespace {

// The distinct non-empty bodies, in a fixed order.
const std::vector<std::string>& bodies() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        std::set<std::string> seen;
        if (const auto& b = quelmo_test::cassette_bodies())
            for (const auto& body : *b)
                if (!body.html.empty() && seen.insert(body.html).second) out.push_back(body.html);
        return out;
    }();
    return all;
}

std::int64_t total_bytes() {
    std::int64_t n = 0;
    for (const auto& b : bodies()) n += static_cast<std::int64_t>(b.size());
    return n;
}

void BM_GumboBareParse(benchmark::State& state) {
    if (bodies().empty()) {
        state.SkipWithError("recorded traffic not present");
        return;
    }
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.max_errors = 0;
    for (auto _ : state) {
        for (const auto& b : bodies()) {
            GumboOutput* out = gumbo_parse_with_options(&options, b.data(), b.size());
            benchmark::DoNotOptimize(out->root);
            gumbo_destroy_output(&options, out);
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
    state.counters["bodies"] = static_cast<double>(bodies().size());
}
BENCHMARK(BM_GumboBareParse)->Unit(benchmark::kMillisecond);

void BM_TextModelParse(benchmark::State& state) {
    if (bodies().empty()) {
        state.SkipWithError("recorded traffic not present");
        return;
    }
    for (auto _ : state) {
        for (const auto& b : bodies()) {
            webhandler::parser p(b);
            benchmark::DoNotOptimize(p.objects.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_TextModelParse)->Unit(benchmark::kMillisecond);

// What a text view does: the element list and both renderings.
void BM_TextModelWholePass(benchmark::State& state) {
    if (bodies().empty()) {
        state.SkipWithError("recorded traffic not present");
        return;
    }
    for (auto _ : state) {
        for (const auto& b : bodies()) {
            webhandler::parser p(b);
            std::string spoken = p.modified();
            std::string markdown = p.markdown();
            benchmark::DoNotOptimize(spoken.data());
            benchmark::DoNotOptimize(markdown.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_TextModelWholePass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
