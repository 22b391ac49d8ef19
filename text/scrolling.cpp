/*
 * Speaks the body of the post behind a newly selected row. doomscroll gets the post through the
 * hooks, turns it into text and hands it to ScrollSpeech, which holds back at most one text on its
 * timer. A new text, immediate or delayed, first cancels the one still waiting, so fast movement
 * through a list speaks the row it ends on.
 */
#include "text/scrolling.h"

#include "core/ui_services.h"
#include "core/wxg.h"
#include "reddit/objects.h"
#include "text/post_text.h"

namespace text {

ScrollSpeech::ScrollSpeech(std::unique_ptr<OneShotTimer> timer) : timer_(std::move(timer)) {}

void ScrollSpeech::speak_later(std::string text) {
    stop();
    // Without a timer the text is spoken straight away, still without interrupting, and nothing is
    // ever pending.
    if (!timer_) {
        core::speak(text, false);
        return;
    }
    pending_ = true;
    timer_->start(kDelayMs, [this, text = std::move(text)] {
        pending_ = false;
        core::speak(text, false);
    });
}

void ScrollSpeech::speak_now(const std::string& text) {
    stop();
    core::speak(text, true);
}

void ScrollSpeech::stop() {
    if (pending_ && timer_) timer_->stop();
    pending_ = false;
}

ScrollingMode::ScrollingMode(std::unique_ptr<OneShotTimer> timer, Hooks hooks)
    : speech_(std::move(timer)), hooks_(std::move(hooks)) {
    if (!hooks_.body) hooks_.body = &scrolling_body;
}

bool ScrollingMode::doomscroll(bool immediate) {
    if (!core::g.doomscroll) return false;
    // Reset before the post is fetched, so the path is back at the post even when reading it
    // fails.
    commentview.clear();
    std::string body;
    try {
        Post post = hooks_.get_sub ? hooks_.get_sub() : nullptr;
        if (!post) return true;
        body = hooks_.body(*post);
    } catch (...) {
        // A post that cannot be read is not spoken; an earlier pending
        // speech stays.
        return true;
    }
    if (immediate)
        speech_.speak_now(body);
    else
        speech_.speak_later(std::move(body));
    return true;
}

std::string scrolling_body(const reddit::Submission& post) {
    post_text_options options;
    options.mode = core::g.mode;
    options.award_name = [](const std::string& id) { return core::award_name(core::g.table, id); };
    return post_text(post, options).text;
}

}  // namespace text
