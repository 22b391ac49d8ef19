#include "core/prompts_dialogs.h"
#include "core/spell_menu.h"

#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_window.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace core {

namespace {
PromptFieldHook g_field_hook;
}  // namespace

void set_prompt_field_hook(PromptFieldHook hook) { g_field_hook = std::move(hook); }

mkm::mkm(wxWindow* parent, const wxString& title, const wxString& caption, bool new_lines,
         const wxString& default_value, const std::optional<wxString>& original, long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style) {
    // Creation order is the keyboard order: the question, the reference
    // text (when there is one), the field, then OK and Cancel.
    auto* label = new wxStaticText(this, wxID_ANY, title);
    if (original) {
        original_box = new wxTextCtrl(this, wxID_ANY, *original, wxDefaultPosition, wxSize(500, 700),
                                      wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
        platform::set_accessible_name(original_box, "Original content.");
        original_box->SetName("Original content.");
    }
    long field_style = new_lines ? wxTE_MULTILINE : 0;
    input = new wxTextCtrl(this, wxID_ANY, default_value, wxDefaultPosition, wxSize(400, 300),
                           field_style);
    body = input;
    platform::set_accessible_name(input, title.utf8_string());
    input->SetInsertionPointEnd();
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxALL, 5);
    column->Add(input, 1, wxEXPAND | wxALL, 5);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    if (original_box) {
        // The reference text sits beside the column, so a long text never
        // pushes the field and the buttons off the screen.
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(original_box, 0, wxEXPAND | wxALL, 5);
        row->Add(column, 1, wxEXPAND);
        SetSizerAndFit(row);
    } else {
        SetSizerAndFit(column);
    }
    input->Bind(wxEVT_KEY_DOWN, &mkm::spellcheck, this);
    core::attach_spelling(input, new_lines);
    if (g_field_hook) g_field_hook(*this, new_lines);
    input->SetFocus();
    // The caption names the dialog when there is one; otherwise it is heard
    // by its question, as its title bar reads.
    if (!caption.empty()) SetName(caption);
    platform::expose_window(this, platform::WindowRole::dialog, caption.utf8_string());
}

wxString mkm::GetValue() const { return input->GetValue(); }

void mkm::spellcheck(wxKeyEvent& event) { event.Skip(); }

mkm2::mkm2() : wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    enable_button = new wxButton(this, wxID_ANY, "Enable.");
    disable_button = new wxButton(this, wxID_ANY, "Disable");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(enable_button, 1, wxEXPAND | wxALL, 5);
    column->Add(disable_button, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    enable_button->Bind(wxEVT_BUTTON, &mkm2::enable, this);
    disable_button->Bind(wxEVT_BUTTON, &mkm2::disable, this);
    // Escape has no meaning here; closing any other way leaves the answer
    // at false.
    SetEscapeId(wxID_NONE);
    enable_button->SetFocus();
    // Without a title it is still announced as a dialog, then its buttons.
    platform::expose_window(this, platform::WindowRole::dialog, {});
}

void mkm2::enable(wxCommandEvent&) {
    value = true;
    EndModal(1);
}

void mkm2::disable(wxCommandEvent&) {
    value = false;
    EndModal(1);
}

}  // namespace core
