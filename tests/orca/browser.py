#!/usr/bin/python3
"""A stand-in web browser for the Orca tests, found first on PATH as xdg-open
and named in BROWSER.

It fetches the page it is given (only from 127.0.0.1: the tests talk to the
local fake Reddit and nothing else), follows the authorisation page to the
code it shows, and keeps that code in $QUELMO_TEST_BROWSER_DIR/code.txt so
the test can type it like a user who read it in the browser.  Every address
it was asked to open is appended to urls.txt beside it.
"""
import os
import re
import sys
import urllib.parse
import urllib.request

CODE = re.compile(r"Your code is: ([A-Za-z0-9_-]+)")


def main():
    folder = os.environ.get("QUELMO_TEST_BROWSER_DIR")
    if not folder or len(sys.argv) < 2:
        return 2
    url = sys.argv[1]
    with open(os.path.join(folder, "urls.txt"), "a", encoding="utf-8") as f:
        f.write(url + "\n")
    host = urllib.parse.urlparse(url).hostname
    if host != "127.0.0.1":
        return 1
    with urllib.request.urlopen(url, timeout=10) as answer:
        page = answer.read().decode("utf-8", "replace")
    found = CODE.search(page)
    if not found:
        return 1
    # Written whole and then renamed, so the test never reads half a code.
    tmp = os.path.join(folder, "code.txt.part")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(found.group(1))
    os.replace(tmp, os.path.join(folder, "code.txt"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
