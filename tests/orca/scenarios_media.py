# needs: browse post
"""The text recognised in a post's image: a pasted link opens the image post,
"Run OCR." of the body's menu shows the OCR screen, which reads the picture's
text, and Escape goes back to the post."""
import html
import re

HOME_LAYOUT = ["Front Page.", "Paste post link.", "Program Settings.", "Logout."]
PASTE_PROMPT = "Please paste the link of the post you wish to jump to."
OCR_HELP = "This is the OCR screen. You can close it by pressing tab once the OCR process is finished."
NOTICE_WORDS = "OPEN DAILY FROM NINE TO FIVE"


def base36(n):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    out = ""
    while n:
        n, r = divmod(n, 36)
        out = digits[r] + out
    return out or "0"


def account_record(s):
    """An account used before: the token in the older form, the hints and
    the consent question already seen, no greeting."""
    return [
        s.older_form_token(), [], True, "default", HOME_LAYOUT, "en", [], True,
        "%flair %title by %author", True, ["new", None], False, False, 50, "%author - %comment",
        False,                 # greeting
        1.0, False, True, False,
        [],                    # followed live threads
        "confidence", True, 1, False, False,
        [],                    # viewed posts
        0, {}, False, False, True,
    ]


def run(s):
    # The fake world's image post (id 50000001 in base 36), whose picture
    # the fake server serves.
    post = s.reddit("/api/info?id=t3_" + base36(50000001))["data"]["children"][0]["data"]
    title = html.unescape(post["title"])
    link = "https://www.reddit.com" + post["permalink"]

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, account_record(s))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on its first entry"):
        s.key("Return")
        s.expect("Front Page.")
    with s.step("Down and Enter on \"Paste post link.\": the prompt asks for the link"):
        s.key("Down")
        s.expect("Paste post link.")
        s.key("Return")
        s.expect(PASTE_PROMPT)
    with s.step("the pasted link opens the image post: its body, named by the title"):
        s.type(link)
        s.key("Return")
        s.expect(title, "read only text")
    with s.step("the body's menu offers \"Run OCR.\""):
        s.key("shift+F10")
        s.press_until("Down", "Run OCR.", tries=4, seconds_each=4)
    with s.step("Enter runs it: the OCR screen's field"):
        s.key("Return")
        # Orca names the field by the label before it.
        s.expect(re.compile(r"Image text\.|Image information\."), "read only text")
    with s.step("F1 speaks the OCR screen's help"):
        s.key("F1")
        s.expect(OCR_HELP, who="app")
    # Orca does not read text a program puts into a field by itself, so the
    # user does as the help says: "Close." takes the focus only once the
    # recognition has finished, and the field is read again on the way back.
    with s.step("once the text is recognised, Tab reaches \"Close.\""):
        s.press_until("Tab", "Close.", "button", tries=10, seconds_each=4)
    with s.step("shift+Tab goes back to the field: the recognised text"):
        s.key("shift+Tab")
        s.expect(NOTICE_WORDS)
    with s.step("Escape goes back to the post's body"):
        s.key("Escape")
        s.expect(title)
