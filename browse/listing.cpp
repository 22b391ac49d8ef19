/*
 * Puts two kinds of listing behind the BrowseListing interface: one that walks a listing of the
 * Reddit client and can be continued, and one that steps through a ready vector and cannot. The
 * helpers at the end read the names that such a continuation needs.
 */
#include "browse/listing.h"

#include <stdexcept>

#include "reddit/objects.h"
#include "reddit/session.h"

namespace browse {
namespace {

class ClientListing final : public BrowseListing {
public:
    explicit ClientListing(const reddit::Listing& l) : first_(l), walk_(l) {}
    ItemPtr next() override { return walk_.next(); }
    ListingPtr after(const std::string& fullname) const override {
        // fullname_of returns an empty string for anything but a post or comment, so continuing
        // after such an item ends here.
        if (fullname.empty()) throw std::invalid_argument("there is no item to continue after");
        reddit::Listing page = first_;
        page.set_after(fullname);
        return std::make_shared<ClientListing>(page);
    }

private:
    const reddit::Listing first_;  // never walked: every page starts from it
    reddit::Listing walk_;
};

class FixedListing final : public BrowseListing {
public:
    explicit FixedListing(std::vector<ItemPtr> items) : items_(std::move(items)) {}
    // The position stops at the size, so calls past the end keep returning null. With two items,
    // the third and fourth calls both do. A null item inside the vector would look like the end
    // too.
    ItemPtr next() override { return pos_ < items_.size() ? items_[pos_++] : nullptr; }
    ListingPtr after(const std::string&) const override {
        throw std::logic_error("this list cannot be continued");
    }

private:
    std::vector<ItemPtr> items_;
    std::size_t pos_ = 0;
};

}  // namespace

ListingPtr client_listing(const reddit::Listing& listing) { return std::make_shared<ClientListing>(listing); }

ListingPtr fixed_listing(std::vector<ItemPtr> items) { return std::make_shared<FixedListing>(std::move(items)); }

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so other kinds
// fall through. On Reddit a fullname is the id with a type prefix, such as t3_abc for the id abc.
std::string fullname_of(const reddit::Thing& item) {
    if (auto* s = dynamic_cast<const reddit::Submission*>(&item)) return s->name;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->name;
    return {};
}

std::string id_of(const reddit::Thing& item) {
    if (auto* s = dynamic_cast<const reddit::Submission*>(&item)) return s->id;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&item)) return c->id;
    return {};
}

}  // namespace browse
