// Read-only views, the text viewer and the comment tree's names on real
// windows under Xvfb, driven by key events.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "core/wxg.h"
#include "platform/recorders.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_tree.h"
#include "platform/widgets/popup_menu.h"
#include "reddit/objects.h"
#include "tests/support/gui_test.h"
#include "text/navigation_gui.h"
#include "text/quick_comments.h"
#include "text/scrolling.h"
#include "text/scrolling_gui.h"
#include "text/tree_names.h"
#include "text/tree_names_gui.h"
#include "text/viewer_dlg.h"

namespace {

using text::ReadOnlyView;

// A body with characters of two and four UTF-8 bytes (one of them outside
// the Basic Multilingual Plane) on the lines before its heading.
const char* kBody =
    "<div class=\"md\"><p>caf\xC3\xA9 \xF0\x9F\x98\x80 first line</p>\n"
    "<p>second \xF0\x9F\x98\x80\xF0\x9F\x98\x80 line with <a href=\"https://example.com/x\">a link</a></p>\n"
    "<p>third line \xE2\x82\xAC</p>\n<h2>Target heading</h2>\n<p>after</p>\n"
    "<h3>Second \xF0\x9F\x98\x80 heading</h3>\n<p>end</p></div>";

// Runs the read-only views, the text viewer, the delayed speech and the comment tree on real wx
// windows, with recorders in place of speech, clipboard and shell. A test adds its fields, binds a
// view to each, and calls show() to lay out, activate and focus before it sends keys. Keys are
// handled by the event loop, so a test pumps events until the expected effect appears, or pumps
// once and checks that nothing changed. TreeNames builds on the same window and adds a tree whose
// names are read through the accessibility layer.
class ViewsGui : public ::testing::Test {
protected:
    void SetUp() override {
        speech = &platform::install_recording_speech();
        clipboard = &platform::install_recording_clipboard();
        shell = &platform::install_recording_shell();
        frame = new wxFrame(nullptr, wxID_ANY, "Views test", wxDefaultPosition, wxSize(700, 500));
        panel = new wxPanel(frame);
        sizer = new wxBoxSizer(wxVERTICAL);
        panel->SetSizer(sizer);
    }
    void TearDown() override {
        // The chooser set by a test captures that test's locals by reference, so it must not
        // outlive the test.
        platform::set_menu_chooser({});
        core::g.crawview = false;
        frame->Destroy();
        // Destroy() on a frame only schedules the deletion; pumping lets it happen before the next
        // test opens its own window.
        guitest::pump();
    }

    wxTextCtrl* add_field() {
        auto* t = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(600, 150),
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
        sizer->Add(t, 1, wxEXPAND);
        return t;
    }
    // Layout comes first so that the fields added so far have their sizes. The wait for focus
    // matters because key presses go to the focused window.
    void show(wxWindow* focus) {
        panel->Layout();
        frame->Layout();
        ASSERT_TRUE(guitest::activate(frame));
        focus->SetFocus();
        ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == focus; }));
    }
    // The text of the line the caret stands on.
    static std::string caret_line(wxTextCtrl* t) {
        long x = 0, y = 0;
        EXPECT_TRUE(t->PositionToXY(t->GetInsertionPoint(), &x, &y));
        return t->GetLineText(y).utf8_string();
    }
    static long caret_column(wxTextCtrl* t) {
        long x = 0, y = 0;
        EXPECT_TRUE(t->PositionToXY(t->GetInsertionPoint(), &x, &y));
        return x;
    }
    // Presses a key and waits until something was spoken.
    void press_and_wait(int key, int mods = 0) {
        // The count is taken before the key goes out, so a repeat of the same words still counts
        // as new speech.
        const std::size_t before = speech->texts().size();
        ASSERT_TRUE(guitest::press(key, mods));
        ASSERT_TRUE(guitest::pump_until([&] { return speech->texts().size() > before; }))
            << "nothing was spoken after key " << key;
    }
    std::string last_spoken() { return speech->texts().empty() ? "" : speech->texts().back(); }

    platform::RecordingSpeech* speech = nullptr;
    platform::RecordingClipboard* clipboard = nullptr;
    platform::RecordingShell* shell = nullptr;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxBoxSizer* sizer = nullptr;
};

TEST_F(ViewsGui, HeadingKeyPutsTheCaretOnTheHeadingsLine) {
    for (bool mode : {true, false}) {
        SCOPED_TRACE(mode ? "spoken rendering" : "markdown rendering");
        // Each pass makes its own field and destroys it at the end, so the second rendering starts
        // with the caret at 0 and no view left over.
        wxTextCtrl* t = add_field();
        ReadOnlyView& view = ReadOnlyView::bind(t, {});
        view.show_html(kBody, mode);
        show(t);
        EXPECT_EQ(t->GetInsertionPoint(), 0);

        // Forward the caret lands one character inside the heading (the
        // spoken form begins with its line break, so that is the line's
        // start); backward on its first character.
        const long forward_column = mode ? 0 : 1;
        const long backward_column = 0;
        // The jump must count characters, not bytes. Before this heading the UTF-8 text is 12
        // bytes longer than its character count: 1 for the accented letter, 3 for each of three
        // emoji and 2 for the euro sign. A byte offset would put the caret that far past the
        // heading.
        press_and_wait('h');
        EXPECT_NE(caret_line(t).find("Target heading"), std::string::npos) << caret_line(t);
        EXPECT_EQ(caret_column(t), forward_column);
        EXPECT_NE(last_spoken().find("Target heading"), std::string::npos);
        press_and_wait('h');
        EXPECT_NE(caret_line(t).find("Second \xF0\x9F\x98\x80 heading"), std::string::npos) << caret_line(t);
        EXPECT_EQ(caret_column(t), forward_column);
        press_and_wait('h');
        EXPECT_EQ(last_spoken(), "No next heading");
        // The failed search left the caret on the second heading. In the markdown rendering it
        // stands one character inside, and the step back must still skip that heading and reach
        // the one before.
        press_and_wait('h', wxMOD_SHIFT);
        EXPECT_NE(caret_line(t).find("Target heading"), std::string::npos) << caret_line(t);
        EXPECT_EQ(caret_column(t), backward_column);
        // A digit looks for headings of that level alone: from the h2 "Target heading", 3 goes on
        // to the h3.
        press_and_wait('3');
        EXPECT_NE(caret_line(t).find("Second"), std::string::npos) << caret_line(t);
        // Shift with a digit goes back to the previous heading of that level.
        press_and_wait('2', wxMOD_SHIFT);
        EXPECT_NE(caret_line(t).find("Target heading"), std::string::npos) << caret_line(t);
        // Forward again from where the jump back left the caret moves on.
        press_and_wait('h');
        EXPECT_NE(caret_line(t).find("Second"), std::string::npos) << caret_line(t);
        t->Destroy();
        guitest::pump();
        // The view's life ends with its field, so the lookup by the old pointer finds nothing.
        EXPECT_EQ(ReadOnlyView::of(t), nullptr);
    }
}

TEST_F(ViewsGui, CtrlKeysPassTheViewUntouched) {
    wxTextCtrl* t = add_field();
    ReadOnlyView::bind(t, {}).show_html(kBody, true);
    show(t);
    ASSERT_TRUE(guitest::press('h', wxMOD_CONTROL));
    // There is no speech to wait for here, so the queue is emptied before checking that the key
    // had no effect.
    guitest::pump();
    EXPECT_TRUE(speech->texts().empty());
    EXPECT_EQ(t->GetInsertionPoint(), 0);
}

TEST_F(ViewsGui, EachViewNavigatesItsOwnText) {
    wxTextCtrl* a = add_field();
    wxTextCtrl* b = add_field();
    ReadOnlyView::bind(a, {}).show_html("<p>one</p>\n<h1>Alpha</h1>\n<p>x</p>", true);
    show(a);
    // Another view fills its field after the first one.
    ReadOnlyView::bind(b, {}).show_html("<p>a</p>\n<p>b</p>\n<p>c</p>\n<p>d</p>\n<h4>Beta</h4>", true);
    a->SetFocus();
    ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == a; }));
    press_and_wait('h');
    // If the views shared one element list, the key would find "Beta", from the field that was
    // filled last.
    EXPECT_EQ(last_spoken(), "\nHeading Level 1 Alpha");
    EXPECT_NE(caret_line(a).find("Alpha"), std::string::npos);

    // A screen that writes its field directly leaves no stale element list.
    a->SetValue("plain text now");
    ASSERT_TRUE(guitest::press('h'));
    guitest::pump();
    EXPECT_EQ(last_spoken(), "\nHeading Level 1 Alpha");  // nothing new spoken
    // Writing the field directly makes the parsed page invalid; with web() null the heading key
    // has nothing to search and stays silent.
    EXPECT_EQ(ReadOnlyView::of(a)->web(), nullptr);
}

TEST_F(ViewsGui, EnterOnALinkOpensIt) {
    wxTextCtrl* t = add_field();
    std::vector<std::string> opened;
    text::ViewActions actions;
    actions.open_link = [&](const std::string& l) { opened.push_back(l); };
    ReadOnlyView::bind(t, actions).show_html(kBody, true);
    show(t);
    ASSERT_TRUE(guitest::press(WXK_RETURN));  // not on a link: passed on
    guitest::pump();
    EXPECT_TRUE(opened.empty());
    // This moves the caret from the start onto the link, which is what makes the next Enter open
    // it instead of being passed on.
    press_and_wait('k');
    EXPECT_EQ(last_spoken(), "Link(a link)");
    ASSERT_TRUE(guitest::press(WXK_RETURN));
    ASSERT_TRUE(guitest::pump_until([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/x"});
    EXPECT_EQ(ReadOnlyView::of(t)->link(), "https://example.com/x");
}

TEST_F(ViewsGui, MenuOnALinkAndOnThePostsBody) {
    wxTextCtrl* t = add_field();
    std::vector<std::vector<std::string>> menus;
    // The chooser reads this variable at each call, so setting it picks the item for the next
    // menu. yib5 is the second item of both menus: "Copy." on a link and "Refresh in other view."
    // on the post's body.
    int answer = text::yib5;
    // Stands in for the popup: it records the labels offered and returns an answer at once, so no
    // real menu has to be operated.
    platform::set_menu_chooser([&](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
        std::vector<std::string> labels;
        for (const auto& e : entries) labels.push_back(e.label);
        menus.push_back(labels);
        return answer;
    });
    int refreshed = 0;
    text::ViewActions actions;
    actions.post_body = true;
    actions.refresh = [&] { ++refreshed; };
    actions.image_post = [] { return true; };
    actions.post_markdown = [] { return std::optional<std::string>("# Raw *markdown*\nline"); };
    ReadOnlyView& view = ReadOnlyView::bind(t, actions);
    view.show_html(kBody, true);
    show(t);

    // The menu key at the start: the post's items.
    answer = text::yib4;
    ASSERT_TRUE(guitest::press(WXK_F10, wxMOD_SHIFT));
    // The key press is handled later by the event loop, hence the wait. The calls to
    // context_menu() further down run directly and can be checked at once.
    ASSERT_TRUE(guitest::pump_until([&] { return refreshed == 1; }));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{"Refresh.", "Refresh in other view.", "Run OCR."}));

    // On the link: copy gives the address itself.
    press_and_wait('k');
    answer = text::yib5;
    view.context_menu();
    EXPECT_EQ(menus.back(), (std::vector<std::string>{"Open.", "Copy.", "Open in browser."}));
    EXPECT_EQ(clipboard->last_text(), "https://example.com/x");
    // yib6 takes the third item, which hands the address to the shell and not to the view's
    // open_link action.
    answer = text::yib6;
    view.context_menu();
    EXPECT_EQ(shell->links(), std::vector<std::string>{"https://example.com/x"});

    // "Refresh in other view." shows the raw markdown, which has no elements.
    t->SetInsertionPoint(0);
    // The caret had to leave the link first, or this same answer would mean "Copy." and the text
    // would stay as it is.
    answer = text::yib5;
    view.context_menu();
    // The single newline of the markdown is held in the field as a carriage return and a line
    // feed.
    EXPECT_EQ(t->GetValue().utf8_string(), "# Raw *markdown*\r\nline");
    // The number of spoken texts is compared, since the last text alone could not show that the
    // same words were spoken again.
    const std::size_t spoken = speech->texts().size();
    ASSERT_TRUE(guitest::press('h'));
    guitest::pump();
    EXPECT_EQ(speech->texts().size(), spoken);

    // A right click opens the same menu (and not the toolkit's own one).
    answer = platform::kMenuNone;
    const std::size_t before_click = menus.size();
    {
        // A simulated click goes through the toolkit as a user's would. An event handed straight
        // to the view would never give the toolkit a chance to open its own menu.
        wxUIActionSimulator sim;
        const wxPoint centre = t->ClientToScreen(wxPoint(t->GetClientSize().x / 2, 10));
        sim.MouseMove(centre);
        // The pointer's move is processed before the click, so that the click lands on the field.
        guitest::pump();
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
    }
    ASSERT_TRUE(guitest::pump_until([&] { return menus.size() > before_click; }))
        << "a right click did not open the menu";
    guitest::pump();
    // An open GTK menu holds the grab, so a null grab means that only the chooser was asked.
    EXPECT_EQ(gtk_grab_get_current(), nullptr) << "the toolkit's own menu opened too";

    // A view that is not the post's body offers nothing off a link.
    view.actions().post_body = false;
    const std::size_t shown = menus.size();
    view.context_menu();
    EXPECT_EQ(menus.size(), shown);
}

TEST_F(ViewsGui, TextViewerOpensOnItsTextAndCloses) {
    core::g.mode = true;
    for (bool by_button : {false, true}) {
        bool checked = false;
        auto* dlg = new text::datapro2(frame, "Widget information.", "# Title\n\nSome *text*.");
        // ShowModal() below blocks in an event loop of its own, so the checks are queued
        // beforehand and run inside that loop. The dialog pointer and the flag are captured by
        // value; `checked` is captured by reference and outlives the call, since ShowModal()
        // returns only after the dialog is closed here.
        wxTheApp->CallAfter([&, dlg, by_button] {
            guitest::pump_until([&] { return wxWindow::FindFocus() == dlg->t1; }, 3000);
            EXPECT_EQ(wxWindow::FindFocus(), dlg->t1);
            EXPECT_EQ(dlg->t1->GetInsertionPoint(), 0);
            EXPECT_NE(dlg->t1->GetValue().utf8_string().find("Title"), std::string::npos);
            // The label passed to the constructor is not shown as a title; it becomes the
            // accessible name of the text field.
            EXPECT_TRUE(dlg->GetTitle().empty());
            EXPECT_EQ(platform::get_accessible_name(dlg->t1), "Widget information.");
            checked = true;
            if (by_button) {
                // The button's own handler gets a click event built here, which needs no mouse or
                // focus. The other pass closes the dialog with Escape sent to the text field, and
                // both ways must end as wxID_CANCEL.
                wxCommandEvent click(wxEVT_BUTTON, dlg->close->GetId());
                click.SetEventObject(dlg->close);
                dlg->close->GetEventHandler()->ProcessEvent(click);
            } else {
                guitest::send_key_event(WXK_ESCAPE, 0, dlg->t1);
            }
        });
        EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
        // Without this flag the test could pass although the queued checks never ran.
        EXPECT_TRUE(checked);
        dlg->Destroy();
        guitest::pump();
    }
}

TEST_F(ViewsGui, DelayedSpeechOnTheToolkitsTimer) {
    text::ScrollSpeech delayed(text::make_wx_one_shot());
    delayed.speak_later("one");
    // Replaces "one" before its delay is over, so just this text may arrive.
    delayed.speak_later("two");
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    // The condition is never true, so events are pumped for the full 120 ms, more than twice the
    // 50 ms delay. A second speech would show up in that time.
    guitest::pump_until([] { return false; }, 120);  // nothing else arrives
    ASSERT_EQ(speech->spoken().size(), 1u);
    EXPECT_EQ(speech->spoken()[0].text, "two");
    EXPECT_FALSE(speech->spoken()[0].interrupt);

    delayed.speak_later("three");
    delayed.stop();
    // The same wait proves that stop() cancelled "three", and the count stays at 1.
    guitest::pump_until([] { return false; }, 120);
    EXPECT_EQ(speech->spoken().size(), 1u);
}

TEST_F(ViewsGui, ListKeysReachTheQuickCommentView) {
    core::g.doomscroll = true;
    text::ScrollingMode scrolling(text::make_wx_one_shot(), {});
    text::QuickComments view(scrolling, {});
    // Calls the handler with a key event built by hand and returns whether it was skipped. True
    // means the key goes on to the list, false that the view consumed it.
    auto key = [&](int code, bool alt) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.m_altDown = alt;
        text::quick_comments_key(view, e);
        return e.GetSkipped();
    };
    EXPECT_FALSE(key(WXK_UP, true));   // at the post: consumed, nothing said
    EXPECT_TRUE(key(WXK_UP, false));   // without Alt: the list moves
    EXPECT_TRUE(key('A', true));       // Alt with another key
    core::g.doomscroll = false;
    // With scrolling mode off even Alt+Up, consumed above, goes on to the list.
    EXPECT_TRUE(key(WXK_UP, true));
}

// Names the accessibility layer exposes for the tree's cells.
std::vector<std::string> cell_names(wxDataViewCtrl* ctrl) {
    std::vector<std::string> names;
    // The names are read from the GTK widget inside the wx control, where a screen reader gets
    // them, and not from TreeA11y. This accessible object is borrowed and must not be released.
    AtkObject* table = gtk_widget_get_accessible(ctrl->GtkGetTreeView());
    const int n = atk_object_get_n_accessible_children(table);
    for (int i = 0; i < n; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(table, i);
        if (!child) continue;
        // Column headers are children of the table too; left in, they would mix with the row names
        // in the result.
        if (atk_object_get_role(child) != ATK_ROLE_TABLE_COLUMN_HEADER) {
            const char* name = atk_object_get_name(child);
            names.emplace_back(name ? name : "");
        }
        // atk_object_ref_accessible_child returned a reference of its own, which has to be given
        // back. The name belongs to the child, so it is copied into the vector before this.
        g_object_unref(child);
    }
    return names;
}

// The body goes into the HTML unescaped, so callers pass plain words without markup characters.
std::shared_ptr<reddit::Comment> comment(const std::string& author, const std::string& body) {
    auto c = std::make_shared<reddit::Comment>();
    c->id = author;
    c->author = author;
    c->subreddit = "test";
    c->body = body;
    c->body_html = "<div class=\"md\"><p>" + body + "</p>\n</div>";
    c->ups = 2;
    return c;
}

class TreeNames : public ViewsGui {
protected:
    void SetUp() override {
        // The base set-up must run first, because the tree is placed in its panel and sizer.
        ViewsGui::SetUp();
        tree = new platform::AccessibleTree(panel, "Comments.");
        sizer->Add(tree, 1, wxEXPAND);
        a11y = std::make_unique<text::TreeA11y>(tree);
        first = comment("ann", "first words");
        second = comment("bo", "second words");
        const auto root = tree->GetRootItem();
        // Each item carries its Reddit object and no text, so the row's name is worked out from
        // the object when it is asked for.
        tree->AppendItem(root, text::TreeA11y::row_data(first));
        tree->AppendItem(root, text::TreeA11y::row_data(second));
        tree->AppendItem(root, text::TreeA11y::row_data(std::make_shared<reddit::MoreComments>()));
    }
    platform::AccessibleTree* tree = nullptr;
    std::unique_ptr<text::TreeA11y> a11y;
    std::shared_ptr<reddit::Comment> first, second;
};

TEST_F(TreeNames, RowsAreNamedByTheirLinesOrTheLongForm) {
    show(tree);
    EXPECT_EQ(cell_names(tree),
              (std::vector<std::string>{"ann - first words", "bo - second words", "Load More comments"}));
    // Id 0 asks for the control itself, which answers with the name given to the tree.
    EXPECT_EQ(a11y->GetName(0), std::make_pair(true, std::string("Comments.")));

    tree->FocusItem(tree->GetNextSibling(tree->GetFirstChild(tree->GetRootItem())));
    guitest::pump();
    // Id 7 is beyond the three rows and id 1 below is not the second row's place by count, yet
    // both give the focused second row: the name follows the focus, not the id.
    EXPECT_EQ(a11y->GetName(7), std::make_pair(true, std::string("bo - second words")));

    core::g.crawview = true;
    EXPECT_EQ(a11y->GetName(1), std::make_pair(true, text::format_body(*second)));
    // The flag was changed after the rows were added, and the item's text follows it too, without
    // filling the tree again.
    EXPECT_EQ(tree->GetItemText(tree->GetFirstChild(tree->GetRootItem())), text::format_body(*first));
    core::g.crawview = false;
}

// Keeps a tree named by TreeA11y on the screen for an outside AT-SPI reader
// (tests/text/views/tree_atspi_test.py runs this case and reads the tree).
// It waits for the reader to write the file named by QUELMO_ATSPI_DONE.
TEST_F(TreeNames, ShownForAnAtspiReader) {
    const char* done = std::getenv("QUELMO_ATSPI_DONE");
    if (!done) GTEST_SKIP() << "run by tree_atspi_test.py";
    // Only the presence of the variable counts, so even an empty value selects the long form.
    // TearDown resets the flag.
    core::g.crawview = std::getenv("QUELMO_ATSPI_LONG") != nullptr;
    frame->SetTitle("Quelmo views AT-SPI check");
    show(tree);
    // Waiting by pumping keeps the window answering the reader's requests; a plain sleep would
    // block them. The limit is 60 seconds.
    ASSERT_TRUE(guitest::pump_until([&] { return std::ifstream(done).good(); }, 60000))
        << "the AT-SPI reader never finished";
}

}  // namespace
