#!/usr/bin/python3
"""Starts the real program on the test display, the way a user would, and reads
what a screen reader reads through AT-SPI: the main window's title and the
account screen's list with its rows and buttons. Also checks that a second
start leaves the marker file and ends at once, that "Exit." ends the program,
and that a data folder that cannot be created gives the "Uh oh!" message.

Usage: program_atspi_test.py <quelmo binary> <source folder>
Runs under dbus-run-session and xvfb-run; exits 77 (skipped) without them.
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

if len(sys.argv) < 3:
    print(__doc__)
    sys.exit(2)
# The AT-SPI helpers shared with the window programs' scripts.
sys.path.insert(0, os.path.join(sys.argv[2], "tests", "platform", "widgets"))
import atspi_session  # noqa: E402
from atspi_session import SKIP, check, descendants, failures, find, summary  # noqa: E402

TITLE = "Quelmo For Reddit Version 1.4.7. By Brennor Tech."


def wait_for(fn, seconds=30.0):
    """The real program takes longer to start and to sign in than a window
    program, so it gets a longer deadline."""
    return atspi_session.wait_for(fn, seconds, step=0.2)


def a11y_bus_address():
    """The accessibility bus of this session, asked of the session bus (which
    starts it when needed). An earlier session on the same display can leave
    a stale address on the X root window, so the address is passed on
    explicitly to both sides. Without a runtime folder the bus's socket would
    be the one path ~/.cache/at-spi/bus that every session of the user shares
    (another test session's bus ending removes it), so this session's bus
    gets a runtime folder of its own."""
    runtime = tempfile.mkdtemp(prefix="quelmo-runtime-")
    atexit.register(shutil.rmtree, runtime, True)
    try:
        subprocess.run(["dbus-update-activation-environment", "XDG_RUNTIME_DIR=" + runtime],
                       capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        pass
    os.environ["XDG_RUNTIME_DIR"] = runtime
    try:
        out = subprocess.run(
            ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply=literal",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            capture_output=True, text=True, timeout=20).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return None
    return out or None


def open_session():
    """pyatspi, reading this session's own accessibility bus; None (after
    saying why) when the test cannot run here and is skipped."""
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("skipped: needs a display and a session bus (xvfb-run, dbus-run-session)")
        return None
    address = a11y_bus_address()
    if not address:
        print("skipped: no accessibility bus could be started")
        return None
    os.environ["AT_SPI_BUS_ADDRESS"] = address
    try:
        import pyatspi
    except ImportError:
        print("skipped: python3-pyatspi is not installed")
        return None
    return pyatspi


def make_work(source, tmp):
    work = os.path.join(tmp, "work")
    os.makedirs(work)
    for name in ("table.json", "prefs.json"):
        src = os.path.join(source, name)
        if os.path.exists(src):
            shutil.copy(src, work)
        else:
            with open(os.path.join(work, name), "w") as f:
                f.write("[]")
    os.symlink(os.path.join(source, "sounds"), os.path.join(work, "sounds"))
    return work


def env_for(tmp, config):
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    env.update({
        "HOME": os.path.join(tmp, "home"),
        "XDG_CONFIG_HOME": config,
        "XDG_DATA_HOME": os.path.join(tmp, "data"),
        "SDL_AUDIODRIVER": "dummy",
        "GTK_A11Y": "atspi",
        # The update check at start must find nothing there, and quickly.
        "QUELMO_MAKER_HOST": "http://127.0.0.1:9",
    })
    os.makedirs(env["HOME"], exist_ok=True)
    os.makedirs(env["XDG_DATA_HOME"], exist_ok=True)
    return env


logs = []


def start(binary, work, env):
    """Starts the program with its output in a log file (never a pipe that
    would keep the test waiting if this script died first)."""
    log = open(os.path.join(work, "..", "program-%d.log" % len(logs)), "w")
    logs.append(log)
    return subprocess.Popen([binary], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL)


def print_logs():
    for log in logs:
        log.flush()
        with open(log.name) as f:
            text = f.read().strip()
        if text:
            print("--- %s\n%s" % (os.path.basename(log.name), text))


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def clean_up(procs, tmp):
    """Ends what the test started, shows the programs' output when a check
    failed, and removes the test's folder."""
    for p in procs:
        stop(p)
    if failures:
        print_logs()
    for log in logs:
        log.close()
    shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    binary, source = sys.argv[1], sys.argv[2]
    pyatspi = open_session()
    if pyatspi is None:
        return SKIP

    tmp = tempfile.mkdtemp(prefix="quelmo-atspi-")
    procs = []
    try:
        work = make_work(source, tmp)
        config = os.path.join(tmp, "config")
        folder = os.path.join(config, "Quelmo for Reddit")
        os.makedirs(folder)
        for name in ("bob.dat", "alice.dat", "quelmoforreddit.pid"):
            open(os.path.join(folder, name), "w").close()
        env = env_for(tmp, config)

        first = start(binary, work, env)
        procs.append(first)
        frame = wait_for(lambda: find(first.pid,
                                      lambda a: a.getRole() == pyatspi.ROLE_FRAME and a.name == TITLE))
        check(frame is not None, "the main window is exposed with its title")
        if frame is None:
            return 1
        table = wait_for(lambda: find(first.pid, lambda a: a.name == "Accounts." and a.getRole() in (
            pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)))
        check(table is not None, "the account list is exposed under its name")
        if table is not None:
            rows = [a.name for a in descendants(table)
                    if a.getRole() == pyatspi.ROLE_TABLE_CELL and a.name]
            check(rows == ["alice", "bob"], "the rows are the accounts, the marker left out: %r" % rows)
        for label in ("Add Account.", "Open accounts folder.", "Exit."):
            button = find(first.pid,
                          lambda a, label=label: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == label)
            check(button is not None, "the button %r is exposed" % label)

        # The window was never hidden: a second start ends at once with
        # status 1, leaves the marker, and nothing looks for it yet.
        marker = os.path.join(folder, "quelmoforreddit.pid")
        os.remove(marker)
        second = subprocess.run([binary], cwd=work, env=env, timeout=30,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(second.returncode == 1, "a second copy ends with status 1 (got %d)" % second.returncode)
        check(os.path.exists(marker), "the second copy wrote the marker file")
        check(first.poll() is None, "the first copy runs on")

        # "Exit." on the account screen ends the program, with status 1 like
        # every close of the main window.
        exit_button = find(first.pid,
                           lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Exit.")
        if exit_button is not None:
            exit_button.queryAction().doAction(0)
            try:
                code = first.wait(20)
            except subprocess.TimeoutExpired:
                code = None
            check(code == 1, "Exit. ends the program with status 1 (status %r)" % code)

        # A config folder that cannot be made (a file stands where a folder
        # of its path should be) leaves no data folder.
        blocker = os.path.join(tmp, "a file")
        open(blocker, "w").close()
        missing = os.path.join(blocker, "config")
        env2 = env_for(tmp, missing)
        third = start(binary, work, env2)
        procs.append(third)
        box = wait_for(lambda: find(third.pid, lambda a: a.getRole() in (
            pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME) and a.name == "Uh oh!"))
        check(box is not None, "the 'Uh oh!' message is shown")
        if box is not None:
            texts = [a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_LABEL]
            check(any("I couldn't create the directory" in t for t in texts),
                  "the message says why: %r" % texts)
            ok = None
            for a in descendants(box):
                if a.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                    ok = a
            if ok is not None:
                ok.queryAction().doAction(0)
                try:
                    code = third.wait(20)
                except subprocess.TimeoutExpired:
                    code = None
                check(code == 0, "the program then ends without its window (status %r)" % code)
        check(os.path.isfile(blocker) and not os.path.exists(missing), "no folder was made along the way")
    finally:
        clean_up(procs, tmp)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
