// The wiki screens on real windows over the fake Reddit server: reading a
// page from the post list, the page list and its returns, editing with a
// reason, revisions and a revert, the page's editors, the listing toggle and
// new pages.
#include "tests/browse/gui/browse_fixture.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "browse/source.h"
#include "core/prompts.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/popup_menu.h"
#include "text/navigation_gui.h"
#include "text/webhandler.h"
#include "tools/fake-reddit/data.h"
#include "wiki/wiki_logic.h"
#include "wiki/wiki_screens.h"

namespace {

// The message needs to match only at its start, and an empty title accepts every title. The search
// covers all boxes recorded so far, so a box from an earlier step of the same test also counts.
bool has_box(core::RecordingMessageBoxes* boxes, const std::string& message, const std::string& title = {}) {
    for (const auto& b : boxes->boxes())
        if (b.message.rfind(message, 0) == 0 && (title.empty() || b.title == title)) return true;
    return false;
}

// Searches depth first through all nested windows and gives the first button whose label is
// exactly the same, including the full stop. Without a match, or with a null root, the result is
// null, which click() reports as a failure.
wxButton* find_button(wxWindow* root, const std::string& label) {
    if (!root) return nullptr;
    for (wxWindow* c : root->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel().utf8_string() == label) return b;
        if (auto* b = find_button(c, label)) return b;
    }
    return nullptr;
}

// Describes a screen by its direct children, in their order in the window. Buttons and static
// texts give their label, edit fields their accessible name in [ ], lists their column title in {
// }. Other controls are left out and nested ones are not searched. The root must not be null.
std::vector<std::string> labels(wxWindow* root) {
    std::vector<std::string> out;
    for (wxWindow* c : root->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(c)) out.push_back(b->GetLabel().utf8_string());
        else if (auto* t = dynamic_cast<wxStaticText*>(c)) out.push_back(t->GetLabel().utf8_string());
        else if (auto* f = dynamic_cast<wxTextCtrl*>(c)) out.push_back("[" + platform::get_accessible_name(f) + "]");
        else if (auto* l = dynamic_cast<platform::AccessibleList*>(c)) out.push_back("{" + l->GetColumnTitle() + "}");
    }
    return out;
}

void click(wxButton* b) {
    // In a helper, ASSERT leaves just the helper: the failure is recorded, but the calling test
    // carries on with its next line.
    ASSERT_TRUE(b);
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    // ProcessEvent runs the handlers at once, so their direct effects are there when click()
    // returns. Answers for prompts and message boxes must therefore be set before the click.
    b->GetEventHandler()->ProcessEvent(ev);
}

// A null list gives no rows instead of a crash, so a comparison with the expected rows then fails
// in the normal way.
std::vector<std::string> rows_of(platform::AccessibleList* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
    return out;
}

std::string text_of(wxTextCtrl* f) { return f ? f->GetValue().utf8_string() : std::string(); }

class WikiScreensTest : public BrowseGuiTest {
protected:
    void SetUp() override {
        BrowseGuiTest::SetUp();
        auto p = std::make_unique<core::RecordingPrompts>();
        // The pointer is taken before ownership moves to install_prompts. It is for setting
        // answers and reading what was asked, and is good only while these prompts stay installed.
        prompts = p.get();
        core::install_prompts(std::move(p));
    }
    void TearDown() override {
        // The chooser from pick_from_menu() refers to locals of that call, so it is taken out here
        // before the base class clears up.
        platform::set_menu_chooser({});
        core::install_prompts(nullptr);
        BrowseGuiTest::TearDown();
    }
    void open_subreddit(const std::string& name) {
        open_window();
        home->Hide();
        g.subr = browse::subreddit_source(session, name);
        win->browse_sub(6);
        // This wait is needed before a test looks for buttons or presses one. As in click(), a
        // failure here ends the helper and not the test.
        ASSERT_TRUE(wait_loaded());
    }
    // The post list's "Wiki." button.
    void open_wiki(const std::string& name = "quelmo4reddit") {
        open_subreddit(name);
        click(find_button(win->subredditpanel, "Wiki."));
        guitest::pump();
    }
    WikiScreens& ws() { return *win->wiki_screens; }
    platform::AccessibleList* pages() { return ws().pages; }
    long row_of(platform::AccessibleList* list, const std::string& text) {
        auto r = rows_of(list);
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] == text) return static_cast<long>(i);
        // No row has exactly this text.
        return -1;
    }
    // Opens the page list's moderator menu on a page and picks an item.
    std::vector<std::string> pick_from_menu(const std::string& page, const std::string& item) {
        std::vector<std::string> offered;
        // Takes the place of the popup menu: it notes the labels on offer and answers with the id
        // of the wanted one. If no label matches, kMenuNone is returned, the same as dismissing
        // the menu, which is why an item of "" stands for a dismissal.
        platform::set_menu_chooser([&](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
            int id = platform::kMenuNone;
            for (const auto& e : entries) {
                offered.push_back(e.label);
                if (e.label == item) id = e.id;
            }
            // Runs when the labels are already built but the choice is not yet returned. A test
            // can use it to change the server's state in that gap.
            if (on_menu) on_menu();
            return id;
        });
        // The menu is opened for the focused row, so the page has to be focused before
        // wikiadmin().
        pages()->Focus(row_of(pages(), page));
        win->wikiadmin();
        guitest::pump();
        // Empty if no menu was opened, as the chooser then never ran.
        return offered;
    }
    // Counts from the start of the server, so 0 means that no such request was sent in the whole
    // test so far.
    std::size_t sent(const std::string& method, const std::string& path) {
        return server->fixture().requests(method, path).size();
    }
    // Gives an empty request if there was none, so that back() is not called on an empty list. The
    // checks on its form fields then fail with a readable message.
    fake_reddit::Request last(const std::string& method, const std::string& path) {
        auto r = server->fixture().requests(method, path);
        return r.empty() ? fake_reddit::Request{} : r.back();
    }

    // Not owned; install_prompts() holds the object.
    core::RecordingPrompts* prompts = nullptr;
    // Empty unless a test sets it. It stays set for later menus, so a test that wants it once must
    // clear it.
    std::function<void()> on_menu;
};

}  // namespace

// ------------------------------------------------------------- reading

TEST_F(WikiScreensTest, APageReadFromThePostListShowsModeratorButtonsOnlyToModeratorsAndClosesBack) {
    struct Case {
        const char* sub;
        const char* heading;
        std::vector<std::string> controls;
    };
    // The two wikis differ in the user's role: the first is moderated by the test user and so has
    // "Edit." and "Page list.", the second offers just "Close.".
    const Case cases[] = {
        {"quelmo4reddit", "Welcome to the Quelmo wiki", {"index", "[index]", "Edit.", "Page list.", "Close."}},
        {"python", "The Python wiki", {"index", "[index]", "Close."}},
    };
    for (const Case& c : cases) {
        // Adds the subreddit's name to failures, which would otherwise look the same for both
        // turns of the loop.
        SCOPED_TRACE(c.sub);
        open_wiki(c.sub);
        ASSERT_TRUE(win->wppanel);
        EXPECT_EQ(labels(win->wppanel), c.controls);
        EXPECT_FALSE(win->subredditpanel->IsShown());
        EXPECT_EQ(win->wikiactual, wikis::kFromPostList);
        wxTextCtrl* t = ws().page_text;
        EXPECT_NE(text_of(t).find(c.heading), std::string::npos) << text_of(t);
        EXPECT_NE(text_of(t).find("\r\n"), std::string::npos) << "line ends are CR LF";
        EXPECT_EQ(wxWindow::FindFocus(), t);
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(win->wppanel->help.rfind("This is a wiki page of a subreddit.", 0), 0u);

        click(find_button(win->wppanel, "Close."));
        // The return to the post list may finish in a later event, so the test pumps events until
        // the panel shows and does not check straight after the click.
        ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
        EXPECT_FALSE(win->wppanel);
        EXPECT_EQ(wxWindow::FindFocus(), win->creddit);
        // The next turn opens a window of its own, so this one has to go first. wxWidgets deletes
        // a top-level window in idle time, which is what the pump is for.
        win->Destroy();
        guitest::pump();
    }
}

TEST_F(WikiScreensTest, AWikiWithoutAnIndexOpensThePageListWhoseBackReturnsByTheCameFromCode) {
    open_wiki("gaming");
    EXPECT_FALSE(win->wppanel);
    ASSERT_TRUE(pages());
    // The pages come first and the two action rows follow. With a single page, "New Page." is row
    // 1 and "Back." is row 2, the number passed to swp() below.
    EXPECT_EQ(rows_of(pages()), (std::vector<std::string>{"guide", "New Page.", "Back."}));
    EXPECT_EQ(pages()->GetFocusedItem(), 0);
    EXPECT_EQ(win->wpanel->help, wikis::kListHelp);
    win->swp(2);
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
    EXPECT_FALSE(win->wpanel);
    EXPECT_EQ(wxWindow::FindFocus(), win->creddit);
}

TEST_F(WikiScreensTest, APageOpenedFromTheListClosesBackToTheListAndTheListBackLeavesTheWiki) {
    open_wiki();
    click(find_button(win->wppanel, "Page list."));
    ASSERT_TRUE(pages());
    EXPECT_FALSE(win->wppanel) << "the page list takes the page screen's place";
    // Four pages take rows 0 to 3, which puts "New Page." at 4 and "Back." at 5. The calls to
    // swp() below rely on these numbers.
    EXPECT_EQ(rows_of(pages()), (std::vector<std::string>{"config/sidebar", "faq", "index", "rules", "New Page.", "Back."}));

    // Enter on "faq" opens it, and the list stays.
    pages()->SetFocus();
    pages()->Focus(1);
    win->swp(1);
    ASSERT_TRUE(win->wppanel);
    // The page now remembers that it came from the list, and so "Close." leads back there and not
    // to the post list as before.
    EXPECT_EQ(win->wikiactual, wikis::kFromPageList);
    EXPECT_TRUE(win->wpanel && win->wpanel->IsShown());
    EXPECT_NE(text_of(ws().page_text).find("Is it free?"), std::string::npos);
    click(find_button(win->wppanel, "Close."));
    ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == pages(); }));

    // Back: code 2, so the post list.
    win->swp(5);
    ASSERT_TRUE(guitest::pump_until([&] { return win->subredditpanel->IsShown(); }));
    EXPECT_EQ(wxWindow::FindFocus(), win->creddit);
}

TEST_F(WikiScreensTest, AWidgetLinkToAPageThatIsNotThereOpensThePageListOfThatWiki) {
    open_subreddit("python");
    win->show_wiki_page("python", wikis::kFromPostList, "no_such_page");
    ASSERT_TRUE(pages());
    EXPECT_EQ(rows_of(pages()), (std::vector<std::string>{"faq", "index", "New Page.", "Back."}));
    // A name that would climb out of the wiki is not asked for at all: the
    // page list is read again and nothing else of the wiki.
    auto wiki_reads = [&] {
        // Counts requests below /r/python/wiki/ except the page list, which is the one read that
        // is allowed for a bad name.
        std::size_t n = 0;
        for (const auto& r : server->fixture().requests())
            if (r.path.rfind("/r/python/wiki/", 0) == 0 && r.path != "/r/python/wiki/pages") ++n;
        return n;
    };
    // The count is taken now because the attempt with "no_such_page" did ask the server for that
    // page.
    const std::size_t before = wiki_reads();
    win->show_wiki_page("python", wikis::kFromPostList, "..");
    EXPECT_EQ(wiki_reads(), before);
    // Two reads of the list: one after the missing page and one after "..".
    EXPECT_EQ(server->fixture().requests("GET", "/r/python/wiki/pages").size(), 2u);
    ASSERT_TRUE(pages());
}

// -------------------------------------------------------------- editing

TEST_F(WikiScreensTest, EditingWithAReasonSavesAndRebuildsThePageTextAnEmptyReasonSendsNothing) {
    open_wiki();
    click(find_button(win->wppanel, "Edit."));
    ASSERT_TRUE(win->rewpanel);
    EXPECT_EQ(labels(win->rewpanel), (std::vector<std::string>{"Page Editor.", "[Page Editor.]", "Save.", "Cancel."}));
    wxTextCtrl* field = ws().nt1;
    // The editor holds the Markdown source with its "#", whereas the page screen shows the
    // rendered text.
    EXPECT_EQ(text_of(field).rfind("# Welcome to the Quelmo wiki", 0), 0u);
    EXPECT_EQ(wxWindow::FindFocus(), field);
    EXPECT_TRUE(win->wppanel) << "the page screen stays while the editor is open";

    // An empty reason (also what Cancel gives) sends nothing and keeps the text.
    field->SetValue("# Fresh heading\n\nSee [the rules](/r/quelmo4reddit/wiki/rules).");
    // The prompt opens while the click is being handled, so its answer must be waiting beforehand.
    prompts->answer_text("");
    click(find_button(win->rewpanel, "Save."));
    EXPECT_EQ(sent("POST", "/r/quelmo4reddit/api/wiki/edit"), 0u);
    EXPECT_TRUE(boxes->boxes().empty());
    ASSERT_TRUE(win->rewpanel);
    EXPECT_EQ(text_of(field).rfind("# Fresh heading", 0), 0u);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].parent, "Please enter a reason for your edit. This may not be left blank.");

    // A reason of blanks is a reason.
    prompts->answer_text(" ");
    click(find_button(win->rewpanel, "Save."));
    fake_reddit::Request r = last("POST", "/r/quelmo4reddit/api/wiki/edit");
    EXPECT_EQ(r.form_param("page"), "index");
    // The blank arrives untrimmed. Trimming it before the test for emptiness would make it count
    // as a cancelled prompt.
    EXPECT_EQ(r.form_param("reason"), " ");
    // The line ends are sent as plain LF, as they were typed in, although the page screen shows CR
    // LF.
    EXPECT_EQ(r.form_param("content"), "# Fresh heading\n\nSee [the rules](/r/quelmo4reddit/wiki/rules).");
    EXPECT_TRUE(has_box(boxes, "Page saved!", "Awesome!"));
    // ws().page_text is read again on each try, so the test does not hold on to a pointer from
    // before the page was rebuilt.
    ASSERT_TRUE(guitest::pump_until([&] { return !win->rewpanel && wxWindow::FindFocus() == ws().page_text; }));

    // The page text shows the saved page, and its element list is the new
    // page's: the navigation keys find the new heading and link.
    EXPECT_NE(text_of(ws().page_text).find("Fresh heading"), std::string::npos);
    // The view holds the element list that belongs to this text control. Checking the text alone
    // would not notice a list left over from the old page.
    text::ReadOnlyView* view = text::ReadOnlyView::of(ws().page_text);
    ASSERT_TRUE(view && view->web());
    bool heading = false, link = false;
    for (const auto& o : view->web()->objects) {
        heading |= o.type == "h1" && o.text.find("Fresh heading") != std::string::npos;
        link |= o.type == "a" && o.target == "/r/quelmo4reddit/wiki/rules";
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(link);
}

TEST_F(WikiScreensTest, CancelDiscardsAndAFailedSaveKeepsTheEditorOpen) {
    open_wiki();
    const std::string before = text_of(ws().page_text);
    click(find_button(win->wppanel, "Edit."));
    ws().nt1->SetValue("changed");
    click(find_button(win->rewpanel, "Cancel."));
    ASSERT_TRUE(guitest::pump_until([&] { return !win->rewpanel && wxWindow::FindFocus() == ws().page_text; }));
    EXPECT_EQ(text_of(ws().page_text), before);

    click(find_button(win->wppanel, "Edit."));
    // From here on the server answers this POST with an error. The editor is already open, so
    // loading the page is not affected.
    server->fixture().route("POST", "/r/quelmo4reddit/api/wiki/edit", fake_reddit::server_error());
    prompts->answer_text("why");
    click(find_button(win->rewpanel, "Save."));
    bool reported = false;
    // The wanted sentence may stand anywhere in the message, so find is used here; has_box() looks
    // at the start only.
    for (const auto& b : boxes->boxes()) reported |= b.message.find("An error cropped up while editing this page.") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_TRUE(win->rewpanel);
    EXPECT_FALSE(has_box(boxes, "Page saved!"));
}

TEST_F(WikiScreensTest, APageWhoseTextCouldNotBeReadIsNotSavedOver) {
    open_wiki();
    click(find_button(win->wppanel, "Page list."));
    // Just this one page fails to load; the list and the index have been read before and stay as
    // they are.
    server->fixture().route("GET", "/r/quelmo4reddit/wiki/faq", fake_reddit::server_error());
    pick_from_menu("faq", "Edit page.");
    ASSERT_TRUE(win->rewpanel);
    // The field holds a notice and not the page. Saving it would replace the real page with that
    // notice, so the save is refused even though a reason was given.
    EXPECT_EQ(text_of(ws().nt1), wikis::kDescriptionUnavailable);
    prompts->answer_text("a reason");
    click(find_button(win->rewpanel, "Save."));
    EXPECT_EQ(sent("POST", "/r/quelmo4reddit/api/wiki/edit"), 0u);
    EXPECT_TRUE(has_box(boxes, wikis::kUnreadPageRefused, wikis::kOops));
    EXPECT_TRUE(win->rewpanel) << "the editor stays";

    // Cancel goes back to the page list (came from the menu).
    click(find_button(win->rewpanel, "Cancel."));
    // The editor was opened from the menu, so the focus goes to the page list. In the tests that
    // open it with "Edit." it goes to the page text.
    ASSERT_TRUE(guitest::pump_until([&] { return !win->rewpanel && wxWindow::FindFocus() == pages(); }));
}

// ---------------------------------------------------- the moderator menu

TEST_F(WikiScreensTest, TheListingItemSendsWhatItsLabelPromisedEvenIfTheListingChangedMeanwhile) {
    open_wiki();
    click(find_button(win->wppanel, "Page list."));
    // "index" is listed: the item offers to remove it; before the choice
    // the listing changes elsewhere.
    on_menu = [&] { server->world().wiki_update_settings("quelmo4reddit", "index", false, 0); };
    auto offered = pick_from_menu("index", "Remove from public listing.");
    EXPECT_EQ(offered, (std::vector<std::string>{"Edit page.", "Revisions.", "Contributors.", "Remove from public listing."}));
    fake_reddit::Request r = last("POST", "/r/quelmo4reddit/wiki/settings/index");
    // The label offered removal, so "false" must be sent. Code that read the state again and
    // flipped it would find the page unlisted by now and send "true".
    EXPECT_EQ(r.form_param("listed"), "false");
    EXPECT_EQ(r.form_param("permlevel"), "0");
    EXPECT_TRUE(has_box(boxes, "Setting updated!", "Right Oh."));

    // Without this, the next menu would change the settings of "index" once more.
    on_menu = nullptr;
    offered = pick_from_menu("rules", "Add to public listing.");
    EXPECT_EQ(offered.back(), "Add to public listing.");
    EXPECT_EQ(last("POST", "/r/quelmo4reddit/wiki/settings/rules").form_param("listed"), "true");

    // Dismissed: nothing sent, yet the row's page is the current one. The
    // action rows open no menu.
    const std::size_t posts = sent("POST", "/r/quelmo4reddit/wiki/settings/faq");
    // An empty item matches no label, so the chooser answers as if the menu had been dismissed.
    pick_from_menu("faq", "");
    EXPECT_EQ(sent("POST", "/r/quelmo4reddit/wiki/settings/faq"), posts);
    EXPECT_EQ(win->cur_page->name, "faq");
    // An empty result means that the chooser was not called, so no menu came up for this row. The
    // current page stays the one chosen before.
    EXPECT_TRUE(pick_from_menu("New Page.", "Edit page.").empty());
    EXPECT_EQ(win->cur_page->name, "faq");
}

TEST_F(WikiScreensTest, RevisionsAreListedReadAndRevertedAndBackReturnsToThePageList) {
    open_wiki();
    click(find_button(win->wppanel, "Page list."));
    pick_from_menu("index", "Revisions.");
    ASSERT_TRUE(win->ewpanel);
    EXPECT_FALSE(win->wpanel->IsShown());
    auto rows = rows_of(ws().editors);
    // Three revisions, newest first, and the "Back." row.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].rfind("Added the keys Created on ", 0), 0u);
    EXPECT_EQ(rows[1].rfind("Typo Created on ", 0), 0u);
    // The author of this revision no longer has an account, and the row must still be complete.
    EXPECT_NE(rows[1].find(" by Deleted."), std::string::npos);
    EXPECT_EQ(rows[2].rfind("Original. Created on ", 0), 0u);
    EXPECT_NE(rows[2].find(" by night_owl_reader"), std::string::npos);
    EXPECT_EQ(rows[3], "Back.");
    EXPECT_EQ(ws().editors->GetColumnTitle(), "revisions.");

    // Row 2 is the oldest revision. Its number is also its index in ws().ids, which the revert
    // below depends on.
    win->reditors(2);
    ASSERT_TRUE(win->rewpanel);
    EXPECT_EQ(labels(win->rewpanel), (std::vector<std::string>{"Revision.", "[Revision text.]", "Revert.", "Close."}));
    EXPECT_NE(text_of(ws().revision_text).find("The wiki of Quelmo For Reddit."), std::string::npos);
    EXPECT_EQ(win->rewpanel->help, wikis::kDescriptionHelp);

    // No: nothing is reverted.
    boxes->answer(core::DialogResult::No);
    click(find_button(win->rewpanel, "Revert."));
    EXPECT_EQ(sent("POST", "/r/quelmo4reddit/api/wiki/revert"), 0u);
    boxes->answer(core::DialogResult::Yes);
    click(find_button(win->rewpanel, "Revert."));
    EXPECT_EQ(last("POST", "/r/quelmo4reddit/api/wiki/revert").form_param("revision"), ws().ids[2]);
    EXPECT_TRUE(has_box(boxes, "Are you sure you wish to revert the page to this version?", "Confirmation"));
    EXPECT_TRUE(has_box(boxes, "I have successfully reverted the page.", "Awesome"));
    // After the revert, the page in memory must name the restored revision as its current one.
    EXPECT_EQ(win->cur_page->revision, std::optional<std::string>(ws().ids[2]));
    EXPECT_TRUE(win->rewpanel) << "the revision screen stays";

    click(find_button(win->rewpanel, "Close."));
    ASSERT_TRUE(guitest::pump_until([&] { return !win->rewpanel && wxWindow::FindFocus() == ws().editors; }));
    EXPECT_EQ(rows_of(ws().editors), rows) << "the list is not read again";
    // Row 3 is "Back.", after the three revisions.
    win->reditors(3);
    ASSERT_TRUE(guitest::pump_until([&] { return !win->ewpanel && wxWindow::FindFocus() == pages(); }));
}

TEST_F(WikiScreensTest, EditorsAreAddedAndRemovedAfterAsking) {
    open_wiki();
    click(find_button(win->wppanel, "Page list."));
    pick_from_menu("faq", "Contributors.");
    ASSERT_TRUE(win->ewpanel);
    // The rows after the editors move when the list changes: with one editor "Add." is row 1 and
    // "Back." row 2, with two they are rows 2 and 3. The numbers passed to weditors() below follow
    // this.
    EXPECT_EQ(rows_of(ws().editors), (std::vector<std::string>{"friendly_fern", "Add.", "Back."}));

    // Cancel in the prompt adds nothing.
    prompts->answer_text("");
    win->weditors(1);
    EXPECT_EQ(sent("POST", "/r/quelmo4reddit/api/wiki/alloweditor/add"), 0u);

    prompts->answer_text("night_owl_reader");
    win->weditors(1);
    EXPECT_EQ(last("POST", "/r/quelmo4reddit/api/wiki/alloweditor/add").form_param("username"), "night_owl_reader");
    EXPECT_EQ(rows_of(ws().editors), (std::vector<std::string>{"friendly_fern", "night_owl_reader", "Add.", "Back."}));
    EXPECT_EQ(ws().editors->GetFocusedItem(), 0);
    EXPECT_TRUE(has_box(boxes, "I have successfully added the entered redditor as an editor of this wiki page!", "Awesome"));

    // An account the service does not know.
    prompts->answer_text("nobody_at_all_here");
    // This is "Add." again, now in row 2 because the list has two editors.
    win->weditors(2);
    bool reported = false;
    for (const auto& b : boxes->boxes()) reported |= b.message.find("An error cropped up while adding an editor.") != std::string::npos;
    EXPECT_TRUE(reported);

    boxes->answer(core::DialogResult::No);
    win->weditors(0);
    EXPECT_TRUE(has_box(boxes, "Are you sure you wish to remove friendly_fern as an editor of this page?", "Question."));
    EXPECT_EQ(sent("POST", "/r/quelmo4reddit/api/wiki/alloweditor/del"), 0u);
    boxes->answer(core::DialogResult::Yes);
    // The same row as in the refused try, so the answer Yes is all that differs. Removing it
    // leaves one editor, which brings "Back." back to row 2.
    win->weditors(0);
    EXPECT_EQ(rows_of(ws().editors), (std::vector<std::string>{"night_owl_reader", "Add.", "Back."}));
    EXPECT_TRUE(has_box(boxes, "I have successfully removed the selected redditor as an editor of this wiki page!", "Awesome"));

    win->weditors(2);
    ASSERT_TRUE(guitest::pump_until([&] { return !win->ewpanel && wxWindow::FindFocus() == pages(); }));
}

// ------------------------------------------------------------- new page

TEST_F(WikiScreensTest, ANewPageIsRefusedWithoutBodyOrTitleOrWhenItsNameIsTakenAndOtherwiseJoinsTheList) {
    open_wiki();
    click(find_button(win->wppanel, "Page list."));
    // The row is looked up by its text, so the step does not depend on how many pages the wiki
    // has.
    win->swp(row_of(pages(), "New Page."));
    ASSERT_TRUE(win->rewpanel);
    EXPECT_EQ(labels(win->rewpanel),
              (std::vector<std::string>{"Page Title.", "[Page Title.]", "Page Body.", "[Page Editor.]",
                                        "Cretqaion reason, optional.", "[Page creation reason, optional.]", "Save.",
                                        "Cancel."}));
    EXPECT_EQ(wxWindow::FindFocus(), ws().nt2);

    // Both fields are empty here, and the body is checked first: one box appears, about the body,
    // and none about the title.
    click(find_button(win->rewpanel, "Save."));
    EXPECT_TRUE(has_box(boxes, "Body is required to create the page", "Oops."));
    EXPECT_FALSE(has_box(boxes, "Title is required to create the page"));
    ws().nt1->SetValue("Some body");
    click(find_button(win->rewpanel, "Save."));
    EXPECT_TRUE(has_box(boxes, "Title is required to create the page", "Oops."));

    // The service would write over "faq" without a word.
    ws().nt2->SetValue("FAQ");
    // The typed name is "FAQ" and the page is "faq", so the check has to compare the name in the
    // form in which it would be sent. The editor stays open and keeps what was typed.
    click(find_button(win->rewpanel, "Save."));
    EXPECT_TRUE(has_box(boxes, wikis::kPageExists, wikis::kOops));
    EXPECT_EQ(sent("POST", "/r/quelmo4reddit/api/wiki/edit"), 0u);
    EXPECT_TRUE(win->rewpanel);

    ws().nt2->SetValue("My Guide");
    click(find_button(win->rewpanel, "Save."));
    fake_reddit::Request r = last("POST", "/r/quelmo4reddit/api/wiki/edit");
    // The title is turned into a page name in lower case with an underscore for the blank: "My
    // Guide" becomes "my_guide".
    EXPECT_EQ(r.form_param("page"), "my_guide");
    EXPECT_EQ(r.form_param("content"), "Some body");
    // The reason is optional for a new page. Left empty, the field is not sent at all, unlike an
    // edit, which needs one.
    EXPECT_FALSE(r.has_param("reason"));
    ASSERT_TRUE(guitest::pump_until([&] { return !win->rewpanel && wxWindow::FindFocus() == pages(); }));
    // The new page is added after the pages read from the server and shows the title as typed.
    EXPECT_EQ(rows_of(pages()),
              (std::vector<std::string>{"config/sidebar", "faq", "index", "rules", "My Guide", "New Page.", "Back."}));
    // The list in memory holds the five pages without the two action rows, so row 4 and index 4
    // mean the same page.
    ASSERT_EQ(wikis::listed_pages().size(), 5u);
    EXPECT_EQ(wikis::listed_pages()[4].name, "my_guide");

    // The new row opens the new page.
    win->swp(4);
    // Opening the row must ask for "my_guide". The title on the row is not the name under which
    // the page was saved.
    ASSERT_TRUE(win->wppanel);
    EXPECT_NE(text_of(ws().page_text).find("Some body"), std::string::npos);
}

TEST_F(WikiScreensTest, HelpTextsAreSpokenOnF1AndEscapeDoesNothing) {
    open_wiki();
    // Drops what was spoken while the page opened, so that the texts checked below come from the
    // help call.
    speech->clear();
    win->speakhelp();
    ASSERT_FALSE(speech->texts().empty());
    EXPECT_EQ(speech->texts().back().rfind("This is a wiki page of a subreddit.", 0), 0u);
    // The key goes to the focused control, so the page text must have the focus for the test to
    // mean anything.
    ws().page_text->SetFocus();
    guitest::press(WXK_ESCAPE);
    guitest::pump();
    EXPECT_TRUE(win->wppanel && win->wppanel->IsShown());
}
