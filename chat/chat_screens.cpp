// The chat entry, the sign-in screen with the wait for the chat service, the
// channel list and the new chat screen. Every chat request runs on the GUI
// thread and holds it until the service answers.
#include "chat/chat_ui.h"

#include <wx/sizer.h>

#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_name.h"
#include "reddit/session.h"

namespace chat {

// The pointer form of any_cast gives null both when g.chatbot is empty and when it holds another
// type, so callers get a null pointer instead of an exception. The returned copy shares ownership:
// a caller that keeps it can go on using the client after g.chatbot was reset.
std::shared_ptr<Client> chatbot() {
    auto* c = std::any_cast<std::shared_ptr<Client>>(&g.chatbot);
    return c ? *c : nullptr;
}

// An empty or differently typed g.chatchannels is replaced by an empty vector, so the reference is
// valid before the first load and after sign-in failed. Callers change the records through it.
std::vector<Channel>& chatchannels() {
    auto* v = std::any_cast<std::vector<Channel>>(&g.chatchannels);
    if (!v) v = &g.chatchannels.emplace<std::vector<Channel>>();
    return *v;
}

}  // namespace chat

namespace {

constexpr const char* kSignInHelp =
    "Enter your Reddit chat Password into the text box provided, then tab to the login button and press enter on "
    "it. Quelmo will take a few moments while it loads your chat data.";
constexpr const char* kListHelp =
    "This is the reddit chat screen. Use your arrow keys to navigate through the chat lists, use the tab key to go "
    "to the other buttons like starting a new chat, going back to the home screen and so on.";
constexpr const char* kNewChatHelp =
    "This is the new conversation screen. Please use your tab and shift tab key to navigate through the elements "
    "of this screen, then press enter to activate a button, or simply type into the text fields.";

// wxALIGN_LEFT is zero in wxWidgets and adds nothing; wxEXPAND does the stretching, and wxALL puts
// the border of 5 passed with these flags on all four sides.
const int kFlags = wxEXPAND | wxALIGN_LEFT | wxALL;

// The main window is the parent and so owns the panel. wxTAB_TRAVERSAL lets Tab move between the
// controls, as the help texts promise.
ScreenPanel* make_panel(Mywin& w, const char* help) {
    auto* p = new ScreenPanel(&w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    p->SetBackgroundColour(*wxWHITE);
    p->help = help;
    return p;
}

// No visible label is made: the name reaches the user only as the accessible name. The value must
// be UTF-8, since wxString::FromUTF8 gives an empty string for invalid bytes.
wxTextCtrl* add_field(wxWindow* parent, wxSizer* row, const std::string& name, long style = 0,
                      const std::string& value = {}) {
    auto* t = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, wxSize(700, 700), style);
    platform::set_accessible_name(t, name);
    row->Add(t, 1, kFlags, 5);
    return t;
}

wxButton* add_button(wxWindow* parent, wxSizer* row, const char* label, std::function<void()> fn) {
    auto* b = new wxButton(parent, wxID_ANY, label);
    // The action moves into the handler and lives as long as the button does.
    b->Bind(wxEVT_BUTTON, [fn = std::move(fn)](wxCommandEvent&) { fn(); });
    row->Add(b, 1, kFlags, 5);
    return b;
}

// The screen builders call this after filling the row. SetSizer hands the column, and the row
// inside it, to the panel, which deletes both.
void finish_panel(ScreenPanel* p, wxSizer* row) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0);
    p->SetSizer(column);
}

// Gives the text the user name field starts with. A missing session, a null answer from me() and
// an exception all lead to g.accountname.
std::string reddit_name() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (s && *s) {
        try {
            if (auto me = (*s)->me()) return me->name;
        } catch (...) {
            // The field starts with the account's name as the program knows it.
        }
    }
    return g.accountname;
}

// The chat session's own nickname, against which channels are named.
std::string chat_me() {
    auto bot = chat::chatbot();
    return bot ? bot->me().nickname : std::string();
}

}  // namespace

ChatUi& Mywin::chat_ui() {
    if (!chat_ui_) chat_ui_ = std::make_shared<ChatUi>();
    return *chat_ui_;
}

// ------------------------------------------------------------------ entry

void Mywin::add_chat_entry(wxWindow* parent, wxSizer* sizer) {
    // The label is chosen once, when the button is made, so loginchat() and good() set it again
    // when a session begins or is given up.
    auto* b = new wxButton(parent, wxID_ANY, chat::chatbot() ? chat::kOpenChatLabel : chat::kChatEntryLabel);
    b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { gochat(); });
    sizer->Add(b, 0, kFlags, 5);
    chat_ui().chatbtn = b;
}

// With a client already there the sign-in is skipped and the list opens at once. closechat()
// leaves the client running, so closing the list and pressing the entry again takes this short
// way.
void Mywin::gochat() {
    if (chat::chatbot()) {
        chat_screen();
        return;
    }
    ChatUi& ui = chat_ui();
    hide_home();
    ScreenPanel* p = make_panel(*this, kSignInHelp);
    ui.chatpanel = p;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    ui.t2 = add_field(p, row, "Please enter your username.", 0, reddit_name());
    ui.password = add_field(p, row, "Please enter your password to log in to Reddit Chat.",
                            wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    // wxEVT_TEXT_ENTER comes only from a field with wxTE_PROCESS_ENTER, so that style and this
    // binding belong together.
    ui.password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { loginchat(); });
    add_button(p, row, "Login.", [this] { loginchat(); });
    add_button(p, row, "Close.", [this] { closechat(); });
    finish_panel(p, row);
    showpanel(p);
    ui.t2->SetFocus();
}

void Mywin::loginchat() {
    ChatUi& ui = chat_ui();
    // The weak references are null once the sign-in screen is gone, and a client means the sign-in
    // already succeeded. Either way a repeated Enter or click does not sign in twice.
    if (!ui.t2 || !ui.password || chat::chatbot()) return;
    std::shared_ptr<chat::Client> bot;
    try {
        chat::Settings settings;
        settings.base_url = chat::base_from_environment();
        settings.user_agent = g.user_agent;
        // The password goes from the field to the sign-in request and is
        // kept nowhere else.
        bot = chat::Client::sign_in(settings, ui.t2->GetValue().utf8_string(), ui.password->GetValue().utf8_string());
    } catch (const chat::WrongCredentials&) {
        g.chatbot.reset();
        core::show_dialog("That doesn't look like the correct password!", "Did you miss type?", core::INFO_BOX);
        return;
    } catch (...) {
        // The sign-in screen stays up after a failure, with what was typed still in its fields, so
        // the user can correct it and press Login again.
        g.chatbot.reset();
        core::send_error2(std::current_exception(),
                          "I could not log in to chat. did you type your password correctly?");
        return;
    }
    g.chatbot = bot;
    if (ui.chatbtn) ui.chatbtn->SetLabel(chat::kOpenChatLabel);
    Refresh();

    if (ui.chatpanel) retire_screen(*this, ui.chatpanel);
    ui.chatpanel = nullptr;
    // set_handlers() throws once the client has started, so this must come before start().
    bot->set_handlers(chat::event_handlers());
    // Cleared before the client's threads exist: a true value left by an earlier session cannot
    // pass for this one's, and one set after start() is not overwritten.
    g.gtg = false;
    bot->start();

    ui.ready_deadline = std::chrono::steady_clock::now() + ui.ready_limit;
    // Replacing the pointer destroys an earlier timer, which also stops it. A wxTimer made without
    // an owner sends its events to itself, hence the Bind on the timer. With the default limit of
    // 30000 ms, good() runs about 100 times at most.
    ui.ctimer = std::make_unique<wxTimer>();
    ui.ctimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { good(); });
    ui.ctimer->Start(300);
}

void Mywin::good() {
    ChatUi& ui = chat_ui();
    // The flag is looked at before the deadline, so a service that got ready just before a late
    // tick still counts as ready.
    if (g.gtg) {
        // Without this the next tick would build the channel list again.
        if (ui.ctimer) ui.ctimer->Stop();
        chat_screen();
        return;
    }
    if (std::chrono::steady_clock::now() < ui.ready_deadline) return;
    // The service never said it was ready (the connection failed, or it
    // stays silent): end this chat session, so the entry signs in afresh,
    // say so, and go back home instead of leaving an empty window.
    if (ui.ctimer) ui.ctimer->Stop();
    // This holds the GUI thread until both client threads have ended and the sign-out was tried.
    // The reset below then drops the program's reference to a client that is already stopped.
    if (auto bot = chat::chatbot()) bot->stop();
    g.chatbot.reset();
    chat::chatchannels().clear();
    if (ui.chatbtn) ui.chatbtn->SetLabel(chat::kChatEntryLabel);
    core::show_dialog(chat::kNotReady, chat::kNotReadyTitle, core::INFO_BOX);
    if (homepanel) showpanel(homepanel);
    if (ui.chatbtn) ui.chatbtn->SetFocus();
}

// Serves the Close button of both the sign-in screen and the channel list. It takes down the
// screen only; a signed-in client keeps running and receiving events.
void Mywin::closechat() {
    ChatUi& ui = chat_ui();
    if (ui.chatpanel) retire_screen(*this, ui.chatpanel);
    ui.chatpanel = nullptr;
    if (homepanel) showpanel(homepanel);
    if (ui.chatbtn) ui.chatbtn->SetFocus();
}

// ------------------------------------------------------------------ channel list

void Mywin::chat_screen() {
    ChatUi& ui = chat_ui();
    hide_home();
    // An earlier list (the entry pressed again) gives way to the new one.
    if (ui.chatpanel) retire_screen(*this, ui.chatpanel);
    ScreenPanel* p = make_panel(*this, kListHelp);
    ui.chatpanel = p;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* list = new platform::AccessibleList(p, "Screen Selection.", wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    // The row number is passed on as it is, which works because row i of the list belongs to
    // record i of chatchannels().
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { open_chat(e.GetIndex()); });
    row->Add(list, 1, kFlags, 5);
    // Must be set before refresh_channels(), which does nothing while this reference is null.
    ui.channels = list;
    try {
        refresh_channels();
    } catch (...) {
        // The screen comes anyway, with an empty list; the button tries again.
    }
    add_button(p, row, "Refresh channel list.", [this] {
        try {
            refresh_channels();
        } catch (...) {
            core::send_error2(std::current_exception(), "I could not refresh the chat list.");
        }
    });
    add_button(p, row, "New Chat.", [this] { newchat(); });
    add_button(p, row, "Close.", [this] { closechat(); });
    finish_panel(p, row);
    showpanel(p);
    // refresh_channels() sets the focus while the panel is not shown yet, and not at all when it
    // fails, so it is set again here.
    list->SetFocus();
}

void Mywin::refresh_channels() {
    ChatUi& ui = chat_ui();
    auto bot = chat::chatbot();
    if (!bot || !ui.channels) return;
    // Both lists come before anything changes: a failure of either leaves
    // rows and records as they were, still in step.
    std::vector<chat::Channel> loaded = bot->invitations();
    std::vector<chat::Channel> joined = bot->channels();
    // Invitations come first, then joined channels: with two invitations and three channels, rows
    // 0 and 1 are the invitations and rows 2 to 4 the channels.
    loaded.insert(loaded.end(), std::make_move_iterator(joined.begin()), std::make_move_iterator(joined.end()));
    const std::string me = chat_me();
    platform::AccessibleList* list = ui.channels;
    list->DeleteAllItems();
    list->SetColumnTitle("Channels.");
    list->SetAccessibleName("Channels.");
    for (std::size_t i = 0; i < loaded.size(); ++i) list->InsertItem(static_cast<long>(i), chat::format_channel_name(loaded[i], me));
    // The records are moved only after the row texts were made from them, with the same indexes.
    chat::chatchannels() = std::move(loaded);
    // An empty list has no row 0 to focus or select.
    if (list->GetItemCount() > 0) {
        list->Focus(0);
        list->Select(0);
    }
    list->SetFocus();
}

// ------------------------------------------------------------------ new chat

void Mywin::newchat() {
    ChatUi& ui = chat_ui();
    // The channel list is hidden, not retired, so closecreatechat() can bring it back with its
    // rows without asking the service again.
    if (ui.chatpanel) ui.chatpanel->Hide();
    ScreenPanel* p = make_panel(*this, kNewChatHelp);
    ui.hatpanel = p;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    ui.names = add_field(p, row,
                         "Please enter a list of usernames that you want to create a chat with. Separate each one "
                         "with commas.");
    auto* box = new wxCheckBox(p, wxID_ANY, "Create this as a group.");
    platform::set_accessible_name(box, "Create this as a group.");
    row->Add(box, 1, kFlags, 5);
    ui.group = box;
    add_button(p, row, "Create.", [this] { createchatt(); });
    add_button(p, row, "Close", [this] { closecreatechat(); });
    finish_panel(p, row);
    showpanel(p);
    ui.names->SetFocus();
}

void Mywin::createchatt() {
    ChatUi& ui = chat_ui();
    // Holding the client here keeps it alive while the group name is asked for.
    auto bot = chat::chatbot();
    if (!ui.names || !ui.group || !bot) return;
    const std::string typed = ui.names->GetValue().utf8_string();
    chat::Channel created;
    if (ui.group->GetValue()) {
        const std::string name = core::ask("Please enter a name for the group.");
        // An empty name ends the attempt before any request; the new chat screen stays as it was.
        if (name.empty()) return;
        try {
            created = bot->create_group(chat::split_names(typed), name);
        } catch (...) {
            core::send_error2(std::current_exception(),
                              "Your group could not be created. Did you enter everyone's name correctly?");
            return;
        }
    } else {
        try {
            // The text is sent whole as one user name; it is split at commas for a group only.
            created = bot->create_direct(typed);
        } catch (...) {
            core::send_error2(std::current_exception(),
                              "Your chat could not be created. Did you enter everyone's name correctly?");
            return;
        }
    }
    // Reached only after the service created the channel. The failure paths return earlier and
    // leave the typed names in place for another try.
    if (ui.hatpanel) retire_screen(*this, ui.hatpanel);
    ui.hatpanel = nullptr;
    auto& records = chat::chatchannels();
    // Row and record both go in at 0, which moves the others down together: old row 2 becomes row
    // 3, and so does its record. The row text is made first because the next line moves the record
    // away.
    if (ui.channels) ui.channels->InsertItem(0, chat::format_channel_name(created, chat_me()));
    records.insert(records.begin(), std::move(created));
    open_chat(0, true);
}

// Undoes newchat(): the new chat screen goes and the channel list it had hidden is shown again.
void Mywin::closecreatechat() {
    ChatUi& ui = chat_ui();
    if (ui.hatpanel) retire_screen(*this, ui.hatpanel);
    ui.hatpanel = nullptr;
    if (ui.chatpanel) showpanel(ui.chatpanel);
    if (ui.channels) ui.channels->SetFocus();
}
