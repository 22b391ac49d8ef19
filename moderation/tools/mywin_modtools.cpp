// The main window's side of the moderation tools: its members forward to the
// openers, and a deleted rule leaves the moderation panel's list.
#include "core/mywin.h"
#include "moderation/tools/modtools.h"
#include "moderation/tools/modtools_dialogs.h"

#include "platform/widgets/accessible_list.h"

namespace modtools {

namespace {
// The panel's list exists only in builds that have the moderation panel.
template <class W>
void remove_focused_row_of(W* w) {
    // The test depends on W, so it is settled when the template is instantiated: for a window type
    // without such a list the whole block is dropped and the function does nothing. Written
    // outside a template, the same test would not compile there.
    if constexpr (requires { w->messagelist->GetFocusedItem(); w->messagelist->DeleteItem(0L); }) {
        if (!w || !w->messagelist) return;
        const long row = w->messagelist->GetFocusedItem();
        // A negative index means no row has the focus. It must be turned away before the cast
        // below, which would make it a huge number.
        if (row < 0) return;
        auto& records = core::g.messages;
        // Record and row share one index, so both go together or later rows would stand for the
        // wrong records. With 5 records, row 2 takes record 2 along; a row 5 has no record, and
        // only the row goes.
        if (static_cast<std::size_t>(row) < records.size()) records.erase(records.begin() + row);
        w->messagelist->DeleteItem(row);
    }
}
}  // namespace

void remove_focused_row() { remove_focused_row_of(core::g.cl); }

}  // namespace modtools

// The modtools:: prefix is needed in this and the following members: a bare newreason() would find
// the member itself and recurse without end.
std::optional<std::string> Mywin::newreason() { return modtools::newreason(); }
std::string Mywin::update_reason(const core::ThingPtr& e) { return modtools::update_reason(e); }
void Mywin::removedialog(const core::ThingPtr& e) { modtools::removedialog(e); }
void Mywin::modnote(const std::vector<core::ThingPtr>& e) { modtools::modnote(e); }
std::vector<std::string> Mywin::get_notes(const core::ThingPtr& a, const std::string& sub) {
    return modtools::get_notes(a, sub);
}
std::vector<std::string> Mywin::get_notes(const std::string& a, const std::string& sub) {
    return modtools::get_notes(a, sub);
}
void Mywin::banauthor(const std::string& e, const std::string& sub) { modtools::banauthor(e, sub); }
core::ThingPtr Mywin::new_flair() { return modtools::new_flair(); }
core::ThingPtr Mywin::edit_flair(const std::string& id, const std::string& title, bool modonly, bool texteditable) {
    return modtools::edit_flair(id, title, modonly, texteditable);
}
std::optional<std::tuple<std::string, bool, bool>> Mywin::new_flair_values() { return modtools::new_flair_values(); }
core::ThingPtr Mywin::new_collection() { return modtools::new_collection(); }
core::ThingPtr Mywin::edit_collection(const core::ThingPtr& id, const std::string& title,
                                      const std::string& description) {
    return modtools::edit_collection(id, title, description);
}
std::optional<std::string> Mywin::collection_picker(const std::vector<core::ThingPtr>& col) {
    return modtools::collection_picker(col);
}
core::ThingPtr Mywin::make_rule(const core::ThingPtr& rule2) { return modtools::make_rule(rule2); }
void Mywin::userflair(const std::vector<std::pair<std::string, std::string>>& reddits, std::size_t which,
                      const std::string& redditor) {
    modtools::userflair(reddits, which, redditor);
}
