// The sound preview: the event sounds of the chosen pack, one row each,
// played on Enter.
#include "core/mywin.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "settings/settings_logic.h"

namespace {

constexpr const char* kSoundsHelp =
    "this is the learn sounds screen. Press enter on a sound in the list to hear its sound. to go back, go to the "
    "bottom of the list.";

}  // namespace

void Mywin::learn_sounds() {
    auto* p = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    p->help = kSoundsHelp;
    panel = p;
    p->SetBackgroundColour(*wxWHITE);

    auto* hbox = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxEXPAND | wxALIGN_LEFT | wxALL;
    hbox->Add(new wxStaticText(p, wxID_ANY, "Sounds."), 0, flags, 5);

    auto* list = new platform::AccessibleList(p, "Sounds.", wxID_ANY, wxDefaultPosition, wxSize(250, 250));
    soundslist = list;
    for (const auto& s : settings::preview_sounds()) list->Append(s.row);
    list->Focus(0);
    list->Select(0);
    list->Bind(platform::EVT_ROW_ACTIVATED, [this](platform::RowEvent& e) { playsound(e); });
    list->Bind(wxEVT_DESTROY, [this, list](wxWindowDestroyEvent& e) {
        e.Skip();
        // When the whole window goes, its members are gone before its children.
        if (e.GetEventObject() != list || IsBeingDeleted()) return;
        if (soundslist == list) soundslist = nullptr;
    });
    hbox->Add(list, 1, flags, 5);

    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        // The screen is over; its panel may stay hidden a little longer for
        // the screen reader, but nothing may play from its list any more.
        soundslist = nullptr;
        gohome(e);
    });
    hbox->Add(close, 1, flags, 5);

    auto* vbox = new wxBoxSizer(wxVERTICAL);
    vbox->Add(hbox, 0);
    p->SetSizer(vbox);

    showpanel(p);
    list->SetFocus();
}

void Mywin::playsound(platform::RowEvent& event) { playsound(event.GetIndex()); }

void Mywin::playsound(long row) {
    const auto& sounds = settings::preview_sounds();
    if (row < 0 || static_cast<std::size_t>(row) >= sounds.size()) return;
    // The pack is read at each press: the sound is the chosen pack's.
    core::play(core::pack_sound(sounds[static_cast<std::size_t>(row)].sound));
}
