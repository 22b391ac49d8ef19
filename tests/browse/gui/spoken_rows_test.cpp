// What the post list makes the user hear: rows built from the user's own
// templates, the first row spoken in scrolling mode when it arrives, and the
// quick comment view reading comments in the service's default order.
#include "tests/browse/gui/browse_fixture.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "browse/home_entries.h"
#include "reddit/objects.h"
#include "text/scrolling.h"
#include "tools/fake-reddit/data.h"

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Puts the templates back to their defaults when a test ends.
struct DefaultTemplates {
    ~DefaultTemplates() {
        const core::wxg defaults;
        g.postformat = defaults.postformat;
        g.comment_format = defaults.comment_format;
    }
};

}  // namespace

TEST_F(BrowseGuiTest, RowsFollowThePostTemplateAndEachSubredditsOwn) {
    DefaultTemplates templates;
    g.postformat = "%votes: %title";
    // Every other subreddit has a template of its own; the rest are listed
    // under a name that differs only in letter case, which must not count.
    std::set<std::string> own;
    const auto names = server->world().subreddit_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i % 2 == 0) {
            own.insert(names[i]);
            g.redditdict[names[i]].pf = "%title (%numcomments)";
        } else if (upper(names[i]) != names[i]) {
            g.redditdict[upper(names[i])].pf = "wrong %title";
        }
    }
    open_window();
    open_entry("Front Page.");

    const auto r = rows();
    ASSERT_EQ(r.size(), g.subrc.size() + 2);
    std::size_t with_own = 0;
    for (std::size_t i = 0; i < g.subrc.size(); ++i) {
        auto p = reddit::as<reddit::Submission>(g.subrc[i]);
        ASSERT_TRUE(p);
        const bool has_own = own.count(p->subreddit) > 0;
        with_own += has_own;
        const std::string line = has_own ? p->title + " (" + std::to_string(p->num_comments) + ")"
                                         : std::to_string(p->score) + ": " + p->title;
        EXPECT_EQ(r[i], p->subreddit + ", " + line);
    }
    ASSERT_GT(with_own, 0u) << "no row of a subreddit with its own template";
    ASSERT_LT(with_own, g.subrc.size()) << "no row under the global template";
}

TEST_F(BrowseGuiTest, TheFirstRowIsSpokenInScrollingModeWhenItArrives) {
    g.doomscroll = true;
    open_window();
    speech->clear();
    open_entry("Front Page.");
    ASSERT_FALSE(g.subrc.empty());
    auto first = reddit::as<reddit::Submission>(g.subrc[0]);
    ASSERT_TRUE(first);
    const std::string body = text::scrolling_body(*first);
    ASSERT_TRUE(guitest::pump_until([&] {
        for (const auto& t : speech->texts())
            if (t == body) return true;
        return false;
    })) << "the body of the first post was never spoken";
    for (const auto& u : speech->spoken()) {
        if (u.text != body) continue;
        EXPECT_FALSE(u.interrupt) << "spoken after the row, without cutting in";
    }
    EXPECT_EQ(focused(), 0);
}

TEST_F(BrowseGuiTest, QuickCommentsReadTheServicesDefaultOrderWithTheCommentTemplate) {
    DefaultTemplates templates;
    // Neither the program's comment sort nor the subreddit's own applies.
    g.comment_sort = "new";
    g.comment_format = "%author says %comment";
    open_window();
    open_entry("Front Page.");
    // Only now, so no body of the first row is spoken in between.
    g.doomscroll = true;

    // A post whose first comment differs between the two orders, so the
    // order heard tells which one was asked for.
    long row = -1;
    std::shared_ptr<const reddit::Comment> expected;
    for (std::size_t i = 0; i < g.subrc.size() && row < 0; ++i) {
        auto p = reddit::as<reddit::Submission>(g.subrc[i]);
        if (!p || p->num_comments < 2) continue;
        auto plain = session->comments(p->id).comments;
        auto by_new = session->comments(p->id, "new").comments;
        if (plain.empty() || by_new.empty()) continue;
        auto a = reddit::as<reddit::Comment>(plain.front());
        auto b = reddit::as<reddit::Comment>(by_new.front());
        if (a && b && a->id != b->id) {
            row = static_cast<long>(i);
            expected = a;
        }
    }
    ASSERT_GE(row, 0) << "no post whose comments differ by order";
    g.redditdict[reddit::as<reddit::Submission>(g.subrc[static_cast<std::size_t>(row)])->subreddit].cs = "new";

    win->creddit->SetFocus();
    win->creddit->Focus(row);
    guitest::pump();
    speech->clear();
    ASSERT_TRUE(guitest::press(WXK_RIGHT, wxMOD_ALT));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(), expected->author + " says " + expected->body);
}
