/*
 * Ties scrolling mode to wx: a wxTimer runs the delayed speech, and key events become calls to the
 * quick comment view. The timer holds one callback at a time, which start() replaces and stop()
 * discards.
 */
#include "text/scrolling_gui.h"

#include <wx/event.h>
#include <wx/timer.h>

#include "text/quick_comments.h"
#include "text/scrolling.h"

namespace text {
namespace {

class WxOneShot : public OneShotTimer {
public:
    WxOneShot() {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            // Moved out and cleared before the call, so a callback that calls start() again can
            // store a new function without destroying the one still running.
            auto fire = std::move(fire_);
            fire_ = nullptr;
            if (fire) fire();
        });
    }
    void start(int ms, std::function<void()> fire) override {
        timer_.Stop();
        fire_ = std::move(fire);
        timer_.StartOnce(ms);
    }
    void stop() override {
        timer_.Stop();
        fire_ = nullptr;
    }

private:
    wxTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

std::unique_ptr<OneShotTimer> make_wx_one_shot() { return std::make_unique<WxOneShot>(); }

void quick_comments_key(QuickComments& view, wxKeyEvent& event) {
    std::optional<Arrow> arrow;
    switch (event.GetKeyCode()) {
        case WXK_UP: arrow = Arrow::Up; break;
        case WXK_DOWN: arrow = Arrow::Down; break;
        case WXK_LEFT: arrow = Arrow::Left; break;
        case WXK_RIGHT: arrow = Arrow::Right; break;
        default: break;
    }
    if (view.commentviews(arrow, event.AltDown())) event.Skip();
}

}  // namespace text
