// A subreddit's own format options: its copy of the line templates, the
// comment sort, the pinned-first choice, the default sort and the fetch
// limit. Kept in g.redditdict only while they differ from the program-wide
// settings; the post list, the post screen and the line templates look them
// up by the subreddit's display name.
#include "core/mywin.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "reddit/objects.h"
#include "settings/format_options_screen.h"
#include "settings/prefs_logic.h"
#include "settings/settings_logic.h"

namespace {

constexpr const char* kFormatHelp =
    "This is a subreddit specific settings screen. Use your tab key to navigate through the settings available on "
    "this page. Use the spacebar to check and uncheck some of them, the arrow keys to toggle list elements and "
    "type in the text fields. When finished, tab or shift tab until you hear ssave.";

platform::AccessibleList* make_list(wxWindow* parent, const std::string& column, const std::string& name,
                                    const settings::ListRows& rows) {
    auto* list = new platform::AccessibleList(parent, column, wxID_ANY, wxDefaultPosition, wxSize(220, 300));
    if (name != column) list->SetAccessibleName(name);
    for (const auto& r : rows.rows) list->Append(r);
    if (rows.preselect) {
        list->Focus(static_cast<long>(*rows.preselect));
        list->Select(static_cast<long>(*rows.preselect));
    }
    return list;
}

wxTextCtrl* make_field(wxWindow* parent, const std::string& name, const std::string& value) {
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(value));
    platform::set_accessible_name(field, name);
    return field;
}

std::optional<std::string> focused_text(platform::AccessibleList* list) {
    const long i = list ? list->GetFocusedItem() : -1;
    if (i < 0) return std::nullopt;
    return list->GetItemText(i);
}

std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The subreddit menu's subject and way back, from the subreddit list's
// members when this build has that list.
template <class W>
void open_from_subreddit_menu(W& w) {
    if constexpr (requires { w.sevent; w.subpanel; w.subreddits; }) {
        auto* subs = std::any_cast<std::pair<int, std::vector<core::ThingPtr>>>(&g.subs);
        const auto row = static_cast<long>(w.sevent);
        if (!subs || row < 0 || static_cast<std::size_t>(row) >= subs->second.size()) return;
        auto sub = reddit::as<reddit::Subreddit>(subs->second[static_cast<std::size_t>(row)]);
        if (!sub) return;
        w.redditformat(sub->display_name, w.subpanel, w.subreddits);
    }
    // Without the subreddit list there is no menu that offers this.
}

}  // namespace

void Mywin::redditformat(wxCommandEvent&) { open_from_subreddit_menu(*this); }

void Mywin::redditformat(const std::string& subreddit, wxWindow* back_panel, wxWindow* back_focus) {
    if (back_panel) back_panel->Hide();

    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    p->help = kFormatHelp;
    p->SetBackgroundColour(*wxWHITE);
    auto screen = std::make_shared<FormatOptionsScreen>();
    screen->panel = p;
    screen->subject = subreddit;
    screen->back_panel = back_panel;
    screen->back_focus = back_focus;
    format_screen = screen;
    // The controls die with the panel; so does the record of them. When the
    // whole window goes, its members are gone before its children.
    p->Bind(wxEVT_DESTROY, [this, p](wxWindowDestroyEvent& e) {
        e.Skip();
        if (e.GetEventObject() != p || IsBeingDeleted()) return;
        if (format_screen && format_screen->panel == p) format_screen.reset();
    });

    const std::optional<std::string> sub(subreddit);
    {
        // The templates are read under the lock their writers hold.
        std::lock_guard<std::mutex> lock(core::formats_lock);
        screen->opened = settings::format_in_force(sub, g);
    }
    const core::SubFormat& now = screen->opened;

    auto* hbox = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxEXPAND | wxALIGN_LEFT | wxALL;
    auto add = [&](wxWindow* w) { hbox->Add(w, 1, flags, 5); };

    screen->pf = make_field(p, "Post Name Format.", *now.pf);
    add(screen->pf);
    screen->cf = make_field(p, "Comment Name Format.", *now.cf);
    add(screen->cf);
    screen->commentsort =
        make_list(p, "Comment sort order.", "Comment sort order.", settings::comment_sort_rows(*now.cs));
    add(screen->commentsort);
    const char* sticky = "Always show sticky posts at the top, regardless of reddit's sort style?";
    screen->ast = new wxCheckBox(p, wxID_ANY, sticky);
    screen->ast->SetValue(*now.ass);
    platform::set_accessible_name(screen->ast, sticky);
    add(screen->ast);
    screen->sorter = make_list(p, "Default Submission Sorting.", "Default sort mode for submissions.",
                               settings::sort_rows(now.sp->method, now.sp->time_filter));
    add(screen->sorter);
    screen->limits = make_list(p, "Posts that should be fetched in one go.", "Number of posts that should be fetched.",
                               settings::limit_rows(*now.limit));
    add(screen->limits);
    screen->save = new wxButton(p, wxID_ANY, "Save and close.");
    screen->save->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { savesubset(e); });
    add(screen->save);
    screen->reset = new wxButton(p, wxID_ANY, "Reset settings to default.");
    screen->reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { cancelsubset(e); });
    add(screen->reset);

    auto* vbox = new wxBoxSizer(wxVERTICAL);
    vbox->Add(hbox, 0);
    p->SetSizer(vbox);

    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { savesubset(); });
    keys->add(platform::kModCtrl, 'H', [this] { makemin(); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    p->accel_tbl = keys;

    showpanel(p);
    screen->pf->SetFocus();
}

// ------------------------------------------------------------------ saving

namespace {

// Takes the options screen down and shows the screen it was opened from,
// with the focus where it was; home when that screen is gone.
void leave_format_options(Mywin& w, const std::shared_ptr<FormatOptionsScreen>& s) {
    w.format_screen.reset();
    // The panel is kept hidden a little longer for the screen reader.
    retire_screen(w, s->panel);
    if (wxWindow* back = s->back_panel.get()) {
        w.showpanel(back);
        if (wxWindow* focus = s->back_focus.get()) focus->SetFocus();
        return;
    }
    w.gohome();
}

}  // namespace

void Mywin::savesubset(wxCommandEvent&) { savesubset(); }

void Mywin::savesubset() {
    auto s = format_screen;
    if (!s) return;
    settings::FormatForm f;
    f.pf = utf8(s->pf->GetValue());
    f.cf = utf8(s->cf->GetValue());
    f.commentsort = focused_text(s->commentsort);
    f.ast = s->ast->GetValue();
    f.sorter = focused_text(s->sorter);
    f.limit = focused_text(s->limits);

    if (auto problem = settings::template_problem(f.pf, f.cf)) {
        core::show_dialog(*problem, "Uh oh!", core::INFO_BOX);
        return;
    }
    const core::SubFormat entry = settings::format_entry(f, s->opened);
    {
        // The stream jobs copy the templates (redditdict among them) under
        // this lock on the scheduler's thread.
        std::lock_guard<std::mutex> lock(core::formats_lock);
        settings::store_format(g.redditdict, s->subject, entry, settings::global_format(g));
    }
    // Written on every save that passed the checks; a failed write is
    // reported by the save itself and the entry stays in memory.
    saveaccount();
    leave_format_options(*this, s);
}

void Mywin::cancelsubset(wxCommandEvent&) { cancelsubset(); }

void Mywin::cancelsubset() {
    auto s = format_screen;
    if (!s) return;
    {
        std::lock_guard<std::mutex> lock(core::formats_lock);
        g.redditdict.erase(s->subject);
    }
    leave_format_options(*this, s);
}
