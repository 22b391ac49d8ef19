// The redditor profile screen and the own profile screen.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "browse/source.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "people/people_screens.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "reddit/session.h"
#include "text/navigation_gui.h"

using namespace people;

namespace {

// Plain pointers that own nothing: the wx parent and sizer own the controls. The row is kept so
// that add_button can append to it after the text is in place.
struct ProfileWidgets {
    ScreenPanel* panel = nullptr;
    wxBoxSizer* row = nullptr;
    wxTextCtrl* field = nullptr;
};

// The panel, the caption and the profile text, shared by both profiles.
ProfileWidgets build_profile(Mywin& w, const std::string& help, const std::string& caption,
                             const std::vector<std::string>& lines) {
    ProfileWidgets p;
    p.panel = make_panel(w, help);
    auto* v = new wxBoxSizer(wxVERTICAL);
    p.row = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    p.row->Add(new wxStaticText(p.panel, wxID_ANY, caption), 0, flags, 5);
    p.field = new wxTextCtrl(p.panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(700, 700),
                             wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(p.field, caption);
    p.row->Add(p.field, 1, flags, 5);
    v->Add(p.row, 1, wxEXPAND, 0);
    // Gives the panel ownership of the vertical sizer, and through it of the row. Buttons added to
    // the row later still belong to this layout.
    p.panel->SetSizer(v);
    text::ReadOnlyView& view = text::ReadOnlyView::bind(p.field);
    view.show_html(profile_html(lines));
    // Puts the caret at the start, so reading with the arrow keys begins at the first line.
    p.field->SetInsertionPoint(0);
    w.userpanel = p.panel;
    // The handler clears w.userpanel only while it still names this panel, so the late destruction
    // of an old profile does not wipe the pointer to a newer one.
    clear_on_destroy<ScreenPanel>(p.panel, w.userpanel, p.panel);
    return p;
}

// Buttons are children of the panel created after the text field, so the order of the calls is
// also the default tab order. The function is moved into the handler and lives as long as the
// button's binding.
wxButton* add_button(ProfileWidgets& p, const std::string& label, std::function<void()> fn) {
    auto* b = new wxButton(p.panel, wxID_ANY, label);
    p.row->Add(b, 1, wxALL | wxEXPAND | wxALIGN_LEFT, 5);
    b->Bind(wxEVT_BUTTON, [fn = std::move(fn)](wxCommandEvent&) { fn(); });
    return b;
}

// The screens the redditor profile may return to, by the came-from code.
template <class W>
bool show_message_screen(W& w) {
    // Tests at compile time whether the window class has these members. The function must stay a
    // template, because only then is the branch that does not apply left uncompiled.
    if constexpr (requires { w.messagepanel; w.mt1; }) {
        return show_screen(w, w.messagepanel, w.mt1);
    } else {
        return false;
    }
}

template <class W>
bool show_post_screen(W& w) {
    if constexpr (requires { w.postpanel; w.t1; }) {
        return show_screen(w, w.postpanel, w.t1);
    } else {
        return false;
    }
}

// The post screen (and the post list under it) that a listing of the
// redditor replaces: closed with their own steps, so no comment load and no
// post history outlive them.
template <class W>
void close_post_screens(W& w) {
    if constexpr (requires { w.postpanel; w.posthistory.clear(); w.endpost(); }) {
        if (w.postpanel) {
            w.posthistory.clear();
            w.endpost();
        }
    }
    if constexpr (requires { w.subredditpanel; }) {
        if (w.subredditpanel) {
            // Retired first and then cleared, so later tests of the pointer see that the list is
            // gone.
            retire_screen(w, w.subredditpanel);
            w.subredditpanel = nullptr;
        }
    }
}

// The profile's text lines; the one line saying so when they cannot be had.
std::vector<std::string> lines_of(const SessionPtr& s, const std::shared_ptr<const reddit::Redditor>& r) {
    try {
        // Thrown only to share the catch below. A failure in any part of the profile, the trophies
        // for instance, replaces the whole text with the single line.
        if (!s || !r) throw std::runtime_error("no profile");
        return profile_lines(s, *r);
    } catch (...) {
        return {kNoProfile};
    }
}

// The two error texts of one toggle; press_toggle picks by the direction the user asked for.
struct ToggleTexts {
    const char* on_failed;
    const char* off_failed;
};
ToggleTexts failure_texts(ToggleKind kind) {
    switch (kind) {
        case ToggleKind::Friend:
            return {"I could not add the user to your friends list.", "I could not remove the user from your friends list."};
        case ToggleKind::Trust: return {"I could not trust the user.", "I could not untrust the user."};
        case ToggleKind::Block: return {"I could not block the user.", "I could not unblock the user."};
    }
    return {"", ""};
}

// The button's label decides the direction, then the request is sent, and only after that does the
// label change. A request that throws leaves the old label, so pressing again repeats the same
// attempt.
void press_toggle(Mywin& w, ToggleKind kind, wxButton* button) {
    if (!button) return;
    PeopleState& st = state(w);
    const ToggleStep step = toggle_step(kind, button->GetLabel().ToStdString());
    try {
        // Inside the try because session() throws when nobody is signed in, and that is reported
        // like a refused request.
        SessionPtr s = session();
        switch (kind) {
            case ToggleKind::Friend: set_friend(s, st.user_name, step.turn_on); break;
            case ToggleKind::Trust: set_trusted(s, st.user_name, step.turn_on); break;
            case ToggleKind::Block: set_blocked(s, st.user_name, step.turn_on); break;
        }
    } catch (...) {
        // The label keeps its state, and the user hears that nothing changed.
        const ToggleTexts t = failure_texts(kind);
        core::send_error2(std::current_exception(), step.turn_on ? t.on_failed : t.off_failed);
        return;
    }
    // This is where the state flips: the next press reads this label and does the reverse.
    button->SetLabel(step.new_label);
    w.Refresh();
    // Empty for Trust, where the changed label is the only sign of success.
    if (!step.confirmation.empty()) core::show_dialog(step.confirmation, "Okay!", core::INFO_BOX);
}

// Both answers are checked before anything is sent, so an empty subject or body ends the matter
// without a request.
void send_message_to(const std::string& name) {
    const std::string subject = core::ask("Please enter the subject of the message.");
    if (subject.empty()) {
        core::show_dialog("The subject was required.", "Oops!", core::INFO_BOX);
        return;
    }
    const std::string body = core::ask("Now enter the body of the message.", {}, {}, true);
    if (body.empty()) {
        core::show_dialog("Body is required.", "Uh oh!", core::INFO_BOX);
        return;
    }
    try {
        send_message(session(), name, subject, body);
        core::show_dialog("Message sent!", "Okay!", core::INFO_BOX);
    } catch (...) {
        core::send_error2(std::current_exception(), "Message did not send.");
    }
}

void user_listing(Mywin& w, bool comments) {
    PeopleState& st = state(w);
    ScreenPanel* profile = w.userpanel;
    // Code 4 means the profile was opened from a post. That post's screens are closed here, so the
    // code is set to 2 first and end_user will try the list screen before any other.
    if (st.rnum == 4) {
        st.rnum = 2;
        close_post_screens(w);
        // The profile is the screen the new post list returns to.
        if (profile) w.showpanel(profile);
    }
    const std::string title = "u/" + st.user_name;
    try {
        core::g.subr = browse::redditor_source(session(), st.user_name, comments, title);
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while fetching your requested subreddit.");
        return;
    }
    // Hidden only once the source exists, so a failure above leaves the profile on the screen.
    if (profile) profile->Hide();
    w.browse_sub(4, title);
}

void open_profile(Mywin& w, const std::string& name, std::shared_ptr<const reddit::Redditor> r, int num) {
    PeopleState& st = state(w);
    // The state is filled before any button exists, because the listing and toggle handlers read
    // the name and the code from it when pressed.
    st.user = r;
    // The record's own name is preferred. The name passed in serves when the fetch failed, so the
    // buttons still have someone to act on.
    st.user_name = r ? r->name : name;
    st.rnum = num;
    SessionPtr s;
    // A missing session is not reported here: s stays null, lines_of then gives the "unable" line,
    // and the trust request is skipped.
    try {
        s = session();
    } catch (...) {
    }
    ProfileWidgets p = build_profile(w, kProfileHelp, "Profile.", lines_of(s, r));
    auto* panel = p.panel;
    // Captures the name by value, so the message goes to the person this screen was opened for
    // even if the shared state changes later.
    add_button(p, "Send a message.", [name = st.user_name] { send_message_to(name); });
    add_button(p, "View User Submissions.", [&w] { user_listing(w, false); });
    add_button(p, "View User Comments.", [&w] { user_listing(w, true); });
    bool trusted = false;
    // Trust is read from a list of its own, unlike the friend and block flags on the record. If
    // that request fails, the button simply offers "Trust.".
    try {
        if (s) trusted = is_trusted(s, st.user_name);
    } catch (...) {
    }
    // Without a record the flags count as off, so the labels are "Friend." and "Block.". The
    // functions are left empty because the real handlers need the button pointer that this call
    // returns.
    wxButton* f = add_button(p, toggle_label(ToggleKind::Friend, r && r->is_friend), {});
    wxButton* t = add_button(p, toggle_label(ToggleKind::Trust, trusted), {});
    wxButton* b = add_button(p, toggle_label(ToggleKind::Block, r && r->is_blocked), {});
    // wxWidgets runs the handler bound last first and stops there unless it calls Skip(). These
    // handlers therefore keep the empty functions given to add_button from running; adding Skip()
    // would reach them and throw std::bad_function_call.
    f->Bind(wxEVT_BUTTON, [&w, f](wxCommandEvent&) { press_toggle(w, ToggleKind::Friend, f); });
    t->Bind(wxEVT_BUTTON, [&w, t](wxCommandEvent&) { press_toggle(w, ToggleKind::Trust, t); });
    b->Bind(wxEVT_BUTTON, [&w, b](wxCommandEvent&) { press_toggle(w, ToggleKind::Block, b); });
    // Weak references, which turn null by themselves when the panel and its buttons are destroyed.
    st.friendbutton = f;
    st.trustbutton = t;
    st.blockbutton = b;
    st.profile_text = p.field;
    add_button(p, "Close.", [&w] { w.end_user(); });
    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [&w] { w.end_user(); });
    keys->add(platform::kModNone, WXK_F1, [&w] { w.speakhelp(); });
    panel->accel_tbl = keys;
    p.field->SetFocus();
    w.showpanel(panel);
    p.field->SetFocus();
}

}  // namespace

// ------------------------------------------------------- redditor profile

void Mywin::view_user(const std::string& name, int num) {
    std::shared_ptr<const reddit::Redditor> r;
    try {
        // A missing session and a failed fetch end alike: r stays null, and the name that was
        // asked for is passed on in its place.
        r = session()->redditor(name).fetch();
    } catch (...) {
        // The screen opens all the same and says the profile is not there.
    }
    open_profile(*this, name, r, num);
}

void Mywin::view_user(core::ThingPtr user, int num) {
    // A thing that is not a redditor gives null here, and the screen opens with an empty name and
    // the "unable" line.
    auto r = reddit::as<reddit::Redditor>(user);
    open_profile(*this, r ? r->name : std::string(), r, num);
}

// Removes the profile first, then tries the screens in order until one can be shown. With code 4
// and the post already closed, that means Post, the list screen, the messages and at last home.
void Mywin::end_user() {
    PeopleState& st = state(*this);
    if (userpanel) retire_screen(*this, userpanel);
    userpanel = nullptr;
    // The screen the code names; when it is gone, another screen that
    // waits, and at last the home screen.
    for (ProfileReturn r : profile_return_order(st.rnum)) {
        switch (r) {
            case ProfileReturn::ListScreen:
                if (show_screen(*this, panel, rlist)) return;
                break;
            case ProfileReturn::Message:
                if (show_message_screen(*this)) return;
                break;
            case ProfileReturn::Post:
                if (show_post_screen(*this)) return;
                break;
        }
    }
    gohome();
}

// ------------------------------------------------------------ own profile

namespace {

// Both pointers are expected to be string literals, as in view_profile's buttons, so nothing has
// to be copied or freed.
struct OwnListing {
    const char* title;
    const char* which;  // the user listing; empty for the submissions
};

void own_listing(Mywin& w, const OwnListing& l) {
    SessionPtr s;
    std::string me;
    try {
        s = session();
        PeopleState& st = state(w);
        // Uses the record loaded with the screen when there is one, and asks the session only when
        // that read failed.
        me = st.me ? st.me->name : s->me()->name;
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while fetching your requested subreddit.");
        return;
    }
    if (w.userpanel) w.userpanel->Hide();
    // Copied into a string so the function below can hold it by value, along with the session. It
    // may then run after own_listing has returned.
    const std::string which = l.which;
    if (which.empty()) {
        core::g.subr = browse::redditor_source(s, me, false, l.title);
    } else {
        core::g.subr = browse::fake_reddit(
            [s, which] {
                // Comments are the one listing here that names a sort, "hot"; the limit is spelled
                // out only because it comes before the sort among the arguments.
                if (which == "comments") {
                    reddit::Sort hot{"hot", ""};
                    return browse::client_listing(s->user_listing(which, reddit::Session::kDefaultLimit, &hot));
                }
                return browse::client_listing(s->user_listing(which));
            },
            l.title);
    }
    w.browse_sub(4, std::string(l.title));
}

// Asks for a new text and sends it as the setting named by key. Without a loaded record there is
// no subreddit to change, so the button does nothing.
void set_setting(Mywin& w, const char* prompt, const char* key, const char* confirmation) {
    PeopleState& st = state(w);
    if (!st.me) return;
    // Any key other than "title" selects the description.
    std::string current = std::string(key) == "title" ? st.me->profile_title : st.me->public_description;
    std::optional<std::string> value = setting_answer(core::ask(prompt, {}, current));
    // None means cancelled. An empty string is a real value here and goes on to clear the setting.
    if (!value) return;
    try {
        // Finding the fullname may throw when the record has no subreddit, which the user hears as
        // the same failure. The loaded record is not updated, so the screen and the next prompt
        // show the old text until the profile is reopened.
        update_profile_setting(session(), profile_subreddit_fullname(*st.me), key, *value);
        core::show_dialog(confirmation, "Great!", core::INFO_BOX);
    } catch (...) {
        core::send_error2(std::current_exception(), "Something went wrong. Please try again later.");
    }
}

}  // namespace

void Mywin::view_profile() {
    hide_home();
    PeopleState& st = state(*this);
    SessionPtr s;
    // Dropped before the read, so a failure cannot leave the previous record behind for the
    // buttons to use.
    st.me.reset();
    try {
        s = session();
        // Read anew at every opening, so a changed title shows.
        std::string body = s->get_raw("/api/v1/me");
        // The answer is a bare record, while parse_things is given things with a kind and data.
        // {"name":"bob"} becomes {"kind":"t2","data":{"name":"bob"}} and is then read as a
        // redditor.
        auto items = reddit::parse_things("{\"kind\":\"t2\",\"data\":" + body + "}");
        st.me = items.empty() ? nullptr : reddit::as<reddit::Redditor>(items.front());
    } catch (...) {
    }
    ProfileWidgets p = build_profile(*this, kOwnProfileHelp, "Your profile.", lines_of(s, st.me));
    add_button(p, "Set Title.", [this] {
        set_setting(*this, "Please enter your new title. Enter the word clear to clear it. Leave blank to cancel.",
                    "title", "Title updated! You'll need to reopen the profile screen to see it take affect.");
    });
    add_button(p, "Set Description.", [this] {
        set_setting(*this,
                    "Please enter your new description. Enter the word clear to clear it. Leave blank to cancel.",
                    "public_description",
                    "Description updated! You'll need to reopen the profile screen to see it take affect.");
    });
    // The empty second field selects the submissions branch of own_listing; the other buttons name
    // a user listing.
    add_button(p, "My submissions.", [this] { own_listing(*this, {"Your submissions.", ""}); });
    add_button(p, "My upvoted posts.", [this] { own_listing(*this, {"Your upvoted posts.", "upvoted"}); });
    add_button(p, "My Comments.", [this] { own_listing(*this, {"Your Comments.", "comments"}); });
    add_button(p, "My saved posts.", [this] { own_listing(*this, {"Your saved posts.", "saved"}); });
    add_button(p, "Close.", [this] { gohome2(); });
    give_keys(*this, p.panel, [this] { gohome2(); });
    p.field->SetFocus();
    showpanel(p.panel);
    p.field->SetFocus();
}

// Goes straight to the home screen and does not consult the came-from code, which belongs to the
// redditor profile. The panel is retired and its pointer cleared before the home panel is shown.
void Mywin::gohome2() {
    if (userpanel) retire_screen(*this, userpanel);
    userpanel = nullptr;
    if (!homepanel) return;
    showpanel(homepanel);
    if (homelist) homelist->SetFocus();
}
