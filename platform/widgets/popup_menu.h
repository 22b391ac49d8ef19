// Pop-up menus with fixed ids: the screen lists its entries, the menu is shown
// modally and the chosen id comes back (wxID_NONE when the menu is dismissed).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxMenu;
class wxWindow;

namespace platform {

struct MenuEntry {
    int id = 0;           // fixed id of the entry; kMenuSeparator for a separator line
    std::string label;    // UTF-8
    bool enabled = true;
};

// The id of a separator line among the entries (the same value as wxID_SEPARATOR).
inline constexpr int kMenuSeparator = -2;
// What popup_menu returns when nothing was chosen (the same value as wxID_NONE).
inline constexpr int kMenuNone = -3;

std::unique_ptr<wxMenu> build_menu(const std::vector<MenuEntry>& entries);

// Shows the menu at the mouse pointer (or at x, y in `owner`'s client
// coordinates) and returns the chosen id, or kMenuNone.
int popup_menu(wxWindow* owner, const std::vector<MenuEntry>& entries);
int popup_menu(wxWindow* owner, const std::vector<MenuEntry>& entries, int x, int y);

// Tests replace the modal menu by a chooser that answers at once; pass an
// empty function to show real menus again.
using MenuChooser = std::function<int(wxWindow* owner, const std::vector<MenuEntry>& entries)>;
void set_menu_chooser(MenuChooser chooser);

}  // namespace platform
