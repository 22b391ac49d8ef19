// The OCR screen: the text recognised in the open post's image, shown over
// the post screen while a worker fetches the picture and asks the maker's
// service.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <thread>

#include "core/mywin.h"
#include "core/screen_switch.h"
#include "core/ui_services.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/key_table.h"
#include "post/ocr_logic.h"
#include "reddit/objects.h"

// What the worker's results reach; owned by the main window and touched on
// the GUI thread only. The worker holds it weakly, so a result for a screen
// that is gone finds nothing.
struct OcrScreen {
    wxWeakRef<ScreenPanel> panel;
    wxWeakRef<wxTextCtrl> text;
    wxWeakRef<wxButton> close;
    Mywin* win = nullptr;  // the owner
    bool finished = false;
};

namespace {

void put_text(wxTextCtrl* t, const std::string& s) {
    t->Clear();
    t->SetValue(wxString::FromUTF8(s));
    t->SetInsertionPoint(0);
    t->Refresh();
}

}  // namespace

void Mywin::run_ocr(wxCommandEvent&) { run_ocr(); }

void Mywin::run_ocr() {
    auto shown = reddit::as<reddit::Submission>(post);
    if (!shown || !postpanel || (ocr_screen && ocr_screen->panel)) return;
    postpanel->Hide();

    auto* panel = new ScreenPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(*wxWHITE);
    panel->help = post::ocr::kHelp;
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(panel, wxID_ANY, post::ocr::kLabel), 0, wxALL | wxEXPAND, 5);
    auto* text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(700, 700),
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    platform::set_accessible_name(text, post::ocr::kFieldName);
    box->Add(text, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* close = new wxButton(panel, wxID_ANY, post::ocr::kClose);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endocr(); });
    close->Disable();
    buttons->Add(close, 1, wxALL | wxEXPAND, 5);
    box->Add(buttons, 0, wxEXPAND);
    panel->SetSizer(box);

    ocrpanel = panel;
    ocrbutton = close;
    auto st = std::make_shared<OcrScreen>();
    st->panel = panel;
    st->text = text;
    st->close = close;
    st->win = this;
    ocr_screen = st;

    showpanel(panel);
    put_text(text, post::ocr::kFetching);
    text->SetFocus();
    t1 = text;
    Refresh();

    std::weak_ptr<OcrScreen> weak = st;
    const std::string url = shown->url;
    const std::string agent = g.user_agent;
    std::thread([url, agent, weak] { doocr(url, agent, weak); }).detach();
}

void Mywin::doocr(const std::string& url, const std::string& user_agent, std::weak_ptr<OcrScreen> screen) {
    // Each change goes to the GUI thread in the order made; a screen that has
    // gone meanwhile takes none of them.
    auto show = [screen](const std::string& s) {
        core::call_after([screen, s] {
            auto st = screen.lock();
            if (st && st->text) put_text(st->text.get(), s);
        });
    };
    const std::string done = post::ocr::recognise(url, user_agent, show);
    core::call_after([screen, done] {
        auto st = screen.lock();
        if (!st || !st->panel || !st->text) return;
        put_text(st->text.get(), done);
        st->finished = true;
        st->win->poop();
        if (st->close) st->close->Enable();
    });
}

void Mywin::poop() {
    auto table = std::make_shared<platform::KeyTable>();
    table->add(platform::kModNone, WXK_ESCAPE, [this] { endocr(); });
    table->add(platform::kModNone, WXK_F1, [this] { speakhelp(); });
    accel_tbl = table;
    platform::install_key_table(this, table);
}

void Mywin::endocr(wxCommandEvent&) { endocr(); }

void Mywin::endocr() {
    // Only the finished screen can be left: its worker has ended.
    if (!ocr_screen || !ocr_screen->finished || !ocr_screen->panel) return;
    retire_screen(*this, ocr_screen->panel.get());
    ocr_screen.reset();
    ocrpanel = nullptr;
    ocrbutton = nullptr;
    if (!postpanel) return;
    showpanel(postpanel);
    bind_comments(postpanel);
    t1 = tt1;
    if (t1) t1->SetFocus();
}
