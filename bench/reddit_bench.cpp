// The Reddit client against recorded and generated Reddit answers:
// - parsing a real 0.56 MB comment page into a post and its comment forest,
//   and every answer of a whole forest (the page and its 200+ "load more"
//   answers, 2 MB in all), without a network;
// - parsing a real 100-post listing;
// - the same page and listing fetched over loopback HTTP from a fake server;
// - the memory a loaded 10,000-comment forest holds, against its JSON size;
// - simdjson's own DOM parse of the page and the listing: the floor any
//   parser that reads every byte stands on.
// praw_compare.py times the same work with PRAW; README.md has the figures.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reddit/objects.h"
#include "reddit/session.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/fixture.h"
#include "tools/fake-reddit/server.h"

namespace {

std::string cassette_dir() {
    return fake_reddit::Cassette::directory(QUELMO_CASSETTES_DIR);
}

struct Recorded {
    bool ok = false;
    std::string page;                    // the comment page (largest answer)
    std::vector<std::string> forest;     // every comment answer of the cassette
    std::size_t forest_bytes = 0;
    std::string listing;                 // 100 posts
};

const Recorded& recorded() {
    static const Recorded r = [] {
        Recorded out;
        std::string dir = cassette_dir();
        if (dir.empty()) return out;
        auto forest = fake_reddit::Cassette::load(dir + "/TestCommentForest.test_replace__all_large.json");
        for (const auto& x : forest.interactions()) {
            if (x.path == "/api/v1/access_token" || x.status != 200) continue;
            out.forest.push_back(x.response_body);
            out.forest_bytes += x.response_body.size();
        }
        out.page = forest.largest_response()->response_body;
        auto stream = fake_reddit::Cassette::load(dir + "/TestSubredditStreams.test_submissions.json");
        for (const auto& x : stream.interactions())
            if (x.method == "GET" && x.response_body.size() > out.listing.size()) out.listing = x.response_body;
        out.ok = !out.page.empty() && !out.listing.empty();
        return out;
    }();
    return r;
}

std::size_t count_comments(const std::vector<reddit::ThingPtr>& items) {
    std::size_t n = 0;
    for (const auto& t : items)
        if (auto c = reddit::as<reddit::Comment>(t)) n += 1 + count_comments(c->replies);
    return n;
}

// A session that asks the fake server at `base` for everything.
std::shared_ptr<reddit::Session> session_for(const std::string& base, const std::string& refresh = "bench-refresh") {
    reddit::Settings s;
    s.client_id = "bench";
    s.user_agent = "bench_reddit/1";
    s.www_base = base;
    s.oauth_base = base;
    return reddit::Session::create(s, refresh);
}

void token_route(fake_reddit::Fixture& f) {
    f.route("POST", "/api/v1/access_token",
            fake_reddit::json(R"({"access_token": "bench", "token_type": "bearer", "expires_in": 3600, "scope": "*"})"));
}

void BM_ParseCommentPage(benchmark::State& state) {
    const Recorded& r = recorded();
    if (!r.ok) return state.SkipWithError("no cassettes");
    std::size_t comments = 0;
    for (auto _ : state) {
        auto page = reddit::parse_submission_with_comments(r.page);
        comments = count_comments(page.comments);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.page.size()));
    state.counters["comments"] = static_cast<double>(comments);
    state.counters["json_bytes"] = static_cast<double>(r.page.size());
}
BENCHMARK(BM_ParseCommentPage)->Unit(benchmark::kMillisecond);

void BM_ParseWholeForest(benchmark::State& state) {
    const Recorded& r = recorded();
    if (!r.ok) return state.SkipWithError("no cassettes");
    std::size_t comments = 0;
    for (auto _ : state) {
        comments = 0;
        for (const std::string& body : r.forest) {
            if (!body.empty() && body[0] == '[') {
                comments += count_comments(reddit::parse_submission_with_comments(body).comments);
            } else {
                auto things = reddit::parse_things(body);
                for (const auto& t : things) comments += t->kind == reddit::Kind::Comment ? 1 : 0;
                benchmark::DoNotOptimize(things);
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.forest_bytes));
    state.counters["answers"] = static_cast<double>(r.forest.size());
    state.counters["json_bytes"] = static_cast<double>(r.forest_bytes);
}
BENCHMARK(BM_ParseWholeForest)->Unit(benchmark::kMillisecond);

void BM_ParseListing100(benchmark::State& state) {
    const Recorded& r = recorded();
    if (!r.ok) return state.SkipWithError("no cassettes");
    std::size_t n = 0;
    for (auto _ : state) {
        auto page = reddit::parse_page(r.listing);
        n = page.items.size();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.listing.size()));
    state.counters["posts"] = static_cast<double>(n);
    state.counters["json_bytes"] = static_cast<double>(r.listing.size());
}
BENCHMARK(BM_ParseListing100)->Unit(benchmark::kMillisecond);

// simdjson's DOM parse of the same bytes, copied into its padded buffer as
// a parse of an answer must: no objects are built.
void simdjson_floor(benchmark::State& state, const std::string& json) {
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(json).get(doc)) return state.SkipWithError("simdjson refused the answer");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

void BM_SimdjsonDomPage(benchmark::State& state) {
    const Recorded& r = recorded();
    if (!r.ok) return state.SkipWithError("no cassettes");
    simdjson_floor(state, r.page);
}
BENCHMARK(BM_SimdjsonDomPage)->Unit(benchmark::kMillisecond);

void BM_SimdjsonDomListing(benchmark::State& state) {
    const Recorded& r = recorded();
    if (!r.ok) return state.SkipWithError("no cassettes");
    simdjson_floor(state, r.listing);
}
BENCHMARK(BM_SimdjsonDomListing)->Unit(benchmark::kMillisecond);

// The same two answers fetched over loopback HTTP, as the program gets them.
void BM_CommentPageOverLoopback(benchmark::State& state) {
    const Recorded& r = recorded();
    if (!r.ok) return state.SkipWithError("no cassettes");
    fake_reddit::Fixture f;
    token_route(f);
    f.route("GET", "/comments/{id}", fake_reddit::json(r.page));
    auto session = session_for(f.base_url());
    for (auto _ : state) {
        auto page = session->comments("n49rw", "confidence", 2048);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_CommentPageOverLoopback)->Unit(benchmark::kMillisecond);

void BM_ListingOverLoopback(benchmark::State& state) {
    const Recorded& r = recorded();
    if (!r.ok) return state.SkipWithError("no cassettes");
    fake_reddit::Fixture f;
    token_route(f);
    f.route("GET", "/r/all/new", fake_reddit::json(r.listing));
    auto session = session_for(f.base_url());
    for (auto _ : state) {
        auto listing = session->subreddit_listing("all", reddit::Sort{"new", ""}, 100);
        auto items = listing.all();
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ListingOverLoopback)->Unit(benchmark::kMillisecond);

// Memory held by a forest of 10,000 comments, loaded from the fake server
// with every "load more" expanded, against the JSON that carried it.
void BM_ForestMemory10k(benchmark::State& state) {
    fake_reddit::Server server;
    auto session = session_for(server.base_url(), server.refresh_token());
    const std::string id = server.world().big_post_id();
    for (auto _ : state) {
        const std::size_t served_before = server.fixture().bytes_served();
        malloc_trim(0);
        const std::size_t heap_before = mallinfo2().uordblks;
        auto page = session->comments(id, "confidence", 2048);
        auto forest = session->replace_more("t3_" + id, page.comments);
        const std::size_t heap_after = mallinfo2().uordblks;
        const std::size_t json_bytes = server.fixture().bytes_served() - served_before;
        const std::size_t comments = count_comments(forest);
        state.counters["comments"] = static_cast<double>(comments);
        state.counters["requests"] = static_cast<double>(server.fixture().request_count());
        state.counters["json_MB"] = static_cast<double>(json_bytes) / 1e6;
        state.counters["held_MB"] = static_cast<double>(heap_after - heap_before) / 1e6;
        state.counters["held_per_json"] = static_cast<double>(heap_after - heap_before) / static_cast<double>(json_bytes);
        benchmark::DoNotOptimize(forest);
    }
}
BENCHMARK(BM_ForestMemory10k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
