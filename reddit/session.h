// The Reddit session: OAuth tokens, requests with the house rules (user
// agent, raw_json=1, bearer token, rate limits), failures as exceptions of
// errors.h, and the operations the screens use. Thread-safe: any number of
// workers may use one session at once. Tokens, codes and the client secret
// never appear in an exception's message.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <deque>
#include <utility>
#include <vector>

#include "reddit/errors.h"
#include "reddit/objects.h"

namespace reddit {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Settings {
    std::string client_id;
    std::string client_secret;  // empty for an installed-app client
    std::string user_agent;
    std::string redirect_uri;
    std::string www_base = "https://www.reddit.com";
    std::string oauth_base = "https://oauth.reddit.com";
    long connect_timeout_ms = 15000;
    long timeout_ms = 60000;
    // Longest wait for an exhausted rate limit or a 429 before one retry.
    std::chrono::milliseconds max_rate_wait{std::chrono::seconds(60)};
    // Longest back-off of a stream between polls (pause_after not negative).
    std::chrono::milliseconds max_stream_wait{std::chrono::seconds(16)};
    // Largest answer body taken from the API; a larger one is TooLarge.
    std::uint64_t max_answer_bytes = 64ull << 20;
};

// --------------------------------------------------------------- sign-in
// The address the browser opens to ask the user for access.
std::string authorization_url(const Settings& s, std::string_view state, std::string_view scope = "*",
                              std::string_view duration = "permanent");
// Exchanges the code the user pasted for the refresh token. Throws OAuth when
// the code is refused, RequestFailed (Certificate for a failed secure
// connection) when there is no answer.
std::string exchange_code(const Settings& s, std::string_view code);

// ----------------------------------------------------------------- sorts
// A sort method ("new", "hot", "rising", "top", "controversial", "best",
// "relevance", "comments") with a time filter ("hour", "day", "week",
// "month", "year", "all" or empty).
struct Sort {
    std::string method = "hot";
    std::string time_filter;
};

class Session;

// --------------------------------------------------------------- listings
// A listing that fetches its pages with `after` while it is walked. Not for
// use by two threads at once; copy it (before walking) to walk it twice.
class Listing {
public:
    Listing(std::shared_ptr<Session> session, std::string path, Params params,
            std::optional<std::size_t> limit);
    // The next item; nullptr at the end. Throws on a failed page.
    ThingPtr next();
    // Everything that is left.
    std::vector<ThingPtr> all();
    // The fullname to continue after (the last page's `after`), empty at the end.
    const std::string& after() const { return after_; }
    // Starts the listing after a given fullname (paging from "Load More.").
    void set_after(std::string fullname) { after_ = std::move(fullname); }
    const std::string& path() const { return path_; }
    const Params& params() const { return params_; }
    std::optional<std::size_t> limit() const { return limit_; }
    std::size_t yielded() const { return yielded_; }

private:
    void fetch_page();
    std::shared_ptr<Session> session_;
    std::string path_;
    Params params_;
    std::optional<std::size_t> limit_;  // nullopt: to the end
    std::string after_;
    std::vector<ThingPtr> page_;
    std::size_t pos_ = 0;
    std::size_t yielded_ = 0;
    bool exhausted_ = false;
    bool started_ = false;
};

// ---------------------------------------------------------------- streams
// An endless stream of new items of a listing, oldest first, each once.
// pause_after: negative: the nothing-new marker (nullptr) after every poll;
// n >= 0: the marker after n+1 polls in a row brought nothing (waiting with
// a bounded exponential back-off between them); nullopt: never a marker.
// skip_existing: the items that exist when the stream starts are not given.
// One thread at a time.
class Stream {
public:
    using Fetch = std::function<std::vector<ThingPtr>(std::size_t limit, const std::string& before)>;
    Stream(Fetch fetch, std::optional<int> pause_after, bool skip_existing,
           std::chrono::milliseconds max_wait);
    // The next new item, or nullptr: nothing new for now.
    ThingPtr next();
    // For stopping a stream that waits between polls from another thread.
    void cancel() { cancelled_ = true; }

private:
    void poll();
    bool seen(const std::string& key);
    Fetch fetch_;
    std::optional<int> pause_after_;
    bool skip_existing_;
    std::chrono::milliseconds max_wait_;
    std::deque<ThingPtr> ready_;
    std::deque<std::string> seen_order_;
    std::unordered_set<std::string> seen_set_;
    std::string before_;
    int without_before_ = 0;
    int polls_without_new_ = 0;
    double backoff_s_ = 1;
    std::atomic<bool> cancelled_{false};
    bool marker_due_ = false;
};

// ------------------------------------------------------------ lazy items
// An item named by id or name, fetched at the first fetch() and then kept.
template <class T>
class Lazy {
public:
    Lazy(std::string key, std::function<std::shared_ptr<const T>()> fetcher)
        : state_(std::make_shared<State>()) {
        state_->key = std::move(key);
        state_->fetcher = std::move(fetcher);
    }
    const std::string& key() const { return state_->key; }
    std::shared_ptr<const T> fetch() const {
        std::lock_guard<std::mutex> lock(state_->m);
        if (!state_->item) state_->item = state_->fetcher();
        return state_->item;
    }
    bool fetched() const {
        std::lock_guard<std::mutex> lock(state_->m);
        return state_->item != nullptr;
    }

private:
    struct State {
        std::mutex m;
        std::string key;
        std::function<std::shared_ptr<const T>()> fetcher;
        std::shared_ptr<const T> item;
    };
    std::shared_ptr<State> state_;
};

// The result of expanding one more-comments node.
struct MoreResult {
    std::vector<ThingPtr> items;  // everything fetched, in the order received (replies nested too)
    std::vector<ThingPtr> top;    // the items that take the node's place, replies nested
};

// ----------------------------------------------------------------- session
class Session : public std::enable_shared_from_this<Session> {
public:
    static std::shared_ptr<Session> create(Settings settings, std::string refresh_token);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    const Settings& settings() const { return settings_; }

    // ---- raw requests on API paths ("/api/v1/me"); answers checked: a 2xx
    // answer must be JSON or empty (BadJson otherwise).
    std::string request_raw(std::string_view method, std::string_view path, const Params& query = {},
                            const Params& form = {});
    std::string get_raw(std::string_view path, const Params& query = {}) {
        return request_raw("GET", path, query);
    }
    std::string post_raw(std::string_view path, const Params& form = {}) {
        return request_raw("POST", path, {}, form);
    }
    // The same, turned into objects (an API error list becomes ApiError). An
    // empty answer to post() (a 204) holds no objects.
    std::vector<ThingPtr> get(std::string_view path, const Params& query = {});
    std::vector<ThingPtr> post(std::string_view path, const Params& form = {});
    Page get_page(std::string_view path, const Params& query = {});

    // ---- the user
    // The signed-in redditor, asked once and then kept.
    std::shared_ptr<const Redditor> me();
    std::string preferences();                               // JSON text
    std::string update_preferences(const std::string& json); // PATCH; JSON text of the new preferences
    int unread_count();                                       // unread inbox items

    // ---- lazy items by id or name
    Lazy<Submission> submission(std::string id);
    Lazy<Comment> comment(std::string id);
    Lazy<Redditor> redditor(std::string name);
    Lazy<Subreddit> subreddit(std::string name);
    Lazy<LiveThread> live_thread(std::string id);
    Lazy<Multireddit> multireddit(std::string owner, std::string name);
    // Items by fullname ("t3_abc", "t1_def"), in one request per 100.
    std::vector<ThingPtr> info(const std::vector<std::string>& fullnames);

    // ---- listings (limit: default 100, nullopt for no limit)
    static constexpr std::size_t kDefaultLimit = 100;
    Listing listing(std::string path, Params params = {}, std::optional<std::size_t> limit = kDefaultLimit);
    Listing front_page(const Sort& sort, std::optional<std::size_t> limit = kDefaultLimit);
    Listing subreddit_listing(const std::string& name, const Sort& sort,
                              std::optional<std::size_t> limit = kDefaultLimit);  // "all" for r/all
    Listing redditor_submissions(const std::string& name, const Sort& sort,
                                 std::optional<std::size_t> limit = kDefaultLimit);
    Listing redditor_comments(const std::string& name, const Sort& sort,
                              std::optional<std::size_t> limit = kDefaultLimit);
    // which: "saved", "upvoted", "downvoted", "submitted", "hidden", "comments", "gilded".
    Listing user_listing(const std::string& which, std::optional<std::size_t> limit = kDefaultLimit,
                         const Sort* sort = nullptr);
    Listing multireddit_listing(const std::string& owner, const std::string& name, const Sort& sort,
                                std::optional<std::size_t> limit = kDefaultLimit);
    // subreddit empty: all of Reddit.
    Listing search(const std::string& subreddit, const std::string& query, const Sort& sort,
                   std::optional<std::size_t> limit = kDefaultLimit);
    // which: "inbox", "unread", "messages", "comments", "selfreply", "mentions", "sent".
    Listing inbox(const std::string& which, std::optional<std::size_t> limit = kDefaultLimit);
    Listing live_updates(const std::string& thread_id, std::optional<std::size_t> limit = kDefaultLimit);

    // The pinned post in slot `number` (1 or 2); NotFound when there is none.
    std::shared_ptr<const Submission> sticky(const std::string& subreddit, int number);

    // ---- streams (see Stream)
    std::unique_ptr<Stream> subreddit_stream(const std::string& name, std::optional<int> pause_after = -1,
                                             bool skip_existing = false);
    std::unique_ptr<Stream> multireddit_stream(const std::string& owner, const std::string& name,
                                               std::optional<int> pause_after = -1,
                                               bool skip_existing = false);
    std::unique_ptr<Stream> inbox_stream(std::optional<int> pause_after = -1, bool skip_existing = false);
    // Updates carry their thread's id in LiveUpdate::thread_id.
    std::unique_ptr<Stream> live_stream(const std::string& thread_id, std::optional<int> pause_after = -1,
                                        bool skip_existing = true);

    // ---- comments
    // A post with its comment forest in a comment sort ("confidence", "top",
    // "new", "controversial", "old", "qa", ...); limit as the API takes it.
    SubmissionWithComments comments(const std::string& submission_id, const std::string& sort = "confidence",
                                    int limit = 2048);
    // The comments a more-comments node stands for.
    MoreResult more_comments(const std::string& link_fullname, const MoreComments& more,
                             const std::string& sort = "confidence");
    // Replaces more-comments nodes of a forest by what they stand for, the
    // largest first, at most `limit` of them (nullopt: all), skipping nodes
    // standing for fewer than `threshold` comments. Returns the new forest;
    // nodes not expanded stay in it.
    std::vector<ThingPtr> replace_more(const std::string& link_fullname, const std::vector<ThingPtr>& forest,
                                       const std::string& sort = "confidence",
                                       std::optional<std::size_t> limit = std::nullopt,
                                       std::int64_t threshold = 0);

    // ---- actions on items by fullname
    void vote(const std::string& fullname, Vote direction);  // Vote::None clears
    void save(const std::string& fullname);
    void unsave(const std::string& fullname);
    void hide(const std::string& fullname);
    void unhide(const std::string& fullname);
    std::shared_ptr<const Comment> reply(const std::string& parent_fullname, const std::string& text);
    void mark_read(const std::vector<std::string>& fullnames);

    // ---- multireddits
    std::vector<std::shared_ptr<const Multireddit>> my_multireddits();
    std::shared_ptr<const Multireddit> get_multireddit(const std::string& owner, const std::string& name);
    void multireddit_add(const std::string& owner, const std::string& name, const std::string& subreddit);
    void multireddit_remove(const std::string& owner, const std::string& name, const std::string& subreddit);

    // Percent-encodes a name for a path segment.
    static std::string enc(std::string_view s);

    // Number of requests sent (tests and diagnostics).
    std::size_t requests_sent() const { return requests_sent_.load(); }

    struct Answer {
        int status = 0;
        std::string reason;
        std::string body;
        std::string location;
    };
    // One checked API request; `follow`: false keeps 3xx answers (sticky posts).
    Answer send(std::string_view method, std::string_view path, const Params& query, const Params& form,
                const std::string* json_body = nullptr, bool allow_redirect_answer = false);

private:
    Session(Settings settings, std::string refresh_token);
    std::string access_token(const std::string& failed = {});
    void wait_for_rate_limit();
    void note_rate_limit(const std::string& remaining, const std::string& reset);

    Settings settings_;
    std::mutex token_mutex_;
    std::string refresh_token_;
    std::string access_token_;
    std::chrono::steady_clock::time_point token_expiry_{};
    std::mutex rate_mutex_;
    std::chrono::steady_clock::time_point rate_resume_{};
    std::mutex me_mutex_;
    std::shared_ptr<const Redditor> me_;
    std::atomic<std::size_t> requests_sent_{0};
};

}  // namespace reddit
