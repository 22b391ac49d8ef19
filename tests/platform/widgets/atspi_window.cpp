// A window with one of each screen-reader-facing control, for the
// accessibility smoke test (atspi_smoke.py) to read through AT-SPI.
//
// It shows a list, a tree whose lines come from a namer, and a read-only
// multi-line text; the list has the focus on its first row. Commands on
// standard input: "down" presses the Down key (through the X server when the
// window has the X focus), "quit" ends the program. It also ends by itself
// after ninety seconds, so a failed test never leaves it behind.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include "platform/widgets/accessible_list.h"
#include "platform/widgets/accessible_name.h"
#include "platform/widgets/accessible_tree.h"
#include "tests/support/gui_test.h"

namespace {

struct Line {
    std::string author, text;
};

class Window : public wxFrame {
public:
    Window() : wxFrame(nullptr, wxID_ANY, "Widget check", wxDefaultPosition, wxSize(800, 500)) {
        auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        auto* row = new wxBoxSizer(wxHORIZONTAL);

        row->Add(new wxStaticText(panel, wxID_ANY, "Sample list."), 0, wxALL, 5);
        list_ = new platform::AccessibleList(panel, "Sample list.");
        for (const char* t : {"Alpha row.", "Beta row.", "Gamma row."}) list_->Append(t);
        row->Add(list_, 1, wxEXPAND | wxALL, 5);

        auto* tree = new platform::AccessibleTree(panel, "Sample tree.");
        tree->SetNamer([](const platform::ItemData& d) {
            auto line = std::static_pointer_cast<Line>(d);
            return line->author + " - " + line->text;
        });
        auto add = [tree](const wxDataViewItem& parent, const char* author, const char* text) {
            return tree->AppendItem(parent, std::make_shared<Line>(Line{author, text}));
        };
        const auto first = add(tree->GetRootItem(), "ann", "First comment.");
        add(first, "bo", "A reply.");
        add(tree->GetRootItem(), "cy", "Second comment.");
        tree->Expand(first);
        row->Add(tree, 1, wxEXPAND | wxALL, 5);

        auto* text = new wxTextCtrl(panel, wxID_ANY, "Line one of the body.\nLine two of the body.",
                                    wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
        platform::set_accessible_name(text, "Sample text.");
        row->Add(text, 1, wxEXPAND | wxALL, 5);

        panel->SetSizer(row);
        Show();
        list_->SetFocus();
        list_->Focus(0);
        // No window manager under Xvfb: take the X focus ourselves.
        if (GdkWindow* gw = gtk_widget_get_window(GetHandle())) gdk_window_focus(gw, GDK_CURRENT_TIME);

        input_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { read_commands(); });
        input_.Start(50);
        deadline_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(true); });
        deadline_.StartOnce(90000);
        std::printf("ready\n");
        std::fflush(stdout);
    }

private:
    void read_commands() {
        if (!guitest::read_stdin_commands(pending_, [this](const std::string& cmd) { run(cmd); }))
            input_.Stop();  // standard input closed
    }
    void run(const std::string& cmd) {
        if (cmd == "down") {
            // Through the X server when the window has the X focus, else as
            // native key events put into the toolkit's queue.
            guitest::activate(this, 3000);
            list_->SetFocus();
            guitest::press(WXK_DOWN);
            std::printf("pressed down; focused row %ld\n", list_->GetFocusedItem());
        } else if (cmd == "focused") {
            std::printf("focused row %ld\n", list_->GetFocusedItem());
        } else if (cmd == "quit") {
            Close(true);
        }
        std::fflush(stdout);
    }

    platform::AccessibleList* list_ = nullptr;
    wxTimer input_, deadline_;
    std::string pending_;
};

class App : public wxApp {
public:
    bool OnInit() override {
        new Window;
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(App);
