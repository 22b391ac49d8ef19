// Entries that open another part of the program reach it through
// `if constexpr (requires ...)`, so a build without that part still links and
// the entry says that the part is not there. In a build that has the part the
// fallback must never be compiled: a changed member signature would otherwise
// turn a working entry silently into "not available". Each fallback branch
// calls core::part_missing with the part's flag; include after core/mywin.h.
#pragma once

namespace core {

template <bool built, class W>
constexpr void part_missing() {
    static_assert(!built, "the part is built, but this call no longer matches its member");
}

}  // namespace core

#ifdef QUELMO_HAS_MYWIN_MODTOOLS
#define QUELMO_BUILT_MODTOOLS true
#else
#define QUELMO_BUILT_MODTOOLS false
#endif
#ifdef QUELMO_HAS_MYWIN_WIKI
#define QUELMO_BUILT_WIKI true
#else
#define QUELMO_BUILT_WIKI false
#endif
#ifdef QUELMO_HAS_MYWIN_PREFS
#define QUELMO_BUILT_PREFS true
#else
#define QUELMO_BUILT_PREFS false
#endif
#ifdef QUELMO_HAS_MYWIN_SUBLIST
#define QUELMO_BUILT_SUBLIST true
#else
#define QUELMO_BUILT_SUBLIST false
#endif
#ifdef QUELMO_HAS_MYWIN_POST
#define QUELMO_BUILT_POST true
#else
#define QUELMO_BUILT_POST false
#endif
