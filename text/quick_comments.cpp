/*
 * Lets the user walk a post's comments with Alt and the arrow keys, speaking each entry. The place
 * is a path of indexes held in scrolling_.commentview: {2, 0} is the first reply to the third top
 * comment, and an empty path means the post itself. commentviews() gets the post's tree from
 * tree_for(), which fetches it once and keeps it, checks the path against it, then moves the path
 * and speaks. expand() edits the kept tree in place, so pointers into that level have to be looked
 * up again afterwards.
 */
#include "text/quick_comments.h"

#include "core/ui_services.h"
#include "core/wxg.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/templates.h"
#include "text/tree_names.h"

namespace text {
namespace {

constexpr std::size_t kTreesKept = 16;

}  // namespace

QuickComments::QuickComments(ScrollingMode& scrolling, Fetch fetch, std::function<void()> play_more)
    : scrolling_(scrolling), fetch_(std::move(fetch)), play_more_(std::move(play_more)) {}

QuickComments::Fetch QuickComments::session_fetch(std::shared_ptr<reddit::Session> session) {
    Fetch f;
    // The lambda shares ownership of the session, and a null session is reported only when a
    // request is made, not when the Fetch is built.
    f.comments = [session](const reddit::Submission& post) {
        if (!session) throw std::runtime_error("not signed in");
        return session->comments(post.id).comments;
    };
    f.more = [session](const reddit::Submission& post, const reddit::MoreComments& more) {
        if (!session) throw std::runtime_error("not signed in");
        return session->more_comments("t3_" + post.id, more).top;
    };
    return f;
}

QuickComments::Fetch QuickComments::signed_in_fetch() {
    // Looked up at each request, so a session that is set or replaced later is picked up. The
    // pointer form of any_cast gives null instead of throwing when the any is empty or holds
    // another type.
    auto session = [] {
        auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&core::g.reddit);
        if (!s || !*s) throw std::runtime_error("not signed in");
        return *s;
    };
    Fetch f;
    f.comments = [session](const reddit::Submission& post) { return session_fetch(session()).comments(post); };
    f.more = [session](const reddit::Submission& post, const reddit::MoreComments& more) {
        return session_fetch(session()).more(post, more);
    };
    return f;
}

void QuickComments::forget() { trees_.clear(); }

// Copies the reply structure into nodes of its own, depth first and without null entries, so that
// expand() can change a level without touching the comment objects' reply lists.
QuickComments::Node QuickComments::make_node(const ThingPtr& item) {
    Node n{item, {}};
    if (auto c = reddit::as<reddit::Comment>(item)) {
        n.replies.reserve(c->replies.size());
        for (const auto& r : c->replies)
            if (r) n.replies.push_back(make_node(r));
    }
    return n;
}

QuickComments::Tree* QuickComments::tree_for(const reddit::Submission& post) {
    for (auto& t : trees_)
        if (t.post_id == post.id) return &t;
    if (!fetch_.comments) throw std::runtime_error("no comment source");
    Tree t{post.id, {}};
    // The tree is stored only after the fetch has returned, so a request that throws leaves
    // nothing behind and the next key press tries again. A post with no comments is kept as an
    // empty tree.
    for (const auto& item : fetch_.comments(post))
        if (item) t.top.push_back(make_node(item));
    trees_.push_back(std::move(t));
    // Drops the tree that was loaded first, even if it was used recently. The new tree is at the
    // back, so the returned pointer stays valid, until this tree is itself dropped or forget() is
    // called.
    if (trees_.size() > kTreesKept) trees_.pop_front();
    return &trees_.back();
}

std::vector<QuickComments::Node>* QuickComments::level(Tree& tree, const std::vector<int>& path) {
    std::vector<Node>* lv = &tree.top;
    // Stops one index short of the end: {2, 0} returns the replies of top entry 2, and {4} returns
    // the top level. The last index is not checked here but in entry().
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        if (path[k] < 0 || static_cast<std::size_t>(path[k]) >= lv->size()) return nullptr;
        lv = &(*lv)[static_cast<std::size_t>(path[k])].replies;
    }
    return lv;
}

QuickComments::Node* QuickComments::entry(Tree& tree, const std::vector<int>& path) {
    if (path.empty()) return nullptr;
    std::vector<Node>* lv = level(tree, path);
    if (!lv || path.back() < 0 || static_cast<std::size_t>(path.back()) >= lv->size()) return nullptr;
    return &(*lv)[static_cast<std::size_t>(path.back())];
}

void QuickComments::speak_entry(const Node& node) {
    scrolling_.speech().stop();
    if (auto c = reddit::as<reddit::Comment>(node.item)) {
        core::speak(format_comment(*c));
        if (!node.replies.empty() && core::g.hasmore2 && play_more_) play_more_();
    } else {
        core::speak(kLoadMoreComments);
    }
}

bool QuickComments::expand(Tree& tree, const reddit::Submission& post) {
    auto& path = scrolling_.commentview;
    std::vector<Node>* lv = level(tree, path);
    Node* node = entry(tree, path);
    if (!lv || !node || !fetch_.more) return false;
    auto more = reddit::as<reddit::MoreComments>(node->item);
    if (!more) return false;
    // The request runs before the tree is changed, so an exception leaves the tree and the path as
    // they were.
    std::vector<ThingPtr> loaded = fetch_.more(post, *more);
    std::vector<Node> nodes;
    for (const auto& item : loaded)
        if (item) nodes.push_back(make_node(item));
    // When nothing usable arrives, the entry stays in place and can be tried again.
    if (nodes.empty()) return false;
    auto at = lv->begin() + path.back();
    at = lv->erase(at);
    // The loaded entries take the place of the old one, so the unchanged path now names the first
    // of them: [A, B, More] at {2} with C and D loaded becomes [A, B, C, D], and {2} is C.
    lv->insert(at, std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    return true;
}

bool QuickComments::commentviews(std::optional<Arrow> arrow, bool alt) {
    // The result is true here and after a step from one comment to another. Entering or leaving
    // the comments, reaching an edge, loading more and failures give false.
    if (!core::g.doomscroll || !alt || !arrow) return true;
    auto& path = scrolling_.commentview;
    try {
        auto post = scrolling_.hooks().get_sub ? scrolling_.hooks().get_sub() : nullptr;

        if (path.empty()) {
            switch (*arrow) {
                case Arrow::Up:
                case Arrow::Down: return false;
                case Arrow::Left: scrolling_.doomscroll(true); return false;
                case Arrow::Right: {
                    if (!post) return false;
                    Tree* tree = tree_for(*post);
                    if (tree->top.empty()) {
                        scrolling_.speech().stop();
                        core::speak("There are no comments.");
                        return false;
                    }
                    // The path is set only once the tree is loaded and known to hold an entry, so
                    // a failed request leaves the user on the post.
                    path = {0};
                    speak_entry(tree->top.front());
                    return false;
                }
            }
            return false;
        }

        if (!post) return false;
        Tree* tree = tree_for(*post);
        std::vector<Node>* lv = level(*tree, path);
        Node* node = entry(*tree, path);
        if (!lv || !node) {
            // The tree changed under the path (another post's row): start over.
            path.clear();
            return false;
        }
        const int idx = path.back();
        switch (*arrow) {
            case Arrow::Up:
                if (idx == 0) return false;
                path.back() = idx - 1;
                speak_entry((*lv)[static_cast<std::size_t>(idx - 1)]);
                return true;
            case Arrow::Down:
                if (static_cast<std::size_t>(idx) + 1 >= lv->size()) return false;
                path.back() = idx + 1;
                speak_entry((*lv)[static_cast<std::size_t>(idx + 1)]);
                return true;
            case Arrow::Left:
                if (path.size() == 1) {
                    // Emptied before the call, so doomscroll() runs with no comment selected.
                    path.clear();
                    scrolling_.doomscroll(true);
                    return false;
                }
                path.pop_back();
                // The whole path was checked above, so its parent entry exists and can be
                // dereferenced.
                speak_entry(*entry(*tree, path));
                return true;
            case Arrow::Right:
                if (node->item && node->item->kind == reddit::Kind::More) {
                    if (expand(*tree, *post)) {
                        // Looked up again because expand() erased and inserted in this level,
                        // which leaves node pointing at a replaced entry.
                        speak_entry(*entry(*tree, path));
                    } else {
                        scrolling_.speech().stop();
                        core::speak("There are no more comments.");
                    }
                    return false;
                }
                if (node->replies.empty()) {
                    scrolling_.speech().stop();
                    core::speak("No replies.");
                    return false;
                }
                // Safe to add index 0 because replies is known not to be empty: {1} becomes {1,
                // 0}, the first reply.
                path.push_back(0);
                speak_entry(node->replies.front());
                return true;
        }
    } catch (...) {
        // A failed request ends the key: nothing is spoken.
        return false;
    }
    return false;
}

}  // namespace text
