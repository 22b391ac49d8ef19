/*
 * Connects a wxTextCtrl to the navigation logic and a context menu, through one ReadOnlyView per
 * field kept in a static map until the field is destroyed. Filling a view replaces the position
 * map and the field's text together, and a navigation key or the menu first checks through
 * current() that the field still holds that text. Only then is the caret converted and the result
 * applied. menu_items() records the link and the items that run_menu_item() acts on, so it has to
 * run first.
 */
#include "text/navigation_gui.h"

#include <map>

#include <wx/textctrl.h>
#include <wx/window.h>

#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/widgets/popup_menu.h"
#include "text/webhandler.h"

namespace text {
namespace {

std::map<const wxWindow*, std::unique_ptr<ReadOnlyView>>& views() {
    static std::map<const wxWindow*, std::unique_ptr<ReadOnlyView>> all;
    return all;
}

std::function<ViewActions()>& default_source() {
    static std::function<ViewActions()> source;
    return source;
}

bool is_menu_key(const wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_MENU || e.GetKeyCode() == WXK_WINDOWS_MENU) return true;
    return e.GetKeyCode() == WXK_F10 && e.GetModifiers() == wxMOD_SHIFT;
}

}  // namespace

void set_default_view_actions(std::function<ViewActions()> source) { default_source() = std::move(source); }

ViewActions default_view_actions() {
    // The source is asked again on each call. With none installed the callbacks stay empty, and
    // links then go to the browser.
    auto& source = default_source();
    return source ? source() : ViewActions{};
}

ReadOnlyView::ReadOnlyView(wxTextCtrl* field) : field_(field) {}
ReadOnlyView::~ReadOnlyView() = default;

ReadOnlyView& ReadOnlyView::bind(wxTextCtrl* field) { return bind(field, default_view_actions()); }

ReadOnlyView& ReadOnlyView::bind(wxTextCtrl* field, ViewActions actions) {
    auto& all = views();
    auto it = all.find(field);
    // Handlers are attached on the first bind only. A second set would handle again each key that
    // the first one skips, so later calls just swap the actions.
    if (it == all.end()) {
        it = all.emplace(field, std::unique_ptr<ReadOnlyView>(new ReadOnlyView(field))).first;
        // The lambda captures the field and looks the view up at each event, so once the view is
        // erased the event simply passes on.
        field->Bind(wxEVT_KEY_DOWN, [field](wxKeyEvent& e) {
            if (ReadOnlyView* v = ReadOnlyView::of(field))
                v->handle_key(e);
            else
                e.Skip();
        });
        field->Bind(wxEVT_CONTEXT_MENU, [field](wxContextMenuEvent& e) {
            if (ReadOnlyView* v = ReadOnlyView::of(field))
                v->context_menu();
            else
                e.Skip();
        });
        field->Bind(wxEVT_DESTROY, [field](wxWindowDestroyEvent& e) {
            // Destroy events travel up from child windows, so the check keeps a child's end from
            // erasing this field's view.
            if (e.GetEventObject() == field) views().erase(field);
            e.Skip();
        });
    }
    it->second->actions_ = std::move(actions);
    return *it->second;
}

ReadOnlyView* ReadOnlyView::of(const wxWindow* field) {
    auto& all = views();
    auto it = all.find(field);
    return it == all.end() ? nullptr : it->second.get();
}

const webhandler::parser* ReadOnlyView::web() const { return web_.get(); }

void ReadOnlyView::fill(const std::string& rendering) {
    positions_ = TextPositions(rendering);
    link_.clear();
    // The memory holds plain pointers into the previous parser, which it does not own, so it has
    // to go with the text it came from.
    memory_ = {};
    field_->SetValue(wxString::FromUTF8(positions_.field_text()));
    field_->SetInsertionPoint(0);
    field_->ShowPosition(0);
}

void ReadOnlyView::show(webhandler::parser parser, bool mode) {
    auto web = std::make_shared<const webhandler::parser>(std::move(parser));
    mode_ = mode;
    fill(mode ? web->modified() : web->markdown());
    web_ = std::move(web);
}

void ReadOnlyView::show_html(std::string_view html, bool mode) { show(webhandler::parser(html), mode); }

void ReadOnlyView::show(webhandler::parser parser) { show(std::move(parser), core::g.mode); }
void ReadOnlyView::show_html(std::string_view html) { show_html(html, core::g.mode); }

void ReadOnlyView::show_plain(std::string_view text) {
    // With no element list a quick-navigation key is consumed in silence, while Enter still
    // reaches the field.
    web_.reset();
    fill(std::string(text));
}

bool ReadOnlyView::current() {
    // A screen that wrote its field directly left text the element list does
    // not describe: navigate nothing rather than the wrong places.
    if (field_->GetValue().utf8_string() == positions_.field_text()) return true;
    web_.reset();
    memory_ = {};
    // The map is rebuilt from what the field holds now, so caret() keeps giving indexes that fit
    // the text. The comparison above is exact, line ends included.
    positions_ = TextPositions(field_->GetValue().utf8_string());
    return false;
}

long ReadOnlyView::caret() const { return positions_.to_model(field_->GetInsertionPoint()); }

void ReadOnlyView::set_caret(long model) {
    long pos = positions_.to_field(model);
    field_->SetInsertionPoint(pos);
    field_->ShowPosition(pos);
}

void ReadOnlyView::handle_key(wxKeyEvent& e) {
    if (!e.ControlDown() && is_menu_key(e)) {
        context_menu();
        return;
    }
    NavInput in;
    in.is_return = e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER;
    wxChar uc = e.GetUnicodeKey();
    in.ch = uc == WXK_NONE ? 0 : static_cast<char32_t>(uc);
    in.shift = e.ShiftDown();
    in.ctrl = e.ControlDown();
    // Leaving here spares ordinary keys the comparison of the whole text in current().
    if (in.ctrl || (!in.is_return && !find_nav_key(in.ch))) {
        e.Skip();
        return;
    }
    // Has to come before web_ and caret() are read below, because it may drop the element list and
    // replace the position map.
    current();
    NavDecision d = decide_navigation(web_.get(), mode_, caret(), in, &memory_);
    if (d.link) {
        link_ = *d.link;
        if (actions_.open_link)
            actions_.open_link(link_);
        else
            open_in_browser(link_);
    }
    if (d.caret) set_caret(*d.caret);
    if (!d.speech.empty()) core::speak(d.speech);
    if (d.pass_on) e.Skip();
}

std::vector<WebMenuItem> ReadOnlyView::menu_items() {
    current();
    // Overwritten even when no link is found, so the menu cannot offer a link left from an earlier
    // key press.
    link_ = link_at(web_.get(), mode_, caret()).value_or(std::string());
    bool image = actions_.image_post && actions_.image_post();
    last_menu_ = web_menu_items(!link_.empty(), actions_.post_body, image);
    return last_menu_;
}

void ReadOnlyView::context_menu() {
    menu_items();
    if (last_menu_.empty()) return;
    std::vector<platform::MenuEntry> entries;
    for (const auto& item : last_menu_) entries.push_back({item.id, item.label, true});
    int id = platform::popup_menu(field_, entries);
    // An id that matches no recorded item falls through the loop in run_menu_item() and does
    // nothing.
    run_menu_item(id);
}

void ReadOnlyView::run_menu_item(int id) {
    for (const auto& item : last_menu_) {
        if (item.id != id) continue;
        switch (item.action) {
            case WebAction::Open:
                if (actions_.open_link)
                    actions_.open_link(link_);
                else
                    open_in_browser(link_);
                break;
            case WebAction::Copy: copy_link(link_); break;
            case WebAction::OpenInBrowser: open_in_browser(link_); break;
            case WebAction::Refresh:
                if (actions_.refresh) actions_.refresh();
                break;
            case WebAction::RefreshOther:
                if (actions_.post_markdown) {
                    // The raw text replaces the element list too, so the keys find nothing in it;
                    // a nullopt leaves the view as it was.
                    if (auto raw = actions_.post_markdown()) show_plain(*raw);
                }
                break;
            case WebAction::RunOcr:
                if (actions_.run_ocr) actions_.run_ocr();
                break;
        }
        return;
    }
}

}  // namespace text
