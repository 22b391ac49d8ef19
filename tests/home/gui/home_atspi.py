#!/usr/bin/python3
"""Reads the home screen through AT-SPI, as a screen reader would.

Usage: home_atspi.py PATH_TO_home_atspi_window WIDGETS_TEST_FOLDER

The window program prints the rows it shows ("home: ..." and "stream: ...")
and then "ready". The lists "Home." and "Stream." must be exposed under
those names, each row as a cell with its text. The AT-SPI helpers come from
the widgets' smoke test in WIDGETS_TEST_FOLDER. Run inside a D-Bus session
under an X server, with the system python3.
"""
import os
import subprocess
import sys

if len(sys.argv) != 3:
    print("FAIL: usage: home_atspi.py PATH_TO_home_atspi_window WIDGETS_TEST_FOLDER")
    sys.exit(1)
sys.path.insert(0, sys.argv[2])
import atspi_smoke as smoke  # noqa: E402

smoke.APP_NAME = "home_atspi_window"


def main():
    env = dict(os.environ)
    env["NO_AT_BRIDGE"] = "0"
    env.pop("GTK_A11Y", None)
    prog = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    try:
        home, stream = [], []
        while True:
            line = prog.stdout.readline()
            if not line:
                smoke.fail("the window program ended before it was ready (exit code %r)" % prog.poll())
            line = line.rstrip("\n")
            if line == "ready":
                break
            if line.startswith("home: "):
                home.append(line[len("home: "):])
            elif line.startswith("stream: "):
                stream.append(line[len("stream: "):])
        if len(home) != 11:
            smoke.fail("the home list should show the 11 default entries, it shows %r" % home)
        if not stream:
            smoke.fail("the stream list is empty: the fake server's streams gave nothing")

        app = smoke.poll("the application never appeared on the accessibility bus", smoke.find_app)
        for name, expected in (("Home.", home), ("Stream.", stream)):
            view = smoke.poll("no list named %r is exposed" % name,
                              lambda: smoke.find(app, lambda a: smoke.is_view(a, name)))
            smoke.poll(lambda: "the rows of %r are not exposed with their texts (they are: %r)"
                       % (name, smoke.cell_names(view)[:5]),
                       lambda: smoke.cell_names(view) == expected)
            print("%s %d rows, first %r" % (name, len(expected), expected[0]))
        print("PASS")
    finally:
        smoke.stop(prog)


if __name__ == "__main__":
    main()
