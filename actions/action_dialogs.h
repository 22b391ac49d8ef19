// The small modal dialogs of the post and comment actions: the award
// dialog, the distinction chooser and the link flair chooser. Each opener
// shows its dialog, reads its value and destroys it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "actions/actions_logic.h"

class wxCheckBox;
class wxTextCtrl;
namespace platform {
class AccessibleList;
}

namespace actions {

// What the award dialog gives: the award id, anonymous or not, the message.
struct AwardChoice {
    std::string id;
    bool anonymous = false;
    std::string message;
};

// Awards of the table, with price, name and description; an "Anonymous."
// box and an optional message. OK, Escape and the close box all give the
// award under the cursor; the confirmation that follows is where the user
// backs out.
class award : public wxDialog {
public:
    explicit award(const std::vector<core::AwardRow>& table);
    // None only when the table is empty.
    std::optional<AwardChoice> GetValue() const;

    platform::AccessibleList* bmenu = nullptr;
    wxCheckBox* anon = nullptr;
    wxTextCtrl* t1 = nullptr;

private:
    std::vector<core::AwardRow> table_;
};
// None when the table holds no award (nothing is shown then).
std::optional<AwardChoice> award_dlg(const std::vector<core::AwardRow>& table);

// A one-list chooser whose value counts only when the user chose a row:
// OK, Enter or a double click. Escape and the close box give nothing.
class one_list_chooser : public wxDialog {
public:
    one_list_chooser(const std::string& column, const std::string& name, const std::vector<std::string>& rows);
    void endit();
    std::optional<std::size_t> GetValue() const;

    platform::AccessibleList* bmenu = nullptr;
    bool chosen = false;
    std::size_t rows = 0;
};

// The distinction kinds "yes", "admin", "special"; none when dismissed.
class distinguish : public one_list_chooser {
public:
    distinguish();
};
std::optional<std::string> distinguish_dlg();

// The link flairs by their text; the chosen template's id, none when
// dismissed (or when there is no flair, when nothing is shown).
class cflair : public one_list_chooser {
public:
    explicit cflair(const std::vector<FlairChoice>& s);
    std::vector<FlairChoice> flairs;
};
std::optional<std::string> choose_flair(const std::vector<FlairChoice>& s);

}  // namespace actions
