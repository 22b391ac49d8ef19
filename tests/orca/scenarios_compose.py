# needs: browse post compose
"""The message editor heard: opened from a post's information menu with the
author's name in its recipient field, its fields named as they are reached,
a subject and a body typed, and "Send." reporting that the message went."""
import html


def run(s):
    import scenarios as base

    first = s.reddit("/new?limit=1")["data"]["children"][0]["data"]
    author = first["author"]

    base.post(s)
    with s.step("Shift+Tab from the comments and the body reaches the post information list"):
        s.press_until("shift+Tab", "Post Information.", tries=4, seconds_each=4)
    with s.step("Enter opens the information menu; Down reaches \"Message author.\""):
        s.key("Return")
        s.press_until("Down", "Message author.", tries=4, seconds_each=4)
    with s.step("Enter opens \"New Message.\" on its recipient field, which holds the author's name"):
        s.key("Return")
        s.expect("New Message.", "recipient:", author)
    with s.step("Tab passes \"Search for Redditor.\" and reaches \"Subject.\""):
        s.key("Tab")
        s.expect("Search for Redditor.", "push button")
        s.key("Tab")
        s.expect("Subject.")
    with s.step("a subject typed; Tab reaches \"body.\""):
        s.type("Hello from Orca")
        s.key("Tab")
        s.expect("body.")
    with s.step("a body typed; Tab reaches \"Send.\""):
        s.type("I liked your post")
        s.key("Tab")
        s.expect("Send.", "push button")
    with s.step("Space sends: \"Great!\" says \"Message sent.\""):
        s.key("space")
        s.expect("Great!", "Message sent.")
    with s.step("OK closes the box and the editor: the post information list again, on the author's row"):
        s.key("Return")
        s.expect(f"Author: {author}.")
    sent = s.reddit("/message/sent?limit=1")["data"]["children"][0]["data"]
    with s.step("the fake Reddit holds the message sent to the author"):
        if sent["dest"] != author or html.unescape(sent["subject"]) != "Hello from Orca":
            raise AssertionError(f"last sent message: {sent['dest']!r}, {sent['subject']!r}")
