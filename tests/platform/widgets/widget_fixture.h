// A frame with one panel for the widget tests, activated so keys reach it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "tests/support/gui_test.h"

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Widget test", wxDefaultPosition, wxSize(600, 400));
        panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        sizer = new wxBoxSizer(wxHORIZONTAL);
        panel->SetSizer(sizer);
    }
    void TearDown() override {
        frame->Destroy();
        guitest::pump();
    }
    // Lays the controls out, shows the frame and gives `focus` the focus.
    void show(wxWindow* focus) {
        panel->Layout();
        frame->Layout();
        ASSERT_TRUE(guitest::activate(frame)) << "the test window never became active";
        focus->SetFocus();
        ASSERT_TRUE(guitest::pump_until([&] { return wxWindow::FindFocus() == focus; }))
            << "the control never got the focus";
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxBoxSizer* sizer = nullptr;
};

// Names of the cells the accessibility layer exposes for a list or tree, in
// the order the screen reader meets them (header cells excluded).
std::vector<std::string> accessible_cell_names(wxDataViewCtrl* ctrl);
