// New posts without windows: a subreddit's posting requirements and the
// guidelines made of them, the checks before a post goes out, the subject
// and body statistics, link flair templates, inline media (kind by file
// name, anchors, the upload and the rich-text body), the submission of text,
// link and crossposts, and the drafts stored on Reddit. The post editor, the
// crosspost editor and the drafts screen read their fields and call these.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reddit/objects.h"

namespace reddit { class Session; }

namespace compose {

// ---------------------------------------------------------------- texts
inline constexpr const char* kNewPostTitle = "New post.";
inline constexpr const char* kReddits = "Reddits.";
inline constexpr const char* kSubreddits = "Subreddits.";
inline constexpr const char* kGuidelines = "Posting guidelines.";
inline constexpr const char* kPostStatistics = "Post Statistics.";
inline constexpr const char* kNoStatistics = "No statistics yet! Write something.";
inline constexpr const char* kFlairs = "Flairs.";
inline constexpr const char* kNoFlair = "No Flair";
inline constexpr const char* kMedia = "Media.";
inline constexpr const char* kAddMedia = "Add.";
inline constexpr const char* kPostAsLink = "Post as link.";
inline constexpr const char* kNotify = "Receive notifications about this post?";
inline constexpr const char* kSaveDraft = "Save as Draft.";
inline constexpr const char* kDeleteDraft = "Delete Draft.";
inline constexpr const char* kNoReddits =
    "You have no subscribed reddits. Please subscribe to one, or navigate to one and click the new post button on "
    "that screen.";
inline constexpr const char* kNewPostHelp =
    "This is the new post dialogue. Use your tab key to navigate forward through the elements and your shift tab "
    "key to go backwards. When your post is ready, tab until you hear the post button and press space or enter on "
    "it.";
inline constexpr const char* kPostSubmitted = "Your post was submitted!";
inline constexpr const char* kNice = "Nice!";
inline constexpr const char* kSubmitFailed = "Your post failed to be submitted!";
inline constexpr const char* kEditableFlair =
    "This flair has an edible text value. What would you like to set as the text?";
inline constexpr const char* kChooseMedia = "Please choose a media file to attach.";
inline constexpr const char* kAnchorPrompt = "Please enter what text should be used to anchor the media.";
inline constexpr const char* kBadAnchor =
    "To post inline media, the anchor has to be set correctly. In your body you must have a piece of text "
    "surrounded by a left and right brace. In the anchor prompt, enter the text between the braces but do not "
    "include the braces.";
inline constexpr const char* kErrorTitle = "Error!";
inline constexpr const char* kDraftSaved = "Draft Saved!";
inline constexpr const char* kDraftNotSaved = "Draft was not saved.";
inline constexpr const char* kDraftDeleted = "Draft Deleted.";
// What the user hears when the requirements or the flairs of a subreddit
// cannot be read.
inline constexpr const char* kRequirementsFailed = "I could not read the posting requirements of this subreddit.";
inline constexpr const char* kFlairsFailed = "I could not read the flairs of this subreddit.";

inline constexpr const char* kCrosspostTitle = "Crossposting.";
inline constexpr const char* kAwSnap = "Aw, Snap!";
inline constexpr const char* kNoSubscriptions = "You have no subscribed subreddits to post to.";
inline constexpr const char* kSameSubreddit =
    "The subreddit you are trying to crosspost to is actually the same as the one the post originates in.";

inline constexpr const char* kDraftsTitle = "Drafts.";
inline constexpr const char* kYourDrafts = "Your Drafts.";
inline constexpr const char* kDraftsHelp =
    "This is a list of your saved drafts. Use your arrow keys to navigate the list and press enter to open one of "
    "the drafts. Go to the end of the list to go back.";
inline constexpr const char* kBack = "Back.";

// The subreddits an editor offers: [subreddit, display name].
using Choices = std::vector<std::pair<std::shared_ptr<const reddit::Subreddit>, std::string>>;
// Every subscription (all pages), sorted by display name without regard to
// case; equal names keep the service's order. Throws when they cannot be read.
Choices subscribed_choices(reddit::Session& s);

// ------------------------------------------------------- requirements
struct Requirements {
    std::optional<std::string> guidelines_text;
    std::optional<long long> title_min, title_max, body_min, body_max;
    std::vector<std::string> body_blacklisted, body_required, title_blacklisted, title_required;
};
// Reads the nine keys the editor uses; a missing or null key is "not set".
// Throws reddit::BadJson for text that is not a JSON object.
Requirements parse_requirements(std::string_view json);
Requirements fetch_requirements(reddit::Session& s, const std::string& subreddit);
// The text of the guidelines field; empty when the subreddit sets nothing.
std::string guidelines_text(const Requirements& r);

enum class Field { None, Subject, Body };
struct Refusal {
    std::string message;  // shown titled "Uh oh!"
    Field focus = Field::None;
};
// The first check the post fails, in the order Reddit's rules are listed;
// nullopt when it passes. Lengths count characters (code points).
std::optional<Refusal> check_post(const Requirements& r, const std::string& subject, const std::string& body);

// ---------------------------------------------------------- statistics
// "W words, N characters, A characters including spaces".
std::string count_line(const std::string& text);
// The statistics field's text for a subject and a body.
std::string stats_text(const std::string& subject, const std::string& body);
// F2: the statistics on one line.
std::string spoken_stats(const std::string& stats);

// --------------------------------------------------------------- flairs
struct FlairTemplate {
    std::string id;
    std::string text;
    bool editable = false;
};
// The user-selectable link flair templates, in the service's order.
std::vector<FlairTemplate> parse_link_flairs(std::string_view json);
std::vector<FlairTemplate> fetch_link_flairs(reddit::Session& s, const std::string& subreddit);
// The rows of a flair list: none without templates, else "No Flair" and
// each template's text.
std::vector<std::string> flair_rows(const std::vector<FlairTemplate>& templates);
// The template behind a flair list row; none for "No Flair", an empty list
// or a row out of range.
std::optional<FlairTemplate> flair_for_row(const std::vector<FlairTemplate>& templates, long row);

// ---------------------------------------------------------- inline media
enum class MediaKind { Video, General, Gif, Image };
// By the file name's extension, without regard to case.
MediaKind media_kind(const std::string& path);
// The file chooser's filter: "Media Files |*.mp4;...".
std::string media_wildcard();
// The anchor stands braced in the body and holds no brace at its ends.
bool anchor_valid(const std::string& body, const std::string& anchor);

struct InlineMedia {
    std::string path;
    MediaKind kind = MediaKind::Image;
};
using MediaMap = std::map<std::string, InlineMedia>;

// Puts each anchor's markdown where "{anchor}" stands; nothing else of the
// body changes, braces of other text included.
std::string replace_anchors(const std::string& body, const std::map<std::string, std::string>& markdown);
// The markdown Reddit turns into an inline media item.
std::string media_markdown(MediaKind kind, const std::string& asset_id);
// Leases an upload for the file, sends it where the lease says and returns
// the asset id. Throws when the file cannot be read or the upload fails.
std::string upload_media(reddit::Session& s, const InlineMedia& media);

// -------------------------------------------------------------- posting
struct NewPost {
    std::string subreddit;  // display name
    std::string title;
    std::string text;       // the text of a text post, the URL of a link post
    bool link = false;
    std::optional<std::string> flair_id;
    std::optional<std::string> flair_text;
    bool send_replies = true;
    MediaMap media;
};
// Submits a post (with its media uploaded first, for a text post whose body
// names them); the new post's id. Throws on any failure, the API's error
// list included.
std::string submit_post(reddit::Session& s, const NewPost& post);
// Crossposts `original` to `destination` under `title` (the original's own
// title when empty), with a flair template id when given.
void crosspost(reddit::Session& s, const reddit::Submission& original, const std::string& destination,
               const std::string& title, const std::optional<std::string>& flair_id);

// --------------------------------------------------------------- drafts
struct Draft {
    std::string id;
    std::string title;
    std::string selftext;
    std::shared_ptr<const reddit::Subreddit> subreddit;  // null: the draft names none
};
// The drafts of an answer of /api/v1/drafts, in the service's order.
std::vector<Draft> parse_drafts(std::string_view json);
std::vector<Draft> fetch_drafts(reddit::Session& s);
// Stores a new draft of a text post in the subreddit.
void create_draft(reddit::Session& s, const std::string& title, const std::string& selftext,
                  const reddit::Subreddit& subreddit);
void delete_draft(reddit::Session& s, const std::string& id);

// ------------------------------------------------- the editors' actions
// What "Post." of the post editor works on.
struct EditorPost {
    std::shared_ptr<const reddit::Subreddit> destination;
    std::string destination_name;  // its display name
    std::string subject;
    std::string body;
    std::vector<FlairTemplate> flairs;  // the templates behind the flair list
    long flair_row = -1;                 // its focused row; -1 when empty
    bool link = false;
    bool notify = true;
    MediaMap media;
};
enum class PostStep {
    RequirementsFailed,  // the requirements could not be read; reported
    Refused,             // a check failed; its message was shown
    Failed,              // the submission failed; reported
    Posted,              // submitted, and "Your post was submitted!" shown
};
struct PostResult {
    PostStep step = PostStep::Failed;
    Field focus = Field::None;  // the field to focus after a refusal
};
// The checks against the requirements fetched anew, the flair text of an
// editable flair asked for, the submission and its report. The success
// message comes after the submission has succeeded and cannot turn it into
// a failure.
// `ask` puts a question with a text to start from and returns the answer
// (empty when cancelled).
using AskText = std::function<std::string(const std::string& question, const std::string& default_value)>;
PostResult post_from_editor(reddit::Session* s, const EditorPost& post, const AskText& ask);

// "Save as Draft.": true when stored (and "Draft Saved!" shown); a failure
// is reported.
bool save_draft_from_editor(reddit::Session* s, const std::string& subject, const std::string& body,
                            const reddit::Subreddit* destination);

// "Post." of the crosspost editor: true when crossposted (and told).
// `flair_row` is the flair list's focused row (-1 when empty, 0 "No
// Flair").
bool crosspost_from_editor(reddit::Session* s, const reddit::Submission& original, const Choices& reddits,
                           long row, const std::string& title, long flair_row);

}  // namespace compose
