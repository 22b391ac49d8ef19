// The post screen's rules without windows: the rows of the information list,
// the history of viewed posts, the post history and where closing returns,
// the rows of the comment tree and their cues, and the comment load with its
// worker.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/wxg.h"

namespace reddit {
class Thing;
class Submission;
class Comment;
}  // namespace reddit

namespace post {

using ItemPtr = std::shared_ptr<const reddit::Thing>;

// ---------------------------------------------------------------- texts
inline constexpr const char* kPostInformation = "Post Information.";
inline constexpr const char* kComments = "Comments.";
inline constexpr const char* kCrosspostQuestion = "This is a crosspost. would you like to load the original instead?";
inline constexpr const char* kQuestionTitle = "Question.";
inline constexpr const char* kRefresh = "Refresh.";
inline constexpr const char* kModeratorActions = "Moderator Actions.";
inline constexpr const char* kClose = "Close.";
inline constexpr const char* kUnsave = "Unsave.";
inline constexpr const char* kPlaySonavel = "Play video in sonavel.";
inline constexpr const char* kPlayWeb = "Play video in your web browser.";
inline constexpr const char* kRemoveThread = "Remove thread from stream.";
inline constexpr const char* kAddThread = "Add thread to stream.";
inline constexpr const char* kContinueThread = "continue this thread.";
inline constexpr const char* kLoadMoreTop = "Load more comments.";
inline constexpr const char* kIsCrosspost = "This is a crosspost.";
// What the user hears and reads when the comments could not be fetched.
inline constexpr const char* kCommentsFailed = "I could not load the comments of this post.";
inline constexpr const char* kPostFailed = "I could not load the post!";
inline constexpr const char* kParentFailed = "I could not load the original post, so the crosspost is shown.";
inline constexpr const char* kNotAvailable = "That is not available in this version of the program.";

extern const char* const kPostHelp;

// "yes" for true, "no" otherwise.
std::string yesno(bool se);

// "Close all " + n + " posts."; the button is made when n > 1.
std::string close_all_label(std::size_t n);

// ---------------------------------------------------- information list
// The rows of the information list of the post shown, in order.
std::vector<std::string> info_rows(const reddit::Submission& post);

// ----------------------------------------------------- the post's parts
// The service's web host (live-thread pages) and the outside audio-hosting
// site's host name: settings, each overridable by an environment variable
// (QUELMO_REDDIT_WEB_HOST, QUELMO_AUDIO_HOST).
std::string web_host();
std::string audio_host();
// The media button is made: `media` is neither none nor an empty list, or
// the self text names the audio-hosting site.
bool has_media(const reddit::Submission& post, std::string_view audio_host);
// The live-thread id of a post whose address is a live-thread page of the
// service ("https://" + host + "/live/..."); nullopt for any other post.
std::optional<std::string> live_thread_id(std::string_view url, std::string_view host);
// The id of the original post of a crosspost: the first entry of
// crosspost_parent_list, else the crosspost_parent fullname without "t3_";
// nullopt when the post is not a crosspost or names no original.
std::optional<std::string> crosspost_parent_id(const reddit::Submission& post);
// The post id of a comment (its link_id without "t3_").
std::string post_id_of(const reddit::Comment& comment);

// ------------------------------------------- history of viewed posts
// Records an opened post in g.viewed: an entry for the same post id is
// removed first, so the history holds each post once, newest last; at most
// core::kViewedMax entries stay.
void record_viewed(std::vector<core::ViewedPost>& viewed, const std::string& id, const std::string& title);

// ------------------------------------------------------- post history
// Closing one post screen: the post being closed leaves the history; when
// another is below it, that one leaves too and is returned, to be opened
// again (its opening pushes it back). Null: return to the came-from screen.
ItemPtr pop_for_close(std::vector<ItemPtr>& history);
// Closing every post: the history is cut down to its top entry, so the
// closing that follows returns to the came-from screen.
void cut_to_top(std::vector<ItemPtr>& history);

// Where closing the post screen returns, by the came-from code.
enum class ReturnTo { PostList, Home, Message, Stream, ModPanel, History };
ReturnTo return_target(int actual);

// ----------------------------------------------------- comment tree rows
// A row's label: a comment's line (comment template), "continue this
// thread." or "Load more comments." for a top-level placeholder, "Load more
// comments, (" + N + " available." for one below a comment.
std::string comment_row_label(const reddit::Thing& item, bool top_level);
// A comment row shows an expander: the comment has replies.
bool row_has_children(const reddit::Thing& item);

// What the selection of a row plays. nullopt: a placeholder (nothing, and
// the event is not passed on).
struct Cues {
    bool more = false;        // the more-items sound
    std::string vote_sound;   // "", "upvote" or "downvote"
};
std::optional<Cues> selection_cues(const reddit::Thing& item, bool hasmore2, std::string_view me);

// ------------------------------------------------------- comment loads
// Issuing, withdrawing and delivering a comment load. The check of the load
// id and the change of the hand-off happen under one lock, so a result
// checked just before a withdrawal can never land in the slot afterwards.
struct CommentLoads {
    // A new load: "id2" = "id" + 1 and the hand-off emptied.
    static std::int64_t issue(core::ThreadPool& pool, core::CommentSlot& slot);
    // No load is wanted any more ("id2" = -1), the hand-off emptied.
    static void withdraw(core::ThreadPool& pool, core::CommentSlot& slot);
    // Stores the result when the load is still wanted; false when dropped.
    static bool deliver(core::ThreadPool& pool, core::CommentSlot& slot, std::int64_t id,
                        std::vector<ItemPtr> items);
    static bool current(const core::ThreadPool& pool, std::int64_t id);
};

// The comment worker: fetches the top-level items and hands them to the
// slot while the load is wanted. A failed fetch of a load still wanted goes
// to `failed` (which must not touch windows: it is called on this thread).
void thread_comments(const std::function<std::vector<ItemPtr>()>& fetch, std::int64_t id,
                     core::ThreadPool& pool, core::CommentSlot& slot,
                     const std::function<void(std::exception_ptr)>& failed);

}  // namespace post
