// Listing sources: what the post list shows. A source names itself, gives a
// listing per sort and says which buttons and extras it supports. Without
// windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "browse/listing.h"

// Global, so the main window's members can name it without this header.
class BrowseSource {
public:
    virtual ~BrowseSource() = default;

    // The key of the source's format options; "Front Page." marks the front page.
    virtual std::string display_name() const = 0;
    // The post list's name when the opener gives none. May ask the service;
    // throws when it cannot be read.
    virtual std::string title() = 0;
    // Whether the source has a sort operation of that name.
    virtual bool has_sort(const std::string& method) const = 0;
    // The listing of one sort. `limit` none: the source's own default.
    // Throws NoSuchSort for a sort the source lacks.
    virtual browse::ListingPtr sort(const std::string& method, const std::optional<std::string>& time_filter,
                                    std::optional<std::int64_t> limit, const browse::QueryParams& params) = 0;

    // The fields the buttons look at, only when the source already holds
    // them (never fetched for this).
    virtual std::optional<bool> held_wiki_enabled() const { return std::nullopt; }
    virtual std::optional<bool> held_user_is_moderator() const { return std::nullopt; }
    // Exactly a subreddit: search, rules, widgets, pinned posts, flairs.
    virtual bool is_subreddit() const { return false; }
    virtual std::string subreddit_name() const { return {}; }
    // The pinned post in slot 1 or 2. Throws when there is none.
    virtual std::shared_ptr<const reddit::Submission> sticky(int number);
    // The user-selectable link flair templates. Throws on failure.
    virtual std::vector<BrowseFlair> link_flairs() { return {}; }
    // Top-bar plus sidebar widgets. Throws when they cannot be read.
    virtual std::int64_t widget_count();
    // Subscription of the signed-in user. Throw on failure.
    virtual void subscribe();
    virtual void unsubscribe();
};

namespace browse {

using SourcePtr = std::shared_ptr<BrowseSource>;

// A source asked for a sort it does not have.
struct NoSuchSort : std::invalid_argument {
    explicit NoSuchSort(const std::string& method) : std::invalid_argument("no sort operation " + method) {}
};

inline const char* const kFrontPageName = "Front Page.";

// The five sort operations.
const std::vector<std::string>& sort_methods();

// ---- the sources of the program, over a session
using SessionPtr = std::shared_ptr<reddit::Session>;
// A subreddit by name ("all" for r/all). Its data are read from the service
// the first time its title is asked. `display_name` empty: the name.
SourcePtr subreddit_source(SessionPtr session, std::string name, std::string display_name = {});
// The front page: display name and title "Front Page.".
SourcePtr front_page_source(SessionPtr session);
// A redditor's submissions or comments (`comments` true): new, hot, top,
// controversial. `display_name` as the opener sets it.
SourcePtr redditor_source(SessionPtr session, std::string name, bool comments, std::string display_name = {});
// A source without sorts (the signed-in user, whose hidden posts come
// through the opener's search callable).
SourcePtr plain_source(std::string display_name = {});
// The substitute source: all five sorts give fu(), whatever they are asked.
SourcePtr fake_reddit(std::function<ListingPtr()> fu, std::string display_name = {});

// The session of the signed-in account held in g.reddit; throws
// std::runtime_error when no one is signed in.
SessionPtr signed_in_session();
// The listing source held in g.subr; null when it holds none.
SourcePtr current_source();

}  // namespace browse
