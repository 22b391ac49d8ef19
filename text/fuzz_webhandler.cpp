// libFuzzer target: any bytes as an HTML body. The model must not crash and
// its element list must keep its invariants.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/webhandler.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    webhandler::parser p(body);
    long mpos = 0, mopos = 0, prev_end = 0;
    const long original_len = webhandler::len(p.original);
    for (const auto& o : p.objects) {
        check(o.start < o.end && o.start >= prev_end && o.end <= original_len);
        check(o.mstart == mpos && o.mostart == mopos);
        check(o.mend - o.mstart == webhandler::len(o.markdown()));
        check(o.moend - o.mostart == webhandler::len(o.markdownform()));
        mpos = o.mend;
        mopos = o.moend;
        prev_end = o.end;
    }
    check(webhandler::len(p.modified()) == mopos);
    check(webhandler::len(p.markdown()) == mpos);

    // Walk every kind from a few carets in both renderings.
    for (long caret : {0L, mopos / 2, mopos}) {
        auto here = p.get_position(caret);
        check(here.has_value() == !p.objects.empty());
        for (const char* kind : {"a", "blockquote", "heading", "liststart", "h3"}) {
            const auto* n = p.find_next(here, kind);
            const auto* v = p.find_prev(here, kind);
            check(!n || n->is_kind(kind));
            check(!v || v->is_kind(kind));
        }
    }
    for (long caret : {0L, mpos / 2, mpos}) {
        auto here = p.get_current(caret);
        p.find_next(here, "a");
        p.find_prev(here, "heading");
    }
    return 0;
}
