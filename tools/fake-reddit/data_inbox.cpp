// The made-up world's inbox beyond its listings: one conversation by id,
// deleting received messages, blocking a sender, answering a private message,
// moderator invitations, and the helpers tests use to put known items into
// the inbox. Answers take Reddit's shapes as recorded.
#include <nlohmann/json.hpp>

#include "tools/fake-reddit/data.h"

namespace fake_reddit {

namespace {

using J = nlohmann::ordered_json;

// Message ids of the items made here, apart from the generated ones.
constexpr std::uint64_t kInboxExtraBase = 2'600'000'000;

// The text is escaped first, so markup in it shows as plain characters. It becomes a single
// paragraph, whatever line breaks it holds.
std::string body_html(const std::string& text) {
    return "<!-- SC_OFF --><div class=\"md\"><p>" + html_escape(text) + "</p>\n</div><!-- SC_ON -->";
}

// Cuts three characters without looking at them, so callers that care about the kind of item test
// the prefix themselves. A bare id longer than three characters would lose its start.
std::string id_of(const std::string& fullname) { return fullname.size() > 3 ? fullname.substr(3) : fullname; }

}  // namespace

// Looks through conversations and their replies, passing over comment items. On success, first
// receives the opening message, which is the result itself when that is what was asked for; on
// failure it is not written. The pointers lead into inbox_, so use them before anything is added
// or erased, and hold mu_ meanwhile.
Message* World::inbox_find(const std::string& id, Message** first) {
    for (Message& m : inbox_) {
        if (m.was_comment) continue;
        if (m.id == id) {
            if (first) *first = &m;
            return &m;
        }
        for (Message& r : m.replies) {
            if (r.id == id) {
                if (first) *first = &m;
                return &r;
            }
        }
    }
    return nullptr;
}

// The id of any message in a conversation brings back the whole of it, since the opening message
// is what gets rendered, not the one that was found.
std::optional<std::string> World::inbox_conversation(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    Message* first = nullptr;
    if (!inbox_find(id, &first) || !first) return std::nullopt;
    J page = listing(J::array({message_json(*first)}), "", "");
    page["data"]["dist"] = nullptr;
    return page.dump();
}

// Takes only "t4_" names and returns false for a message that is not there or was not addressed to
// the user.
bool World::inbox_delete(const std::string& fullname) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (fullname.rfind("t4_", 0) != 0) return false;
    const std::string id = id_of(fullname);
    Message* first = nullptr;
    Message* m = inbox_find(id, &first);
    // Only what the user received leaves the user's inbox.
    if (!m || m->dest != options_.username) return false;
    // Replies are stored inside the opening message, so deleting that one removes the entire
    // conversation. Deleting a reply leaves the rest in place.
    if (m == first) {
        for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
            // Compares addresses to turn the pointer from inbox_find into the iterator erase
            // needs. The loop must stop right after, as erasing invalidates the iterator.
            if (&*it == first) {
                inbox_.erase(it);
                break;
            }
        }
    } else {
        for (auto it = first->replies.begin(); it != first->replies.end(); ++it) {
            if (&*it == m) {
                first->replies.erase(it);
                break;
            }
        }
    }
    return true;
}

// Blocks whoever wrote the item: a "t4_" name is sought among private messages, any other among
// the comment items.
bool World::inbox_block(const std::string& fullname) {
    std::string author;
    {
        // The lock covers only the lookup. The author is copied out, so people_set_blocked runs
        // after this scope has released it.
        std::lock_guard<std::recursive_mutex> lock(mu_);
        const std::string id = id_of(fullname);
        if (fullname.rfind("t4_", 0) == 0) {
            if (Message* m = inbox_find(id)) author = m->author;
        } else {
            for (const Message& m : inbox_)
                if (m.was_comment && m.id == id) author = m.author;
        }
    }
    // An empty author also stands for an item that was not found.
    if (author.empty() || author == options_.username) return false;
    return people_set_blocked(author, true);
}

// Matches the name without regard to case and moves it from the pending invitations to the
// accepted ones, so accepting a second time answers NO_INVITE_FOUND.
std::string World::inbox_accept_invite(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    for (const std::string& s : inbox_invites_) {
        // The sizes are compared first because this form of std::equal reads as many characters
        // from sub as s has.
        if (s.size() == sub.size() && std::equal(s.begin(), s.end(), sub.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            // Copy before erasing: s refers to the element inside inbox_invites_ and is gone after
            // the next line. Returning at once also keeps the loop from going on with an invalid
            // iterator.
            inbox_accepted_.push_back(s);
            inbox_invites_.erase(s);
            return J{{"json", {{"errors", J::array()}}}}.dump();
        }
    }
    return J{{"json", {{"errors", J::array({J::array({"NO_INVITE_FOUND", "there is no pending invite for that subreddit",
                                                     nullptr})})}}}}
        .dump();
}

// Adds the user's answer to the conversation holding the parent. Failures come back as JSON with
// an error code, and nothing is stored.
std::string World::inbox_reply(const std::string& parent_fullname, const std::string& text) {
    auto error = [](const char* code, const char* msg, const char* field) {
        return J{{"json", {{"errors", J::array({J::array({code, msg, field})})}}}}.dump();
    };
    if (text.empty()) return error("NO_TEXT", "we need something here", "text");
    std::lock_guard<std::recursive_mutex> lock(mu_);
    Message* first = nullptr;
    Message* parent = inbox_find(id_of(parent_fullname), &first);
    if (!parent || !first) return error("INVALID_PARENT", "that parent does not exist", "parent");
    Message reply;
    reply.id = base36(kInboxExtraBase + static_cast<std::uint64_t>(next_message_number_++));
    reply.author = options_.username;
    // Answering one's own message continues to the same recipient: if the user wrote to A, a reply
    // to that message goes to A again, not to the user.
    reply.dest = parent->author == options_.username ? parent->dest : parent->author;
    reply.subject = "re: " + first->subject;
    reply.body = text;
    reply.body_html = body_html(text);
    reply.created = now();
    reply.unread = false;
    reply.parent = parent_fullname;
    reply.first_message = first->id;
    // Replies are kept in one flat list under the opening message, whichever of them was answered;
    // only the parent field tells the nesting. inbox_find relies on this, as it looks one level
    // deep.
    first->replies.push_back(reply);
    J thing = message_json(reply);
    return J{{"json", {{"errors", J::array()}, {"data", {{"things", J::array({thing})}}}}}}.dump();
}

// Builds a conversation opened by from and returns the ids in order, the opening message first.
std::vector<std::string> World::inbox_add_conversation(const std::string& from, const std::string& subject,
                                                       int replies, bool unread) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    const double t = now();
    Message m;
    m.id = base36(kInboxExtraBase + static_cast<std::uint64_t>(next_message_number_++));
    m.author = from;
    m.dest = options_.username;
    m.subject = subject;
    m.body = "First message about " + subject;
    m.body_html = body_html(m.body);
    // Messages lie a minute apart and end a minute ago. With two replies the opening is at t - 180
    // and the replies at t - 120 and t - 60.
    m.created = t - 60.0 * (replies + 1);
    m.unread = unread;
    std::vector<std::string> ids = {m.id};
    std::string parent = "t4_" + m.id;
    for (int k = 0; k < replies; ++k) {
        // The last reply comes from the other side, so the user received it.
        const bool mine = (replies - 1 - k) % 2 == 1;
        Message r;
        r.id = base36(kInboxExtraBase + static_cast<std::uint64_t>(next_message_number_++));
        r.author = mine ? options_.username : from;
        r.dest = mine ? from : options_.username;
        r.subject = "re: " + subject;
        r.body = "Reply " + std::to_string(k + 1) + " about " + subject;
        r.body_html = body_html(r.body);
        r.created = t - 60.0 * (replies - k);
        // The user's own replies are never unread.
        r.unread = unread && !mine;
        r.parent = parent;
        r.first_message = m.id;
        // Each reply answers the one before it, so the parents form a chain, while first_message
        // stays the opening id throughout.
        parent = "t4_" + r.id;
        ids.push_back(r.id);
        m.replies.push_back(std::move(r));
    }
    inbox_.push_back(std::move(m));
    return ids;
}

// Stores two things: the message to be read and the pending invitation. inbox_accept_invite looks
// only at the latter, so accepting leaves the message in the inbox.
std::string World::inbox_add_invitation(const std::string& sub) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    catch_up();
    Message m;
    m.id = base36(kInboxExtraBase + static_cast<std::uint64_t>(next_message_number_++));
    m.subreddit = sub;
    m.dest = options_.username;
    m.subject = "invitation to moderate /r/" + sub;
    m.body = "You are invited to become a moderator of /r/" + sub + ".";
    m.body_html = body_html(m.body);
    m.created = now();
    m.unread = true;
    inbox_invites_.insert(sub);
    inbox_.push_back(m);
    return m.id;
}

std::vector<std::string> World::inbox_accepted() const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return inbox_accepted_;
}

// The cast is needed because inbox_find hands out writable pointers and so is not const; nothing
// is changed here. Since it passes over comment items, those are matched separately by their full
// "t1_" name.
bool World::inbox_has(const std::string& fullname) const {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    return const_cast<World*>(this)->inbox_find(id_of(fullname)) != nullptr ||
           std::any_of(inbox_.begin(), inbox_.end(),
                       [&](const Message& m) { return m.was_comment && "t1_" + m.id == fullname; });
}

}  // namespace fake_reddit
