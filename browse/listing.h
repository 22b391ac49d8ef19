// What the post list walks and where its listings come from, without
// windows. A listing yields posts (or comments) one by one and fetches its
// pages while it is walked; `after` builds the page that continues it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reddit {
class Thing;
class Submission;
class Session;
class Listing;
}  // namespace reddit

// The post list's listing. Global, so the main window's members can name it
// without seeing this header.
class BrowseListing {
public:
    virtual ~BrowseListing() = default;
    // The next item; nullptr at the end. Throws on a page that failed.
    virtual std::shared_ptr<const reddit::Thing> next() = 0;
    // A new listing of the same address, sort and limit that starts after
    // the item named by `fullname`. Throws when this listing cannot be
    // continued (it is not one of the client's listings).
    virtual std::shared_ptr<BrowseListing> after(const std::string& fullname) const = 0;
};

// One link flair template a user may pick.
struct BrowseFlair {
    std::string id;
    std::string text;
    bool text_editable = false;
    std::string raw;  // the template's JSON text
};

namespace browse {

using Listing = ::BrowseListing;
using ListingPtr = std::shared_ptr<Listing>;
using ItemPtr = std::shared_ptr<const reddit::Thing>;
using QueryParams = std::vector<std::pair<std::string, std::string>>;

// The client's listing. Walking uses a copy, so `after` always continues
// from the listing as it was made (its sort, time filter and limit).
ListingPtr client_listing(const reddit::Listing& listing);
// A fixed list of items; it cannot be continued.
ListingPtr fixed_listing(std::vector<ItemPtr> items);

// The fullname of a post or comment; empty for other items.
std::string fullname_of(const reddit::Thing& item);
// The id of a post or comment; empty for other items.
std::string id_of(const reddit::Thing& item);

}  // namespace browse
