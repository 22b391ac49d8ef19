# needs: moderation browse people
"""The ban dialog heard: opened from the "Add" row of the moderation panel's
"Bans" category, its fields named as they are reached, a name and a reason
typed, "Go." confirming the ban with the name as typed."""

LAYOUT = ["My Subscriptions.", "Logout."]
SUB = "quelmo4reddit"
NAME = "orca_tester"


def run(s):
    import scenarios as base

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, base.account_record(s, LAYOUT, greeting=False))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in; the subscriptions list reaches the moderated subreddit"):
        s.key("Return")
        s.expect("My Subscriptions.")
        s.key("Return")
        s.expect("Front Page.")
        s.press_until("Down", SUB, tries=12, seconds_each=3)
    with s.step("Enter opens its post list; the button \"Moderation.\" opens the panel"):
        s.key("Return")
        s.expect("table with")
        s.press_until("Tab", "Moderation.", tries=12, seconds_each=3)
        s.key("space")
        s.expect("Categories.", "Conversations.")
    with s.step("Down reaches the category \"Bans\"; Tab and Down reach its \"Add\" row"):
        s.press_until("Down", "Bans", tries=4, seconds_each=3)
        s.key("Tab")
        s.expect("Bans.", "table with")
        s.press_until("Down", "Add", tries=12, seconds_each=3)
    with s.step("Enter opens the ban dialog on its empty field \"Person to ban.\""):
        s.key("Return")
        s.expect("Person to ban.")
    with s.step("\"Go.\" with no name: \"Oops.\" says the name is required, and the dialog stays"):
        s.press_until("Tab", "Go.", tries=4, seconds_each=3)
        s.key("space")
        s.expect("Oops.", "User to ban is a require field.")
        s.key("Return")
        s.expect("Go.")
    with s.step("back to \"Person to ban.\"; a name typed; Tab reaches \"Reason for ban.\""):
        s.press_until("Tab", "Person to ban.", tries=6, seconds_each=3)
        s.type(NAME)
        s.key("Tab")
        s.expect("Reason for ban.")
    with s.step("a reason typed; Tab reaches the list \"Ban duration.\" on \"permanent\""):
        s.type("Testing the ban dialog")
        s.key("Tab")
        s.expect("Ban duration.", "permanent")
    with s.step("Down moves to one day; Tab reaches \"Go.\""):
        s.key("Down")
        s.expect("1 days")  # the screen reader speaks the two blanks as one
        s.key("Tab")
        s.expect("Go.", "push button")
    with s.step("Space bans: \"Great!\" names the person as typed"):
        s.key("space")
        s.expect("Great!", f"The selected person, {NAME} has been banned!")
    with s.step("OK closes the box: the panel lists the bans again"):
        s.key("Return")
        s.expect("was banned")
        # The list is refreshed after the keyboard is back on it, which Orca
        # does not announce; it reads the list anew on the way back from the
        # category list.
        s.key("shift+Tab")
        s.expect("Categories.")
        s.key("Tab")
        s.expect("Bans.", "table with 4 rows")
    banned = s.reddit(f"/r/{SUB}/about/banned")
    with s.step("the fake Reddit holds the ban"):
        names = [c.get("name", "").lower() for c in banned["data"]["children"]]
        if NAME not in names:
            raise AssertionError(f"banned users: {names}")
