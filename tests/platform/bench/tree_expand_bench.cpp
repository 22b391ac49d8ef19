// The accessible tree on a real window under Xvfb: expanding one row whose
// five replies are made at its first expansion, beside 1, 222, 2,000 and
// 10,000 other top-level rows, and walking every top-level row by its next
// sibling. Expanding should cost what the row's own children cost, and a
// walk what the rows cost, whatever the tree's size.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "platform/widgets/accessible_tree.h"
#include "platform/widgets/row_event.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void pump() {
    for (int i = 0; i < 20 && wxTheApp->Pending(); ++i) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

wxFrame* frame = nullptr;

struct Tree {
    platform::AccessibleTree* tree;
    wxDataViewItem row;  // the row that is expanded
};

// A tree of `rows` top-level rows; the middle one has replies to make.
Tree make_tree(long rows) {
    auto* t = new platform::AccessibleTree(frame, "Comments");
    frame->GetSizer()->Add(t, 1, wxEXPAND);
    frame->Layout();
    std::vector<platform::ItemData> data(static_cast<std::size_t>(rows));
    const auto items = t->AppendItems(wxDataViewItem(), std::move(data));
    for (std::size_t i = 0; i < items.size(); ++i) t->SetItemText(items[i], "row " + std::to_string(i));
    const wxDataViewItem row = items[items.size() / 2];
    t->SetItemHasChildren(row);
    t->Bind(platform::EVT_ROW_EXPANDING, [t](platform::RowEvent& e) {
        if (!e.NeedsChildren()) return;
        for (int i = 0; i < 5; ++i) t->AppendItem(e.GetItem(), {}, "reply " + std::to_string(i));
    });
    pump();
    return {t, row};
}

void drop(Tree& t) {
    t.tree->Destroy();
    pump();
}

void BM_ExpandRowWithFiveReplies(benchmark::State& state) {
    Tree t = make_tree(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t.tree->Collapse(t.row);
        t.tree->DeleteChildren(t.row);
        t.tree->SetItemHasChildren(t.row);
        pump();
        state.ResumeTiming();
        t.tree->Expand(t.row);
    }
    state.counters["children"] = static_cast<double>(t.tree->GetChildrenCount(t.row));
    drop(t);
}
BENCHMARK(BM_ExpandRowWithFiveReplies)->Arg(1)->Arg(222)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WalkTopLevelRows(benchmark::State& state) {
    Tree t = make_tree(state.range(0));
    for (auto _ : state) {
        long n = 0;
        for (auto r = t.tree->GetFirstChild(wxDataViewItem()); r.IsOk(); r = t.tree->GetNextSibling(r)) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    drop(t);
}
BENCHMARK(BM_WalkTopLevelRows)->Arg(1)->Arg(222)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("NO_AT_BRIDGE", "1", 0);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "the benchmark needs a display (run it under xvfb-run)\n");
        return 1;
    }
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());
        frame = new wxFrame(nullptr, wxID_ANY, "Tree benchmark");
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->SetSize(800, 600);
        frame->Show();
        pump();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        frame->Destroy();
        pump();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
