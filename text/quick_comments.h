// The quick comment view: in scrolling mode, Alt with the arrow keys walks
// the comment tree of the post behind the focused row of the post list or
// the stream list, one comment at a time, without opening the post. Without
// windows: the Reddit calls come through injected functions.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/scrolling.h"

namespace reddit {
class Thing;
class Submission;
class MoreComments;
class Session;
}  // namespace reddit

namespace text {

enum class Arrow { Up, Down, Left, Right };

class QuickComments {
public:
    using ThingPtr = std::shared_ptr<const reddit::Thing>;
    struct Fetch {
        // The post's top-level comments (Comment and MoreComments items, the
        // replies nested), in the service's default order. May throw.
        std::function<std::vector<ThingPtr>(const reddit::Submission& post)> comments;
        // The comments a more-comments node stands for, in the order the
        // service gave them (replies nested). May throw.
        std::function<std::vector<ThingPtr>(const reddit::Submission& post, const reddit::MoreComments& more)>
            more;
    };

    // `play_more` plays the more-items sound (may be empty).
    QuickComments(ScrollingMode& scrolling, Fetch fetch, std::function<void()> play_more = {});

    // One key in either list. `arrow` is the arrow key pressed (nullopt for
    // any other key). Returns true when the key is to be passed on to the
    // list.
    bool commentviews(std::optional<Arrow> arrow, bool alt);

    // Forgets the comment trees read so far (the list was rebuilt).
    void forget();

    // The comment source of a signed-in Reddit session: the post's comments
    // in the service's default order, more-comments nodes expanded for it.
    // Neither g.comment_sort nor a subreddit's "cs" option applies: the view
    // reads comments as the service gives them by default.
    static Fetch session_fetch(std::shared_ptr<reddit::Session> session);
    // The same for the session signed in when a request is made (g.reddit);
    // the post list and the stream list both read through it, so they walk
    // a post's comments in the same order. Throws when nobody is signed in.
    static Fetch signed_in_fetch();

    // The current path (the scrolling mode's commentview).
    const std::vector<int>& path() const { return scrolling_.commentview; }

private:
    struct Node {
        ThingPtr item;
        std::vector<Node> replies;
    };
    struct Tree {
        std::string post_id;
        std::vector<Node> top;
    };

    static Node make_node(const ThingPtr& item);
    Tree* tree_for(const reddit::Submission& post);  // loads on first use; throws
    std::vector<Node>* level(Tree& tree, const std::vector<int>& path);
    Node* entry(Tree& tree, const std::vector<int>& path);
    void speak_entry(const Node& node);
    bool expand(Tree& tree, const reddit::Submission& post);

    ScrollingMode& scrolling_;
    Fetch fetch_;
    std::function<void()> play_more_;
    std::deque<Tree> trees_;  // the last few posts read, newest last
};

}  // namespace text
