#!/usr/bin/python3
"""What a blind user hears, from the account screen to a post's comments.

usage: scenarios.py NAME --build BUILD_DIR --source SOURCE_DIR [--seconds N]

Each scenario is one run of the program under Orca (see harness.py); its
steps depend on each other, so the first step that fails ends it, and the
report names every step and shows all that was spoken.
"""
import html
import importlib.util
import os
import re
import sys

import harness

# The titles that failure boxes take turns with.
FAILURE_TITLE = re.compile(
    r"Aw, Snap!|Oops!|Oh no!|Uh oh\.|Curses, foiled again!|Oh, what now!|Another error\?|"
    r"Check it out! an error!|error!|You broke it\.|Someone tell the developer to put down his tea\.")
GREETING_TITLE = re.compile(r"Good morning!|Good afternoon!|Good evening!")

HELLO_MESSAGE = ("In order for you to use Quelmo For Reddit you must authorise the program by logging in. "
                 "Please follow the prompts before entering the code you end up with in the box.")
CODE_PROMPT = "Please enter the code you were given when you logged in."
ADDED_MESSAGE = ("Great! You've added the account! After you log in, don't forget to head over to program "
                 "settings to make Quelmo behave just the way you like.")
LOGIN_FAILED = ("An error occurred while logging in. If this error continues, please delete your settings "
                "file and then try again.")


def account_record(s, homelist, greeting):
    """The record of an account added by an earlier version and used
    before: its token in the older (zlib) form, the one-time hint and the
    consent question already seen."""
    return [
        s.older_form_token(),          # refresh token
        [],                            # notifications
        True,                          # mode
        "default",                     # sound pack
        homelist,                      # home layout
        "en",                          # spelling dictionary
        [],                            # added words
        True,                          # spell checking
        "%flair %title by %author",    # post format
        True,                          # always show stickied posts
        ["new", None],                 # sort preference
        False,                         # toast notifications
        False,                         # speak information boxes
        50,                            # fetch limit
        "%author - %comment",          # comment format
        greeting,                      # greeting
        1.0,                           # volume
        False,                         # error reports allowed
        True,                          # consent question asked
        False,                         # sml
        [],                            # followed live threads
        "confidence",                  # comment sort
        True,                          # one-time hint seen
        1,                             # stream order
        False, False,                  # more-items sounds
        [],                            # viewed posts
        0,                             # speaksome
        {},                            # subreddit formats
        False,                         # crawview
        False,                         # scrolling mode
        True,                          # ctrldown
    ]


def add_account(s, code=None):
    """"Add Account." (focused) through the authorisation box and the code
    prompt; `code` None types the code that the browser showed."""
    s.forget_browser_code()
    with s.step("\"Add Account.\": the box \"Hello!\" says its title and message", soft=True):
        s.key("Return")
        s.expect("Hello!", HELLO_MESSAGE)
    with s.step("OK: the code prompt asks for the code"):
        s.key("Return")
        s.expect(CODE_PROMPT)
    s.type(code if code is not None else s.browser_code())
    s.key("Return")


def accounts(s):
    with s.step("the account screen at start: its empty list, focused"):
        s.start_program()
        s.expect("Accounts.", "table with 0 rows")
    with s.step("Tab reaches the button \"Add Account.\""):
        s.key("Tab")
        s.expect("Add Account.", "button")
    add_account(s, code="not-the-code")
    since = s.mark()
    with s.step("a wrong code: the failure box says its title and why", soft=True):
        s.expect(FAILURE_TITLE, LOGIN_FAILED)
    with s.step("OK closes the failure box; no account was added"):
        s.key("Return")
        s.expect("Add Account.", "button")
        s.not_heard("Yay!", since)
    add_account(s)
    with s.step("the right code: the box \"Yay!\" says its title and message", soft=True):
        s.expect("Yay!", ADDED_MESSAGE)
    with s.step("after the box, the new account is the list's row"):
        s.key("Return")
        s.expect("Add Account.", "button")
        s.key("shift+Tab")
        s.expect("Accounts.", "table with 1 row", s.username)


HOME_LAYOUT = ["Front Page.", "Inbox.", "Subreddits.", "Program Settings.", "Logout."]


def start_with_account(s, greeting):
    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, account_record(s, HOME_LAYOUT, greeting))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)


def home_list_named(s, since):
    with s.step("the home list is heard by its name"):
        if not s.heard_since(since, "Home."):
            raise harness.HeardError("\"Home.\" was not said when the home list took the focus")


def signin(s):
    start_with_account(s, greeting=True)
    with s.step("Enter signs in: the greeting box says its title and message", soft=True):
        s.key("Return")
        s.expect(GREETING_TITLE, f"Welcome back {s.username}. I hope you")
    since = s.mark()
    with s.step("OK: the home list, on its first entry"):
        s.key("Return")
        s.expect("Front Page.")
    home_list_named(s, since)
    with s.step("Tab reaches the stream list"):
        s.key("Tab")
        s.expect("Stream.", "table with")
    since = s.mark()
    with s.step("Shift+Tab goes straight back to the home list, past no column header"):
        s.key("shift+Tab")
        s.expect("Home.", "table with", "Front Page.")
        s.not_heard("column header", since)
    with s.step("F1 speaks the home screen's help"):
        s.key("F1")
        s.expect("This is the home screen. Use your up and down arrow keys", who="app")


def words(text, n):
    """A pattern of the first `n` words of a text, whatever stands between
    them once markdown is made readable."""
    found = re.findall(r"[A-Za-z0-9']+", text)[:n]
    return re.compile(r"\W+".join(re.escape(w) for w in found))


def post(s):
    # What the fake server shows first on the front page in the account's
    # sort ("new"), and the first comment of that post.
    first = s.reddit("/new?limit=1")["data"]["children"][0]["data"]
    title = html.unescape(first["title"])
    thread = s.reddit(f"/comments/{first['id']}?sort=confidence")
    comment = next(c["data"] for c in thread[1]["data"]["children"] if c["kind"] == "t1")
    body = words(html.unescape(first["selftext"]), 3) if first.get("is_self") else first["url"]

    start_with_account(s, greeting=False)
    since = s.mark()
    with s.step("Enter signs in straight away: the home list, on \"Front Page.\""):
        s.key("Return")
        s.expect("Front Page.")
    home_list_named(s, since)
    with s.step("Enter opens the front page: the list and its first post"):
        s.key("Return")
        s.expect("Front Page.", "table with", title)
    with s.step("Enter opens the post: the body, named by the title, is read line by line"):
        s.key("Return")
        s.expect(title, "read only text")
        try:
            s.expect(body, seconds=3)
        except harness.HeardError:
            s.press_until("Down", body, tries=8, seconds_each=3)
    # Orca 43 says no name when it enters a tree table (the tree is named
    # "Comments." all the same), so the row and its level tell where we are.
    with s.step("Tab to the comments: the first comment row"):
        s.press_until("Tab", comment["author"], " - ", words(comment["body"], 2), "tree level 1")


# The home list of a new account: no entry opens a list of posts.
DEFAULT_LAYOUT = ["My Profile.", "Inbox.", "Friends.", "Drafts.", "My Subscriptions.", "Subreddits.",
                  "Redditors.", "Web Preferences.", "Program Settings.", "Paste post link.", "Logout."]


def settings(s):
    """A new account's way to the front page: the program settings add
    "Front Page." to the home list, the save brings it home, and it opens."""
    title = html.unescape(s.reddit("/new?limit=1")["data"]["children"][0]["data"]["title"])
    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, account_record(s, DEFAULT_LAYOUT, greeting=False))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on its first entry"):
        s.key("Return")
        s.expect("My Profile.")
    with s.step("Alt+9 opens \"Program Settings.\": the sound pack list is heard"):
        s.key("alt+9")
        s.expect("Soundpack.", "default")
    with s.step("F1 speaks the settings screen's help"):
        s.key("F1")
        s.expect("This is the settings screen.", who="app")
    with s.step("Tab reaches the home list layout"):
        s.press_until("Tab", "Home list layout.", tries=16, seconds_each=3)
    with s.step("Down reaches the hidden entry \"Front Page.\""):
        s.press_until("Down", "Deselected - Front Page.", tries=16, seconds_each=3)
    with s.step("Enter shows it: the row now reads selected"):
        s.key("Return")
        s.key("Up")
        s.expect("Selected - Logout.")
        s.key("Down")
        s.expect("Selected - Front Page.")
    with s.step("Escape saves: the home list again, on its first entry"):
        s.key("Escape")
        s.expect("My Profile.")
    with s.step("End: \"Front Page.\" is the home list's last entry"):
        s.key("End")
        s.expect("Front Page.")
    with s.step("Enter opens the front page: the list and its first post"):
        s.key("Return")
        s.expect("Front Page.", "table with", title)


SCENARIOS = {"accounts": accounts, "signin": signin, "post": post, "settings": settings}

# Each screen's own scenario lives in scenarios_<name>.py beside this file,
# with a function run(s); CMake adds it as the test orca.<name>.
for _file in sorted(os.listdir(harness.HERE)):
    if _file.startswith("scenarios_") and _file.endswith(".py"):
        _name = _file[len("scenarios_"):-3]
        _spec = importlib.util.spec_from_file_location(_file[:-3], os.path.join(harness.HERE, _file))
        _module = importlib.util.module_from_spec(_spec)
        _spec.loader.exec_module(_module)
        SCENARIOS[_name] = _module.run

if __name__ == "__main__":
    harness.relaunch_in_own_bus()
    if len(sys.argv) < 2 or sys.argv[1] not in SCENARIOS:
        print(f"usage: scenarios.py {{{'|'.join(SCENARIOS)}}} --build DIR --source DIR", file=sys.stderr)
        sys.exit(2)
    sys.exit(harness.run(sys.argv[1], SCENARIOS[sys.argv[1]], sys.argv[2:]))
