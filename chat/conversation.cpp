// The conversation screen: a channel's history, newest on top, the entry
// field with its typing indication, Snoo emoji, leaving, inviting and the way
// back; and the chat client's events, which reach it on the GUI thread.
#include "chat/chat_ui.h"

#include <wx/sizer.h>

#include <algorithm>

#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_name.h"

namespace {

constexpr const char* kConversationHelp =
    "This is the conversation screen. Use your tab key to navigate between the history of the conversation and the "
    "entry field, as well as the back button. Simply type into the entry field and hit enter on it to send a a "
    "message.";

// Used for the list, the entry field and the buttons alike: each fills the row's height and, with
// the border of 5, keeps space on all four sides.
const int kFlags = wxEXPAND | wxALIGN_LEFT | wxALL;

// Seconds with their fraction, so 1500 ms after the epoch is 1.5. It follows the system clock and
// can jump when that is set; TypingIndicator gets it as its source of time.
double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The parent window owns the button, so the returned pointer must not be deleted. fn moves into
// the handler and stays there with it; what it captures has to live as long as the button.
wxButton* add_button(wxWindow* parent, wxSizer* row, const char* label, std::function<void()> fn) {
    auto* b = new wxButton(parent, wxID_ANY, label);
    b->Bind(wxEVT_BUTTON, [fn = std::move(fn)](wxCommandEvent&) { fn(); });
    row->Add(b, 1, kFlags, 5);
    return b;
}

// Typing reports are a courtesy to the other members: a failed one is not
// worth a message box while the user types.
void report_typing(chat::TypingIndicator::Step step, const std::string& url) {
    auto bot = chat::chatbot();
    if (!bot || url.empty() || step == chat::TypingIndicator::Step::None) return;
    try {
        if (step == chat::TypingIndicator::Step::Start) bot->typing_start(url);
        else bot->typing_stop(url);
    } catch (...) {
    }
}

}  // namespace

// Asks about a pending invitation, fetches the history and only then builds the screen, so a
// failed request leaves the present screen standing. index counts both chatchannels() and the rows
// of ui.channels: the two must keep the same order, and a removal here is made in both.
void Mywin::open_chat(long index, bool created_by_me) {
    ChatUi& ui = chat_ui();
    auto bot = chat::chatbot();
    auto& records = chat::chatchannels();
    if (!bot || index < 0 || static_cast<std::size_t>(index) >= records.size()) return;
    chat::Channel channel = records[static_cast<std::size_t>(index)];

    // The creator is not asked about a channel of their own, even if its state reads invited.
    if (channel.member_state == "invited" && !created_by_me) {
        const std::string me = bot->me().nickname;
        if (core::ask_yes_no(chat::invitation_question(channel, me), "Question.")) {
            try {
                channel = bot->accept_invitation(channel.channel_url);
            } catch (...) {
                core::send_error2(std::current_exception(), "I could not accept the invitation.");
                return;
            }
            records[static_cast<std::size_t>(index)] = channel;
            if (ui.channels) ui.channels->SetItemText(index, chat::format_channel_name(channel, me));
        } else {
            try {
                bot->decline_invitation(channel.channel_url);
            } catch (...) {
                core::send_error2(std::current_exception(), "I could not decline the invitation.");
                return;
            }
            // Record and row go together, and later ones move up in both: declining row 1 of 3
            // makes old row 2 the new row 1.
            records.erase(records.begin() + index);
            if (ui.channels) ui.channels->DeleteItem(index);
            Refresh();
            return;
        }
    }

    // Fetched before channelurl or any widget changes. An invitation accepted above stays accepted
    // if this fails, and its record already holds the service's answer.
    std::vector<chat::Message> history;
    try {
        history = bot->history(channel.channel_url);
    } catch (...) {
        core::send_error2(std::current_exception(), "Messages could not be retrieved.");
        return;
    }
    // From here on sending, inviting and leaving address this channel, and apply_event hands it to
    // event_effect as the open conversation.
    channelurl = channel.channel_url;

    if (ui.chatpanel) ui.chatpanel->Hide();
    if (ui.dipanel) retire_screen(*this, ui.dipanel);
    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    p->SetBackgroundColour(*wxWHITE);
    p->help = kConversationHelp;
    ui.dipanel = p;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* convo = new platform::AccessibleList(p, "Conversation.", wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    row->Add(convo, 1, kFlags, 5);
    ui.convo = convo;
    // Without wxTE_PROCESS_ENTER the field would raise no wxEVT_TEXT_ENTER, and enter would not
    // send.
    auto* entry = new wxTextCtrl(p, wxID_ANY, wxString(), wxDefaultPosition, wxSize(700, 700), wxTE_PROCESS_ENTER);
    platform::set_accessible_name(entry, "Write a message.");
    entry->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { send_chat(); });
    entry->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { send_typing(); });
    row->Add(entry, 1, kFlags, 5);
    ui.entry = entry;
    add_button(p, row, "Emoji.", [this] { emoji(); });
    add_button(p, row, "Leave.", [this] { leavechat(); });
    add_button(p, row, "Invite a person.", [this] { invitetochat(); });
    add_button(p, row, "Back.", [this] { backchat(); });
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0);
    p->SetSizer(column);

    for (std::size_t x = 0; x < history.size(); ++x) convo->InsertItem(static_cast<long>(x), chat::message_row(history[x]));
    if (!history.empty()) {
        convo->Focus(0);
        convo->Select(0);
    }
    showpanel(p);
    convo->SetFocus();

    if (ui.typing_timer) ui.typing_timer->Stop();
    // A wxTimer built without an owner sends its ticks to itself, hence the binding on the timer.
    // It stays idle until send_typing meets a Start step.
    ui.typing_timer = std::make_unique<wxTimer>();
    ui.typing_timer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { is_still_typing(); });
    ui.typing = std::make_unique<chat::TypingIndicator>(wall_seconds);
    ui.typing_url = channel.channel_url;
}

// Runs on each change of the entry field's text. A Start step sets the timer going, and
// is_still_typing then asks the indicator twice a second whether typing has ended.
void Mywin::send_typing() {
    ChatUi& ui = chat_ui();
    if (!ui.typing || !ui.typing_timer) return;
    const auto step = ui.typing->changed();
    if (step == chat::TypingIndicator::Step::Start) ui.typing_timer->Start(500);
    report_typing(step, ui.typing_url);
}

// Stopping the timer on the Stop step ends the polling; the next Start step in send_typing sets it
// going again.
void Mywin::is_still_typing() {
    ChatUi& ui = chat_ui();
    if (!ui.typing) return;
    const auto step = ui.typing->tick();
    if (step == chat::TypingIndicator::Step::Stop && ui.typing_timer) ui.typing_timer->Stop();
    report_typing(step, ui.typing_url);
}

// Ends a running typing indication when the screen is left; `report` is
// false once the user is no longer a member of the channel.
static void end_typing(ChatUi& ui, bool report) {
    // The timer goes first, so no later tick can report on a channel that was left.
    if (ui.typing_timer) ui.typing_timer->Stop();
    if (!ui.typing) return;
    const auto step = ui.typing->left();
    if (report) report_typing(step, ui.typing_url);
}

void Mywin::send_chat() {
    ChatUi& ui = chat_ui();
    auto bot = chat::chatbot();
    if (!ui.entry || !bot || !channelurl) return;
    if (ui.typing) ui.typing->sent();
    try {
        // No row is added for the sent text: after opening, rows enter the list only through
        // apply_event.
        bot->send_message(ui.entry->GetValue().utf8_string(), *channelurl);
    } catch (...) {
        // The text stays in the field for another try.
        core::send_error2(std::current_exception(), "Your message could not be sent.");
        return;
    }
    // Emptying the field is not typing: no new indication starts.
    ui.entry->ChangeValue(wxString());
    Refresh();
}

void Mywin::emoji() {
    auto bot = chat::chatbot();
    if (!bot || !channelurl) return;
    const std::optional<std::string> code = chat::pick_emoji();
    // Checked again because the chooser is modal and events go on being handled while it is up;
    // the conversation may be gone by then.
    if (!code || !channelurl) return;
    try {
        bot->send_emoji(*code, *channelurl);
    } catch (...) {
        core::send_error2(std::current_exception(), "Your emoji could not be sent.");
    }
}

void Mywin::leavechat() {
    ChatUi& ui = chat_ui();
    auto bot = chat::chatbot();
    if (!bot || !channelurl) return;
    if (!core::ask_yes_no("Are you sure you wish to leave the chat?", "Confirmation.")) return;
    const std::string url = *channelurl;
    try {
        bot->leave(url);
    } catch (...) {
        // Still a member: the channel, its row and the screen stay.
        core::send_error2(std::current_exception(), "I could not leave the chat.");
        return;
    }
    end_typing(ui, false);
    auto& records = chat::chatchannels();
    // Backwards, so an erase moves only entries already visited: with 3 records i runs 2, 1, 0.
    // The loop does not stop at the first match, so duplicates of the address all go.
    for (std::size_t i = records.size(); i-- > 0;) {
        if (records[i].channel_url != url) continue;
        records.erase(records.begin() + static_cast<long>(i));
        if (ui.channels) ui.channels->DeleteItem(static_cast<long>(i));
    }
    if (ui.dipanel) retire_screen(*this, ui.dipanel);
    ui.dipanel = nullptr;
    channelurl.reset();
    if (ui.chatpanel) showpanel(ui.chatpanel);
    if (ui.channels) ui.channels->SetFocus();
}

void Mywin::invitetochat() {
    auto bot = chat::chatbot();
    if (!bot || !channelurl) return;
    const std::string answer = core::ask("Who would you like to invite? Separate people by commas.");
    if (answer.empty()) return;
    try {
        bot->invite(*channelurl, chat::split_names(answer));
    } catch (...) {
        core::send_error2(std::current_exception(),
                          "I could not send the invite. did you enter the usernames correctly?");
    }
}

// Leaves the screen but not the channel: the record and its row stay, and a running typing
// indication is reported as ended, since the user is still a member.
void Mywin::backchat() {
    ChatUi& ui = chat_ui();
    end_typing(ui, true);
    if (ui.dipanel) retire_screen(*this, ui.dipanel);
    ui.dipanel = nullptr;
    channelurl.reset();
    if (ui.chatpanel) showpanel(ui.chatpanel);
    if (ui.channels) ui.channels->SetFocus();
}

// ------------------------------------------------------------------ events

namespace chat {

// Must run on the GUI thread, as it touches widgets. event_effect decides what an event does,
// given the open conversation if there is one; the steps here only carry that out.
void apply_event(const Event& e) {
    Mywin* w = g.cl;
    std::optional<std::string> open;
    if (w && w->chat_ui_ && w->chat_ui_->convo) open = w->channelurl;
    const EventEffect fx = event_effect(e, open);
    if (fx.ready) g.gtg = true;
    if (!fx.sound.empty()) core::play(core::pack_sound(fx.sound));
    if (fx.row && w) {
        platform::AccessibleList* convo = w->chat_ui_->convo;
        convo->InsertItem(0, *fx.row);
        wxWindow* focus = wxWindow::FindFocus();
        // A user reading the list keeps their place; otherwise focus and selection move to the new
        // row 0, so that tabbing into the list lands on the newest message.
        if (!(focus == convo || (focus && convo->IsDescendant(focus)))) {
            convo->Focus(0);
            convo->Select(0);
        }
    }
    if (!fx.speech.empty()) core::speak(fx.speech);
    if (w) w->Refresh();
}

// The lambda captures the event by value, because the reference it was given may be gone when the
// GUI thread gets to it.
Handlers event_handlers() {
    // Each event goes whole to the GUI thread: only there is it known which
    // conversation is open, and only there may its list change. A step that
    // finds the conversation left in the meantime adds no row.
    auto hand_over = [](const Event& e) { core::call_after([e] { apply_event(e); }); };
    Handlers h;
    h.ready = hand_over;
    h.message = hand_over;
    h.invitation = hand_over;
    h.user_joined = hand_over;
    h.user_left = hand_over;
    h.user_typing = hand_over;
    return h;
}

}  // namespace chat
