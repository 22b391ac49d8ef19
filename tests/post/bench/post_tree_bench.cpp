// The comment tree of the post screen on the 10,000-comment post of the fake
// Reddit server (loopback HTTP), on a real window under Xvfb:
// - time from view_thread to the first top-level row (request, parsing and
//   the tree's first level);
// - the GUI thread's part of it alone: the first level made from the
//   hand-off;
// - expanding one comment row, in the big tree and in a tree that holds that
//   row alone: the cost follows the row's own replies, not the tree's size.
// Run under xvfb-run; the figures are in the post screen helper's notes.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "core/feedback.h"
#include "core/ui_services.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "post/comment_tree.h"
#include "reddit/session.h"
#include "tests/support/gui_test.h"
#include "text/tree_names_gui.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

struct World {
    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    Mywin* win = nullptr;
    std::shared_ptr<const reddit::Submission> big;
};
World* world = nullptr;

std::size_t top_rows() {
    auto* t = world->win->comments;
    return t ? t->GetChildrenCount(t->GetRootItem()) : 0;
}

void close_post() {
    world->win->endpost2();
    guitest::pump();
}

void BM_FirstTopLevelRow(benchmark::State& state) {
    for (auto _ : state) {
        world->win->post = world->big;
        const auto t0 = std::chrono::steady_clock::now();
        world->win->view_thread(1);
        if (!guitest::pump_until([] { return top_rows() > 0; }, 60000)) state.SkipWithError("no comments");
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.counters["top_level_rows"] = static_cast<double>(top_rows());
        close_post();
    }
}
BENCHMARK(BM_FirstTopLevelRow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Opens the big post once and keeps its forest.
std::vector<core::ThingPtr> open_big() {
    world->win->post = world->big;
    world->win->view_thread(1);
    guitest::pump_until([] { return top_rows() > 0; }, 60000);
    std::vector<core::ThingPtr> forest;
    auto* t = world->win->comments;
    for (auto r = t->GetFirstChild(t->GetRootItem()); r.IsOk(); r = t->GetNextSibling(r)) {
        auto d = t->GetItemData(r);
        forest.emplace_back(d, static_cast<const reddit::Thing*>(d.get()));
    }
    return forest;
}

void fill(const std::vector<core::ThingPtr>& items) {
    world->win->comments->DeleteAllItems();
    core::comments.put(items);
    world->win->load_comments();
}

void BM_FillTopLevelFromHandOff(benchmark::State& state) {
    auto forest = open_big();
    for (auto _ : state) fill(forest);
    state.counters["top_level_rows"] = static_cast<double>(forest.size());
    close_post();
}
BENCHMARK(BM_FillTopLevelFromHandOff)->Unit(benchmark::kMillisecond);

// The first comment with at least 5 replies.
core::ThingPtr busy_comment(const std::vector<core::ThingPtr>& forest) {
    for (const auto& t : forest)
        if (auto c = reddit::as<reddit::Comment>(t); c && c->replies.size() >= 5) return t;
    return nullptr;
}

// state.range(0): 1 = the whole big tree loaded, 0 = that comment alone.
void BM_ExpandOneRow(benchmark::State& state) {
    auto forest = open_big();
    auto target = busy_comment(forest);
    if (!target) {
        state.SkipWithError("no comment with replies");
        close_post();
        return;
    }
    fill(state.range(0) ? forest : std::vector<core::ThingPtr>{target});
    auto* t = world->win->comments;
    wxDataViewItem row;
    for (auto r = t->GetFirstChild(t->GetRootItem()); r.IsOk(); r = t->GetNextSibling(r))
        if (t->GetItemData(r).get() == target.get()) row = r;
    for (auto _ : state) {
        state.PauseTiming();
        t->Collapse(row);
        t->DeleteChildren(row);
        t->SetItemHasChildren(row);  // its replies are made again at the next expansion
        guitest::pump();
        state.ResumeTiming();
        t->Expand(row);
    }
    state.counters["children"] = static_cast<double>(t->GetChildrenCount(row));
    state.counters["tree_top_rows"] = static_cast<double>(top_rows());
    close_post();
}
BENCHMARK(BM_ExpandOneRow)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path tmp = test_support::make_temp_dir("quelmo-post-bench-");
    fs::create_directories(tmp / "home");
    fs::create_directories(tmp / "data");
    setenv("HOME", (tmp / "home").c_str(), 1);

    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "the benchmark needs a display (run it under xvfb-run)\n");
        return 1;
    }
    int rc = 0;
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());
        g.path = (tmp / "data").string();
        g.msp = false;
        g.pack = "No sounds.";
        platform::install_recording_speech();
        platform::install_recording_audio();
        core::install_message_boxes(std::make_unique<core::RecordingMessageBoxes>());
        core::install_wx_gui_thread();

        World w;
        world = &w;
        w.server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-bench/1.0";
        st.www_base = st.oauth_base = w.server->base_url();
        w.session = reddit::Session::create(st, w.server->refresh_token());
        g.reddit = w.session;
        w.big = w.session->submission(w.server->world().big_post_id()).fetch();
        w.win = new Mywin(nullptr, "Quelmo For Reddit");
        w.win->SetSize(1200, 700);
        w.win->Show();
        guitest::pump();

        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        w.win->Destroy();
        guitest::pump();
        g.reddit.reset();
        w.session.reset();
        platform::http::close_connections();
        w.server.reset();
        world = nullptr;
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::error_code ec;
    fs::remove_all(tmp, ec);
    return rc;
}
