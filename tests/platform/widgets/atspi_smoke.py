#!/usr/bin/python3
"""Reads the widget check window through AT-SPI, as a screen reader would.

Usage: atspi_smoke.py PATH_TO_atspi_window

Checks that every list row, every tree row (with the namer's line) and the
read-only text are exposed with their texts and names, and that Down in the
list moves the focus with an accessibility event. Must run under an X server
(xvfb-run ...) with the system python3 (pyatspi is not available to other
interpreters).

The script runs itself again inside a private D-Bus session with a private
runtime folder: the accessibility bus that GTK starts otherwise puts its socket
at a path shared by every session of the user, so test runs at the same time
(or one ending while another starts) would take each other's bus away.
"""
import sys
import time

# stop is for the scripts that import this one.
from atspi_session import WindowProgram, run_privately, stop  # noqa: F401

if __name__ == "__main__":
    code = run_privately("quelmo-atspi-", missing_code=1)
    if code is not None:
        sys.exit(code)

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi
except (ImportError, ValueError) as e:
    print("FAIL: AT-SPI for Python is missing (python3-pyatspi, run with /usr/bin/python3): %s" % e)
    sys.exit(1)

LIST_ROWS = ["Alpha row.", "Beta row.", "Gamma row."]
TREE_ROWS = ["ann - First comment.", "bo - A reply.", "cy - Second comment."]
TEXT = "Line one of the body.\nLine two of the body."
APP_NAME = "atspi_window"


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def pump(seconds):
    """Runs the GLib main context (where AT-SPI events arrive) for a while."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while ctx.pending():
            ctx.iteration(False)
        time.sleep(0.01)


def poll(what, fn, seconds=20.0):
    """Calls fn until it returns a true value; fails with `what` (a text, or a
    function giving one, called at the time of failure) on time-out."""
    end = time.monotonic() + seconds
    last_error = None
    while time.monotonic() < end:
        try:
            value = fn()
            if value:
                return value
        except Exception as e:  # the bus may not be ready yet
            last_error = e
        pump(0.1)
    if callable(what):
        what = what()
    fail("%s (gave up after %.0f s%s)" % (what, seconds, "; last error: %s" % last_error if last_error else ""))


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP_NAME:
            return app
    return None


def walk(acc, depth=0):
    if acc is None or depth > 30:
        return
    yield acc
    for i in range(acc.childCount):
        yield from walk(acc.getChildAtIndex(i), depth + 1)


def find(app, pred):
    for acc in walk(app):
        if pred(acc):
            return acc
    return None


def cell_names(table):
    names = []
    for i in range(table.childCount):
        c = table.getChildAtIndex(i)
        if c is not None and c.getRole() != pyatspi.ROLE_TABLE_COLUMN_HEADER:
            names.append(c.name)
    return names


def is_view(acc, name):
    return acc.name == name and acc.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
                                                  pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)


def main():
    if len(sys.argv) != 2:
        fail("usage: atspi_smoke.py PATH_TO_atspi_window")
    prog = WindowProgram(sys.argv[1])
    try:
        line = prog.next_line(seconds=60)
        if line != "ready":
            fail("the window program did not start (said %r, exit code %r)" % (line, prog.proc.poll()))

        app = poll("the application %r never appeared on the accessibility bus" % APP_NAME, find_app)

        lst = poll("no list named 'Sample list.' is exposed", lambda: find(app, lambda a: is_view(a, "Sample list.")))
        names = poll(lambda: "the list rows are not exposed with their texts (they are: %r)" % cell_names(lst),
                     lambda: cell_names(lst) == LIST_ROWS and cell_names(lst))
        print("list rows:", names)

        tree = poll("no tree named 'Sample tree.' is exposed", lambda: find(app, lambda a: is_view(a, "Sample tree.")))
        names = poll(lambda: "the tree rows are not exposed with the namer's lines (they are: %r)" % cell_names(tree),
                     lambda: cell_names(tree) == TREE_ROWS and cell_names(tree))
        print("tree rows:", names)

        text = poll("no text named 'Sample text.' is exposed",
                    lambda: find(app, lambda a: a.name == "Sample text." and a.getRole() == pyatspi.ROLE_TEXT))
        ti = text.queryText()
        content = ti.getText(0, -1)
        if content != TEXT:
            fail("the text reads %r instead of %r" % (content, TEXT))
        print("text:", repr(content))

        # Down in the list: the focus moves to the second row, and the screen
        # reader hears of it through an event.
        events = []

        def on_event(ev):
            try:
                events.append((ev.type, ev.source.name if ev.source else "", ev.detail1))
            except Exception:
                pass

        listener = Atspi.EventListener.new(on_event)
        for kind in ("object:state-changed:focused", "object:active-descendant-changed",
                     "object:state-changed:selected"):
            listener.register(kind)
        pump(0.5)

        def focus_event_on(name):
            heard = any(t == "object:state-changed:focused" and src == name and d == 1
                        for t, src, d in events)
            return heard and focused_cell(lst) == name

        def focused_cell(table):
            for i in range(table.childCount):
                c = table.getChildAtIndex(i)
                if c is not None and c.getState().contains(pyatspi.STATE_FOCUSED):
                    return c.name
            return None

        poll(lambda: "the first list row never had the focus (focused: %r)" % focused_cell(lst),
             lambda: focused_cell(lst) == LIST_ROWS[0])

        # The program presses Down itself (through XTest): the registry's own
        # key synthesis needs an X display that the bus-activated registry
        # may not have been given.
        prog.send("down")
        poll(lambda: "Down did not move the focus to %r with an event (focused: %r, events: %r)"
             % (LIST_ROWS[1], focused_cell(lst), events[-10:]),
             lambda: focus_event_on(LIST_ROWS[1]), seconds=20)
        print("Down moved the focus to %r; events: %r" % (LIST_ROWS[1], events[-5:]))
        print("PASS")
    finally:
        prog.stop()


if __name__ == "__main__":
    main()
