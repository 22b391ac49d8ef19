// The program settings screen: every program-wide setting of the signed-in
// account, its save, the home list layout, the volume and the subreddits of
// the live stream.
#include "core/mywin.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <stdexcept>

#include "core/account_record.h"
#include "core/errors_report.h"
#include "core/spelling.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "reddit/session.h"
#include "settings/program_settings_screen.h"
#include "settings/settings_logic.h"

namespace {

constexpr const char* kSettingsHelp =
    "This is the settings screen. Use your tab key to navigate through the settings available on this page. Use "
    "the spacebar to check and uncheck some of them, the arrow keys to toggle list elements and type in the text "
    "fields. When finished, tab or shift tab until you hear ssave.";
constexpr const char* kFetchFailed = "An error occurred while fetching your subscriptions.";
constexpr const char* kRemoveFailed =
    "Something went wrong while removing this item from the stream. Please try again.";
constexpr const char* kAddFailed = "Something went wrong while adding this item to the stream. Please try again.";
constexpr const char* kWriteFailed = "I could not save settings! I can not write to the file.";
// Used for the name, the display name and the last part of the path when toggle_notes makes the
// feed, so the three agree.
constexpr const char* kFeedName = "QuelmoForRedditFeed";
constexpr const char* kFeedSubreddit = "quelmo4reddit";

// The pointer form of any_cast gives null for another type instead of throwing, so an empty
// g.reddit, a different type and a null session all end in the same exception. Both callers run
// this inside a try and report it there.
std::shared_ptr<reddit::Session> session() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (!s || !*s) throw std::runtime_error("not signed in");
    return *s;
}

// any_cast matches the exact type held, and a shared_ptr to const is a different type from a
// shared_ptr to non-const, so each form needs its own test. A null result means there is no feed.
std::shared_ptr<const reddit::Multireddit> feed_of_g() {
    if (auto* m = std::any_cast<std::shared_ptr<const reddit::Multireddit>>(&g.stream)) return *m;
    if (auto* m = std::any_cast<std::shared_ptr<reddit::Multireddit>>(&g.stream)) return *m;
    return nullptr;
}

// Reddit leaves the owner out of a multireddit it sends; its path names it.
std::string owner_of(const reddit::Multireddit& m, reddit::Session& s) {
    // With "/user/ann/m/news" and no owner, the prefix is 6 characters, the next slash is at 9,
    // and substr(6, 3) gives "ann". A path with another start, no closing slash or an empty name
    // ("/user//m/news") falls through to the signed-in account's name.
    if (!m.owner.empty()) return m.owner;
    const std::string prefix = "/user/";
    if (m.path.rfind(prefix, 0) == 0) {
        const auto end = m.path.find('/', prefix.size());
        if (end != std::string::npos && end > prefix.size()) return m.path.substr(prefix.size(), end - prefix.size());
    }
    return s.me()->name;
}

// The feed multireddit's subreddits as the service has them now.
std::vector<std::string> feed_subreddits(reddit::Session& s, const reddit::Multireddit& feed) {
    // The feed object held in g supplies just the owner and name for this request; its own
    // subreddit list is not used. Callers keep the call inside their try, together with session().
    return s.get_multireddit(owner_of(feed, s), feed.name)->subreddits;
}

// `title` heads the list and `name` is what accessibility tools are given, set separately when the
// two differ. Without a preselect no row is focused here; a list still unfocused at the save
// yields none, and its stored value is kept.
platform::AccessibleList* make_list(wxWindow* parent, const std::string& title, const std::string& name,
                                    const settings::ListRows& rows) {
    auto* list = new platform::AccessibleList(parent, title, wxID_ANY, wxDefaultPosition, wxSize(220, 300));
    if (name != title) list->SetAccessibleName(name);
    for (const auto& r : rows.rows) list->Append(r);
    if (rows.preselect) {
        // Focus matters as much as selection: savesettings reads the focused row, so a row that
        // was merely selected would not be read back.
        list->Focus(static_cast<long>(*rows.preselect));
        list->Select(static_cast<long>(*rows.preselect));
    }
    return list;
}

// An empty `name` means the visible label serves as the accessible name too.
wxCheckBox* make_box(wxWindow* parent, const std::string& label, bool value, const std::string& name = {}) {
    auto* box = new wxCheckBox(parent, wxID_ANY, wxString::FromUTF8(label));
    box->SetValue(value);
    platform::set_accessible_name(box, name.empty() ? label : name);
    return box;
}

wxTextCtrl* make_field(wxWindow* parent, const std::string& name, const std::string& value) {
    // The stored text is taken as UTF-8, matching what utf8() hands back at the save. FromUTF8
    // yields an empty string for malformed bytes, so such a value would show as an empty field.
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(value));
    platform::set_accessible_name(field, name);
    return field;
}

// Turns the control's -1 for "no focused row" into none before the cast to an unsigned type, where
// it would become a huge index. A null list counts as having no focused row.
std::optional<std::size_t> focused_row(platform::AccessibleList* list) {
    const long i = list ? list->GetFocusedItem() : -1;
    if (i < 0) return std::nullopt;
    return static_cast<std::size_t>(i);
}

std::optional<std::string> focused_text(platform::AccessibleList* list) {
    if (auto i = focused_row(list)) return list->GetItemText(static_cast<long>(*i));
    return std::nullopt;
}

// The buffer utf8_str() returns may be a temporary, so its bytes are copied into a std::string
// before it goes.
std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

// Builds the controls from the values in g and records each one in the ProgramSettingsScreen the
// handlers and the save work from. Tab order follows the order in which the controls are created,
// so moving a block here changes how keyboard users go through the screen.
void Mywin::program_settings() {
    hide_home();

    // wxWANTS_CHARS asks for keys such as Enter and the arrows to reach the panel as key events
    // instead of being taken for dialog navigation.
    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    panel = p;
    p->help = kSettingsHelp;
    p->SetBackgroundColour(*wxWHITE);
    auto screen = std::make_shared<ProgramSettingsScreen>();
    screen->panel = p;
    program_screen = screen;
    // The controls die with the panel; so does the screen's record of them.
    // When the whole window goes, its members are gone before its children:
    // nothing of it may be touched then.
    p->Bind(wxEVT_DESTROY, [this, p](wxWindowDestroyEvent& e) {
        e.Skip();
        // Destroy events travel up from child windows, so the end of a single control also arrives
        // here; the test against `p` lets those pass without effect.
        if (e.GetEventObject() != p || IsBeingDeleted()) return;
        // The panel comparison protects a newer screen: if another settings screen has been opened
        // by the time this panel is destroyed, program_screen already belongs to that one and must
        // stay.
        if (program_screen && program_screen->panel == p) program_screen.reset();
    });

    auto* hbox = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxEXPAND | wxALIGN_LEFT | wxALL;
    auto add = [&](wxWindow* w, int proportion = 1) { hbox->Add(w, proportion, flags, 5); };

    add(new wxStaticText(p, wxID_ANY, "Soundpack."), 0);
    // The folder is relative to the working directory. If the stored pack is not listed there, no
    // row is preselected, and a save without a focused row leaves g.pack alone.
    screen->pack = make_list(p, "Soundpack.", "Soundpack.",
                             settings::pack_rows(settings::sound_pack_names("sounds/packs"), g.pack));
    add(screen->pack);
    screen->hasmore2 = make_box(p, "Play a sound if there are replies to this comment?", g.hasmore2);
    add(screen->hasmore2);
    screen->hasmore1 = make_box(p, "Play a sound if there are comments on this post?", g.hasmore1);
    add(screen->hasmore1);
    screen->scrollmode = make_box(p, "Scrolling mode", g.doomscroll, "Scrolling Mode");
    add(screen->scrollmode);
    screen->craw = make_box(
        p, "Format screen reader read comments in the treeview in the same way as if they were opened?", g.crawview);
    add(screen->craw);
    // The box shows the opposite of g.ctrldown: false in g means checked. apply_last_copies
    // inverts it again, so both places must change together.
    screen->ctrldown = make_box(
        p, "Require Control to be pressed when pressing the number keys to get information about a post",
        !g.ctrldown);
    add(screen->ctrldown);

    screen->sld = new wxSlider(p, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                               wxSL_HORIZONTAL | wxSL_MIN_MAX_LABELS | wxSL_VALUE_LABEL);
    screen->sld->SetValue(settings::slider_position(g.volume));
    platform::set_accessible_name(screen->sld, "In app volume.");
    // The slider writes g.volume while it moves, without waiting for the save; the save then puts
    // that value into the account file.
    screen->sld->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) { changevol(e); });
    add(screen->sld);

    screen->markdown = make_box(p, "Enable translated markdown.", g.mode);
    add(screen->markdown);
    screen->nr = make_box(p, "Show member count in subreddit list.", g.sml);
    add(screen->nr);
    screen->rorder = make_list(p, "Order of stream.", "Stream order.", settings::stream_order_rows(g.streamorder));
    add(screen->rorder);

    // Subreddits on stream: the subscriptions, then the feed's others. The
    // screen waits for them, as it shows them.
    screen->rstream = make_list(p, "Subreddits on stream.", "Subreddits on stream.", {});
    // A failure anywhere in this block leaves the rest of the screen to be built as usual. Rows
    // and choices are filled after both requests are done, so a failed request leaves the two
    // empty and toggle_notes has no row to act on.
    try {
        auto s = session();
        std::vector<std::string> subs;
        reddit::Listing mine = s->listing("/subreddits/mine/subscriber", {}, std::nullopt);
        while (auto item = mine.next())
            if (auto sub = reddit::as<reddit::Subreddit>(item)) subs.push_back(sub->display_name);
        // Stays none when there is no feed, which differs from a feed with no subreddits in it;
        // either way stream_rows marks the subscriptions as deselected.
        std::optional<std::vector<std::string>> feed;
        if (auto f = feed_of_g()) feed = feed_subreddits(*s, *f);
        auto rows = settings::stream_rows(subs, feed);
        // toggle_notes uses the row number as an index into choices, so the rows must be appended
        // in this same order and neither side may be sorted or filtered alone.
        screen->choices = rows.choices;
        for (const auto& r : rows.rows) screen->rstream->Append(r);
    } catch (...) {
        core::send_error2(std::current_exception(), kFetchFailed);
    }
    screen->rstream->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { toggle_notes(e); });
    // make_list was given no rows for this list, so its preselection could not apply and the first
    // row is focused here instead.
    if (!screen->choices.empty() && screen->rstream->GetItemCount() > 0) {
        screen->rstream->Focus(0);
        screen->rstream->Select(0);
    }
    add(screen->rstream);

    screen->sstream = make_list(p, "Stream speech optionns.", "Stream speech options.",
                                settings::stream_speech_rows(g.speaksome));
    add(screen->sstream);
    screen->hl = make_list(p, "Home list layout.", "Home list layout.", settings::layout_rows(g.homelist, g.homelistb));
    screen->hl->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { toggle_hl(e); });
    screen->hl->Bind(platform::EVT_ROW_KEY_DOWN, [this](platform::RowEvent& e) { move_hl(e); });
    add(screen->hl);
    screen->dicts = make_list(p, "Spellcheck dictionary.", "Spellcheck dictionary.", settings::dictionary_rows(g.dict));
    add(screen->dicts);
    screen->spc = make_box(p, "Enable spell checking as you type.", g.spc);
    add(screen->spc);
    {
        // formats_lock is the lock the save takes when it assigns the two formats. It is a plain
        // std::mutex, so nothing called inside this block may lock it again; the block ends before
        // the layout work.
        std::lock_guard<std::mutex> lock(core::formats_lock);
        screen->pf = make_field(p, "Post Name Format.", g.postformat);
        screen->cf = make_field(p, "Comment Name Format.", g.comment_format);
    }
    add(screen->pf);
    add(screen->cf);
    screen->commentsort = make_list(p, "Comment sort order.", "Comment sort order.",
                                    settings::comment_sort_rows(g.comment_sort));
    add(screen->commentsort);
    screen->ast = make_box(p, "Always show sticky posts at the top, regardless of reddit's sort style?",
                           g.always_show_sticky);
    add(screen->ast);
    screen->greet = make_box(p, "Greet me when I log in?", g.greeting);
    add(screen->greet);
    screen->datapro = make_box(p, "Allow Quelmo For Reddit to send errors to the Brennor tech server?", g.log_ok);
    add(screen->datapro);
    // The preference is split into method and time filter because sort_rows compares both parts
    // with each choice.
    const core::SortPreference sp = g.sort_preference.as_pair();
    screen->sorter = make_list(p, "Default Submission Sorting.", "Default sort mode for submissions.",
                               settings::sort_rows(sp.method, sp.time_filter));
    add(screen->sorter);
    screen->limits = make_list(p, "Posts that should be fetched in one go.", "Number of posts that should be fetched.",
                               settings::limit_rows(g.limit));
    add(screen->limits);
    screen->shw = make_box(p, "Enable windows notifications.", g.show_windows_notes);
    add(screen->shw);
    screen->msp = make_box(p, "Pipe okay dialogs through the screen reader.", g.msp);
    add(screen->msp);
    screen->save = new wxButton(p, wxID_ANY, "Save and close.");
    screen->save->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { savesettings(e); });
    add(screen->save);

    auto* vbox = new wxBoxSizer(wxVERTICAL);
    vbox->Add(hbox, 0);
    p->SetSizer(vbox);

    auto keys = std::make_shared<platform::KeyTable>();
    // Escape runs the same save as the button: it does not discard the edits, and a failed
    // template check or a failed write keeps the screen open here too.
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { savesettings(); });
    keys->add(platform::kModCtrl, 'H', [this] { makemin(); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    p->accel_tbl = keys;

    showpanel(p);
    screen->pack->SetFocus();
}

// ------------------------------------------------------------------ saving

void Mywin::savesettings(wxCommandEvent&) { savesettings(); }

// Reads the controls into a Form, checks the templates, copies the values into g in two rounds
// with the dependent rebuilds between them, and writes the account file. The screen closes after a
// successful write.
void Mywin::savesettings() {
    // This copy of the shared pointer keeps the record alive through the reset below. With no
    // settings screen open, or after it was closed by an earlier save, the call does nothing.
    auto s = program_screen;
    if (!s) return;
    settings::Form f;
    f.markdown = s->markdown->GetValue();
    // Lists are read by row position where g holds a number or a code, and by row text where the
    // text itself carries the value.
    f.sstream = focused_row(s->sstream);
    f.rorder = focused_row(s->rorder);
    f.limits = focused_text(s->limits);
    f.hasmore1 = s->hasmore1->GetValue();
    f.scrollmode = s->scrollmode->GetValue();
    f.hasmore2 = s->hasmore2->GetValue();
    f.craw = s->craw->GetValue();
    f.commentsort = focused_text(s->commentsort);
    f.pack = focused_text(s->pack);
    f.greet = s->greet->GetValue();
    f.datapro = s->datapro->GetValue();
    f.cf = utf8(s->cf->GetValue());
    f.spc = s->spc->GetValue();
    f.msp = s->msp->GetValue();
    f.shw = s->shw->GetValue();
    f.nr = s->nr->GetValue();
    f.dicts = focused_row(s->dicts);
    f.pf = utf8(s->pf->GetValue());
    f.ast = s->ast->GetValue();
    f.sorter = focused_text(s->sorter);
    f.ctrldown_box = s->ctrldown->GetValue();

    // The check comes before the first copy, so a refused form leaves its fields in g unchanged.
    // The volume and the home list layout are not part of the form; their handlers have changed g
    // already.
    if (auto problem = settings::template_problem(f.pf, f.cf)) {
        core::show_dialog(*problem, "Uh oh!", core::INFO_BOX);
        return;
    }
    // Must run before the two rebuilds below: it stores the dictionary and the spell checking
    // switch for the spell checker and the pack for the more-items sound.
    settings::apply_first_copies(f, g);
    core::build_spellchecker();
    if (g.pack != settings::kNoSounds) remake_playmore();
    // The home list control is refilled from g.homelist, which toggle_hl and move_hl have kept up
    // to date while the screen was open. Focus goes to the first row if there is one.
    if (homelist) {
        homelist->DeleteAllItems();
        homelist->SetColumnTitle("Home.");
        for (const auto& e : g.homelist) homelist->Append(e);
        if (homelist->GetItemCount() > 0) {
            homelist->Focus(0);
            homelist->Select(0);
        }
    }
    settings::apply_last_copies(f, g);
    try {
        // build_record takes its values from g, so both rounds of copies must be finished first.
        // If the write fails, g keeps the new values while the screen remains.
        core::write_account_file(core::account_file_path(g.path, g.accountname), core::build_record(g));
    } catch (...) {
        // The old file stays whole (it is replaced only by a finished
        // write); the screen stays so the user can save again.
        core::show_dialog(kWriteFailed, "Uh oh!", core::INFO_BOX);
        return;
    }
    // The panel is kept hidden a little longer for the screen reader; the
    // screen is over now, so no key or timer may act on its controls.
    program_screen.reset();
    gohome();
}

// ------------------------------------------------------ home list layout

void Mywin::toggle_hl(platform::RowEvent&) { toggle_hl(); }

// Changes g.homelist at once and rewrites just the focused row's text, so "Selected - X" turns
// into "Deselected - X" in the same place. The change reaches the account file with the next save.
void Mywin::toggle_hl() {
    auto s = program_screen;
    if (!s || !s->hl) return;
    const long i = s->hl->GetFocusedItem();
    if (i < 0) return;
    auto text = settings::toggle_entry(g.homelist, settings::row_entry(s->hl->GetItemText(i)));
    if (!text) {
        core::show_dialog(settings::kCannotHide, "Uh oh!", core::INFO_BOX);
        return;
    }
    s->hl->SetItemText(i, *text);
    Refresh();
}

void Mywin::move_hl(platform::RowEvent& event) {
    auto s = program_screen;
    const int key = event.GetKeyCode();
    // The modifiers must equal Ctrl exactly, so Ctrl+Shift+Up does not count. Other keys are
    // skipped to the list, which needs them for ordinary navigation.
    if (!s || !s->hl || event.GetModifiers() != wxMOD_CONTROL || (key != WXK_UP && key != WXK_DOWN)) {
        event.Skip();
        return;
    }
    const long i = s->hl->GetFocusedItem();
    std::vector<std::string> rows;
    // move_entry works on a copy of the row texts and swaps two of them; afterwards just those two
    // rows are written back to the control.
    for (long r = 0; r < s->hl->GetItemCount(); ++r) rows.push_back(s->hl->GetItemText(r));
    std::optional<std::size_t> to;
    if (i >= 0) to = settings::move_entry(g.homelist, rows, static_cast<std::size_t>(i), key == WXK_UP ? -1 : 1);
    // None covers no focused row, a hidden entry and an entry already at the end it would move
    // towards. The key is then passed on.
    if (!to) {
        event.Skip();
        return;
    }
    const long j = static_cast<long>(*to);
    s->hl->SetItemText(i, rows[static_cast<std::size_t>(i)]);
    s->hl->SetItemText(j, rows[*to]);
    // Focus follows the entry, so pressing the key again moves the same entry further.
    s->hl->Focus(j);
    s->hl->Select(j);
    Refresh();
}

void Mywin::changevol(wxCommandEvent&) { changevol(); }

void Mywin::changevol() {
    // Position 29 is stored as 0.29. The test on the record covers a slider event that arrives
    // when no screen is open.
    if (auto s = program_screen; s && s->sld) g.volume = settings::slider_volume(s->sld->GetValue());
}

// ------------------------------------------------- live-stream subreddits

void Mywin::toggle_notes(platform::RowEvent&) { toggle_notes(); }

// Asks the service whether the focused subreddit is in the feed, then removes it or adds it. The
// decision rests on that answer and not on the row's text, which may be out of date if the feed
// was changed elsewhere.
void Mywin::toggle_notes() {
    auto s = program_screen;
    if (!s || !s->rstream) return;
    const long i = s->rstream->GetFocusedItem();
    // Checked against choices and not against the row count, since the name is taken from choices;
    // after a failed fetch it is empty and the call ends here.
    if (i < 0 || static_cast<std::size_t>(i) >= s->choices.size()) return;
    const std::string sub = s->choices[static_cast<std::size_t>(i)];

    std::shared_ptr<reddit::Session> reddit;
    auto feed = feed_of_g();
    bool on_stream = false;
    try {
        reddit = session();
        // Without a feed nothing can be on the stream, so on_stream stays false and the adding
        // branch runs. The removing branch can therefore use `feed` without a null test.
        if (feed) on_stream = settings::holds_subreddit(feed_subreddits(*reddit, *feed), sub);
    } catch (...) {
        // Not knowing whether it is on the stream, change nothing.
        core::send_error2(std::current_exception(), kFetchFailed);
        return;
    }

    if (on_stream) {
        try {
            reddit->multireddit_remove(owner_of(*feed, *reddit), feed->name, sub);
            // The row's text changes after the request has returned, so an exception from the
            // request leaves the row as it was.
            s->rstream->SetItemText(i, settings::stream_row_after(false, sub));
        } catch (...) {
            core::send_error2(std::current_exception(), kRemoveFailed);
            return;
        }
    } else {
        try {
            if (!feed) {
                // The user's feed multireddit by its name; adding to it makes it.
                const std::string user = reddit->me()->name;
                auto made = std::make_shared<reddit::Multireddit>();
                made->name = kFeedName;
                made->display_name = kFeedName;
                // With the owner filled in, owner_of returns at its first test for this feed and
                // needs neither the path nor another request for the account's name.
                made->owner = user;
                made->path = "/user/" + user + "/m/" + kFeedName;
                feed = made;
                g.stream = feed;
                reddit->multireddit_add(user, kFeedName, kFeedSubreddit);
            }
            reddit->multireddit_add(owner_of(*feed, *reddit), feed->name, sub);
            s->rstream->SetItemText(i, settings::stream_row_after(true, sub));
        } catch (...) {
            core::send_error2(std::current_exception(), kAddFailed);
            return;
        }
    }
    Refresh();
}
