# needs: browse
"""The search dialog of a post list, heard: Alt+S on r/all opens the dialog
on its search field, Tab visits the option, filter, sort and time lists and
the button, and Enter on "Search." brings the post list back with what the
service found."""
import html
import re
import urllib.parse

import harness

HOME_LAYOUT = ["r/all", "Front Page.", "Program Settings.", "Logout."]


def searchable_word(titles):
    """A word of the first title that not every title holds."""
    for title in titles:
        for word in re.findall(r"[A-Za-z]{5,}", title):
            if sum(word.lower() in t.lower() for t in titles) < len(titles):
                return word
    return titles[0].split()[0]


def run(s):
    import scenarios  # the shared steps; loaded when the scenario runs

    listing = s.reddit("/r/all/new?limit=100")["data"]["children"]
    titles = [html.unescape(c["data"]["title"]) for c in listing]
    word = searchable_word(titles)
    query = urllib.parse.urlencode({"q": word, "restrict_sr": "on", "sort": "relevance", "t": "all",
                                    "limit": 1, "syntax": "lucene"})
    found = s.reddit("/r/all/search?" + query)["data"]["children"]
    first_found = html.unescape(found[0]["data"]["title"])

    with s.step("the account screen at start: the list and its account"):
        s.write_account(s.username, scenarios.account_record(s, HOME_LAYOUT, greeting=False))
        s.start_program()
        s.expect("Accounts.", "table with 1 row", s.username)
    with s.step("Enter signs in: the home list, on \"r/all\""):
        s.key("Return")
        s.expect("r/all")
    with s.step("Enter opens r/all: the list of posts"):
        s.key("Return")
        s.expect("table with")
        # The first row takes the focus when it arrives.
        s.expect(re.compile("|".join(re.escape(t) for t in titles[:10])))
    with s.step("Alt+S opens the search dialog on its search field"):
        s.key("alt+s")
        s.expect("dialog", "What would you like to search for?")
    s.type(word)
    with s.step("Tab: the option list on \"Search Text\""):
        s.key("Tab")
        s.expect("Options.", "Search Text")
    with s.step("Tab: the filter list on \"NSFW: Any\""):
        s.key("Tab")
        s.expect("Additional Filters.", "NSFW: Any")
    with s.step("Tab: the sort list on \"relevance\""):
        s.key("Tab")
        s.expect("Sort.", "relevance")
    with s.step("Tab: the time filter list on \"all\""):
        s.key("Tab")
        s.expect("Time filter.", "all")
    with s.step("Tab: the button \"Search.\""):
        s.key("Tab")
        s.expect("Search.", "button")
    with s.step("Enter searches: the post list again, on the first post found"):
        s.key("Return")
        s.expect(first_found)
