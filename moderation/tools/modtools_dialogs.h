// The moderator's dialogs. The openers in moderation/tools/modtools.h show
// them; this header is for the openers and for the tests that drive them.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/wxg.h"
#include "moderation/tools/modtools_logic.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;
namespace platform { class AccessibleList; class RowEvent; }

namespace modtools {

// The signed-in session (g.reddit); throws when no one is signed in.
std::shared_ptr<reddit::Session> browse_session();
// Removes the focused row of the moderation panel's item list and its
// record of g.messages (the row whose rule was just deleted).
void remove_focused_row();

// ------------------------------------------------------------ the frame
// A modal dialog without parent or title: its controls in one column, a
// confirming button that runs end1, "Cancel." and Escape that run end2.
// The close box ends the loop with wxID_CANCEL; every button ends it with 1.
class ModDialog : public wxDialog {
public:
    ModDialog();
    virtual void end1() = 0;
    void end2();
    void endit();
    bool cancelled() const { return cancelled_; }

protected:
    // A single-line field of 300 by 300 with an accessible name, caret at 0.
    wxTextCtrl* field(const std::string& name);
    // A report list of one column.
    platform::AccessibleList* list(const std::string& column, const std::string& name,
                                   const std::vector<std::string>& rows);
    wxButton* button(const std::string& label, bool confirming);
    // Lays out the controls in creation order and starts in `first`.
    void lay_out(wxWindow* first);
    // Shows the missing-field message; true when one was missing.
    bool refuse_missing(const std::vector<Required>& fields);

    bool cancelled_ = false;
};

// Removal reason editor: title and message.
class newreason_dlg : public ModDialog {
public:
    newreason_dlg();
    void end1() override;
    std::optional<std::pair<std::string, std::string>> GetValue() const { return t; }

    wxTextCtrl* t1 = nullptr;
    wxTextCtrl* t2 = nullptr;
    wxButton* save = nullptr;
    wxButton* cancel = nullptr;
    std::optional<std::pair<std::string, std::string>> t;

protected:
    explicit newreason_dlg(const ThingPtr& reason);
};

class removalupdate : public newreason_dlg {
public:
    explicit removalupdate(const ThingPtr& reason);
    ThingPtr id;
};

// Removal: note, spam mark, reason.
class removeit : public ModDialog {
public:
    explicit removeit(std::vector<ThingPtr> ids);
    void end1() override;

    struct Value {
        std::string note;
        bool spam = false;
        ThingPtr reason;  // null when the subreddit has none
    };
    std::optional<Value> GetValue() const { return t; }

    std::vector<ThingPtr> ids;
    wxTextCtrl* t1 = nullptr;
    wxCheckBox* mod = nullptr;
    platform::AccessibleList* idlist = nullptr;
    wxButton* go = nullptr;
    wxButton* cancel = nullptr;
    std::optional<Value> t;
};

// Moderator note: text, the comment/submission choice, category.
class moddialog : public ModDialog {
public:
    explicit moddialog(std::vector<ThingPtr> info);
    void end1() override;
    void cmod1();
    void cmod2();

    struct Value {
        std::string note;
        ThingPtr item;
        std::optional<std::string> code;
    };
    std::optional<Value> GetValue() const { return t; }

    std::vector<ThingPtr> info;
    wxTextCtrl* t1 = nullptr;
    wxCheckBox* mod1 = nullptr;  // null for a post
    wxCheckBox* mod2 = nullptr;
    platform::AccessibleList* idlist = nullptr;
    wxButton* go = nullptr;
    wxButton* cancel = nullptr;
    std::optional<Value> t;
};

// Ban: person, reason, duration.
class banscreen : public ModDialog {
public:
    explicit banscreen(const std::string& author);
    void end1() override;

    struct Value {
        std::string name;
        std::string reason;
        std::string duration;
    };
    std::optional<Value> GetValue() const { return t; }

    wxTextCtrl* t1 = nullptr;
    wxTextCtrl* t2 = nullptr;
    platform::AccessibleList* idlist = nullptr;
    wxButton* go = nullptr;
    wxButton* cancel = nullptr;
    std::optional<Value> t;
};

// ------------------------------------------------------------ OK dialogs
// Flair template: text and two flags, one OK button (Enter). Escape and the
// close box end it with wxID_CANCEL, so nothing is sent.
class new_flair_dlg : public wxDialog {
public:
    new_flair_dlg();
    std::tuple<std::string, bool, bool> GetValue() const;

    wxTextCtrl* text = nullptr;
    wxCheckBox* modonly = nullptr;
    wxCheckBox* editable = nullptr;
    wxButton* ok = nullptr;

protected:
    new_flair_dlg(const std::string& title, bool modonly, bool texteditable);
};

class edit_flair_dlg : public new_flair_dlg {
public:
    edit_flair_dlg(const std::string& title, bool modonly, bool texteditable);
};

// Collection: title and description, one OK button, as the flair dialog.
class new_collection_dlg : public wxDialog {
public:
    new_collection_dlg();
    std::pair<std::string, std::string> GetValue() const;

    wxTextCtrl* title = nullptr;
    wxTextCtrl* description = nullptr;
    wxButton* ok = nullptr;

protected:
    new_collection_dlg(const std::string& title, const std::string& description, bool edit);
};

class edit_collection_dlg : public new_collection_dlg {
public:
    edit_collection_dlg(const std::string& title, const std::string& description);
};

// ------------------------------------------------------------ chooser
class collection_dlg : public wxDialog {
public:
    explicit collection_dlg(std::vector<ThingPtr> collections);
    // The activated collection's id; none before an activation.
    std::optional<std::string> GetValue() const { return value; }
    void selected(long row);
    void activated(long row);

    std::vector<ThingPtr> collections;
    platform::AccessibleList* list = nullptr;
    wxTextCtrl* text = nullptr;
    std::optional<std::string> value;
};

// ------------------------------------------------------------ rule editor
class rule_dlg : public wxDialog {
public:
    explicit rule_dlg(ThingPtr rule);
    void create();
    void update_rule();
    void remove();  // "Delete."
    void cancel();
    // The record to keep; null after "Delete." and "Cancel.".
    ThingPtr GetValue() const { return rule; }
    // True once "Delete." removed the rule.
    bool deleted = false;

    ThingPtr rule;
    wxTextCtrl* subject = nullptr;
    wxTextCtrl* body = nullptr;
    platform::AccessibleList* bmenu = nullptr;
    std::vector<wxButton*> buttons;

private:
    std::string kind() const;
};

// ------------------------------------------------------------ user flair
class userflair_dlg : public wxDialog {
public:
    userflair_dlg(std::vector<std::pair<std::string, std::string>> reddits, std::size_t which,
                  std::string redditor);
    // Fills the flair list for subreddit row n; throws when the fetch fails.
    void fillflairs(std::size_t n);
    void assign();
    void cancel();

    std::vector<std::pair<std::string, std::string>> reddits;
    std::string redditor;
    FlairPairing s;
    bool failed = false;  // the first fill failed: the dialog is not shown
    platform::AccessibleList* bmenu = nullptr;
    platform::AccessibleList* flairs = nullptr;
    wxButton* assign_button = nullptr;
    wxButton* cancel_button = nullptr;
};

}  // namespace modtools
