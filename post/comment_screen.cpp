// The post refresh, "Load more" rows and the comment viewer.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <thread>

#include "core/errors_report.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "post/comment_gui.h"
#include "reddit/session.h"
#include "text/markdown.h"
#include "text/navigation_gui.h"
#include "text/templates.h"
#include "text/tree_names.h"
#include "text/tree_names_gui.h"

namespace post {

// The returned pointer shares ownership with the row's data, so the item stays alive for the
// caller even if the row is deleted or given another item meanwhile. It is null for an invalid row
// and for a row without data.
ItemPtr row_item(const platform::AccessibleTree& tree, const wxDataViewItem& row) {
    if (!row.IsOk()) return nullptr;
    auto data = tree.GetItemData(row);
    if (!data) return nullptr;
    return ItemPtr(data, text::TreeA11y::row_item(data));
}

bool post_screen_live(const Mywin& w) {
    return w.post_screen && w.post_screen->alive() && w.comments && w.postpanel;
}

// Gives the focused row only when it holds a comment. With no live screen, no focus or a "Load
// more" row the result is invalid, so callers need to test just IsOk().
wxDataViewItem selected_comment_row(const Mywin& w) {
    if (!post_screen_live(w)) return {};
    const wxDataViewItem row = w.comments->GetFocusedItem();
    if (!row.IsOk()) return {};
    const reddit::Thing* t = text::TreeA11y::row_item(w.comments->GetItemData(row));
    if (!t || t->kind != reddit::Kind::Comment) return {};
    return row;
}

namespace {
// Searches depth first, testing a row before the rows below it; the parent itself is not tested.
// Items are compared by address, so another copy of the same comment does not match, and replies
// that have not yet become rows are not found.
wxDataViewItem find_below(const platform::AccessibleTree& tree, const wxDataViewItem& parent, const reddit::Thing* item) {
    for (wxDataViewItem c = tree.GetFirstChild(parent); c.IsOk(); c = tree.GetNextSibling(c)) {
        if (text::TreeA11y::row_item(tree.GetItemData(c)) == item) return c;
        if (wxDataViewItem found = find_below(tree, c, item); found.IsOk()) return found;
    }
    return {};
}
}  // namespace

wxDataViewItem find_row(const platform::AccessibleTree& tree, const reddit::Thing* item) {
    // Without this test a null item would match the first row that has no item.
    if (!item) return {};
    return find_below(tree, tree.GetRootItem(), item);
}

// Replaces the item behind a row and leaves the rows below it alone. ItemChanged comes after the
// new data is in place, so the tree is told of the change when the new state can be read.
void set_row_item(platform::AccessibleTree& tree, const wxDataViewItem& row, const ItemPtr& item) {
    if (!row.IsOk() || !item) return;
    tree.SetItemData(row, text::TreeA11y::row_data(item));
    tree.ItemChanged(row);
}

// Finds the row shown directly above. If A is expanded with replies A1 and A2 and is followed by
// B, the row above B is A2; with A collapsed it is A, since its replies are not shown. The loop
// repeats this when A2 is itself expanded.
wxDataViewItem row_above(const platform::AccessibleTree& tree, const wxDataViewItem& row) {
    wxDataViewItem prev = tree.GetPrevSibling(row);
    if (!prev.IsOk()) return tree.GetItemParent(row);  // invalid for a first top-level row
    // The last row shown inside the sibling above.
    while (tree.IsExpanded(prev) && tree.GetChildrenCount(prev) > 0) prev = tree.GetLastChild(prev);
    return prev;
}

// Turns a comment's replies into rows unless the row already has some, so a second call adds no
// duplicates. It must run before a new reply is appended: once that reply is there, the count is
// above zero and the older replies would be skipped.
void ensure_replies(platform::AccessibleTree& tree, const wxDataViewItem& row) {
    if (tree.GetChildrenCount(row) > 0) return;
    ItemPtr owner = row_item(tree, row);
    auto c = std::dynamic_pointer_cast<const reddit::Comment>(owner);
    if (!c) return;
    for (const ItemPtr& reply : c->replies) {
        if (!reply) continue;
        const wxDataViewItem r = tree.AppendItem(row, text::TreeA11y::row_data(reply), comment_row_label(*reply, false));
        // Only the expander is set here; the replies one level further down become rows when this
        // row is first expanded.
        if (row_has_children(*reply)) tree.SetItemHasChildren(r);
    }
}

namespace {
// The tree names every row from its item; a row marked here keeps its item
// (every handler still treats it as a comment) but reads its mark.
std::shared_ptr<CommentMarks> marks_of(Mywin& w) {
    // Marks belong to one tree control. When the screen has another control, an empty set is
    // started, so marks do not carry over to it.
    if (!w.comment_marks || w.comment_marks->tree.get() != w.comments) {
        w.comment_marks = std::make_shared<CommentMarks>();
        w.comment_marks->tree = w.comments;
    }
    auto marks = w.comment_marks;
    // fillcomments puts its own namer on the tree, so the one that reads the marks is installed
    // again on each call. It holds a shared pointer to the marks and can go on reading them after
    // w.comment_marks is replaced.
    w.comments->SetNamer([marks](const platform::ItemData& data) -> std::string {
        const reddit::Thing* t = text::TreeA11y::row_item(data);
        if (!t) return {};
        if (t->kind == reddit::Kind::More) {
            const auto& more = static_cast<const reddit::MoreComments&>(*t);
            return comment_row_label(more, more.parent_id.rfind("t3_", 0) == 0);
        }
        const std::string fn = fullname_of(*t);
        // A line set for a comment wins over its deleted mark. Both are looked up by fullname, so
        // a mark still applies after the row gets a fresh copy of the comment.
        if (auto it = marks->lines.find(fn); it != marks->lines.end()) return it->second;
        if (marks->deleted.count(fn)) return kDeletedRow;
        return text::comment_row_name(*t);
    });
    return marks;
}
}  // namespace

void mark_deleted(Mywin& w, const wxDataViewItem& row, const std::string& fullname) {
    if (!w.comments) return;
    auto marks = marks_of(w);
    // Any line set earlier has to go, since the namer would read it before it looked at the
    // deleted mark.
    marks->lines.erase(fullname);
    marks->deleted.insert(fullname);
    w.comments->ItemChanged(row);
}

// Makes the row read the given line in place of its usual name. This also covers a row marked as
// deleted, because lines are looked up first.
void set_row_line(Mywin& w, const wxDataViewItem& row, const std::string& fullname, const std::string& line) {
    if (!w.comments) return;
    marks_of(w)->lines[fullname] = line;
    w.comments->ItemChanged(row);
}

namespace {

// Handlers of other parts, when this build has them.
template <class W>
void call_commentcontext(W& w, platform::RowEvent& e) {
    // The choice is made at compile time. It depends on the template parameter W, so a form that
    // Mywin lacks is discarded; in a plain function the same missing member would be a compile
    // error.
    if constexpr (requires { w.commentcontext(e); }) w.commentcontext(e);
    else if constexpr (requires { w.commentcontext(); }) w.commentcontext();
    else core::speak(kNotAvailable);
}
template <class W>
void call_modactioncontext(W& w) {
    if constexpr (requires { w.modactioncontext(); }) {
        w.modactioncontext();
    } else if constexpr (requires(wxCommandEvent & e) { w.modactioncontext(e); }) {
        // This form of the handler wants an event, so it gets a default one made on the spot.
        wxCommandEvent e;
        w.modactioncontext(e);
    } else {
        core::speak(kNotAvailable);
    }
}

// A refresh that the service refused while the screen's first comment load
// was still under way withdrew that load: load the comments again rather
// than leave the tree empty for good.
void refresh_failed(Mywin& w) {
    core::show_dialog(kRefreshFailed, kUhOh, core::INFO_BOX);
    // An empty tree also describes a post that has no comments, which is then just asked for
    // again. The timer is left running on this path, because it is what collects the result of the
    // new load.
    if (w.comments && w.comments->GetChildrenCount(w.comments->GetRootItem()) == 0) {
        w.fillcomments();
    } else if (w.post_timer) {
        // The tree still has its rows and no load follows, so the timer that refresh_post started
        // has nothing to wait for.
        w.post_timer->Stop();
    }
}

// Puts a fetched post on the screen, on the GUI thread. The information rows and the body come
// ready from the worker, while the comments are only requested here and arrive later through the
// timer. The close button is disabled while the parts are being replaced.
void refresh_done(Mywin& w, const std::shared_ptr<const reddit::Submission>& fresh,
                  const std::vector<std::string>& rows, const std::string& body) {
    if (w.closebutton) w.closebutton->Disable();
    w.Refresh();
    w.postinfo->DeleteAllItems();
    w.postinfo->SetColumnTitle(kPostInformation);
    w.post = fresh;
    for (const std::string& r : rows) w.postinfo->Append(r);
    w.postinfo->Focus(0);
    w.postinfo->Select(0);
    if (text::ReadOnlyView* view = text::ReadOnlyView::of(w.tt1)) {
        view->show_plain(body);
    } else if (w.tt1) {
        w.tt1->SetValue(wxString::FromUTF8(body));
        w.tt1->SetInsertionPoint(0);
    }
    w.build_comments(fresh);
    if (w.tt1) w.tt1->SetFocus();
    if (w.closebutton) w.closebutton->Enable();
    w.Refresh();
}

// The row must hold a more-comments item, since the cast below is unchecked; show_text tests the
// kind before it calls this. holder keeps that item alive after its row has been deleted.
void fetch_more_row(Mywin& w, const wxDataViewItem& row) {
    auto st = w.post_screen;
    auto s = session();
    ItemPtr holder = row_item(*w.comments, row);
    if (!st || !s || !holder) return;
    const auto& more = static_cast<const reddit::MoreComments&>(*holder);
    const wxDataViewItem parent = w.comments->GetItemParent(row);
    // The parent and the row above are looked up now, while the row still exists. After the
    // deletion it could no longer be used to find its neighbours.
    const wxDataViewItem above = row_above(*w.comments, row);
    reddit::MoreResult fetched;
    try {
        wxBusyCursor busy;
        fetched = s->more_comments("t3_" + st->shown->id, more, st->comment_sort);
    } catch (...) {
        return;  // the row stays, to be tried again
    }
    MoreMerge merge = merge_more(more, fetched);
    wxDataViewItem first_new;
    try {
        // The placeholder goes only after the fetch and the merge have succeeded. The new rows are
        // then appended at the end of the same parent's children.
        w.comments->Delete(row);
        for (const MoreRow& r : merge.rows) {
            const wxDataViewItem added = w.comments->AppendItem(parent, text::TreeA11y::row_data(r.item), r.label);
            if (r.has_children) w.comments->SetItemHasChildren(added);
            if (!first_new.IsOk()) first_new = added;
        }
    } catch (...) {
        return;
    }
    core::speak(merge.spoken());
    // The first row of the tree has no row above it: the first comment that
    // took its place gets the focus.
    const wxDataViewItem target = above.IsOk() ? above : first_new;
    if (target.IsOk()) {
        w.comments->FocusItem(target);
        // playcomment reads the focused row, so it has to follow FocusItem.
        w.playcomment();
    }
    w.Refresh();
}

void add_viewer_moderator_button(Mywin& w, const std::shared_ptr<CommentViewer>& v) {
    // The answer may come after another viewer has replaced this one, so the button is added only
    // to the viewer the window now holds.
    if (!v || v != w.comment_viewer || !v->panel || !v->sizer || !v->close) return;
    auto* b = new wxButton(v->panel.get(), wxID_ANY, kModeratorActions);
    b->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { call_modactioncontext(w); });
    b->MoveBeforeInTabOrder(v->close);
    // The insert position starts at the end, which is used if the close button is not found. With
    // the list, label, text field, save button and close button in the sizer, close is at index 4,
    // so the new button takes 4 and close moves to 5.
    std::size_t at = v->sizer->GetItemCount();
    for (std::size_t i = 0; i < v->sizer->GetItemCount(); ++i)
        if (v->sizer->GetItem(i)->GetWindow() == v->close) at = i;
    // The position in the sizer and the tab order are separate, so both are set to put the button
    // before Close. The panel is already laid out by now and needs the Layout call to make room.
    v->sizer->Insert(at, b, 1, wxALL | wxEXPAND, 5);
    v->panel->Layout();
}

void open_viewer(Mywin& w, const wxDataViewItem& row, const std::shared_ptr<const reddit::Comment>& c) {
    // The post's panel is hidden, not destroyed, because closetext shows it again with its tree as
    // it was.
    w.postpanel->Hide();
    auto* panel = new ScreenPanel(&w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(*wxWHITE);
    panel->help = kCommentHelp;
    auto v = std::make_shared<CommentViewer>();
    v->panel = panel;
    v->screen = w.post_screen;
    v->comment = c;
    v->row = row;
    v->saved = c->saved;
    w.comment_viewer = v;
    w.tpanel = panel;

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    v->sizer = sizer;

    w.commentinfo = new platform::AccessibleList(panel, kCommentInformation);
    w.commentinfo->SetColumnTitle(kPostInformation);
    for (const std::string& r : comment_info_rows(*c)) w.commentinfo->Append(r);
    w.commentinfo->Focus(0);
    w.commentinfo->Select(0);
    w.commentinfo->Bind(platform::EVT_ROW_ACTIVATED, [&w](platform::RowEvent& e) { call_commentcontext(w, e); });
    sizer->Add(w.commentinfo, 1, wxALL | wxEXPAND, 5);

    sizer->Add(new wxStaticText(panel, wxID_ANY, kCommentLabel), 0, wxALL | wxEXPAND, 5);
    auto* field = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(700, 700),
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(field, kCommentLabel);
    text::ViewActions actions;
    actions.open_link = [&w](const std::string& link) { w.openlink(link); };
    text::ReadOnlyView& view = text::ReadOnlyView::bind(field, actions);
    try {
        // If the formatted page cannot be built or shown, the comment's body is shown as plain
        // text, so the viewer still opens with something to read.
        view.show_html(comment_viewer_html(*c, core::g.table), core::g.mode);
    } catch (...) {
        view.show_plain(c->body);
    }
    sizer->Add(field, 1, wxALL | wxEXPAND, 5);
    w.post = c;
    // t1 now differs from tt1, the post's own body field. The vote code compares the two, so focus
    // in this field counts as being on the comment and not on the post.
    w.t1 = field;

    w.savedbutton = new wxButton(panel, wxID_ANY, v->saved ? kUnsave : kSave);
    w.savedbutton->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { w.togglecommentsave(); });
    sizer->Add(w.savedbutton, 1, wxALL | wxEXPAND, 5);

    v->close = new wxButton(panel, wxID_ANY, kClose);
    v->close->Bind(wxEVT_BUTTON, [&w](wxCommandEvent&) { w.closetext(); });
    sizer->Add(v->close, 1, wxALL | wxEXPAND, 5);

    outer->Add(sizer, 1, wxEXPAND);
    panel->SetSizer(outer);

    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [&w] { w.closetext(); });
    keys->add(platform::kModCtrl, 'H', [&w] { w.makemin(); });
    keys->add(platform::kModNone, WXK_F1, [&w] { w.speakhelp(); });
    // The digit is formed from the loop number: k = 3 gives '0' + 3, the character '3', so Ctrl+3
    // calls press_info_key(3).
    for (int k = 1; k <= 7; ++k) keys->add(platform::kModCtrl, '0' + k, [&w, k] { w.press_info_key(k); });
    panel->accel_tbl = keys;
    w.showpanel(panel);
    field->SetInsertionPoint(0);
    field->SetFocus();
    w.cpost = c;

    // The moderator button needs the subreddit's information: read on a
    // worker, added when it comes to the viewer still shown.
    if (auto s = session()) {
        // The worker holds the viewer weakly. Closing it lets it go, and the late answer then
        // finds nothing to add a button to.
        std::weak_ptr<CommentViewer> weak = v;
        Mywin* self = &w;
        const std::string name = c->subreddit;
        std::thread([s, name, weak, self] {
            bool mod = false;
            try {
                mod = s->subreddit(name).fetch()->user_is_moderator;
            } catch (...) {
                return;
            }
            if (!mod) return;
            // Windows may be touched only on the GUI thread, so the worker passes the result over
            // and the viewer is looked up again there.
            core::call_after([weak, self] {
                auto live = weak.lock();
                if (!live || !live->panel) return;
                add_viewer_moderator_button(*self, live);
            });
        }).detach();
    }
}

}  // namespace
}  // namespace post

using namespace post;

void Mywin::refresh_post() {
    auto st = post_screen;
    if (!st || !st->alive() || !postinfo) return;
    // Comments already loaded but not yet taken are dropped first. Issuing a new id then makes the
    // earlier load outdated, so comment_timer takes nothing until fillcomments has issued the next
    // one.
    core::comments.reset();
    if (post_timer) post_timer->Start(100);
    const std::int64_t id = CommentLoads::issue(core::thread_pool, core::comments);
    auto s = session();
    const std::string post_id = st->shown ? st->shown->id : std::string();
    // The table and the mode are copied here, so the worker does not read the globals while the
    // GUI thread may be changing them.
    const std::vector<core::AwardRow> table = core::g.table;
    const bool mode = core::g.mode;
    std::weak_ptr<PostScreen> weak = st;
    Mywin* self = this;
    std::thread([s, post_id, table, mode, weak, self, id] {
        std::shared_ptr<const reddit::Submission> fresh;
        std::vector<std::string> rows;
        std::string body;
        bool failed = false;
        try {
            // A missing session or post id is thrown, so it takes the same failure path as a
            // refused request.
            if (!s || post_id.empty()) throw std::runtime_error("not signed in");
            fresh = s->submission(post_id).fetch();
            rows = refreshed_info_rows(*fresh);
            body = text::parse_markdown(refreshed_body_markdown(*fresh, table), mode);
        } catch (...) {
            failed = true;
        }
        // A refresh that a later one, a new load or closing replaced has no effect.
        if (!CommentLoads::current(core::thread_pool, id)) return;
        core::call_after([weak, self, id, failed, fresh, rows, body] {
            auto live = weak.lock();
            if (!live || live != self->post_screen || !live->alive()) return;
            // The id is tested a second time because a newer load may have been issued between the
            // worker's test and the moment this call runs.
            if (!CommentLoads::current(core::thread_pool, id)) return;
            if (failed) {
                refresh_failed(*self);
                return;
            }
            refresh_done(*self, fresh, rows, body);
        });
    }).detach();
}

// Anything but a submission is ignored and leaves the tree as it is. comment_sort is not touched,
// which is why the chosen order survives a refresh.
void Mywin::build_comments(core::ThingPtr fresh) {
    auto st = post_screen;
    auto p = reddit::as<reddit::Submission>(fresh);
    if (!st || !p || !comments) return;
    comments->DeleteAllItems();
    post = p;
    // The comments come again in the order the screen chose for this post.
    st->shown = p;
    comments->SetAccessibleName(kComments);
    // This must come after st->shown is set, since fillcomments takes the post to load from there.
    fillcomments();
}

void Mywin::show_text(platform::RowEvent& event) { show_text(event.GetItem()); }

// Activating a "Load more" row replaces it within the tree, while a comment opens in the viewer.
// Rows of other kinds do nothing.
void Mywin::show_text(const wxDataViewItem& row) {
    if (!post_screen_live(*this) || !row.IsOk()) return;
    ItemPtr item = row_item(*comments, row);
    if (!item) return;
    if (item->kind == reddit::Kind::More) {
        post::fetch_more_row(*this, row);
        return;
    }
    auto c = reddit::as<reddit::Comment>(item);
    if (!c) return;
    post::open_viewer(*this, row, c);
}

void Mywin::togglecommentsave() {
    auto v = comment_viewer;
    if (!v || !v->panel || !savedbutton) return;
    const std::string fullname = fullname_of(*v->comment);
    // The old state decides the request, the error text and the new label. It is changed only once
    // the service has accepted the request, so after a failure the button still shows what is
    // true.
    const bool was_saved = v->saved;
    try {
        auto s = session();
        if (!s) throw std::runtime_error("not signed in");
        if (was_saved) s->unsave(fullname);
        else s->save(fullname);
    } catch (...) {
        core::send_error2(std::current_exception(), was_saved ? kUnsaveFailed : kSaveFailed);
        return;
    }
    v->saved = !was_saved;
    savedbutton->SetLabel(v->saved ? kUnsave : kSave);
    // The row keeps the comment with its new state, so the viewer opened on
    // it again shows the right label.
    auto copy = std::make_shared<reddit::Comment>(*v->comment);
    // The comment is shared with the tree and is constant, so the new state goes into a copy that
    // takes its place everywhere below.
    copy->saved = v->saved;
    if (auto screen = v->screen.lock(); screen && screen == post_screen && comments) {
        // The row is found by the address of the old comment, so this must happen before
        // v->comment is replaced. As the row then holds the same copy as the viewer, the next
        // toggle finds it too. If the row is gone, only the viewer changes.
        const wxDataViewItem row = find_row(*comments, v->comment.get());
        if (row.IsOk()) set_row_item(*comments, row, copy);
    }
    v->comment = copy;
    post = copy;
    cpost = copy;
    Refresh();
}

void Mywin::closetext() {
    auto v = comment_viewer;
    if (tpanel) retire_screen(*this, tpanel);
    // These pointers lead to the viewer's panel and its controls, so they are cleared along with
    // it; togglecommentsave, for one, tests savedbutton before it acts. This happens even when
    // there is no post panel to return to.
    tpanel = nullptr;
    commentinfo = nullptr;
    savedbutton = nullptr;
    comment_viewer.reset();
    auto st = post_screen;
    if (!postpanel || !st) return;
    bind_comments(postpanel);
    showpanel(postpanel);
    if (comments) comments->SetFocus();
    // The current item goes back from the comment to the post. With t1 equal to tt1 again, a vote
    // made from the body field applies to the post.
    post = st->shown;
    cpost = st->shown;
    t1 = tt1;
}
