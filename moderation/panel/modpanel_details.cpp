// The detail screens of the moderation panel: a modmail conversation, the
// report screen of a queued or logged item and the ban screen, with the
// moderator actions they share and the way back to the panel.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/ui_services.h"
#include "moderation/panel/modpanel_gui.h"
#include "moderation/panel/modpanel_logic.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/row_event.h"
#include "reddit/session.h"
#include "text/dates.h"
#include "text/escape.h"
#include "text/navigation_gui.h"
#include "text/templates.h"
// After everything that brings in the main window's parts.
#include "core/part_check.h"

using core::g;
using namespace modpanel;

namespace {

struct Detail {
    ScreenPanel* panel = nullptr;
    wxBoxSizer* row = nullptr;
};

// Hides the panel, makes the detail screen's panel and its caption; every
// opening forgets the record of the screen before, so no action reaches it.
Detail open_detail(Mywin& w, const std::string& caption) {
    ModPanelState& st = state(w);
    st.modinfo.reset();
    st.ban.reset();
    if (st.cpanel) {
        st.cpanel->Destroy();
        st.cpanel = nullptr;
    }
    if (w.modpanel) w.modpanel->Hide();
    Detail d;
    d.panel = make_panel(w, kHelp);
    st.cpanel = d.panel;
    auto* v = new wxBoxSizer(wxVERTICAL);
    d.row = new wxBoxSizer(wxHORIZONTAL);
    d.row->Add(new wxStaticText(d.panel, wxID_ANY, caption), 0, wxALL | wxEXPAND | wxALIGN_LEFT, 5);
    v->Add(d.row, 1, wxEXPAND, 0);
    d.panel->SetSizer(v);
    ScreenPanel* p = d.panel;
    auto weak = std::weak_ptr<ModPanelState>(w.mod_state);
    p->Bind(wxEVT_DESTROY, [weak, p](wxWindowDestroyEvent& e) {
        if (auto s = weak.lock(); s && e.GetEventObject() == p && s->cpanel == p) {
            s->cpanel = nullptr;
            s->text = nullptr;
            s->modlist = nullptr;
        }
        e.Skip();
    });
    return d;
}

wxTextCtrl* add_text(Mywin& w, Detail& d, const std::string& name, const std::vector<std::string>& lines) {
    auto* field = new wxTextCtrl(d.panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(700, 700),
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(field, name);
    d.row->Add(field, 1, wxALL | wxEXPAND | wxALIGN_LEFT, 5);
    text::ReadOnlyView& view = text::ReadOnlyView::bind(field);
    view.show_html(join_html(lines), g.mode);
    field->SetInsertionPoint(0);
    state(w).text = field;
    return field;
}

void add_button(Detail& d, const std::string& label, std::function<void()> fn) {
    auto* b = new wxButton(d.panel, wxID_ANY, label);
    b->Bind(wxEVT_BUTTON, [fn = std::move(fn)](wxCommandEvent&) { fn(); });
    d.row->Add(b, 1, wxALL | wxEXPAND | wxALIGN_LEFT, 5);
}

void add_actions(Mywin& w, Detail& d, const std::vector<std::string>& labels) {
    auto* list = new platform::AccessibleList(d.panel, "Actions.", wxID_ANY, wxDefaultPosition, wxSize(200, 300));
    list->SetAccessibleName("Actions.");
    for (const auto& l : labels) list->Append(l);
    focus_row(list, 0);
    list->Bind(platform::EVT_ROW_ACTIVATED, [&w, list](platform::RowEvent& e) {
        if (e.GetIndex() >= 0) w.takemodaction(list->GetItemText(e.GetIndex()));
    });
    d.row->Add(list, 1, wxALL | wxEXPAND | wxALIGN_LEFT, 5);
    state(w).modlist = list;
}

void show_detail(Mywin& w, Detail& d, wxTextCtrl* field) {
    w.showpanel(d.panel);
    field->SetFocus();
}

template <class W>
std::vector<std::string> notes_of(W& w, const core::ThingPtr& a, const std::string& sub) {
    if constexpr (requires { w.get_notes(a, sub); }) {
        return w.get_notes(a, sub);
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        return {};
    }
}
template <class W>
std::vector<std::string> notes_of_name(W& w, const std::string& name, const std::string& sub) {
    if constexpr (requires { w.get_notes(name, sub); }) {
        return w.get_notes(name, sub);
    } else {
        core::part_missing<QUELMO_BUILT_MODTOOLS, W>();
        return {};
    }
}

// The author group, each step guarded on its own: it ends at the first
// step that fails.
std::vector<std::string> author_lines(Mywin& w, const core::ThingPtr& item, const std::string& author,
                                      const std::string& sub) {
    AuthorFacts a;
    a.name = text::format_author(*item);
    try {
        if (author.empty()) throw std::runtime_error("the author is gone");
        a.notes = notes_of(w, item, sub);
    } catch (...) {
        a.notes_ok = false;
        return author_group(a);
    }
    try {
        auto r = session()->redditor(author).fetch();
        a.karma = r->total_karma ? r->total_karma : r->link_karma + r->comment_karma;
        a.verified = r->has_verified_email;
        a.created = text::nice_date(r->created_utc);
    } catch (...) {
    }
    return author_group(a);
}

template <class W>
void call_removedialog(W& w, const core::ThingPtr& e) {
    if constexpr (requires { w.removedialog(e); }) w.removedialog(e);
    else core::part_missing<QUELMO_BUILT_MODTOOLS, W>(), core::show_dialog("The removal dialog is not available in this version.", "Not available.", core::INFO_BOX);
}
template <class W>
void call_banauthor(W& w, const std::string& name, const std::string& sub) {
    if constexpr (requires { w.banauthor(name, sub); }) w.banauthor(name, sub);
    else core::part_missing<QUELMO_BUILT_MODTOOLS, W>(), core::show_dialog("The ban dialog is not available in this version.", "Not available.", core::INFO_BOX);
}
template <class W>
void call_modnote(W& w, const std::vector<core::ThingPtr>& e) {
    if constexpr (requires { w.modnote(e); }) w.modnote(e);
    else core::part_missing<QUELMO_BUILT_MODTOOLS, W>(), core::show_dialog("Moderator notes are not available in this version.", "Not available.", core::INFO_BOX);
}
template <class W>
bool open_post(W& w, const core::ThingPtr& post) {
    if constexpr (requires { w.post = core::ThingPtr(); w.view_thread(11); }) {
        w.post = post;
        w.actual = 11;
        w.view_thread(11);
        return true;
    } else {
        core::part_missing<QUELMO_BUILT_POST, W>();
        return false;
    }
}

std::string fullname_of(const core::ThingPtr& t) {
    if (auto s = reddit::as<reddit::Submission>(t)) return s->name;
    if (auto c = reddit::as<reddit::Comment>(t)) return c->name;
    return {};
}

}  // namespace

// ------------------------------------------------------------ conversation

void Mywin::read_conversation2(long row) {
    Detail d = open_detail(*this, "Conversation.");
    ModPanelState& st = state(*this);
    st.ind = row;
    std::vector<std::string> lines;
    try {
        core::ThingPtr c = element(row);
        if (!c) throw std::out_of_range("no conversation at that row");
        lines = conversation_lines(read_conversation(session(), record_text(*c, "id")));
    } catch (...) {
        lines = {"An error occurred while fetching the conversation."};
    }
    wxTextCtrl* field = add_text(*this, d, "Conversation.", lines);
    add_button(d, "Reply.", [this] { replymod(); });
    add_button(d, "Archive.", [this] { archivemod(); });
    add_button(d, "Close.", [this] { endmod2(); });
    show_detail(*this, d, field);
}

void Mywin::replymod() {
    const std::string body = core::ask("Please enter your reply.", {}, {}, true);
    if (body.empty()) return;
    try {
        core::ThingPtr c = element(state(*this).ind);
        if (!c) throw std::out_of_range("no conversation at that row");
        reply_conversation(session(), record_text(*c, "id"), body);
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while sending your reply.");
        return;
    }
    core::show_dialog("Reply sent!", "Nice one.", core::INFO_BOX);
    endmod2();
}

void Mywin::archivemod() {
    try {
        core::ThingPtr c = element(state(*this).ind);
        if (!c) throw std::out_of_range("no conversation at that row");
        archive_conversation(session(), record_text(*c, "id"));
    } catch (...) {
        core::send_error2(std::current_exception(), "An error occurred while archiving the conversation.");
        return;
    }
    core::show_dialog("Conversation archived.", "Okay!", core::INFO_BOX);
    endmod2();
}

void Mywin::endmod2() {
    ModPanelState& st = state(*this);
    if (st.cpanel) {
        ScreenPanel* p = st.cpanel;
        st.cpanel = nullptr;
        st.text = nullptr;
        st.modlist = nullptr;
        // Called from one of the panel's own buttons: the panel goes after
        // the event.
        p->Hide();
        p->Destroy();
    }
    if (modpanel) {
        showpanel(modpanel);
        if (messagelist) messagelist->SetFocus();
    }
}

// ------------------------------------------------------------ report screen

void Mywin::handle_report(long row) {
    Detail d = open_detail(*this, "Report.");
    ModPanelState& st = state(*this);
    std::vector<std::string> lines;
    try {
        core::ThingPtr item = element(row);
        if (!item) throw std::out_of_range("no item at that row");
        SessionPtr s = session();
        if (auto p = reddit::as<reddit::Submission>(item)) {
            lines = submission_facts(*p, author_lines(*this, item, p->author, p->subreddit));
            st.modinfo = ModInfo{item, item, p->subreddit};
        } else if (auto c = reddit::as<reddit::Comment>(item)) {
            auto author = author_lines(*this, item, c->author, c->subreddit);
            std::string parent;
            const std::string link = c->link_id.rfind("t3_", 0) == 0 ? c->link_id.substr(3) : c->link_id;
            auto post = s->submission(link).fetch();
            if (c->parent_id.rfind("t1_", 0) == 0) {
                auto pc = s->comment(c->parent_id.substr(3)).fetch();
                parent = parent_line(text::format_author(*pc), true, pc->body);
            } else {
                parent = parent_line(text::format_author(*post), false, post->title);
            }
            lines = comment_facts(*c, author, parent);
            st.modinfo = ModInfo{item, post, c->subreddit};
        } else {
            const std::string target = item->json_string("target_author").value_or("");
            std::vector<std::string> notes;
            if (!target.empty()) notes = notes_of_name(*this, target, item->json_string("subreddit").value_or(st.sub));
            lines = log_facts(*item, text::nice_date(item->json_number("created_utc").value_or(0)), notes);
        }
    } catch (...) {
        lines = {"An error occurred while fetching the report."};
        st.modinfo.reset();
    }
    wxTextCtrl* field = add_text(*this, d, "The report.", lines);
    add_actions(*this, d, report_actions());
    add_button(d, "Close.", [this] { endmod2(); });
    show_detail(*this, d, field);
}

// ------------------------------------------------------------ ban screen

void Mywin::bandialog(core::ThingPtr b) {
    Detail d = open_detail(*this, "Ban information.");
    ModPanelState& st = state(*this);
    st.ban = b;
    std::vector<std::string> lines;
    core::ThingPtr attached;
    try {
        if (!b) throw std::out_of_range("no ban record");
        auto* r = dynamic_cast<const reddit::Redditor*>(b.get());
        const double date = r ? r->date : b->json_number("date").value_or(0);
        lines = ban_lines(user_name(*b), text::nice_date(date), days_left(*b));
        const std::string note = r ? r->note : b->json_string("note").value_or("");
        const std::size_t before = lines.size();
        try {
            // Only a link to a Reddit post is looked up, by its id through
            // the API; the note's address itself is never fetched.
            auto id = post_id_of_link(note);
            if (!id) throw std::invalid_argument("the note names no post");
            lines.push_back("Submission attached:");
            auto post = session()->submission(*id).fetch();
            lines.push_back("Title: " + text::html_escape(post->title));
            if (post->selftext_html.empty()) throw std::invalid_argument("the post has no body");
            lines.push_back("body: " + post->selftext_html);
            attached = post;
        } catch (...) {
            attached.reset();
            (void)before;
            lines.push_back("Note: " + text::html_escape(note));
        }
    } catch (...) {
        lines = {"An error occurred while fetching the ban information."};
        attached.reset();
    }
    wxTextCtrl* field = add_text(*this, d, "The report.", lines);
    st.modinfo = ModInfo{b, attached, st.sub};
    add_actions(*this, d, ban_actions(attached != nullptr));
    add_button(d, "Close.", [this] { endmod2(); });
    show_detail(*this, d, field);
}

// ------------------------------------------------------------ actions

void Mywin::takemodaction(const std::string& label) {
    ModPanelState& st = state(*this);
    if (label == "Unban") {
        try {
            if (!st.ban) throw std::out_of_range("no ban is open");
            remove_relation(session(), st.sub, user_name(*st.ban), "banned");
            core::speak("Ban lifted successfully.");
            reload_mod_view();
        } catch (...) {
            core::send_error2(std::current_exception(), "An error cropped up while unbanning.");
        }
        return;
    }
    // Every other action needs the record this screen set; a screen whose
    // facts failed, or a log entry, has none.
    if (!st.modinfo || !st.modinfo->item) {
        core::show_dialog("There is no item here to act on.", "Oops.", core::INFO_BOX);
        return;
    }
    const ModInfo info = *st.modinfo;
    const std::string fullname = fullname_of(info.item);
    auto act = [&](const char* action, const char* said, const char* failed) {
        try {
            if (fullname.empty()) throw std::invalid_argument("the item has no name");
            mod_action(session(), action, fullname);
        } catch (...) {
            core::send_error2(std::current_exception(), failed);
            return false;
        }
        core::speak(said);
        return true;
    };
    if (label == "Approve") {
        act("approve", "Approved successfully.", "An error cropped up while approving.");
    } else if (label == "Remove") {
        call_removedialog(*this, info.item);
    } else if (label == "Open submission") {
        if (!info.submission) return;
        ScreenPanel* p = st.cpanel;
        st.cpanel = nullptr;
        st.text = nullptr;
        st.modlist = nullptr;
        if (p) p->Hide();
        if (!open_post(*this, info.submission)) {
            st.cpanel = p;
            if (p) showpanel(p);
            core::show_dialog("The post screen is not available in this version.", "Not available.", core::INFO_BOX);
            return;
        }
        if (p) p->Destroy();
    } else if (label == "ignore reports") {
        act("ignore_reports", "Ignoring reports.", "An error cropped up while ignoring the reports.");
    } else if (label == "unignore reports") {
        act("unignore_reports", "No longer ignoring reports.", "An error cropped up while unignoring the reports.");
    } else if (label == "lock") {
        if (act("lock", "Locked successfully.", "An error cropped up while locking.") && st.modlist) {
            st.modlist->SetItemText(5, "unlock");
            Refresh();
        }
    } else if (label == "unlock") {
        if (act("unlock", "No longer locked.", "An error cropped up while unlocking.") && st.modlist) {
            st.modlist->SetItemText(5, "lock");
            Refresh();
        }
    } else if (label == "Ban author") {
        std::string author;
        if (auto p = reddit::as<reddit::Submission>(info.item)) author = p->author;
        else if (auto c = reddit::as<reddit::Comment>(info.item)) author = c->author;
        if (author.empty()) return;
        call_banauthor(*this, author, info.subreddit);
    } else if (label == "add user note") {
        call_modnote(*this, {info.item, info.submission, nullptr});
    }
}
