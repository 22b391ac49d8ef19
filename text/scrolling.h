// Scrolling mode: when a row of the post list or the stream list becomes
// selected, the body of the post behind it is spoken shortly after the
// screen reader's own announcement of the row. Without windows: the delay
// runs on an injected one-shot timer (the GUI gives a wx timer, tests a
// manual one).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace reddit {
class Submission;
}

namespace text {

// A one-shot timer: start() replaces any pending firing.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void start(int ms, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// The delayed speech: a newer pending speech replaces an older one.
class ScrollSpeech {
public:
    static constexpr int kDelayMs = 50;

    explicit ScrollSpeech(std::unique_ptr<OneShotTimer> timer);

    // Speaks the text after kDelayMs without cutting off current speech; a
    // speech still pending is dropped.
    void speak_later(std::string text);
    // Speaks the text now, interrupting; a pending speech is dropped.
    void speak_now(const std::string& text);
    // Drops the pending speech, if any.
    void stop();
    bool pending() const { return pending_; }

private:
    std::unique_ptr<OneShotTimer> timer_;
    bool pending_ = false;
};

// The selection handler of both lists, with the quick comment view's index
// path that every handled selection resets.
class ScrollingMode {
public:
    using Post = std::shared_ptr<const reddit::Submission>;
    struct Hooks {
        // The post behind the focused row of the focused list; null when the
        // row has none. May throw.
        std::function<Post()> get_sub;
        // The readable body of a post. May throw. Empty: the post body text
        // in the reading mode g.mode.
        std::function<std::string(const reddit::Submission&)> body;
    };

    ScrollingMode(std::unique_ptr<OneShotTimer> timer, Hooks hooks);

    // A selection (immediate: speak at once, interrupting). Returns false
    // when scrolling mode is off and the event is to be passed on; true when
    // the selection was handled here.
    bool doomscroll(bool immediate = false);

    ScrollSpeech& speech() { return speech_; }
    const Hooks& hooks() const { return hooks_; }

    // The quick comment view's index path; empty: at the post.
    std::vector<int> commentview;

private:
    ScrollSpeech speech_;
    Hooks hooks_;
};

// The post body as scrolling mode speaks it (reading mode g.mode, awards
// named from g.table). Builds its own parser: no view's text is touched.
std::string scrolling_body(const reddit::Submission& post);

}  // namespace text
