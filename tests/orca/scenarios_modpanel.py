# needs: moderation browse people
"""The moderation panel of a subreddit the user moderates, heard: the post
list's "Moderation." button opens it on its category list, the first
category and its modmail conversations; Enter on a conversation reads it in a
text view, and "Close." comes back to the conversations."""
import harness

LAYOUT = ["My Subscriptions.", "Logout."]
SUB = "quelmo4reddit"


def run(s):
    import scenarios as base

    convs = s.reddit("/api/mod/conversations")
    first_id = convs["conversationIds"][0]
    subject = convs["conversations"][first_id]["subject"]

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, base.account_record(s, LAYOUT, greeting=False))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on \"My Subscriptions.\""):
        s.key("Return")
        s.expect("My Subscriptions.")
    with s.step("Enter lists the subscriptions; Down reaches the moderated subreddit"):
        s.key("Return")
        s.expect("Front Page.")
        s.press_until("Down", SUB, tries=12, seconds_each=3)
    with s.step("Enter opens its post list"):
        s.key("Return")
        s.expect("table with")
    with s.step("Tab reaches the button \"Moderation.\""):
        s.press_until("Tab", "Moderation.", tries=12, seconds_each=3)
    with s.step("the button opens the panel: the category list on \"Conversations.\""):
        s.key("space")
        s.expect("Categories.", "Conversations.")
    with s.step("F1 speaks the panel's help"):
        s.key("F1")
        s.expect("There are no special keystrokes for this screen", who="app")
    with s.step("Tab: the item list on the first conversation's subject"):
        s.key("Tab")
        s.expect("Items.", subject)
    with s.step("Enter reads the conversation: its subject in a text view"):
        s.key("Return")
        s.expect("Conversation.", subject)
    with s.step("Tab to \"Close.\" and back to the conversations"):
        s.press_until("Tab", "Close.", tries=5, seconds_each=3)
        s.key("space")
        s.expect(subject)
    with s.step("Shift+Tab to the categories; Down reads \"Queue.\" and its items come"):
        s.key("shift+Tab")
        s.expect("Conversations.")
        s.key("Down")
        s.expect("Queue.")
        s.key("Tab")
        s.expect("Queue.", "Submission: ")
