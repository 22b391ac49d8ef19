// The lines of the comment tree's rows: comments through the user's comment
// template (and the subreddit's own), more-comments rows by where they stand.
#include "tests/post/gui/post_fixture.h"

#include "core/wxg.h"
#include "text/templates.h"

namespace {

// An empty children list gives the id "_" and a count of 0. Otherwise the first child names the
// node: {"r1", "r2", "r3"} gives id "r1", name "t1_r1" and count 3.
std::shared_ptr<reddit::MoreComments> more(const std::string& parent, std::vector<std::string> children) {
    auto m = std::make_shared<reddit::MoreComments>();
    m->id = children.empty() ? "_" : children.front();
    m->name = "t1_" + m->id;
    m->parent_id = parent;
    m->count = static_cast<std::int64_t>(children.size());
    // Moved last, because the id and the count above are read from this list.
    m->children = std::move(children);
    return m;
}

// Walks the direct children only, in sibling order; rows nested deeper are not collected, so the
// result compares with one level of the tree.
std::vector<std::string> child_texts(Mywin::CommentTree* tree, const wxDataViewItem& parent) {
    std::vector<std::string> out;
    for (auto r = tree->GetFirstChild(parent); r.IsOk(); r = tree->GetNextSibling(r)) out.push_back(tree->GetItemText(r));
    return out;
}

// Puts the templates back to their defaults when a test ends.
struct DefaultTemplates {
    // Also resets on entry, so a test starts from the defaults whatever ran before it.
    DefaultTemplates() { reset(); }
    ~DefaultTemplates() { reset(); }
    static void reset() {
        // A freshly built settings object supplies the defaults, so the template strings are not
        // repeated here.
        const core::wxg defaults;
        g.postformat = defaults.postformat;
        g.comment_format = defaults.comment_format;
    }
};

}  // namespace

TEST_F(PostGuiTest, CommentRowsFollowTheCommentTemplateAndTheSubredditsOwn) {
    DefaultTemplates templates;
    g.comment_format = "%votes by %author";
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    const std::string sub = reddit::as<reddit::Submission>(g.subrc[static_cast<std::size_t>(row)])->subreddit;
    open_row(row);
    const auto root = tree()->GetRootItem();
    // The loop below pairs row i with forest[i], which holds only if both have the same length and
    // order.
    ASSERT_EQ(tree()->GetChildrenCount(root), forest.size());

    // The global template; then the subreddit's own, which the rows show
    // from then on.
    for (bool own : {false, true}) {
        // Nothing is reloaded between the two passes, so rows that kept the text of the first pass
        // would fail the second.
        if (own) g.redditdict[sub].cf = "%author: %numreplies";
        std::size_t i = 0, checked = 0;
        for (auto r = tree()->GetFirstChild(root); r.IsOk(); r = tree()->GetNextSibling(r), ++i) {
            auto c = reddit::as<reddit::Comment>(forest[i]);
            // A more-comments row has no template text to check. The loop header still advances i,
            // which keeps the later rows paired with their forest entries.
            if (!c) continue;
            ASSERT_EQ(c->subreddit, sub);
            const std::string author = text::format_author(*c);
            // With a score of 7, author text "ann" and two direct replies, the first pass expects
            // "7 by ann" and the second "ann: 2".
            EXPECT_EQ(tree()->GetItemText(r), own ? author + ": " + std::to_string(c->replies.size())
                                                  : std::to_string(c->score) + " by " + author)
                << i;
            ++checked;
        }
        // Without this, a pass that met no comment at all would succeed having compared nothing.
        EXPECT_GT(checked, 0u);
    }
}

TEST_F(PostGuiTest, PlaceholderRowsReadAsTheirPlaceGivesThem) {
    DefaultTemplates templates;
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    open_row(row);

    // A tree made of placeholders of every kind, through the screen's own
    // loading of the top level and expansion of a comment.
    auto c = std::make_shared<reddit::Comment>();
    c->id = "c1";
    c->name = "t1_c1";
    c->parent_id = "t3_p1";
    c->author = "ann";
    c->body = "hello";
    c->replies = {more("t1_c1", {}), more("t1_c1", {"r1", "r2", "r3"}), more("t1_c1", {"r4"})};
    // The same empty placeholder stands here under the post and above under the comment, so a
    // difference in their texts can come only from where they stand.
    std::vector<core::ThingPtr> top = {more("t3_p1", {}), c, more("t3_p1", {"a1", "a2"})};
    tree()->DeleteAllItems();
    // load_comments takes no argument; the list reaches it through core::comments and has to be
    // put there first.
    core::comments.put(top);
    win->load_comments();

    const auto root = tree()->GetRootItem();
    ASSERT_EQ(tree()->GetChildrenCount(root), 3u);
    // The comment is the second entry of top, between the two placeholders.
    const auto comment_row = tree()->GetNextSibling(tree()->GetFirstChild(root));
    tree()->Expand(comment_row);
    ASSERT_TRUE(guitest::pump_until([&] { return tree()->GetChildrenCount(comment_row) == 3; }));

    struct Case {
        wxDataViewItem parent;
        std::vector<std::string> rows;
    };
    // Under the post, an empty placeholder continues the thread and one with children shows no
    // number. Under a comment, both kinds give their count, 0 included.
    const Case cases[] = {
        {root, {"continue this thread.", "ann - hello", "Load more comments."}},
        {comment_row,
         {"Load more comments, (0 available.", "Load more comments, (3 available.",
          "Load more comments, (1 available."}},
    };
    for (const auto& k : cases) EXPECT_EQ(child_texts(tree(), k.parent), k.rows);
}
