// The chat screens end to end: the home screen's chat entry over the fake
// Reddit, the chat over the fake chat service, keys and buttons on real
// windows, and what the user hears through the recorders.
#include <gtest/gtest.h>

#include <wx/button.h>

#include <cstdlib>
#include <memory>

#include "chat/chat_ui.h"
#include "chat/session_end.h"
#include "core/prompts.h"
#include "tests/home/gui/home_fixture.h"
#include "tools/fake-chat/server.h"

namespace {

// The fake chat service gets a user of the same name, so the name that the sign-in screen fills in
// can sign in there too.
constexpr const char* kMe = "quelmo_tester";  // the fake Reddit's account

// The fragment may stand anywhere in the message, while a title, when given, must match in full.
// All boxes recorded so far are searched, so an earlier box with the same words also counts.
bool has_box(core::RecordingMessageBoxes* boxes, const std::string& fragment, const std::string& title = {}) {
    for (const auto& b : boxes->boxes())
        if (b.message.find(fragment) != std::string::npos && (title.empty() || b.title == title)) return true;
    return false;
}

// Searches depth first and returns the first button whose label matches exactly, full stop
// included: "Close." and "Close" are different buttons. Whether the button is shown is not looked
// at, so callers pass the panel they mean as the root. A null root or no match gives null, which
// click() then reports.
wxButton* find_button(wxWindow* root, const std::string& label) {
    if (!root) return nullptr;
    for (wxWindow* c : root->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel().utf8_string() == label) return b;
        if (auto* b = find_button(c, label)) return b;
    }
    return nullptr;
}

// Hands the button event straight to the handlers, without mouse or focus. They have run when this
// returns, so a test may check what they did directly and needs pump_until only for what arrives
// later. A null button fails the test but leaves only this helper; the test body goes on.
void click(wxButton* b) {
    ASSERT_NE(b, nullptr);
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(ev);
}

// The whole spoken text has to match, not a part of it.
bool heard(platform::RecordingSpeech* speech, const std::string& text) {
    for (const auto& t : speech->texts())
        if (t == text) return true;
    return false;
}

bool played(platform::RecordingAudio* audio, const std::string& tail) {
    // The size is compared first, because the subtraction after it would wrap around for a name
    // shorter than the tail.
    for (const auto& f : audio->files())
        if (f.size() >= tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0) return true;
    return false;
}

// Adds a fake chat service to the home screen's fixture, with two channels for the account: the
// named Lobby and a nameless one with bob. A test usually goes through open_sign_in(), sign_in()
// and activate_row() in that order, each of which needs the screen the one before it left. The
// recorders for speech, audio, boxes and prompts show what the user would have met.
class ChatScreensTest : public HomeGuiTest {
protected:
    void SetUp() override {
        HomeGuiTest::SetUp();
        chatserver = std::make_unique<fakechat::Server>();
        chatserver->add_user(kMe, "secret");
        chatserver->add_user("alice", "alice");
        chatserver->add_user("bob", "bob");
        lobby = chatserver->add_group("Lobby", {kMe, "alice"});
        chatserver->add_message(lobby, "alice", "first");
        // A message without a sender appears under the name "System" in the conversation.
        chatserver->add_message(lobby, "", "Welcome.");
        chatserver->add_message(lobby, "alice", "newest");
        // Nameless on purpose: the list has to make up "Conversation with bob" from the members.
        other = chatserver->add_group("", {kMe, "bob"});
        ::setenv("QUELMO_CHAT_BASE", chatserver->base_url().c_str(), 1);
        auto p = std::make_unique<core::RecordingPrompts>();
        // A borrowed pointer, taken before the ownership moves to core. It must not be used after
        // TearDown installs nullptr.
        prompts = p.get();
        core::install_prompts(std::move(p));
    }

    void TearDown() override {
        // The session is ended while the windows and the service still stand. The service itself
        // is destroyed last, after the home fixture has been taken down.
        chat::end_session(g.chatbot, g.chatchannels);
        g.gtg = false;
        HomeGuiTest::TearDown();
        core::install_prompts(nullptr);
        chatserver.reset();
        ::unsetenv("QUELMO_CHAT_BASE");
    }

    ChatUi& ui() { return win->chat_ui(); }

    // The home screen, then the sign-in screen through the chat entry.
    void open_sign_in() {
        open_home();
        activate(win);
        // A failed assertion in here leaves only this helper, so the test body carries on after
        // it.
        ASSERT_TRUE(ui().chatbtn);
        click(ui().chatbtn);
        ASSERT_TRUE(guitest::pump_until([&] { return ui().chatpanel && ui().password; }));
    }

    // Signs in with the password and waits for the channel list.
    void sign_in(const std::string& password = "secret") {
        ui().password->SetValue(password);
        // Enter goes to the window with the focus, so the password field needs it before the key
        // is pressed.
        ui().password->SetFocus();
        guitest::press(WXK_RETURN);
        // The list must be on the screen, not merely exist, so a list hidden behind another panel
        // does not end the wait.
        ASSERT_TRUE(guitest::pump_until([&] { return ui().channels && ui().channels->IsShownOnScreen(); }));
    }

    std::vector<std::string> channel_rows() { return rows(ui().channels); }

    long row_of(const std::string& text) {
        auto r = channel_rows();
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] == text) return static_cast<long>(i);
        return -1;
    }

    // Enter on a row of the channel list.
    void activate_row(long row) {
        // A row of -1, which row_of gives for a text it cannot find, stops here before any key is
        // sent.
        ASSERT_GE(row, 0);
        enter_on_row(ui().channels, row);
    }

    // All three are needed: the panel may not have been made yet, or may be hidden after Back or
    // Leave.
    bool conversation_open() { return ui().dipanel && ui().dipanel->IsShown() && ui().convo; }

    std::string last_creation() {
        std::string body;
        for (auto& r : chatserver->requests())
            if (r.method == "POST" && r.target == "/api/v1/channels") body = r.body;
        return body;
    }

    // Moves to a row of a list, then presses Enter once the list has the focus.
    static void enter_on_row(platform::AccessibleList* list, long row) {
        list->SetFocus();
        list->Focus(row);
        list->Select(row);
        guitest::pump_until([&] {
            wxWindow* f = wxWindow::FindFocus();
            // The focus may rest on a window inside the list instead of the list itself; both
            // count as having arrived.
            return f == list || (f && list->IsDescendant(f));
        });
        guitest::send_key_event(WXK_RETURN, 0, list);
    }

    // The list's own row activation, as Enter on the row gives it. Used in
    // the modal chooser, where a key lost on a loaded display would leave
    // the modal loop, and the test, waiting for ever.
    static void activate_in(platform::AccessibleList* list, long row) {
        list->Focus(row);
        list->Select(row);
        // The event names the row and the list as its source, and it has been handled when the
        // call returns.
        platform::RowEvent ev(platform::EVT_ROW_ACTIVATED, list->GetId());
        ev.SetIndex(row);
        ev.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(ev);
    }

    // Looks for the text anywhere in the target, not only at its end, and takes requests of every
    // method. "/messages" therefore finds both the reading of the history and the sending of a
    // message.
    std::vector<fakechat::RecordedRequest> requests_to(const std::string& tail) {
        std::vector<fakechat::RecordedRequest> out;
        for (auto& r : chatserver->requests())
            if (r.target.find(tail) != std::string::npos) out.push_back(r);
        return out;
    }

    std::unique_ptr<fakechat::Server> chatserver;
    core::RecordingPrompts* prompts = nullptr;
    std::string lobby;
    std::string other;
};

TEST_F(ChatScreensTest, SignInOpenAChannelSendTextAndEmojiHearTheEchoAndLeave) {
    open_sign_in();
    EXPECT_EQ(ui().chatbtn->GetLabel(), chat::kChatEntryLabel);
    EXPECT_EQ(ui().t2->GetValue(), kMe) << "the user name starts as the Reddit account's";
    EXPECT_EQ(wxWindow::FindFocus(), ui().t2.get());
    sign_in();
    EXPECT_EQ(ui().chatbtn->GetLabel(), chat::kOpenChatLabel);
    EXPECT_EQ(ui().channels->GetColumnTitle(), "Channels.");
    EXPECT_EQ(channel_rows(), (std::vector<std::string>{"Lobby", "Conversation with bob"}));
    // The records stand in the same order as the rows, since a row's index is what picks its
    // channel. The tests check both so that they cannot drift apart.
    EXPECT_EQ(chat::chatchannels().size(), 2u);

    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return conversation_open(); }));
    // Holds the address of the open conversation, and is empty again after Leave or Back.
    EXPECT_EQ(win->channelurl, lobby);
    // The newest message is on top, the reverse of the order in which SetUp added them.
    EXPECT_EQ(rows(ui().convo), (std::vector<std::string>{"alice: newest", "System: Welcome.", "alice: first"}));
    EXPECT_EQ(ui().convo->GetFocusedItem(), 0);

    // Typing, then Enter: one typing report before the message, and the
    // emptied field starts no new one.
    ui().entry->SetFocus();
    type_text("hello");
    guitest::press(WXK_RETURN);
    // New rows go in at the top, so the sent message is looked for in row 0.
    ASSERT_TRUE(guitest::pump_until([&] { return ui().convo->GetItemText(0) == "quelmo_tester: hello"; }));
    EXPECT_TRUE(guitest::pump_until([&] { return heard(speech, "quelmo_tester says: hello"); }));
    EXPECT_EQ(ui().entry->GetValue(), "");
    // The stop report may come in after the message has been shown, and the order checked below
    // needs it on record.
    ASSERT_TRUE(guitest::pump_until([&] { return !requests_to("/typing/stop").empty(); }));
    std::vector<std::string> order;
    // Keeps the typing reports and the sent messages; asking for POST leaves out the request that
    // read the history. Each target is cut down to its last part, so ".../typing/start" becomes
    // "/start".
    for (auto& r : chatserver->requests())
        if (r.target.find("/typing/") != std::string::npos || (r.method == "POST" && r.target.find("/messages") != std::string::npos))
            order.push_back(r.target.substr(r.target.rfind('/')));
    EXPECT_EQ(order, (std::vector<std::string>{"/start", "/messages", "/stop"}));
    EXPECT_TRUE(played(audio, "packs/default/chat.ogg"));

    // A Snoo emoji: the first row of the chooser is the cake.
    when_dialog_up<chat::emoji_l>([](chat::emoji_l* d) {
        // 40 rows make 39 the last index, which the test of the chooser's last row relies on.
        EXPECT_EQ(d->menu->GetItemCount(), 40);
        EXPECT_EQ(d->menu->GetItemText(15), "Snoo");
        activate_in(d->menu, 0);
    });
    // The chooser is modal, so this click returns only after it has closed. What is to happen in
    // it therefore has to be arranged beforehand.
    click(find_button(ui().dipanel, "Emoji."));
    ASSERT_TRUE(guitest::pump_until([&] { return ui().convo->GetItemText(0) == "quelmo_tester: Emoji: cake"; }));
    EXPECT_NE(requests_to("/messages").back().body.find("\"cake\""), std::string::npos);

    // Leave, answered Yes: the channel goes from the service, the records
    // and the rows, and the list comes back.
    boxes->answer(core::DialogResult::Yes);
    // The question is asked during the click, which is why its answer was put in place first.
    click(find_button(ui().dipanel, "Leave."));
    ASSERT_TRUE(guitest::pump_until([&] { return ui().channels->IsShownOnScreen(); }));
    EXPECT_FALSE(win->channelurl);
    EXPECT_EQ(channel_rows(), (std::vector<std::string>{"Conversation with bob"}));
    ASSERT_EQ(chat::chatchannels().size(), 1u);
    // The record that is left has moved up to index 0 together with its row.
    EXPECT_EQ(chat::chatchannels()[0].channel_url, other);
    // The service lost the member as well, so the channel was left there and not just hidden here.
    EXPECT_EQ(chatserver->members(lobby), (std::vector<std::string>{"alice"}));
    EXPECT_EQ(boxes->boxes().back().message, "Are you sure you wish to leave the chat?");

    // Close goes home, with the focus on the entry; the entry then goes
    // straight to the list of the running session.
    click(find_button(ui().chatpanel, "Close."));
    EXPECT_TRUE(win->homepanel->IsShown());
    // Closing the panel does not end the session: the same button now leads to the list without
    // asking for a password.
    EXPECT_EQ(wxWindow::FindFocus(), ui().chatbtn.get());
    click(ui().chatbtn);
    ASSERT_TRUE(guitest::pump_until([&] { return ui().channels && ui().channels->IsShownOnScreen(); }));
    EXPECT_EQ(channel_rows(), (std::vector<std::string>{"Conversation with bob"}));
}

TEST_F(ChatScreensTest, AWrongPasswordKeepsTheFieldsAndTheNextTryGoesOn) {
    open_sign_in();
    ui().password->SetValue("wrong");
    click(find_button(ui().chatpanel, "Login."));
    // No wait is needed, since the refusal has been handled and the box recorded by the time the
    // click returns.
    EXPECT_TRUE(has_box(boxes, "That doesn't look like the correct password!", "Did you miss type?"));
    EXPECT_FALSE(chat::chatbot());
    // The wrong password stays for the user to correct; sign_in() then replaces it.
    EXPECT_EQ(ui().password->GetValue(), "wrong");
    EXPECT_EQ(ui().t2->GetValue(), kMe);
    sign_in();
    EXPECT_TRUE(chat::chatbot());
}

TEST_F(ChatScreensTest, ChannelsAreNamedAgainstTheChatAccountSignedInNotTheRedditOne) {
    // Signed in to chat as alice while the Reddit account is another.
    chatserver->add_group("", {"alice", "bob"});
    open_sign_in();
    // Replaces the Reddit name that the screen filled in.
    ui().t2->SetValue("alice");
    sign_in("alice");
    // The nameless channel has alice and bob as members. Leaving out the chat account gives bob
    // alone; leaving out the Reddit account, which is not a member, would leave both names.
    EXPECT_EQ(channel_rows(), (std::vector<std::string>{"Lobby", "Conversation with bob"}));
}

TEST_F(ChatScreensTest, CloseOnTheSignInScreenGoesHomeWithoutASession) {
    open_sign_in();
    click(find_button(ui().chatpanel, "Close."));
    EXPECT_TRUE(win->homepanel->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), ui().chatbtn.get());
    // No session may be left behind, or the entry would lead to a channel list instead of the
    // sign-in fields.
    EXPECT_FALSE(chat::chatbot());
}

TEST_F(ChatScreensTest, AServiceThatNeverGetsReadyEndsTheWaitWithAMessageAndTheWayHome) {
    // Set before the sign-in: the password is accepted, but the ready event that the screen waits
    // for does not come.
    chatserver->set_ready_frames(false);
    open_sign_in();
    // Shortened so that the screen gives up well within the test's own wait.
    ui().ready_limit = std::chrono::milliseconds(600);
    // Done by hand, because sign_in() would wait for a channel list that does not appear here.
    ui().password->SetValue("secret");
    click(find_button(ui().chatpanel, "Login."));
    ASSERT_TRUE(guitest::pump_until([&] { return has_box(boxes, chat::kNotReady, chat::kNotReadyTitle); }));
    EXPECT_TRUE(win->homepanel->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), ui().chatbtn.get());
    // The label is the one for signing in again, not kOpenChatLabel, which stands for a running
    // session.
    EXPECT_EQ(ui().chatbtn->GetLabel(), chat::kChatEntryLabel);
    EXPECT_FALSE(chat::chatbot()) << "the entry signs in afresh";
    // The service is ready again: a new sign-in reaches the list.
    chatserver->set_ready_frames(true);
    click(ui().chatbtn);
    ASSERT_TRUE(guitest::pump_until([&] { return ui().password && ui().password->IsShownOnScreen(); }));
    sign_in();
}

TEST_F(ChatScreensTest, EventsReachTheOpenConversationOnly) {
    open_sign_in();
    sign_in();
    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return conversation_open(); }));
    ui().entry->SetFocus();
    // Forgets what was said on the way here, so the checks below match only what these events
    // cause.
    speech->clear();

    chatserver->post_message(other, "bob", "psst");
    ASSERT_TRUE(guitest::pump_until([&] { return heard(speech, "New message from bob."); }));
    chatserver->member_event(other, "typing", "bob");
    // Sent after the typing event on purpose: once the row for bob's joining appears, the typing
    // has already been dealt with, and its silence can be checked without sleeping.
    chatserver->member_event(lobby, "user_joined", "bob");
    ASSERT_TRUE(guitest::pump_until([&] { return ui().convo->GetItemText(0) == "bob joined the chat."; }));
    EXPECT_TRUE(heard(speech, "bob joined the chat."));
    EXPECT_FALSE(heard(speech, "bob is typing.")) << "typing elsewhere is silent";
    // The three messages from SetUp and the line about bob's joining make four.
    EXPECT_EQ(ui().convo->GetItemCount(), 4) << "the other channel's message added no row";
    // The focus is in the entry: the newest row becomes the list's focused row.
    EXPECT_EQ(ui().convo->GetFocusedItem(), 0);
    EXPECT_TRUE(ui().convo->IsSelected(0));

    chatserver->member_event(lobby, "typing", "alice");
    ASSERT_TRUE(guitest::pump_until([&] { return heard(speech, "alice is typing."); }));
    EXPECT_TRUE(played(audio, "packs/default/typing.ogg"));

    chatserver->post_message(lobby, "", "Server notice.");
    ASSERT_TRUE(guitest::pump_until([&] { return heard(speech, "System says: Server notice."); }));
    EXPECT_EQ(ui().convo->GetItemText(0), "System: Server notice.");

    // Back: the conversation is no longer open, so its events add nothing.
    click(find_button(ui().dipanel, "Back."));
    // With no conversation open, a message to the Lobby is announced as "New message from alice.",
    // just like one to any other channel, instead of being read out.
    EXPECT_FALSE(win->channelurl);
    EXPECT_EQ(wxWindow::FindFocus(), ui().channels.get());
    speech->clear();
    chatserver->post_message(lobby, "alice", "later");
    ASSERT_TRUE(guitest::pump_until([&] { return heard(speech, "New message from alice."); }));
}

TEST_F(ChatScreensTest, FailedSendLeaveAndRefreshAreReportedAndKeepWhatWasThere) {
    open_sign_in();
    sign_in();
    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return conversation_open(); }));
    // Refused only after the conversation is open, and only for POST, so the history could still
    // be read.
    chatserver->refuse_requests("POST", "/messages", 500);
    chatserver->refuse_requests("POST", "/leave", 500);

    ui().entry->SetFocus();
    type_text("lost");
    guitest::press(WXK_RETURN);
    EXPECT_TRUE(guitest::pump_until([&] { return has_box(boxes, "Your message could not be sent."); }));
    // A sent message empties the field; a refused one leaves the text there, so the user need not
    // type it again.
    EXPECT_EQ(ui().entry->GetValue(), "lost");

    boxes->answer(core::DialogResult::Yes);
    click(find_button(ui().dipanel, "Leave."));
    EXPECT_TRUE(has_box(boxes, "I could not leave the chat."));
    // The channel is given up only once the service has agreed: the conversation, its address and
    // its row all remain.
    EXPECT_TRUE(conversation_open());
    EXPECT_EQ(win->channelurl, lobby);
    EXPECT_EQ(channel_rows().size(), 2u);

    // A refresh whose channel request fails leaves rows and records in step.
    click(find_button(ui().dipanel, "Back."));
    chatserver->add_group("Elsewhere", {"alice", "bob"}, "later_channel");
    // Gives the refresh something new to find. If it took over the invitation although the channel
    // request failed, a third row would appear; rows and records both have to stay at two.
    chatserver->add_invitation("later_channel", kMe, "alice");
    chatserver->refuse_requests("GET", "/channels", 500);
    click(find_button(ui().chatpanel, "Refresh channel list."));
    EXPECT_TRUE(has_box(boxes, "I could not refresh the chat list."));
    EXPECT_EQ(channel_rows(), (std::vector<std::string>{"Lobby", "Conversation with bob"}));
    ASSERT_EQ(chat::chatchannels().size(), 2u);
    EXPECT_EQ(chat::chatchannels()[0].channel_url, lobby);
}

TEST_F(ChatScreensTest, InvitationsAreAskedAboutDeclinedOrAccepted) {
    chatserver->add_group("Club", {"alice"}, "club");
    chatserver->add_message("club", "alice", "hi all");
    chatserver->add_invitation("club", kMe, "alice");
    chatserver->add_group("Den", {"bob"}, "den");
    chatserver->add_invitation("den", kMe, "bob");
    open_sign_in();
    sign_in();
    EXPECT_EQ(channel_rows(), (std::vector<std::string>{"Club", "Den", "Lobby", "Conversation with bob"}))
        << "invitations come first";

    // No: the invitation goes, and the row that moves up opens its own channel.
    boxes->answer(core::DialogResult::No);
    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return !requests_to("/decline").empty(); }));
    // The question puts together the channel's name, who invited, and the author and text of the
    // last message.
    EXPECT_EQ(boxes->boxes().back().message,
              "You have been invited to Club by alice. The last message in this channel was from alice and reads: "
              "hi all. Would you like to accept the invitation?");
    // Declining must not read the channel's history; no request for its messages was made.
    EXPECT_TRUE(requests_to("club/messages").empty());
    EXPECT_EQ(channel_rows(), (std::vector<std::string>{"Den", "Lobby", "Conversation with bob"}));

    // A failed acceptance is reported and leaves the invitation in place.
    chatserver->refuse_requests("POST", "/accept", 503);
    boxes->answer(core::DialogResult::Yes);
    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return has_box(boxes, "I could not accept the invitation."); }));
    EXPECT_FALSE(conversation_open());
    // Record 0 is now Den's. Still being "invited", it brings the question up again the next time
    // its row is opened.
    EXPECT_EQ(chat::chatchannels()[0].member_state, "invited");
}

TEST_F(ChatScreensTest, AcceptedInvitationOpensAndIsNotAskedAgain) {
    chatserver->add_group("Den", {"bob"}, "den");
    chatserver->add_message("den", "bob", "welcome");
    chatserver->add_invitation("den", kMe, "bob");
    open_sign_in();
    sign_in();
    boxes->answer(core::DialogResult::Yes);
    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return conversation_open(); }));
    // Below the news of our own joining, which the service tells every member.
    EXPECT_EQ(ui().convo->GetItemText(ui().convo->GetItemCount() - 1), "bob: welcome");
    click(find_button(ui().dipanel, "Back."));
    // Counts the boxes so far, so that reopening the channel shows whether the question was asked
    // again.
    const auto asked = boxes->boxes().size();
    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return conversation_open(); }));
    EXPECT_EQ(boxes->boxes().size(), asked);
}

TEST_F(ChatScreensTest, NewGroupAndDirectChatsOpenAtOnceAndJoinTheListFirst) {
    open_sign_in();
    sign_in();
    click(find_button(ui().chatpanel, "New Chat."));
    ASSERT_TRUE(ui().hatpanel && ui().names);
    EXPECT_EQ(wxWindow::FindFocus(), ui().names.get());

    // A direct chat takes the whole text as one name: refused here.
    ui().names->SetValue("alice, bob");
    click(find_button(ui().hatpanel, "Create."));
    EXPECT_TRUE(has_box(boxes, "Your chat could not be created. Did you enter everyone's name correctly?"));
    // The name went out as one quoted text, comma included, and was not split in two.
    EXPECT_NE(last_creation().find("\"alice, bob\""), std::string::npos);
    EXPECT_EQ(ui().names->GetValue(), "alice, bob");

    // A group: the name asked for; cancelled, nothing happens.
    ui().group->SetValue(true);
    // Blanks around a name are cut off and empty parts dropped, so this has to reach the service
    // as ["alice","bob"].
    ui().names->SetValue(" alice , bob,, ");
    // No answer has been set for the prompt, so it counts as cancelled and the screen stays open.
    click(find_button(ui().hatpanel, "Create."));
    EXPECT_EQ(prompts->asked().back().parent, "Please enter a name for the group.");
    EXPECT_TRUE(ui().hatpanel && ui().hatpanel->IsShown());
    prompts->answer_text("Team");
    click(find_button(ui().hatpanel, "Create."));
    ASSERT_TRUE(guitest::pump_until([&] { return conversation_open(); }));
    // The group's request came after the refused direct chat, so it is the one returned.
    const std::string body = last_creation();
    EXPECT_NE(body.find("[\"alice\",\"bob\"]"), std::string::npos) << body;
    // A new channel has no messages, and the empty list still takes the focus.
    EXPECT_EQ(ui().convo->GetItemCount(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), ui().convo.get());
    click(find_button(ui().dipanel, "Back."));
    EXPECT_EQ(channel_rows().front(), "Team");
    // The two channels from SetUp and the new one; its record was added along with its row.
    EXPECT_EQ(chat::chatchannels().size(), 3u);

    // Close on the new chat screen creates nothing.
    click(find_button(ui().chatpanel, "New Chat."));
    // This button's label has no full stop, unlike "Close." on the chat panel, and find_button
    // matches exactly.
    click(find_button(ui().hatpanel, "Close"));
    EXPECT_EQ(wxWindow::FindFocus(), ui().channels.get());
    EXPECT_EQ(channel_rows().size(), 3u);
}

TEST_F(ChatScreensTest, InvitesAndTheEmojiChooserClosedWithoutAChoice) {
    open_sign_in();
    sign_in();
    activate_row(0);
    ASSERT_TRUE(guitest::pump_until([&] { return conversation_open(); }));

    prompts->answer_text(" bob ,, alice");
    click(find_button(ui().dipanel, "Invite a person."));
    ASSERT_EQ(requests_to("/invite").size(), 1u);
    // The names are split and trimmed as for a group, and they keep the order in which they were
    // typed.
    EXPECT_NE(requests_to("/invite").back().body.find("[\"bob\",\"alice\"]"), std::string::npos);
    prompts->answer_text("nobody_here");
    click(find_button(ui().dipanel, "Invite a person."));
    EXPECT_TRUE(has_box(boxes, "I could not send the invite. did you enter the usernames correctly?"));
    click(find_button(ui().dipanel, "Invite a person."));  // the prompt cancelled
    // The refused invite reached the service and counts as the second request; the cancelled
    // prompt sent none.
    EXPECT_EQ(requests_to("/invite").size(), 2u);

    // The count includes the request that read the history, so the test compares it before and
    // after instead of expecting zero.
    const auto sent = requests_to("/messages").size();
    when_dialog_up<chat::emoji_l>([](chat::emoji_l* d) { d->Close(); });
    click(find_button(ui().dipanel, "Emoji."));
    EXPECT_EQ(requests_to("/messages").size(), sent) << "a closed chooser sends nothing";

    // The last row is the upvote pride.
    when_dialog_up<chat::emoji_l>([](chat::emoji_l* d) {
        activate_in(d->menu, 39);
    });
    click(find_button(ui().dipanel, "Emoji."));
    // The message has been sent by the time the click returns, so its body can be checked straight
    // away.
    EXPECT_NE(requests_to("/messages").back().body.find("\"upvote_pride\""), std::string::npos);
}

}  // namespace
