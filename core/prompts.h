// The two small prompts every screen uses: `ask` for one text and `boolask`
// for an enable/disable choice. Both go through one replaceable service: the
// program uses the real modal dialogs; tests of other screens install
// RecordingPrompts with scripted answers, so no test waits on a dialog.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace core {

// What a text prompt was asked with.
struct AskRequest {
    std::string parent;         // the question: title, label and the field's name
    std::string message;        // the dialog's accessible name
    std::string default_value;  // the field's text at first
    bool new_lines = false;     // a multi-line field
    std::optional<std::string> original;  // the "Original content." box, when given
    bool operator==(const AskRequest&) const = default;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // The typed text on OK; the empty text on Cancel.
    virtual std::string ask(const AskRequest& request) = 0;
    // True for "Enable.", false otherwise.
    virtual bool boolask() = 0;
};
// The installed prompts; the real dialogs when none is installed.
Prompts& prompts();
// Installs prompts (nullptr: the real dialogs again). GUI thread only.
void install_prompts(std::unique_ptr<Prompts> p);

// Asks for one text, modally, on the GUI thread.
std::string ask(const std::string& parent, const std::string& message = {},
                const std::string& default_value = {}, bool new_lines = false,
                const std::optional<std::string>& original = std::nullopt);
// Asks "Enable." or "Disable", modally, on the GUI thread.
bool boolask();

// Records every prompt and answers from scripted queues. With a queue empty,
// ask answers the empty text (as Cancel does) and boolask false (as the
// close box does), and the prompt counts as unanswered.
class RecordingPrompts : public Prompts {
public:
    std::string ask(const AskRequest& request) override;
    bool boolask() override;

    void answer_text(std::string text);
    void answer_bool(bool value);
    std::vector<AskRequest> asked() const;
    int boolasks() const;
    int unanswered() const;

private:
    mutable std::mutex lock_;
    std::vector<AskRequest> asked_;
    std::deque<std::string> texts_;
    std::deque<bool> bools_;
    int boolasks_ = 0;
    int unanswered_ = 0;
};

}  // namespace core
