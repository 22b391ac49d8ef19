#!/usr/bin/python3
"""Reads the comment tree that TreeA11y names through AT-SPI, from outside the
program, as a screen reader does: each row must be exposed with its spoken
line (the comment line, or the long form when the setting asks for it).

Usage: tree_atspi_test.py <text_views_gui_test binary>
Exit 0 on success, 1 on a failure, 77 when AT-SPI is not available here.

The reading runs in a child process: the accessibility library ends its
process when it cannot reach the accessibility bus (a bus that another
session on the same machine took down), so an unreachable bus is retried and
then reported as unavailable rather than as a failure of the program.
"""
import os
import subprocess
import sys
import tempfile
import time

SKIP = 77
UNAVAILABLE = 3  # the child's code for "the accessibility bus cannot be reached"
NO_BUS = "Couldn't connect to accessibility bus"
TITLE = "Quelmo views AT-SPI check"

SHORT = ["ann - first words", "bo - second words", "Load More comments"]
LONG = [
    "ann:\nfirst words\n------------\nUpvotes: 2\nDownvotes: 0\n",
    "bo:\nsecond words\n------------\nUpvotes: 2\nDownvotes: 0\n",
    "Load More comments",
]


def find(node, pred, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if pred(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), pred, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        return None
    return None


def cells(table, pyatspi):
    names = []
    for i in range(table.childCount):
        child = table.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER:
            continue
        names.append(child.name)
    return names


def read_tree(pyatspi, deadline, app_name):
    while time.time() < deadline:
        frame = None
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                # Only the program under test: other programs of the session
                # (earlier tests that have ended) are never walked.
                if app is None or app.name != app_name:
                    continue
                frame = find(app, lambda n: n.getRole() == pyatspi.ROLE_FRAME and n.name == TITLE)
                if frame is not None:
                    break
        except Exception:
            frame = None
        if frame is not None:
            table = find(frame, lambda n: n.getRole() in (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE))
            if table is not None:
                names = cells(table, pyatspi)
                if len(names) >= 3:
                    return table.name, names
        time.sleep(0.2)
    return None, None


def run(binary, long_form, pyatspi):
    expected = LONG if long_form else SHORT
    with tempfile.TemporaryDirectory() as tmp:
        done = os.path.join(tmp, "done")
        # GTK's bridge to the accessibility bus must load in the window program.
        env = dict(os.environ, QUELMO_ATSPI_DONE=done, NO_AT_BRIDGE="0")
        env.pop("QUELMO_ATSPI_LONG", None)
        if long_form:
            env["QUELMO_ATSPI_LONG"] = "1"
        proc = subprocess.Popen([binary, "--gtest_filter=TreeNames.ShownForAnAtspiReader"], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            name, names = read_tree(pyatspi, time.time() + 30, os.path.basename(binary))
        finally:
            open(done, "w").close()
            out, _ = proc.communicate(timeout=30)
        text = out.decode(errors="replace")
        if names is None:
            print("the tree never appeared through AT-SPI")
            print(text)
            if NO_BUS in text:
                sys.exit(UNAVAILABLE)
            return False
        ok = True
        if name != "Comments.":
            print("tree name: %r" % name)
            ok = False
        if names[:3] != expected:
            print("rows: %r\nexpected: %r" % (names, expected))
            ok = False
        print("%s form: tree %r, rows %r" % ("long" if long_form else "short", name, names))
        if proc.returncode != 0:
            print(out.decode(errors="replace"))
            ok = False
        return ok


def read_child(binary):
    """Runs in the child: both forms must read as expected."""
    import pyatspi
    ok = run(binary, False, pyatspi) and run(binary, True, pyatspi)
    return 0 if ok else 1


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--read":
        return read_child(sys.argv[2])
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    try:
        import pyatspi  # noqa: F401  (only checks that it is installed)
    except ImportError:
        print("pyatspi is not installed")
        return SKIP
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not os.environ.get("DISPLAY"):
        print("needs a session bus and a display (dbus-run-session, xvfb-run)")
        return SKIP
    for attempt in range(3):
        child = subprocess.run([sys.executable, os.path.abspath(__file__), "--read", sys.argv[1]],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150)
        out = child.stdout.decode(errors="replace")
        print(out, end="")
        if child.returncode in (0, 1):
            return child.returncode
        if child.returncode != UNAVAILABLE and NO_BUS not in out:
            return 1
        print("the accessibility bus could not be reached (attempt %d)" % (attempt + 1))
        time.sleep(1)
    return SKIP


if __name__ == "__main__":
    sys.exit(main())
