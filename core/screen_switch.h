// Taking a screen down when another takes its place.
#pragma once

class Mywin;
class wxWindow;

// Hides a screen's panel at once and destroys it at the next screen change
// after the one that replaces it. The screen reader reads the new screen's
// focused control (its name and size, then its row) relative to the control
// it was on before; it handles focus changes a moment after they happen, and
// if that control is gone by then, all it says is the new row.
void retire_screen(Mywin& w, wxWindow* panel);
