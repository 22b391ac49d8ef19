// The post screen fits the display and scrolls to the control that takes the
// focus; the body's menu items that act on the post reach their handlers or
// say that they are not there.
#include "tests/post/gui/post_fixture.h"

#include <wx/display.h>
#include <wx/textctrl.h>

#include "post/post_logic.h"
#include "text/link_menu.h"
#include "text/navigation_gui.h"

namespace {

template <class W>
constexpr bool has_refresh =
    requires(W& w) { w.refresh_post(); } || requires(W& w, wxCommandEvent& e) { w.refresh_post(e); };
template <class W>
constexpr bool has_ocr = requires(W& w) { w.run_ocr(); } || requires(W& w, wxCommandEvent& e) { w.run_ocr(e); };

wxRect display_area(wxWindow* w) {
    const int at = wxDisplay::GetFromWindow(w);
    return wxDisplay(at == wxNOT_FOUND ? 0u : static_cast<unsigned>(at)).GetClientArea();
}

// The part of a control the user can see: inside its panel's shown area and
// on the display.
bool fully_visible(wxWindow* control, wxWindow* panel) {
    const wxRect r = control->GetScreenRect();
    const wxRect view = panel->GetScreenRect().Intersect(display_area(panel));
    return view.Contains(r);
}

// Runs the body menu's item with this label at a caret that is on no link.
bool run_body_item(wxTextCtrl* body, const std::string& label) {
    text::ReadOnlyView* view = text::ReadOnlyView::of(body);
    if (!view) return false;
    for (long caret : {0L, static_cast<long>(body->GetLastPosition())}) {
        view->set_caret(caret);
        for (const auto& item : view->menu_items()) {
            if (item.label != label) continue;
            view->run_menu_item(item.id);
            return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(PostGuiTest, TheCommentTreeComesIntoViewWhenItTakesTheFocus) {
    const long row = open_front_page_and_find_deep_post();
    ASSERT_GE(row, 0);
    open_row(row);
    wxWindow* panel = win->postpanel;
    const wxRect area = display_area(win);
    EXPECT_LE(win->GetSize().GetWidth(), area.width) << "the window is no wider than the display";
    EXPECT_LE(win->GetSize().GetHeight(), area.height);

    tree()->SetFocus();
    ASSERT_TRUE(guitest::pump_until([&] { return fully_visible(tree(), panel); }, 3000))
        << "tree at " << tree()->GetScreenRect().x << "," << tree()->GetScreenRect().y << " size "
        << tree()->GetSize().x << "x" << tree()->GetSize().y << "; panel at " << panel->GetScreenRect().x << ","
        << panel->GetScreenRect().y << " size " << panel->GetSize().x << "x" << panel->GetSize().y;

    // And back to the body, which the panel scrolls to again.
    win->t1->SetFocus();
    EXPECT_TRUE(guitest::pump_until([&] { return panel->GetScreenRect().Intersects(win->t1->GetScreenRect()); }, 3000));
    EXPECT_TRUE(guitest::pump_until(
        [&] { return panel->GetScreenRect().Contains(win->t1->GetScreenRect().GetTopLeft()); }, 3000));
}

TEST_F(PostGuiTest, RefreshAndRunOcrInTheBodyMenuAreNeverSilent) {
    open_window();
    open_entry("Front Page.");
    std::shared_ptr<reddit::Submission> image;
    for (const auto& item : g.subrc)
        if (auto p = reddit::as<reddit::Submission>(item); p && p->crosspost_parent.empty()) {
            image = std::make_shared<reddit::Submission>(*p);
            break;
        }
    ASSERT_TRUE(image);
    image->post_hint = "image";  // "Run OCR." is offered for image posts
    // Its picture comes from the fake server: a test never leaves this machine.
    image->url = server->base_url() + "/media/pictures/notice.bmp";
    win->subredditpanel->Hide();
    win->post = image;
    win->view_thread(0);
    ASSERT_TRUE(win->postpanel && win->postpanel->IsShown());

    for (const std::string label : {"Refresh.", "Run OCR."}) {
        SCOPED_TRACE(label);
        speech->clear();
        ASSERT_TRUE(run_body_item(win->t1, label)) << "the menu offers it";
        guitest::pump();
        const bool present = label == "Refresh." ? has_refresh<Mywin> : has_ocr<Mywin>;
        const auto said = speech->texts();
        const bool told = std::find(said.begin(), said.end(), post::kNotAvailable) != said.end();
        if (present)
            EXPECT_FALSE(told) << "the handler runs";
        else
            EXPECT_TRUE(told) << "says that it is not there instead of doing nothing";
    }
}
