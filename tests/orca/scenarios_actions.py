# needs: browse post actions
"""A post's context menu heard: the menu key on the first post of the front
page opens the menu with its items, and "Save post." saves the post and says
so."""
import html

import harness


def run(s):
    import scenarios as base

    first = s.reddit("/new?limit=1")["data"]["children"][0]["data"]
    title = html.unescape(first["title"])

    base.start_with_account(s, greeting=False)
    since = s.mark()
    with s.step("Enter signs in straight away: the home list, on \"Front Page.\""):
        s.key("Return")
        s.expect("Front Page.")
    base.home_list_named(s, since)
    with s.step("Enter opens the front page: the list and its first post"):
        s.key("Return")
        s.expect("Front Page.", "table with", title)
    with s.step("The menu key opens the post's menu; Down reads its items up to \"Save post.\""):
        since = s.mark()
        s.key("shift+F10")
        s.press_until("Down", "Save post.", tries=5, seconds_each=4)
        for item in ("Crosspost to another subreddit", "Edit post."):
            if not s.heard_since(since, item):
                raise harness.HeardError(f"the menu's item {item!r} was not heard")
    with s.step("Enter on \"Save post.\" saves the post and says so"):
        s.key("Return")
        s.expect("You got it!", "Post saved successfully!")
    with s.step("OK closes the box: the post's row again"):
        s.key("Return")
        s.expect(title)
