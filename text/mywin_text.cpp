// The main window's side of the read-only views: the information keys, the
// keys and menu of a text view, following links and scrolling mode on the
// stream list. Each forwards to the text views' own code.
#include "core/mywin.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_list.h"
#include "platform/widgets/row_event.h"
#include "reddit/objects.h"
#include "reddit/session.h"
#include "text/info_keys.h"
#include "text/link_menu.h"
#include "text/navigation_gui.h"
#include "text/quick_comments.h"
#include "text/scrolling.h"
#include "text/scrolling_gui.h"

// Scrolling mode and the quick comment view of the stream list.
struct StreamScrolling {
    std::unique_ptr<text::ScrollingMode> scrolling;
    std::unique_ptr<text::QuickComments> quick;
};

namespace {

std::shared_ptr<reddit::Session> signed_in() {
    auto* s = std::any_cast<std::shared_ptr<reddit::Session>>(&core::g.reddit);
    return s ? *s : nullptr;
}

template <class W>
bool post_list_focused(W& w, long& row) {
    if constexpr (requires { w.creddit->GetFocusedItem(); }) {
        if (w.creddit && wxWindow::FindFocus() == w.creddit) {
            row = w.creddit->GetFocusedItem();
            return true;
        }
    }
    return false;
}

template <class W>
bool message_screen_shown(W& w) {
    if constexpr (requires { w.messagepanel; }) {
        return w.messagepanel != nullptr;
    } else {
        return false;
    }
}

template <class W>
void hide_message_screen(W& w) {
    if constexpr (requires { w.messagepanel->Hide(); }) {
        if (w.messagepanel) w.messagepanel->Hide();
    }
}

// The post behind the focused row of the stream list (a comment's post is
// not spoken: it would need the service).
template <class W>
std::shared_ptr<const reddit::Submission> stream_post(W& w) {
    if constexpr (requires { w.stream->GetFocusedItem(); }) {
        if (!w.stream) return nullptr;
        const long row = w.stream->GetFocusedItem();
        if (row < 0 || static_cast<std::size_t>(row) >= core::g.savedsubs.size()) return nullptr;
        return reddit::as<reddit::Submission>(core::g.savedsubs[static_cast<std::size_t>(row)]);
    } else {
        return nullptr;
    }
}

// Views that a screen binds without actions of its own follow post links
// inside the program, through the main window.
const bool default_actions_installed = [] {
    text::set_default_view_actions([] {
        text::ViewActions a;
        a.open_link = [](const std::string& link) {
            if (core::g.cl) core::g.cl->openlink(link);
            else text::open_in_browser(text::resolve_link(link));
        };
        return a;
    });
    return true;
}();

}  // namespace

core::ThingPtr Mywin::c_post() {
    long row = -1;
    const bool list = post_list_focused(*this, row);
    return text::info_item(list, row, core::g.subrc, cpost);
}

void Mywin::press_info_key(int key) {
    core::ThingPtr item = c_post();
    if (!item) return;
    // A comment's post title: the open post's, when the comment does not carry it.
    std::string title;
    if (auto p = reddit::as<reddit::Submission>(post)) title = p->title;
    text::info_keys().press(key, item.get(), title);
}

void Mywin::handle_web_navigation(wxKeyEvent& event) {
    auto* field = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (text::ReadOnlyView* view = field ? text::ReadOnlyView::of(field) : nullptr) {
        view->handle_key(event);
        return;
    }
    event.Skip();
}

void Mywin::webcontext(wxContextMenuEvent& event) {
    auto* field = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (text::ReadOnlyView* view = field ? text::ReadOnlyView::of(field) : nullptr) {
        view->context_menu();
        return;
    }
    event.Skip();
}

void Mywin::openlink(const std::string& link) {
    auto session = signed_in();
    if (!session) {
        text::open_in_browser(text::resolve_link(link));
        return;
    }
    auto show = [this](const std::shared_ptr<const reddit::Submission>& p) -> bool {
        if (!p) return false;
        // A link followed from a view that is neither the post screen nor
        // the message screen has no screen to replace: the browser opens it.
        if (actual == 2 && message_screen_shown(*this)) {
            hide_message_screen(*this);
        } else if (postpanel) {
            // The post shown now stays on the post history; its screen goes
            // once the key or menu event that led here is over.
            if (post_timer) post_timer->Stop();
            post_timer = nullptr;
            wxWeakRef<wxWindow> gone(postpanel);
            postpanel->Hide();
            wxTheApp->CallAfter([gone] {
                if (gone) gone->Destroy();
            });
            postpanel = nullptr;
        } else {
            return false;
        }
        post = p;
        view_thread(actual);
        return true;
    };
    try {
        text::open_link(link, text::session_link_services(session, show));
    } catch (...) {
        core::send_error2(std::current_exception(), "I could not open that link.");
    }
}

void Mywin::doomscroll(platform::RowEvent& event) {
    if (!stream_scrolling) stream_scrolling = std::make_shared<StreamScrolling>();
    auto& ss = *stream_scrolling;
    if (!ss.scrolling) {
        text::ScrollingMode::Hooks hooks;
        hooks.get_sub = [this] { return stream_post(*this); };
        ss.scrolling = std::make_unique<text::ScrollingMode>(text::make_wx_one_shot(), hooks);
    }
    if (!ss.scrolling->doomscroll()) event.Skip();
}

void Mywin::commentviews(platform::RowEvent& event) {
    if (!stream_scrolling) stream_scrolling = std::make_shared<StreamScrolling>();
    auto& ss = *stream_scrolling;
    if (!ss.scrolling) {
        text::ScrollingMode::Hooks hooks;
        hooks.get_sub = [this] { return stream_post(*this); };
        ss.scrolling = std::make_unique<text::ScrollingMode>(text::make_wx_one_shot(), hooks);
    }
    auto session = signed_in();
    if (!session) {
        event.Skip();
        return;
    }
    if (!ss.quick) {
        ss.quick = std::make_unique<text::QuickComments>(*ss.scrolling, text::QuickComments::signed_in_fetch(),
                                                     [this] { playmore.play(); });
    }
    wxKeyEvent key = event.GetKeyEvent();
    text::quick_comments_key(*ss.quick, key);
    if (key.GetSkipped()) event.Skip();
}
