// The wx side of scrolling mode: a one-shot timer on the GUI thread, and the
// mapping of a list's key event to the quick comment view.
#pragma once

#include <memory>

class wxKeyEvent;

namespace text {

class OneShotTimer;
class QuickComments;

// A one-shot wx timer (GUI thread).
std::unique_ptr<OneShotTimer> make_wx_one_shot();

// The key-down handler of the post list and the stream list: Alt with an
// arrow key walks the comments; every other key is passed on (skipped).
void quick_comments_key(QuickComments& view, wxKeyEvent& event);

}  // namespace text
