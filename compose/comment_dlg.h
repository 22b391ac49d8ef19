// The comment editor: the text being answered, read-only under "Original
// content.", an entry field with the editor tools, "Post." and "Cancel.".
// make_comment (compose/editors.h) opens it; this header is for the opener
// and the tests that drive the dialog.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "compose/editor_logic.h"
#include "compose/editor_tools.h"
#include "compose/editors.h"

class wxButton;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

namespace compose {

class comment_dlg : public wxDialog {
public:
    comment_dlg(wxWindow* parent, const std::string& prompt, const std::string& original, SendComment funct,
                const std::string& default_value = "");

    // "Post." and Ctrl+Enter: posts the entry text; closes on success.
    void dopost();
    // "Cancel." and Escape: closes with no result.
    void cancel();

    reddit::ThingPtr GetValue() const { return outcome.result(); }
    void SetValue(const std::string& value);

    wxStaticText* label = nullptr;
    wxTextCtrl* original_box = nullptr;  // "Original content."
    wxTextCtrl* input = nullptr;         // the entry field
    wxTextCtrl* body = nullptr;          // the same field, as the editor tools know it
    wxButton* post_button = nullptr;
    wxButton* cancel_button = nullptr;
    CommentOutcome outcome;

private:
    void on_key(wxKeyEvent& event);

    SendComment funct_;
    std::unique_ptr<EditorTools> tools_;
};

}  // namespace compose
