// The subreddit list's own screens: the menu of a subreddit row and its
// actions (subscription, moderators, message to them, wiki, format
// options), the description screen and "Unsubscribe from all." with its
// progress screen.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "people/people_screens.h"
#include "people/sublist_logic.h"
#include "platform/services.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/popup_menu.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"
#include "text/navigation_gui.h"
// After everything that brings in the main window's parts.
#include "core/part_check.h"

using namespace people;

#ifdef __WXGTK__
// GTK's progress bar never takes the keyboard focus by itself; the
// progress screen's one control must, so the screen reader is on it and
// the screen's keys reach the window.
extern "C" void gtk_widget_set_can_focus(void* widget, int can_focus);
#endif

// What "Unsubscribe from all." shares between its worker and the window.
struct SublistProgress {
    std::atomic<int> value{0};
};

namespace {

class FocusGauge : public wxGauge {
public:
    FocusGauge(wxWindow* parent, int range) : wxGauge(parent, wxID_ANY, range) {
#ifdef __WXGTK__
        gtk_widget_set_can_focus(GetHandle(), 1);
#endif
    }
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
};

// Fixed ids of the subreddit menu's items, in their order.
constexpr int kSubMenuFirstId = wxID_HIGHEST + 2700;

SubListPtr shown_list() {
    auto* subs = std::any_cast<SubListPtr>(&core::g.subs);
    return subs ? *subs : nullptr;
}

// The subreddit of the row the menu was opened on; null when that row is
// no subreddit (any more).
SubItem* menu_item(Mywin& w) {
    SubListPtr list = shown_list();
    const long row = w.subs_menu_row;
    if (!list || row < 0 || static_cast<std::size_t>(row) >= list->items.size()) return nullptr;
    SubItem* item = &list->items[static_cast<std::size_t>(row)];
    return item->front_page ? nullptr : item;
}

// The post list's row menu shares the row attribute where the program has it.
template <class W>
void note_menu_row(W& w, long row) {
    w.subs_menu_row = row;
    if constexpr (requires { w.sevent = row; }) w.sevent = row;
}

// The feed multireddit that feeds the live stream, when the account has one.
std::optional<FeedMulti> feed_multi() {
    std::shared_ptr<const reddit::Multireddit> feed;
    if (auto* m = std::any_cast<std::shared_ptr<const reddit::Multireddit>>(&core::g.stream)) feed = *m;
    if (auto* m = std::any_cast<std::shared_ptr<reddit::Multireddit>>(&core::g.stream)) feed = *m;
    if (!feed) return std::nullopt;
    std::string owner = feed->owner;
    const std::string prefix = "/user/";
    if (owner.empty() && feed->path.rfind(prefix, 0) == 0)
        owner = feed->path.substr(prefix.size(), feed->path.find('/', prefix.size()) - prefix.size());
    if (owner.empty() || feed->name.empty()) return std::nullopt;
    return FeedMulti{owner, feed->name};
}

template <class W>
void open_wiki(W& w, const std::string& subreddit) {
    if constexpr (requires(std::string s) { w.show_wiki_page(s, 1, s); }) {
        w.show_wiki_page(subreddit, 1, std::string("index"));
    } else {
        (void)w;
        (void)subreddit;
        core::part_missing<QUELMO_BUILT_WIKI, W>();
        core::show_dialog("The wiki is not available yet.", "Not available.", core::INFO_BOX);
    }
}

template <class W>
void open_format_options(W& w, const std::string& subreddit) {
    if constexpr (requires(std::string s) { w.redditformat(s, w.subpanel, w.subreddits); }) {
        w.redditformat(subreddit, w.subpanel, w.subreddits);
    } else {
        (void)w;
        (void)subreddit;
        core::part_missing<QUELMO_BUILT_PREFS, W>();
        core::show_dialog("The format options are not available yet.", "Not available.", core::INFO_BOX);
    }
}

// The text view the quick-navigation keys and the link menu work on.
template <class W>
void set_text_view(W& w, wxTextCtrl* field) {
    if constexpr (requires { w.t1 = field; }) w.t1 = field;
}

}  // namespace

// ---------------------------------------------------------- the menu

void Mywin::redditcontext(platform::RowEvent&) { redditcontext(); }

void Mywin::redditcontext() {
    if (!subreddits) return;
    SubListPtr list = shown_list();
    const std::vector<SubItem> none;
    const std::vector<SubItem>& items = list ? list->items : none;
    const long row = subreddits->GetFocusedItem();
    if (row >= 0) note_menu_row(*this, row);
    switch (sub_menu_decision(row, items)) {
        case SubMenuDecision::NoRow:
            core::show_dialog(kNoItemSelected, "Oops.", core::INFO_BOX);
            return;
        case SubMenuDecision::None:
            return;
        case SubMenuDecision::Show:
            break;
    }
    SubItem& item = list->items[static_cast<std::size_t>(row)];
    if (item.by_name_only) {
        // Known by its name alone: its flag was never read.
        try {
            item.subscribed = is_subscribed(*session(), item.name);
        } catch (...) {
        }
    }
    const std::vector<SubMenuEntry> menu = sub_menu(item.subscribed);
    std::vector<platform::MenuEntry> entries;
    for (std::size_t i = 0; i < menu.size(); ++i)
        entries.push_back({kSubMenuFirstId + static_cast<int>(i), menu[i].label});
    const int chosen = platform::popup_menu(this, entries);
    const int index = chosen - kSubMenuFirstId;
    if (index < 0 || static_cast<std::size_t>(index) >= menu.size()) return;
    const std::string name = item.name;
    switch (menu[static_cast<std::size_t>(index)].item) {
        case SubMenuItem::Subscription:
            _manage_sub();
            break;
        case SubMenuItem::Description:
            show_description();
            break;
        case SubMenuItem::Moderators:
            show_mods();
            break;
        case SubMenuItem::MessageModerators:
            mail_mods();
            break;
        case SubMenuItem::Wiki:
            open_wiki(*this, name);
            break;
        case SubMenuItem::FormatOptions:
            open_format_options(*this, name);
            break;
    }
}

void Mywin::_manage_sub() {
    SubItem* item = menu_item(*this);
    if (!item) return;
    const bool subscribe = !item->subscribed;
    try {
        change_subscription(*session(), item->name, subscribe, feed_multi());
    } catch (...) {
        core::send_error2(std::current_exception(), subscribe ? "An error occurred while subscribing."
                                                              : "An error occurred while unsubscribing.");
        return;
    }
    // The menu offers the other item from now on: the one that undoes this.
    item->subscribed = subscribe;
    Refresh();
    if (subscribe) core::show_dialog("You are now subscribed to the subreddit.", "You got it.", core::INFO_BOX);
}

void Mywin::show_mods() {
    SubItem* item = menu_item(*this);
    if (!item) return;
    auto source = std::make_shared<::PeopleSource>();
    try {
        for (const std::string& name : moderator_names(*session(), item->name)) {
            PersonItem p;
            p.name = name;
            source->items.push_back(std::move(p));
        }
    } catch (...) {
        return;  // the list stays as it was
    }
    if (subpanel) subpanel->Hide();
    list_users(source, 1);
}

void Mywin::mail_mods() {
    SubItem* item = menu_item(*this);
    if (!item) return;
    const std::string display_name = item->display_name;
    const std::string subject = core::ask(kAskModSubject);
    if (subject.empty()) {
        core::show_dialog(kModSubjectRequired, "Oops!", core::INFO_BOX);
        return;
    }
    const std::string body = core::ask(kAskModBody, {}, {}, true);
    if (body.empty()) {
        core::show_dialog(kModBodyRequired, "Uh oh!", core::INFO_BOX);
        return;
    }
    try {
        message_moderators(*session(), display_name, subject, body);
    } catch (...) {
        // What was typed is not lost with the message.
        try {
            platform::clipboard().put_text(body);
        } catch (...) {
        }
        core::send_error2(std::current_exception(), kModMessageFailed);
        return;
    }
    core::show_dialog(kModMessageSent, "Okay!", core::INFO_BOX);
}

// --------------------------------------------------- the description

void Mywin::show_description() {
    SubItem* item = menu_item(*this);
    if (!item) return;
    const std::string name = item->name;
    if (subpanel) subpanel->Hide();
    if (descpanel) retire_screen(*this, descpanel);
    ScreenPanel* p = make_panel(*this, kDescriptionHelp);
    descpanel = p;
    clear_on_destroy<ScreenPanel>(p, descpanel, p);
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    h->Add(new wxStaticText(p, wxID_ANY, "Description."), 0, flags, 5);
    auto* field = new wxTextCtrl(p, wxID_ANY, wxString(), wxDefaultPosition, wxSize(700, 700),
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(field, "Description.");
    h->Add(field, 1, flags, 5);
    auto* close = new wxButton(p, wxID_ANY, "Close.");
    h->Add(close, 1, flags, 5);
    v->Add(h, 0, 0, 0);
    p->SetSizer(v);

    std::string html;
    try {
        html = description_html(*session(), name);
    } catch (...) {
        html = kDescriptionUnreadable;
    }
    text::ReadOnlyView& view = text::ReadOnlyView::bind(field);
    view.show_html(html);
    set_text_view(*this, field);
    field->SetInsertionPoint(0);

    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { closedesc(); });
    // No Escape: the screen is left through "Close.".
    give_keys(*this, p, nullptr);
    showpanel(p);
    field->SetFocus();
}

void Mywin::closedesc() {
    if (descpanel) retire_screen(*this, descpanel);
    descpanel = nullptr;
    if (!show_screen(*this, subpanel, subreddits)) gohome();
}

// ------------------------------------------------ unsubscribe from all

void Mywin::unsuball() {
    if (core::show_dialog(kUnsubscribeAllQuestion, "Confirmation.", core::YES_NO) != core::DialogResult::Yes) return;
    SessionPtr s;
    try {
        s = session();
    } catch (...) {
        return;
    }
    if (subpanel) subpanel->Hide();
    ScreenPanel* p = make_panel(*this, kProgressHelp);
    lpanel = p;
    clear_on_destroy<ScreenPanel>(p, lpanel, p);
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* h = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    h->Add(new wxStaticText(p, wxID_ANY, "Progress."), 0, flags, 5);
    wxGauge* gauge = new FocusGauge(p, 100);
    platform::set_accessible_name(gauge, "Progress.");
    h->Add(gauge, 1, flags, 5);
    v->Add(h, 0, 0, 0);
    p->SetSizer(v);
    progress = gauge;
    clear_on_destroy<wxGauge>(p, progress, gauge);
    give_keys(*this, p, nullptr);
    showpanel(p);
    gauge->SetFocus();

    // The timer goes with its screen: stopped at once, freed once its own
    // tick (which may be what takes the screen down) has returned.
    auto* timer = new wxTimer();
    timer2 = timer;
    timer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { wprog2(); });
    p->Bind(wxEVT_DESTROY, [this, p, timer](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() != p) return;
        timer->Stop();
        if (timer2 == timer) timer2 = nullptr;
        wxTheApp->CallAfter([timer] { delete timer; });
    });

    auto shared = std::make_shared<SublistProgress>();
    prog = shared;
    timer->Start(100);
    // The worker writes the progress and nothing else; it holds the session
    // and the progress itself, so the window may go while it runs.
    std::thread([s, shared, pause = unsubscribe_pause()] { unsubscribe_all(*s, shared->value, pause); }).detach();
}

void Mywin::wprog2() {
    if (!prog) return;
    const int value = prog->value.load();
    if (value >= kProgressDone) {
        if (timer2) timer2->Stop();
        if (lpanel) retire_screen(*this, lpanel);
        lpanel = nullptr;
        progress = nullptr;
        if (!show_screen(*this, subpanel, subreddits)) gohome();
        return;
    }
    if (progress) progress->SetValue(std::clamp(value, 0, 100));
    Refresh();
}
