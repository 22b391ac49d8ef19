# needs: browse post
"""A post's comments heard: the first comment opened in the comment viewer
and read, Escape back to its row, and a vote whose repeat is refused aloud."""
import html

import harness


def run(s):
    import scenarios as base

    # The post the post scenario opens and its first comment.
    first = s.reddit("/new?limit=1")["data"]["children"][0]["data"]
    thread = s.reddit(f"/comments/{first['id']}?sort=confidence")
    comment = next(c["data"] for c in thread[1]["data"]["children"] if c["kind"] == "t1")
    body = base.words(html.unescape(comment["body"]), 3)

    base.post(s)
    with s.step("Enter opens the comment viewer: its text, named \"Comment.\", is read"):
        s.key("Return")
        s.expect("Comment.", "read only text")
        try:
            s.expect(body, seconds=3)
        except harness.HeardError:
            s.press_until("Down", body, tries=8, seconds_each=3)
    with s.step("F1 speaks the viewer's help"):
        s.key("F1")
        s.expect("This is a comment. Press escape to close.", who="app")
    with s.step("Escape goes back to the comment's row in the tree"):
        s.key("Escape")
        s.expect(comment["author"], "tree level 1")
    with s.step("Ctrl+Up votes the comment up; a second Ctrl+Up is refused aloud"):
        s.key("ctrl+Up")
        s.key("ctrl+Up")
        s.expect("Uh oh!", "You already upvoted this comment.")
    with s.step("OK closes the box: the comment's row again"):
        s.key("Return")
        s.expect(comment["author"])
