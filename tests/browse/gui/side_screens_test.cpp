// The post list's side screens on real windows over the fake Reddit server:
// the search dialog end to end, the list chooser, the rules and widgets
// screens and new posts from the list, driven by keys.
#include "tests/browse/gui/browse_fixture.h"

#include <cctype>

#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "browse/browse_screen.h"
#include "browse/post_list_logic.h"
#include "browse/side_dialogs.h"
#include "browse/side_screens.h"
#include "browse/source.h"
#ifdef QUELMO_COMPOSE
#include "compose/post_editor.h"
#include "platform/widgets/accessible_list.h"
#endif
#include "platform/recorders.h"
#include "platform/widgets/accessible_name.h"
#include "reddit/objects.h"
#include "text/viewer_dlg.h"

using browse::kBack;

namespace {

// Matches the start of the text only, because rfind with position 0 looks nowhere else, so a box
// that adds details after the expected words still counts. An empty title accepts any title.
bool has_box(core::RecordingMessageBoxes* boxes, const std::string& message, const std::string& title = {}) {
    for (const auto& b : boxes->boxes())
        if (b.message.rfind(message, 0) == 0 && (title.empty() || b.title == title)) return true;
    return false;
}

// Searches depth first, testing each child before going into it, and compares the whole label, so
// the full stop in "Search." matters. Gives null when nothing matches, and the tests pass the
// result straight to click, which dereferences it, so the label must exist under root.
wxButton* find_button(wxWindow* root, const std::string& label) {
    for (wxWindow* c : root->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel().utf8_string() == label) return b;
        if (auto* b = find_button(c, label)) return b;
    }
    return nullptr;
}

// Sends the button event directly, without mouse or focus. ProcessEvent runs the handler before it
// returns, so a click that opens a modal dialog comes back only after that dialog has closed. The
// dialog's driver therefore has to be registered with when_dialog_up beforehand.
void click(wxButton* b) {
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(ev);
}

// Moves the keyboard to a row of a list by pressing Down. The first press
// in a list that has just taken the focus may only place its cursor, so it
// presses until the row is reached.
void go_to_row(platform::AccessibleList* list, long row) {
    list->SetFocus();
    // The focus may land on a child window of the list instead of the list itself, so both count
    // as having it.
    guitest::pump_until([&] { return wxWindow::FindFocus() == list || list->IsDescendant(wxWindow::FindFocus()); },
                        2000);
    // Moves only downwards: a list already on or past the row is left where it is. The limit of
    // row + 3 presses leaves slack for presses that do not advance; for row 2 that is at most
    // five, after which the loop gives up without failing the test.
    for (int tries = 0; list->GetFocusedItem() < row && tries < row + 3; ++tries) {
        const long before = list->GetFocusedItem();
        guitest::press(WXK_DOWN);
        // Waits for the cursor to move before the next press, so a slow list is not pushed past
        // the row. A press that changes nothing costs one second and is then repeated.
        guitest::pump_until([&] { return list->GetFocusedItem() != before; }, 1000);
    }
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which the bytes of UTF-8 text can be where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A word of the first title in the subreddit that not every post holds, so a
// search by it finds some posts and leaves others out.
std::string searchable_word(reddit::Session& session, const std::string& sub) {
    // Asks for the /new listing, not /search, so this request does not show up in what searches()
    // returns.
    const auto j = nlohmann::json::parse(session.get_raw("/r/" + sub + "/new", {{"limit", "100"}}));
    const auto& posts = j["data"]["children"];
    for (const auto& p : posts) {
        std::string title = p["data"]["title"].get<std::string>(), word;
        // The added space ends the last word of the title, which would otherwise never reach the
        // length check below. Any byte that is not a letter splits words, so "don't" gives "don"
        // and "t".
        for (char c : title + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += c;
                continue;
            }
            // Words under five letters are passed over, as they are likely to turn up inside other
            // words.
            if (word.size() >= 5) {
                // Counts titles, not occurrences, and matches inside longer words too. With three
                // posts, a word found in two titles is returned, while one found in all three is
                // dropped because a search by it would leave nothing out.
                std::size_t holding = 0;
                for (const auto& q : posts)
                    if (lower(q["data"]["title"].get<std::string>()).find(lower(word)) != std::string::npos) ++holding;
                if (holding < posts.size()) return word;
            }
            word.clear();
        }
    }
    // Reached when no title holds a suitable word, which includes an empty listing.
    return "python";
}

}  // namespace

// Adds to the browse fixture a short way to a loaded subreddit list and a view of the search
// requests that the fake server has recorded.
class SideScreensTest : public BrowseGuiTest {
protected:
    // Opens a subreddit without going through the home screen: the source is put into the shared
    // state first, then browsing starts and the call waits for the posts. The ASSERT leaves only
    // this helper when it fails; the calling test runs on with the failure recorded.
    void open_subreddit(const std::string& name = "python") {
        open_window();
        home->Hide();
        g.subr = browse::subreddit_source(session, name);
        win->browse_sub(6);
        ASSERT_TRUE(wait_loaded());
    }
    // Returns every recorded GET on the search path, including any the test sends itself through
    // the session. Read it before making such a request, or the count will be off.
    std::vector<fake_reddit::Request> searches(const std::string& sub = "python") {
        return server->fixture().requests("GET", "/r/" + sub + "/search");
    }
};

// ------------------------------------------------------------------ search

TEST_F(SideScreensTest, EmptyTextIsRefusedAndCancelLeavesThePostListAlone) {
    open_subreddit();
    // The rows and the load counter are noted before the dialog opens. Both being the same
    // afterwards shows that no new load was started and the list was not touched.
    const auto before = rows();
    const auto load = core::thread_pool.id1.load();
    when_dialog_up<browse::searchdialog>([&](browse::searchdialog* d) {
        click(find_button(d, "Search."));
        EXPECT_TRUE(has_box(boxes, browse::kSearchRequired, "Oops"));
        EXPECT_TRUE(d->IsModal()) << "the dialog stays open";
        // The click was only a sent event and the message box came in between, so the focus is put
        // back in the dialog for Escape to reach it.
        d->t1->SetFocus();
        guitest::press(WXK_ESCAPE);
    });
    click(find_button(win->subredditpanel, "Search."));
    // Lets waiting events run first, so that a search started late would still be seen by the
    // checks below.
    guitest::pump();
    EXPECT_TRUE(searches().empty());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(core::thread_pool.id1.load(), load);
}

// The front page has no single subreddit to search in, so a search from it must end in an error
// box while the dialog remains usable.
TEST_F(SideScreensTest, SearchingAListThatIsNoSubredditIsReportedAndTheDialogStays) {
    open_window();
    open_entry("Front Page.");
    bool still_open = false;
    when_dialog_up<browse::searchdialog>([&](browse::searchdialog* d) {
        d->t1->SetValue("anything");
        click(find_button(d, "Search."));
        // Noted inside the callback, since the dialog can no longer be asked once it has closed.
        // Cancel then ends the modal loop, which would otherwise keep the test waiting.
        still_open = d->IsModal();
        click(find_button(d, "Cancel."));
    });
    win->creddit->SetFocus();
    guitest::press('s', wxMOD_ALT);
    // Alt+S arrives as a real key press, so the test pumps events until the callback has run
    // instead of expecting the result at once.
    ASSERT_TRUE(guitest::pump_until([&] { return still_open; }));
    EXPECT_TRUE(has_box(boxes, browse::kSearchFailed));
}

TEST_F(SideScreensTest, SearchByKeysFillsThePostListWithWhatTheServiceFound) {
    g.always_show_sticky = false;  // only what the search found
    open_subreddit();
    const std::string word = searchable_word(*session, "python");
    bool typed_in_field = false;
    when_dialog_up<browse::searchdialog>([&](browse::searchdialog* d) {
        EXPECT_EQ(d->GetTitle(), "");
        typed_in_field = wxWindow::FindFocus() == d->t1;
        // Typing goes to whatever has the focus, so it relies on the field already holding it,
        // which the line above records for the check after the dialog has closed.
        type_text(word);
        go_to_row(d->idlist, 2);  // "Search post titles"
        go_to_row(d->sortlist, 3);  // "new"
        guitest::press(WXK_RETURN);  // Enter in the sort list searches
    });
    win->creddit->SetFocus();
    guitest::press('s', wxMOD_ALT);
    ASSERT_TRUE(wait_loaded());
    EXPECT_TRUE(typed_in_field) << "the search field has the focus when the dialog opens";

    // Taken before the test repeats the search itself further down; that request has the same path
    // and would make the count two.
    const auto sent = searches();
    ASSERT_EQ(sent.size(), 1u);
    // Row 2 of the options puts "title:" before the word, so a search for "snake" is sent as
    // "title:snake".
    EXPECT_EQ(sent[0].query_param("q"), "title:" + word);
    EXPECT_EQ(sent[0].query_param("sort"), "new");
    EXPECT_EQ(sent[0].query_param("t"), "all");
    EXPECT_EQ(sent[0].query_param("restrict_sr"), "on");
    EXPECT_EQ(sent[0].query_param("syntax"), "lucene");

    // The rows are the posts the service found, in its order.
    const auto found = nlohmann::json::parse(session->get_raw(
        "/r/python/search", {{"restrict_sr", "on"}, {"sort", "new"}, {"limit", "100"}, {"q", "title:" + word}}));
    std::vector<std::string> want_titles;
    for (const auto& c : found["data"]["children"]) want_titles.push_back(c["data"]["title"].get<std::string>());
    ASSERT_FALSE(want_titles.empty());
    std::vector<std::string> titles;
    // Items that are not posts are skipped, so the comparison with the service's answer covers
    // posts only.
    for (const auto& item : g.subrc)
        if (auto post = reddit::as<reddit::Submission>(item)) titles.push_back(post->title);
    EXPECT_EQ(titles, want_titles);
    for (const std::string& t : titles) EXPECT_NE(lower(t).find(lower(word)), std::string::npos) << t;
    // The list shows two rows besides the posts: three found posts make five rows.
    EXPECT_EQ(rows().size(), titles.size() + 2);
    EXPECT_EQ(wxWindow::FindFocus(), win->creddit) << "the post list takes the focus";
}

TEST_F(SideScreensTest, AFlairSearchWarnsThatTheTextIsIgnoredAndFindsThatFlair) {
    g.always_show_sticky = false;
    open_subreddit();
    // The flairs can arrive after the posts. The dialog must not open before they are there, or
    // its options would lack the flair rows this test picks from.
    ASSERT_TRUE(guitest::pump_until([&] { return win->flairs != nullptr; }));
    std::vector<std::string> options;
    when_dialog_up<browse::searchdialog>([&](browse::searchdialog* d) {
        // The texts are copied while the dialog exists; the checks after the search need them,
        // among them the flair name at index 4.
        for (long r = 0; r < d->idlist->GetItemCount(); ++r) options.push_back(d->idlist->GetItemText(r));
        type_text("ignored");
        go_to_row(d->idlist, 4);  // the first flair
        guitest::press(WXK_RETURN);
    });
    click(find_button(win->subredditpanel, "Search."));
    ASSERT_TRUE(wait_loaded());
    ASSERT_GE(options.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(options.begin(), options.begin() + 4),
              (std::vector<std::string>{"Search Text", "Search Authors", "Search post titles", "Search post body"}));
    EXPECT_TRUE(has_box(boxes, browse::kFlairIgnoresText, "Warning"));
    const auto sent = searches();
    ASSERT_EQ(sent.size(), 1u);
    // The query is made from the flair alone, in quotes so that a name of several words stays
    // together. The typed word "ignored" must not appear in it.
    EXPECT_EQ(sent[0].query_param("q"), "flair:\"" + options[4] + "\"");
    // Without this check an empty result would let the loop below pass without testing anything.
    EXPECT_FALSE(g.subrc.empty());
    for (const auto& item : g.subrc) {
        auto post = reddit::as<reddit::Submission>(item);
        ASSERT_TRUE(post);
        // A post without a flair gives an empty string here and so fails the comparison instead of
        // stopping the test on a missing value.
        EXPECT_EQ(post->json_string("link_flair_text").value_or(""), options[4]) << post->title;
    }
}

TEST_F(SideScreensTest, ClosingTheSearchByItsWindowIsCancel) {
    open_subreddit();
    const auto before = rows();
    const auto load = core::thread_pool.id1.load();
    bool closed = false;
    when_dialog_up<browse::searchdialog>([&](browse::searchdialog* d) {
        d->t1->SetValue("words");
        d->Close();
        // Read straight after Close, so the dialog must leave its modal state within that call and
        // not at some later event.
        closed = !d->IsModal();
    });
    click(find_button(win->subredditpanel, "Search."));
    EXPECT_TRUE(closed);
    guitest::pump();
    EXPECT_TRUE(searches().empty());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(core::thread_pool.id1.load(), load);
}

// ------------------------------------------------------------------- rules

TEST_F(SideScreensTest, RulesShowInTheServicesOrderAndEscapeReturnsToThePostList) {
    open_subreddit();
    // The focused row is remembered because Escape has to bring the user back to the same post,
    // not just to the list.
    const long row = focused();
    click(find_button(win->subredditpanel, "Rules."));
    ASSERT_TRUE(win->rpanel);
    EXPECT_FALSE(win->subredditpanel->IsShown());
    // The field is found through the focus, which also proves that a screen reader user lands on
    // the text as soon as the screen opens.
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    ASSERT_TRUE(field);
    EXPECT_EQ(platform::get_accessible_name(field), "Rules.");
    const std::string text = field->GetValue().utf8_string();
    // Positions in the text stand for the reading order: a smaller offset is read earlier.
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
    // The error is set up before the subreddit opens, so no earlier good answer for the rules can
    // have been kept.
    server->fixture().route("GET", "/r/python/about/rules", fake_reddit::server_error());
    open_subreddit();
    click(find_button(win->subredditpanel, "Rules."));
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    ASSERT_TRUE(field);
    // The failure is told in the text field that otherwise holds the rules, so the screen still
    // opens and has to be closed as usual.
    EXPECT_NE(field->GetValue().Find("Unable to retrieve rules."), wxNOT_FOUND);
    click(find_button(win->rpanel, "Close."));
    EXPECT_TRUE(win->subredditpanel->IsShown());
}

// ----------------------------------------------------------------- widgets

TEST_F(SideScreensTest, WidgetRowsOpenTheBrowserTheTextAndTheRules) {
    // Links go to a recorder instead of a real browser, and the test reads them back from it.
    auto& shell = platform::install_recording_shell();
    open_subreddit();
    click(find_button(win->subredditpanel, "Top and side bar items."));
    ASSERT_TRUE(win->wpanel);
    ASSERT_TRUE(win->widgets);
    std::vector<std::string> lines;
    for (long i = 0; i < win->widgets->GetItemCount(); ++i) lines.push_back(win->widgets->GetItemText(i));
    // Each row is the widget's kind, a comma and its name or button text, in the order the screen
    // lists them.
    EXPECT_EQ(lines, (std::vector<std::string>{"text, Welcome", "button, Chat with us", "subreddit-rules, Rules"}));
    EXPECT_EQ(win->widgets->GetFocusedItem(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), win->widgets);

    // The text area in the text viewer.
    bool shown = false;
    when_dialog_up<text::datapro2>([&](text::datapro2* d) {
        // The text is checked while the viewer is open; closing it from the callback ends its
        // modal loop so that the test can go on.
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
    // Both halves are needed: the rules screen must be there and the widgets screen gone, so that
    // Escape has only the post list to return to.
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

TEST_F(SideScreensTest, WidgetLinksOpenOnlyRedditWikisInTheProgramAndOnlyWebAddressesInTheBrowser) {
    auto& shell = platform::install_recording_shell();
    // One button widget with three links becomes three rows, one for each link. The first two
    // addresses contain "/wiki/" without being Reddit wikis, so a plain search for that text would
    // send them the wrong way.
    server->fixture().route("GET", "/r/python/api/widgets", fake_reddit::json(R"({
      "items": {"w1": {"kind": "button", "shortName": "Links", "buttons": [
          {"kind": "text", "text": "Script", "url": "javascript:alert(1)//wiki/x"},
          {"kind": "text", "text": "Encyclopedia", "url": "https://en.wikipedia.org/wiki/Python"},
          {"kind": "text", "text": "Their FAQ", "url": "https://www.reddit.com/r/other/wiki/faq"}]}},
      "layout": {"topbar": {"order": ["w1"]}, "sidebar": {"order": []}}})"));
    open_subreddit();
    click(find_button(win->subredditpanel, "Top and side bar items."));
    ASSERT_TRUE(win->widgets);
    ASSERT_EQ(win->widgets->GetItemCount(), 3);

    // Another scheme opens nothing and says nothing.
    guitest::press(WXK_RETURN);
    // Something that should not happen cannot be waited for, so waiting events are run once and
    // the recorders are then expected to be empty.
    guitest::pump();
    EXPECT_TRUE(shell.links().empty());
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_TRUE(win->wpanel && win->wpanel->IsShown());

    // "/wiki/" on another site is a web page like any other.
    go_to_row(win->widgets, 1);
    guitest::press(WXK_RETURN);
    ASSERT_TRUE(guitest::pump_until([&] { return !shell.links().empty(); }));
    EXPECT_EQ(shell.links().back(), "https://en.wikipedia.org/wiki/Python");

    // A Reddit wiki page is not handed to the browser: it opens in the wiki
    // of the subreddit the link names. The service has no such subreddit,
    // so the page gives way to that wiki's page list, which says why it is
    // empty.
    go_to_row(win->widgets, 2);
    guitest::press(WXK_RETURN);
#ifdef QUELMO_HAS_MYWIN_WIKI
    // The request for the page list is the last step of the fallback, so once it has been seen the
    // earlier request for the faq page can be counted.
    ASSERT_TRUE(guitest::pump_until([&] { return server->fixture().count("GET", "/r/other/wiki/pages") > 0; }, 5000));
    // Still only the encyclopedia link from before: the wiki address was not passed to the shell.
    EXPECT_EQ(shell.links().size(), 1u);
    EXPECT_EQ(server->fixture().count("GET", "/r/other/wiki/faq"), 1u);
    bool told = false;
    // Looks for the words anywhere in the message, unlike has_box, which wants them at the start.
    for (const auto& b : boxes->boxes()) told |= b.message.find("An error occurred while fetching the wiki.") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_FALSE(win->widgets) << "the widgets screen is gone";
#else
    // Either outcome ends the wait, and its result is not checked here; the lines below decide
    // which end states are accepted.
    guitest::pump_until([&] { return !boxes->boxes().empty() || !win->wpanel; }, 3000);
    EXPECT_EQ(shell.links().size(), 1u);
    EXPECT_TRUE(!win->wpanel || has_box(boxes, "The wiki is not available yet."));
#endif
}

// ---------------------------------------------------------------- new post

TEST_F(SideScreensTest, NewPostOffersTheSubscriptionsWithTheListedSubredditAndReloadsAfterAPost) {
    open_subreddit();
    browse::SubredditChoices offered;
    // Starts at a value that the check for a valid row rejects, so an editor that was never called
    // cannot pass.
    long which = -2;
    int answer = 0;
    // Stands in for the post editor. It keeps what it was offered and returns answer, which is
    // captured by reference: 0 acts as Cancel and 1 as a post that was made.
    auto editor = [&](const browse::SubredditChoices& r, long w) {
        offered = r;
        which = w;
        return answer;
    };
    const auto load = core::thread_pool.id1.load();
    browse::new_post_from_list(*win, editor);
    ASSERT_FALSE(offered.empty());
    ASSERT_GE(which, 0);
    // The row passed to the editor is an index into the choices, and the name is the second part
    // of each pair.
    EXPECT_EQ(offered[static_cast<std::size_t>(which)].second, "python");
    for (std::size_t i = 1; i < offered.size(); ++i) {
        // The order ignores case. By plain bytes "Zoo" would come before "apple", since capitals
        // have lower codes; in lower case "apple" comes first. Equal names are allowed next to
        // each other.
        auto lower = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        EXPECT_LE(lower(offered[i - 1].second), lower(offered[i].second));
    }
    EXPECT_EQ(core::thread_pool.id1.load(), load) << "nothing is reloaded after Cancel";

    answer = 1;
    browse::new_post_from_list(*win, editor);
    // The counter has to grow, which shows that a new load was started; the wait after it makes
    // sure that load also finishes.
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
        // Each choice must carry something in its first part as well, not just a name.
        EXPECT_TRUE(p.first);
    }
}

TEST_F(SideScreensTest, NewPostInARestrictedSubredditIsRefusedToANonContributor) {
    open_subreddit();
    // The server's own answer is fetched and only two fields are changed, so the rest of it stays
    // realistic. It has to be fetched before the route is replaced.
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

    // A public subreddit: the button opens the post editor on it.
    boxes->clear();
    // The user still counts as no contributor, so the type of the subreddit alone decides that
    // posting is now allowed.
    about["data"]["subreddit_type"] = "public";
    server->fixture().route("GET", "/r/python/about", fake_reddit::json(about.dump()));
#ifdef QUELMO_COMPOSE
    std::string chosen;
    when_dialog_up<compose::post_dlg>([&](compose::post_dlg* d) {
        const long row = d->bmenu->GetFocusedItem();
        // The editor must open with its subreddit list already on the one being browsed. The text
        // is copied before end() closes the dialog.
        chosen = d->bmenu->GetItemText(row);
        d->end();
    });
    click(find_button(win->subredditpanel, "New Post."));
    EXPECT_TRUE(guitest::pump_until([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, "python");
    EXPECT_FALSE(has_box(boxes, "Writing a new post is not available yet."));
#else
    click(find_button(win->subredditpanel, "New Post."));
    EXPECT_TRUE(has_box(boxes, "Writing a new post is not available yet."));
#endif
}

// ------------------------------------------------------------ list chooser

// The chooser is opened straight from the test; the dialog driver works it
// by keys from inside its modal loop.
TEST_F(SideScreensTest, TheListChooserGivesTheRowTheUserEndsOnAndLeavesTheValueWhenClosed) {
    open_window();
    // Each value equals its own row number, so a start value of 2 must open the chooser on row 2.
    const std::vector<browse::ChooserValue> levels{std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{3}};
    struct Case {
        const char* how;
        std::function<void(browse::listdialog*)> act;
        browse::ChooserValue want;
    };
    // Every case starts on row 2. Down moves to row 3, which counts only when Enter confirms it:
    // "Down and Enter" gives 3, while Escape or the close box after the same move gives back 2.
    const std::vector<Case> cases{
        {"Down and Enter", [](browse::listdialog*) {
             guitest::press(WXK_DOWN);
             guitest::press(WXK_RETURN);
         }, std::int64_t{3}},
        {"Enter at once", [](browse::listdialog*) { guitest::press(WXK_RETURN); }, std::int64_t{2}},
        {"Down and Escape", [](browse::listdialog*) {
             guitest::press(WXK_DOWN);
             guitest::press(WXK_ESCAPE);
         }, std::int64_t{2}},
        {"Down and the close box", [](browse::listdialog* d) {
             guitest::press(WXK_DOWN);
             d->Close();
         }, std::int64_t{2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        long opened_on = -1;
        bool focused_list = false;
        when_dialog_up<browse::listdialog>([&](browse::listdialog* d) {
            opened_on = d->idlist->GetFocusedItem();
            guitest::activate(d);
            guitest::pump_until([&] { return wxWindow::FindFocus() == d->idlist || d->idlist->IsDescendant(wxWindow::FindFocus()); }, 3000);
            // Asked again after the wait, because the wait may have run out; the answer is kept
            // for the check after the dialog has closed.
            focused_list = wxWindow::FindFocus() == d->idlist || d->idlist->IsDescendant(wxWindow::FindFocus());
            c.act(d);
            guitest::pump_until([&] { return !d->IsModal(); }, 3000);
        });
        // Returns only when the dialog has closed, so the callback registered above has done its
        // work by the next line.
        const browse::ChooserValue got = browse::choose_from_list(levels, std::int64_t{2});
        EXPECT_EQ(opened_on, 2);
        EXPECT_TRUE(focused_list) << "the list has the keyboard";
        EXPECT_EQ(got, c.want);
        // Clears out leftover events before the next case opens its own dialog.
        guitest::pump();
    }
}

// The search dialog worked by keys alone: Tab walks the controls in the
// order they stand, Enter on a filter row steps its value, and the filters
// join the query.
TEST_F(SideScreensTest, TabWalksTheSearchDialogAndEnterStepsTheFilters) {
    g.always_show_sticky = false;
    open_subreddit();
    const std::string word = searchable_word(*session, "python");
    std::vector<std::string> walked, filters;
    when_dialog_up<browse::searchdialog>([&](browse::searchdialog* d) {
        // Gives a comparable name for whatever has the focus. A focused child counts as its list,
        // and no focus at all gives "?" instead of a crash, since the pointer is tested before it
        // is used.
        auto name_of = [d](wxWindow* w) -> std::string {
            for (auto* l : {d->idlist, d->filterlist, d->sortlist, d->timelist})
                if (w == l || (w && l->IsDescendant(w))) return platform::get_accessible_name(l);
            if (w == d->t1) return "field";
            if (auto* b = dynamic_cast<wxButton*>(w)) return b->GetLabel().utf8_string();
            return "?";
        };
        // Keys go to the active window; a dialog shown on a loaded display
        // may not be active yet when this runs.
        guitest::activate(d);
        type_text(word);
        // Six presses lead from the text field over the four lists and "Search." to "Cancel.".
        // Each waits for the focus to move, or two quick presses could record the same control
        // twice.
        for (int i = 0; i < 6; ++i) {
            wxWindow* before = wxWindow::FindFocus();
            guitest::press(WXK_TAB);
            guitest::pump_until([&] { return wxWindow::FindFocus() != before; }, 2000);
            walked.push_back(name_of(wxWindow::FindFocus()));
        }
        // Back to the filters, then Enter twice on NSFW and once on text posts.
        for (int i = 0; i < 4; ++i) {
            wxWindow* before = wxWindow::FindFocus();
            guitest::press(WXK_TAB, wxMOD_SHIFT);
            guitest::pump_until([&] { return wxWindow::FindFocus() != before; }, 2000);
        }
        EXPECT_EQ(name_of(wxWindow::FindFocus()), "Additional Filters.");
        guitest::press(WXK_RETURN);
        // The first Enter only has to leave "Any"; the second must reach "Only SFW". Waiting in
        // between keeps each press a separate step.
        guitest::pump_until([&] { return d->filterlist->GetItemText(0) != "NSFW: Any"; }, 2000);
        guitest::press(WXK_RETURN);
        guitest::pump_until([&] { return d->filterlist->GetItemText(0) == "NSFW: Only SFW"; }, 2000);
        guitest::press(WXK_DOWN);
        guitest::pump_until([&] { return d->filterlist->GetFocusedItem() == 1; }, 2000);
        guitest::press(WXK_RETURN);
        guitest::pump_until([&] { return d->filterlist->GetItemText(1) != "Text posts: Any"; }, 2000);
        for (long r = 0; r < d->filterlist->GetItemCount(); ++r) filters.push_back(d->filterlist->GetItemText(r));
        // On to "Search." and press it.
        for (int i = 0; i < 3; ++i) {
            wxWindow* before = wxWindow::FindFocus();
            guitest::press(WXK_TAB);
            guitest::pump_until([&] { return wxWindow::FindFocus() != before; }, 2000);
        }
        EXPECT_EQ(name_of(wxWindow::FindFocus()), "Search.");
        guitest::press(WXK_SPACE);
    });
    win->creddit->SetFocus();
    guitest::press('s', wxMOD_ALT);
    ASSERT_TRUE(wait_loaded());
    EXPECT_EQ(walked, (std::vector<std::string>{"Options.", "Additional Filters.", "Sort.", "Time filter.", "Search.",
                                                "Cancel."}));
    EXPECT_EQ(filters, (std::vector<std::string>{"NSFW: Only SFW", "Text posts: No posts that are external links only."}));
    const auto sent = searches();
    ASSERT_EQ(sent.size(), 1u);
    // No option row was picked, so the word goes without a "title:" prefix, and each filter that
    // was set follows after " AND ": the word "snake" gives "snake AND nsfw:no AND self:yes".
    EXPECT_EQ(sent[0].query_param("q"), word + " AND nsfw:no AND self:yes");
}
