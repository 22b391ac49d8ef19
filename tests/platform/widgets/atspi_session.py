"""What the scripts that read our windows through AT-SPI share: a private
D-Bus session to run in, the window program driven over its standard input,
finding the program and its controls on the accessibility bus, waiting with a
deadline, and the list of checks with its summary.

pyatspi is imported only where it is used: a script may first have to tell it
which accessibility bus to use (AT_SPI_BUS_ADDRESS), and reports its absence
in its own way.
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


def run_privately(prefix, missing_code=SKIP):
    """Runs this script again inside a private D-Bus session with a private
    runtime folder, and returns its exit code; returns None when already
    inside one. The accessibility bus that GTK starts otherwise puts its
    socket at a path shared by every session of the user, so test runs at the
    same time (or one ending while another starts) would take each other's
    bus away. Without dbus-run-session the script ends with `missing_code`."""
    if os.environ.get(PRIVATE) == "1":
        return None
    runtime = tempfile.mkdtemp(prefix=prefix)
    os.chmod(runtime, 0o700)
    env = dict(os.environ)
    env[PRIVATE] = "1"
    env["XDG_RUNTIME_DIR"] = runtime
    try:
        done = subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv, env=env, timeout=100)
        return done.returncode
    except FileNotFoundError:
        print("%s: dbus-run-session is missing (package dbus)" % ("skipped" if missing_code == SKIP else "FAIL"),
              flush=True)
        return missing_code
    except subprocess.TimeoutExpired:
        print("FAIL: the check did not finish within 100 s", flush=True)
        return 1
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def enter_private_session(prefix):
    """Runs the rest of the script in a private session (see run_privately)
    and gives pyatspi there; ends the script as skipped without either."""
    code = run_privately(prefix)
    if code is not None:
        sys.exit(code)
    try:
        import pyatspi
    except ImportError as e:
        print("skipped: AT-SPI for Python is missing (python3-pyatspi, run with /usr/bin/python3): %s" % e)
        sys.exit(SKIP)
    return pyatspi


def die_with_parent():
    """The window program ends when the script does, whatever ends it."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def stop(prog):
    """Asks a window program to quit, and ends it when it does not."""
    try:
        prog.stdin.write("quit\n")
        prog.stdin.flush()
    except Exception:
        pass
    try:
        prog.wait(timeout=10)
    except subprocess.TimeoutExpired:
        prog.kill()
        prog.wait()


class WindowProgram:
    """A window program that takes commands on its standard input and answers
    with lines on its standard output. The lines are read on a thread, so a
    wait for one has a deadline even when the program hangs."""

    def __init__(self, path, env=None, cwd=None):
        env = dict(os.environ if env is None else env)
        env["NO_AT_BRIDGE"] = "0"  # GTK's bridge to the accessibility bus must load
        env.pop("GTK_A11Y", None)
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True,
                                     cwd=cwd, preexec_fn=die_with_parent)
        self.pid = self.proc.pid
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self._lines.put(line.strip())

    def next_line(self, seconds=20):
        """The next line the program printed, or None after `seconds`."""
        try:
            return self._lines.get(timeout=seconds)
        except queue.Empty:
            return None

    def send(self, cmd):
        if self.proc.poll() is not None:
            raise RuntimeError("the window program ended early (status %r)" % self.proc.returncode)
        self.proc.stdin.write(cmd + "\n")
        self.proc.stdin.flush()

    def stop(self):
        stop(self.proc)


def wait_for(fn, seconds=20.0, step=0.1):
    """Calls fn until it gives a true value or `seconds` have passed, and
    returns its last value. An error counts as no value yet: the bus or the
    accessibility tree changes under our feet."""
    end = time.monotonic() + seconds
    while True:
        try:
            value = fn()
        except Exception:
            value = None
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)


def descendants(acc, depth=0):
    """The object and everything under it, skipping what vanishes meanwhile."""
    if acc is None or depth > 40:
        return
    yield acc
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from descendants(child, depth + 1)


def app_of(pid):
    """The application object of the process `pid` on the accessibility bus."""
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def find(pid, pred):
    """The first object of the process `pid` for which pred holds."""
    app = app_of(pid)
    if app is None:
        return None
    for acc in descendants(app):
        try:
            if pred(acc):
                return acc
        except Exception:
            continue
    return None


def showing_windows(pid):
    """The process's top-level windows that are on screen."""
    import pyatspi

    app = app_of(pid)
    if app is None:
        return []
    windows = []
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.getState().contains(pyatspi.STATE_SHOWING):
            windows.append(w)
    return windows


failures = []


def check(cond, what):
    """Prints one check's outcome and keeps the failed ones; returns cond."""
    print(("ok: " if cond else "FAIL: ") + what, flush=True)
    if not cond:
        failures.append(what)
    return cond


def summary():
    """Prints how the checks went and returns the script's exit code."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0
