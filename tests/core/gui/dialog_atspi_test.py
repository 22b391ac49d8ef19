#!/usr/bin/python3
"""Reads the program's own dialogs through AT-SPI as a screen reader meets
them when they open: each must be a dialog (not a frame, which Orca reads by
its name alone, and not at all when it has none) named by its title. The
consent dialog, the viewer and the enable prompt have no title bar text, so a
plain frame is heard as just "frame".

Usage: dialog_atspi_test.py PATH_TO_dialog_window

Runs itself again inside a private D-Bus session (and private runtime and home
folders), so the accessibility bus it reads is its own. Needs an X server
(xvfb-run) and the system python3 (pyatspi).
"""
import ctypes
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PRIVATE = "QUELMO_ATSPI_PRIVATE_SESSION"
SKIP = 77


def run_privately():
    runtime = tempfile.mkdtemp(prefix="quelmo-dialog-atspi-")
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


def named_child(window, name):
    for a in descendants(window):
        if a is not window and a.name == name:
            return a
    return None


def window_holding(pid, marker):
    """The showing top-level window of the program that holds a control named
    `marker`, with that control."""
    app = app_of(pid)
    if app is None:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is None or not w.getState().contains(pyatspi.STATE_SHOWING):
            continue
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
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if not os.environ.get("DISPLAY"):
        print("skipped: needs a display (xvfb-run)")
        return SKIP
    home = tempfile.mkdtemp(prefix="quelmo-dialog-home-")
    os.makedirs(os.path.join(home, "Downloads"))
    server = hold_connections()
    env = dict(os.environ)
    env["NO_AT_BRIDGE"] = "0"
    env.pop("GTK_A11Y", None)
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env["XDG_DOWNLOAD_DIR"] = os.path.join(home, "Downloads")
    env["QUELMO_MAKER_HOST"] = "http://127.0.0.1:%d" % server.getsockname()[1]
    prog = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True,
                            cwd=home, preexec_fn=die_with_parent)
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
        for cmd, marker, name, close in CASES:
            send(cmd)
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
                check(next_line() == "closed " + cmd, "%s: %r closes it" % (cmd, close))
    except RuntimeError as e:
        check(False, str(e))
    finally:
        try:
            send("quit")
            prog.wait(timeout=10)
        except Exception:
            prog.kill()
            prog.wait()
        server.close()
        shutil.rmtree(home, ignore_errors=True)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
