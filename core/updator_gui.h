// The windows of the update check: the hidden checker frame `Updator` whose
// timer polls the check thread, the offer dialog `update_dlg`, and the same
// frame turned into the download's progress window.
#pragma once

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <memory>
#include <optional>
#include <string>

#include "core/updator.h"

class wxButton;
class wxGauge;
class wxPanel;

namespace core::updator {

// Start-up calls this once: starts the check on its own thread and the
// hidden frame that polls it. Returns at once.
void run(const std::string& title, const std::string& version);
void check_update(const std::string& title, const std::string& version, long pid);
// Shows the offer; 2 for "Update now.", 0 otherwise.
int show_update(const std::string& version, const std::string& newversion, const std::string& changes);

// A text field whose label is its (accessible) name, not its text.
class ATextCtrl : public wxTextCtrl {
public:
    ATextCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& value = wxString(),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
              const wxValidator& validator = wxDefaultValidator, const wxString& name = "TextCtrl")
        : wxTextCtrl(parent, id, value, pos, size, style, validator, name) {}
    void SetLabel(const wxString& label) override;
};

class update_dlg : public wxDialog {
public:
    update_dlg(const std::string& version, const std::string& newversion, const std::string& changes);
    void positive(wxCommandEvent& event);
    void negative(wxCommandEvent& event);
    void endit(wxCommandEvent& event);
    void subscribe(wxCommandEvent& event);
    // 2 for "Update now."; 0 for "Skip." and for a dialog closed otherwise.
    int GetValue() const { return value.value_or(0); }

    ATextCtrl* t1 = nullptr;
    wxButton* update_button = nullptr;
    wxButton* skip_button = nullptr;
    wxButton* subscribe_button = nullptr;

private:
    std::optional<int> value;
};

class Updator : public wxFrame {
public:
    Updator(wxWindow* parent, const std::string& title, const std::string& version, long pid,
            CheckStatus& status = there_is_an_update());
    ~Updator() override;

    void checkstuff(wxTimerEvent& event);
    void runstuff();
    void update2(const std::string& title, const std::string& version);
    void showpanel(wxPanel* panel);
    void download_update(wxTimerEvent& event);
    // The checker never keeps the program running once its windows close.
    bool ShouldPreventAppExit() const override { return false; }

    std::string title;
    std::string version;
    long pid = 0;
    wxTimer* dtimer = nullptr;
    wxPanel* panel = nullptr;
    wxGauge* progress = nullptr;
    std::shared_ptr<Download> download;

private:
    void close_window(wxCloseEvent& event);
    CheckStatus& status_;
};

}  // namespace core::updator
