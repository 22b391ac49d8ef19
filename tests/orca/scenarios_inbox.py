# needs: inbox
"""The inbox heard: opened from the home list on its category list, the
message tree named by its category with its first row, a message opened on
the message screen with its sender and text, and Escape back to the tree."""
import harness

LAYOUT = ["Inbox.", "Logout."]


def run(s):
    import scenarios as base

    record = base.account_record(s, LAYOUT, greeting=False)
    with s.step("the account screen at start"):
        s.write_account(s.username, record)
        s.start_program()
        s.expect("Accounts.", s.username)
    with s.step("Enter signs in: the home list, on the inbox entry"):
        s.key("Return")
        s.expect("Inbox")
    unread = s.reddit("/message/unread?limit=25&mark=false")["data"]["children"]
    with s.step("Enter opens the inbox on its category list, on \"unread\""):
        s.key("Return")
        s.expect("Message options.", "unread")
    with s.step("F1 speaks the screen's help"):
        s.key("F1")
        s.expect("This is your inbox.", who="app")
    with s.step("Tab reaches the message tree, on its first row"):
        s.key("Tab")
        if unread:
            # New items come in while the program runs, so the first row is
            # any message row.
            s.expect(", from ")
        else:
            s.expect("Load More.")
    if not unread:
        return
    with s.step("Enter opens the message on its text view"):
        s.key("Return")
        s.expect("Message.")
    with s.step("the sender is heard, at once or on the next line"):
        try:
            s.expect("From: ", seconds=3)
        except harness.HeardError:
            s.press_until("Down", "From: ", tries=3, seconds_each=3)
    with s.step("Down reads on to the recipient"):
        s.press_until("Down", "To: ", tries=4, seconds_each=4)
    with s.step("Tab reaches the message options, on their first row"):
        s.key("Tab")
        s.expect("Message options.", re_first_option())
    with s.step("Escape returns to the inbox's message tree, on a message row"):
        s.key("Escape")
        s.expect(", from ")


def re_first_option():
    import re
    return re.compile(r"Reply\.|Previous in thread\.|Accept invite\.")
