/*
 * Prepares the shared state for post screen tests and drives the window to a post whose comments
 * are worth testing. SetUp clears the globals that carry over from one test to the next, and
 * TearDown releases the post screen before the base fixture finishes. A test normally finds a row
 * with open_front_page_and_find_deep_post, which also fills forest, and passes it to open_row; the
 * reading and key helpers need the tree that this creates.
 */
#include "tests/post/gui/post_fixture.h"

#include <functional>

#include "core/wxg.h"
#include "text/tree_names_gui.h"

void PostGuiTest::SetUp() {
    BrowseGuiTest::SetUp();
    g.viewed.clear();
    g.hasmore2 = true;
    g.crawview = false;
    g.mode = true;
    g.saved.clear();
    g.comment_sort = "confidence";
    core::comments.reset();
    core::thread_pool.id2 = -1;
}

void PostGuiTest::TearDown() {
    core::thread_pool.id2 = -1;
    // A test that never opened the window has no post screen to release.
    if (win) {
        win->posthistory.clear();
        win->post_screen.reset();
    }
    BrowseGuiTest::TearDown();
}

namespace {
// Counts levels of comments: a comment without replies is 1, a comment with a reply that has its
// own reply is 3. A more-comments node adds nothing.
int depth_of(const core::ThingPtr& t) {
    auto c = reddit::as<reddit::Comment>(t);
    if (!c) return 0;
    int d = 0;
    for (const auto& r : c->replies) d = std::max(d, depth_of(r));
    return d + 1;
}
bool has_more(const std::vector<core::ThingPtr>& items) {
    for (const auto& t : items) {
        if (t && t->kind == reddit::Kind::More) return true;
        if (auto c = reddit::as<reddit::Comment>(t); c && has_more(c->replies)) return true;
    }
    return false;
}
}  // namespace

long PostGuiTest::open_front_page_and_find_deep_post() {
    open_window();
    open_entry("Front Page.");
    for (std::size_t i = 0; i < g.subrc.size(); ++i) {
        auto p = reddit::as<reddit::Submission>(g.subrc[i]);
        // These checks need no request, so they come before the comments are fetched.
        if (!p || !p->crosspost_parent.empty() || p->num_comments < 5) continue;
        // The same sort that SetUp puts in g.comment_sort, so forest can be compared with the rows
        // in order.
        auto items = session->comments(p->id, "confidence").comments;
        int deepest = 0;
        for (const auto& t : items) deepest = std::max(deepest, depth_of(t));
        if (deepest >= 3 && has_more(items)) {
            forest = items;
            return static_cast<long>(i);
        }
    }
    // No post qualified; forest is left as it was, so callers check for a row of at least 0 first.
    return -1;
}

void PostGuiTest::open_row(long row) {
    win->creddit->SetFocus();
    win->creddit->Focus(row);
    // A failed ASSERT here returns from this helper only, not from the test that called it.
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel && win->postpanel->IsShown(); }));
    ASSERT_TRUE(wait_comments()) << "the comments never arrived";
}

// Arrival is judged by the first row, so a post without comments runs into the time limit and
// gives false.
bool PostGuiTest::wait_comments(int max_ms) {
    return guitest::pump_until(
        [&] { return win->comments && win->comments->GetChildrenCount(win->comments->GetRootItem()) > 0; }, max_ms);
}

wxDataViewItem PostGuiTest::focused_row() const { return tree()->GetFocusedItem(); }
std::string PostGuiTest::focused_text() const { return tree()->GetItemText(focused_row()); }
const reddit::Thing* PostGuiTest::item(const wxDataViewItem& row) const {
    return text::TreeA11y::row_item(tree()->GetItemData(row));
}

std::vector<std::string> PostGuiTest::info_rows() const {
    std::vector<std::string> out;
    for (long i = 0; i < win->postinfo->GetItemCount(); ++i) out.push_back(win->postinfo->GetItemText(i));
    return out;
}

void PostGuiTest::tree_key(int code, int modifiers) {
    tree()->SetFocus();
    // The key press goes to whichever window holds the focus, so the tree must have it before the
    // key is sent.
    guitest::pump_until([&] { return wxWindow::FindFocus() == tree(); }, 2000);
    ASSERT_TRUE(guitest::press(code, modifiers));
    guitest::pump();
}

std::string post_id(const core::ThingPtr& p) {
    auto s = reddit::as<reddit::Submission>(p);
    return s ? s->id : std::string();
}
