/*
 * Turns a key number and a post or comment into a sentence to speak, and lets a repeat press of
 * that key put the matching text on the clipboard. InfoKeys::press gets the sentence from
 * info_fact, which picks it by the item's dynamic type, speaks it, and then consults that key's
 * deadline in ct_. The deadline array belongs to the caller and is held by reference, so it must
 * outlive the InfoKeys object.
 */
#include "text/info_keys.h"

#include <chrono>

#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/services.h"
#include "reddit/objects.h"
#include "text/dates.h"
#include "text/templates.h"

namespace text {
namespace {

InfoFact same(std::string s) { return InfoFact{s, s}; }

}  // namespace

std::optional<InfoFact> info_fact(int key, const reddit::Thing& item, std::string_view post_title) {
    auto* post = dynamic_cast<const reddit::Submission*>(&item);
    auto* comment = dynamic_cast<const reddit::Comment*>(&item);
    // Past this check at least one pointer is set, so the cases below may use comment whenever
    // post is null.
    if (!post && !comment) return std::nullopt;
    switch (key) {
        case 1: {
            // The one key whose copied text differs from the spoken text: the clipboard gets the
            // author without the label.
            std::string a = format_author(item);
            return InfoFact{"Author: " + a, a};
        }
        case 2: return same(nice_date(post ? post->created_utc : comment->created_utc));
        case 3: {
            auto ups = post ? post->ups : comment->ups;
            auto downs = post ? post->downs : comment->downs;
            return same(std::to_string(ups) + " upvotes and " + std::to_string(downs) + " downvotes.");
        }
        case 4:
            if (comment) {
                std::string title = !comment->link_title.empty() ? comment->link_title.str() : std::string(post_title);
                if (title.empty()) return std::nullopt;
                return same("Submission: " + title);
            }
            return same(post->over_18 ? "Not safe for work." : "safe for work.");
        case 5: return same((post ? post->locked : comment->locked) ? "Locked." : "Not locked.");
        case 6: return same((post ? post->stickied : comment->stickied) ? "Stickied." : "Not stickied.");
        case 7:
            if (comment) return same(std::to_string(comment->replies.size()) + " replies.");
            return same(std::to_string(post->num_comments) + " comments.");
        default: return std::nullopt;
    }
}

ItemPtr info_item(bool post_list_focused, long focused_row, const std::vector<ItemPtr>& subrc, const ItemPtr& cpost) {
    if (post_list_focused) {
        if (focused_row < 0 || static_cast<std::size_t>(focused_row) >= subrc.size()) return nullptr;
        return subrc[static_cast<std::size_t>(focused_row)];
    }
    return cpost;
}

InfoKeys::InfoKeys(std::array<double, 7>& ct, Clock clock) : ct_(ct), clock_(std::move(clock)) {
    if (!clock_) clock_ = &InfoKeys::system_now;
}

double InfoKeys::system_now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool InfoKeys::press(int key, const reddit::Thing* item, std::string_view post_title) {
    if (!item || key < 1 || key > 7) return false;
    std::optional<InfoFact> fact;
    try {
        fact = info_fact(key, *item, post_title);
    } catch (...) {
        // A throw while building the fact counts as having none: nothing is spoken and the key's
        // window stays as it was.
        fact.reset();
    }
    if (!fact) return false;
    core::speak(fact->spoken);
    double& window = ct_[static_cast<std::size_t>(key - 1)];
    const double now = clock_();
    // With the clock at 100.0 a first press sets the window to 101.0. A press at 100.6 copies and
    // closes it, so a third at 100.8 only speaks and opens a new one, to 101.8. A press at exactly
    // 101.0 no longer copies.
    if (window > now) {
        platform::clipboard().put_text(fact->copy);
        core::speak("Copied.");
        window = 0;
    } else {
        window = now + 1.0;
    }
    return true;
}

InfoKeys& info_keys() {
    static InfoKeys keys(core::g.ct);
    return keys;
}

}  // namespace text
