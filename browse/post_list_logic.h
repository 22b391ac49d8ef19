// The post list's rules without windows: load ids, the load worker, the
// rows it hands over, the sort list, the key table, the vote refusals, what
// Enter and Escape do, and stepping to the previous or next post.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browse/listing.h"
#include "core/wxg.h"

namespace reddit {
enum class Vote;
}

// One row handed from a load worker to the GUI thread. Global, so the main
// window's members can name it without this header.
struct BrowseRow {
    std::int64_t load_id = 0;
    long y = 0;                                   // 1-based row number within the list
    std::shared_ptr<const reddit::Thing> item;    // null: the row "Load More."
    bool pinned = false;                          // a pinned post put first
};

namespace browse {

inline const char* const kLoadMore = "Load More.";
inline const char* const kBack = "Back.";
inline const char* const kColumn = "Subreddit Content.";

// ---- load ids
// Issues a new list load id ("id" + 1) and records it as the one wanted.
std::int64_t issue_list_load(core::ThreadPool& pool);
// Withdraws the list load (leaving the post list).
void withdraw_list_load(core::ThreadPool& pool);

// ---- the worker
struct LoadJob {
    std::int64_t id = 0;
    ListingPtr listing;
    long y = 1;                 // row number of the first item this load adds
    bool change_focus = false;  // a further page
    long n = -1;                // index of the last post before this page
    // Pinned posts lead a full load only; null: none asked.
    std::function<std::shared_ptr<const reddit::Submission>(int number)> sticky;
    // Ids already shown as pinned posts (a further page skips them too).
    std::set<std::string> skip_ids;
    // The subreddit's link flair templates; null: not a subreddit.
    std::function<std::vector<BrowseFlair>()> flairs;
};
struct LoadOutput {
    std::function<void(BrowseRow)> row;  // hands one row to the GUI thread
    // The paging load's last step: refocus when the focus is on "Back.".
    std::function<void(std::int64_t id, long n)> refocus;
    std::function<void(std::vector<BrowseFlair>)> flairs;
    // A page failed; `items` rows of this load had been handed over.
    std::function<void(std::int64_t id, std::exception_ptr error, long items)> failed;
};
// Walks the job's listing, handing each item over, and ends with "Load
// More.". Stops at once, handing nothing more, when `wanted` no longer
// holds the job's id. A failed page ends the walk quietly. Never throws.
void load_sub(const LoadJob& job, const std::atomic<std::int64_t>& wanted, const LoadOutput& out);

// Whether a full load puts the pinned posts first.
bool shows_pinned(const std::string& display_name, bool is_subreddit, bool option_on);

// ---- the sort list
// The row (0..14) of a sort pair; -1 when no row has it.
long sort_row(const core::SortPreference& pair);

// ---- keys
enum class Command {
    Upvote, Downvote, ClearVote, Report, Delete, Leave, Hide, NewPost, Search, Help,
    Info1, Info2, Info3, Info4, Info5, Info6, Info7,
};
// Key codes and modifiers as the toolkit numbers them.
inline constexpr int kKeyBack = 8;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyDelete = 127;
inline constexpr int kKeyUp = 315;
inline constexpr int kKeyDown = 317;
inline constexpr int kKeyF1 = 340;
inline constexpr int kModNone = 0, kModAlt = 1, kModCtrl = 2;
struct KeyBinding {
    int modifiers;
    int key;
    Command command;
};
// The 18 entries, in table order; the information keys are plain digits
// when `ctrldown`, else Ctrl with a digit.
std::vector<KeyBinding> post_list_keys(bool ctrldown);

// ---- votes
enum class VoteKind { Up, Down, Clear };
struct VoteRule {
    VoteKind kind;
    int refused_likes;          // 1 up, -1 down, 0 none
    const char* refusal;        // shown titled "Uh oh!"
    const char* sound;          // sound name of the pack
    const char* failure;        // the sentence of send_error2
    int direction;              // what is sent: 1, -1, 0
};
const VoteRule& vote_rule(VoteKind kind);
// The refusal message when the vote would repeat the post's state or a vote
// of this post still on its way; nullopt when it may be sent.
std::optional<std::string> vote_refusal(VoteKind kind, int likes, std::optional<int> pending);
inline const char* const kRefusalTitle = "Uh oh!";

// ---- Enter and Escape
enum class Activation { LoadMore, Leave, Open, Nothing };
// pos: the activated row, or none for Escape.
Activation activation(std::optional<long> pos, const std::string& row_text, std::size_t posts);

// Where leaving the post list goes, by its came-from code.
enum class ReturnTo { SubredditList, RedditorList, Profile, PostScreen, Home };
ReturnTo return_target(int backto);

// ---- previous and next post
struct Step {
    bool at_end = false;     // speak the end message, nothing else
    std::size_t index = 0;   // the post to open
};
// dir -1: previous, +1: next. nullopt when the list holds no post.
std::optional<Step> step_post(const std::vector<std::string>& ids, const std::string& open_id, int dir);
inline const char* const kNoFurtherBack = "You can't go further back.";
inline const char* const kNoFurtherForward = "You can't go further forward.";

// ---- texts
inline const char* const kHelp =
    "This is a list of posts. Open the post by pressing enter on it. you can also see more options with the "
    "post by pressing the context key, (f10 on some systems) such as reporting, cross posting, awarding and "
    "editing. to upvote this post, press control up arrow. To downvote this post, press control down arrow. "
    "To clear your vote, press control backspace.";
inline const char* const kCannotAccess = "I can't access this subreddit, maybe it is restricted?";
inline const char* const kCannotLoadMore = "Doesn't look like I'm able to load more items right now!";
inline const char* const kSortUnavailable = "that sorting mode is not available here.";

// The row text of an item: its spoken line, with the subreddit first when rn is set.
std::string row_text(const reddit::Thing& item, const std::string& rn);

}  // namespace browse
