// The message screen: one inbox item as a read-only text with its context,
// the option list "Message options.", the vote keys and the way back to the
// inbox; and the actions behind the option rows.
//
// Everything the screen needs from the service (marking the item read, the
// post or comment it answers, its conversation) is fetched before any window
// changes, so a failure leaves the user on the screen they were on.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <stdexcept>

#include "compose/editors.h"
#include "core/errors_report.h"
#include "core/prompts.h"
#include "core/scheduler.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "home/home_logic.h"
#include "inbox/inbox_screen.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "reddit/session.h"
#include "text/dates.h"
#include "text/navigation_gui.h"
#include "text/templates.h"

using core::g;

namespace inbox {
namespace {

constexpr const char* kHelp =
    "This is a message from someone. Hopefully a friend! you can read the message using your arrow keys. You can "
    "also jump forward and back using web navigation keys: h and shift h to go through the headings, k and shift k "
    "to go through the links, l and shift l to go through the list, q and shift q to go through block quotes, and "
    "the number row to go through heading levels. If you press tab you will find a list containing the message "
    "actions. Use your arrow keys then press enter on an action. press escape to close.";

double created_of(const reddit::Thing& t) {
    if (auto* m = dynamic_cast<const reddit::Message*>(&t)) return m->created_utc;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&t)) return c->created_utc;
    if (auto* p = dynamic_cast<const reddit::Submission*>(&t)) return p->created_utc;
    return t.json_number("created_utc").value_or(0);
}

std::string body_html_of(const reddit::Thing& t) {
    if (auto* m = dynamic_cast<const reddit::Message*>(&t)) return m->body_html;
    if (auto* c = dynamic_cast<const reddit::Comment*>(&t)) return c->body_html;
    return t.json_string("body_html").value_or("");
}

std::optional<std::string> selftext_of(const reddit::Submission& p) {
    if (p.selftext_html.empty()) return std::nullopt;
    return p.selftext_html;
}

std::shared_ptr<const reddit::Submission> submission_of(const reddit::Thing& item) {
    const std::string id = submission_id_of(item);
    if (id.empty()) throw reddit::NotFound(404, "Not Found", "the comment names no post");
    return session()->submission(id).fetch();
}

ThingPtr parent_of(const reddit::Thing& item) {
    const std::string parent = parent_id(item);
    auto found = parent.empty() ? std::vector<ThingPtr>{} : session()->info({parent});
    if (found.empty() || !found.front()) throw reddit::NotFound(404, "Not Found", "the item answered is gone");
    return found.front();
}

// The context below the message: what it answers.
Context context_of(const reddit::Thing& item) {
    Context c;
    const std::string type = type_of(item);
    if (type == "post_reply") {
        auto post = submission_of(item);
        c.kind = Context::PostReply;
        c.title = post->title;
        c.html = selftext_of(*post);
    } else if (type == "comment_reply") {
        c.kind = Context::CommentReply;
        c.html = body_html_of(*parent_of(item));
    } else if (type == "username_mention") {
        ThingPtr answered = parent_of(item);
        c.kind = Context::Mention;
        c.author = text::format_author(*answered);
        c.created = text::nice_date(created_of(*answered));
        if (auto post = reddit::as<reddit::Submission>(answered)) {
            c.html = selftext_of(*post);
        } else {
            c.on_comment = true;
            c.html = body_html_of(*answered);
        }
    } else if (answers_earlier(item)) {
        const std::string parent = parent_id(item);
        if (!parent.empty()) {
            c.kind = Context::Answered;
            c.html = body_html_of(*message_by_id(id_of(parent)));
        }
    }
    return c;
}

// The conversation's first message, for an item that answers an earlier one.
ThingPtr first_of(const reddit::Thing& item) { return message_by_id(id_of(first_message_name(item))); }

template <class W>
void set_text_view(W& w, wxTextCtrl* field) {
    if constexpr (requires { w.t1 = field; }) w.t1 = field;
}

template <class W>
void set_actual(W& w) {
    if constexpr (requires { w.actual = 2; }) w.actual = 2;
}

void remove_row(platform::AccessibleList* list, const std::string& text) {
    if (!list) return;
    for (long i = 0; i < list->GetItemCount(); ++i) {
        if (list->GetItemText(i) == text) {
            list->DeleteItem(i);
            if (list->GetItemCount() > 0) {
                const long next = std::min(i, static_cast<long>(list->GetItemCount()) - 1);
                list->Focus(next);
                list->Select(next);
            }
            return;
        }
    }
}

}  // namespace
}  // namespace inbox

void Mywin::show_message(core::ThingPtr item, wxWindow* list) {
    using namespace inbox;
    if (!item) return;
    InboxState& st = state(*this);
    const bool from_tree = st.from_tree;
    st.from_tree = false;

    // What the screen shows, fetched while the screen before it still stands.
    std::string html;
    std::vector<std::string> options;
    try {
        session()->mark_read({fullname(*item)});
        const Context context = context_of(*item);
        html = message_html(text::format_author(*item), text::format_author(*item, false, true),
                            text::nice_date(created_of(*item)), body_html_of(*item), context);
        bool newest = false;
        if (answers_earlier(*item)) {
            const ThingPtr first = first_of(*item);
            const auto& replies = replies_of(*first);
            newest = !replies.empty() && replies.back() && fullname(*replies.back()) == fullname(*item);
        }
        options = option_rows(*item, newest);
    } catch (...) {
        core::send_error2(std::current_exception(), "I could not open that message.");
        return;
    }

    message = item;
    // Read now: it leaves the list of unread items.
    if (from_tree && messagetree && list == messagetree && st.tree_name == "unread") {
        const wxDataViewItem row = messagetree->GetFocusedItem();
        if (row.IsOk()) messagetree->Delete(row);
    }
    if (messagepanel) {
        // Stepping through a conversation: this screen replaces the last one.
        retire_screen(*this, messagepanel);
        messagepanel = nullptr;
    } else if (panel) {
        panel->Hide();
    }
    jumpto = list;

    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    p->SetBackgroundColour(*wxWHITE);
    p->help = kHelp;
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;
    row->Add(new wxStaticText(p, wxID_ANY, "Message."), 0, flags, 5);
    mt1 = new wxTextCtrl(p, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(700, 700),
                         wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(mt1, "Message.");
    row->Add(mt1, 1, flags, 5);
    text::ReadOnlyView& view = text::ReadOnlyView::bind(mt1);
    view.show_html(html);
    set_text_view(*this, mt1);
    mt1->SetInsertionPoint(0);

    messageoptions = new platform::AccessibleList(p, "Message options.", wxID_ANY, wxDefaultPosition, wxSize(250, 300));
    messageoptions->SetAccessibleName("Message options.");
    for (const auto& o : options) messageoptions->Append(o);
    if (messageoptions->GetItemCount() > 0) {
        messageoptions->Focus(0);
        messageoptions->Select(0);
    }
    messageoptions->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) {
        if (messageoptions && e.GetIndex() >= 0) messageopt(messageoptions->GetItemText(e.GetIndex()));
    });
    row->Add(messageoptions, 1, flags, 5);
    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { backmessages(e); });
    row->Add(close, 1, flags, 5);
    v->Add(row, 1, wxEXPAND, 0);
    p->SetSizer(v);

    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { backmessages(); });
    keys->add(platform::kModCtrl, 'H', [this] { makemin(); });
    keys->add(platform::kModCtrl, 'R', [this] { reply_message(); });
    keys->add(platform::kModCtrl, WXK_UP, [this] { wxCommandEvent e; upfrominbox(e); });
    keys->add(platform::kModCtrl, WXK_DOWN, [this] { wxCommandEvent e; downfrominbox(e); });
    keys->add(platform::kModCtrl, WXK_BACK, [this] { wxCommandEvent e; clearfrominbox(e); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    p->accel_tbl = keys;

    p->Bind(wxEVT_DESTROY, [this, p](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == p && messagepanel == p) {
            messagepanel = nullptr;
            mt1 = nullptr;
            messageoptions = nullptr;
        }
        e.Skip();
    });
    messagepanel = p;
    mt1->SetFocus();
    showpanel(p);
    mt1->SetFocus();
    set_actual(*this);
}

namespace inbox {
namespace {

void vote(Mywin& w, VoteKey key) {
    if (!w.message || !votes_apply(*w.message)) return;
    const VoteOutcome& outcome = vote_outcome(key);
    if (likes_of(*w.message) == outcome.value) {
        core::show_dialog(outcome.refusal, "Uh oh!", core::INFO_BOX);
        return;
    }
    try {
        auto comment = reddit::as<reddit::Comment>(w.message);
        if (!comment) throw std::runtime_error("only comments take votes");
        auto s = session();
        const std::string name = comment->name;
        const reddit::Vote value = outcome.value;
        core::add_thread([s, name, value] { s->vote(name, value); });
        auto changed = std::make_shared<reddit::Comment>(*comment);
        changed->likes = value;
        w.message = changed;
        core::play("packs/" + g.pack + outcome.sound);
    } catch (...) {
        core::send_error2(std::current_exception(), outcome.failure);
    }
}

}  // namespace
}  // namespace inbox

void Mywin::upfrominbox(wxCommandEvent&) { inbox::vote(*this, inbox::VoteKey::Up); }
void Mywin::downfrominbox(wxCommandEvent&) { inbox::vote(*this, inbox::VoteKey::Down); }
void Mywin::clearfrominbox(wxCommandEvent&) { inbox::vote(*this, inbox::VoteKey::Clear); }

void Mywin::backmessages(wxCommandEvent&) { backmessages(); }

void Mywin::backmessages() {
    if (messagepanel) retire_screen(*this, messagepanel);
    messagepanel = nullptr;
    mt1 = nullptr;
    messageoptions = nullptr;
    if (!panel) {
        gohome();
        return;
    }
    showpanel(panel);
    if (jumpto) jumpto->SetFocus();
}

void Mywin::messageopt(const std::string& row_text) {
    using namespace inbox;
    if (!message) return;
    const ThingPtr item = message;
    if (row_text == "Reply.") {
        reply_message();
    } else if (row_text == "View sender.") {
        viewsender();
    } else if (row_text == "Block sender.") {
        try {
            session()->post_raw("/api/block", {{"id", fullname(*item)}});
        } catch (...) {
            core::send_error2(std::current_exception(), "Something went wrong. Isn't that helpful?");
            return;
        }
        remove_row(messageoptions, "Block sender.");
    } else if (row_text == "Mark as unread.") {
        try {
            session()->post_raw("/api/unread_message", {{"id", fullname(*item)}});
        } catch (...) {
            core::send_error2(std::current_exception(), "Something went wrong. Isn't that helpful?");
            return;
        }
        core::show_dialog("This will appear as unread until you next open it.", "We're in business!",
                          core::INFO_BOX);
    } else if (row_text == "View Submission.") {
        viewfromsub();
    } else if (row_text == "Accept invite.") {
        try {
            auto m = reddit::as<reddit::Message>(item);
            const std::string sub = m ? m->subreddit : std::string();
            if (sub.empty()) throw reddit::NotFound(404, "Not Found", "the invitation names no subreddit");
            session()->post("/r/" + reddit::Session::enc(sub) + "/api/accept_moderator_invite");
        } catch (...) {
            core::send_error2(std::current_exception(), "Something went wrong. Isn't that helpful?");
            return;
        }
        core::show_dialog("You have accepted the invite!", "We're in business!", core::INFO_BOX);
        remove_row(messageoptions, "Accept invite.");
        Refresh();
    } else if (row_text == "Next in thread." || row_text == "Previous in thread.") {
        const bool next = row_text == "Next in thread.";
        ThingPtr other;
        try {
            ThingPtr first = answers_earlier(*item) ? first_of(*item) : nullptr;
            other = next ? next_in_thread(*item, first) : previous_in_thread(*item, first);
        } catch (...) {
            core::send_error2(std::current_exception(), "I could not find that message.");
            return;
        }
        if (!other) {
            core::show_dialog("That message is no longer in this conversation.", "Uh oh!", core::INFO_BOX);
            return;
        }
        show_message(other, jumpto.get());
    }
}

void Mywin::reply_message() {
    using namespace inbox;
    if (!message || !mt1) return;
    const ThingPtr item = message;
    const std::string text = core::ask("Please enter your reply.", {}, {}, true, mt1->GetValue().ToStdString());
    // Cancel gives the empty text: nothing is sent.
    if (text.empty()) return;
    try {
        // The answer holds a comment for a comment and a message for a
        // message: any error list in it is the failure, not its kind.
        session()->post("/api/comment", {{"thing_id", fullname(*item)}, {"text", text}});
    } catch (...) {
        core::send_error2(std::current_exception(), "I could not reply.");
        return;
    }
    core::show_dialog("Reply sent!", "Great!", core::INFO_BOX);
}

namespace inbox {
namespace {

template <class W>
bool open_profile(W& w, const std::string& name) {
    if constexpr (requires { w.view_user(name, 3); }) {
        w.view_user(name, 3);
        return true;
    } else {
        return false;
    }
}

template <class W>
bool open_post(W& w, const std::shared_ptr<const reddit::Submission>& post) {
    if constexpr (requires { w.post = post; w.view_thread(2); }) {
        w.post = post;
        w.view_thread(2);
        return true;
    } else {
        return false;
    }
}

void not_available() {
    core::show_dialog(home::kNotAvailable, home::kNotAvailableTitle, core::INFO_BOX);
}

}  // namespace
}  // namespace inbox

void Mywin::viewsender() {
    using namespace inbox;
    if (!message || !messagepanel) return;
    std::string name;
    if (auto m = reddit::as<reddit::Message>(message)) name = m->author;
    else if (auto c = reddit::as<reddit::Comment>(message)) name = c->author;
    messagepanel->Hide();
    if (!open_profile(*this, name)) {
        showpanel(messagepanel);
        not_available();
    }
}

void Mywin::viewfromsub() {
    using namespace inbox;
    if (!message || !messagepanel) return;
    std::shared_ptr<const reddit::Submission> post;
    try {
        post = submission_of(*message);
    } catch (...) {
        core::send_error2(std::current_exception(), "I could not open the post.");
        return;
    }
    messagepanel->Hide();
    bool opened = false;
    bool failed = false;
    try {
        opened = open_post(*this, post);
    } catch (...) {
        failed = true;
        core::send_error2(std::current_exception(), "I could not open the post.");
    }
    if (opened) return;
    if (messagepanel) {
        showpanel(messagepanel);
        if (mt1) mt1->SetFocus();
    }
    if (!failed) not_available();
}
