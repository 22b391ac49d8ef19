// A one-shot timer the test fires by hand.
#pragma once

#include <functional>
#include <memory>

#include "text/scrolling.h"

// Keeps the callback and counters in a state shared by the test and the timer, so the test can
// inspect and fire a timer that other code owns.
struct ManualTimerState {
    std::function<void()> fire;
    int last_ms = 0;
    int starts = 0;
    int stops = 0;
    bool armed() const { return static_cast<bool>(fire); }
    void elapse() {
        // Emptied before the call, so a callback that starts the timer again stays armed.
        auto f = std::move(fire);
        fire = nullptr;
        if (f) f();
    }
};

class ManualTimer : public text::OneShotTimer {
public:
    explicit ManualTimer(std::shared_ptr<ManualTimerState> s) : s_(std::move(s)) {}
    void start(int ms, std::function<void()> fire) override {
        s_->last_ms = ms;
        ++s_->starts;
        s_->fire = std::move(fire);
    }
    void stop() override {
        ++s_->stops;
        s_->fire = nullptr;
    }

private:
    std::shared_ptr<ManualTimerState> s_;
};
