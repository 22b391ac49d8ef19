/*
 * Turns a list of entries into a wxMenu, runs it modally and hands back the chosen id. Both
 * popup_menu overloads end in one private function, which asks the installed chooser first and
 * builds a real menu only when there is none.
 */
#include "platform/widgets/popup_menu.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace platform {

static_assert(kMenuSeparator == wxID_SEPARATOR && kMenuNone == wxID_NONE);

namespace {

MenuChooser& chooser() {
    static MenuChooser c;
    return c;
}

int show(wxWindow* owner, const std::vector<MenuEntry>& entries, const wxPoint& at) {
    // The chooser is asked before the checks below, so it can answer with a null owner or an empty
    // list.
    if (chooser()) return chooser()(owner, entries);
    if (!owner || entries.empty()) return kMenuNone;
    std::unique_ptr<wxMenu> menu = build_menu(entries);
    const int id = owner->GetPopupMenuSelectionFromUser(*menu, at);
    return id == wxID_NONE ? kMenuNone : id;
}

}  // namespace

std::unique_ptr<wxMenu> build_menu(const std::vector<MenuEntry>& entries) {
    auto menu = std::make_unique<wxMenu>();
    for (const auto& e : entries) {
        if (e.id == kMenuSeparator) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* item = menu->Append(e.id, wxString::FromUTF8(e.label));
        item->Enable(e.enabled);
    }
    return menu;
}

int popup_menu(wxWindow* owner, const std::vector<MenuEntry>& entries) {
    return show(owner, entries, wxDefaultPosition);
}

int popup_menu(wxWindow* owner, const std::vector<MenuEntry>& entries, int x, int y) {
    return show(owner, entries, wxPoint(x, y));
}

void set_menu_chooser(MenuChooser c) { chooser() = std::move(c); }

}  // namespace platform
