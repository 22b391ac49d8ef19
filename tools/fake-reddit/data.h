// The made-up Reddit that the fake-reddit program serves: subreddits with
// posts, comment trees, an inbox, multireddits and live threads, generated
// from a seed so every run shows the same content, plus the few things the
// signed-in user changes (votes, saves, hides, replies, messages).
//
// New items arrive by wall clock: every `interval` seconds one new post in the
// feed multireddit's subreddit, one new post by a friend, one new inbox item
// and one new update in each live thread, so a client that polls sees its
// streams grow. Everything here is guarded by one mutex; JSON is produced as
// text so the server code stays free of the JSON library's types.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace fake_reddit {

// Text helpers every part of the fake world shares.
std::string html_escape(const std::string& s);  // & < > " ' as entities
std::string lower(std::string s);               // ASCII lower case

struct WorldOptions {
    std::string username = "quelmo_tester";
    std::vector<std::string> friends = {"friendly_fern", "night_owl_reader"};
    unsigned seed = 4242;
    int interval_seconds = 20;  // one new item in each stream this often
    double start_time = 0;      // seconds since the epoch; 0: now
    // The user already has the program's feed multireddit; without it the
    // program's sign-in must create it.
    bool feed_multi = true;
};

struct Post {
    std::string id;
    std::string subreddit;
    std::string author;
    std::string title;
    std::string selftext;       // markdown
    std::string selftext_html;  // its HTML
    std::string url;            // empty for a self post
    std::string flair;
    double created = 0;
    int base_score = 1;
    int comment_target = 0;  // comments generated for it
    bool stickied = false;
    bool over_18 = false;
    bool spoiler = false;
    bool locked = false;
    // What the link is, as Reddit tells it apart: "" (a self post or a plain
    // link), "image", "gallery", "video", "embed" or "crosspost".
    std::string media;
    std::string crosspost_of;  // the original's id, for a crosspost
};

struct Comment {
    std::string id;
    std::string post_id;
    std::string parent;  // fullname: "t3_..." or "t1_..."
    std::string author;
    std::string body;
    std::string body_html;
    double created = 0;
    int base_score = 1;
    int depth = 0;
    std::vector<std::size_t> children;  // indexes into the post's comment list
};

struct Message {  // a private message (t4) or a comment reply (t1) in the inbox
    std::string id;
    bool was_comment = false;
    std::string author;      // empty for a message sent by a subreddit's moderators
    std::string subreddit;   // that subreddit
    std::string dest;
    std::string subject;
    std::string body;
    std::string body_html;
    double created = 0;
    bool unread = true;
    std::string post_id;     // comment replies: the post
    std::string parent;      // the fullname replied to (a conversation's first message has none)
    std::string first_message;  // later messages of a conversation: its first message's id
    std::vector<Message> replies;  // the rest of a conversation, oldest first
};

struct Multi {
    std::string owner;
    std::string name;
    std::string description;
    std::vector<std::string> subreddits;
    double created = 0;
};

struct LiveUpdate {
    std::string id;  // uuid form
    std::string author;
    std::string body;
    std::string body_html;
    double created = 0;
};

struct LiveThread {
    std::string id;
    std::string title;
    std::string description;
    double created = 0;
    std::vector<LiveUpdate> updates;  // oldest first
};

struct SubredditInfo {
    std::string name;
    std::string id;  // base36, without "t5_"
    std::string title;
    std::string description;
    int subscribers = 0;
    double created = 0;
    bool subscribed = true;
};

// Parameters of a listing request.
struct ListingQuery {
    std::string sort = "hot";  // hot, new, top, controversial, rising, best, relevance, comments
    std::string t = "all";     // hour, day, week, month, year, all
    int limit = 25;
    std::string after, before;
};

class World {
public:
    explicit World(WorldOptions options = {});

    const WorldOptions& options() const { return options_; }
    double now() const;
    // Moves the world's clock forward (tests use it instead of waiting).
    void advance(std::chrono::seconds by);
    double start_time() const { return t0_; }

    // ---- JSON answers (text) ----
    std::string me();
    std::string prefs() const;
    std::string patch_prefs(const std::string& json_body);
    std::string karma() const;
    std::string friends() const;

    // Posts of these subreddits ("all", "popular": every subreddit; "friends":
    // posts of the user's friends; empty list: the front page).
    std::string subreddit_listing(const std::vector<std::string>& subs, const ListingQuery& q);
    std::string user_listing(const std::string& user, const std::string& what, const ListingQuery& q);
    std::string multi_listing(const std::string& owner, const std::string& name, const ListingQuery& q);
    std::string search(const std::string& sub, const std::string& text, const std::string& type,
                       const ListingQuery& q);
    std::optional<std::string> subreddit_about(const std::string& sub);
    std::string subreddit_rules(const std::string& sub);
    std::string subscriptions(const ListingQuery& q);
    std::optional<std::string> user_about(const std::string& user);
    // The id of a subreddit's pinned post in slot 1 or 2.
    std::optional<std::string> sticky(const std::string& sub, int slot);
    std::optional<std::string> post_permalink(const std::string& id);

    // GET /comments/{id}: [post listing, comment listing], or nullopt for an unknown post.
    std::optional<std::string> comments_page(const std::string& post_id, const std::string& focus_comment,
                                             int limit, int depth, const std::string& sort);
    std::string more_children(const std::string& link_id, const std::vector<std::string>& children,
                              const std::string& sort, int depth, int limit_children);
    std::string info(const std::vector<std::string>& fullnames);

    // Inbox: where = inbox, unread, messages, comments, selfreply, mentions, sent.
    std::string inbox(const std::string& where, const ListingQuery& q, bool mark_read);
    int unread_count();
    void mark_read(const std::vector<std::string>& fullnames, bool read);
    void mark_all_read();
    // Returns the API's error list (empty on success).
    std::string compose(const std::string& to, const std::string& subject, const std::string& text);

    std::string multis_of(const std::string& owner);
    std::optional<std::string> multi(const std::string& owner, const std::string& name);
    std::string multi_add(const std::string& owner, const std::string& name, const std::string& sub);
    bool multi_remove(const std::string& owner, const std::string& name, const std::string& sub);
    std::string multi_create(const std::string& owner, const std::string& name, const std::string& model_json);

    std::optional<std::string> live_about(const std::string& id);
    std::optional<std::string> live_updates(const std::string& id, const ListingQuery& q);
    std::string live_by_ids(const std::vector<std::string>& ids);

    // Actions on a fullname. `false` when the item does not exist.
    bool vote(const std::string& fullname, int dir);
    bool save(const std::string& fullname, bool saved);
    bool hide(const std::string& fullname, bool hidden);
    // POST /api/comment: the new comment's JSON answer, or an API error answer.
    std::string comment(const std::string& parent_fullname, const std::string& text);
    // POST /api/editusertext: the edited item, or an API error answer.
    std::string edit(const std::string& fullname, const std::string& text);
    // POST /api/del: the user's own post or comment becomes "[deleted]".
    bool remove(const std::string& fullname);
    // POST /api/submit: kind "self" or "link"; the API's answer.
    std::string submit(const std::string& sub, const std::string& kind, const std::string& title,
                       const std::string& text, const std::string& url);
    // POST /api/subscribe; false when a subreddit is unknown.
    bool subscribe(const std::vector<std::string>& subs, bool on);
    // GET /r/{sub}/api/link_flair_v2: the link flair templates users may pick.
    std::optional<std::string> link_flairs(const std::string& sub);
    // GET /r/{sub}/api/widgets: the top bar and side bar items.
    std::optional<std::string> widgets(const std::string& sub);

    // ---- comment interaction: reports, deletes, refresh (defined in data_comments.cpp)
    // POST /api/report: false when the item does not exist.
    bool report(const std::string& fullname, const std::string& reason);
    // The reports received, [fullname, reason], in order.
    std::vector<std::pair<std::string, std::string>> reports() const;

    // ---- media and text recognition (defined in data_media.cpp)
    // The picture of a printed notice (a BMP of kNoticeWidth by
    // kNoticeHeight), and the words printed on it.
    static constexpr int kNoticeWidth = 120;
    static constexpr int kNoticeHeight = 40;
    static std::string notice_picture();
    static std::string notice_words();
    // Adds, once, an image post in r/QuelmoPictures whose picture is the
    // notice served at `picture_url`; returns its id.
    std::string add_picture_post(const std::string& picture_url);
    std::string picture_post_id() const;
    // The text-recognition service's answer to the bytes posted as "image":
    // {"result": the notice's words} for a grey JPEG of the notice at twice
    // its size, {"error": ...} without a result for anything else.
    static std::string ocr_answer(const std::string& image);

    // ---- web preferences and per-subreddit options (defined in data_prefs.cpp)

    // ---- editors: comments, messages, redditor search (defined in data_compose.cpp)
    // GET /users/search: the known redditors whose names hold `q` (any case),
    // by name, a page of `query.limit` after `query.after`.
    // POST /api/compose as Reddit checks it: a recipient no redditor (nor
    // "#subreddit" / "/r/subreddit") has is refused; `from_sr` sends in a
    // subreddit's name. Returns the API's answer with its error list.
    std::string compose_checked(const std::string& to, const std::string& subject, const std::string& text,
                                const std::string& from_sr);
    // The messages the user sent, oldest first: [to, subject, text, from_sr].
    std::vector<std::vector<std::string>> sent_messages() const;

    // ---- subreddit and redditor lookups, profiles, friends (defined in data_people.cpp)
    // GET /subreddits/{default,popular,premium,mine/moderator}: which = the
    // last word ("default", "popular", "premium", "moderator").
    std::string people_subreddits(const std::string& which, const ListingQuery& q);
    // GET /api/recommend/sr/{names}: [{"sr_name": ...}] of other subreddits.
    std::string people_recommend(const std::vector<std::string>& names);
    // The name of a subreddit picked at random (GET /r/random redirects there).
    std::string people_random_subreddit();
    // POST /api/site_admin: the API's answer ({"json": {"errors": [...]}}).
    std::string people_create_subreddit(const std::string& name, const std::string& title);
    // GET /users/popular (profile subreddits) and /users/search (redditors).
    std::string people_users_popular(const ListingQuery& q);
    std::string people_users_search(const std::string& text, const ListingQuery& q);
    // GET /user/{user}/about with the user's relations as they are now.
    std::optional<std::string> people_user_about(const std::string& user);
    // GET /api/v1/me with the profile title and description set here.
    std::string people_me();
    // The user's friends, trusted users and blocked users ("UserList").
    std::string people_friends();
    std::string people_trusted();
    std::string people_blocked();
    // false when no redditor has that name.
    bool people_set_friend(const std::string& user, bool on);
    bool people_set_trusted(const std::string& user, bool on);
    bool people_set_blocked(const std::string& user, bool on);
    // GET /api/v1/user/{user}/trophies and /user/{user}/moderated_subreddits.
    std::optional<std::string> people_trophies(const std::string& user);
    std::optional<std::string> people_moderated(const std::string& user);
    // PATCH /api/v1/subreddit/update_settings of the user's profile
    // subreddit; false when `sr` is not its fullname.
    bool people_update_profile(const std::string& sr, const std::string& json_body);
    std::string people_profile_fullname() const;

    // ---- search dialog and list side screens (defined in data_search.cpp)
    // GET /r/{sub}/search with the query syntax "lucene": parts joined by
    // " AND ", each a word to find in a post's title or text, or one of
    // author:NAME, title:WORDS, selftext:WORDS, flair:"TEXT", nsfw:yes|no,
    // self:yes|no. `sub` "all" searches every subreddit.
    std::string search_posts(const std::string& sub, const std::string& query, const ListingQuery& q);

    // ---- post and comment menus: hide, save, mod toggles, awards, flair (defined in data_actions.cpp)
    // A moderator's switch on a post or comment: what = "lock", "spoiler",
    // "nsfw", "sticky", "ignore_reports", "original", "sendreplies" (the
    // last also for the author), "remove". False when the item is unknown
    // or the user may not do it there (they moderate r/quelmo4reddit only).
    bool actions_set(const std::string& fullname, const std::string& what, bool on);
    // POST /api/distinguish: how = yes, no, admin, special. An answer with
    // the item, or none when refused (admin and special always are).
    std::optional<std::string> actions_distinguish(const std::string& fullname, const std::string& how);
    // POST /api/v2/gold/gild: the award's answer; none for an unknown item
    // or award (the known awards are those of the program's award table's
    // first rows: gid_1, gid_2, gid_3) or the user's own item.
    std::optional<std::string> actions_award(const std::string& fullname, const std::string& award_id, bool anonymous,
                                             const std::string& message);
    // The awards given: [fullname, award id, "True"/"False", message].
    std::vector<std::vector<std::string>> actions_awards() const;
    // POST /r/{sub}/api/flairselector: the link flairs users may pick.
    std::optional<std::string> actions_flair_selector(const std::string& sub);
    // POST /r/{sub}/api/selectflair with link=: false for an unknown post,
    // template, or a subreddit the user does not moderate.
    bool actions_select_link_flair(const std::string& sub, const std::string& post_fullname,
                                   const std::string& template_id);
    // A user's flair in a subreddit, as comments and posts carry it; an
    // empty text removes it. POST /r/{sub}/api/deleteflair refuses outside
    // the moderated subreddit.
    void actions_set_user_flair(const std::string& sub, const std::string& user, const std::string& text);
    bool actions_delete_user_flair(const std::string& sub, const std::string& user);

    // ---- new posts, drafts, media uploads, crossposts (defined in data_postcompose.cpp)
    // GET /api/v1/{sub}/post_requirements; nullopt for an unknown subreddit.
    // AskReddit asks for a question of at least 10 characters; r/blind
    // refuses "spam" in a body; the others set nothing.
    std::optional<std::string> postcompose_requirements(const std::string& sub);
    // Replaces a subreddit's requirements (a JSON object of the keys to set).
    void postcompose_set_requirements(const std::string& sub, const std::string& json_object);
    // GET /r/{sub}/api/link_flair_v2 as set here, else the world's own.
    std::optional<std::string> postcompose_link_flairs(const std::string& sub);
    // Replaces a subreddit's link flair templates: [id, text, editable].
    void postcompose_set_link_flairs(const std::string& sub,
                                     const std::vector<std::tuple<std::string, std::string, bool>>& templates);
    // POST /api/submit: text, link and crosspost kinds, with flair and a
    // rich-text body. The API's answer.
    std::string postcompose_submit(const std::map<std::string, std::string>& form);
    // POST /api/media/asset.json: a lease whose upload goes to `upload_url`.
    std::string postcompose_lease(const std::string& filepath, const std::string& mimetype,
                                  const std::string& upload_url);
    // The upload of a leased file: false for a key never leased.
    bool postcompose_upload(const std::string& key, const std::string& bytes);
    // [asset id, file name, bytes received] of each upload, in order.
    std::vector<std::tuple<std::string, std::string, std::size_t>> postcompose_uploads() const;
    // POST /api/convert_rte_body_format: the markdown as a rich-text document.
    static std::string postcompose_convert(const std::string& markdown);
    // Drafts: GET /api/v1/drafts, POST /api/v1/draft (the API's answer),
    // DELETE /api/v1/draft (false for an unknown id).
    std::string postcompose_drafts();
    std::string postcompose_create_draft(const std::string& title, const std::string& body,
                                         const std::string& subreddit_fullname);
    bool postcompose_delete_draft(const std::string& id);
    // [id, title, body, subreddit display name] of the stored drafts.
    std::vector<std::vector<std::string>> postcompose_draft_list() const;
    void postcompose_clear_drafts();

    // ---- inbox, messages and their options (defined in data_inbox.cpp)
    // GET /message/messages/{id}: the conversation that holds the message
    // (its first message with the later ones as replies); nullopt when none.
    std::optional<std::string> inbox_conversation(const std::string& id);
    // POST /api/del_msg: a received private message leaves the inbox; false
    // for any other fullname.
    bool inbox_delete(const std::string& fullname);
    // POST /api/block: blocks the sender of an inbox item; false when the
    // item or its sender is unknown.
    bool inbox_block(const std::string& fullname);
    // POST /r/{sub}/api/accept_moderator_invite: the API's answer.
    std::string inbox_accept_invite(const std::string& sub);
    // POST /api/comment on a private message ("t4_..."): the answer joins
    // its conversation; the API's answer.
    std::string inbox_reply(const std::string& parent_fullname, const std::string& text);
    // Test helpers: a newest inbox item. A conversation from `from` with
    // `replies` later messages (alternately the user's and `from`'s, the
    // last from `from`); returns the ids, first message first.
    std::vector<std::string> inbox_add_conversation(const std::string& from, const std::string& subject,
                                                    int replies, bool unread);
    // A moderator invitation to `sub` sent in its name; returns its id.
    std::string inbox_add_invitation(const std::string& sub);
    // The subreddits whose invitation was accepted, in order.
    std::vector<std::string> inbox_accepted() const;
    // True when an item of that fullname is in the inbox (replies included).
    bool inbox_has(const std::string& fullname) const;

    // ---- subreddit list screen, description, subscriptions (defined in data_sublist.cpp)

    // ---- moderation panel: categories, modmail, reports, bans, settings (defined in data_modpanel.cpp)
    // The subreddit the signed-in user moderates with a full panel.
    static constexpr const char* kModSub = "quelmo4reddit";
    // GET /api/mod/conversations: {"conversations": {...}, "messages": {...}, "conversationIds": [...]}
    // of the conversations not archived.
    std::string modpanel_conversations();
    // GET /api/mod/conversations/{id}; nullopt for an unknown id.
    std::optional<std::string> modpanel_conversation(const std::string& id);
    bool modpanel_mark_read(const std::vector<std::string>& ids);
    // POST /api/mod/conversations/{id}: the conversation with the new message, or nullopt.
    std::optional<std::string> modpanel_reply(const std::string& id, const std::string& body);
    bool modpanel_archive(const std::string& id);
    // The replies sent, [conversation id, body], oldest first.
    std::vector<std::pair<std::string, std::string>> modpanel_replies() const;
    // GET /r/{sub}/about/{which}: modqueue, reports, spam, edited, unmoderated, log, banned,
    // contributors, wikicontributors; nullopt for another subreddit or word.
    std::optional<std::string> modpanel_about(const std::string& sub, const std::string& which);
    // GET /api/v1/{sub}/moderators_invited
    std::optional<std::string> modpanel_invited(const std::string& sub);
    // POST /r/{sub}/api/friend and unfriend: the API's answer (an error list for an unknown user).
    std::string modpanel_friend(const std::string& sub, const std::string& name, const std::string& type, bool add);
    // POST /api/approve: false for an item that is not there.
    bool modpanel_action(const std::string& action, const std::string& fullname);
    bool modpanel_approved(const std::string& fullname) const;
    // GET /r/{sub}/about/edit and PATCH /api/v1/subreddit/update_settings of the
    // moderated subreddit: the settings become exactly what was sent, so a key
    // left out is reset, as Reddit does. nullopt: `sr` is not that subreddit.
    std::optional<std::string> modpanel_settings(const std::string& sub);
    std::optional<std::string> modpanel_update_settings(const std::string& json_body);
    std::string modpanel_sub_fullname();
    // Flair templates (USER_FLAIR here), collections and removal reasons.
    std::optional<std::string> modpanel_user_flairs(const std::string& sub);
    std::string modpanel_flair_template(const std::string& sub, const std::string& kind, const std::string& id,
                                        const std::string& text, bool mod_only, bool text_editable);
    bool modpanel_delete_flair(const std::string& sub, const std::string& id);
    std::optional<std::string> modpanel_collections(const std::string& sr_fullname);
    bool modpanel_delete_collection(const std::string& id);
    std::optional<std::string> modpanel_removal_reasons(const std::string& sub);
    bool modpanel_delete_removal_reason(const std::string& sub, const std::string& id);

    // ---- moderation tools: removal reasons, notes, bans, flair templates, collections, rules (defined in data_modtools.cpp)
    // Each answer is [HTTP status, JSON body], shaped as Reddit answers; the
    // user moderates only r/quelmo4reddit, so every other subreddit is refused.
    using ModAnswer = std::pair<int, std::string>;
    // POST /api/v1/{sub}/removal_reasons and PUT .../{id}: a new reason's id;
    // an update of a reason the subreddit has.
    ModAnswer modtools_add_reason(const std::string& sub, const std::string& title, const std::string& message);
    ModAnswer modtools_update_reason(const std::string& sub, const std::string& id, const std::string& title,
                                     const std::string& message);
    // POST /api/mod/notes: the created note about `user` (an error for an
    // unknown subreddit or an empty user); DELETE by note id.
    ModAnswer modtools_add_note(const std::string& sub, const std::string& user, const std::string& note,
                                const std::string& label, const std::string& reddit_id);
    ModAnswer modtools_delete_note(const std::string& sub, const std::string& user, const std::string& note_id);
    // GET /api/mod/notes: the notes of one pair, newest first.
    ModAnswer modtools_notes(const std::string& sub, const std::string& user);
    // GET /api/mod/notes/recent: one entry per (subreddit, user) pair, the
    // most recent note or null when the pair has none.
    ModAnswer modtools_recent_notes(const std::vector<std::string>& subs, const std::vector<std::string>& users);
    // POST /api/v1/collections/create_collection, update_collection_title and
    // update_collection_description (field "title" or "description").
    ModAnswer modtools_create_collection(const std::string& sr_fullname, const std::string& title,
                                         const std::string& description);
    ModAnswer modtools_update_collection(const std::string& id, const std::string& field, const std::string& value);
    // POST /api/add_subreddit_rule, update_subreddit_rule (the rule named
    // old_short_name) and remove_subreddit_rule (the rule named short_name).
    ModAnswer modtools_add_rule(const std::string& sub, const std::string& short_name, const std::string& description,
                                const std::string& kind, const std::string& violation_reason);
    ModAnswer modtools_update_rule(const std::string& sub, const std::string& old_short_name,
                                   const std::string& short_name, const std::string& description,
                                   const std::string& kind, const std::string& violation_reason);
    ModAnswer modtools_remove_rule(const std::string& sub, const std::string& short_name);
    // The rules of r/quelmo4reddit as the rule routes left them, in order.
    std::vector<std::string> modtools_rule_names();

    // ---- wiki pages, revisions, editors (defined in data_wiki.cpp)
    // Each answer is [HTTP status, JSON body], shaped as Reddit answers;
    // `sub` and `page` are matched without regard to case. Writing needs a
    // moderator of the subreddit (the user moderates r/quelmo4reddit) or,
    // for a page's text, one of its allowed editors.
    using WikiAnswer = std::pair<int, std::string>;
    // GET /r/{sub}/wiki/pages: the page names.
    WikiAnswer wiki_pages(const std::string& sub);
    // GET /r/{sub}/wiki/{page}, with `rev` (the "v" parameter) the text at
    // that revision.
    WikiAnswer wiki_page(const std::string& sub, const std::string& page, const std::string& rev);
    // POST /r/{sub}/api/wiki/edit: writes the page, making it when new.
    WikiAnswer wiki_edit(const std::string& sub, const std::string& page, const std::string& content,
                         const std::string& reason);
    // GET /r/{sub}/wiki/revisions/{page}: newest first, paged by `after`
    // ("WikiRevision_" + id).
    WikiAnswer wiki_revisions(const std::string& sub, const std::string& page, const ListingQuery& q);
    // POST /r/{sub}/api/wiki/revert: a new revision with that revision's text.
    WikiAnswer wiki_revert(const std::string& sub, const std::string& page, const std::string& rev);
    // GET and POST /r/{sub}/wiki/settings/{page}.
    WikiAnswer wiki_settings(const std::string& sub, const std::string& page);
    WikiAnswer wiki_update_settings(const std::string& sub, const std::string& page, bool listed, int permlevel);
    // POST /r/{sub}/api/wiki/alloweditor/{add,del}.
    WikiAnswer wiki_editor(const std::string& sub, const std::string& page, const std::string& user, bool add);

    // Ids useful to tests and to the program's help text.
    std::string big_post_id() const { return big_post_id_; }
    std::vector<std::string> subreddit_names() const;
    std::vector<std::string> live_thread_ids() const;
    std::string feed_multi_name() const { return "QuelmoForRedditFeed"; }

private:
    using J = nlohmann::ordered_json;
    void catch_up();  // adds the items whose time has come; callers hold mu_
    Post& new_post(const std::string& sub, const std::string& author, double created, unsigned seed);
    void generate_comments(const Post& p);
    Comment& add_comment(const std::string& post_id, const std::string& parent_fullname, const std::string& author,
                         const std::string& body, double created);
    Message& add_inbox_item(bool comment_reply, double created, unsigned seed);
    void add_media(Post& p, unsigned seed);
    void add_live_update(LiveThread& l, double created, unsigned seed);
    const Post* find_post(const std::string& id) const;
    const Comment* find_comment(const std::string& id) const;
    const SubredditInfo* find_sub(const std::string& name) const;
    std::vector<const Post*> order_posts(std::vector<const Post*> posts, const ListingQuery& q, bool stickies_first) const;
    template <class T, class Fn>
    J page(const std::vector<T>& ordered, const ListingQuery& q, Fn fullname_and_json) const;
    J listing(J children, const std::string& after, const std::string& before) const;
    J post_json(const Post& p) const;
    // `in_listing`: as a user's listings show a comment, with its post's title,
    // author and links and without a depth.
    J comment_json(const Comment& c, bool in_listing = false) const;
    J message_json(const Message& m) const;
    // `listed`: as lists of subreddits found or shown show one, where Reddit
    // leaves the user's relations to it (subscriber, moderator, ...) null.
    J subreddit_json(const SubredditInfo& s, bool listed = false) const;
    J multi_json(const Multi& m) const;
    J live_json(const LiveThread& l) const;
    J live_update_json(const LiveUpdate& u) const;
    J render_level(const std::vector<Comment>& all, std::vector<std::size_t> level, int depth, int max_depth,
                   int& budget, const std::string& sort, const std::string& parent_fullname) const;
    J more_node(const std::vector<Comment>& all, const std::vector<std::size_t>& ids, const std::string& parent,
                int depth) const;
    std::vector<std::size_t> sort_comments(const std::vector<Comment>& all, std::vector<std::size_t> ids,
                                           const std::string& sort) const;
    int descendants(const std::vector<Comment>& all, std::size_t i) const;
    int score_of(const std::string& fullname, int base) const;
    J likes_of(const std::string& fullname) const;

    WorldOptions options_;
    double t0_ = 0;
    double offset_ = 0;
    int ticks_done_ = 0;
    mutable std::recursive_mutex mu_;

    std::vector<SubredditInfo> subs_;
    std::vector<Post> posts_;                  // every post, oldest first by creation order
    std::map<std::string, std::size_t> post_index_;
    std::map<std::string, std::vector<Comment>> comments_;  // post id -> its comments, in creation order
    std::map<std::string, std::pair<std::string, long>> comment_index_;  // comment id -> (post id, index)
    std::vector<Message> inbox_;               // received, oldest first
    std::vector<Message> sent_;
    std::vector<Multi> multis_;
    std::vector<LiveThread> live_;
    std::map<std::string, int> crossposts_;   // post id -> crossposts of it
    std::map<std::string, int> votes_;         // fullname -> -1, 0, 1
    std::set<std::string> saved_;
    std::vector<std::string> saved_order_;
    std::set<std::string> hidden_;
    std::map<std::string, std::string> prefs_;  // key -> JSON value text
    // ---- state of the comments area
    std::vector<std::pair<std::string, std::string>> reports_;

    // ---- state of the media area
    std::string picture_post_id_;

    // ---- state of the prefs area

    // ---- state of the compose area

    // ---- state of the people area
    bool people_known(const std::string& user) const;
    void people_init();
    bool people_ready_ = false;
    std::vector<std::string> people_friends_;  // in the order they were added
    std::vector<std::string> people_trusted_;
    std::vector<std::string> people_blocked_;
    std::string people_title_;
    std::string people_description_;
    int people_random_ = 0;

    // ---- state of the search area

    // ---- state of the actions area
    // The fields the actions change, laid over an item's answer.
    void actions_overlay(J& d, const std::string& fullname, const std::string& sub, const std::string& author) const;
    bool actions_moderates(const std::string& sub) const;
    std::map<std::string, std::map<std::string, bool>> actions_flags_;  // fullname -> what -> on
    std::map<std::string, std::string> actions_distinguished_;          // fullname -> kind
    std::map<std::pair<std::string, std::string>, std::string> actions_user_flair_;  // (sub, user) -> text
    std::vector<std::vector<std::string>> actions_awards_;

    // ---- state of the postcompose area
    struct PostcomposeDraft {
        std::string id, title, body, subreddit;  // subreddit: fullname, empty for none
        double created = 0;
    };
    void postcompose_init();
    bool postcompose_ready_ = false;
    std::map<std::string, std::string> postcompose_requirements_;  // sub (lower case) -> JSON object
    std::map<std::string, std::string> postcompose_flairs_;        // sub (lower case) -> JSON array
    std::map<std::string, std::string> postcompose_leases_;        // key -> file name
    std::vector<std::tuple<std::string, std::string, std::size_t>> postcompose_uploads_;
    std::vector<PostcomposeDraft> postcompose_drafts_;
    int postcompose_next_ = 0;

    // ---- state of the inbox area
    Message* inbox_find(const std::string& id, Message** first = nullptr);
    std::set<std::string> inbox_invites_;       // subreddits with an invitation pending
    std::vector<std::string> inbox_accepted_;

    // ---- state of the sublist area

    // ---- state of the modpanel area
    struct ModMessage {
        std::string id, author, body;
        bool is_mod = false;
        double created = 0;
    };
    struct ModConversation {
        std::string id, subject, participant;
        bool read = false, archived = false;
        std::vector<ModMessage> messages;
    };
    struct ModBan {
        std::string name, note;
        double date = 0;
        std::optional<int> days_left;
    };
    void modpanel_init();
    std::string modpanel_conversation_json(const ModConversation& c) const;
    bool modpanel_ready_ = false;
    std::vector<ModConversation> modpanel_conversations_;
    std::vector<std::pair<std::string, std::string>> modpanel_replies_;
    std::vector<ModBan> modpanel_bans_;
    std::vector<std::string> modpanel_contributors_, modpanel_wikicontributors_, modpanel_invited_;
    std::set<std::string> modpanel_approved_;
    std::string modpanel_settings_;        // the settings record (JSON text)
    std::string modpanel_default_settings_;
    std::vector<std::string> modpanel_user_flairs_;   // template records (JSON text)
    std::vector<std::string> modpanel_collections_;   // collection records (JSON text)
    std::vector<std::string> modpanel_reasons_;       // removal reason records (JSON text)
    int modpanel_next_ = 0;

    // ---- state of the modtools area
    void modtools_init();                          // callers hold mu_
    std::string modtools_sub_fullname();           // "t5_..." of r/quelmo4reddit
    bool modtools_ready_ = false;
    std::vector<std::string> modtools_rules_;      // rule records of r/quelmo4reddit (JSON text), in order
    std::vector<std::string> modtools_notes_;      // note records (JSON text), oldest first
    std::vector<std::string> modtools_collections_;  // collections created here (JSON text)
    int modtools_next_ = 0;

    // ---- state of the wiki area
    struct WikiRevision {
        std::string id;
        std::string content;            // markdown
        std::optional<std::string> reason;
        std::optional<std::string> author;  // none: the account is gone
        double time = 0;
    };
    struct WikiPageState {
        std::string name;
        std::vector<WikiRevision> revisions;  // oldest first
        bool listed = true;
        int permlevel = 0;
        std::vector<std::string> editors;
    };
    void wiki_init();
    WikiPageState* wiki_find(const std::string& sub, const std::string& page);
    WikiRevision& wiki_add_revision(WikiPageState& p, const std::string& content, std::optional<std::string> reason,
                                    std::optional<std::string> author, double time);
    bool wiki_ready_ = false;
    int wiki_next_revision_ = 0;
    std::map<std::string, std::vector<WikiPageState>> wiki_;  // lower-case subreddit -> its pages, by name

    std::string big_post_id_;
    int next_post_number_ = 0;
    int next_message_number_ = 0;
    int next_live_number_ = 0;
};

// Base-36 text of a number, as Reddit writes ids.
std::string base36(std::uint64_t v);
std::uint64_t from_base36(const std::string& s);

}  // namespace fake_reddit
