// The post screen's media buttons and live-thread button without windows:
// finding a post's media link, the player's argument vector, and following
// or unfollowing a live thread in the stream.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reddit {
class Submission;
class Stream;
}  // namespace reddit

namespace post::media {

inline constexpr const char* kUnsaved = "Post removed from saved list.";
inline constexpr const char* kUnsavedTitle = "Great!";
inline constexpr const char* kRemoveFromStream = "Remove from stream.";
// The word the player takes before the link it is to play at once.
inline constexpr const char* kPlayNow = "playimm";

// The lower-cased host of an http(s) address ("https://a.b:8/x" -> "a.b");
// nullopt for any other scheme or an address without a host.
std::optional<std::string> web_host_of(std::string_view url);
// An http or https address with a host, holding no blank or control character.
bool is_web_link(std::string_view url);

// ---------------------------------------------------------- the media link
// The source address of an outside site's embed: the first src="..." of
// media["oembed"]["html"], unchanged (character references stay as they
// are). nullopt when the media has no such entry or it cannot be read.
std::optional<std::string> embed_source(std::string_view media_json);
// Every link of a text: "http://" or "https://" at a word start, up to the
// last word character of the run of non-blank characters.
std::vector<std::string> text_links(std::string_view text);
// The page of the audio-hosting site is asked for only over https, and only
// from the site's own host or one below it.
bool page_link_allowed(std::string_view link, std::string_view site);
// The first sound file address in an audio-hosting page: on the site's media
// host, "https://media." + site + "/sounds" and the non-blank characters after.
std::optional<std::string> media_address(std::string_view page, std::string_view site);

// Fetches a page and gives its body; throws when it cannot.
using PageFetch = std::function<std::string(const std::string& url)>;
// The post's media link: the embed's source, else the media address in the
// page of the first link of the self text to the audio-hosting site. nullopt
// when there is none or the page cannot be fetched.
std::optional<std::string> find_video(const reddit::Submission& post, std::string_view site, const PageFetch& fetch);
// The audio-hosting page over HTTP, with a time-out and a size cap; a
// non-2xx answer is a failure.
std::string fetch_page(const std::string& url, const std::string& user_agent);

// ---------------------------------------------------------------- player
// The player's argument vector for a link: the program, then one argument of
// "playimm", a blank and the link. nullopt when the link is not a web
// address or the program file does not exist.
std::optional<std::vector<std::string>> player_argv(const std::string& program, const std::string& link);

// ------------------------------------------------------------ live threads
// Follows the live thread `id` (appends it to g.livethreads and puts an
// update stream of it in g.streamthreads) or stops following it (removes it
// from g.livethreads; its stream is left to the stream job, which drops it at
// its next update). `open` makes the update stream. A thread followed again
// while the stream from its earlier following is still in g.streamthreads
// keeps that stream, so its updates are never announced twice. Returns true
// when the thread is followed afterwards.
bool toggle_live_thread(const std::string& id, const std::function<std::shared_ptr<reddit::Stream>()>& open);
// Tells the toggle which stream in g.streamthreads belongs to a thread that
// was followed without it (the streams opened at sign-in).
void remember_live_stream(const std::string& id, const std::shared_ptr<reddit::Stream>& stream);

}  // namespace post::media
