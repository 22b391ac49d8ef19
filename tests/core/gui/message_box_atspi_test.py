#!/usr/bin/python3
"""Reads the program's message boxes through AT-SPI, as a screen reader reads
them: each box must be an alert (or dialog) whose name is its title and whose
description carries its message, with the message in a label inside and its
buttons named. A plain frame is read by its title alone, and the desktop's
native box is named "Information" instead of its title.

Usage: message_box_atspi_test.py PATH_TO_message_box_window

Runs itself again inside a private D-Bus session (and private runtime folder),
so the accessibility bus it reads is its own. Needs an X server (xvfb-run) and
the system python3 (pyatspi).
"""
import ctypes
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

PRIVATE = "QUELMO_ATSPI_PRIVATE_SESSION"
SKIP = 77


def run_privately():
    runtime = tempfile.mkdtemp(prefix="quelmo-box-atspi-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ)
    env[PRIVATE] = "1"
    env["XDG_RUNTIME_DIR"] = runtime
    try:
        done = subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv, env=env, timeout=100)
        return done.returncode
    except FileNotFoundError:
        print("skipped: dbus-run-session is missing (package dbus)", flush=True)
        return SKIP
    except subprocess.TimeoutExpired:
        print("FAIL: the check did not finish within 100 s", flush=True)
        return 1
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__" and os.environ.get(PRIVATE) != "1":
    sys.exit(run_privately())

try:
    import pyatspi
except ImportError as e:
    print("skipped: AT-SPI for Python is missing (python3-pyatspi, run with /usr/bin/python3): %s" % e)
    sys.exit(SKIP)

# command, title, message, button names, the button pressed, the result printed
CASES = [
    ("info", "Yay!", "You've added the account!", ["OK"], "OK", "result Ok"),
    ("question", "Confirmation.", "Are you sure you want to delete this draft?", ["Yes", "No"], "No",
     "result No"),
    ("update", "Warning.", "Unable to download update.", ["OK"], "OK", "result shown"),
]
BOX_ROLES = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)

failures = []


def check(cond, what):
    print(("ok: " if cond else "FAIL: ") + what, flush=True)
    if not cond:
        failures.append(what)
    return cond


def die_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_for(fn, seconds=20.0):
    end = time.monotonic() + seconds
    while True:
        try:
            value = fn()
        except Exception:  # the bus or the tree changes under our feet
            value = None
        if value or time.monotonic() >= end:
            return value
        time.sleep(0.1)


def descendants(acc, depth=0):
    if acc is None or depth > 30:
        return
    yield acc
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from descendants(child, depth + 1)


def app_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window_named(pid, title):
    app = app_of(pid)
    if app is None:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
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
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if not os.environ.get("DISPLAY"):
        print("skipped: needs a display (xvfb-run)")
        return SKIP
    env = dict(os.environ)
    env["NO_AT_BRIDGE"] = "0"
    env.pop("GTK_A11Y", None)
    prog = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True,
                            preexec_fn=die_with_parent)
    lines = queue.Queue()

    def reader():
        for line in prog.stdout:
            lines.put(line.strip())

    threading.Thread(target=reader, daemon=True).start()

    def next_line(seconds=20):
        try:
            return lines.get(timeout=seconds)
        except queue.Empty:
            return None

    def send(cmd):
        if prog.poll() is not None:
            raise RuntimeError("the window program ended early (status %r)" % prog.returncode)
        prog.stdin.write(cmd + "\n")
        prog.stdin.flush()

    try:
        if not check(next_line() == "ready", "the window program started"):
            return 1
        if not check(wait_for(lambda: app_of(prog.pid)) is not None, "the program is on the accessibility bus"):
            return 1
        for cmd, title, message, buttons, press, result in CASES:
            send(cmd)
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
                check(next_line() == result, "%s: pressing %r gives %r" % (cmd, press, result))
    except RuntimeError as e:
        check(False, str(e))
    finally:
        try:
            send("quit")
            prog.wait(timeout=10)
        except Exception:
            prog.kill()
            prog.wait()

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
