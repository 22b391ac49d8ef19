// The post list's side screens on real windows over the fake Reddit server:
// the search dialog end to end, the list chooser, the rules and widgets
// screens and new posts from the list, driven by keys.
#include "tests/browse/gui/browse_fixture.h"

#include <chrono>

#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/textctrl.h>

#include "browse/browse_screen.h"
#include "browse/post_list_logic.h"
#include "browse/side_dialogs.h"
#include "browse/side_screens.h"
#include "browse/source.h"
#include "platform/recorders.h"
#include "platform/widgets/accessible_name.h"
#include "reddit/objects.h"
#include "text/viewer_dlg.h"

using browse::kBack;

namespace {

bool has_box(core::RecordingMessageBoxes* boxes, const std::string& message, const std::string& title = {}) {
    for (const auto& b : boxes->boxes())
        if (b.message.rfind(message, 0) == 0 && (title.empty() || b.title == title)) return true;
    return false;
}

wxButton* find_button(wxWindow* root, const std::string& label) {
    for (wxWindow* c : root->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel().utf8_string() == label) return b;
        if (auto* b = find_button(c, label)) return b;
    }
    return nullptr;
}

void click(wxButton* b) {
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(ev);
}

// Moves the keyboard to a row of a list by pressing Down from its first row.
void go_to_row(platform::AccessibleList* list, long row) {
    list->SetFocus();
    guitest::pump_until([&] { return wxWindow::FindFocus() == list || list->IsDescendant(wxWindow::FindFocus()); },
                        2000);
    for (long i = list->GetFocusedItem(); i < row; ++i) {
        const long before = list->GetFocusedItem();
        guitest::press(WXK_DOWN);
        guitest::pump_until([&] { return list->GetFocusedItem() == before + 1; }, 2000);
    }
}

// Drives the first modal dialog of type T once it is up, from inside its
// modal loop. A key press reaches the window only after the toolkit's own
// events, which queued calls would starve, so a timer looks for the dialog
// (for a while: a safety net, not a timing).
template <class T>
void when_up(std::function<void(T*)> drive) {
    auto* timer = new wxTimer();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    timer->Bind(wxEVT_TIMER, [timer, drive, until](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<T*>(w);
            if (d && d->IsShown() && d->IsModal()) {
                timer->Stop();
                wxTheApp->CallAfter([timer] { delete timer; });
                drive(d);
                return;
            }
        }
        if (std::chrono::steady_clock::now() > until) {
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            ADD_FAILURE() << "the dialog never came up";
        }
    });
    timer->Start(10);
}

std::string param(const fake_reddit::Request& r, const std::string& name) { return r.query_param(name); }

}  // namespace

class SideScreensTest : public BrowseGuiTest {
protected:
    void open_subreddit(const std::string& name = "python") {
        open_window();
        home->Hide();
        g.subr = browse::subreddit_source(session, name);
        win->browse_sub(6);
        ASSERT_TRUE(wait_loaded());
    }
    std::vector<fake_reddit::Request> searches(const std::string& sub = "python") {
        return server->fixture().requests("GET", "/r/" + sub + "/search");
    }
};

// ------------------------------------------------------------------ search

TEST_F(SideScreensTest, EmptyTextIsRefusedAndCancelLeavesThePostListAlone) {
    open_subreddit();
    const auto before = rows();
    const auto load = core::thread_pool.id1.load();
    when_up<browse::searchdialog>([&](browse::searchdialog* d) {
        click(find_button(d, "Search."));
        EXPECT_TRUE(has_box(boxes, browse::kSearchRequired, "Oops"));
        EXPECT_TRUE(d->IsModal()) << "the dialog stays open";
        d->t1->SetFocus();
        guitest::press(WXK_ESCAPE);
    });
    click(find_button(win->subredditpanel, "Search."));
    guitest::pump();
    EXPECT_TRUE(searches().empty());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(core::thread_pool.id1.load(), load);
}

TEST_F(SideScreensTest, SearchingAListThatIsNoSubredditIsReportedAndTheDialogStays) {
    open_window();
    open_entry("Front Page.");
    bool still_open = false;
    when_up<browse::searchdialog>([&](browse::searchdialog* d) {
        d->t1->SetValue("anything");
        click(find_button(d, "Search."));
        still_open = d->IsModal();
        click(find_button(d, "Cancel."));
    });
    win->creddit->SetFocus();
    guitest::press('s', wxMOD_ALT);
    ASSERT_TRUE(guitest::pump_until([&] { return still_open; }));
    EXPECT_TRUE(has_box(boxes, browse::kSearchFailed));
}

// ------------------------------------------------------------------- rules

TEST_F(SideScreensTest, RulesShowInTheServicesOrderAndEscapeReturnsToThePostList) {
    open_subreddit();
    const long row = focused();
    click(find_button(win->subredditpanel, "Rules."));
    ASSERT_TRUE(win->rpanel);
    EXPECT_FALSE(win->subredditpanel->IsShown());
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    ASSERT_TRUE(field);
    EXPECT_EQ(platform::get_accessible_name(field), "Rules.");
    const std::string text = field->GetValue().utf8_string();
    const auto kind = text.find("Be kind"), topic = text.find("Stay on topic"), spam = text.find("No spam");
    ASSERT_NE(kind, std::string::npos) << text;
    EXPECT_LT(kind, text.find("Treat others")) << "a rule's description follows its name";
    EXPECT_LT(kind, topic);
    EXPECT_LT(topic, spam);

    guitest::press(WXK_F1);
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->spoken().empty(); }, 3000));
    EXPECT_EQ(speech->spoken().back().text,
              "There are no special keystrokes for this screen, only the standard arrow keys and tab key.");

    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return !win->rpanel && win->subredditpanel->IsShown(); }));
    EXPECT_EQ(wxWindow::FindFocus(), win->creddit);
    EXPECT_EQ(focused(), row);
}

TEST_F(SideScreensTest, RulesThatCannotBeReadSayIt) {
    server->fixture().route("GET", "/r/python/about/rules", fake_reddit::server_error());
    open_subreddit();
    click(find_button(win->subredditpanel, "Rules."));
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    ASSERT_TRUE(field);
    EXPECT_NE(field->GetValue().Find("Unable to retrieve rules."), wxNOT_FOUND);
    click(find_button(win->rpanel, "Close."));
    EXPECT_TRUE(win->subredditpanel->IsShown());
}

// ----------------------------------------------------------------- widgets

TEST_F(SideScreensTest, WidgetRowsOpenTheBrowserTheTextAndTheRules) {
    auto& shell = platform::install_recording_shell();
    open_subreddit();
    click(find_button(win->subredditpanel, "Top and side bar items."));
    ASSERT_TRUE(win->wpanel);
    ASSERT_TRUE(win->widgets);
    std::vector<std::string> lines;
    for (long i = 0; i < win->widgets->GetItemCount(); ++i) lines.push_back(win->widgets->GetItemText(i));
    EXPECT_EQ(lines, (std::vector<std::string>{"text, Welcome", "button, Chat with us", "subreddit-rules, Rules"}));
    EXPECT_EQ(win->widgets->GetFocusedItem(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), win->widgets);

    // The text area in the text viewer.
    bool shown = false;
    when_up<text::datapro2>([&](text::datapro2* d) {
        shown = d->t1->GetValue().Find("Welcome to r/python") != wxNOT_FOUND;
        click(d->close);
    });
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return shown; }));

    // The text button in the browser; the screen stays.
    go_to_row(win->widgets, 1);
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return !shell.links().empty(); }));
    EXPECT_EQ(shell.links().back(), "https://example.com/chat");
    EXPECT_TRUE(win->wpanel && win->wpanel->IsShown());

    // The rules widget opens the rules screen, whose Escape leads to the post list.
    go_to_row(win->widgets, 2);
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return win->rpanel && !win->wpanel; }));
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown() && !win->rpanel; }));

    // Opened again: the same rows; Escape closes it.
    click(find_button(win->subredditpanel, "Top and side bar items."));
    ASSERT_TRUE(win->widgets);
    EXPECT_EQ(win->widgets->GetItemCount(), 3);
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown() && !win->wpanel; }));
    EXPECT_EQ(wxWindow::FindFocus(), win->creddit);
}

// ---------------------------------------------------------------- new post

TEST_F(SideScreensTest, NewPostOffersTheSubscriptionsWithTheListedSubredditAndReloadsAfterAPost) {
    open_subreddit();
    browse::SubredditChoices offered;
    long which = -2;
    int answer = 0;
    auto editor = [&](const browse::SubredditChoices& r, long w) {
        offered = r;
        which = w;
        return answer;
    };
    const auto load = core::thread_pool.id1.load();
    browse::new_post_from_list(*win, editor);
    ASSERT_FALSE(offered.empty());
    ASSERT_GE(which, 0);
    EXPECT_EQ(offered[static_cast<std::size_t>(which)].second, "python");
    for (std::size_t i = 1; i < offered.size(); ++i) {
        auto lower = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        EXPECT_LE(lower(offered[i - 1].second), lower(offered[i].second));
    }
    EXPECT_EQ(core::thread_pool.id1.load(), load) << "nothing is reloaded after Cancel";

    answer = 1;
    browse::new_post_from_list(*win, editor);
    EXPECT_GT(core::thread_pool.id1.load(), load) << "the list reloads after a post";
    EXPECT_TRUE(wait_loaded());
}

TEST_F(SideScreensTest, NewPostFromTheFrontPageOffersNoFrontPage) {
    open_window();
    open_entry("Front Page.");
    browse::SubredditChoices offered;
    browse::new_post_from_list(*win, [&](const browse::SubredditChoices& r, long) {
        offered = r;
        return 0;
    });
    ASSERT_FALSE(offered.empty());
    for (const auto& p : offered) {
        EXPECT_NE(p.second, "Front Page.");
        EXPECT_TRUE(p.first);
    }
}

TEST_F(SideScreensTest, NewPostInARestrictedSubredditIsRefusedToANonContributor) {
    open_subreddit();
    auto about = nlohmann::json::parse(session->get_raw("/r/python/about"));
    about["data"]["subreddit_type"] = "restricted";
    about["data"]["user_is_contributor"] = false;
    server->fixture().route("GET", "/r/python/about", fake_reddit::json(about.dump()));
    bool opened = false;
    browse::new_post_from_list(*win, [&](const browse::SubredditChoices&, long) {
        opened = true;
        return 0;
    });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(has_box(boxes, browse::kContributorsOnly, "Oops"));

    // Without an editor in the program the user hears that it is not there.
    boxes->clear();
    about["data"]["subreddit_type"] = "public";
    server->fixture().route("GET", "/r/python/about", fake_reddit::json(about.dump()));
    click(find_button(win->subredditpanel, "New Post."));
    EXPECT_TRUE(has_box(boxes, "Writing a new post is not available yet."));
}
