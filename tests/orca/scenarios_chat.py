# needs: chat
"""Reddit chat from the home screen: the chat entry, the sign-in screen and
its password field, the channel list and a row, a channel opened with its
history, a message sent and its echo heard."""
import os
import re

import harness

LAYOUT = ["Front Page.", "Logout."]
PASSWORD = "chat-secret"


def start_fake_chat(s):
    """The fake chat service, with the signed-in Reddit account as a chat
    user beside alice; the program finds it through QUELMO_CHAT_BASE."""
    program = os.path.join(s.build_dir, "tools", "fake-chat", "fake-chat")
    if not os.access(program, os.X_OK):
        raise RuntimeError(f"{program} is not built")
    out = s._path("fake-chat.out")
    with open(out, "wb") as f:
        s._spawn("fake-chat", [program, f"{s.username}:{PASSWORD}", "alice:alice"], stdout=f)

    def started():
        text = open(out, encoding="utf-8", errors="replace").read()
        m = re.search(r"fake chat service at (http://127\.0\.0\.1:\d+)", text)
        return m.group(1) if m else None

    s.env["QUELMO_CHAT_BASE"] = s._wait_for("fake-chat", started, 20)


def run(s):
    import scenarios as base

    start_fake_chat(s)
    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, base.account_record(s, LAYOUT, False))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list"):
        s.key("Return")
        s.expect("Front Page.")
    with s.step("Tab past the stream reaches the chat entry"):
        s.key("Tab")
        s.expect("Stream.")
        s.key("Tab")
        s.expect("Login to chat.", "button")
    with s.step("the chat entry opens the sign-in screen on the user name, filled in"):
        s.key("Return")
        # Orca at times reads only the field's selected text on this first
        # focus; the field's name is checked again below.
        s.expect(s.username)
    with s.step("F1 speaks the sign-in screen's help"):
        s.key("F1")
        s.expect("Enter your Reddit chat Password into the text box provided", who="app")
    with s.step("Tab reaches the password field"):
        s.key("Tab")
        s.expect("Please enter your password to log in to Reddit Chat.")
    with s.step("Shift+Tab: the user name field by its name"):
        s.key("shift+Tab")
        s.expect("Please enter your username.")
    with s.step("Tab: the password field again"):
        s.key("Tab")
        s.expect("Please enter your password to log in to Reddit Chat.")
    with s.step("the password and Enter: the channel list, on the lobby"):
        s.type(PASSWORD)
        s.key("Return")
        s.expect("Channels.", "Lobby")
    with s.step("Enter opens the lobby: its history, newest first"):
        s.key("Return")
        s.expect("Conversation.", "System: Welcome to the lobby.")
    with s.step("Tab reaches the entry field"):
        s.key("Tab")
        s.expect("Write a message.")
    with s.step("a message sent: its echo is heard"):
        s.type("hello there")
        s.key("Return")
        s.expect(f"{s.username} says: hello there", who="app")
    with s.step("Shift+Tab: the list, on the new row"):
        s.key("shift+Tab")
        s.expect(f"{s.username}: hello there")
