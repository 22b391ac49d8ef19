#!/usr/bin/python3
"""Reads the program's own dialogs through AT-SPI as a screen reader meets
them when they open: each must be a dialog (not a frame, which Orca reads by
its name alone, and not at all when it has none) named by its title. The
consent dialog, the viewer and the enable prompt have no title bar text, so a
plain frame is heard as just "frame".

Usage: dialog_atspi_test.py PATH_TO_dialog_window WIDGETS_TEST_FOLDER

The shared AT-SPI helpers come from WIDGETS_TEST_FOLDER.

Runs itself again inside a private D-Bus session (and private runtime and home
folders), so the accessibility bus it reads is its own. Needs an X server
(xvfb-run) and the system python3 (pyatspi).
"""
import os
import shutil
import socket
import sys
import tempfile
import threading

if len(sys.argv) != 3:
    print(__doc__)
    sys.exit(2)
sys.path.insert(0, sys.argv[2])
from atspi_session import (SKIP, WindowProgram, app_of, check, descendants,  # noqa: E402
                           enter_private_session, showing_windows, summary, wait_for)

pyatspi = enter_private_session("quelmo-dialog-atspi-")

OFFER_TITLE = ("A New version is available. You are running version 1.0.0 but version 1.1.0 is now available "
               "for download.")
NOT_ALLOWED = "Do not allow Quelmo For Reddit to report errors to our server for program improvement."
# command, a control that tells the window apart, the name it must have (None:
# it has no title, only the role is checked), the button that closes it (None:
# it stays until the program ends)
CASES = [
    ("consent", NOT_ALLOWED, "Quick piece of admin.", NOT_ALLOWED),
    ("prompt", "Cancel", "Please enter something to search for.", "Cancel"),
    ("captioned", "Cancel", "Report.", "Cancel"),
    ("enable", "Enable.", None, "Disable"),
    ("correction", "Do nothing.", None, "Do nothing."),
    ("viewer", "Close.", "Widget information.", "Close."),
    ("offer", "Skip.", OFFER_TITLE, "Skip."),
    ("progress", "File Progress", "Quelmo For Reddit", None),
]


def named_child(window, name):
    for a in descendants(window):
        if a is not window and a.name == name:
            return a
    return None


def window_holding(pid, marker):
    """The showing top-level window of the program that holds a control named
    `marker`, with that control."""
    for w in showing_windows(pid):
        control = named_child(w, marker)
        if control is not None:
            return w, control
    return None


def hold_connections():
    """A loopback server that takes connections and never answers, so the
    update's download stays running while its window is read."""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    held = []

    def accept():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            held.append(conn)

    threading.Thread(target=accept, daemon=True).start()
    return server


def main():
    if not os.environ.get("DISPLAY"):
        print("skipped: needs a display (xvfb-run)")
        return SKIP
    home = tempfile.mkdtemp(prefix="quelmo-dialog-home-")
    os.makedirs(os.path.join(home, "Downloads"))
    server = hold_connections()
    env = dict(os.environ)
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env["XDG_DOWNLOAD_DIR"] = os.path.join(home, "Downloads")
    env["QUELMO_MAKER_HOST"] = "http://127.0.0.1:%d" % server.getsockname()[1]
    prog = WindowProgram(sys.argv[1], env=env, cwd=home)
    try:
        if not check(prog.next_line() == "ready", "the window program started"):
            return 1
        if not check(wait_for(lambda: app_of(prog.pid)) is not None, "the program is on the accessibility bus"):
            return 1
        for cmd, marker, name, close in CASES:
            prog.send(cmd)
            found = wait_for(lambda: window_holding(prog.pid, marker))
            if not check(found is not None, "%s: a window holding %r is shown" % (cmd, marker)):
                continue
            window = found[0]
            check(window.getRole() == pyatspi.ROLE_DIALOG,
                  "%s: the window is a dialog (it is %s)" % (cmd, window.getRoleName()))
            if name is not None:
                check(window.name == name, "%s: the window is named %r (it is %r)" % (cmd, name, window.name))
            if close is not None:
                named_child(window, close).queryAction().doAction(0)
                check(prog.next_line() == "closed " + cmd, "%s: %r closes it" % (cmd, close))
    except RuntimeError as e:
        check(False, str(e))
    finally:
        prog.stop()
        server.close()
        shutil.rmtree(home, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
