// The post screen: the information list, the body, the buttons that apply
// and the comment tree, built for the post in Mywin::post.
#include <wx/button.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <thread>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_name.h"
#include "post/comment_tree.h"
#include "post/post_logic.h"
#include "reddit/session.h"
#include "text/navigation_gui.h"
#include "text/post_text.h"
#include "text/tree_names_gui.h"

namespace post {

PostPanel::PostPanel(wxWindow* parent)
    : ScreenPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxWANTS_CHARS | wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      timer(this) {
    SetBackgroundColour(*wxWHITE);
}

namespace {

// The post screen's row is wider than a screen (the body alone is 700
// pixels): the panel scrolls both ways, is never made larger than the
// display, and a control that takes the focus is scrolled into view.
class ScrollingPostPanel final : public PostPanel, public wxScrollHelper {
public:
    explicit ScrollingPostPanel(wxWindow* parent) : PostPanel(parent), wxScrollHelper(this) {
        SetScrollRate(10, 10);
    }

    WX_FORWARD_TO_SCROLL_HELPER()

protected:
    wxSize DoGetBestSize() const override {
        wxSize best = PostPanel::DoGetBestSize();
        const wxWindow* top = wxGetTopLevelParent(const_cast<ScrollingPostPanel*>(this));
        const int at = wxDisplay::GetFromWindow(top ? top : this);
        const wxRect area = wxDisplay(at == wxNOT_FOUND ? 0u : static_cast<unsigned>(at)).GetClientArea();
        // What the frame's border and title take, once it has them.
        wxSize frame_extra;
        if (top) frame_extra = top->GetSize() - top->GetClientSize();
        best.x = std::min(best.x, std::max(100, area.width - frame_extra.x));
        best.y = std::min(best.y, std::max(100, area.height - frame_extra.y));
        return best;
    }
};

}  // namespace

std::shared_ptr<reddit::Session> session() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&core::g.reddit);
    return s ? *s : nullptr;
}

namespace {

// Handlers of other parts of the post screen, called when this build has
// them; until then the control says so.
void not_available() { core::speak(kNotAvailable); }

#define QUELMO_POST_OPTIONAL(fn)                                                    \
    template <class W>                                                              \
    void call_##fn(W& w) {                                                          \
        if constexpr (requires { w.fn(); }) {                                       \
            w.fn();                                                                 \
        } else if constexpr (requires(wxCommandEvent & e) { w.fn(e); }) {           \
            wxCommandEvent e;                                                       \
            w.fn(e);                                                                \
        } else {                                                                    \
            not_available();                                                        \
        }                                                                           \
    }
QUELMO_POST_OPTIONAL(playsonavel)
QUELMO_POST_OPTIONAL(playweb)
QUELMO_POST_OPTIONAL(unsave)
QUELMO_POST_OPTIONAL(togglethread)
QUELMO_POST_OPTIONAL(refresh_post)
QUELMO_POST_OPTIONAL(modactioncontext)
QUELMO_POST_OPTIONAL(run_ocr)
#undef QUELMO_POST_OPTIONAL

// Row handlers of other parts: the event when they take one.
#define QUELMO_POST_ROW_HANDLER(fn)                                                 \
    template <class W>                                                              \
    void row_##fn(W& w, platform::RowEvent& e) {                                    \
        if constexpr (requires { w.fn(e); }) {                                      \
            w.fn(e);                                                                \
        } else if constexpr (requires { w.fn(); }) {                                \
            w.fn();                                                                 \
        } else {                                                                    \
            not_available();                                                        \
        }                                                                           \
    }
QUELMO_POST_ROW_HANDLER(run_red)
QUELMO_POST_ROW_HANDLER(show_text)
QUELMO_POST_ROW_HANDLER(commentcontext)
#undef QUELMO_POST_ROW_HANDLER

wxButton* add_button(wxWindow* panel, wxBoxSizer* row, const std::string& label, std::function<void()> fn) {
    auto* b = new wxButton(panel, wxID_ANY, wxString::FromUTF8(label));
    b->Bind(wxEVT_BUTTON, [fn](wxCommandEvent&) { fn(); });
    row->Add(b, 1, wxALL | wxEXPAND, 5);
    return b;
}

// The moderator button, once the worker has read the subreddit: put in
// before "Close." so the Tab order stays as the screen describes it.
void add_moderator_button(Mywin& w, const std::shared_ptr<PostScreen>& st) {
    if (!st->alive() || !st->row || !w.closebutton) return;
    wxWindow* panel = st->panel.get();
    auto* b = new wxButton(panel, wxID_ANY, kModeratorActions);
    b->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { call_modactioncontext(w); });
    // The "Close." button is the last or the one before the close-all button.
    std::size_t at = st->row->GetItemCount();
    for (std::size_t i = 0; i < st->row->GetItemCount(); ++i) {
        wxWindow* c = st->row->GetItem(i)->GetWindow();
        if (c && c->GetLabel() == kClose) {
            at = i;
            b->MoveBeforeInTabOrder(c);
            break;
        }
    }
    st->row->Insert(at, b, 1, wxALL | wxEXPAND, 5);
    panel->Layout();
}

}  // namespace
}  // namespace post

using namespace post;

void Mywin::view_thread(int came_from) {
    actual = came_from;
    // The timer of a screen that went with its panel is no longer ours.
    post_timer = nullptr;
    auto s = post::session();

    // A comment opens the post it belongs to.
    core::ThingPtr item = post;
    std::shared_ptr<const reddit::Submission> sub;
    try {
        if (auto c = reddit::as<reddit::Comment>(item)) {
            if (!s) throw std::runtime_error("not signed in");
            sub = s->submission(post_id_of(*c)).fetch();
        } else {
            sub = reddit::as<reddit::Submission>(item);
        }
        if (!sub) throw std::runtime_error("the item is not a post");
    } catch (...) {
        core::send_error2(std::current_exception(), kPostFailed);
        // The opener has already left its screen: go back to it.
        post::return_to_came_from(*this, actual, nullptr);
        return;
    }
    post = sub;

    std::string sort = core::unique(std::optional<std::string>(sub->subreddit), "cs", core::g.comment_sort);
    record_viewed(core::g.viewed, sub->id, sub->title);
    cpost = sub;
    posthistory.push_back(sub);

    auto* panel = new ScrollingPostPanel(this);
    panel->help = kPostHelp;
    postpanel = panel;
    auto st = std::make_shared<PostScreen>();
    st->panel = panel;
    post_screen = st;

    // A crosspost may be swapped for its original; the history keeps the crosspost.
    std::shared_ptr<const reddit::Submission> shown = sub;
    if (!sub->crosspost_parent.empty() && core::ask_yes_no(kCrosspostQuestion, kQuestionTitle)) {
        try {
            auto id = crosspost_parent_id(*sub);
            if (!s || !id) throw std::runtime_error("the original post is not known");
            shown = s->submission(*id).fetch();
            sort = "confidence";
            post = shown;
        } catch (...) {
            core::send_error2(std::current_exception(), kParentFailed);
        }
    }
    st->shown = shown;
    st->comment_sort = sort;

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    st->row = row;

    row->Add(new wxStaticText(panel, wxID_ANY, kPostInformation), 0, wxALL | wxEXPAND, 5);
    postinfo = new platform::AccessibleList(panel, kPostInformation);
    for (const std::string& r : info_rows(*shown)) postinfo->Append(r);
    if (postinfo->GetItemCount() > 0) {
        postinfo->Focus(0);
        postinfo->Select(0);
    }
    postinfo->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { row_run_red(*this, e); });
    row->Add(postinfo, 1, wxALL | wxEXPAND, 5);

    auto* body = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(700, 700),
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(body, shown->title);
    text::ViewActions actions;
    actions.post_body = true;
    actions.open_link = [this](const std::string& link) { openlink(link); };
    // Like the screen's buttons, the menu's items reach their handlers when
    // the program has them and until then say that they are not there.
    actions.refresh = [this] { call_refresh_post(*this); };
    actions.post_markdown = [shown]() -> std::optional<std::string> { return shown->selftext; };
    actions.image_post = [shown] { return shown->post_hint && *shown->post_hint == "image"; };
    actions.run_ocr = [this] { call_run_ocr(*this); };
    text::ReadOnlyView& view = text::ReadOnlyView::bind(body, actions);
    try {
        text::post_text_options options;
        options.mode = core::g.mode;
        options.award_name = [](const std::string& id) { return core::award_name(core::g.table, id); };
        view.show(text::post_text(*shown, options).parser, core::g.mode);
    } catch (...) {
        // A body whose parts cannot be read (a gallery without its items)
        // still shows its own text.
        view.show_plain(shown->selftext);
    }
    t1 = tt1 = body;
    row->Add(body, 1, wxALL | wxEXPAND, 5);

    if (has_media(*shown, audio_host())) {
        if (!core::check_sonavel_installation().empty())
            add_button(panel, row, kPlaySonavel, [this] { call_playsonavel(*this); });
        else
            add_button(panel, row, kPlayWeb, [this] { call_playweb(*this); });
    }
    savebutton = nullptr;
    for (const auto& saved : core::g.saved) {
        const reddit::Thing* t = saved.get();
        std::string id;
        if (auto p = dynamic_cast<const reddit::Submission*>(t)) id = p->id;
        else if (auto c = dynamic_cast<const reddit::Comment*>(t)) id = c->id;
        if (!id.empty() && id == shown->id) {
            savebutton = add_button(panel, row, kUnsave, [this] { call_unsave(*this); });
            break;
        }
    }
    threadbutton = nullptr;
    if (auto live = live_thread_id(shown->url, web_host())) {
        bool followed;
        {
            std::lock_guard<std::mutex> l(core::livethreads_lock);
            followed = std::find(core::g.livethreads.begin(), core::g.livethreads.end(), *live) !=
                       core::g.livethreads.end();
        }
        threadbutton = add_button(panel, row, followed ? kRemoveThread : kAddThread, [this] { call_togglethread(*this); });
    }

    row->Add(new wxStaticText(panel, wxID_ANY, kComments), 0, wxALL | wxEXPAND, 5);
    comments = new CommentTree(panel, kComments, wxID_ANY, wxDefaultPosition, wxSize(420, 700));
    text::TreeA11y a11y(comments);
    comments->Bind(platform::EVT_ROW_KEY_DOWN, [this](platform::RowEvent& e) { handle_comments(e); });
    comments->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) { block_comments(e); });
    comments->Bind(platform::EVT_ROW_FOCUSED, [this](platform::RowEvent& e) { playcomment(e); });
    comments->Bind(platform::EVT_ROW_EXPANDING, [this](platform::RowEvent& e) { expanded(e); });
    comments->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { row_show_text(*this, e); });
    comments->Bind(platform::EVT_ROW_CONTEXT_MENU, [this](platform::RowEvent& e) { row_commentcontext(*this, e); });
    row->Add(comments, 0, wxALL | wxEXPAND, 5);

    fillcomments();

    add_button(panel, row, kRefresh, [this] { call_refresh_post(*this); });
    closebutton = add_button(panel, row, kClose, [this] { endpost(); });
    if (posthistory.size() > 1)
        closebutton = add_button(panel, row, close_all_label(posthistory.size()), [this] { endpost2(); });

    outer->Add(row, 1, wxEXPAND);
    panel->SetSizer(outer);
    bind_comments(panel);
    showpanel(panel);
    body->SetFocus();
    body->SetInsertionPoint(0);

    post_timer = &panel->timer;
    panel->Bind(wxEVT_TIMER, [this, panel](wxTimerEvent& e) {
        // An older post screen that is still about does not poll for this one.
        if (&panel->timer != post_timer) return panel->timer.Stop();
        comment_timer(e);
    });
    panel->timer.Start(100);

    // The moderator button needs the subreddit's information: read on a
    // worker, added when it comes (never to a screen that has gone).
    if (s) {
        std::weak_ptr<PostScreen> weak = st;
        const std::string name = shown->subreddit;
        std::thread([s, name, weak, this] {
            bool mod = false;
            try {
                mod = s->subreddit(name).fetch()->user_is_moderator;
            } catch (...) {
                return;  // no button
            }
            if (!mod) return;
            core::call_after([weak, this] {
                auto live = weak.lock();
                if (!live || live != post_screen || !live->alive()) return;
                add_moderator_button(*this, live);
            });
        }).detach();
    }
}
