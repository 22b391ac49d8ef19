// The chat screens' controls and timers, held by the main window
// (Mywin::chat_ui). GUI thread only. Controls are weak references: a screen
// that was taken down leaves them null.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/client.h"
#include "chat/screen_logic.h"
#include "core/mywin.h"
#include "platform/widgets/accessible_list.h"

struct ChatUi {
    wxWeakRef<wxButton> chatbtn;               // the home screen's chat entry
    wxWeakRef<ScreenPanel> chatpanel;          // the sign-in screen, later the channel list
    wxWeakRef<wxTextCtrl> t2;                  // sign-in: the user name
    wxWeakRef<wxTextCtrl> password;            // sign-in: the password
    wxWeakRef<platform::AccessibleList> channels;
    wxWeakRef<ScreenPanel> hatpanel;           // new chat
    wxWeakRef<wxTextCtrl> names;               // new chat: the user names
    wxWeakRef<wxCheckBox> group;
    wxWeakRef<ScreenPanel> dipanel;            // the conversation
    wxWeakRef<platform::AccessibleList> convo;
    wxWeakRef<wxTextCtrl> entry;               // the conversation's entry field

    // The ready wait: ticks every 300 ms until the client is ready, for at
    // most `ready_limit`.
    std::unique_ptr<wxTimer> ctimer;
    std::chrono::steady_clock::time_point ready_deadline;
    std::chrono::milliseconds ready_limit{30000};

    // The typing indication of the open conversation, for `typing_url`.
    std::unique_ptr<wxTimer> typing_timer;
    std::unique_ptr<chat::TypingIndicator> typing;
    std::string typing_url;
};

namespace chat {

inline constexpr const char* kChatEntryLabel = "Login to chat.";
inline constexpr const char* kOpenChatLabel = "Open chat.";
inline constexpr const char* kNotReady =
    "Reddit chat did not get ready in time. Please try again later.";
inline constexpr const char* kNotReadyTitle = "Chat is not ready.";

// The chat session's client; null when nobody is signed in to chat.
std::shared_ptr<Client> chatbot();
// The records behind the channel list's rows, row for row.
std::vector<Channel>& chatchannels();

// The Snoo emoji chooser: a list of the emoji's names; activating a row
// chooses its code.
class emoji_l : public wxDialog {
public:
    emoji_l();
    std::string GetValue() const { return v; }
    void endit2(long row);  // the activated row

    platform::AccessibleList* menu = nullptr;
    std::string v;  // the chosen code; empty until a row is chosen
};

// Shows the chooser; the chosen code, or nothing when it was closed.
std::optional<std::string> pick_emoji();

// The handlers of the chat client's events. They run on the client's
// thread and hand the whole event to the GUI thread, which alone knows the
// open conversation and touches its list.
Handlers event_handlers();
// What one event does, on the GUI thread.
void apply_event(const Event& e);

}  // namespace chat
