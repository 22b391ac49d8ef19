// Turning API answers into objects: one pass over a simdjson document per
// item, typed members filled from a per-class table of field setters, and
// each item's own JSON text kept for the rare other field.
#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "reddit/errors.h"
#include "reddit/objects.h"

namespace reddit {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

simdjson::dom::parser& main_parser() {
    thread_local simdjson::dom::parser p;
    return p;
}
simdjson::dom::parser& field_parser() {
    thread_local simdjson::dom::parser p;
    return p;
}

// ---------------------------------------------------------------- writing JSON

// Characters a JSON string must escape.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        const char* run = p;
        while (p < end && !needs_escape(static_cast<unsigned char>(*p))) ++p;
        out.append(run, p - run);
        if (p == end) break;
        unsigned char c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(u, 6);
        }
        }
    }
    out.push_back('"');
}

void append_json(std::string& out, element e);

void append_object(std::string& out, object o, std::string_view skip = {}) {
    out.push_back('{');
    bool first = true;
    for (auto field : o) {
        if (!skip.empty() && field.key == skip) continue;
        if (!first) out.push_back(',');
        first = false;
        append_string(out, field.key);
        out.push_back(':');
        append_json(out, field.value);
    }
    out.push_back('}');
}

void append_json(std::string& out, element e) {
    char buf[64];
    switch (e.type()) {
    case element_type::OBJECT:
        append_object(out, object(e));
        break;
    case element_type::ARRAY: {
        out.push_back('[');
        bool first = true;
        for (element v : simdjson::dom::array(e)) {
            if (!first) out.push_back(',');
            first = false;
            append_json(out, v);
        }
        out.push_back(']');
        break;
    }
    case element_type::STRING:
        append_string(out, std::string_view(e));
        break;
    case element_type::INT64: {
        auto r = std::to_chars(buf, buf + sizeof buf, int64_t(e));
        out.append(buf, r.ptr);
        break;
    }
    case element_type::UINT64: {
        auto r = std::to_chars(buf, buf + sizeof buf, uint64_t(e));
        out.append(buf, r.ptr);
        break;
    }
    case element_type::DOUBLE: {
        double d = double(e);
        if (!std::isfinite(d)) {
            out += "null";
            break;
        }
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, r.ptr);
        // Keep it a float for readers that care.
        std::string_view written(buf, r.ptr - buf);
        if (written.find_first_of(".eE") == std::string_view::npos) out += ".0";
        break;
    }
    case element_type::BOOL:
        out += bool(e) ? "true" : "false";
        break;
    case element_type::NULL_VALUE:
        out += "null";
        break;
    }
}

std::string to_json(element e) {
    std::string s;
    append_json(s, e);
    return s;
}
std::string to_json(object o) {
    std::string s;
    append_object(s, o);
    return s;
}

// ------------------------------------------------------------ reading values

std::string str(element e) {
    if (e.type() == element_type::STRING) return std::string(std::string_view(e));
    return {};
}
int64_t integer(element e) {
    switch (e.type()) {
    case element_type::INT64: return int64_t(e);
    case element_type::UINT64: return static_cast<int64_t>(uint64_t(e));
    case element_type::DOUBLE: return static_cast<int64_t>(double(e));
    case element_type::BOOL: return bool(e) ? 1 : 0;
    default: return 0;
    }
}
double number(element e) {
    switch (e.type()) {
    case element_type::INT64: return static_cast<double>(int64_t(e));
    case element_type::UINT64: return static_cast<double>(uint64_t(e));
    case element_type::DOUBLE: return double(e);
    case element_type::BOOL: return bool(e) ? 1 : 0;
    default: return 0;
    }
}
bool flag(element e) {
    switch (e.type()) {
    case element_type::BOOL: return bool(e);
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return number(e) != 0;
    default: return false;
    }
}
Vote vote(element e) {
    if (e.type() == element_type::BOOL) return bool(e) ? Vote::Up : Vote::Down;
    return Vote::None;
}
std::string author_name(element e) {
    std::string s = str(e);
    if (s == "[deleted]") return {};
    return s;
}
// Objects and arrays kept as text; null and false become "".
std::string raw_or_empty(element e) {
    if (e.type() == element_type::OBJECT || e.type() == element_type::ARRAY) return to_json(e);
    return {};
}

template <class T>
using Setter = void (*)(T&, element);
template <class T>
using Table = std::unordered_map<std::string_view, Setter<T>>;

#define STR(f) {#f, [](T& o, element e) { o.f = str(e); }}
#define INT(f) {#f, [](T& o, element e) { o.f = integer(e); }}
#define NUM(f) {#f, [](T& o, element e) { o.f = number(e); }}
#define FLAG(f) {#f, [](T& o, element e) { o.f = flag(e); }}
#define RAW(f) {#f, [](T& o, element e) { o.f = raw_or_empty(e); }}

template <class T>
void fill(T& o, object data, const Table<T>& table) {
    for (auto field : data) {
        auto it = table.find(field.key);
        if (it != table.end()) it->second(o, field.value);
    }
}

std::vector<ThingPtr> parse_listing_children(element children);
ThingPtr parse_thing(element wrapper);

// ------------------------------------------------------------------ kinds

std::shared_ptr<Submission> make_submission(object data) {
    using T = Submission;
    static const Table<T> table = {
        STR(id), STR(name), STR(title), {"author", [](T& o, element e) { o.author = author_name(e); }},
        STR(author_fullname), STR(subreddit), STR(subreddit_id), STR(subreddit_name_prefixed),
        STR(selftext), STR(selftext_html), STR(url), STR(permalink), STR(domain), STR(thumbnail),
        NUM(created_utc), INT(score), INT(ups), INT(downs), NUM(upvote_ratio), INT(num_comments),
        INT(num_crossposts), INT(total_awards_received),
        {"likes", [](T& o, element e) { o.likes = vote(e); }},
        FLAG(saved), FLAG(hidden), FLAG(over_18), FLAG(spoiler), FLAG(stickied), FLAG(locked),
        FLAG(archived), FLAG(is_self), FLAG(is_video), FLAG(is_gallery), FLAG(is_original_content),
        FLAG(clicked), FLAG(visited),
        {"post_hint", [](T& o, element e) {
             if (e.type() == element_type::STRING) o.post_hint = str(e);
         }},
        STR(link_flair_text), STR(link_flair_template_id), STR(author_flair_text), STR(distinguished),
        NUM(edited), STR(crosspost_parent), STR(suggested_sort), STR(removed_by_category),
        RAW(all_awardings), RAW(gildings), RAW(media), RAW(secure_media), RAW(media_metadata),
        RAW(gallery_data), RAW(crosspost_parent_list), RAW(preview),
    };
    auto p = std::make_shared<Submission>();
    fill(*p, data, table);
    p->raw = to_json(data);
    if (p->name.empty() && !p->id.empty()) p->name = "t3_" + p->id;
    return p;
}

std::shared_ptr<Comment> make_comment(object data) {
    using T = Comment;
    static const Table<T> table = {
        STR(id), STR(name), STR(parent_id), STR(link_id),
        {"author", [](T& o, element e) { o.author = author_name(e); }},
        STR(author_fullname), STR(body), STR(body_html), STR(subreddit), STR(subreddit_id),
        STR(subreddit_name_prefixed), STR(permalink), INT(score), INT(ups), INT(downs),
        INT(controversiality), INT(total_awards_received),
        {"likes", [](T& o, element e) { o.likes = vote(e); }},
        NUM(created_utc), NUM(edited), STR(distinguished), STR(author_flair_text), FLAG(is_submitter),
        FLAG(stickied), FLAG(saved), FLAG(archived), FLAG(locked), FLAG(score_hidden), FLAG(collapsed),
        {"depth", [](T& o, element e) { o.depth = static_cast<int>(integer(e)); }},
        RAW(gildings), RAW(all_awardings), STR(link_title), STR(link_author), STR(link_permalink),
        STR(link_url), STR(subject), STR(context), {"new", [](T& o, element e) { o.is_new = flag(e); }},
        FLAG(was_comment), STR(dest),
        {"replies", [](T& o, element e) {
             if (e.type() != element_type::OBJECT) return;
             element data;
             if (e["data"].get(data) != simdjson::SUCCESS) return;
             element children;
             if (data["children"].get(children) != simdjson::SUCCESS) return;
             o.replies = parse_listing_children(children);
         }},
    };
    auto c = std::make_shared<Comment>();
    fill(*c, data, table);
    c->raw.reserve(1024);
    append_object(c->raw, data, "replies");
    if (c->name.empty() && !c->id.empty()) c->name = "t1_" + c->id;
    return c;
}

std::shared_ptr<MoreComments> make_more(object data) {
    using T = MoreComments;
    static const Table<T> table = {
        STR(id), STR(name), STR(parent_id), INT(count),
        {"depth", [](T& o, element e) { o.depth = static_cast<int>(integer(e)); }},
        {"children", [](T& o, element e) {
             if (e.type() != element_type::ARRAY) return;
             for (element c : simdjson::dom::array(e))
                 if (c.type() == element_type::STRING) o.children.emplace_back(std::string_view(c));
         }},
    };
    auto m = std::make_shared<MoreComments>();
    fill(*m, data, table);
    m->raw = to_json(data);
    return m;
}

std::shared_ptr<Redditor> make_redditor(object data) {
    using T = Redditor;
    static const Table<T> table = {
        STR(id), STR(name), NUM(created_utc), INT(link_karma), INT(comment_karma), INT(total_karma),
        INT(awardee_karma), INT(awarder_karma), FLAG(is_friend), FLAG(is_mod), FLAG(is_gold),
        FLAG(is_employee), FLAG(is_suspended), FLAG(is_blocked), FLAG(has_verified_email), FLAG(verified),
        FLAG(accept_followers), STR(icon_img), NUM(date), STR(note), STR(rel_id), INT(inbox_count),
        INT(num_friends),
        {"mod_permissions", [](T& o, element e) {
             if (e.type() != element_type::ARRAY) return;
             for (element c : simdjson::dom::array(e))
                 if (c.type() == element_type::STRING) o.mod_permissions.emplace_back(std::string_view(c));
         }},
        {"subreddit", [](T& o, element e) {
             if (e.type() != element_type::OBJECT) return;
             for (auto f : object(e)) {
                 if (f.key == "title") o.profile_title = str(f.value);
                 else if (f.key == "public_description") o.public_description = str(f.value);
             }
         }},
    };
    auto r = std::make_shared<Redditor>();
    fill(*r, data, table);
    // Friend and moderator lists give the fullname as "id".
    if (r->id.rfind("t2_", 0) == 0) r->id = r->id.substr(3);
    r->raw = to_json(data);
    return r;
}

std::shared_ptr<Subreddit> make_subreddit(object data) {
    using T = Subreddit;
    static const Table<T> table = {
        STR(id), STR(name), STR(display_name), STR(display_name_prefixed), STR(title),
        STR(public_description), STR(public_description_html), STR(description), STR(description_html),
        STR(submit_text), STR(subreddit_type), STR(submission_type), STR(url), STR(lang),
        STR(suggested_comment_sort), STR(icon_img), STR(community_icon), INT(subscribers),
        INT(active_user_count), NUM(created_utc), FLAG(over18), FLAG(quarantine), FLAG(user_is_subscriber),
        FLAG(user_is_moderator), FLAG(user_is_contributor), FLAG(user_is_banned), FLAG(user_is_muted),
        FLAG(user_has_favorited), FLAG(wiki_enabled), FLAG(spoilers_enabled), FLAG(allow_images),
        {"accounts_active", [](T& o, element e) {
             if (!o.active_user_count) o.active_user_count = integer(e);
         }},
        // Subreddit searches by name answer with "sr_name".
        {"sr_name", [](T& o, element e) {
             if (o.display_name.empty()) o.display_name = str(e);
         }},
    };
    auto s = std::make_shared<Subreddit>();
    fill(*s, data, table);
    if (s->name.empty() && !s->id.empty()) s->name = "t5_" + s->id;
    if (s->display_name_prefixed.empty() && !s->display_name.empty())
        s->display_name_prefixed = "r/" + s->display_name;
    s->raw = to_json(data);
    return s;
}

std::shared_ptr<Message> make_message(object data) {
    using T = Message;
    static const Table<T> table = {
        STR(id), STR(name), {"author", [](T& o, element e) { o.author = author_name(e); }},
        STR(author_fullname), STR(dest), STR(subject), STR(body), STR(body_html), STR(subreddit),
        STR(parent_id), STR(first_message_name), STR(context), STR(distinguished), STR(link_title),
        NUM(created_utc), {"new", [](T& o, element e) { o.is_new = flag(e); }}, FLAG(was_comment),
        {"replies", [](T& o, element e) {
             if (e.type() != element_type::OBJECT) return;
             element data, children;
             if (e["data"].get(data) != simdjson::SUCCESS) return;
             if (data["children"].get(children) != simdjson::SUCCESS) return;
             o.replies = parse_listing_children(children);
         }},
    };
    auto m = std::make_shared<Message>();
    fill(*m, data, table);
    if (m->name.empty() && !m->id.empty()) m->name = "t4_" + m->id;
    append_object(m->raw, data, "replies");
    return m;
}

std::shared_ptr<Multireddit> make_multireddit(object data) {
    using T = Multireddit;
    static const Table<T> table = {
        STR(name), STR(display_name), STR(path), STR(owner), STR(description_md), STR(description_html),
        STR(visibility), STR(icon_url), NUM(created_utc), FLAG(can_edit), FLAG(over_18),
        {"subreddits", [](T& o, element e) {
             if (e.type() != element_type::ARRAY) return;
             for (element s : simdjson::dom::array(e)) {
                 if (s.type() == element_type::STRING) {
                     o.subreddits.emplace_back(std::string_view(s));
                 } else if (s.type() == element_type::OBJECT) {
                     element n;
                     if (s["name"].get(n) == simdjson::SUCCESS) o.subreddits.push_back(str(n));
                 }
             }
         }},
    };
    auto m = std::make_shared<Multireddit>();
    fill(*m, data, table);
    if (m->owner.empty()) {
        // "/user/<owner>/m/<name>"
        const std::string& p = m->path;
        if (p.rfind("/user/", 0) == 0) {
            auto end = p.find('/', 6);
            m->owner = p.substr(6, end == std::string::npos ? std::string::npos : end - 6);
        }
    }
    m->raw = to_json(data);
    return m;
}

std::shared_ptr<LiveThread> make_live_thread(object data) {
    using T = LiveThread;
    static const Table<T> table = {
        STR(id), STR(name), STR(title), STR(description), STR(description_html), STR(resources),
        STR(state), STR(websocket_url), NUM(created_utc), INT(viewer_count), FLAG(nsfw),
    };
    auto t = std::make_shared<LiveThread>();
    fill(*t, data, table);
    t->raw = to_json(data);
    return t;
}

std::shared_ptr<LiveUpdate> make_live_update(object data) {
    using T = LiveUpdate;
    static const Table<T> table = {
        STR(id), STR(name), {"author", [](T& o, element e) { o.author = author_name(e); }},
        STR(body), STR(body_html), RAW(embeds), NUM(created_utc), FLAG(stricken),
    };
    auto u = std::make_shared<LiveUpdate>();
    fill(*u, data, table);
    u->raw = to_json(data);
    return u;
}

#undef STR
#undef INT
#undef NUM
#undef FLAG
#undef RAW

ThingPtr make_other(std::string_view kind, element data) {
    auto t = std::make_shared<Thing>(Kind::Other);
    t->kind_name = kind;
    t->raw = to_json(data);
    return t;
}

template <class P>
ThingPtr named(P p, std::string_view kind) {
    p->kind_name = kind;
    return p;
}

// One {"kind": ..., "data": ...} item. Listings are not items; see below.
ThingPtr parse_thing(element wrapper) {
    element kind_el, data_el;
    if (wrapper.type() != element_type::OBJECT) return nullptr;
    if (wrapper["kind"].get(kind_el) != simdjson::SUCCESS || kind_el.type() != element_type::STRING)
        return nullptr;
    std::string_view kind(kind_el);
    if (wrapper["data"].get(data_el) != simdjson::SUCCESS) return make_other(kind, wrapper);
    if (data_el.type() != element_type::OBJECT) return make_other(kind, wrapper);
    object data(data_el);
    if (kind == "t1") return named(make_comment(data), kind);
    if (kind == "t3") return named(make_submission(data), kind);
    if (kind == "more") return named(make_more(data), kind);
    if (kind == "t2") return named(make_redditor(data), kind);
    if (kind == "t4") return named(make_message(data), kind);
    if (kind == "t5") return named(make_subreddit(data), kind);
    if (kind == "LabeledMulti") return named(make_multireddit(data), kind);
    if (kind == "LiveUpdate") return named(make_live_update(data), kind);
    if (kind == "LiveThread") return named(make_live_thread(data), kind);
    return make_other(kind, data_el);
}

// Items of a "children" array: wrapped things, or bare user entries
// (friend and moderator lists hold {"name", "id", "date"} without a kind).
std::vector<ThingPtr> parse_listing_children(element children) {
    std::vector<ThingPtr> out;
    if (children.type() != element_type::ARRAY) return out;
    for (element c : simdjson::dom::array(children)) {
        if (c.type() != element_type::OBJECT) continue;
        element k;
        if (c["kind"].get(k) == simdjson::SUCCESS) {
            if (k.type() == element_type::STRING && std::string_view(k) == "Listing") {
                element d, ch;
                if (c["data"].get(d) == simdjson::SUCCESS && d["children"].get(ch) == simdjson::SUCCESS) {
                    auto more = parse_listing_children(ch);
                    out.insert(out.end(), more.begin(), more.end());
                }
                continue;
            }
            if (auto t = parse_thing(c)) out.push_back(std::move(t));
        } else {
            element n;
            if (c["name"].get(n) == simdjson::SUCCESS && c["date"].error() == simdjson::SUCCESS)
                out.push_back(named(make_redditor(object(c)), "t2"));
            else
                out.push_back(make_other("", c));
        }
    }
    return out;
}

[[noreturn]] void raise_api_errors(element errors) {
    // Each error is [code, message, field].
    std::string what, reason;
    for (element e : simdjson::dom::array(errors)) {
        std::string code, msg, field;
        if (e.type() == element_type::ARRAY) {
            size_t i = 0;
            for (element part : simdjson::dom::array(e)) {
                if (i == 0) code = str(part);
                else if (i == 1) msg = str(part);
                else if (i == 2) field = str(part);
                ++i;
            }
        } else if (e.type() == element_type::STRING) {
            msg = str(e);
        }
        if (!what.empty()) what += "; ";
        what += code;
        if (!msg.empty()) what += (code.empty() ? "'" : ": '") + msg + "'";
        if (!field.empty()) what += " on field '" + field + "'";
        if (reason.empty()) reason = msg.empty() ? code : msg;
    }
    throw ApiError(200, reason, what.empty() ? "the API refused the request" : what);
}

// Collects items from any answer shape.
void collect(element root, Page& page, int depth) {
    if (depth > 4) return;
    if (root.type() == element_type::ARRAY) {
        for (element e : simdjson::dom::array(root)) collect(e, page, depth + 1);
        return;
    }
    if (root.type() != element_type::OBJECT) return;
    element kind_el;
    if (root["kind"].get(kind_el) == simdjson::SUCCESS && kind_el.type() == element_type::STRING) {
        std::string_view kind(kind_el);
        element data;
        if (kind == "Listing" || kind == "UserList" || kind == "ModeratorList" || kind == "TrophyList" ||
            kind == "KarmaList") {
            if (root["data"].get(data) != simdjson::SUCCESS) return;
            element children;
            if (data.type() == element_type::OBJECT) {
                if (data["children"].get(children) == simdjson::SUCCESS) {
                    auto items = parse_listing_children(children);
                    page.items.insert(page.items.end(), std::make_move_iterator(items.begin()),
                                      std::make_move_iterator(items.end()));
                }
                element a;
                if (data["after"].get(a) == simdjson::SUCCESS) page.after = str(a);
                if (data["before"].get(a) == simdjson::SUCCESS) page.before = str(a);
            } else if (data.type() == element_type::ARRAY) {
                auto items = parse_listing_children(data);
                page.items.insert(page.items.end(), items.begin(), items.end());
            }
            return;
        }
        if (auto t = parse_thing(root)) page.items.push_back(std::move(t));
        return;
    }
    element json;
    if (root["json"].get(json) == simdjson::SUCCESS && json.type() == element_type::OBJECT) {
        element errors;
        if (json["errors"].get(errors) == simdjson::SUCCESS && errors.type() == element_type::ARRAY &&
            simdjson::dom::array(errors).size() > 0)
            raise_api_errors(errors);
        element data, things;
        if (json["data"].get(data) == simdjson::SUCCESS && data.type() == element_type::OBJECT &&
            data["things"].get(things) == simdjson::SUCCESS) {
            auto items = parse_listing_children(things);
            page.items.insert(page.items.end(), items.begin(), items.end());
        }
    }
}

element parse_document(std::string_view body) {
    element doc;
    auto err = main_parser().parse(body.data(), body.size()).get(doc);
    if (err) {
        std::string head(body.substr(0, 60));
        for (char& c : head)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        throw BadJson(0, "", "the answer is not JSON: " + head);
    }
    return doc;
}

}  // namespace

// ---------------------------------------------------------------- public

Page parse_page(std::string_view body) {
    element doc = parse_document(body);
    Page page;
    collect(doc, page, 0);
    return page;
}

std::vector<ThingPtr> parse_things(std::string_view body) { return parse_page(body).items; }

SubmissionWithComments parse_submission_with_comments(std::string_view body) {
    element doc = parse_document(body);
    if (doc.type() != element_type::ARRAY)
        throw UnexpectedResponse(200, "", "a post with its comments was expected");
    simdjson::dom::array arr(doc);
    if (arr.size() < 2) throw UnexpectedResponse(200, "", "a post with its comments was expected");
    SubmissionWithComments out;
    Page first, second;
    collect(arr.at(0).value_unsafe(), first, 1);
    collect(arr.at(1).value_unsafe(), second, 1);
    for (auto& t : first.items)
        if (auto s = as<Submission>(t)) {
            out.submission = s;
            break;
        }
    if (!out.submission) throw UnexpectedResponse(200, "", "the answer holds no post");
    out.comments = std::move(second.items);
    return out;
}

// ------------------------------------------------------- fields on demand

namespace {
bool lookup(const std::string& raw, std::string_view key, element& out) {
    if (raw.empty()) return false;
    element doc;
    if (field_parser().parse(raw.data(), raw.size()).get(doc)) return false;
    if (doc.type() != element_type::OBJECT) return false;
    return doc[key].get(out) == simdjson::SUCCESS;
}
}  // namespace

bool Thing::has_field(std::string_view key) const {
    element e;
    return lookup(raw, key, e);
}

std::string Thing::json_field(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e)) return {};
    return to_json(e);
}

std::optional<std::string> Thing::json_string(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e) || e.type() != element_type::STRING) return std::nullopt;
    return std::string(std::string_view(e));
}

std::optional<int64_t> Thing::json_int(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e)) return std::nullopt;
    switch (e.type()) {
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return integer(e);
    default: return std::nullopt;
    }
}

std::optional<double> Thing::json_number(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e)) return std::nullopt;
    switch (e.type()) {
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return number(e);
    default: return std::nullopt;
    }
}

std::optional<bool> Thing::json_bool(std::string_view key) const {
    element e;
    if (!lookup(raw, key, e) || e.type() != element_type::BOOL) return std::nullopt;
    return bool(e);
}

}  // namespace reddit
