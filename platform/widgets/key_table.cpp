/*
 * Keeps a map from window to shared key table and looks the table up afresh on each key press, so
 * a replacement takes effect without rebinding. The char hook hands the event to dispatch(), which
 * tries the entries in order. A match consumes the key; otherwise Skip() lets it travel on.
 */
#include "platform/widgets/key_table.h"

#include <unordered_map>

#include <wx/event.h>
#include <wx/window.h>

namespace platform {

static_assert(kModAlt == wxMOD_ALT && kModCtrl == wxMOD_CONTROL && kModShift == wxMOD_SHIFT);

namespace {

// Meta has no kMod flag but stays in the mask, so Meta+H does not match an entry for plain H.
constexpr int kModMask = wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_META;

// Letters match in either case: a table may say 104 ('h') where the key event
// reports 'H'.
int normalise_key(int code) {
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    return code;
}

}  // namespace

KeyTable& KeyTable::add(int modifiers, int key_code, Handler handler) {
    entries_.push_back(Entry{modifiers & kModMask, key_code, std::move(handler)});
    return *this;
}

bool KeyTable::matches(int modifiers, int key_code) const {
    modifiers &= kModMask;
    const int key = normalise_key(key_code);
    for (const auto& e : entries_)
        if (e.modifiers == modifiers && normalise_key(e.key_code) == key) return true;
    return false;
}

bool KeyTable::dispatch(int modifiers, int key_code) const {
    modifiers &= kModMask;
    const int key = normalise_key(key_code);
    for (const auto& e : entries_) {
        if (e.modifiers == modifiers && normalise_key(e.key_code) == key) {
            // Copy: the handler may replace this table (and so this entry).
            Handler h = e.handler;
            // An empty handler still counts as a match and swallows the key.
            if (h) h();
            return true;
        }
    }
    return false;
}

bool KeyTable::dispatch(const wxKeyEvent& event) const {
    return dispatch(event.GetModifiers(), event.GetKeyCode());
}

namespace {

std::unordered_map<wxWindow*, std::shared_ptr<KeyTable>>& tables() {
    static std::unordered_map<wxWindow*, std::shared_ptr<KeyTable>> t;
    return t;
}

}  // namespace

void install_key_table(wxWindow* top, std::shared_ptr<KeyTable> table) {
    if (!top) return;
    auto& all = tables();
    // Read before the assignment, which creates the entry. A null table keeps its entry, so a
    // later install does not bind twice.
    const bool bound = all.count(top) > 0;
    all[top] = std::move(table);
    if (bound) return;
    top->Bind(wxEVT_CHAR_HOOK, [top](wxKeyEvent& e) {
        auto it = tables().find(top);
        // This copy keeps the table alive while a handler installs another.
        std::shared_ptr<KeyTable> t = it == tables().end() ? nullptr : it->second;
        if (t && t->dispatch(e)) return;  // the screen took the key
        e.Skip();
    });
    top->Bind(wxEVT_DESTROY, [top](wxWindowDestroyEvent& e) {
        // Destroy events from child windows propagate here too, and must not drop the table.
        if (e.GetWindow() == top) tables().erase(top);
        e.Skip();
    });
}

std::shared_ptr<KeyTable> installed_key_table(wxWindow* top) {
    auto it = tables().find(top);
    return it == tables().end() ? nullptr : it->second;
}

}  // namespace platform
