// What the post screen does with its comments, without windows: the texts of
// a refreshed post, the rows that the comments behind a "Load more" row
// become, the comment viewer's information and text, the vote rules, and the
// post information menu's items.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prefs_table.h"
#include "post/post_logic.h"
#include "reddit/objects.h"

namespace reddit {
struct MoreResult;
}

namespace post {

// ---------------------------------------------------------------- texts
inline constexpr const char* kRefreshFailed = "I could not refresh the post.";
inline constexpr const char* kUhOh = "Uh oh!";
inline constexpr const char* kGreat = "Great!";
inline constexpr const char* kOkay = "Okay!";
inline constexpr const char* kRetrieved = " comments retrieved.";
inline constexpr const char* kCommentInformation = "Comment Information.";
inline constexpr const char* kCommentLabel = "Comment.";
inline constexpr const char* kSave = "Save.";
inline constexpr const char* kSaveFailed = "I could not save the comment.";
inline constexpr const char* kUnsaveFailed = "I could not unsave the comment.";
inline constexpr const char* kMoreFailed = "I could not load more comments.";
extern const char* const kCommentHelp;

inline constexpr const char* kReplyPrompt = "What is your reply?";
inline constexpr const char* kReplyPosted = "Reply posted!";
inline constexpr const char* kReplyFailed =
    "I could not post your reply. I've copied it to the clipboard for safe keeping.";
inline constexpr const char* kCommentPrompt = "What is your comment?";
inline constexpr const char* kCommentPosted = "Comment posted!";
inline constexpr const char* kCommentFailed = "I could not send your comment!";
inline constexpr const char* kArchived = "Post is archived and can not be commented on.";
inline constexpr const char* kInformation = "Information.";
inline constexpr const char* kReportQuestion = "What is your reason for reporting?";
inline constexpr const char* kReportSent = "Report sent!";
inline constexpr const char* kReportFailed = "The report did not go through.";
inline constexpr const char* kDeleteQuestion = "Are you sure you wish to delete this comment?";
inline constexpr const char* kConfirmation = "Confirmation.";
inline constexpr const char* kCommentDeleted = "Comment deleted.";
inline constexpr const char* kDeleteFailed = "Comment could not be deleted.";
inline constexpr const char* kDeletedRow = "Deleted.";
inline constexpr const char* kRepliesFailed = "I could not load the replies of this comment.";

inline constexpr const char* kAuthorSubsFailed = "I could not fetch That author's posts.";
inline constexpr const char* kSubredditFailed = "I could not fetch the posts of this subreddit.";

// ---------------------------------------------------------- awards
// The award entries of an item's gildings (award id to count, in the
// service's order) joined by ", ": count, a blank and the award's name from
// the table; an id the table lacks gives an empty entry. None when there
// are no gildings.
std::optional<std::string> award_entries(std::string_view gildings_json, const std::vector<core::AwardRow>& table);

// ------------------------------------------------------------- refresh
// The eight rows of the information list after a refresh.
std::vector<std::string> refreshed_info_rows(const reddit::Submission& post);
// The refreshed body as markdown, before conversion: the self text, the
// link sentence for a link post or an empty self post, and the awards line
// in front.
std::string refreshed_body_markdown(const reddit::Submission& post, const std::vector<core::AwardRow>& table);

// ----------------------------------------------------- more comments
// One row that the fetched comments of a "Load more" row become.
struct MoreRow {
    ItemPtr item;
    std::string label;
    bool has_children = false;
};
struct MoreMerge {
    std::vector<MoreRow> rows;  // appended, in order, as the last children of the placeholder's parent
    std::size_t fetched = 0;    // every item that came, the skipped ones too
    std::string spoken() const { return std::to_string(fetched) + kRetrieved; }
};
// The items at the placeholder's own depth become rows; deeper ones arrive
// as the replies of those rows. A "continue this thread" placeholder is
// answered by a page of its own, whose depths start again: the items that
// take its place are its rows.
MoreMerge merge_more(const reddit::MoreComments& placeholder, const reddit::MoreResult& fetched);

// ------------------------------------------------------ comment viewer
std::vector<std::string> comment_info_rows(const reddit::Comment& comment);
// The comment's text as HTML for the text model, awards line first.
std::string comment_viewer_html(const reddit::Comment& comment, const std::vector<core::AwardRow>& table);

// ---------------------------------------------------------------- votes
enum class VoteKey { Up, Down, Clear };
struct VoteRule {
    reddit::Vote target;     // the state the vote asks for (also the refusal test)
    const char* sound;       // sound-pack name
    const char* refusal;     // shown when the comment already has that state
    const char* failure;     // send_error2's sentence
    bool queued;             // on the background scheduler (else at once)
    bool refetch;            // a comment is fetched again afterwards
    bool sets_likes;         // the local state follows at once
};
const VoteRule& vote_rule(VoteKey key);
// The refusal text when a comment's vote already is the target; none for a
// post (a vote on the post is always sent).
std::optional<std::string> vote_refusal(VoteKey key, reddit::Vote likes, bool is_post);

// A copy of a comment or post with another vote state; the item itself for
// any other kind.
ItemPtr with_likes(const ItemPtr& item, reddit::Vote likes);
reddit::Vote likes_of(const reddit::Thing& item);
// The fetched comment in place of the held one: every field of the fetched
// copy, the replies (which a single fetch does not carry) and depth kept.
ItemPtr refetched(const reddit::Comment& held, const reddit::Comment& fetched);

// ---------------------------------------------------------------- fullnames
std::string fullname_of(const reddit::Thing& item);
std::string id_of(const reddit::Thing& item);

// ----------------------------------------------- post information menu
enum class InfoItem { Copy, AuthorProfile, MessageAuthor, AuthorSubmissions, ViewSubreddit, CopyLink, Launch,
                      DeleteFlair, AssignFlair };
struct InfoMenuItem {
    InfoItem item;
    const char* label;
};
// What the listing source of the post list says about the flair items.
struct SourceFacts {
    bool redditor_listing = false;  // a redditor's post listing
    bool moderator = false;         // the moderator test passes
};
// The menu for a post, in order. `me`: the signed-in user's name.
std::vector<InfoMenuItem> info_menu(const reddit::Submission& post, const SourceFacts& source, std::string_view me);
// "https://" + host + permalink.
std::string post_link(const reddit::Submission& post, std::string_view host);

// "View author submissions." closes the post screen for good: the closed
// post leaves the post history, so a post opened later from the listing does
// not return to it. Removes the top entry when it is that post.
void drop_closed_post(std::vector<ItemPtr>& history, const std::string& post_id);

}  // namespace post
