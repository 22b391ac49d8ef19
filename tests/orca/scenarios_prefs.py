# needs: settings
"""The web preferences heard from the home list: the screen's list and the
first preference's value, a change sent with Enter, its confirmation, and
the value the service then holds."""
import json
import os

import harness

# The home list of a new account; "Web Preferences." is its eighth entry.
DEFAULT_LAYOUT = ["My Profile.", "Inbox.", "Friends.", "Drafts.", "My Subscriptions.", "Subreddits.",
                  "Redditors.", "Web Preferences.", "Program Settings.", "Paste post link.", "Logout."]


def first_preference(s):
    """The first row of the web-preference table the program reads."""
    with open(os.path.join(s.source_dir, "prefs.json"), encoding="utf-8") as f:
        return json.load(f)[0]


def run(s):
    import scenarios as base

    key, label, options = first_preference(s)
    if options is not False:
        raise harness.HeardError(f"the first preference {key} is not on/off; this scenario expects one")
    before = s.reddit("/api/v1/me/prefs")[key]
    now, other = ("True", "False") if before else ("False", "True")

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, base.account_record(s, DEFAULT_LAYOUT, greeting=False))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on its first entry"):
        s.key("Return")
        s.expect("My Profile.")
    with s.step("Alt+8 opens \"Web Preferences.\": the list of preferences and its first one"):
        s.key("alt+8")
        s.expect("List of preferences.", label)
    with s.step("F1 speaks the screen's help"):
        s.key("F1")
        s.expect("This screen affects your preferences as stored by Reddit.", who="app")
    with s.step("Tab reaches the options: the account's value is the focused row"):
        s.press_until("Tab", "Preference options.", now, tries=4, seconds_each=3)
    with s.step(f"the arrow keys reach the other value, \"{other}\""):
        s.key("Up" if other == "True" else "Down")
        s.expect(other)
    with s.step("Enter sends it: the box \"Okay!\" says its title and message", soft=True):
        s.key("Return")
        s.expect("Okay!", "Preference updated!")
    with s.step("OK closes the box: the options again, on the new value"):
        s.key("Return")
        s.expect(other)
    with s.step("the service holds the new value"):
        after = s.reddit("/api/v1/me/prefs")[key]
        if after == before or after is not (other == "True"):
            raise harness.HeardError(f"{key} is {after!r} on the service, not {other}")
    with s.step("Escape goes home, to the home list"):
        s.key("Escape")
        s.expect("My Profile.")
