/*
 * Builds the moderator's modal dialogs and turns what was typed or chosen into values that the
 * opener reads once the modal loop has ended. The dialogs on the ModDialog frame share one path:
 * the constructor creates the controls and calls lay_out last, then a button runs end1, which
 * checks the input and stores a value, or end2, which stores none. The flair template and
 * collection editors store nothing and read their controls on request. The rule and user flair
 * dialogs send their requests themselves, and a failed request leaves them open with the input
 * intact. Lists are tied to their data by position, so a row number is also an index into the
 * vector the list was filled from.
 */
#include "moderation/tools/modtools_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/errors_report.h"
#include "core/mywin.h"
#include "core/ui_services.h"
#include "moderation/tools/modtools.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"
#include "reddit/session.h"

namespace modtools {

namespace {

// Confirming and cancelling buttons both end with this code, so it does not say whether the user
// confirmed. The dialog's stored value or cancelled() tells that.
constexpr int kEnded = 1;

// Strings are UTF-8 outside the widgets and wxString inside them; this pair is the crossing point.
// Bytes that are not valid UTF-8 give an empty wxString.
wxString wx(const std::string& s) { return wxString::FromUTF8(s); }
std::string utf8(const wxString& s) { return s.utf8_string(); }

// The name goes both to wx and to the platform's accessibility layer, because the visible controls
// have no separate label beside them.
void name_control(wxWindow* w, const std::string& name) {
    w->SetName(wx(name));
    platform::set_accessible_name(w, name);
}

// A text field that always takes the keyboard focus (a read-only one too).
class Field : public wxTextCtrl {
public:
    using wxTextCtrl::wxTextCtrl;
    bool AcceptsFocusFromKeyboard() const override { return true; }
};

// The parent window owns the new field, as wx does for child windows, so the dialogs keep plain
// pointers and never delete them. With the default style of 0 the field has a single line.
wxTextCtrl* make_field(wxWindow* parent, const std::string& name, long style = 0, wxSize size = wxSize(300, 300)) {
    auto* f = new Field(parent, wxID_ANY, wxString(), wxDefaultPosition, size, style);
    name_control(f, name);
    f->SetInsertionPoint(0);
    return f;
}

// Label and accessible name are separate arguments. Setting the tick from code raises no
// wxEVT_CHECKBOX, so a starting value never runs a click handler.
wxCheckBox* make_box(wxWindow* parent, const std::string& label, const std::string& name, bool ticked = false) {
    auto* b = new wxCheckBox(parent, wxID_ANY, wx(label));
    name_control(b, name);
    b->SetValue(ticked);
    return b;
}

// Starts with the first row focused and selected, so that GetFocusedItem has an answer even if the
// user never enters the list. An empty list gets no focus, and the end1 methods have to cope with
// a row below 0.
void fill_list(platform::AccessibleList* l, const std::vector<std::string>& rows) {
    for (const auto& r : rows) l->Append(r);
    if (l->GetItemCount() > 0) {
        l->Focus(0);
        l->Select(0);
    }
}

// The one OK button of the flair template and collection dialogs. Enter
// presses it; Escape and the close box end the dialog without its values,
// so closing a dialog never creates or changes anything.
wxSizer* ok_row(wxDialog* d, wxButton*& ok) {
    // The standard sizer creates the button with the id wxID_OK as a child of the dialog, which is
    // why it can be looked up by that id on the next line and handed back through ok.
    auto* row = d->CreateStdDialogButtonSizer(wxOK);
    ok = dynamic_cast<wxButton*>(d->FindWindow(wxID_OK));
    // Without a Cancel button wx would let Escape press OK, which would confirm the dialog.
    // Turning the mapping off leaves Escape to the handler below.
    d->SetEscapeId(wxID_NONE);
    // The char hook sees a key before the focused control does, so Escape works from inside a text
    // field too. Only a bare Escape counts; with a modifier held the key goes on to the control.
    d->Bind(wxEVT_CHAR_HOOK, [d](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
            if (d->IsModal()) d->EndModal(wxID_CANCEL);
            return;
        }
        // Other keys must be passed on, or typing, Tab and Enter would stop working in the whole
        // dialog.
        e.Skip();
    });
    return row;
}

// GTK selects a field's whole text when it takes the focus, which moves the
// caret to the end; the first time the field is focused its caret goes back
// where the dialog put it (-1: the end).
void caret_on_first_focus(wxTextCtrl* f, long pos) {
    // The flag is shared on the heap because it has to outlive this function and be changed from
    // inside the handler, whose own captures are constant.
    auto done = std::make_shared<bool>(false);
    f->Bind(wxEVT_SET_FOCUS, [f, pos, done](wxFocusEvent& e) {
        // Focus events have to be passed on so that the native control finishes its own focus
        // handling.
        e.Skip();
        if (*done) return;
        *done = true;
        // The caret is moved after the current event has been handled, since a move made right
        // here would be undone by the selection GTK makes. Moving it also drops that selection, so
        // the first key typed does not replace the whole text.
        f->CallAfter([f, pos] {
            if (pos < 0)
                f->SetInsertionPointEnd();
            else
                f->SetInsertionPoint(pos);
        });
    });
}

void speak_box(const std::string& message, const std::string& title) {
    core::show_dialog(message, title, core::INFO_BOX);
}

}  // namespace

// ================================================================ frame

ModDialog::ModDialog() : wxDialog(nullptr, wxID_ANY, wxString()) {
    // Escape runs end2; the close box then is the only way to wxID_CANCEL.
    SetEscapeId(wxID_NONE);
    // Bound once in the base class, so the derived dialogs get the Escape key without any code of
    // their own.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
            end2();
            return;
        }
        e.Skip();
    });
    platform::expose_window(this, platform::WindowRole::dialog, {});
}

// Leaves the derived dialog's value alone. When end1 has not stored one, GetValue stays empty and
// the opener has nothing to send.
void ModDialog::end2() {
    cancelled_ = true;
    endit();
}

// EndModal may only be called on a dialog that is running modally. The check lets end1 and end2
// run on a dialog that was never shown, with the value still stored.
void ModDialog::endit() {
    if (IsModal()) EndModal(kEnded);
}

wxTextCtrl* ModDialog::field(const std::string& name) { return make_field(this, name); }

// The column title and the accessible name are set separately and may differ. The rows have to be
// in the order of the data they stand for, because the end1 methods turn the focused row back into
// an index.
platform::AccessibleList* ModDialog::list(const std::string& column, const std::string& name,
                                          const std::vector<std::string>& rows) {
    auto* l = new platform::AccessibleList(this, column);
    l->SetAccessibleName(name);
    fill_list(l, rows);
    return l;
}

// end1 is virtual, so a confirming button made here runs the check of the derived dialog. Any
// other button runs end2, whatever its label says.
wxButton* ModDialog::button(const std::string& label, bool confirming) {
    auto* b = new wxButton(this, wxID_ANY, wx(label));
    if (confirming)
        b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { end1(); });
    else
        b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { end2(); });
    return b;
}

// Has to be the last step of a constructor: it puts the children existing at this moment into the
// sizer, and a control created later would be left out. Creation order is therefore both the order
// on screen and the Tab order.
void ModDialog::lay_out(wxWindow* first) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : GetChildren()) column->Add(w, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    first->SetFocus();
}

// Reports one field at a time, the first empty one in the order given. A true result means end1
// must return before it stores a value, which keeps the dialog open with the text already typed. A
// field holding just a blank counts as filled.
bool ModDialog::refuse_missing(const std::vector<Required>& fields) {
    if (auto m = first_missing(fields)) {
        speak_box(*m, kOops);
        return true;
    }
    return false;
}

// ================================================================ removal reasons

newreason_dlg::newreason_dlg() : newreason_dlg(nullptr) {}

// Serves both uses: a null reason gives empty fields for a new one, a record fills them for
// editing. The buttons are created after the fields so that Tab reaches them last.
newreason_dlg::newreason_dlg(const ThingPtr& reason) {
    t1 = field("Title");
    t2 = field("MEssage");
    if (reason) {
        // Written at the caret, which ends behind the text.
        t1->WriteText(wx(text_of(reason, "title")));
        t2->WriteText(wx(text_of(reason, "message")));
        caret_on_first_focus(t1, -1);
    }
    save = button(kSave, true);
    cancel = button(kCancel, false);
    lay_out(t1);
}

// Title is checked before message, so with both empty only the title is reported. The value is
// stored before endit, because the opener reads it as soon as the modal loop returns.
void newreason_dlg::end1() {
    const std::string title = utf8(t1->GetValue()), message = utf8(t2->GetValue());
    if (refuse_missing({{title, "Title is a required field."}, {message, "Message is a required field."}})) return;
    t = std::make_pair(title, message);
    endit();
}

// The record is kept beside the new texts so that the opener still knows which reason they belong
// to; GetValue returns title and message without an id.
removalupdate::removalupdate(const ThingPtr& reason) : newreason_dlg(reason), id(reason) {}

// ================================================================ removal

removeit::removeit(std::vector<ThingPtr> reasons) : ids(std::move(reasons)) {
    t1 = field("Removal note for other moderators.");
    mod = make_box(this, "Mark as spam", "mark as spam");
    std::vector<std::string> titles;
    // A reason without a title still gets a row, with empty text. Leaving it out would shift the
    // later rows against ids, and end1 would pick the wrong reason.
    for (const auto& r : ids) titles.push_back(text_of(r, "title"));
    idlist = list("Removal reasons.", "Removal Reasons.", titles);
    go = button(kGo, true);
    cancel = button(kCancel, false);
    lay_out(t1);
}

// Nothing is required here: an empty note is accepted, and without any reasons v.reason stays
// null.
void removeit::end1() {
    Value v;
    v.note = utf8(t1->GetValue());
    v.spam = mod->GetValue();
    if (!ids.empty()) {
        long row = idlist->GetFocusedItem();
        // A missing focus, reported as a negative row, or a row past the end falls back to the
        // first reason. With three reasons, row -1 gives ids[0] and row 2 gives ids[2].
        if (row < 0 || row >= static_cast<long>(ids.size())) row = 0;
        v.reason = ids[static_cast<std::size_t>(row)];
    }
    t = std::move(v);
    endit();
}

// ================================================================ notes

moddialog::moddialog(std::vector<ThingPtr> record) : info(std::move(record)) {
    t1 = field("Note to add, maximum 250 characters.");
    t1->SetMaxLength(kNoteMaxLength);
    // The first entry of info decides whether there is a choice to make. Unless it is a comment,
    // mod1 stays null, and the code shared by both cases has to test for that before using it.
    const bool comment = !info.empty() && info[0] && info[0]->kind == reddit::Kind::Comment;
    if (comment) {
        mod1 = make_box(this, "Attach the comment.", "Attach the comment.");
        mod1->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { cmod1(); });
    }
    mod2 = make_box(this, "Attach the submission.", "Attach the submission.");
    mod2->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { cmod2(); });
    // Labels are copied in table order, so that the focused row can index note_categories() again
    // in end1.
    std::vector<std::string> labels;
    for (const auto& c : note_categories()) labels.push_back(c.label);
    idlist = list("Choose a category for your note.", "Choose a category for your note.", labels);
    go = button(kGo, true);
    cancel = button(kCancel, false);
    lay_out(t1);
}

// Needs mod1, and is bound only when that box exists. By now the box already shows its new state,
// so the rule in NoteBoxes is applied to it and the result is copied to the other box: ticking the
// comment unticks the submission, unticking it ticks the submission. The copy raises no click
// event, so the two handlers do not call each other.
void moddialog::cmod1() {
    NoteBoxes b{mod1 != nullptr, mod1 && mod1->GetValue(), mod2->GetValue()};
    b.comment_clicked(mod1->GetValue());
    mod2->SetValue(b.submission);
    Refresh();
}

// The mirror of cmod1. For a post there is no other box to keep in step, so the submission box may
// be ticked and unticked freely.
void moddialog::cmod2() {
    if (!mod1) return;
    NoteBoxes b{true, mod1->GetValue(), mod2->GetValue()};
    b.submission_clicked(mod2->GetValue());
    mod1->SetValue(b.comment);
    Refresh();
}

void moddialog::end1() {
    const std::string note = utf8(t1->GetValue());
    if (refuse_missing({{note, "Note can not be left empty."}})) return;
    NoteBoxes b{mod1 != nullptr, mod1 && mod1->GetValue(), mod2->GetValue()};
    Value v;
    v.note = note;
    // The ticked boxes are turned into an index into info. An index past the end gives a null
    // item, which means a note without an attached item.
    const std::size_t which = static_cast<std::size_t>(b.chosen());
    v.item = which < info.size() ? info[which] : nullptr;
    long row = idlist->GetFocusedItem();
    // Without a focused row the first category is taken. Row 8, "No Category", is the ninth entry
    // and leaves v.code empty.
    if (row < 0 || row >= static_cast<long>(note_categories().size())) row = 0;
    v.code = note_categories()[static_cast<std::size_t>(row)].code;
    t = std::move(v);
    endit();
}

// ================================================================ bans

banscreen::banscreen(const std::string& author) {
    t1 = field("Person to ban.");
    // The author is only a suggestion: the name sent is whatever the field holds when end1 runs.
    t1->WriteText(wx(author));
    t1->SetInsertionPoint(0);
    caret_on_first_focus(t1, 0);
    t2 = field("Reason for ban.");
    idlist = list("Ban duration.", "Ban duration.", ban_durations());
    go = button(kGo, true);
    cancel = button(kCancel, false);
    lay_out(t1);
}

// Only the name is required; the reason may be empty.
void banscreen::end1() {
    const std::string name = utf8(t1->GetValue());
    if (refuse_missing({{name, "User to ban is a require field."}})) return;
    long row = idlist->GetFocusedItem();
    // No focused row counts as row 0, which is "permanent".
    if (row < 0) row = 0;
    // The duration travels as the text of the row, not as a number. Row 7, for example, gives "7
    // days", and ban_days takes the number from it, so the row text must stay in the form that
    // function reads.
    t = Value{name, utf8(t2->GetValue()), idlist->GetItemText(row)};
    endit();
}

// ================================================================ flair templates

new_flair_dlg::new_flair_dlg() : new_flair_dlg(std::string(), false, false) {}

// Shared by the new and the edit dialog, which differ only in the starting values.
new_flair_dlg::new_flair_dlg(const std::string& title, bool mod_only, bool texteditable)
    : wxDialog(nullptr, wxID_ANY, wxString()) {
    text = make_field(this, "Flair Text.");
    text->WriteText(wx(title));
    text->SetInsertionPoint(0);
    caret_on_first_focus(text, 0);
    modonly = make_box(this, "Moderator only", "Moderator only", mod_only);
    editable = make_box(this, "text is editable?", "text is editable?", texteditable);
    // ok_row creates the button at this point, after the text and the boxes, so it also comes last
    // in the Tab order.
    wxSizer* row = ok_row(this, ok);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, 1, wxEXPAND | wxALL, 5);
    column->Add(modonly, 1, wxEXPAND | wxALL, 5);
    column->Add(editable, 1, wxEXPAND | wxALL, 5);
    // Proportion 0 keeps the button row at its own height while the three controls above share the
    // remaining space.
    column->Add(row, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    platform::expose_window(this, platform::WindowRole::dialog, {});
    text->SetFocus();
}

// Reads the controls directly, so it must be called while the dialog still exists. It returns the
// current contents however the dialog ended; the caller has to check that ShowModal gave wxID_OK
// before using them. The order is text, moderator only, text editable.
std::tuple<std::string, bool, bool> new_flair_dlg::GetValue() const {
    return {utf8(text->GetValue()), modonly->GetValue(), editable->GetValue()};
}

edit_flair_dlg::edit_flair_dlg(const std::string& title, bool mod_only, bool texteditable)
    : new_flair_dlg(title, mod_only, texteditable) {}

// ================================================================ collections

new_collection_dlg::new_collection_dlg() : new_collection_dlg(std::string(), std::string(), false) {}

// The edit flag changes nothing but the introduction given to the accessibility layer: a new
// collection gets a sentence of instructions, an existing one gets none.
new_collection_dlg::new_collection_dlg(const std::string& t, const std::string& d, bool edit)
    : wxDialog(nullptr, wxID_ANY, wxString()) {
    title = make_field(this, "Collection title.");
    title->WriteText(wx(t));
    title->SetInsertionPoint(0);
    caret_on_first_focus(title, 0);
    description = make_field(this, "Collection description.");
    description->WriteText(wx(d));  // the caret ends after the description
    wxSizer* row = ok_row(this, ok);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(title, 1, wxEXPAND | wxALL, 5);
    column->Add(description, 1, wxEXPAND | wxALL, 5);
    column->Add(row, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    platform::expose_window(this, platform::WindowRole::dialog,
                            edit ? std::string() : "Enter your new collection information in the boxes provided.");
    title->SetFocus();
}

// As with the flair dialog, this reads the live controls and does not tell OK from Escape, so the
// result of ShowModal has to be checked first.
std::pair<std::string, std::string> new_collection_dlg::GetValue() const {
    return {utf8(title->GetValue()), utf8(description->GetValue())};
}

edit_collection_dlg::edit_collection_dlg(const std::string& t, const std::string& d)
    : new_collection_dlg(t, d, true) {}

// ================================================================ chooser

collection_dlg::collection_dlg(std::vector<ThingPtr> cols)
    : wxDialog(nullptr, wxID_ANY, wxString()), collections(std::move(cols)) {
    // Escape does nothing: there is no button to press.
    SetEscapeId(wxID_NONE);
    list = new platform::AccessibleList(this, "Collections.");
    list->SetAccessibleName("Collections.");
    // One row for each collection, also for one without a title, so that a row number stays valid
    // as an index into collections.
    for (const auto& c : collections) list->Append(text_of(c, "title"));
    text = make_field(this, "Collection description.", wxTE_READONLY | wxTE_MULTILINE | wxHSCROLL, wxSize(900, 900));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(list, 1, wxEXPAND | wxALL, 5);
    column->Add(text, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    // Focus and selection can move separately in a list, so both events refresh the description.
    // When one key press raises both, the second merely writes the same text again.
    list->Bind(platform::EVT_ROW_SELECTED, [this](platform::RowEvent& e) { selected(e.GetIndex()); });
    list->Bind(platform::EVT_ROW_FOCUSED, [this](platform::RowEvent& e) { selected(e.GetIndex()); });
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { activated(e.GetIndex()); });
    if (!collections.empty()) {
        list->Focus(0);
        list->Select(0);
        // The direct call fills the description for the starting row without relying on the list
        // to raise an event for a change made from code.
        selected(0);
    }
    platform::expose_window(this, platform::WindowRole::dialog, {});
    list->SetFocus();
}

// Rows outside the collections, such as a negative one, are ignored and leave the previous
// description in place.
void collection_dlg::selected(long row) {
    if (row < 0 || row >= static_cast<long>(collections.size())) return;
    text->Clear();
    text->WriteText(wx(text_of(collections[static_cast<std::size_t>(row)], "description")));
    // Writing leaves the caret behind the text; moving it to the start lets reading begin at the
    // first word.
    text->SetInsertionPoint(0);
    Refresh();
}

// The only place that sets value, so closing the dialog without activating a row leaves GetValue
// empty. The value is stored before the loop ends, and a record without a collection_id gives an
// empty string, not a missing value.
void collection_dlg::activated(long row) {
    if (row < 0 || row >= static_cast<long>(collections.size())) return;
    value = text_of(collections[static_cast<std::size_t>(row)], "collection_id");
    if (IsModal()) EndModal(kEnded);
}

// ================================================================ rule editor

rule_dlg::rule_dlg(ThingPtr r) : wxDialog(nullptr, wxID_ANY, "Rule Editor."), rule(std::move(r)) {
    subject = make_field(this, "Short Name.", 0, wxDefaultSize);
    subject->SetMaxLength(100);
    // A longer name from the service is shown whole: the limit holds for typing.
    subject->ChangeValue(wx(text_of(rule, "short_name")));
    subject->SetInsertionPointEnd();
    caret_on_first_focus(subject, -1);
    body = make_field(this, "Rule Description.", wxTE_MULTILINE, wxSize(700, 700));
    // ChangeValue sets the text without raising a text event, unlike SetValue.
    body->ChangeValue(wx(text_of(rule, "description")));
    bmenu = new platform::AccessibleList(this, "Rule Type.");
    bmenu->SetAccessibleName("rule Type.");
    // Rows follow kRuleKinds, which makes the index returned by rule_kind_row usable as a row
    // number.
    for (const char* k : kRuleKinds) bmenu->Append(k);
    const bool empty = is_empty_record(rule);
    // There are three cases. A known kind starts on its own row, an empty record starts on the
    // first row, and an existing rule of some other kind gets no starting row, so that kind() can
    // tell that nothing was chosen.
    if (auto row = rule_kind_row(rule)) {
        bmenu->Focus(static_cast<long>(*row));
        bmenu->Select(static_cast<long>(*row));
    } else if (empty) {
        bmenu->Focus(0);
        bmenu->Select(0);
    }
    // The label text picks the handler, so the strings here must match those of rule_buttons
    // exactly. A label that matches none of the three gets the cancel handler.
    for (const auto& label : rule_buttons(rule)) {
        auto* b = new wxButton(this, wxID_ANY, wx(label));
        buttons.push_back(b);
        if (label == "Create.")
            b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { create(); });
        else if (label == "Update.")
            b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { update_rule(); });
        else if (label == "Delete.")
            b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { remove(); });
        else
            b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : GetChildren()) column->Add(w, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    platform::expose_window(this, platform::WindowRole::dialog, "Rule Editor.");
    subject->SetFocus();
}

std::string rule_dlg::kind() const {
    const long row = bmenu->GetFocusedItem();
    // No kind chosen (a rule of a kind not offered): its own kind is kept.
    if (row < 0) return text_of(rule, "kind");
    return bmenu->GetItemText(row);
}

// Sending and reading the answer share one try block. If either throws, rule is untouched and the
// dialog stays open, so the moderator can try again with the same text.
void rule_dlg::create() {
    try {
        auto s = browse_session();
        const std::string answer = s->request_raw(
            "POST", "/api/add_subreddit_rule", {},
            add_rule_form(current_subreddit(), utf8(subject->GetValue()), utf8(body->GetValue()), kind()));
        // The record kept is built from the service's answer, not from the fields, so it holds
        // what was really stored.
        rule = rule_from_answer(answer);
    } catch (const std::exception&) {
        // The exception has to be fetched inside the catch block; outside it
        // std::current_exception gives null.
        core::send_error2(std::current_exception(), "An error occurred while saving your rule.");
        return;
    }
    speak_box("Rule Created!", kGreat);
    if (IsModal()) EndModal(kEnded);
}

// The result is built in a local first and assigned to rule only after the whole exchange
// succeeded. Until then rule must keep the old short name, because update_rule_form sends it to
// say which rule is meant.
void rule_dlg::update_rule() {
    ThingPtr updated;
    try {
        auto s = browse_session();
        const std::string answer = s->request_raw(
            "POST", "/api/update_subreddit_rule", {},
            update_rule_form(current_subreddit(), rule, utf8(subject->GetValue()), utf8(body->GetValue()), kind()));
        ThingPtr r = rule_from_answer(answer);
        // Only these three fields are taken from the answer; the other fields of the old record
        // are carried over.
        updated = with_fields(rule, {{"description", text_of(r, "description")},
                                     {"short_name", text_of(r, "short_name")},
                                     {"kind", text_of(r, "kind")}});
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "An error occurred while saving your rule.");
        return;
    }
    rule = updated;
    speak_box("Rule updated!", kGreat);
    if (IsModal()) EndModal(kEnded);
}

// The panel row is removed only after the request has gone through, so a failed request leaves
// both the row and the rule in place. An exception from the row removal is reported in the same
// way.
void rule_dlg::remove() {
    try {
        auto s = browse_session();
        s->request_raw("POST", "/api/remove_subreddit_rule", {}, remove_rule_form(current_subreddit(), rule));
        remove_focused_row();
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "An error occurred while deleting your rule.");
        return;
    }
    speak_box("Rule Deleted.", kGreat);
    // GetValue returns null after a deletion just as it does after "Cancel."; the deleted flag is
    // what tells the two apart.
    rule = nullptr;
    deleted = true;
    if (IsModal()) EndModal(kEnded);
}

// A null rule tells the opener to keep nothing. Since deleted stays false, the rule itself still
// exists.
void rule_dlg::cancel() {
    rule = nullptr;
    if (IsModal()) EndModal(kEnded);
}

// ================================================================ user flair

userflair_dlg::userflair_dlg(std::vector<std::pair<std::string, std::string>> rs, std::size_t which,
                             std::string who)
    : wxDialog(nullptr, wxID_ANY, "User Flair"), reddits(std::move(rs)), redditor(std::move(who)) {
    bmenu = new platform::AccessibleList(this, "Reddits.");
    bmenu->SetAccessibleName("Subreddits.");
    // The second string of a pair is shown in the list, while the first goes into the request
    // paths.
    for (const auto& r : reddits) bmenu->Append(r.second);
    if (which < reddits.size()) {
        bmenu->Focus(static_cast<long>(which));
        bmenu->Select(static_cast<long>(which));
    }
    // Bound after the starting row was set, because flairs is still null here and fillflairs would
    // use it. The first fill is the direct call further down.
    bmenu->Bind(platform::EVT_ROW_SELECTED, [this](platform::RowEvent& e) {
        // A negative row has to be dropped before the cast, which would turn it into a huge
        // unsigned number.
        if (e.GetIndex() < 0) return;
        // A failed fetch leaves the flair list empty, unreported.
        try {
            fillflairs(static_cast<std::size_t>(e.GetIndex()));
        } catch (const std::exception&) {
        }
    });
    flairs = new platform::AccessibleList(this, "Flairs.");
    flairs->SetAccessibleName("Flairs.");
    assign_button = new wxButton(this, wxID_ANY, "Assign.");
    cancel_button = new wxButton(this, wxID_ANY, "Cancel.");
    assign_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { assign(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
    try {
        // The first fill runs in the constructor, and an exception is recorded in failed instead
        // of leaving it, so the opener can ask the finished object.
        fillflairs(which);
    } catch (const std::exception&) {
        failed = true;
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : GetChildren()) column->Add(w, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
            cancel();
            return;
        }
        e.Skip();
    });
    platform::expose_window(this, platform::WindowRole::dialog, "user flair");
    bmenu->SetFocus();
}

// List, title and pairing are emptied before anything can throw, so after a failed fetch no flairs
// of the previous subreddit remain and assign answers that no flair is selected. A row past the
// end stops at the empty state without a request.
void userflair_dlg::fillflairs(std::size_t n) {
    flairs->DeleteAllItems();
    flairs->SetColumnTitle("");
    s.cleared();
    if (n >= reddits.size()) return;
    auto session = browse_session();
    const std::string body =
        session->get_raw("/r/" + reddit::Session::enc(reddits[n].first) + "/api/user_flair_v2");
    std::vector<FlairTemplate> templates = parse_user_flairs(body);
    flairs->SetColumnTitle("Flairs.");
    for (const auto& t : templates) flairs->Append(t.text);
    if (!templates.empty()) {
        flairs->Focus(0);
        flairs->Select(0);
    }
    // Done last, because the templates are moved away here and the loop above still needs them.
    // From now on the pairing ties these flairs to row n.
    s.filled(n, std::move(templates));
}

// The subreddit used is the one the flair list was filled for, taken from the pairing, and not
// simply the row focused now. This keeps a flair id from being sent to another subreddit.
void userflair_dlg::assign() {
    const FlairPairing::Choice choice = s.choose(bmenu->GetFocusedItem(), flairs->GetFocusedItem());
    if (choice.oops) {
        speak_box(*choice.oops, kOops);
        return;
    }
    try {
        auto session = browse_session();
        // Indexing reddits is in range because fillflairs records a row only after checking it
        // against the size of that vector.
        session->request_raw("POST",
                             "/r/" + reddit::Session::enc(reddits[choice.subreddit_row].first) + "/api/selectflair/",
                             {}, selectflair_form(redditor, choice.flair));
    } catch (const std::exception&) {
        core::send_error2(std::current_exception(), "I could not set this flair.");
        // Returning here keeps the dialog open, so another flair can be tried.
        return;
    }
    speak_box("Flair assigned!", kGreat);
    if (IsModal()) EndModal(kEnded);
}

void userflair_dlg::cancel() {
    if (IsModal()) EndModal(kEnded);
}

}  // namespace modtools
