// The inbox screen: the category list beside the message tree, paging with
// "Load More.", "Mark all as read.", deleting with the Delete key and the
// unread sound.
//
// Every request that would change the rows is made before any row changes:
// a failure is reported and the tree stays as it was.
#include "inbox/inbox_screen.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <stdexcept>

#include "compose/editors.h"
#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/key_table.h"
#include "reddit/session.h"

using core::g;

namespace inbox {

namespace {

constexpr const char* kHelp =
    "This is your inbox. there are two lists on the screen, message category and lis of messages. Navigate around "
    "the screen with your tab and shift tab key, then go through the lists with the arrow keys. to change to a new "
    "message category, use the arrow keys to go down in the message category lis, then press enter on one. To go "
    "back, press escape. to delete a message, go to it in the message list, then press the delete key on it.";
constexpr const char* kFetchFailed = "An error occurred while fetching your message list.";

// The new message editor, through the moderation panel's opener when the
// program has it.
template <class W>
void open_new_message(W& w) {
    // Being in a template, the call to new_message is dropped at compile time when W has no such
    // member. The compose editor is then used if QUELMO_COMPOSE is defined; otherwise the button
    // does nothing.
    if constexpr (requires(wxCommandEvent& e) { w.new_message(e); }) {
        wxCommandEvent e;
        w.new_message(e);
    } else {
#ifdef QUELMO_COMPOSE
        compose::new_message(&w);
#endif
    }
}

}  // namespace

// Made on first use, so other methods need no check. manage_inbox replaces the object, so a
// reference must not be kept across opening the screen.
InboxState& state(Mywin& w) {
    if (!w.inbox_state) w.inbox_state = std::make_shared<InboxState>();
    return *w.inbox_state;
}

// Throws instead of returning null, so callers make the call inside their try block and a missing
// sign-in is reported like a failed request.
std::shared_ptr<reddit::Session> session() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&g.reddit);
    if (!s || !*s) throw std::runtime_error("no one is signed in");
    return *s;
}

// The map lives in g.messagedata. If that holds something else or nothing, a new empty map takes
// its place, and the reference is good for as long as g.messagedata keeps this map.
RowMap& row_map() {
    if (auto* m = std::any_cast<std::shared_ptr<RowMap>>(&g.messagedata); m && *m) return **m;
    auto map = std::make_shared<RowMap>();
    g.messagedata = map;
    return *map;
}

// Gives -1 for no tree, no focused row or a row without data. Valid numbers start at 0, so callers
// test for a negative value.
int row_number(Mywin::MessageTree* tree, const wxDataViewItem& item) {
    if (!tree || !item.IsOk()) return -1;
    auto n = tree->GetItemDataAs<int>(item);
    return n ? *n : -1;
}

// Appends after the rows already there, which is what paging needs. It goes two levels deep, the
// depth build_rows produces.
void add_rows(Mywin::MessageTree* tree, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        wxDataViewItem top = tree->AppendItem(tree->GetRootItem(), std::make_shared<int>(r.number), r.text);
        if (r.has_children) tree->SetItemHasChildren(top, true);
        for (const Row& c : r.children) tree->AppendItem(top, std::make_shared<int>(c.number), c.text);
    }
}

// `after` is a fullname, and an empty one asks for the first page. The page is collected in a
// local vector, so an exception midway leaves the caller's rows and messages untouched.
std::vector<ThingPtr> fetch_page(const std::string& key, const std::string& after) {
    reddit::Listing l = session()->inbox(listing_of(key), kPageSize);
    if (!after.empty()) l.set_after(after);
    std::vector<ThingPtr> items;
    while (ThingPtr item = l.next()) items.push_back(formatted(item));
    return items;
}

// Takes an id without its prefix. The answer's first item may be the whole conversation, with the
// wanted message among its replies, so both are compared with "t4_" + id. It throws when neither
// matches, so callers get a non-null message.
ThingPtr message_by_id(const std::string& id) {
    auto items = session()->get("/message/messages/" + reddit::Session::enc(id));
    if (items.empty() || !items.front()) throw reddit::NotFound(404, "Not Found", "no such message");
    const ThingPtr first = items.front();
    const std::string name = "t4_" + id;
    if (fullname(*first) == name) return first;
    for (const ThingPtr& r : replies_of(*first))
        if (r && fullname(*r) == name) return r;
    throw reddit::NotFound(404, "Not Found", "no such message");
}

}  // namespace inbox

void Mywin::manage_inbox() {
    using namespace inbox;
    // A fresh state drops what an earlier visit left, such as its category.
    inbox_state = std::make_shared<InboxState>();
    g.messages.clear();
    // Unlike a change of category, a failure here does not stop the method: the screen still
    // opens, with "Load More." as its only row. That row gets number 0, has no item below it and
    // so does nothing.
    try {
        g.messages = fetch_page("unread", "");
    } catch (...) {
        core::send_error2(std::current_exception(), kFetchFailed);
        g.messages.clear();
    }

    hide_home();
    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    p->SetBackgroundColour(*wxWHITE);
    p->help = kHelp;
    auto* v = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxEXPAND | wxALIGN_LEFT;

    row->Add(new wxStaticText(p, wxID_ANY, "Message category."), 0, flags, 5);
    unreadlist = new platform::AccessibleList(p, "Message categories.", wxID_ANY, wxDefaultPosition, wxSize(200, 300));
    unreadlist->SetAccessibleName("Message options.");
    for (const auto& c : category_rows()) unreadlist->Append(c);
    // Row 0 is "unread", the category whose page was just fetched and whose key the tree carries
    // as its name below.
    unreadlist->Focus(0);
    unreadlist->Select(0);
    row->Add(unreadlist, 1, flags, 5);

    row->Add(new wxStaticText(p, wxID_ANY, "Message list."), 0, flags, 5);
    messagetree = new MessageTree(p, "Messages.", wxID_ANY, wxDefaultPosition, wxSize(500, 500));
    messagetree->SetAccessibleName("unread");
    row->Add(messagetree, 0, flags, 5);

    unreadlist->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { read_unread(e); });
    messagetree->Bind(platform::EVT_ROW_KEY_DOWN, [this](platform::RowEvent& e) { handle_messagelist(e); });
    messagetree->Bind(platform::EVT_ROW_FOCUSED, [this](platform::RowEvent& e) { playunread(e); });
    messagetree->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { showunread(e); });

    // The tree is new and empty, so no row still carries an old number and numbering can restart
    // at 0.
    RowMap& map = row_map();
    map.reset();
    add_rows(messagetree, build_rows(g.messages, map));
    // The row map shares ownership of the items its rows need, so the page's own list can go.
    g.messages.clear();

    auto* compose_button = new wxButton(p, wxID_ANY, "New message.");
    compose_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { open_new_message(*this); });
    row->Add(compose_button, 1, flags, 5);
    auto* mark_button = new wxButton(p, wxID_ANY, "Mark all as read.");
    mark_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { markall(e); });
    row->Add(mark_button, 1, flags, 5);
    auto* home_button = new wxButton(p, wxID_ANY, "Home.");
    home_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { gohomefrominbox(e); });
    row->Add(home_button, 1, flags, 5);

    v->Add(row, 1, wxEXPAND, 0);
    p->SetSizer(v);

    auto keys = std::make_shared<platform::KeyTable>();
    keys->add(platform::kModNone, WXK_ESCAPE, [this] { gohome(); });
    keys->add(platform::kModCtrl, 'H', [this] { makemin(); });
    keys->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    p->accel_tbl = keys;

    // The screen's controls go with its panel.
    p->Bind(wxEVT_DESTROY, [this, p](wxWindowDestroyEvent& e) {
        // Destroy events are command events and travel up from child windows, so without this test
        // the end of a single button would clear the pointers while the lists still exist.
        if (e.GetEventObject() == p) {
            unreadlist = nullptr;
            messagetree = nullptr;
            // Another screen may already have set its own panel by the time this one is destroyed;
            // that pointer must stay.
            if (panel == p) panel = nullptr;
        }
        e.Skip();
    });
    panel = p;
    unreadlist->SetFocus();
    showpanel(p);
    unreadlist->SetFocus();
}

void Mywin::read_unread(platform::RowEvent& event) {
    if (!unreadlist || event.GetIndex() < 0) return;
    read_unread(unreadlist->GetItemText(event.GetIndex()));
}

// The request comes first and its failure returns early, so the old category, its rows and its
// name stay consistent with each other.
void Mywin::read_unread(const std::string& row_text) {
    using namespace inbox;
    if (!messagetree) return;
    const std::string key = category_key(row_text);
    std::vector<ThingPtr> page;
    try {
        page = fetch_page(key, "");
    } catch (...) {
        core::send_error2(std::current_exception(), kFetchFailed);
        return;
    }
    g.messages = std::move(page);
    // The old rows go before the map is reset; a row that outlived the reset would carry a number
    // that soon means another item.
    messagetree->DeleteAllItems();
    // Later pages and the unread sound read the category from here, so it changes together with
    // the rows and not when the user picks one.
    state(*this).tree_name = key;
    messagetree->SetAccessibleName(key);
    RowMap& map = row_map();
    map.reset();
    add_rows(messagetree, build_rows(g.messages, map));
    g.messages.clear();
}

void Mywin::showunread(platform::RowEvent&) { showunread(); }

// Enter does one of two things: a number with an item opens the message, and "Load More." fetches
// the page after the item just above it.
void Mywin::showunread() {
    using namespace inbox;
    if (!messagetree) return;
    const wxDataViewItem row = messagetree->GetFocusedItem();
    const int number = row_number(messagetree, row);
    if (number < 0) return;
    RowMap& map = row_map();
    if (ThingPtr item = map.item(number)) {
        state(*this).from_tree = true;
        show_message(item, messagetree);
        return;
    }
    if (!map.is_load_more(number)) return;

    auto anchor = paging_anchor(map, number);
    if (!anchor) return;
    const std::string key = state(*this).tree_name;
    std::vector<ThingPtr> page;
    try {
        ThingPtr after = anchor->item;
        // A later message of a conversation is not used as the paging position; its conversation's
        // first message is fetched for that. This lies inside the try because it is a request of
        // its own.
        if (!anchor->first_message_id.empty()) after = message_by_id(anchor->first_message_id);
        page = fetch_page(key, fullname(*after));
    } catch (...) {
        core::send_error2(std::current_exception(), kFetchFailed);
        return;
    }
    // The old "Load More." row goes only once the new page is here, so a failed fetch can be tried
    // again. The map is not reset: after 25 single items numbered 0 to 24 and "Load More." at 25,
    // the next items start at 26, and a further 25 put the new "Load More." at 51.
    messagetree->Delete(row);
    add_rows(messagetree, build_rows(page, map));
}

void Mywin::markall(wxCommandEvent&) { markall(); }

void Mywin::markall() {
    using namespace inbox;
    try {
        session()->post_raw("/api/read_all_messages");
    } catch (...) {
        core::send_error2(std::current_exception(), "I could not mark your messages as read.");
        return;
    }
    // Only the "unread" tree is emptied. Rows of other categories stay, and their items keep the
    // unread flag they were loaded with, so the sound still plays on them until the category is
    // loaded again.
    if (messagetree && state(*this).tree_name == "unread") messagetree->DeleteAllItems();
    core::show_dialog("All messages are now marked as read.", "Done.", core::INFO_BOX);
}

void Mywin::handle_messagelist(platform::RowEvent& event) {
    if (event.GetKeyCode() != WXK_DELETE) {
        // Skip passes the other keys on, so the tree's own handling of them, such as moving with
        // the arrows, goes on working.
        event.Skip();
        return;
    }
    delete_message();
}

// The steps run from harmless to final: find the item, learn the user's name, check that deleting
// applies, ask, send the request, and change the row last.
void Mywin::delete_message() {
    using namespace inbox;
    if (!messagetree) return;
    const wxDataViewItem row = messagetree->GetFocusedItem();
    const int number = row_number(messagetree, row);
    if (number < 0) return;
    ThingPtr item = row_map().item(number);
    if (!item) return;  // "Load More."

    std::string me;
    try {
        auto user = session()->me();
        // A null user becomes an empty name, which can_delete refuses, so nothing is sent when the
        // user is unknown.
        me = user ? user->name : std::string();
    } catch (...) {
        core::send_error2(std::current_exception(), "Message could not be deleted.");
        return;
    }
    if (!can_delete(*item, me)) {
        core::show_dialog("Only the messages you received and your own comments can be deleted.", "Uh oh!",
                          core::INFO_BOX);
        return;
    }
    InboxState& st = state(*this);
    st.app_post = item;
    if (core::show_dialog("Are you sure you wish to delete this message?", "Confirmation.", core::YES_NO) !=
        core::DialogResult::Yes)
        return;
    try {
        // Comments and private messages are deleted through different endpoints, but both are
        // named by fullname.
        const bool comment = item->kind == reddit::Kind::Comment;
        session()->post_raw(comment ? "/api/del" : "/api/del_msg", {{"id", fullname(*item)}});
    } catch (...) {
        core::send_error2(std::current_exception(), "Message could not be deleted.");
        return;
    }
    // The row is relabelled and not removed, and its number keeps its item in the map. Paging can
    // therefore still start from it when it is the last row of its page.
    messagetree->SetItemText(row, "Deleted.");
    messagetree->ItemChanged(row);
    core::show_dialog("Message deleted.", "Okay!", core::INFO_BOX);
}

void Mywin::playunread(platform::RowEvent&) { playunread(); }

void Mywin::playunread() {
    using namespace inbox;
    if (!messagetree) return;
    const int number = row_number(messagetree, messagetree->GetFocusedItem());
    if (number < 0) return;
    RowMap& map = row_map();
    ThingPtr item = map.item(number);
    // The item is tested before is_new because "Load More." has none. The flag is the one the item
    // was loaded with, so moving back onto a row plays the sound again.
    if (plays_new_message(state(*this).tree_name, map.is_load_more(number), item && is_new(*item)))
        core::play(core::pack_sound("new_message"));
}
