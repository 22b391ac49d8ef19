// The yardstick for the program's cold start: a bare wxWidgets program that
// shows one frame with a single-column list and three buttons, and nothing
// else. cold_start times it beside the program.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

class BareApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare.");
        auto* panel = new wxPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* list = new wxListBox(panel, wxID_ANY);
        list->Append("First row.");
        list->Append("Second row.");
        sizer->Add(list, 1, wxEXPAND);
        for (const char* label : {"One.", "Two.", "Three."}) sizer->Add(new wxButton(panel, wxID_ANY, label));
        panel->SetSizer(sizer);
        frame->Show();
        list->SetFocus();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
