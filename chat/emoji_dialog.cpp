// The Snoo emoji chooser: the 40 emoji by name; activating a row chooses.
#include "chat/chat_ui.h"
#include "chat/emoji.h"

#include <wx/sizer.h>

#include "platform/widgets/accessible_window.h"

namespace chat {

emoji_l::emoji_l() : wxDialog(nullptr, wxID_ANY, wxString()) {
    // Without a title the toolkit's frame is heard as nothing at all.
    platform::expose_window(this, platform::WindowRole::dialog, {});
    menu = new platform::AccessibleList(this, "Emoji's.", wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    for (const SnooEmoji& e : kSnooEmoji) menu->Append(std::string(e.name));
    menu->Focus(0);
    menu->Select(0);
    menu->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { endit2(e.GetIndex()); });
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(menu, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    menu->SetFocus();
}

void emoji_l::endit2(long row) {
    if (row < 0 || row >= static_cast<long>(kSnooEmoji.size())) return;
    v = std::string(kSnooEmoji[static_cast<std::size_t>(row)].code);
    if (IsModal()) EndModal(1);
}

std::optional<std::string> pick_emoji() {
    auto* dlg = new emoji_l();
    const int code = dlg->ShowModal();
    std::optional<std::string> out;
    if (code != wxID_CANCEL && !dlg->GetValue().empty()) out = dlg->GetValue();
    dlg->Destroy();
    return out;
}

}  // namespace chat
