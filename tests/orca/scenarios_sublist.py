# needs: people
"""The user's subscriptions from the home list: the list and a row, the
menu of that row with its items, and the description read from it; "Close."
leads back to the same row."""
import re

import harness

LAYOUT = ["My Subscriptions.", "Logout."]


def run(s):
    import scenarios as base

    subs = [c["data"]["display_name"] for c in s.reddit("/subreddits/mine/subscriber?limit=100")["data"]["children"]]
    subs.sort(key=str.lower)
    first = subs[0]
    record = base.account_record(s, LAYOUT, greeting=False)

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, record)
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on \"My Subscriptions.\""):
        s.key("Return")
        s.expect("My Subscriptions.")
    with s.step("Enter opens the subscriptions: the list named, on \"Front Page.\""):
        s.key("Return")
        s.expect("Subreddits.", "Front Page.")
    with s.step("F1 speaks the screen's help"):
        s.key("F1")
        s.expect("This is a list of subreddits.", who="app")
    with s.step("Down reaches the first subscription"):
        s.key("Down")
        s.expect(first)
    with s.step("the menu key opens the row's menu; Down reaches \"Unsubscribe.\""):
        s.key("shift+F10")
        s.expect("menu")
        s.key("Down")
        s.expect("Unsubscribe.")
    with s.step("Down walks the menu's items"):
        for item in ["Description.", "List The Moderators.", "Send a message to The Moderators.", "View Wiki.",
                     "Subreddit specific format options."]:
            s.key("Down")
            s.expect(item)
    with s.step("Escape closes the menu: the row again"):
        s.key("Escape")
        s.expect(first)
    with s.step("the menu again, Down and Enter open the description: its field and text"):
        s.key("shift+F10")
        s.expect("menu")
        s.key("Down")
        s.expect("Unsubscribe.")
        s.key("Down")
        s.expect("Description.")
        s.key("Return")
        s.expect("Description.", re.compile(r"\w{3,}"))
    with s.step("F1 speaks the description screen's help", soft=True):
        s.key("F1")
        s.expect("This is the subreddit description.", who="app")
    with s.step("Tab reaches \"Close.\" and Enter leads back to the row"):
        s.press_until("Tab", "Close.", tries=3)
        s.key("Return")
        s.expect(first)
    with s.step("Escape leaves the list for the home list"):
        s.key("Escape")
        s.expect("My Subscriptions.")
