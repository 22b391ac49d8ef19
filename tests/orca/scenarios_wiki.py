# needs: wiki browse people
"""A subreddit's wiki heard from its post list (reached through the
subscriptions): "Wiki." opens the index page as
read-only text, "Page list." lists the wiki's pages, Enter on a page reads
it, and "Close." returns to the page list."""
import re

import harness

HOME_LAYOUT = ["My Subscriptions.", "Front Page.", "Program Settings.", "Logout."]


def run(s):
    import scenarios  # the shared steps; loaded when the scenario runs

    names = s.reddit("/r/quelmo4reddit/wiki/pages")["data"]
    if names[:2] != ["config/sidebar", "faq"]:
        raise harness.HeardError(f"the fake wiki's first pages are {names[:2]}; this scenario expects others")
    listing = s.reddit("/r/quelmo4reddit/hot?limit=10")["data"]["children"]
    titles = [c["data"]["title"] for c in listing]

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, scenarios.account_record(s, HOME_LAYOUT, greeting=False))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on \"My Subscriptions.\""):
        s.key("Return")
        s.expect("My Subscriptions.")
    with s.step("Enter lists the subscriptions; Down reaches r/quelmo4reddit"):
        s.key("Return")
        s.expect("Subreddits.", "Front Page.")
        s.press_until("Down", "quelmo4reddit", tries=10, seconds_each=3)
    with s.step("Enter opens its post list"):
        s.key("Return")
        s.expect("table with")
        s.expect(re.compile("|".join(re.escape(t) for t in titles)))
    with s.step("Tab reaches the button \"Wiki.\""):
        s.press_until("Tab", "Wiki.", "button", tries=14, seconds_each=3)
    with s.step("Enter opens the index page: its name and its text"):
        # In full parallel runs a Return on a button was now and then not
        # acted on, with nothing to show why; a user who hears nothing presses
        # again, and so does this test (a second miss still fails it).
        s.press_until("Return", "index", "read only text", tries=2, seconds_each=10)
        s.press_until("Down", "frequently asked questions", tries=6, seconds_each=3)
    with s.step("F1 speaks the page screen's help"):
        s.key("F1")
        s.expect("This is a wiki page of a subreddit.", who="app")
    with s.step("Tab reaches \"Page list.\" past \"Edit.\""):
        s.press_until("Tab", "Page list.", "button", tries=4, seconds_each=3)
    with s.step("Enter lists the pages: the list, on its first page"):
        s.key("Return")
        s.expect("Pages.", "config/sidebar")
    with s.step("Down: the next page, \"faq\""):
        s.key("Down")
        s.expect("faq")
    with s.step("Enter opens it: its name and its text"):
        s.key("Return")
        s.expect("faq", "read only text")
        s.press_until("Down", "Yes.", tries=6, seconds_each=3)
    with s.step("Tab reaches \"Close.\"; Enter returns to the page list"):
        s.press_until("Tab", "Close.", "button", tries=5, seconds_each=3)
        s.key("Return")
        s.expect("faq")
