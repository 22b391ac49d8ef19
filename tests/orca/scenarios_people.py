# needs: people
"""A redditor looked up from the home list: the lookup options, the name
prompt, the list with the redditor, the profile's name and first lines and
the way back; then the history of viewed posts and a post reopened from it."""
import html

import harness

LAYOUT = ["Redditors.", "My history.", "Logout."]
VIEWED_INDEX = 26  # the viewed posts in the account record


def run(s):
    import scenarios as base

    first = s.reddit("/r/python/new?limit=1")["data"]["children"][0]["data"]
    title = html.unescape(first["title"])
    record = base.account_record(s, LAYOUT, greeting=False)
    record[VIEWED_INDEX] = [[first["id"], first["title"]]]

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, record)
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on \"Redditors.\""):
        s.key("Return")
        s.expect("Redditors.")
    with s.step("Enter opens the lookup options, on \"Popular\""):
        s.key("Return")
        s.expect("Redditor lookup options.", "Popular")
    with s.step("F1 speaks the screen's help"):
        s.key("F1")
        s.expect("This is a list of ways you can look up a redditor.", who="app")
    with s.step("Down twice reaches \"A specific Redditor.\""):
        s.key("Down")
        s.key("Down")
        s.expect("A specific Redditor.")
    with s.step("Enter asks for the name"):
        s.key("Return")
        s.expect("Please enter a name.")
    with s.step("the name typed: the list of redditors, on that redditor"):
        s.type("friendly_fern")
        s.key("Return")
        s.expect("Redditors.", "friendly_fern")
    with s.step("Enter opens the profile: its title and first lines"):
        s.key("Return")
        s.expect("Profile.", "Name: friendly_fern.")
        try:
            s.expect("Title: Not set.", seconds=3)
        except harness.HeardError:
            s.press_until("Down", "Title: Not set.", tries=3, seconds_each=3)
    with s.step("Down reads on: the creation date"):
        s.press_until("Down", "Created on: ", tries=3, seconds_each=3)
    with s.step("Escape closes the profile: the list again, on the redditor"):
        s.key("Escape")
        s.expect("friendly_fern")
    with s.step("Escape on the list: a new lookup screen, on \"Popular\""):
        s.key("Escape")
        s.expect("Popular")
    with s.step("Escape on the lookup screen goes home"):
        s.key("Escape")
        s.expect("Home.", "Redditors.")
    with s.step("Down and Enter open the history: the viewed post is its first row"):
        s.key("Down")
        s.expect("My history.")
        s.key("Return")
        s.expect("History.", title)
    with s.step("Enter reopens the post: its title is heard"):
        s.key("Return")
        s.expect(title, "read only text")
