// The information keys 1 to 7: one fact each about the current post or
// comment, spoken; a second press of the same key within a second speaks it
// again and copies it to the clipboard. Without windows.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reddit {
class Thing;
}

namespace text {

using ItemPtr = std::shared_ptr<const reddit::Thing>;

struct InfoFact {
    std::string spoken;
    std::string copy;
};

// The fact of key 1..7 for a post or a comment. A comment's post title (key
// 4) is its own link title when it carries one, else `post_title` (the open
// post of the comment viewer). nullopt when the key has no fact for the item
// (another kind of item, a title that is not known, a key out of range).
std::optional<InfoFact> info_fact(int key, const reddit::Thing& item, std::string_view post_title = {});

// The item the keys speak about: the post list's focused row when the post
// list has the focus (none on its action rows), else the item the post
// screen or the comment viewer recorded last (`cpost`, null before the
// first).
ItemPtr info_item(bool post_list_focused, long focused_row, const std::vector<ItemPtr>& subrc,
                  const ItemPtr& cpost);

// The keys with their copy windows. `ct` holds, per key, the moment (seconds
// since the epoch) until which a further press copies; 0 when closed.
class InfoKeys {
public:
    using Clock = std::function<double()>;
    explicit InfoKeys(std::array<double, 7>& ct, Clock clock = {});

    // One press of key 1..7 about `item` (null: nothing happens). Returns
    // true when the fact was spoken.
    bool press(int key, const reddit::Thing* item, std::string_view post_title = {});

    static double system_now();

private:
    std::array<double, 7>& ct_;
    Clock clock_;
};

// The program's keys, on g.ct and the system clock.
InfoKeys& info_keys();

}  // namespace text
