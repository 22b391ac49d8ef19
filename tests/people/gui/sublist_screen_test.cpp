// The subreddit list's menu, its actions, the description screen and
// "Unsubscribe from all." on real windows against the fake Reddit server,
// driven by keys from "My Subscriptions.".
#include <condition_variable>
#include <mutex>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "browse/source.h"
#include "core/prompts.h"
#include "people/people_screens.h"
#include "people/sublist_logic.h"
#include "platform/http.h"
#include "platform/recorders.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/popup_menu.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

namespace {

// Lets the worker of "Unsubscribe from all." go on one pause at a time.
struct Turnstile {
    // Guards both allowed and open: the worker reads them in pass() while the test's thread
    // changes them in let_one() and open_all().
    std::mutex m;
    std::condition_variable cv;
    // Permits granted but not yet used. Because they are counted, a let_one() that runs before the
    // worker reaches pass() still lets it through.
    int allowed = 0;
    // Once set it stays set, so later calls of pass() return without waiting and without needing a
    // permit.
    bool open = false;
    void pass() {
        std::unique_lock<std::mutex> l(m);
        // The predicate is checked under the lock, so neither an early notify nor a spurious
        // wakeup is missed or mistaken for a permit. The result is ignored: after 20 seconds
        // without a permit the worker simply goes on, so a test that stopped halfway cannot hold
        // its thread forever.
        cv.wait_for(l, std::chrono::seconds(20), [&] { return open || allowed > 0; });
        // The wait can also end through open or the timeout, with allowed still 0. The check keeps
        // the count from going negative, which would swallow a later permit.
        if (allowed > 0) --allowed;
    }
    void let_one() {
        {
            std::lock_guard<std::mutex> l(m);
            ++allowed;
        }
        // Notifying after the inner block has released m means the woken thread can take the lock
        // at once.
        cv.notify_all();
    }
    void open_all() {
        {
            std::lock_guard<std::mutex> l(m);
            open = true;
        }
        cv.notify_all();
    }
};

// Fixture with a fake server, a session and a window of its own for each test. Menus and prompts
// are answered by recorders instead of dialogs: a test sets its answers first, then presses a key,
// then checks the recorders, the window and the requests the server received.
class SublistGuiTest : public CoreGuiTest {
protected:
    void SetUp() override {
        CoreGuiTest::SetUp();
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // Both base addresses point at the local server, so requests to either side of the service
        // end up there.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        // The screens work through the global g while the tests use the member. Both share one
        // session, so TearDown has to reset both before it is released.
        g.reddit = session;
        g.sml = false;
        g.mode = true;
        core::thread_pool.id1 = -1;
        auto p = std::make_unique<core::RecordingPrompts>();
        // The raw pointer has to be taken before the move, since p is null afterwards. It does not
        // own the recorder.
        prompts = p.get();
        core::install_prompts(std::move(p));
        clipboard = &platform::install_recording_clipboard();
        // Takes the place of the popup. It records the entries it was offered, even when nothing
        // is chosen, and returns the id of the first entry whose label equals choice. A label that
        // no entry carries gives kMenuNone, which is how a test dismisses a menu.
        platform::set_menu_chooser([this](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
            menus.push_back(entries);
            for (const auto& e : entries)
                if (e.label == choice) return e.id;
            return platform::kMenuNone;
        });

        win = make_window();
        // A minimal home screen with one row, so that the window has a shown panel and a home list
        // before list_subscriptions() is called.
        home = new ScreenPanel(win);
        homelist = new platform::AccessibleList(home, "Home.", wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        homelist->Append("My Subscriptions.");
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(homelist, 1, wxEXPAND);
        home->SetSizer(s);
        win->homepanel = home;
        win->homelist = homelist;
        win->showpanel(home);
        activate(win);
    }
    void TearDown() override {
        // Comes first so that a worker still waiting in pass() is freed before the window, the
        // session and the server it may use are taken down.
        turnstile.open_all();
        // The installed pause captures the fixture, so it must not stay behind for a later test,
        // when this object no longer exists.
        people::set_unsubscribe_pause(nullptr);
        platform::set_menu_chooser(nullptr);
        core::install_prompts(nullptr);
        CoreGuiTest::TearDown();
        guitest::pump();
        // The globals hold sources and objects made from the session. They are dropped first, then
        // the session, then the open connections, and last the server that all of these talk to.
        g.subs.reset();
        g.subr.reset();
        g.stream.reset();
        g.reddit.reset();
        session.reset();
        platform::http::close_connections();
        server.reset();
    }

    // "My Subscriptions." with exactly these subscriptions, the focus on the
    // row of `row_name` (the first row when empty).
    void open_subscriptions(const std::vector<std::string>& subs, const std::string& row_name = {}) {
        auto& w = server->world();
        // Clears whatever the server's world starts out subscribed to. Without this step the rows
        // would also hold those subreddits and the row numbers in the tests would not fit.
        w.subscribe(w.subreddit_names(), false);
        // A failed ASSERT in a helper like this returns from the helper, not from the test, so the
        // test body carries on after the failure is recorded.
        ASSERT_TRUE(w.subscribe(subs, true));
        win->list_subscriptions();
        ASSERT_TRUE(win->subreddits);
        // Simulated keys go to the window with the focus, so no key may be pressed before the list
        // has it.
        ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == win->subreddits; }, 3000));
        if (!row_name.empty()) go_to(row_name);
        // Forgets the requests that built the list, so that a test counts those of its own action.
        server->fixture().clear_requests();
    }
    // Moves with the arrow keys as a user would. From row 0 to row 2 it presses Down twice, and
    // from row 3 to row 2 it presses Up once.
    void go_to(const std::string& row_name) {
        const auto r = rows(win->subreddits);
        const auto it = std::find(r.begin(), r.end(), row_name);
        ASSERT_NE(it, r.end()) << row_name;
        const long row = it - r.begin();
        // The limit of 20 presses ends the loop if the focus stops moving. The ASSERT after it
        // then reports the row that was not reached.
        for (int tries = 0; win->subreddits->GetFocusedItem() != row && tries < 20; ++tries) {
            const long before = win->subreddits->GetFocusedItem();
            guitest::press(before < row ? WXK_DOWN : WXK_UP);
            // Waits for the focus to move before the next turn compares rows. Otherwise a slow key
            // press would be counted twice and overshoot the row.
            guitest::pump_until([&] { return win->subreddits->GetFocusedItem() != before; }, 1000);
        }
        ASSERT_EQ(win->subreddits->GetFocusedItem(), row);
    }
    // The menu key on the focused row, choosing the item labelled `label`.
    void menu_key(const std::string& label) {
        // Must be set before the key press, because the chooser reads it while the menu is being
        // opened.
        choice = label;
        const std::size_t before = menus.size();
        const std::size_t boxes_before = boxes->boxes().size();
        guitest::press(WXK_F10, wxMOD_SHIFT);
        // Either a menu or a message box ends the wait. When neither comes, it gives up after two
        // seconds without failing, which the tests on rows that have no menu depend on.
        guitest::pump_until([&] { return menus.size() > before || boxes->boxes().size() > boxes_before; }, 2000);
        // A menu is recorded before its item is carried out, so the events that are still pending
        // get their turn before the test checks anything.
        guitest::pump();
    }
    std::vector<std::string> last_menu() const {
        std::vector<std::string> out;
        if (!menus.empty())
            for (const auto& e : menus.back()) out.push_back(e.label);
        return out;
    }
    static std::vector<std::string> rows(platform::AccessibleList* list) {
        std::vector<std::string> out;
        if (!list) return out;
        for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
        return out;
    }
    // Asks for both the window's own record of the current panel and real visibility, so a panel
    // that is recorded but hidden does not count. A null window is not shown.
    bool shown(wxWindow* w) const { return w && win->shown_panel.get() == w && w->IsShown(); }
    bool has_box(const std::string& message, const std::string& title = {}) const {
        // rfind with position 0 matches at the start of the text alone, so a box may go on with
        // details after the expected message. An empty title accepts a box with any title.
        for (const auto& b : boxes->boxes())
            if (b.message.rfind(message, 0) == 0 && (title.empty() || b.title == title)) return true;
        return false;
    }
    // Searches depth first and returns the first match, so buttons nested in inner panels are
    // found too. With no match, or no root, the result is null, which click() reports as a
    // failure.
    static wxButton* find_button(wxWindow* root, const std::string& label) {
        if (!root) return nullptr;
        for (wxWindow* c : root->GetChildren()) {
            if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel().utf8_string() == label) return b;
            if (auto* b = find_button(c, label)) return b;
        }
        return nullptr;
    }
    static void click(wxButton* b) {
        ASSERT_NE(b, nullptr);
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        // The handler runs before this returns. An answer for a box that the button opens must
        // therefore be queued before the click.
        b->GetEventHandler()->ProcessEvent(e);
    }
    // Asks the server anew instead of reading the screen, so it shows what the service holds even
    // where the rows stay unchanged. The names keep the order in which the listing gives them.
    std::vector<std::string> subscriptions_now() {
        std::vector<std::string> out;
        reddit::Listing l = session->listing("/subreddits/mine/subscriber", {}, std::nullopt);
        while (auto t = l.next())
            if (auto s = reddit::as<reddit::Subreddit>(t)) out.push_back(s->display_name);
        return out;
    }

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    core::RecordingPrompts* prompts = nullptr;
    platform::RecordingClipboard* clipboard = nullptr;
    ScreenPanel* home = nullptr;
    platform::AccessibleList* homelist = nullptr;
    // One element for each menu opened, oldest first. An empty vector proves that no menu was
    // offered, since a dismissed one is recorded as well.
    std::vector<std::vector<platform::MenuEntry>> menus;
    std::string choice;
    Turnstile turnstile;
};

}  // namespace

// ------------------------------------------------------------ the menu

TEST_F(SublistGuiTest, TheMenuKeyOffersTheMenuOnSubredditsOnly) {
    // The names are given out of order to show the sorting. The rows are 0 "Front Page.", 1
    // "blind", 2 "python" and 3 "Back.", which is where the row number 2 in these tests comes
    // from.
    open_subscriptions({"python", "blind"});
    EXPECT_EQ(rows(win->subreddits), (std::vector<std::string>{"Front Page.", "blind", "python", "Back."}));
    EXPECT_TRUE(find_button(win->subpanel, "Unsubscribe from all."));

    menu_key("");  // on "Front Page."
    EXPECT_TRUE(menus.empty());
    go_to("Back.");
    menu_key("");
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(boxes->boxes().empty()) << "neither says anything";

    go_to("python");
    menu_key("");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(last_menu(), (std::vector<std::string>{"Unsubscribe.", "Description.", "List The Moderators.",
                                                     "Send a message to The Moderators.", "View Wiki.",
                                                     "Subreddit specific format options."}));
    // The row is counted over the whole list, with "Front Page." as row 0, and not over the
    // subscriptions alone.
    EXPECT_EQ(win->subs_menu_row, 2);
    EXPECT_TRUE(shown(win->subpanel)) << "a dismissed menu leaves the list as it was";
    EXPECT_EQ(win->subreddits->GetFocusedItem(), 2);
}

TEST_F(SublistGuiTest, TheToggleActsOnTheRowItWasOpenedOnAndOffersTheOtherItemAfterwards) {
    open_subscriptions({"python", "blind"}, "python");
    // Opens a feed without "python" in view of the later check that subscribing adds the subreddit
    // to it.
    g.stream = session->get_multireddit("quelmo_tester", "QuelmoForRedditFeed");
    // The listing source is another subreddit: the toggle must not act on it.
    g.subr = browse::subreddit_source(session, "blind");

    menu_key("Unsubscribe.");
    auto sent = server->fixture().requests("POST", "/api/subscribe");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form_param("sr_name"), "python");
    EXPECT_EQ(sent[0].form_param("action"), "unsub");
    EXPECT_EQ(subscriptions_now(), std::vector<std::string>{"blind"});
    EXPECT_TRUE(boxes->boxes().empty()) << "unsubscribing says nothing";
    EXPECT_EQ(rows(win->subreddits), (std::vector<std::string>{"Front Page.", "blind", "python", "Back."}))
        << "the rows stay";

    // Works only if the item has changed its label. With the old label still in the menu, the
    // chooser would find no match and nothing would be sent.
    menu_key("Subscribe.");
    EXPECT_EQ(last_menu().front(), "Subscribe.");
    EXPECT_TRUE(has_box("You are now subscribed to the subreddit.", "You got it."));
    // The order of the server's answer is not part of what is tested, so the names are sorted
    // before comparing.
    auto now = subscriptions_now();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<std::string>{"blind", "python"}));
    // Fetched again, because the object in g.stream was read before the change and would not prove
    // what the server holds now.
    const auto feed = session->get_multireddit("quelmo_tester", "QuelmoForRedditFeed");
    EXPECT_NE(std::find(feed->subreddits.begin(), feed->subreddits.end(), "python"), feed->subreddits.end());

    // A change the service refuses is reported and the item stays.
    boxes->clear();
    server->fixture().route("POST", "/api/subscribe", fake_reddit::server_error());
    menu_key("Unsubscribe.");
    EXPECT_EQ(boxes->boxes().size(), 1u);
    EXPECT_TRUE(has_box("An error occurred while unsubscribing."));
    // Opens the menu without choosing, just to read the label. It still says "Unsubscribe."
    // because the refused request left the subscription in place.
    menu_key("");
    EXPECT_EQ(last_menu().front(), "Unsubscribe.");
}

// ---------------------------------------------------- the description

TEST_F(SublistGuiTest, TheDescriptionIsReadAndCloseReturnsToTheSameRow) {
    open_subscriptions({"python", "blind"}, "python");
    menu_key("Description.");
    ASSERT_TRUE(shown(win->descpanel));
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    ASSERT_TRUE(field);
    EXPECT_EQ(platform::get_accessible_name(field), "Description.");
    const std::string want = server->world().subreddit_about("python").value();
    const std::string text = field->GetValue().utf8_string();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('<'), std::string::npos) << "readable text, not markup: " << text;
    EXPECT_EQ(field->GetInsertionPoint(), 0);

    // No Escape here; F1 speaks the screen's help.
    guitest::press(WXK_ESCAPE);
    // Lets the window handle Escape first. Without this the next check could pass before the key
    // had any chance to close the screen.
    guitest::pump();
    EXPECT_TRUE(shown(win->descpanel));
    guitest::press(WXK_F1);
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->spoken().empty(); }, 3000));
    EXPECT_EQ(speech->spoken().back().text, people::kDescriptionHelp);

    click(find_button(win->descpanel, "Close."));
    ASSERT_TRUE(guitest::pump_until([&] { return shown(win->subpanel); }, 3000));
    EXPECT_EQ(wxWindow::FindFocus(), win->subreddits);
    EXPECT_EQ(win->subreddits->GetFocusedItem(), 2);

    // A description that cannot be read says so on the screen.
    server->fixture().route("GET", "/r/python/about", fake_reddit::server_error());
    // Works without moving again, because closing the screen put the focus back on the "python"
    // row.
    menu_key("Description.");
    ASSERT_TRUE(shown(win->descpanel));
    field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    ASSERT_TRUE(field);
    // Looks for the notice inside the field's text, so other text may stand around it.
    EXPECT_NE(field->GetValue().Find(people::kDescriptionUnreadable), wxNOT_FOUND);
    EXPECT_TRUE(boxes->boxes().empty());
}

// ----------------------------------------------------- the moderators

TEST_F(SublistGuiTest, TheModeratorsAreListedSortedAndEscapeReturnsToTheRow) {
    open_subscriptions({"python", "blind"}, "python");
    menu_key("List The Moderators.");
    ASSERT_TRUE(win->rlist);
    // The names arrive after the screen is shown. Three rows are the two moderators and "Back.".
    // The pointer is tested again on each poll, since the list can go away while events are
    // handled.
    ASSERT_TRUE(guitest::pump_until([&] { return win->rlist && win->rlist->GetItemCount() == 3; }, 5000));
    EXPECT_EQ(rows(win->rlist), (std::vector<std::string>{"friendly_fern", "night_owl_reader", "Back."}));
    EXPECT_FALSE(win->subpanel->IsShown());
    guitest::press(WXK_ESCAPE);
    ASSERT_TRUE(guitest::pump_until([&] { return shown(win->subpanel); }, 3000));
    EXPECT_EQ(wxWindow::FindFocus(), win->subreddits);
    EXPECT_EQ(win->subreddits->GetFocusedItem(), 2);

    // Moderators that cannot be read leave the list as it was.
    server->fixture().route("GET", "/r/python/about/moderators", fake_reddit::server_error());
    menu_key("List The Moderators.");
    EXPECT_TRUE(shown(win->subpanel));
}

// ------------------------------------------------ mail to moderators

TEST_F(SublistGuiTest, AMessageToTheModeratorsIsSentAsTypedAndAFailedOneKeepsTheBody) {
    open_subscriptions({"python", "blind"}, "python");
    // Answers are used in the order they are queued: first the subject, then the body. The spaces
    // around the subject are there to show that it is sent untrimmed.
    prompts->answer_text(" Question ");
    prompts->answer_text("Line one\nline two");
    menu_key("Send a message to The Moderators.");
    const auto asked = prompts->asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].parent, people::kAskModSubject);
    EXPECT_FALSE(asked[0].new_lines);
    EXPECT_EQ(asked[1].parent, people::kAskModBody);
    EXPECT_TRUE(asked[1].new_lines);
    const auto sent = server->fixture().requests("POST", "/api/compose");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form_param("subject"), " Question ");
    EXPECT_EQ(sent[0].form_param("text"), "Line one\nline two");
    EXPECT_EQ(sent[0].form_param("to"), "/r/python");
    EXPECT_TRUE(has_box(people::kModMessageSent, "Okay!"));

    // The service refuses: the body waits on the clipboard.
    boxes->clear();
    // The refusal comes as an error list inside a JSON answer, so the sender has to read the body
    // to notice it.
    server->fixture().route("POST", "/api/compose",
                            fake_reddit::json(R"({"json": {"errors": [["RATELIMIT", "you are doing that too much", "ratelimit"]]}})"));
    prompts->answer_text("Again");
    prompts->answer_text("The words I typed.");
    menu_key("Send a message to The Moderators.");
    EXPECT_TRUE(has_box(people::kModMessageFailed));
    EXPECT_FALSE(has_box(people::kModMessageSent));
    EXPECT_EQ(clipboard->last_text(), "The words I typed.");
}

TEST_F(SublistGuiTest, AMessageWithoutSubjectOrBodyIsNotSent) {
    open_subscriptions({"python"}, "python");
    // Cancel on the subject: no body is asked for.
    menu_key("Send a message to The Moderators.");
    // No answer was queued, so the recorder acts as a cancelled prompt. The count covers the whole
    // test: 1 here, and 3 after the second try asks for a subject and a body.
    EXPECT_EQ(prompts->asked().size(), 1u);
    EXPECT_TRUE(has_box(people::kModSubjectRequired, "Oops!"));
    prompts->answer_text("Subject");
    menu_key("Send a message to The Moderators.");
    EXPECT_EQ(prompts->asked().size(), 3u);
    EXPECT_TRUE(has_box(people::kModBodyRequired, "Uh oh!"));
    EXPECT_TRUE(server->fixture().requests("POST", "/api/compose").empty());
}

// ------------------------------------------------- unsubscribe from all

TEST_F(SublistGuiTest, UnsubscribingFromAllShowsItsProgressAndReturnsToTheList) {
    // Set before the button is pressed, so that the worker is held from its first pause on.
    // Unhindered, it could pass 33 and 66 before the test looks at the gauge.
    people::set_unsubscribe_pause([this] { turnstile.pass(); });
    open_subscriptions({"python", "blind", "worldnews"}, "python");
    const auto before = rows(win->subreddits);
    g.stream = session->get_multireddit("quelmo_tester", "QuelmoForRedditFeed");
    // any_cast needs exactly the type stored in g.stream, const included, and throws otherwise.
    // The names are copied, so the comparison at the end does not depend on g.stream.
    const auto feed_before = std::any_cast<std::shared_ptr<const reddit::Multireddit>>(g.stream)->subreddits;

    // Declined: nothing happens.
    boxes->answer(core::DialogResult::No);
    click(find_button(win->subpanel, "Unsubscribe from all."));
    EXPECT_TRUE(shown(win->subpanel));
    EXPECT_FALSE(win->lpanel);
    EXPECT_EQ(subscriptions_now().size(), 3u);

    boxes->answer(core::DialogResult::Yes);
    click(find_button(win->subpanel, "Unsubscribe from all."));
    ASSERT_TRUE(has_box(people::kUnsubscribeAllQuestion, "Confirmation."));
    // Checked directly after the click, without waiting: the progress screen has to be up by the
    // time the button's handler returns.
    ASSERT_TRUE(shown(win->lpanel));
    ASSERT_TRUE(win->progress);
    EXPECT_EQ(wxWindow::FindFocus(), win->progress);
    EXPECT_EQ(platform::get_accessible_name(win->progress), "Progress.");

    // Escape does nothing here; F1 speaks the help.
    guitest::press(WXK_ESCAPE);
    guitest::press(WXK_F1);
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->spoken().empty(); }, 3000));
    EXPECT_EQ(speech->spoken().back().text, people::kProgressHelp);
    EXPECT_TRUE(shown(win->lpanel));

    // With three subscriptions the gauge shows whole percents rounded down: 100/3 gives 33, 200/3
    // gives 66 and 300/3 gives 100. The worker waits after each of these steps, so the value holds
    // still until the test has seen it and lets one pause go. The last permit releases it after
    // 100.
    for (int want : {33, 66, 100}) {
        EXPECT_TRUE(guitest::pump_until([&] { return win->progress && win->progress->GetValue() == want; }, 5000))
            << want;
        turnstile.let_one();
    }
    ASSERT_TRUE(guitest::pump_until([&] { return !win->lpanel && shown(win->subpanel); }, 5000));
    EXPECT_EQ(wxWindow::FindFocus(), win->subreddits);
    EXPECT_EQ(win->subreddits->GetFocusedItem(), 2);
    // The rows are kept although the next check finds no subscription left on the server.
    EXPECT_EQ(rows(win->subreddits), before);
    EXPECT_TRUE(subscriptions_now().empty());
    EXPECT_EQ(session->get_multireddit("quelmo_tester", "QuelmoForRedditFeed")->subreddits, feed_before)
        << "the feed keeps its subreddits";
    // The two boxes are the question that was declined and the one that was accepted.
    EXPECT_EQ(boxes->boxes().size(), 2u) << "no message at the end";
}

TEST_F(SublistGuiTest, LookupResultsHaveNoUnsubscribeFromAll) {
    // Shows an empty lookup result through the same panel and list members that the subscriptions
    // use. "Back." is then the sole row, without "Front Page.".
    win->list_subs(2, std::make_shared<PeopleSubList>());
    ASSERT_TRUE(win->subpanel);
    EXPECT_FALSE(find_button(win->subpanel, "Unsubscribe from all."));
    EXPECT_EQ(rows(win->subreddits), std::vector<std::string>{"Back."});
    menu_key("");
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(boxes->boxes().empty());
}
