// Shared helpers of the core logic tests: a saved copy of g put back after
// each test, and recording speech and audio services.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/services.h"

namespace coretest {

class RecordingSpeech : public platform::Speech {
public:
    struct Said {
        std::string text;
        bool interrupt;
    };
    bool speak(const std::string& text, bool interrupt) override {
        std::lock_guard<std::mutex> l(m);
        said.push_back({text, interrupt});
        return true;
    }
    std::vector<Said> all() {
        std::lock_guard<std::mutex> l(m);
        return said;
    }
    std::mutex m;
    std::vector<Said> said;
};

// Puts g and the installed services back as they were.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = core::g;
        auto sp = std::make_unique<RecordingSpeech>();
        speech = sp.get();
        platform::install_speech(std::move(sp));
        auto bx = std::make_unique<core::RecordingMessageBoxes>();
        boxes = bx.get();
        boxes->on_unanswered = [](const core::RecordingMessageBoxes::Box& b) {
            ADD_FAILURE() << "unanswered box: " << b.title << " | " << b.message;
        };
        core::install_message_boxes(std::move(bx));
        core::install_gui_thread({});
    }
    void TearDown() override {
        core::g = saved_;
        core::install_message_boxes(nullptr);
        core::install_gui_thread({});
        core::install_error_reporter({});
        core::install_random_index({});
        core::forget_all_secrets();
        platform::install_speech(nullptr);
    }
    RecordingSpeech* speech = nullptr;
    core::RecordingMessageBoxes* boxes = nullptr;

private:
    core::wxg saved_;
};

}  // namespace coretest
