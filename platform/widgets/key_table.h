// A screen's own keys, matched before the focused control sees them.
//
// The screen builds a KeyTable and installs it on the main window (or on its
// panel's top-level window); the window's char hook dispatches each key to the
// table first, and a key no entry matches goes on to the focused control.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class wxKeyEvent;
class wxWindow;

namespace platform {

// Modifier flags; the same values as wxMOD_ALT, wxMOD_CONTROL, wxMOD_SHIFT.
inline constexpr int kModNone = 0x0000;
inline constexpr int kModAlt = 0x0001;
inline constexpr int kModCtrl = 0x0002;
inline constexpr int kModShift = 0x0004;

class KeyTable {
public:
    using Handler = std::function<void()>;

    struct Entry {
        int modifiers;  // exact set of kMod* flags that must be held
        int key_code;   // wx key code (WXK_* or the character; letters in either case)
        Handler handler;
    };

    // Adds an entry; earlier entries win when two match the same key.
    KeyTable& add(int modifiers, int key_code, Handler handler);

    // Runs the handler of the first entry matching the key; true when one did.
    bool dispatch(int modifiers, int key_code) const;
    bool dispatch(const wxKeyEvent& event) const;
    // True when an entry matches, without running it.
    bool matches(int modifiers, int key_code) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// Makes `table` the key table of `top`, replacing the one installed before
// (nullptr removes it). The char hook is bound once per window and unbound when
// the window is destroyed. The table is shared: a handler may install another
// table (when it shows another screen) while it runs.
void install_key_table(wxWindow* top, std::shared_ptr<KeyTable> table);
std::shared_ptr<KeyTable> installed_key_table(wxWindow* top);

}  // namespace platform
