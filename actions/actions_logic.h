// The post and comment menus without windows: which items a menu offers and
// with which labels and fixed ids, what each moderator row of the moderator
// actions menu does, the requests the actions send, the texts they show,
// and the small choices behind the award, distinguish, flair and user-flair
// dialogs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/prefs_table.h"
#include "reddit/objects.h"

namespace actions {

using Form = std::vector<std::pair<std::string, std::string>>;

// ------------------------------------------------------------------ menus
// What a menu item runs.
enum class Act {
    // the post menu
    Crosspost, EditPost, SavePost, Subscription, DeleteItem, AwardPost, ReportItem, EnableInbox, DisableInbox,
    HidePost, ChangeFlair, Distinguish, IgnoreReports, UnignoreReports, Lock, Nsfw, Remove, Original, Spoiler,
    Sticky,
    // the comment menu's own
    ViewAuthor, DeleteFlair, AssignFlair, EditComment, AwardComment, EnableInboxC, DisableInboxC,
};

// One item: its fixed id (the number of the window's id attribute it stands
// for, so the same item keeps its id at every opening), its label and what
// it runs.
struct MenuItem {
    int id = 0;
    std::string label;
    Act act = Act::SavePost;
    bool operator==(const MenuItem&) const = default;
};

// What the post menu knows besides the post.
struct PostMenuFacts {
    // The listing source is a subreddit (not the front page, not a
    // redditor's listing) and its subscription could be read: offer the
    // subscription item with the label this chooses.
    std::optional<bool> source_subscriber;
    // The signed-in user moderates the post's own subreddit.
    bool moderator = false;
    // The signed-in user's name; none when it could not be read.
    std::optional<std::string> me;
};
std::vector<MenuItem> post_menu(const reddit::Submission& post, const PostMenuFacts& facts);

struct CommentMenuFacts {
    bool moderator = false;              // of the comment's own subreddit
    std::optional<std::string> me;       // none when it could not be read
};
std::vector<MenuItem> comment_menu(const reddit::Comment& comment, const CommentMenuFacts& facts);

// The item with this id in a menu; none when the menu has none.
std::optional<MenuItem> item_with_id(const std::vector<MenuItem>& menu, int id);

// ------------------------------------------------- moderator actions menu
enum class ModRow {
    Remove, Ban, Note, SuggestSort, AddDistinction, RemoveDistinction, MarkSfw, MarkNsfw, Unspoiler, Spoiler,
    NotOriginal, Original,
};
struct ModItem {
    int id = 0;
    std::string label;
    ModRow row = ModRow::Remove;
    bool operator==(const ModItem&) const = default;
};
struct ModFacts {
    bool is_comment = false;
    bool distinguished = false;
    bool over_18 = false;
    bool spoiler = false;
    bool is_original_content = false;
};
// Rows 1 to 8; a comment gets no suggested sort and no post marks.
std::vector<ModItem> mod_menu(const ModFacts& facts);
// The row a label names, exactly; none for any other text.
std::optional<ModRow> mod_row_of_label(std::string_view label);
// The confirmation of a row that asks Reddit itself (title "All done.").
std::string mod_confirmation(ModRow row);
inline constexpr const char* kAllDone = "All done.";
inline constexpr const char* kMarkFailed = "An error cropped up while marking the post.";
inline constexpr const char* kDistinctionFailed = "An error cropped up while changing the distinction.";
inline constexpr const char* kModeratorActions = "Moderator Actions.";

// ------------------------------------------------------------- requests
// One API call: a POST to `path` with `form` (api_type=json included).
struct Call {
    std::string path;
    Form form;
    bool operator==(const Call&) const = default;
};
// The fullname of a post or comment; empty for other items.
std::string fullname_of(const reddit::Thing& item);
// The subreddit a post or comment belongs to; empty for other items.
std::string subreddit_of(const reddit::Thing& item);

Call ignore_reports_call(const std::string& fullname, bool ignore);
Call lock_call(const std::string& fullname, bool lock);
Call spoiler_call(const std::string& fullname, bool set);
Call sticky_call(const std::string& fullname, bool state);
Call nsfw_call(const std::string& fullname, bool set);
// The original-content mark names the post by id and fullname and its subreddit.
Call original_call(const reddit::Submission& post, bool set);
Call remove_call(const std::string& fullname, bool spam);
// The removal's note for the other moderators goes in a second request, sent
// only when there is a note.
std::optional<Call> removal_note_call(const std::string& fullname, const std::string& note);
Call delete_call(const std::string& fullname);
Call inbox_call(const std::string& fullname, bool on);
Call edit_call(const std::string& fullname, const std::string& text);
Call report_call(const std::string& fullname, const std::string& reason);
// how: "yes", "admin", "special" or "no" (remove).
Call distinguish_call(const std::string& fullname, const std::string& how);
// The award's query (the service takes it in the address).
Call award_call(const std::string& fullname, const std::string& award_id, bool anonymous, const std::string& message);
Call link_flair_call(const std::string& subreddit, const std::string& post_fullname, const std::string& template_id);
Call flair_choices_call(const std::string& subreddit);
Call delete_user_flair_call(const std::string& subreddit, const std::string& user);

// ------------------------------------------------------- local copies
// After a change Reddit accepted, the item held for the menus is replaced
// by a copy carrying the new state, so the next menu offers the label that
// now applies.
enum class Field { Hidden, Locked, Spoiler, Stickied, Over18, Original, Distinguished };
reddit::ThingPtr with_field(const reddit::ThingPtr& item, Field field, bool value);

// ------------------------------------------------------------ choosers
// The link flair choices of Reddit's flair selector answer, in its order.
struct FlairChoice {
    std::string text;
    std::string template_id;
    bool operator==(const FlairChoice&) const = default;
};
// Throws std::runtime_error on an answer that is no selector answer.
std::vector<FlairChoice> flair_choices(std::string_view selector_json);

// The three kinds a distinction may take, in the chooser's order.
const std::vector<std::string>& distinction_kinds();

// What a one-list chooser gives back: the focused row when the user chose
// (OK, Enter, a double click) and a row is focused; none when the chooser
// was dismissed (Escape, its close box) or holds no row.
std::optional<std::size_t> chooser_result(bool chosen, long focused_row, std::size_t rows);

// The award rows of the table, each price + " coins, " + name + ", " +
// description.
std::vector<std::string> award_rows(const std::vector<core::AwardRow>& table);

// The subreddits offered to the user-flair dialog: the moderated ones of
// the subscriptions, with the item's own subreddit added when missing, in
// lower-case order; `which` is the item's subreddit's place.
struct FlairSubs {
    std::vector<std::string> names;
    std::size_t which = 0;
    bool operator==(const FlairSubs&) const = default;
};
// `subscriptions`: [display name, user_is_moderator] in the order Reddit gave.
FlairSubs flair_subreddits(const std::vector<std::pair<std::string, bool>>& subscriptions, const std::string& current);

// ------------------------------------------------------------------ texts
inline constexpr const char* kNoItem = "No item was selected.";
inline constexpr const char* kOops = "Oops.";
inline constexpr const char* kOkay = "Okay!";
inline constexpr const char* kGreat = "Great!";
inline constexpr const char* kUhOh = "Uh oh.";
inline constexpr const char* kNotModerator = "I can't edit this for some reason. Are you actually a moderator?";
inline constexpr const char* kSaved = "Post saved successfully!";
inline constexpr const char* kSavedTitle = "You got it!";
inline constexpr const char* kSaveFailed = "Something went wrong and I couldn't save the post.";
inline constexpr const char* kReportsIgnored = "Report are now being ignored.";
inline constexpr const char* kReportsUnignored = "Reports are no longer being ignored.";
inline constexpr const char* kReportsTitle = "you got it!";
inline constexpr const char* kUnlocked = "The selected item has been unlocked.";
inline constexpr const char* kLocked = "The selected item has been locked.";
inline constexpr const char* kUnspoilered = "The selected item has been set as not containing spoilers.";
inline constexpr const char* kSpoilered = "The selected item has been marked as containing spoilers.";
inline constexpr const char* kUnstickied = "The selected item has been set as not being sticky.";
inline constexpr const char* kStickied = "The selected item has been marked as being sticky.";
inline constexpr const char* kDeleted = "The selected item has been deleted.";
inline constexpr const char* kDeleteFailed = "I couldn't delete the item.";
inline constexpr const char* kRemovePrompt = "Please enter the reason this item is being removed.";
inline constexpr const char* kSfw = "The selected item has been marked as safe for work.";
inline constexpr const char* kNsfw = "The selected item has been marked as not safe for work.";
inline constexpr const char* kNotOriginal = "The selected item has been marked as not original.";
inline constexpr const char* kOriginal = "The selected item has been marked as original content.";
inline constexpr const char* kDeletedRow = "deleted.";
inline constexpr const char* kAllSet = "All set.";
inline constexpr const char* kInboxFailedC = "Something went wrong. Isn't that helpful?";
inline constexpr const char* kWentWrong = "something went wrong. Isn't that helpful?";
inline constexpr const char* kEditCommentPrompt = "Please enter the edit for this comment.";
inline constexpr const char* kEditPostPrompt = "Please enter the edit for this post.";
inline constexpr const char* kCantEdit = "I can't edit this submission.";
inline constexpr const char* kBodyChanged = "Body changed.";
inline constexpr const char* kReportPrompt = "Please enter a summary of what you want to report about this item.";
inline constexpr const char* kReportSent = "Your report has been submitted.";
inline constexpr const char* kReportSentTitle = "Right oh.";
inline constexpr const char* kReportFailed = "The report didn't go through!";
inline constexpr const char* kAwardPostQuestion = "Are you sure you wish to award this post?";
inline constexpr const char* kAwardCommentQuestion = "Are you sure you wish to award this comment?";
inline constexpr const char* kConfirmation = "Confirmation.";
inline constexpr const char* kAwardGiven = "Award given!";
inline constexpr const char* kNoAwards = "There are no awards to give.";
inline constexpr const char* kAwardQuestion = "What award would you like to give?";
inline constexpr const char* kAnonymous = "Anonymous.";
inline constexpr const char* kAwardMessage = "Message to include (optional).";
inline constexpr const char* kDistinctionGiven = "Distinction given!";
inline constexpr const char* kDistinctionRemoved = "Distinction removed!";
inline constexpr const char* kDistinguishColumn = "Distinguish options.?";
inline constexpr const char* kDistinguishName = "Distinguish options.";
inline constexpr const char* kPickFlair = "Please pick a flair.";
inline constexpr const char* kNoFlairs = "This subreddit has no flairs to choose from.";
inline constexpr const char* kFlairFailed = "An error occurred while changing the flair.";
inline constexpr const char* kSubsFailed = "An error occurred while fetching your subscriptions.";
inline constexpr const char* kFlairRemoved =
    "Flair removed. You may need to refresh the post to see this take affect.";
inline constexpr const char* kFlairNotRemoved = "An error occurred and the flair was not removed.";
inline constexpr const char* kNotAvailable = "That is not available in this version of the program.";

}  // namespace actions
