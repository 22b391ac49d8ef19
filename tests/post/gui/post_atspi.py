#!/usr/bin/python3
"""Reads the post screen through AT-SPI, as a screen reader would.

Usage: post_atspi.py PATH_TO_post_atspi_window WIDGETS_TEST_FOLDER

The window program prints the rows it shows ("info: ...", "tree: ..." for
each visible row of the comment tree, "title: ...") and then "ready". The
list "Post Information." and the tree "Comments." must be exposed under
those names, each row as a cell with its spoken line, and the body as a
text named by the post's title. The AT-SPI helpers come from the widgets'
smoke test in WIDGETS_TEST_FOLDER. Run inside a D-Bus session under an X
server, with the system python3.
"""
import os
import subprocess
import sys

if len(sys.argv) != 3:
    print("FAIL: usage: post_atspi.py PATH_TO_post_atspi_window WIDGETS_TEST_FOLDER")
    sys.exit(1)
sys.path.insert(0, sys.argv[2])
import atspi_smoke as smoke  # noqa: E402
import pyatspi  # noqa: E402

smoke.APP_NAME = "post_atspi_window"


def unescape(text):
    """The window program writes a line break as \\n and a backslash as \\\\."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append("\n" if text[i + 1] == "n" else text[i + 1])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def main():
    env = dict(os.environ)
    env["NO_AT_BRIDGE"] = "0"
    env.pop("GTK_A11Y", None)
    prog = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    try:
        info, tree, title = [], [], None
        while True:
            line = prog.stdout.readline()
            if not line:
                smoke.fail("the window program ended before it was ready (exit code %r)" % prog.poll())
            line = line.rstrip("\n")
            if line == "ready":
                break
            if line.startswith("info: "):
                info.append(unescape(line[len("info: "):]))
            elif line.startswith("tree: "):
                tree.append(unescape(line[len("tree: "):]))
            elif line.startswith("title: "):
                title = unescape(line[len("title: "):])
        if not info or not info[0].startswith("Author: "):
            smoke.fail("the information list is not filled: %r" % info)
        if len(tree) < 4:
            smoke.fail("the comment tree shows too few rows: %r" % tree)

        app = smoke.poll("the application never appeared on the accessibility bus", smoke.find_app)
        for name, expected in (("Post Information.", info), ("Comments.", tree)):
            view = smoke.poll("no view named %r is exposed" % name,
                              lambda: smoke.find(app, lambda a: smoke.is_view(a, name)))
            smoke.poll(lambda: "the rows of %r are not exposed with their lines (they are: %r, expected %r)"
                       % (name, smoke.cell_names(view)[:8], expected[:8]),
                       lambda: smoke.cell_names(view) == expected)
            print("%s %d rows, first %r" % (name, len(expected), expected[0]))
        smoke.poll("no text named by the post's title %r is exposed" % title,
                   lambda: smoke.find(app, lambda a: a.name == title and a.getRole() == pyatspi.ROLE_TEXT))
        print("PASS")
    finally:
        smoke.stop(prog)


if __name__ == "__main__":
    main()
