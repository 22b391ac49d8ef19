#!/usr/bin/python3
"""Reads the program's message boxes through AT-SPI, as a screen reader reads
them: each box must be an alert (or dialog) whose name is its title and whose
description carries its message, with the message in a label inside and its
buttons named. A plain frame is read by its title alone, and the desktop's
native box is named "Information" instead of its title.

Usage: message_box_atspi_test.py PATH_TO_message_box_window WIDGETS_TEST_FOLDER

The shared AT-SPI helpers come from WIDGETS_TEST_FOLDER.

Runs itself again inside a private D-Bus session (and private runtime folder),
so the accessibility bus it reads is its own. Needs an X server (xvfb-run) and
the system python3 (pyatspi).
"""
import os
import sys

if len(sys.argv) != 3:
    print(__doc__)
    sys.exit(2)
sys.path.insert(0, sys.argv[2])
from atspi_session import (SKIP, WindowProgram, app_of, check, descendants,  # noqa: E402
                           enter_private_session, showing_windows, summary, wait_for)

pyatspi = enter_private_session("quelmo-box-atspi-")

# command, title, message, button names, the button pressed, the result printed
CASES = [
    ("info", "Yay!", "You've added the account!", ["OK"], "OK", "result Ok"),
    ("question", "Confirmation.", "Are you sure you want to delete this draft?", ["Yes", "No"], "No",
     "result No"),
    ("update", "Warning.", "Unable to download update.", ["OK"], "OK", "result shown"),
]
BOX_ROLES = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)


def window_named(pid, title):
    for w in showing_windows(pid):
        if w.name == title:
            return w
    return None


def related_texts(box):
    """Names of the objects the box is described by or labelled by."""
    texts = []
    for rel in box.getRelationSet():
        if rel.getRelationType() in (pyatspi.RELATION_DESCRIBED_BY, pyatspi.RELATION_LABELLED_BY):
            for i in range(rel.getNTargets()):
                t = rel.getTarget(i)
                texts.append(t.name)
                if t.getRole() == pyatspi.ROLE_LABEL or not t.name:
                    try:
                        texts.append(t.queryText().getText(0, -1))
                    except Exception:
                        pass
    return texts


def main():
    if not os.environ.get("DISPLAY"):
        print("skipped: needs a display (xvfb-run)")
        return SKIP
    prog = WindowProgram(sys.argv[1])
    try:
        if not check(prog.next_line() == "ready", "the window program started"):
            return 1
        if not check(wait_for(lambda: app_of(prog.pid)) is not None, "the program is on the accessibility bus"):
            return 1
        for cmd, title, message, buttons, press, result in CASES:
            prog.send(cmd)
            box = wait_for(lambda: window_named(prog.pid, title))
            if not check(box is not None, "%s: a window named %r is shown" % (cmd, title)):
                continue
            role = box.getRole()
            check(role in BOX_ROLES, "%s: the box is an alert or dialog (it is %s)" % (cmd, box.getRoleName()))
            described = box.description == message or message in related_texts(box)
            check(described, "%s: the box's description carries the message (description %r, related %r)"
                  % (cmd, box.description, related_texts(box)))
            labels = [a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_LABEL]
            check(message in labels, "%s: the message is a label in the box: %r" % (cmd, labels))
            found = {a.name: a for a in descendants(box) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON}
            check(sorted(found) == sorted(buttons), "%s: the buttons are %r (they are %r)"
                  % (cmd, buttons, sorted(found)))
            if press in found:
                found[press].queryAction().doAction(0)
                check(prog.next_line() == result, "%s: pressing %r gives %r" % (cmd, press, result))
    except RuntimeError as e:
        check(False, str(e))
    finally:
        prog.stop()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
