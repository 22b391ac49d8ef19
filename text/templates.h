// The spoken lines of posts and comments, built from the user's templates,
// and the small text services that many screens share.
//
// Templates are filled in one pass: the text of a title, a body or a flair
// is put into the line as written, so a title that contains "%votes" is
// heard as "%votes", never as the score.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/dates.h"

namespace reddit {
class Thing;
class Comment;
class Redditor;
}  // namespace reddit

namespace text {

// The settings the templates read: the program's are copied from its
// settings record g; each call works on one such value, so a template changed
// on the GUI thread while a stream job builds lines is seen whole, old or new.
struct TemplateSettings {
    std::string postformat = "%flair %title by %author";
    std::string comment_format = "%author - %comment";
    // The subreddit's own value of a text format option ("pf" or "cf"), or
    // nullopt when it has none, so the global one applies. May be empty.
    std::function<std::optional<std::string>(std::string_view subreddit, std::string_view key)>
        format_option;
};

// The templates in force now: g.postformat, g.comment_format and each
// subreddit's "pf" and "cf" options of g.redditdict, copied under
// core::formats_lock. Safe on any thread.
TemplateSettings program_template_settings();

// Where the forms without a settings argument take their settings from:
// program_template_settings(), unless another source is installed (an
// empty function restores it). Thread-safe; the source may be called from
// any thread.
void install_template_settings(std::function<TemplateSettings()> source);
TemplateSettings current_template_settings();

// The line of a post or of a comment (a comment gives format_comment). A
// non-empty rn puts the post's subreddit and ", " in front. Throws
// std::invalid_argument for any other kind of item.
std::string post_name(const reddit::Thing& post, std::string_view rn, const TemplateSettings& s);
std::string post_name(const reddit::Thing& post, std::string_view rn = "");

// The line of a comment; the body stays markdown.
std::string format_comment(const reddit::Comment& comment, const TemplateSettings& s);
std::string format_comment(const reddit::Comment& comment);

// The display name of an item's author; with mod the acting moderator of a
// moderation item, with too the recipient of a message. "Deleted." when
// there is none (an item of another kind than a post or a comment, such as
// a message from a subreddit, gives the subreddit's name instead).
std::string format_author(const reddit::Thing& a, bool mod = false, bool too = false);

// An inbox reply notice gets a subject that says what it replies to: a
// subject "post reply" or "comment reply" becomes "post reply to " or
// "comment reply to " + the post's title. Other subjects and other kinds of
// item stay as they are.
void message_format(reddit::Thing& x);

// A sort choice as the pair a listing takes: [method, time filter or none].
using SortPair = std::pair<std::string, std::optional<std::string>>;
// Throws std::invalid_argument for a text that is not one of the fifteen.
SortPair convert_choice(std::string_view text);
inline SortPair convert_choice(const SortPair& p) { return p; }
// The fifteen sort choice texts, in the order the sort lists show them.
const std::vector<std::string>& sort_choice_texts();

// The awards line of a post or comment, "Awarded: 2 Gold, 1 Silver.", from
// its gildings (the JSON object of award id to count, in the service's
// order) and the award table (rows [name, id, description, price]). An id
// the table does not hold is left out; the line is empty when no award is
// left to name. The line is meant to join an HTML text: names are escaped.
std::string awards_line(std::string_view gildings_json,
                        const std::vector<std::vector<std::string>>& table);

// What parse_profile reads of a redditor of the client, taken from the
// object and its kept JSON. The moderated subreddits and the trophies are
// further requests: the caller sets the two callables.
ProfileData profile_data(const reddit::Redditor& r);

}  // namespace text
