// The menus' rules without windows: which items each menu offers, in which
// order and with which labels; the moderator menu's labels and what each
// label runs; the requests sent, compared with recorded traffic; the
// choosers' results and the user-flair dialog's subreddits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "actions/actions_logic.h"
#include "tests/support/cassettes_dir.h"

using namespace actions;

namespace {

std::vector<std::string> labels(const std::vector<MenuItem>& m) {
    std::vector<std::string> out;
    for (const auto& i : m) out.push_back(i.label);
    return out;
}

reddit::Submission post_by(const std::string& author) {
    reddit::Submission p;
    p.id = "abc";
    p.name = "t3_abc";
    p.subreddit = "quelmo4reddit";
    p.author = author;
    return p;
}

reddit::Comment comment_by(const std::string& author) {
    reddit::Comment c;
    c.id = "c1";
    c.name = "t1_c1";
    c.subreddit = "quelmo4reddit";
    c.author = author;
    return c;
}

const std::vector<std::string> kPostModItems = {"Change flair.",      "Distinguish.",      "Ignore reports.",
                                                "Unignore reports.",  "Lock.",             "Mark as N&SFW.",
                                                "Remove.",            "Mark as &original.", "S&poiler.",
                                                "S&ticky."};

}  // namespace

// The post menu over (source, author, moderator): the subscription item only
// for a subreddit source, delete for the user's own post and award otherwise
// (also for a deleted author or an unknown user), and the moderator items
// after "Hide post." only for a moderator of the post's own subreddit.
TEST(PostMenu, CompositionTable) {
    struct Case {
        const char* name;
        std::optional<bool> subscriber;
        std::string author;
        std::optional<std::string> me;
        bool moderator;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> head = {"Crosspost to another subreddit", "Edit post.", "Save post."};
    auto with = [&](std::vector<std::string> middle, bool mod) {
        std::vector<std::string> out = head;
        out.insert(out.end(), middle.begin(), middle.end());
        for (const char* s : {"Report post.", "Enable inbox notifications.", "Disable inbox notifications.", "Hide post."})
            out.push_back(s);
        if (mod) out.insert(out.end(), kPostModItems.begin(), kPostModItems.end());
        return out;
    };
    const std::vector<Case> cases = {
        {"front page, other author", std::nullopt, "someone", "me", false, with({"Award post."}, false)},
        {"front page, own post, moderator of its subreddit", std::nullopt, "me", "me", true, with({"Delete post."}, true)},
        {"subscribed subreddit", true, "someone", "me", false, with({"Unsubscribe from subreddit.", "Award post."}, false)},
        {"unsubscribed subreddit, moderator", false, "someone", "me", true,
         with({"Subscribe to Subreddit.", "Award post."}, true)},
        {"deleted author", std::nullopt, "", "me", false, with({"Award post."}, false)},
        {"user name unknown", std::nullopt, "me", std::nullopt, false, with({"Award post."}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(post_menu(post_by(c.author), {c.subscriber, c.moderator, c.me})), c.expected);
    }
}

// Each toggle's label follows the post's own field, and every item keeps
// the id of its window attribute at every opening.
TEST(PostMenu, ToggleLabelsFollowTheFieldsAndIdsAreFixed) {
    auto p = post_by("someone");
    p.hidden = p.locked = p.over_18 = p.is_original_content = p.spoiler = p.stickied = true;
    p.distinguished = "moderator";
    const auto menu = post_menu(p, {std::nullopt, true, std::string("me")});
    const std::vector<std::pair<int, std::string>> expected = {
        {22, "Unhide post."}, {5, "Undistinguish."}, {7, "Unlock."}, {8, "Mark as &Safe for work."},
        {10, "Mark as not &original."}, {11, "Uns&poiler."}, {12, "Uns&ticky."}, {18, "Crosspost to another subreddit"},
        {1, "Edit post."}, {16, "Save post."}, {2, "Award post."}, {15, "Report post."}, {3, "Enable inbox notifications."},
        {4, "Disable inbox notifications."}, {21, "Change flair."}, {6, "Ignore reports."}, {13, "Unignore reports."},
        {9, "Remove."}};
    for (const auto& [id, label] : expected) {
        auto item = item_with_id(menu, id);
        ASSERT_TRUE(item) << id;
        EXPECT_EQ(item->label, label);
    }
    // No two items share an id, so a chosen id runs one handler.
    for (std::size_t i = 0; i < menu.size(); ++i)
        for (std::size_t j = i + 1; j < menu.size(); ++j) EXPECT_NE(menu[i].id, menu[j].id);
    EXPECT_FALSE(item_with_id(menu, 17)) << "no subscription item without a subreddit source";
    EXPECT_EQ(item_with_id(post_menu(p, {true, false, std::string("me")}), 17)->act, Act::Subscription);
}

// The comment menu over (author, moderator): the author and flair items only
// for a redditor author, the flair item for a moderator or on the user's own
// comment, the three award labels, and the moderator rows last.
TEST(CommentMenu, CompositionTable) {
    struct Case {
        const char* name;
        std::string author;
        std::string flair;
        std::optional<std::string> me;
        bool moderator;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> tail = {"Report Comment.", "Enable inbox notifications.", "Disable inbox notifications."};
    const std::vector<std::string> mod = {"Distinguish.", "Ignore reports.", "Unignore reports.", "Lock.", "Remove."};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"other user's comment", "someone", "", "me", false,
         join({"View Comment Author.", "Edit comment.", "Award Comment."}, tail)},
        {"own comment without flair", "me", "", "me", false,
         join({"View Comment Author.", "Assign user flair.", "Edit comment.", "Delete comment."}, tail)},
        {"own comment with flair", "me", "Tester", "me", false,
         join({"View Comment Author.", "Delete user flair.", "Edit comment.", "Delete comment."}, tail)},
        {"deleted author, moderator", "", "", "me", true, join(join({"Edit comment.", "Award comment."}, tail), mod)},
        {"other user's comment, moderator", "someone", "Blue", "me", true,
         join(join({"View Comment Author.", "Delete user flair.", "Edit comment.", "Award Comment."}, tail), mod)},
        {"user name unknown", "someone", "", std::nullopt, false,
         join({"View Comment Author.", "Edit comment.", "Award comment."}, tail)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cm = comment_by(c.author);
        cm.author_flair_text = c.flair;
        EXPECT_EQ(labels(comment_menu(cm, {c.moderator, c.me})), c.expected);
    }
    auto locked = comment_by("someone");
    locked.locked = true;
    locked.distinguished = "moderator";
    const auto m = comment_menu(locked, {true, std::string("me")});
    EXPECT_EQ(item_with_id(m, 7)->label, "Unlock.");
    EXPECT_EQ(item_with_id(m, 5)->label, "Undistinguish.");
}

// The moderator actions menu: each field chooses its row's label, a comment
// is offered no suggested sort and no post marks, and a label runs exactly
// its own row (any other text runs nothing).
TEST(ModeratorMenu, LabelsAndDispatch) {
    auto mod_labels = [](const ModFacts& f) {
        std::vector<std::string> out;
        for (const auto& i : mod_menu(f)) out.push_back(i.label);
        return out;
    };
    EXPECT_EQ(mod_labels({false, false, false, false, false}),
              (std::vector<std::string>{"Remove.", "Ban author.", "Create note.", "Suggest sort mode.",
                                        "Add moderator distinction.", "Mark as Not Safe for Work.",
                                        "Mark as containing spoilers.", "Mark as being original."}));
    EXPECT_EQ(mod_labels({false, true, true, true, true}),
              (std::vector<std::string>{"Remove.", "Ban author.", "Create note.", "Suggest sort mode.",
                                        "Remove moderator distinction.", "Mark as Safe for Work.",
                                        "Mark as not containing spoilers.", "Mark as not being original."}));
    EXPECT_EQ(mod_labels({true, true, true, true, true}),
              (std::vector<std::string>{"Remove.", "Ban author.", "Create note.", "Remove moderator distinction."}));

    const std::vector<std::tuple<std::string, ModRow, int, std::string>> table = {
        {"Remove.", ModRow::Remove, 1, ""},
        {"Ban author.", ModRow::Ban, 2, ""},
        {"Create note.", ModRow::Note, 3, ""},
        {"Suggest sort mode.", ModRow::SuggestSort, 8, ""},
        {"Add moderator distinction.", ModRow::AddDistinction, 7, "This post now has the moderator distinction."},
        {"Remove moderator distinction.", ModRow::RemoveDistinction, 7, "This post no longer has the moderator distinction."},
        {"Mark as Safe for Work.", ModRow::MarkSfw, 4, "The post is now safe for work."},
        {"Mark as Not Safe for Work.", ModRow::MarkNsfw, 4, "The post is now not safe for work."},
        {"Mark as not containing spoilers.", ModRow::Unspoiler, 5, "The post is now no longer shown as containing spoilers"},
        {"Mark as containing spoilers.", ModRow::Spoiler, 5, "The post is now shown as containing spoilers"},
        {"Mark as not being original.", ModRow::NotOriginal, 6, "The post is now shown as not being original"},
        {"Mark as being original.", ModRow::Original, 6, "The post is now shown as being original."},
    };
    for (const auto& [label, row, id, confirmation] : table) {
        SCOPED_TRACE(label);
        EXPECT_EQ(mod_row_of_label(label), row);
        EXPECT_EQ(mod_confirmation(row), confirmation);
        bool found = false;
        for (bool comment : {false, true})
            for (const auto& i : mod_menu({comment, row == ModRow::RemoveDistinction, row == ModRow::MarkSfw,
                                           row == ModRow::Unspoiler, row == ModRow::NotOriginal}))
                if (i.row == row) {
                    EXPECT_EQ(i.id, id);
                    found = true;
                }
        EXPECT_TRUE(found);
    }
    for (const char* other : {"Remove", "remove.", "Mark as &Safe for work.", "Lock.", ""})
        EXPECT_FALSE(mod_row_of_label(other)) << other;
}

// The requests the actions send, as the recorded traffic shows them.
TEST(Requests, MatchTheRecordedForms) {
    reddit::Submission p = post_by("someone");
    p.id = "duig7f";
    p.name = "t3_duig7f";
    p.subreddit = "sub";
    const std::vector<std::pair<Call, Call>> table = {
        {lock_call("t1_x", true), {"/api/lock/", {{"id", "t1_x"}, {"api_type", "json"}}}},
        {lock_call("t1_x", false), {"/api/unlock/", {{"id", "t1_x"}, {"api_type", "json"}}}},
        {ignore_reports_call("t3_x", false), {"/api/unignore_reports/", {{"id", "t3_x"}, {"api_type", "json"}}}},
        {sticky_call("t3_x", true), {"/api/set_subreddit_sticky/", {{"id", "t3_x"}, {"state", "True"}, {"api_type", "json"}}}},
        {nsfw_call("t3_x", false), {"/api/unmarknsfw/", {{"id", "t3_x"}, {"api_type", "json"}}}},
        {spoiler_call("t3_x", true), {"/api/spoiler/", {{"id", "t3_x"}, {"api_type", "json"}}}},
        {original_call(p, false),
         {"/api/set_original_content",
          {{"id", "duig7f"}, {"fullname", "t3_duig7f"}, {"should_set_oc", "False"}, {"executed", "False"}, {"r", "sub"},
           {"api_type", "json"}}}},
        {remove_call("t1_x", false), {"/api/remove/", {{"id", "t1_x"}, {"spam", "False"}, {"api_type", "json"}}}},
        {inbox_call("t3_x", true), {"/api/sendreplies", {{"id", "t3_x"}, {"state", "True"}, {"api_type", "json"}}}},
        {distinguish_call("t1_x", "no"), {"/api/distinguish/", {{"how", "no"}, {"id", "t1_x"}, {"api_type", "json"}}}},
        {link_flair_call("sub", "t3_x", "tid"),
         {"/r/sub/api/selectflair/", {{"flair_template_id", "tid"}, {"link", "t3_x"}, {"api_type", "json"}}}},
        {delete_user_flair_call("sub", "someone"), {"/r/sub/api/deleteflair", {{"name", "someone"}, {"api_type", "json"}}}},
    };
    for (const auto& [got, want] : table) EXPECT_EQ(got, want) << want.path;

    // The removal's note is a second request, only when there is a note.
    EXPECT_FALSE(removal_note_call("t1_x", ""));
    auto note = removal_note_call("t1_x", "spam \"links\"");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->path, "/api/v1/modactions/removal_reasons");
    auto j = nlohmann::json::parse(note->form.at(1).second);
    EXPECT_EQ(j["item_ids"], nlohmann::json::array({"t1_x"}));
    EXPECT_EQ(j["mod_note"], "spam \"links\"");
    EXPECT_TRUE(j["reason_id"].is_null());
}

// A change Reddit accepted is kept on a copy: the original stays as it was,
// and a comment keeps its replies (a fresh fetch would come without them).
TEST(LocalCopies, CarryTheNewStateAndKeepTheReplies) {
    auto c = std::make_shared<reddit::Comment>(comment_by("someone"));
    c->replies.push_back(std::make_shared<reddit::Comment>(comment_by("other")));
    reddit::ThingPtr original = c;
    auto locked = reddit::as<reddit::Comment>(with_field(original, Field::Locked, true));
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->locked);
    EXPECT_FALSE(c->locked);
    EXPECT_EQ(locked->replies.size(), 1u);
    auto p = std::make_shared<reddit::Submission>(post_by("x"));
    auto d = reddit::as<reddit::Submission>(with_field(p, Field::Distinguished, true));
    EXPECT_EQ(d->distinguished, "moderator");
    EXPECT_TRUE(reddit::as<reddit::Submission>(with_field(d, Field::Distinguished, false))->distinguished.empty());
    EXPECT_TRUE(reddit::as<reddit::Submission>(with_field(p, Field::Over18, true))->over_18);
}

// The choosers: a value only when the user chose and a row is focused;
// Escape, the close box or an empty list give nothing.
TEST(Choosers, ResultTable) {
    struct Case {
        bool chosen;
        long focused;
        std::size_t rows;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {true, 0, 3, 0}, {true, 2, 3, 2}, {false, 1, 3, std::nullopt}, {true, -1, 3, std::nullopt},
        {true, 0, 0, std::nullopt}, {true, 3, 3, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(chooser_result(c.chosen, c.focused, c.rows), c.expected);
    EXPECT_EQ(distinction_kinds(), (std::vector<std::string>{"yes", "admin", "special"}));
    EXPECT_EQ(award_rows({{"Silver", "gid_1", "Shiny.", "100"}}), std::vector<std::string>{"100 coins, Silver, Shiny."});
    EXPECT_TRUE(award_rows({}).empty());
}

// The flair selector's choices in Reddit's order, from a recorded answer;
// an answer of another shape is a failure, not an empty list.
TEST(Choosers, FlairChoicesFromTheRecordedSelector) {
    EXPECT_THROW(flair_choices("{\"json\": {\"errors\": []}}"), std::runtime_error);
    EXPECT_THROW(flair_choices("not json"), std::runtime_error);
    EXPECT_EQ(flair_choices(R"({"current": {}, "choices": [{"flair_text": "A", "flair_template_id": "1"},
                                                           {"flair_text": null, "flair_template_id": "2"}]})"),
              (std::vector<FlairChoice>{{"A", "1"}, {"", "2"}}));
    const std::filesystem::path f =
        test_support::cassettes_dir() / "TestSubredditLinkFlairTemplates.test_user_selectable.json";
    if (!std::filesystem::exists(f)) GTEST_SKIP() << "recorded traffic not available";
    std::ifstream in(f);
    auto cassette = nlohmann::json::parse(in);
    for (const auto& i : cassette["interactions"]) {
        if (i["request"]["uri"].get<std::string>().find("flairselector") == std::string::npos) continue;
        const std::string body = i["response"]["body"]["string"];
        auto choices = flair_choices(body);
        auto j = nlohmann::json::parse(body);
        ASSERT_EQ(choices.size(), j["choices"].size());
        ASSERT_FALSE(choices.empty());
        EXPECT_EQ(choices[0].template_id, j["choices"][0]["flair_template_id"].get<std::string>());
        return;
    }
    FAIL() << "no flair selector answer in the recording";
}

// The user-flair dialog's subreddits: the moderated subscriptions and the
// item's own subreddit, in lower-case order, with the item's own selected.
TEST(UserFlairSubreddits, Table) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> subs;
        std::string current;
        FlairSubs expected;
    };
    const std::vector<Case> cases = {
        {"lower-case order, capitals not first", {{"zeta", true}, {"Beta", true}, {"alpha", true}, {"gamma", false}},
         "zeta", {{"alpha", "Beta", "zeta"}, 2}},
        {"own subreddit added when not moderated", {{"Beta", true}}, "aardvark", {{"aardvark", "Beta"}, 0}},
        {"no moderated subscription", {{"x", false}}, "mine", {{"mine"}, 0}},
        {"nothing at all", {}, "", {{}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flair_subreddits(c.subs, c.current), c.expected);
    }
}
