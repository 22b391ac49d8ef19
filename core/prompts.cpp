/*
 * Sends both kinds of prompt through one replaceable object, so callers need not know who answers.
 * The free functions forward each request to the installed prompts, or to the built-in dialogs
 * when nothing is installed. The dialogs block in a modal loop until the user answers, while the
 * recorder answers at once from its queues and logs what was asked under one mutex.
 */
#include "core/prompts.h"

#include "core/mywin.h"
#include "core/prompts_dialogs.h"
#include "core/wxg.h"

#include <wx/textctrl.h>

namespace core {

namespace {

class DialogPrompts final : public Prompts {
public:
    std::string ask(const AskRequest& r) override {
        std::optional<wxString> original;
        if (r.original) original = wxString::FromUTF8(*r.original);
        auto* dialog = new mkm(g.cl, wxString::FromUTF8(r.parent), wxString::FromUTF8(r.message),
                               r.new_lines, wxString::FromUTF8(r.default_value), original);
        dialog->SetName(wxString::FromUTF8(r.message));
        std::string result;
        // Cancel leaves the result empty, so callers cannot tell it from OK on an empty field.
        if (dialog->ShowModal() == wxID_OK) result = dialog->GetValue().utf8_string();
        dialog->Destroy();
        return result;
    }

    bool boolask() override {
        auto* dialog = new mkm2();
        dialog->ShowModal();
        // Both buttons end the dialog with the same code, so the choice is read from the dialog
        // itself, before Destroy.
        bool value = dialog->GetValue();
        dialog->Destroy();
        return value;
    }
};

DialogPrompts g_dialogs;
std::unique_ptr<Prompts> g_installed;

}  // namespace

Prompts& prompts() { return g_installed ? *g_installed : static_cast<Prompts&>(g_dialogs); }

// The previously installed object is destroyed here, so a reference to it obtained from prompts()
// must not be kept across this call.
void install_prompts(std::unique_ptr<Prompts> p) { g_installed = std::move(p); }

std::string ask(const std::string& parent, const std::string& message, const std::string& default_value,
                bool new_lines, const std::optional<std::string>& original) {
    return prompts().ask(AskRequest{parent, message, default_value, new_lines, original});
}

bool boolask() { return prompts().boolask(); }

// ------------------------------------------------------------ recorder

std::string RecordingPrompts::ask(const AskRequest& request) {
    std::lock_guard<std::mutex> lock(lock_);
    // Logged before the queue is checked: with one scripted text and two asks, asked() holds two
    // requests and unanswered() is 1.
    asked_.push_back(request);
    if (texts_.empty()) {
        ++unanswered_;
        return {};
    }
    std::string text = std::move(texts_.front());
    texts_.pop_front();
    return text;
}

bool RecordingPrompts::boolask() {
    std::lock_guard<std::mutex> lock(lock_);
    ++boolasks_;
    if (bools_.empty()) {
        ++unanswered_;
        return false;
    }
    bool value = bools_.front();
    bools_.pop_front();
    return value;
}

void RecordingPrompts::answer_text(std::string text) {
    std::lock_guard<std::mutex> lock(lock_);
    texts_.push_back(std::move(text));
}

void RecordingPrompts::answer_bool(bool value) {
    std::lock_guard<std::mutex> lock(lock_);
    bools_.push_back(value);
}

std::vector<AskRequest> RecordingPrompts::asked() const {
    std::lock_guard<std::mutex> lock(lock_);
    return asked_;
}

int RecordingPrompts::boolasks() const {
    std::lock_guard<std::mutex> lock(lock_);
    return boolasks_;
}

int RecordingPrompts::unanswered() const {
    std::lock_guard<std::mutex> lock(lock_);
    return unanswered_;
}

}  // namespace core
