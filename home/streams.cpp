// The live-stream jobs as members of the main window. They run on the
// background scheduler and touch no control.
#include "core/mywin.h"

#include "home/stream_jobs.h"

core::JobArgs Mywin::run_stream(core::JobArgs args) { return home::run_stream(std::move(args)); }

core::JobArgs Mywin::run_inbox(core::JobArgs args) {
    return home::run_inbox(std::move(args), [this] { refresh_inbox(); });
}

core::JobArgs Mywin::run_friends_stream(core::JobArgs args) { return home::run_friends_stream(std::move(args)); }
