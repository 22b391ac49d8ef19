// The stream list: the entries the live-stream jobs hand over, placed by
// creation time, spoken as the user chose, and opened with Enter.
#include "core/mywin.h"

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "home/home_logic.h"
#include "home/stream_jobs.h"
#include "platform/widgets/accessible_list.h"
#include "reddit/session.h"

namespace {

// A stream row: [row id, item, creation time].
struct RowId {
    // Names a row by a number from g.uuid instead of its position, because positions shift when a
    // later entry is inserted above it.
    std::int64_t id;
};

// The post screen opens when the program has it.
template <class W>
bool open_post(W& w, std::shared_ptr<const reddit::Submission> post) {
    // The test is made at compile time: where W lacks a post member or view_thread, the first
    // branch is discarded and the user gets a "not available" box and false.
    if constexpr (requires {
                      w.post = post;
                      w.view_thread(4);
                  }) {
        w.hide_home();
        w.post = post;
        w.view_thread(4);
        return true;
    } else {
        core::show_dialog(home::kNotAvailable, home::kNotAvailableTitle, core::INFO_BOX);
        return false;
    }
}

}  // namespace

void Mywin::handle_stream(wxTimerEvent&) { handle_stream(); }

// Moves the waiting entries into four parallel places: g.savedsubs, stream_times, stream_ids and
// the control's rows. Index p must mean the same entry in all four, since lookups by row id index
// one with a position found in another.
void Mywin::handle_stream() {
    // A hand-off queued just before logout finds no home screen: the
    // waiting entries are left alone.
    if (!homepanel || !stream || home_generation == 0) return;
    // FindFocus gives null when no window of this program has the focus; it is read once, so the
    // whole batch is spoken under one rule.
    const bool has_focus = wxWindow::FindFocus() != nullptr;

    // The loop walks a snapshot, so removing entries from the box inside it is harmless to the
    // iteration.
    for (const core::StreamEntry& entry : core::boxes[1].snapshot()) {
        if (!home::entry_is_current(entry) || !entry.item) {
            core::boxes[1].remove(entry);
            continue;
        }
        const double t = entry.created_utc;
        // The position is worked out before stream_times grows, and the one result serves all the
        // inserts below.
        const std::size_t p = home::insert_position(stream_times, t, g.streamorder);
        const std::int64_t id = g.uuid++;
        g.savedsubs.insert(g.savedsubs.begin() + static_cast<std::ptrdiff_t>(p), entry.item);
        stream_times.insert(stream_times.begin() + static_cast<std::ptrdiff_t>(p), t);
        stream_ids.insert(stream_ids.begin() + static_cast<std::ptrdiff_t>(p), id);
        stream->InsertItem(static_cast<long>(p), entry.line, std::make_shared<RowId>(RowId{id}));
        if (home::should_speak(g.speaksome, has_focus, entry.first_batch)) core::speak(entry.line);
        core::boxes[1].remove(entry);
    }
    Refresh();
}

std::int64_t Mywin::stream_row_id(long row) const {
    if (!stream) return -1;
    auto data = stream->GetItemDataAs<RowId>(row);
    return data ? data->id : -1;
}

core::ThingPtr Mywin::stream_item() const {
    if (!stream) return nullptr;
    const long index = stream_row_index(stream_row_id(stream->GetFocusedItem()));
    return index < 0 ? nullptr : g.savedsubs[static_cast<std::size_t>(index)];
}

// Searches by id and stops at the shorter of the two lists, so a returned index is valid in both;
// -1 covers a missing row or an unknown id.
long Mywin::stream_row_index(std::int64_t id) const {
    if (id < 0) return -1;
    for (std::size_t i = 0; i < stream_ids.size() && i < g.savedsubs.size(); ++i)
        if (stream_ids[i] == id) return static_cast<long>(i);
    return -1;
}

void Mywin::find_subf(platform::RowEvent&) { find_subf(); }

void Mywin::find_subf() {
    if (!stream) return;
    auto item = stream_item();
    if (!item) return;
    auto id = home::post_id_of(*item);
    if (!id) return;
    // A row that is itself the wanted post opens without a request; for an item of another kind,
    // such as a comment, the cast gives null and the post is fetched by id.
    std::shared_ptr<const reddit::Submission> post = reddit::as<reddit::Submission>(item);
    if (!post || post->id != *id) {
        try {
            auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
            if (!s || !*s) return;
            post = (*s)->submission(*id).fetch();
        } catch (...) {
            core::send_error2(std::current_exception(), "An error occurred while fetching the post.");
            return;
        }
    }
    open_post(*this, post);
}
