// The post screen's media, live-thread and unsave buttons, and the OCR
// screen, on real windows over the fake server.
#include <wx/button.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/wxg.h"
#include "platform/widgets/popup_menu.h"
#include "post/media_logic.h"
#include "post/ocr_logic.h"
#include "post/post_logic.h"
#include "reddit/objects.h"
#include "tests/post/gui/post_fixture.h"
#include "tools/fake-reddit/data.h"

namespace {

// Each test runs the real post window with the fake server as Reddit and a recording shell in
// place of the system's launcher, so links and programs are noted and nothing starts. A test
// changes a copy from a_post, shows it with open, presses a control with click, and then reads the
// outcome from the window, the lists in g, the recorded message boxes and speech, and the server's
// request log. Showing another post means calling endpost and pumping events first, and then open
// again.
class MediaGuiTest : public PostGuiTest {
protected:
    // The base class goes first, because the server whose address is put into the environment
    // below belongs to it.
    void SetUp() override {
        PostGuiTest::SetUp();
        shell = &platform::install_recording_shell();
        // These lists are global and would otherwise carry followed threads from one test into the
        // next.
        g.livethreads.clear();
        g.streamthreads.clear();
        ::unsetenv("sonavelinstalldir");
        ::setenv("QUELMO_MAKER_HOST", server->base_url().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("sonavelinstalldir");
        ::unsetenv("QUELMO_MAKER_HOST");
        g.livethreads.clear();
        g.streamthreads.clear();
        platform::install_shell(nullptr);
        // The OCR test's chooser holds references to locals of the test body. Dropping it here
        // covers the case where a failed assertion leaves that test early.
        platform::set_menu_chooser({});
        PostGuiTest::TearDown();
    }

    // A post of the fake world, changed by `change`.
    std::shared_ptr<reddit::Submission> a_post(const std::string& id = {}) {
        // Without an id the picture post is taken, which the OCR test needs for its image hint.
        const std::string pid = id.empty() ? server->world().picture_post_id() : id;
        // Each call makes a new object, so a test can change the url or media of one post without
        // touching another.
        return std::make_shared<reddit::Submission>(*session->submission(pid).fetch());
    }
    // Opens the post screen for `p` from the home screen.
    void open(std::shared_ptr<const reddit::Submission> p) {
        // The window is made on the first call and reused afterwards, which lets a test leave a
        // post and open it again.
        if (!win) open_window();
        home->Hide();
        win->post = p;
        win->view_thread(1);
        // A fatal assertion only returns from this helper, so the test body still runs on after a
        // failure here.
        ASSERT_TRUE(win->postpanel && win->postpanel->IsShown());
    }
    // The event is sent straight to the button's handlers, with no need for mouse, focus or a
    // visible pointer. The pump afterwards runs whatever the handler queued, so callers can check
    // results at once. A null button fails the test before it is dereferenced.
    static void click(wxButton* b) {
        ASSERT_NE(b, nullptr);
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->ProcessWindowEvent(e);
        guitest::pump();
    }
    // Only direct children of the post panel are searched, and the first with exactly this label
    // wins. A missing button gives null, which tests use to prove absence and which click reports
    // as a failure.
    wxButton* button(const std::string& label) const {
        for (wxWindow* c : win->postpanel->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(c); b && b->GetLabel() == wxString::FromUTF8(label)) return b;
        return nullptr;
    }
    // Gives an empty string when t1 is null or is no text control, so a wrong screen shows up as a
    // failed comparison and not as a crash.
    std::string ocr_text() const {
        auto* t = dynamic_cast<wxTextCtrl*>(win->t1);
        return t ? t->GetValue().utf8_string() : std::string();
    }
    // The enabled button is the sign that the worker is done. A missing button counts as not
    // finished, so this can be polled at any moment.
    bool ocr_finished() const { return win->ocrbutton && win->ocrbutton->IsEnabled(); }

    // Points at the object that install_recording_shell returned and is set anew for each test.
    platform::RecordingShell* shell = nullptr;
};

TEST_F(MediaGuiTest, UnsaveConfirmsOnceAndTheButtonGoes) {
    auto p = a_post();
    // Being in this list is what gives the post its unsave button; the reopening below, with the
    // list empty, shows the other half.
    g.saved = {p};
    open(p);
    ASSERT_NE(win->savebutton, nullptr);
    click(win->savebutton);
    EXPECT_EQ(server->fixture().count("POST", "/api/unsave"), 1u);
    // Reddit names a post by its id with the type prefix "t3_" in front.
    EXPECT_EQ(server->fixture().requests("POST", "/api/unsave")[0].param("id"), "t3_" + p->id);
    // Fatal, because the next lines index the first box.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message, post::media::kUnsaved);
    EXPECT_EQ(boxes->boxes()[0].title, post::media::kUnsavedTitle);
    EXPECT_EQ(boxes->boxes()[0].style, core::INFO_BOX);
    // A disabled button cannot go on serving the keyboard, so focus has to land on the body text.
    EXPECT_FALSE(win->savebutton->IsEnabled());
    EXPECT_EQ(wxWindow::FindFocus(), win->tt1);
    EXPECT_TRUE(g.saved.empty());

    // Opened again, the post offers no "Unsave." button.
    win->endpost();
    guitest::pump();
    open(p);
    EXPECT_EQ(win->savebutton, nullptr);
    EXPECT_EQ(button(post::kUnsave), nullptr);
}

TEST_F(MediaGuiTest, AFailedUnsaveChangesNothing) {
    auto p = a_post();
    g.saved = {p};
    open(p);
    // This route replaces the server's normal answer for the same path with a refusal.
    server->fixture().route("POST", "/api/unsave", fake_reddit::json(403, R"({"message": "Forbidden", "error": 403})"));
    click(win->savebutton);
    // The request did go out, so the unchanged state below comes from the refusal and not from a
    // click that did nothing.
    EXPECT_EQ(server->fixture().count("POST", "/api/unsave"), 1u);
    EXPECT_TRUE(boxes->boxes().empty());
    // The button stays usable and the post stays in the list, so the user can try again.
    EXPECT_TRUE(win->savebutton->IsEnabled());
    EXPECT_EQ(g.saved.size(), 1u);
}

TEST_F(MediaGuiTest, TheLiveThreadButtonFollowsAndUnfollows) {
    const std::string live = server->world().live_thread_ids().at(0);
    auto p = a_post();
    // The address alone turns the copied post into a live-thread post; its last part is the id
    // that lands in g.livethreads.
    p->url = "https://www.reddit.com/live/" + live;
    open(p);
    ASSERT_NE(win->threadbutton, nullptr);
    EXPECT_EQ(win->threadbutton->GetLabel(), post::kAddThread);

    click(win->threadbutton);
    // After a click the button carries the short label. The longer kRemoveThread appears only when
    // the screen is built for a thread already followed, as checked at the end.
    EXPECT_EQ(win->threadbutton->GetLabel(), post::media::kRemoveFromStream);
    EXPECT_EQ(g.livethreads, std::vector<std::string>{live});
    EXPECT_EQ(g.streamthreads.size(), 1u);

    click(win->threadbutton);
    EXPECT_EQ(win->threadbutton->GetLabel(), post::kAddThread);
    // Only the followed id goes at once. The stream is left in its list, which is why the third
    // click still finds one stream there.
    EXPECT_TRUE(g.livethreads.empty());

    click(win->threadbutton);
    EXPECT_EQ(win->threadbutton->GetLabel(), post::media::kRemoveFromStream);
    EXPECT_EQ(g.livethreads, std::vector<std::string>{live});
    EXPECT_EQ(g.streamthreads.size(), 1u) << "following again keeps the one stream";
    for (const auto& r : server->fixture().requests())
        EXPECT_EQ(r.path.find("/live/"), std::string::npos) << "following asks Reddit nothing: " << r.path;
    EXPECT_TRUE(boxes->boxes().empty());

    // Reopened on a followed thread, the button starts with its long label.
    win->endpost();
    guitest::pump();
    open(p);
    EXPECT_EQ(win->threadbutton->GetLabel(), post::kRemoveThread);
}

TEST_F(MediaGuiTest, PlayButtonsHandTheEmbedToTheBrowserOrThePlayer) {
    auto p = a_post();
    // The address sits in the src attribute of the embed's html. Its "&amp;" is handed on
    // undecoded, as the expected links show.
    p->media = R"({"oembed": {"html": "<iframe src=\"https://www.youtube.com/embed/xyz?a=1&amp;b=2\"></iframe>"}})";
    open(p);
    click(button(post::kPlayWeb));
    EXPECT_EQ(shell->links(), std::vector<std::string>{"https://www.youtube.com/embed/xyz?a=1&amp;b=2"});
    EXPECT_TRUE(shell->programs().empty());
    win->endpost();
    guitest::pump();

    // A link that is no web address opens nothing.
    auto q = a_post();
    q->media = R"({"oembed": {"html": "<iframe src=\"javascript:alert(1)\"></iframe>"}})";
    // The first half's link is still recorded and would hide whether this click opened one.
    shell->clear();
    open(q);
    click(button(post::kPlayWeb));
    EXPECT_TRUE(shell->links().empty());
    // An empty refused list shows that the link was dropped before the shell was even asked.
    EXPECT_TRUE(shell->refused_links().empty());
    win->endpost();
    guitest::pump();

    // With the player installed, it gets "playimm" and the link as one argument.
    const auto dir = tmp / "sonavel";
    std::filesystem::create_directories(dir);
    ::setenv("sonavelinstalldir", dir.c_str(), 1);
    const std::string program = core::check_sonavel_installation();
    ASSERT_FALSE(program.empty());
    // The path is known before the file exists, but the player's arguments are built only for a
    // program file that is there, so one is written before the click.
    std::ofstream(program) << "player";
    shell->clear();
    // Opened only now, so that the screen is built with the player's folder already set.
    open(p);
    click(button(post::kPlaySonavel));
    ASSERT_EQ(shell->programs().size(), 1u);
    // Two entries in all: the blank after "playimm" does not split the second one.
    EXPECT_EQ(shell->programs()[0], (std::vector<std::string>{program,
                                                              "playimm https://www.youtube.com/embed/xyz?a=1&amp;b=2"}));
    EXPECT_TRUE(shell->links().empty());
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(MediaGuiTest, TheOcrScreenShowsTheRecognisedTextAndGoesBack) {
    // The picture comes slowly, so the screen is seen while it fetches.
    const std::string picture = fake_reddit::World::notice_picture();
    server->fixture().route("GET", "/media/pictures/notice.bmp", [picture](const fake_reddit::Request&) {
        fake_reddit::Response r;
        r.body = picture;
        r.content_type = "image/bmp";
        // The delay holds the screen in its fetching state for a second and a half, long enough to
        // check the disabled button and the ignored Escape.
        r.delay = std::chrono::milliseconds(1500);
        return r;
    });
    auto p = a_post();
    ASSERT_EQ(p->post_hint.value_or(""), "image");
    open(p);
    // Kept because t1 points at the OCR text while that screen is open and must point back at this
    // control afterwards.
    wxWindow* body = win->tt1;
    // "Run OCR." of the body's menu, opened with the caret at the start.
    std::vector<std::string> offered;
    // Answers the popup menu in place of a user. It collects the labels for the failure message
    // and returns the id of "Run OCR.", or kMenuNone if the entry is missing.
    platform::set_menu_chooser([&](wxWindow*, const std::vector<platform::MenuEntry>& entries) {
        int id = platform::kMenuNone;
        for (const auto& e : entries) {
            offered.push_back(e.label);
            if (e.label == "Run OCR.") id = e.id;
        }
        return id;
    });
    body->SetFocus();
    // Focus may arrive only after some events have run, and the key press below goes to whatever
    // has it.
    guitest::pump_until([&] { return wxWindow::FindFocus() == body; }, 2000);
    ASSERT_TRUE(guitest::press(WXK_F10, wxMOD_SHIFT));
    ASSERT_TRUE(guitest::pump_until([&] { return win->ocrpanel != nullptr; }, 3000))
        << "offered: " << testing::PrintToString(offered);
    // Taken away as soon as it has served, so no later menu is answered by it.
    platform::set_menu_chooser({});
    EXPECT_FALSE(win->postpanel->IsShown());
    EXPECT_TRUE(win->ocrpanel->IsShown());
    EXPECT_EQ(ocr_text(), post::ocr::kFetching);
    EXPECT_FALSE(win->ocrbutton->IsEnabled());
    EXPECT_NE(win->t1, body);

    // Escape does nothing until the worker has finished.
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    guitest::pump();
    EXPECT_TRUE(win->ocrpanel && win->ocrpanel->IsShown());

    // The limit is generous because it covers the delayed picture, the image steps and the
    // service's answer.
    ASSERT_TRUE(guitest::pump_until([&] { return ocr_finished(); }, 30000));
    EXPECT_EQ(ocr_text(), fake_reddit::World::notice_words());
    // The caret is at the top, so reading starts with the first recognised word.
    EXPECT_EQ(win->t1->GetInsertionPoint(), 0);
    EXPECT_EQ(server->fixture().count("POST", "/ocr/test.php"), 1u);

    // F1 speaks the screen's help; Tab reaches "Close."; Escape goes back.
    speech->clear();
    ASSERT_TRUE(guitest::press(WXK_F1));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(), post::ocr::kHelp);
    win->t1->SetFocus();
    ASSERT_TRUE(guitest::press(WXK_TAB));
    ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == win->ocrbutton; }, 3000));
    ASSERT_TRUE(guitest::press(WXK_ESCAPE));
    ASSERT_TRUE(guitest::pump_until([&] { return win->postpanel->IsShown(); }));
    // Going back clears the panel pointer, restores t1 and returns focus to where the menu was
    // opened.
    EXPECT_EQ(win->ocrpanel, nullptr);
    EXPECT_EQ(win->t1, body);
    EXPECT_EQ(wxWindow::FindFocus(), body);

    // The post screen's keys work again.
    speech->clear();
    ASSERT_TRUE(guitest::press(WXK_F1));
    ASSERT_TRUE(guitest::pump_until([&] { return !speech->texts().empty(); }));
    EXPECT_EQ(speech->texts().back(), post::kPostHelp);
}

TEST_F(MediaGuiTest, AnHtmlPageInsteadOfAPictureEndsTheOcrScreenWithAnError) {
    auto p = a_post();
    p->url = server->base_url() + "/media/pages/notice.html";
    open(p);
    // Called directly, since the way through the menu is covered by the test above.
    win->run_ocr();
    ASSERT_TRUE(guitest::pump_until([&] { return ocr_finished(); }, 30000));
    EXPECT_EQ(ocr_text(), post::ocr::kNotAnImage);
    // The content is turned down before anything is sent to the recognition service.
    EXPECT_EQ(server->fixture().count("POST", "/ocr/test.php"), 0u);
    win->endocr();
    guitest::pump();
    EXPECT_TRUE(win->postpanel->IsShown());
    EXPECT_EQ(win->t1, win->tt1);
}

}  // namespace
