# needs: compose
"""The post editor heard: opened from the home list's "New Post." on its
subject field, its fields named as Tab reaches them, a title and a body
typed, the statistics read with F2, and Ctrl+Enter reporting the post; then
the drafts screen with its drafts before "Back.", a draft opened in the
editor and the way home."""
import html

LAYOUT = ["New Post.", "Drafts.", "Logout."]


def run(s):
    import scenarios as base

    record = base.account_record(s, LAYOUT, greeting=False)
    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, record)
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on \"New Post.\""):
        s.key("Return")
        s.expect("New Post.")
    with s.step("Enter opens \"New post.\" on its subject field"):
        s.key("Return")
        s.expect("New post.", "Subject.")
    with s.step("F1 speaks the editor's help"):
        s.key("F1")
        s.expect("This is the new post dialogue.", who="app")
    with s.step("a title typed; Tab reaches \"body.\""):
        s.type("Hello from Orca")
        s.key("Tab")
        s.expect("body.")
    with s.step("a body typed; Tab reaches the statistics"):
        s.type("Written with a screen reader")
        s.key("Tab")
        s.expect("Post Statistics.")
    with s.step("F2 speaks the statistics of the title and the body as typed"):
        s.key("F2")
        s.expect("Subject:", "3 words, 13 characters, 15 characters including spaces", who="app")
    with s.step("Tab reaches the flair list on \"No Flair\", then the media list on \"Add.\""):
        s.key("Tab")
        s.expect("Flairs.", "No Flair")
        s.key("Tab")
        s.expect("Media.", "Add.")
    with s.step("Ctrl+Enter posts: \"Nice!\" says \"Your post was submitted!\""):
        s.key("ctrl+Return")
        s.expect("Nice!", "Your post was submitted!")
    with s.step("OK closes the box and the editor: the home list again"):
        # In full parallel runs a Return on a button was now and then not
        # acted on, with nothing to show why; a user who hears nothing presses
        # again, and so does this test (a second miss still fails it).
        s.press_until("Return", "New Post.", tries=2, seconds_each=10)
    newest = s.reddit("/r/accessibility/new?limit=1")["data"]["children"][0]["data"]
    with s.step("the fake Reddit holds the post in the first subreddit of the list"):
        if html.unescape(newest["title"]) != "Hello from Orca":
            raise AssertionError(f"newest post: {newest['title']!r}")

    with s.step("Down and Enter open the drafts screen on \"Back.\""):
        s.key("Down")
        s.expect("Drafts.")
        s.key("Return")
        s.expect("Drafts.", "Back.")
    with s.step("Up reaches the drafts, listed before \"Back.\""):
        s.press_until("Up", "Screen reader tips for new users", tries=4, seconds_each=4)
    with s.step("Enter opens the draft in the editor, its title in the subject field"):
        s.key("Return")
        s.expect("New post.", "Subject.", "Screen reader tips for new users")
    with s.step("Escape closes the editor: the drafts list again"):
        s.key("Escape")
        s.expect("Screen reader tips for new users")
    with s.step("\"Back.\" returns to the home list"):
        s.press_until("Down", "Back.", tries=4, seconds_each=4)
        s.key("Return")
        s.expect("Drafts.")
