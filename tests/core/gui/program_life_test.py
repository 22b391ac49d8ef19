#!/usr/bin/python3
"""Starts and ends the real program the ways a user's desktop does, and checks
what each way leaves behind:

- a new Linux account (a home folder without ~/.config) gets its config
  folder, private to the user, and the program opens its window;
- closing the window ("Exit."), SIGTERM and SIGINT each end the program with
  status 1 and release the single-instance lock file, so the next start
  always opens the window again.

- with the fake Reddit server, SIGTERM while signed in saves the account
  file before the program ends.

Usage: program_life_test.py <quelmo binary> <source folder> [<fake-reddit binary>]
Runs under dbus-run-session and xvfb-run; exits 77 (skipped) without them.
"""
import os
import pickle
import re
import signal
import stat
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_atspi_test import (SKIP, TITLE, check, clean_up, find, make_work, open_session,  # noqa: E402
                                start, stop, summary, wait_for)

LOCK_NAME = "Quelmo For Reddit."


def fresh_account_env(tmp):
    """The environment of a user who never ran a desktop program: a home
    folder with nothing in it and no XDG folders set."""
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
        env.pop(name, None)
    env.update({
        "HOME": home,
        "SDL_AUDIODRIVER": "dummy",
        "GTK_A11Y": "atspi",
        "QUELMO_MAKER_HOST": "http://127.0.0.1:9",
    })
    return env, home


def start_fake_reddit(fake, tmp):
    out_path = os.path.join(tmp, "fake-reddit.out")
    out = open(out_path, "w")
    proc = subprocess.Popen([fake, "--port", "0"], stdout=out, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL)

    def started():
        with open(out_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        base = re.search(r"serving on (http://127\.0\.0\.1:\d+)", text)
        user = re.search(r"signed-in user:\s+u/(\S+) \(refresh token (\S+)\)", text)
        return (base.group(1), user.group(1), user.group(2)) if base and user else None

    return proc, out, wait_for(started, 20)


def account_record(token):
    """An account file as an earlier version wrote it, short of the later
    items: the token in its older zlib form, no greeting, the consent and the
    one-time hint already seen (their boxes would wait for an answer)."""
    record = [None] * 23
    record[0] = zlib.compress(token.encode())
    record[1] = []
    record[15] = False  # greeting
    record[17] = False  # error reports
    record[18] = True   # consent asked
    record[22] = True   # hint known
    return record


def wait_exit(proc, seconds=20):
    try:
        return proc.wait(seconds)
    except subprocess.TimeoutExpired:
        return None


def signed_in_sigterm(pyatspi, binary, work, env, tmp, fake, procs, window_of):
    """Signed in to the fake server, SIGTERM ends the program the way
    closing the window does: the account file is saved (the short record of
    an earlier version comes back whole, its token in the protected form)."""
    server, out, found = start_fake_reddit(fake, tmp)
    procs.append(server)
    try:
        check(found is not None, "the fake Reddit server runs")
        if found is None:
            return
        base, user, token = found
        env = dict(env, QUELMO_WWW_BASE=base, QUELMO_OAUTH_BASE=base, QUELMO_MAKER_HOST=base)
        folder = os.path.join(env["HOME"], ".config", "Quelmo for Reddit")
        account = os.path.join(folder, user + ".dat")
        with open(account, "wb") as f:
            pickle.dump(account_record(token), f, protocol=4)

        proc = start(binary, work, env)
        procs.append(proc)
        if window_of(proc) is None:
            check(False, "the window opens for signing in")
            return
        row = wait_for(lambda: find(proc.pid, lambda a: a.getRole() == pyatspi.ROLE_TABLE_CELL
                                    and a.name == user))
        check(row is not None, "the account is listed")
        if row is None:
            return
        action = row.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("activate") if "activate" in names else 0)
        home = wait_for(lambda: find(proc.pid, lambda a: a.name == "Home." and a.getRole() in (
            pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST)), 60)
        check(home is not None, "signing in shows the home screen")
        if home is None:
            return
        proc.send_signal(signal.SIGTERM)
        code = wait_exit(proc)
        check(code == 1, "SIGTERM while signed in ends the program with status 1 (status %r)" % code)
        with open(account, "rb") as f:
            saved = pickle.load(f)
        check(isinstance(saved, list) and len(saved) == 32,
              "the account was saved on the way out (%d items)" % len(saved))
        check(saved[0] != zlib.compress(token.encode()), "the saved token is in the protected form")
        check(not os.path.exists(os.path.join(env["HOME"], LOCK_NAME)), "after SIGTERM the lock file is gone")
    finally:
        stop(server)
        out.close()


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    binary, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pyatspi = open_session()
    if pyatspi is None:
        return SKIP

    def window_of(proc):
        return wait_for(lambda: find(proc.pid,
                                     lambda a: a.getRole() == pyatspi.ROLE_FRAME and a.name == TITLE))

    tmp = tempfile.mkdtemp(prefix="quelmo-life-")
    procs = []
    try:
        work = make_work(source, tmp)
        env, home = fresh_account_env(tmp)
        config = os.path.join(home, ".config")
        lock = os.path.join(home, LOCK_NAME)

        # A new account: no ~/.config yet. The window opens, and the config
        # folder is made for the user alone, with the data folder in it.
        first = start(binary, work, env)
        procs.append(first)
        check(window_of(first) is not None, "a home without ~/.config: the window opens")
        check(os.path.isdir(os.path.join(config, "Quelmo for Reddit")), "the data folder is made in ~/.config")
        if os.path.isdir(config):
            mode = stat.S_IMODE(os.stat(config).st_mode)
            check(mode & 0o077 == 0, "~/.config is the user's alone (mode %o)" % mode)
        check(os.path.exists(lock), "the running program holds the single-instance lock file")

        # Closing the window ends the program and releases the lock.
        exit_button = wait_for(lambda: find(first.pid,
                                            lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                            and a.name == "Exit."))
        check(exit_button is not None, "the account screen offers Exit.")
        if exit_button is not None:
            exit_button.queryAction().doAction(0)
            code = wait_exit(first)
            check(code == 1, "Exit. ends the program with status 1 (status %r)" % code)
            check(not os.path.exists(lock), "after Exit. the lock file is gone")

        # SIGTERM and SIGINT end it the same way as a close; each following
        # start opens the window again.
        for sig in (signal.SIGTERM, signal.SIGINT):
            name = signal.Signals(sig).name
            proc = start(binary, work, env)
            procs.append(proc)
            opened = window_of(proc) is not None
            check(opened, "the start after the last end opens the window")
            if not opened:
                continue
            proc.send_signal(sig)
            code = wait_exit(proc)
            check(code == 1, "%s ends the program with status 1 (status %r)" % (name, code))
            check(not os.path.exists(lock), "after %s the lock file is gone" % name)

        if len(sys.argv) > 3:
            signed_in_sigterm(pyatspi, binary, work, env, tmp, sys.argv[3], procs, window_of)
    finally:
        clean_up(procs, tmp)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
