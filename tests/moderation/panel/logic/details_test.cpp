// The lines of the conversation, report and ban screens: their order, what
// ends a group, and plain texts escaped before they join the HTML.
#include <gtest/gtest.h>

#include "core/wxg.h"
#include "moderation/panel/modpanel_logic.h"

using namespace modpanel;

// The messages follow objIds and not their keys, so m2 comes before m1, and the modActions entry
// is skipped. One subject and two messages of three lines each make 7 lines. Subject and author
// are plain text and get escaped; a body is HTML already and is passed through.
TEST(ModDetails, ConversationReadsSubjectThenThreeLinesPerMessage) {
    const std::string answer = R"({"conversation": {"subject": "Why <b>?", "objIds": [
        {"id": "m2", "key": "messages"}, {"id": "x", "key": "modActions"}, {"id": "m1", "key": "messages"}]},
        "messages": {"m1": {"body": "<p>second</p>", "author": {"name": "mod", "isDeleted": false}},
                     "m2": {"body": "<p>first</p>", "author": {"name": "a&b", "isDeleted": false}}}})";
    EXPECT_EQ(conversation_lines(answer),
              (std::vector<std::string>{"Why &lt;b&gt;?", "a&amp;b:", "<p>first</p>", "------------", "mod:",
                                        "<p>second</p>", "------------"}));
    EXPECT_EQ(conversation_lines(R"({"conversation": {"subject": "Alone", "objIds": []}, "messages": {}})"),
              std::vector<std::string>{"Alone"});
    // Each line is followed by a break, the last one included.
    EXPECT_EQ(join_html({"a", "b"}), "a<br>b<br>");
}

// The facts are added in a fixed order: name, notes, karma, verified, created. The first one that
// is missing ends the group, even if later ones are known.
TEST(ModDetails, AuthorGroupEndsAtTheFirstStepThatFailed) {
    AuthorFacts a;
    a.name = "maple";
    a.notes = {"Note 1: Category: Abuse Warning, Moderator: me: be nice"};
    a.karma = 10;
    a.verified = true;
    a.created = "then";
    EXPECT_EQ(author_group(a), (std::vector<std::string>{"Author: maple",
                                                         "Note 1: Category: Abuse Warning, Moderator: me: be nice",
                                                         "  Author Karma: 10", "  Verified: True", "  Created: then"}));
    // The creation date is still set but is dropped with the verified line, leaving name, note and
    // karma: 3 lines.
    a.verified.reset();
    EXPECT_EQ(author_group(a).size(), 3u);
    AuthorFacts gone;
    gone.name = "Deleted.";
    // Failed notes end the group right after the name, which is different from notes that loaded
    // but are empty.
    gone.notes_ok = false;
    EXPECT_EQ(author_group(gone), std::vector<std::string>{"Author: Deleted."});
}

TEST(ModDetails, SubmissionAndCommentFacts) {
    reddit::Submission s;
    s.title = "Tips & <tricks>";
    s.ups = 5;
    s.downs = 1;
    s.selftext = "";
    // A report is a pair of reason and moderator, and the line turns it round: "maple: Breaks rule
    // 2".
    s.raw = R"({"mod_reports": [["Breaks rule 2", "maple"]]})";
    // The author lines are passed in ready-made and placed between the subject and the votes. An
    // empty post text still gives its own empty line after the heading.
    EXPECT_EQ(submission_facts(s, {"Author: x"}),
              (std::vector<std::string>{"Submission:", "Subject: Tips &amp; &lt;tricks&gt;", "Author: x", "Upvotes: 5",
                                        "Downvotes: 1", "Reports:", "maple: Breaks rule 2", "------------",
                                        "Submission text:", ""}));
    reddit::Submission bare;
    bare.raw = R"({"mod_reports": []})";
    auto lines = submission_facts(bare, {});
    auto at = std::find(lines.begin(), lines.end(), "Reports:");
    ASSERT_NE(at, lines.end());
    // With no reports the heading stays and the separator follows at once, so the layout does not
    // depend on the data.
    EXPECT_EQ(*(at + 1), "------------");

    reddit::Comment c;
    c.body = "I agree";
    c.ups = 2;
    // The second argument of parent_line says whether the parent is a comment (true) or a
    // submission (false). For a comment the reports come last, after the parent line.
    EXPECT_EQ(comment_facts(c, {"Author: y"}, parent_line("maple", true, "first")),
              (std::vector<std::string>{"Comment:", "Author: y", "Upvotes: 2", "Downvotes: 0", "Comment: I agree",
                                        "------------", "Responding to maple's comment of first", "Reports:"}));
    EXPECT_EQ(parent_line("op", false, "A <title>"), "Responding to op's submission titled A &lt;title&gt;");
}

TEST(ModDetails, LogFactsListTheTargetFieldsThatAreThere) {
    // The wording of an action is looked up in this global table, so it has to be filled before
    // log_facts is called.
    core::g.actions = core::moderator_actions();
    auto bare = make_record("modaction", R"({"action": "nobody_knows", "mod": "maple", "target_title": null,
        "target_permalink": null, "target_author": null, "target_body": null, "description": null, "details": null})");
    // Null fields produce no line at all, and an action name the table does not know is shown as
    // it is.
    EXPECT_EQ(log_facts(*bare, "today", {}),
              (std::vector<std::string>{"Mod action: nobody_knows", "Moderator: maple", "Action taken: today"}));
    auto full = make_record("modaction", R"({"action": "banuser", "mod": "maple", "target_title": "T",
        "target_permalink": "/r/x/", "target_author": "rude", "target_body": "", "description": "d <i>",
        "details": "permanent"})");
    auto lines = log_facts(*full, "today", {"Note 1: n"});
    // The first three lines, action, moderator and date, are skipped here. An empty target_body is
    // still present and keeps its line, unlike a null one.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"Note 1: n", "Target Title: T", "Target Permalink: /r/x/",
                                        "Target Author: rude", "Target Body: ", "Description: d &lt;i&gt;",
                                        "Details: permanent"}));
}

TEST(ModDetails, BanLinesAndActions) {
    // No number of days means a permanent ban. A number is put in as it is, so one day reads "1
    // days".
    EXPECT_EQ(ban_lines("x", "today", std::nullopt),
              (std::vector<std::string>{"User: x", "Date Banned: today", "Status: permanent."}));
    EXPECT_EQ(ban_lines("x", "today", 1).back(), "Status: 1 days remaining.");
    EXPECT_EQ(ban_actions(true), (std::vector<std::string>{"Unban", "Open submission", "add user note"}));
    EXPECT_EQ(ban_actions(false), std::vector<std::string>{"Unban"});
    EXPECT_EQ(report_actions().size(), 8u);
    // The position matters as well as the text: the panel's screen switches the row at index 5
    // between "lock" and "unlock".
    EXPECT_EQ(report_actions()[5], "lock");
}

TEST(ModDetails, OnlyRedditPostLinksNameAPost) {
    struct Case {
        std::string note;
        std::optional<std::string> id;
    };
    // The host has to match as a whole, so a longer name that merely begins like Reddit's is
    // refused. The scheme is optional, outer spaces and a query are ignored, and the id comes back
    // in lower case: "XyZ9" gives "xyz9". A short link may hold nothing after the id but a slash.
    const std::vector<Case> cases = {
        {"https://www.reddit.com/r/quelmo4reddit/comments/abc12/some_title/", "abc12"},
        {"https://old.reddit.com/comments/XyZ9", "xyz9"},
        {"reddit.com/r/a_b/comments/q1w2e3?context=3", "q1w2e3"},
        {"https://redd.it/k3j4", "k3j4"},
        {"  https://redd.it/k3j4/  ", "k3j4"},
        {"", std::nullopt},
        {"spamming links", std::nullopt},
        {"https://evil.example/comments/abc", std::nullopt},
        {"https://www.reddit.com.evil.example/comments/abc", std::nullopt},
        {"https://redd.it/k3j4/extra", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"https://www.reddit.com/r/x/wiki/index", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(post_id_of_link(c.note), c.id) << c.note;
}
