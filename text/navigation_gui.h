// A read-only text view: a multi-line wxTextCtrl bound to the quick-navigation
// keys and the link and refresh menu, holding the element list of the text it
// shows. Each field keeps its own element list, so a view shown again after
// another view was open still navigates its own text.
//
// A screen binds its field once (ReadOnlyView::bind), then fills it through
// the view (show, show_html, show_plain); the view converts caret positions
// between the text model and the field in one place (text/navigation.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/link_menu.h"
#include "text/navigation.h"

class wxKeyEvent;
class wxTextCtrl;
class wxWindow;

namespace webhandler {
class parser;
}

namespace text {

// What the view's menu and Enter do. Items without a link act on the open
// post, so a view offers them only when it shows that post's body.
struct ViewActions {
    // The view shows the open post's body: the menu offers "Refresh.",
    // "Refresh in other view." and, for an image post, "Run OCR.".
    bool post_body = false;
    // Enter on a link and "Open.": opens the address inside the program or
    // in the browser. Empty: the browser (scheme rule applies).
    std::function<void(const std::string& link)> open_link;
    std::function<void()> refresh;                                // "Refresh."
    std::function<std::optional<std::string>()> post_markdown;    // raw text for "Refresh in other view."
    std::function<bool()> image_post;                             // offer "Run OCR."
    std::function<void()> run_ocr;                                // "Run OCR."
};

// The actions views get when their screen passes none: the program installs
// a source that fills open_link with its in-program opener.
void set_default_view_actions(std::function<ViewActions()> source);
ViewActions default_view_actions();

class ReadOnlyView {
public:
    // Binds the keys and the menu to the field. The view lives as long as
    // the field; binding a field again replaces its actions.
    static ReadOnlyView& bind(wxTextCtrl* field, ViewActions actions);
    static ReadOnlyView& bind(wxTextCtrl* field);  // default_view_actions()
    // The view of a field; null when it was never bound.
    static ReadOnlyView* of(const wxWindow* field);

    // Fills the field with the parser's rendering (spoken when `mode` is on,
    // markdown otherwise), keeps the parser and puts the caret at the start.
    void show(webhandler::parser parser, bool mode);
    void show_html(std::string_view html, bool mode);
    // The same in the reading mode set now (g.mode).
    void show(webhandler::parser parser);
    void show_html(std::string_view html);
    // Fills the field with a text that has no element list (raw or converted
    // markdown): the keys then find nothing.
    void show_plain(std::string_view text);

    wxTextCtrl* field() const { return field_; }
    const webhandler::parser* web() const;
    bool mode() const { return mode_; }
    // The address of the link last found at the caret; empty when none.
    const std::string& link() const { return link_; }
    ViewActions& actions() { return actions_; }

    // The caret as a model index, and moving it there.
    long caret() const;
    void set_caret(long model);

    // The key-down handler (quick-navigation keys, Enter, the menu key).
    void handle_key(wxKeyEvent& event);
    // The context menu at the caret.
    void context_menu();
    // Runs one menu item (the menu's fixed ids).
    void run_menu_item(int id);
    // The menu's items at the caret.
    std::vector<WebMenuItem> menu_items();

    ~ReadOnlyView();

private:
    explicit ReadOnlyView(wxTextCtrl* field);
    void fill(const std::string& rendering);
    bool current();  // false (and the element list dropped) when the field's text was replaced elsewhere

    wxTextCtrl* field_;
    ViewActions actions_;
    std::shared_ptr<const webhandler::parser> web_;
    bool mode_ = true;
    TextPositions positions_;
    std::string link_;
    NavMemory memory_;
    std::vector<WebMenuItem> last_menu_;
};

}  // namespace text
