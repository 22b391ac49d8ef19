// The moderation panel on real windows against the fake Reddit server: opened
// over a post list, its seventeen categories walked, a setting changed, a
// modmail conversation read and answered, a reported post approved, a ban
// lifted, and the moves of the item list.
#include <wx/button.h>
#include <wx/textctrl.h>

#include <nlohmann/json.hpp>

#include "browse/side_dialogs.h"
#include "browse/source.h"
#include "compose/editors.h"
#include "core/prompts.h"
#include "moderation/panel/modpanel_gui.h"
#include "moderation/panel/modpanel_logic.h"
#include "platform/http.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/popup_menu.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/server.h"

namespace {

// Request paths below that name a subreddit are built from this, so the routes a test overrides
// match the subreddit the panel was opened on.
const std::string kSub = fake_reddit::World::kModSub;

// Each test gets its own server, session and main window. The session talks to the fake server,
// prompts are answered from a recording object, and message boxes are read back through the base
// fixture. A test opens the panel with mod_inbox(), moves about with choose() and handle_mod(),
// then compares three things: the rows on screen, the elements in g.messages behind them, and the
// requests the server received.
class ModPanelGuiTest : public CoreGuiTest {
protected:
    // The order matters: the server has to exist before the session, which takes its address and
    // refresh token from it, and the globals and prompts are filled in before the window is made.
    void SetUp() override {
        CoreGuiTest::SetUp();
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // Both bases point at the fake server, so neither the www nor the oauth requests go to the
        // real service.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        g.reddit = session;
        g.mode = true;
        g.msp = false;
        g.actions = core::moderator_actions();
        g.subr = browse::subreddit_source(session, kSub);
        // Ownership moves to install_prompts, so the raw pointer is taken first. It is there only
        // to queue answers, and must not be used after TearDown installs a null in its place.
        auto p = std::make_unique<core::RecordingPrompts>();
        prompts = p.get();
        core::install_prompts(std::move(p));

        win = make_window();
        // A stand-in post list: the panel hides it and comes back to it.
        list_panel = new ScreenPanel(win);
        // The panel and the list are never deleted here: wxWidgets destroys child windows together
        // with their parent.
        posts = new platform::AccessibleList(list_panel, "Subreddit content.", wxID_ANY, wxDefaultPosition,
                                             wxSize(200, 200));
        for (const char* r : {"first post", "second post", "Back."}) posts->Append(r);
        // Row 1 rather than 0, so the closing test can tell a focus that was kept from one that
        // fell back to the first row.
        posts->Focus(1);
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(posts, 1, wxEXPAND);
        list_panel->SetSizer(s);
        win->subredditpanel = list_panel;
        win->creddit = posts;
        win->showpanel(list_panel);
        posts->SetFocus();
        activate(win);
    }
    // Windows go first, then the elements and the source, then both references to the session. The
    // server is destroyed last, after the client's connections are closed, so nothing is left
    // holding a connection to it.
    void TearDown() override {
        core::install_prompts(nullptr);
        CoreGuiTest::TearDown();
        guitest::pump();
        g.messages.clear();
        g.subr.reset();
        g.reddit.reset();
        session.reset();
        platform::http::close_connections();
        server.reset();
    }

    // A null list gives an empty vector, because the loop tests the pointer before asking for the
    // count.
    static std::vector<std::string> rows(platform::AccessibleList* list) {
        std::vector<std::string> out;
        for (long i = 0; list && i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
        return out;
    }
    // The null check comes first because an empty shown_panel would otherwise compare equal to a
    // null window and count as shown.
    bool shown(wxWindow* w) const { return w && win->shown_panel.get() == w && w->IsShown(); }
    ModPanelState& st() { return modpanel::state(*win); }
    // Without a detail screen this is an empty string, so a search for expected text fails the
    // check instead of crashing.
    std::string detail_text() { return st().text ? st().text->GetValue().ToStdString() : std::string(); }
    // Gives the first row that starts with the prefix; rfind with position 0 can match only at the
    // start. The result is -1 when no row does, which is no valid index, so a prefix used directly
    // inside rows(...)[...] has to be in the list.
    long row_of(const std::string& prefix) {
        auto r = rows(win->messagelist);
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        return -1;
    }
    // Selects a category as a user does, in the category list.
    void choose(const std::string& category) {
        // Stays -1 if the name is not listed, and the assertion then stops this helper before it
        // focuses anything. An ASSERT returns only from the function it stands in, so the calling
        // test still goes on.
        long at = -1;
        for (long i = 0; i < win->cats->GetItemCount(); ++i)
            if (win->cats->GetItemText(i) == category) at = i;
        ASSERT_GE(at, 0) << category;
        win->cats->Focus(at);
        // The view is changed by a direct call, so the new rows can be checked on the next line
        // without waiting for a selection event.
        win->change_mod_view(category);
    }
    // Copies the texts in the order the boxes appeared, so back() is the latest one.
    std::vector<std::string> box_messages() const {
        std::vector<std::string> out;
        for (const auto& b : boxes->boxes()) out.push_back(b.message);
        return out;
    }

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    core::RecordingPrompts* prompts = nullptr;
    ScreenPanel* list_panel = nullptr;
    platform::AccessibleList* posts = nullptr;
};

}  // namespace

TEST_F(ModPanelGuiTest, OpensWithTheConversationsAndClosesBackToThePostList) {
    win->mod_inbox();
    ASSERT_TRUE(shown(win->modpanel));
    EXPECT_FALSE(list_panel->IsShown());
    EXPECT_EQ(rows(win->cats).size(), 17u);
    EXPECT_EQ(win->cats->GetFocusedItem(), 0);
    EXPECT_EQ(rows(win->messagelist),
              (std::vector<std::string>{"Why was my post removed?", "Request to join the wiki team"}));
    EXPECT_EQ(win->messagelist->GetColumnTitle(), "Items.");
    EXPECT_EQ(g.messages.size(), 2u);
    // Opening fetched the conversations once and loaded no category.
    EXPECT_EQ(server->fixture().count("GET", "/api/mod/conversations"), 1u);
    // The moderation queue stands for the categories here: its listing is requested only once a
    // category is chosen.
    EXPECT_EQ(server->fixture().count("GET", "/r/" + kSub + "/about/modqueue"), 0u);
    win->speakhelp();
    EXPECT_EQ(speech->texts().back(), modpanel::kHelp);

    // Closing clears win->modpanel and brings back the hidden list with its focus on row 1, as
    // SetUp left it.
    win->endmod();
    EXPECT_TRUE(shown(list_panel));
    EXPECT_EQ(win->modpanel, nullptr);
    EXPECT_EQ(posts->GetFocusedItem(), 1);
}

TEST_F(ModPanelGuiTest, WalksTheSeventeenCategoriesRowsBesideTheirElements) {
    win->mod_inbox();
    for (const auto& c : modpanel::categories()) {
        choose(c.name);
        EXPECT_EQ(win->messagelist->GetColumnTitle(), c.name);
        const auto r = rows(win->messagelist);
        // A category may end in one extra row that starts an action and has no element behind it.
        // With the flairs "Helper" and "Moderator" plus "Add." there are 3 rows for 2 elements.
        // Code that turns a row number into an element depends on this row being last.
        const std::size_t action = c.action_label.empty() ? 0 : 1;
        EXPECT_EQ(r.size(), g.messages.size() + action) << c.name;
        if (action) {
            EXPECT_EQ(r.back(), c.action_label) << c.name;
        }
        // A category may come back empty and without an action row, and then there is no row to
        // hold the focus.
        if (!r.empty()) {
            EXPECT_EQ(win->messagelist->GetFocusedItem(), 0) << c.name;
        }
    }
    EXPECT_TRUE(boxes->boxes().empty()) << (boxes->boxes().empty() ? "" : boxes->boxes()[0].message);
    choose("Reports.");
    EXPECT_EQ(rows(win->messagelist)[0].rfind("Submission: ", 0), 0u);
    EXPECT_EQ(rows(win->messagelist)[1].rfind("Comment on ", 0), 0u);
    choose("Bans");
    EXPECT_NE(rows(win->messagelist)[0].find("spam_bot_9000 was banned permanently on "), std::string::npos);
    EXPECT_NE(rows(win->messagelist)[1].find(". There are 3 days left."), std::string::npos);

    // A failed load: the sentence, no elements, and the action row where the
    // category keeps it.
    server->fixture().route("GET", "/api/v1/" + kSub + "/removal_reasons", fake_reddit::server_error());
    choose("Removal Reasons");
    // This category drops its "Add." row as well when the load fails. "user flairs" below keeps
    // its own, so there one row is left with no element behind it.
    EXPECT_TRUE(rows(win->messagelist).empty());
    ASSERT_FALSE(boxes->boxes().empty());
    EXPECT_NE(boxes->boxes().back().message.find("An error occurred while fetching your removal reasons."),
              std::string::npos);
    server->fixture().route("GET", "/r/" + kSub + "/api/user_flair_v2", fake_reddit::server_error());
    choose("user flairs");
    EXPECT_EQ(rows(win->messagelist), std::vector<std::string>{"Add."});
    EXPECT_TRUE(g.messages.empty());
}

TEST_F(ModPanelGuiTest, ChangingASettingSendsEveryOtherSettingAlong) {
    win->mod_inbox();
    choose("Settings.");
    const long title = row_of("title: ");
    ASSERT_GE(title, 0);
    // The answer is queued before handle_mod, which asks for the text and finishes the update
    // within the same call.
    prompts->answer_text("Quelmo, the accessible client");
    win->handle_mod(title);
    EXPECT_EQ(rows(win->messagelist)[title], "title: Quelmo, the accessible client");
    auto sent = server->fixture().requests("PATCH", "/api/v1/subreddit/update_settings");
    ASSERT_EQ(sent.size(), 1u);
    // Only the title was changed, yet wikimode and spam_links must be in the body too. An update
    // that sent the title alone would fail here.
    auto body = nlohmann::json::parse(sent[0].body);
    EXPECT_EQ(body["title"], "Quelmo, the accessible client");
    EXPECT_EQ(body["wikimode"], "disabled");
    EXPECT_EQ(body["spam_links"], "high");

    // A truth value, then a second change that keeps the first.
    const long over18 = row_of("over_18: ");
    prompts->answer_bool(true);
    win->handle_mod(over18);
    // The row edited in place reads "enabled." while the list loaded again reads "Enabled". The
    // different wording shows that the later check looks at rows built from the server's answer
    // and not at this edit.
    EXPECT_EQ(rows(win->messagelist)[over18], "over_18: enabled.");
    choose("Settings.");
    EXPECT_EQ(rows(win->messagelist)[row_of("title: ")], "title: Quelmo, the accessible client");
    EXPECT_EQ(rows(win->messagelist)[row_of("over_18: ")], "over_18: Enabled");

    // A fixed choice, through the chooser.
    when_dialog_up<browse::listdialog>([](browse::listdialog* d) {
        EXPECT_EQ(d->idlist->GetFocusedItem(), 1);  // "disabled", the current mode
        d->idlist->Focus(2);
        d->endit();
    });
    win->handle_mod(row_of("wikimode: "));
    EXPECT_EQ(rows(win->messagelist)[row_of("wikimode: ")], "wikimode: modonly");

    // A refused update leaves the row as it was.
    server->fixture().route("PATCH", "/api/v1/subreddit/update_settings", fake_reddit::server_error());
    prompts->answer_text("Another");
    win->handle_mod(row_of("title: "));
    EXPECT_EQ(rows(win->messagelist)[row_of("title: ")], "title: Quelmo, the accessible client");
    EXPECT_NE(box_messages().back().find("I couldn't update the setting for some reason."), std::string::npos);
}

TEST_F(ModPanelGuiTest, AConversationIsReadAnsweredAndLeftBackToTheList) {
    win->mod_inbox();
    win->messagelist->Focus(0);
    win->handle_mod(0);
    ASSERT_TRUE(shown(st().cpanel));
    EXPECT_FALSE(win->modpanel->IsShown());
    const std::string text = detail_text();
    EXPECT_NE(text.find("Why was my post removed?"), std::string::npos);
    EXPECT_NE(text.find("curious_cat:"), std::string::npos);
    EXPECT_NE(text.find("------------"), std::string::npos);
    // Opening the conversation marks it as read on the server, and does so once.
    EXPECT_EQ(server->fixture().count("POST", "/api/mod/conversations/read"), 1u);

    // Cancelled: nothing is sent and the screen stays.
    win->replymod();
    EXPECT_TRUE(shown(st().cpanel));
    prompts->answer_text("It is back now, thanks for telling us.");
    win->replymod();
    ASSERT_FALSE(server->world().modpanel_replies().empty());
    EXPECT_EQ(server->world().modpanel_replies().back().second, "It is back now, thanks for telling us.");
    EXPECT_EQ(box_messages().back(), "Reply sent!");
    EXPECT_TRUE(shown(win->modpanel));
    wxWindow* focus = wxWindow::FindFocus();
    // On some platforms the wxWidgets list is a composite whose inner child window takes the
    // keyboard focus, so a focused child of the list counts as well.
    EXPECT_TRUE(focus == win->messagelist || (focus && focus->GetParent() == win->messagelist));
    EXPECT_EQ(rows(win->messagelist).size(), 2u);  // not reloaded
}

TEST_F(ModPanelGuiTest, AReportedPostIsApprovedAndLocked) {
    win->mod_inbox();
    choose("Reports.");
    // Taken while the reports are loaded; row 0 and element 0 are the same item, so this is the
    // post that handle_mod(0) opens.
    auto post = reddit::as<reddit::Submission>(g.messages.at(0));
    ASSERT_TRUE(post);
    win->handle_mod(0);
    ASSERT_TRUE(shown(st().cpanel));
    const std::string text = detail_text();
    EXPECT_NE(text.find("Subject: " + post->title), std::string::npos);
    EXPECT_NE(text.find("Breaks rule 2"), std::string::npos);
    // The action list starts out exactly as report_actions() gives it, which is why row 5 can be
    // relied on to be "lock" below.
    EXPECT_EQ(rows(st().modlist), modpanel::report_actions());
    win->takemodaction("Approve");
    EXPECT_EQ(speech->texts().back(), "Approved successfully.");
    EXPECT_TRUE(server->world().modpanel_approved(post->name));
    win->takemodaction("lock");
    // The row names what can be done next, so it flips after a successful lock and flips back
    // after the unlock.
    EXPECT_EQ(rows(st().modlist)[5], "unlock");
    win->takemodaction("unlock");
    EXPECT_EQ(rows(st().modlist)[5], "lock");
    const auto locks = server->fixture().requests("POST", "/api/lock");
    // Exactly one request each: "unlock" must go to its own endpoint and not send a second lock.
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].param("id"), post->name);
    EXPECT_EQ(server->fixture().count("POST", "/api/unlock"), 1u);

    // A failed action is reported and changes no row.
    server->fixture().route("POST", "/api/lock", fake_reddit::server_error());
    win->takemodaction("lock");
    // A successful lock would have turned this row into "unlock". It still says "lock" because the
    // label changes only after the server agrees.
    EXPECT_EQ(rows(st().modlist)[5], "lock");
    EXPECT_FALSE(boxes->boxes().empty());
    win->endmod2();
    EXPECT_TRUE(shown(win->modpanel));
}

// The detail screen keeps state between openings. A report is opened and left first, so that a
// remembered post would be there to act on when the log entry is shown.
TEST_F(ModPanelGuiTest, ALogEntryNeverActsOnTheItemOfAnEarlierScreen) {
    win->mod_inbox();
    choose("Reports.");
    // Held on to here because choosing "Log." fills g.messages with other elements, and the post's
    // name is needed at the end.
    auto post = reddit::as<reddit::Submission>(g.messages.at(0));
    win->handle_mod(0);
    win->endmod2();
    choose("Log.");
    win->handle_mod(0);
    EXPECT_NE(detail_text().find("Mod action: "), std::string::npos);
    // Called directly, whatever the log screen itself offers. Neither the approved state nor the
    // request count may change.
    win->takemodaction("Approve");
    EXPECT_FALSE(server->world().modpanel_approved(post->name));
    EXPECT_EQ(server->fixture().count("POST", "/api/approve"), 0u);
}

TEST_F(ModPanelGuiTest, ABanShowsItsPostAndIsLifted) {
    win->mod_inbox();
    choose("Bans");
    // Row 1 is the temporary ban with 3 days left, the one whose note links to a post. That link
    // is what adds the two actions after "Unban".
    win->handle_mod(1);
    ASSERT_TRUE(shown(st().cpanel));
    const std::string text = detail_text();
    EXPECT_NE(text.find("User: rude_visitor"), std::string::npos);
    EXPECT_NE(text.find("Status: 3 days remaining."), std::string::npos);
    EXPECT_NE(text.find("Submission attached:"), std::string::npos);
    EXPECT_EQ(rows(st().modlist), (std::vector<std::string>{"Unban", "Open submission", "add user note"}));
    // Lifting the ban reloads the list underneath: two bans and "Add" made 3 rows, and one ban and
    // "Add" make 2.
    win->takemodaction("Unban");
    EXPECT_EQ(speech->texts().back(), "Ban lifted successfully.");
    EXPECT_TRUE(shown(st().cpanel));  // the screen stays over the reloaded list
    EXPECT_EQ(rows(win->messagelist).size(), 2u);  // one ban and "Add"
    EXPECT_EQ(rows(win->messagelist).back(), "Add");
    win->endmod2();

    // A ban without a post link: its note, and only "Unban".
    win->handle_mod(0);
    EXPECT_NE(detail_text().find("Status: permanent."), std::string::npos);
    EXPECT_NE(detail_text().find("Note: "), std::string::npos);
    EXPECT_EQ(rows(st().modlist), std::vector<std::string>{"Unban"});
}

TEST_F(ModPanelGuiTest, MovesSendTheOrderShownAndAFailedOneIsUndone) {
    win->mod_inbox();
    choose("user flairs");
    ASSERT_EQ(rows(win->messagelist), (std::vector<std::string>{"Helper", "Moderator", "Add."}));
    win->messagelist->Focus(0);
    // The second argument tells a move from a plain key press: with true the arrow reorders the
    // items, with false it is left to the list.
    EXPECT_TRUE(win->mod_key(WXK_DOWN, true));
    EXPECT_EQ(rows(win->messagelist), (std::vector<std::string>{"Moderator", "Helper", "Add."}));
    // The elements have to be swapped along with the rows. Otherwise a later action on row 0 would
    // reach the wrong flair.
    EXPECT_EQ(modpanel::record_text(*g.messages[0], "text"), "Moderator");
    // The body is rebuilt from g.messages after the swap, so this holds only if the request
    // carried the new order.
    EXPECT_EQ(server->fixture().last_request().body, modpanel::flair_order_body(g.messages));
    EXPECT_EQ(win->messagelist->GetFocusedItem(), 0);  // the focus stays on the row

    // Up on the first row and down on the last item say so and send nothing.
    const auto sent = server->fixture().request_count();
    EXPECT_TRUE(win->mod_key(WXK_UP, true));
    EXPECT_EQ(boxes->boxes().back().message, "You can't move any further up.");
    // Row 1 is the last item although "Add." stands below it at row 2. The lower bound for a move
    // is the number of elements, not the number of rows.
    win->messagelist->Focus(1);
    EXPECT_TRUE(win->mod_key(WXK_DOWN, true));
    EXPECT_EQ(boxes->boxes().back().message, "You can't move any further down.");
    win->messagelist->Focus(2);  // the action row
    // The key is consumed, but the action row has no element to move and must not trade places
    // with "Helper".
    EXPECT_TRUE(win->mod_key(WXK_UP, true));
    EXPECT_EQ(server->fixture().request_count(), sent);
    EXPECT_FALSE(win->mod_key(WXK_DOWN, false));  // a plain arrow goes on to the list

    server->fixture().route("PATCH", "/r/" + kSub + "/api/flair_template_order", fake_reddit::server_error());
    // Moving up from row 1 would give "Helper", "Moderator". After the refused request both the
    // rows and the elements must be back in the order the server still has, with exactly one
    // message shown.
    win->messagelist->Focus(1);
    const std::size_t before = boxes->boxes().size();
    win->mod_key(WXK_UP, true);
    EXPECT_EQ(rows(win->messagelist), (std::vector<std::string>{"Moderator", "Helper", "Add."}));
    EXPECT_EQ(modpanel::record_text(*g.messages[0], "text"), "Moderator");
    EXPECT_EQ(boxes->boxes().size(), before + 1);
}

TEST_F(ModPanelGuiTest, RemovalReasonsAndCollectionsAreDeletedWithTheirRows) {
    win->mod_inbox();
    choose("Removal Reasons");
    ASSERT_EQ(rows(win->messagelist), (std::vector<std::string>{"Off topic", "Asked before", "Add."}));
    win->messagelist->Focus(0);
    // Works on the focused row and has to remove the element too, so that row 0 and element 0 are
    // both "Asked before" afterwards.
    win->deletereason();
    EXPECT_EQ(rows(win->messagelist), (std::vector<std::string>{"Asked before", "Add."}));
    EXPECT_EQ(modpanel::record_text(*g.messages[0], "title"), "Asked before");

    choose("Collections");
    win->messagelist->Focus(0);
    // The answer to the confirmation is set before the key is pressed. With No, both rows stay:
    // the one collection and "New.".
    boxes->answer(core::DialogResult::No);
    EXPECT_FALSE(win->mod_key(WXK_DELETE, false));
    EXPECT_EQ(rows(win->messagelist).size(), 2u);
    boxes->answer(core::DialogResult::Yes);
    win->mod_key(WXK_DELETE, false);
    EXPECT_EQ(rows(win->messagelist), std::vector<std::string>{"New."});
    EXPECT_TRUE(g.messages.empty());
    // Only the action row is left now, so Delete has nothing to remove and must not even ask.
    const std::size_t asked = boxes->boxes().size();
    EXPECT_TRUE(win->mod_key(WXK_DELETE, false));  // on "New.": no question
    EXPECT_EQ(boxes->boxes().size(), asked);
}

TEST_F(ModPanelGuiTest, InvitesAndRemovalsReloadTheCategory) {
    win->mod_inbox();
    choose("Subreddit Contributors");
    // The last row is the action row, and with one contributor its index is 1. The cancelled
    // attempt adds nothing, so the same index is still right for the second call.
    const long invite = win->messagelist->GetItemCount() - 1;
    win->handle_mod(invite);  // cancelled: nothing is sent
    EXPECT_EQ(server->fixture().count("POST", "/r/" + kSub + "/api/friend"), 0u);
    prompts->answer_text("night_owl_reader");
    win->handle_mod(invite);
    EXPECT_EQ(box_messages().back(), "Invite sent!");
    // The new name comes from reloading the list, and "Invite." has moved down to row 2.
    EXPECT_EQ(rows(win->messagelist), (std::vector<std::string>{"friendly_fern", "night_owl_reader", "Invite."}));
    boxes->answer(core::DialogResult::No);
    // On a contributor's row the same call offers removal instead of an invitation, and sends the
    // request only after a Yes.
    win->handle_mod(0);
    EXPECT_EQ(server->fixture().count("POST", "/r/" + kSub + "/api/unfriend"), 0u);
    boxes->answer(core::DialogResult::Yes);
    win->handle_mod(0);
    EXPECT_EQ(rows(win->messagelist), (std::vector<std::string>{"night_owl_reader", "Invite."}));
}

TEST_F(ModPanelGuiTest, PostFlairsKeepTheirFlagUntilTheServiceHasIt) {
    win->mod_inbox();
    choose("Post Flairs.");
    ASSERT_GE(g.messages.size(), 1u);
    // A template without the field counts as usable by anyone. The starting value is remembered so
    // that the test holds whichever way the fake data is set.
    const bool was = g.messages[0]->json_bool("mod_only").value_or(false);
    std::vector<std::string> offered;
    // Stands in for the popup menu: it records the labels offered and picks the second entry. The
    // lambda refers to a local vector, so the chooser has to be cleared before the test ends.
    platform::set_menu_chooser([&offered](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
        offered.clear();
        for (const auto& e : entries) offered.push_back(e.label);
        return entries.at(1).id;  // the moderator-only switch
    });
    win->messagelist->Focus(0);
    server->fixture().route("POST", "/r/" + kSub + "/api/flairtemplate_v2", fake_reddit::server_error());
    win->handle_mod(0);
    // The label names the state the switch leads to, the opposite of the current one.
    EXPECT_EQ(offered, (std::vector<std::string>{"Edit Label.",
                                                 was ? "Set as anyone can use this." : "Set as moderator only.",
                                                 "Delete."}));
    // Refused: the element keeps the flag the service still has.
    EXPECT_EQ(g.messages[0]->json_bool("mod_only").value_or(false), was);
    EXPECT_NE(box_messages().back().find("Something went wrong. How helpful is that?"), std::string::npos);

    // The same path now succeeds, so the second attempt starts from the unchanged flag and may
    // flip it.
    server->fixture().route("POST", "/r/" + kSub + "/api/flairtemplate_v2",
                            [](const fake_reddit::Request&) { return fake_reddit::json("{}"); });
    win->handle_mod(0);
    EXPECT_EQ(g.messages[0]->json_bool("mod_only").value_or(false), !was);
    // The update carries the whole template, not the flag alone.
    auto sent = server->fixture().requests("POST", "/r/" + kSub + "/api/flairtemplate_v2").back();
    EXPECT_EQ(sent.param("text"), modpanel::record_text(*g.messages[0], "text"));
    EXPECT_EQ(sent.param("flair_template_id"), modpanel::record_text(*g.messages[0], "id"));
    // The new value travels as text, the opposite of the flag at the start: if it was false,
    // "true" is sent.
    EXPECT_EQ(sent.param("mod_only"), was ? "false" : "true");
    EXPECT_TRUE(sent.has_param("text_editable"));
    platform::set_menu_chooser(nullptr);
}

TEST_F(ModPanelGuiTest, ANewConversationGoesOutFromThePanelsSubreddit) {
    win->mod_inbox();
    compose::SendMessage captured;
    std::string author = "unset";
    // The hook receives the send function in place of an editor window, so the test can send the
    // message itself.
    compose::set_message_hook([&](const compose::SendMessage& send, const std::string& a) {
        captured = send;
        author = a;
    });
    wxCommandEvent e;
    win->new_conversation(e);
    // Removed before the sending starts. The copied function stays callable, and no later test
    // gets a hook that refers to these locals.
    compose::set_message_hook(nullptr);
    ASSERT_TRUE(captured);
    // The starting value "unset" shows that the hook really ran and was given an empty recipient.
    EXPECT_EQ(author, "");
    captured("friendly_fern", "About your post", "Thanks for the tip.");
    const auto sent = server->world().sent_messages();
    ASSERT_FALSE(sent.empty());
    // The fourth entry is the subreddit. The caller passes only recipient, subject and text, so it
    // must have been bound into the function by the panel.
    EXPECT_EQ(sent.back(), (std::vector<std::string>{"friendly_fern", "About your post", "Thanks for the tip.", kSub}));
    EXPECT_EQ(rows(win->messagelist).size(), 2u);  // the lists are not changed
}
