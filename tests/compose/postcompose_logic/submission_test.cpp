// New posts without windows: the requirement checks and guidelines, the
// statistics, media kinds and anchors, and, over real HTTP against the fake
// Reddit, text, link and media submissions, crossposts and drafts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "compose/submission.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "platform/http.h"
#include "reddit/errors.h"
#include "reddit/session.h"
#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/fixture.h"
#include "tools/fake-reddit/server.h"
#include "tests/support/temp_dir.h"

using namespace compose;

namespace {

// ---------------------------------------------------------- requirements

struct CheckCase {
    const char* name;
    // Changes a Requirements that starts with no rules, so a case states just the rules it is
    // about.
    std::function<void(Requirements&)> set;
    std::string subject, body;
    std::string refusal;  // empty: passes
    // The field that should get the focus after a refusal. The length rules name one, while the
    // cases about required and blacklisted strings leave it at None.
    Field focus = Field::None;
};

// Runs check_post over a table of rules and texts. An empty refusal means the post may go out, and
// otherwise both the exact message and the field for the focus must match.
TEST(PostChecks, RefuseTheFirstRuleBrokenInOrder) {
    // Limits are inclusive: with a minimum of 10, "123456789" is refused and "1234567890" passes.
    // Length is counted in characters, so five accented letters fit a maximum of 5 although they
    // take ten bytes in UTF-8.
    const std::vector<CheckCase> cases = {
        {"nothing set", [](Requirements&) {}, "", "", ""},
        {"subject one short", [](Requirements& r) { r.title_min = 10; }, "123456789", "",
         "Subject is required to be at least 10 characters.", Field::Subject},
        {"subject exactly the minimum", [](Requirements& r) { r.title_min = 10; }, "1234567890", "", ""},
        {"subject too long", [](Requirements& r) { r.title_max = 5; }, "123456", "",
         "Subject is required to be no more than 5 characters.", Field::Subject},
        {"characters, not bytes", [](Requirements& r) { r.title_max = 5; }, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "", ""},
        {"body too short", [](Requirements& r) { r.body_min = 3; }, "s", "ab",
         "Body is required to be at least 3 characters long.", Field::Body},
        {"body too long", [](Requirements& r) { r.body_max = 3; }, "s", "abcd",
         "Body is required to be no more than 3 characters long.", Field::Body},
        {"blacklisted after a blank", [](Requirements& r) { r.body_blacklisted = {"spam"}; }, "s", "buy spam now",
         "spam may be a blacklisted string in the body. You can't use it."},
        {"blacklisted at the very start passes", [](Requirements& r) { r.body_blacklisted = {"spam"}; }, "s",
         "spam first", ""},
        {"required in the body", [](Requirements& r) { r.body_required = {"tl;dr"}; }, "s", "long text",
         "tl;dr is a required string in the body. You can't post without using it."},
        {"blacklisted in the subject", [](Requirements& r) { r.title_blacklisted = {"free"}; }, "free stuff", "",
         "free is a blacklisted string in the subject. You can't use it."},
        {"required in the title whatever the body", [](Requirements& r) { r.title_required = {"[Q]"}; }, "Hello",
         "[Q] everywhere", "[Q] is a required string in the title. You can't post without using it."},
        {"case matters", [](Requirements& r) { r.title_required = {"[Q]"}; }, "[q] hello", "",
         "[Q] is a required string in the title. You can't post without using it."},
        {"first failure only",
         [](Requirements& r) {
             // Both rules are broken: "short" has 5 characters where 10 are needed, and the body
             // has 12 where 2 are allowed. The subject's length is checked first, so its message
             // is the one returned.
             r.title_min = 10;
             r.body_max = 2;
         },
         "short", "far too long", "Subject is required to be at least 10 characters.", Field::Subject},
    };
    for (const auto& c : cases) {
        // Created anew for each case, so the rules of one don't leak into the next.
        Requirements r;
        c.set(r);
        auto refusal = check_post(r, c.subject, c.body);
        if (c.refusal.empty()) {
            // The streamed text is evaluated only when the expectation fails, and then there is a
            // refusal, so reading its message is valid here.
            EXPECT_FALSE(refusal) << c.name << ": " << refusal->message;
        } else {
            // An assertion and not an expectation, because the next two checks read through the
            // refusal.
            ASSERT_TRUE(refusal) << c.name;
            EXPECT_EQ(refusal->message, c.refusal) << c.name;
            EXPECT_EQ(refusal->focus, c.focus) << c.name;
        }
    }
}

TEST(PostChecks, GuidelinesListWhatIsSet) {
    Requirements none;
    // With no rules the text is empty, without headings or blank lines.
    EXPECT_EQ(guidelines_text(none), "");

    Requirements min_only;
    min_only.title_min = 10;
    // Limits that are not set produce no line, so a reader hears just the rules that apply.
    EXPECT_EQ(guidelines_text(min_only), "Title Min length: 10.\n");

    Requirements nice;
    nice.guidelines_text = "Be nice.";
    nice.body_blacklisted = {"spam", "ads"};
    // Every string is followed by a comma and a blank, the last one too, so the two entries read
    // "spam, ads, ".
    EXPECT_EQ(guidelines_text(nice), "Be nice.\nStrings that have been blacklisted in the body: spam, ads, \n");

    // Covers both ways of saying nothing: a null guidelines text and an empty list. Neither gives
    // a line in the result below, while the four limits and the three filled lists do.
    Requirements all = parse_requirements(R"({"guidelines_text": null, "title_text_min_length": 1,
        "title_text_max_length": 2, "body_text_min_length": 3, "body_text_max_length": 4,
        "body_blacklisted_strings": [], "body_required_strings": ["a"], "title_blacklisted_strings": ["b"],
        "title_required_strings": ["c", "d"]})");
    // The order is fixed: lengths for the title and then the body, followed by the lists for the
    // body and then the title.
    EXPECT_EQ(guidelines_text(all),
              "Title Min length: 1.\nTitle Max length: 2.\nbody Min length: 3.\nbody Max length: 4.\n"
              "Strings that are required in the body: a, \nStrings that have been blacklisted in the title: b, \n"
              "Strings that are required in the title: c, d, \n");
    // Text that is not JSON is an error and not a set of empty rules, which would let any post
    // through the checks.
    EXPECT_THROW(parse_requirements("not json"), reddit::BadJson);
}

TEST(PostChecks, ReadsTheRecordedRequirements) {
    const std::string dir = fake_reddit::Cassette::directory(QUELMO_CASSETTES_DIR);
    // The recordings are optional, so a machine without them skips this test instead of failing
    // it.
    if (dir.empty()) GTEST_SKIP() << "no recorded traffic here";
    auto cassette = fake_reddit::Cassette::load(dir + "/TestSubreddit.test_post_requirements.json");
    std::string body;
    // Keeps the body of the last matching exchange. If none matches, the string stays empty and
    // the assertion below stops the test.
    for (const auto& i : cassette.interactions())
        if (i.path.find("post_requirements") != std::string::npos) body = i.response_body;
    ASSERT_FALSE(body.empty());
    Requirements r = parse_requirements(body);
    EXPECT_EQ(r.guidelines_text, "Testing 1 2 3");
    // An unset limit stays empty instead of becoming zero, so it can be told apart from a real
    // limit.
    EXPECT_FALSE(r.title_min);
    EXPECT_EQ(r.body_blacklisted.size(), 15u);
    EXPECT_EQ(r.title_blacklisted.size(), 11u);
    EXPECT_TRUE(r.body_required.empty());
}

// ------------------------------------------------------------ statistics

TEST(PostStatistics, CountWordsCharactersAndBlanks) {
    // Words are runs between whitespace, so repeated blanks add no empty words. "  two  blanks  "
    // has 15 characters, 6 of them blanks, which leaves 9. Tabs and line breaks separate words but
    // still count as characters in both totals. Accented letters count once each, whatever their
    // length in bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "0 words, 0 characters, 0 characters including spaces"},
        {"Hi there", "2 words, 7 characters, 8 characters including spaces"},
        {"  two  blanks  ", "2 words, 9 characters, 15 characters including spaces"},
        {"a\tb\nc", "3 words, 5 characters, 5 characters including spaces"},  // only U+0020 is a blank
        {"h\xC3\xA9llo w\xC3\xB6rld", "2 words, 10 characters, 11 characters including spaces"},
    };
    for (const auto& [text, line] : cases) EXPECT_EQ(count_line(text), line) << text;
    const std::string stats = stats_text("Hi there", "");
    // The subject's line ends with a full stop and the body's does not. The editor's test expects
    // the same text after typing "Hi there".
    EXPECT_EQ(stats,
              "  Subject:\n2 words, 7 characters, 8 characters including spaces.\n  Body:\n"
              "0 words, 0 characters, 0 characters including spaces");
    // The spoken form must have no line breaks, unlike the text shown in the field.
    EXPECT_EQ(spoken_stats(stats).find('\n'), std::string::npos);
}

// ------------------------------------------------------------ inline media

TEST(InlineMedia, KindFollowsTheExtensionInAnyCase) {
    // The extension alone decides, in any mix of case, and a name without one counts as an image.
    // The last case has its dot in a directory name, so it must not be taken for a video.
    const std::vector<std::pair<std::string, MediaKind>> cases = {
        {"clip.mp4", MediaKind::Video},   {"clip.MP4", MediaKind::Video},     {"song.ogg", MediaKind::General},
        {"song.Mp3", MediaKind::General}, {"a.WAV", MediaKind::General},      {"anim.gif", MediaKind::Gif},
        {"anim.GIF", MediaKind::Gif},     {"cat.png", MediaKind::Image},      {"photo.JPG", MediaKind::Image},
        {"noextension", MediaKind::Image}, {"/dir.mp4/file", MediaKind::Image},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(media_kind(path), kind) << path;
    const std::string wildcard = media_wildcard();
    EXPECT_EQ(wildcard.rfind("Media Files |", 0), 0u);
    // A semicolon is added to both sides, so that each pattern has to match up to its end. Without
    // it "*.tif" would be found inside "*.tiff", and with it on one side alone the last pattern of
    // the list would be missed.
    for (const char* p : {"*.mp4", "*.gif", "*.bmp", "*.tif", "*.png", "*.mp3", "*.wav", "*.ogg", "*.jpeg", "*.jpg",
                          "*.JPG"})
        EXPECT_NE((wildcard + ";").find(std::string(p) + ";"), std::string::npos) << p;
}

TEST(InlineMedia, AnchorsAndTheirReplacement) {
    const std::string body = "Look {photo} here";
    // An anchor is given bare and must stand in the body between braces, so "photo" matches
    // {photo}. The same name typed with its braces is refused, and so is one whose closing brace
    // is missing.
    EXPECT_TRUE(anchor_valid(body, "photo"));
    EXPECT_FALSE(anchor_valid(body, "{photo}"));
    EXPECT_FALSE(anchor_valid(body, "pic"));
    EXPECT_FALSE(anchor_valid("Look {photo here", "photo"));

    // Only the anchors' placeholders change: other braces, and braces that a
    // replacement brings, stay as they are.
    const std::string text = "A {photo}, a {\"json\": 1} and {photo} again, {other} too";
    EXPECT_EQ(replace_anchors(text, {{"photo", "[P{other}]"}}),
              "A [P{other}], a {\"json\": 1} and [P{other}] again, {other} too");
    // The blank lines on both sides keep the medium in a paragraph of its own, apart from the text
    // around its anchor.
    EXPECT_EQ(media_markdown(MediaKind::Gif, "abc"), "\n\n![gif](abc \"\")\n\n");
}

TEST(Flairs, RowsStartWithNoFlairOnlyWhenThereAreTemplates) {
    // Without templates there is nothing to choose, so the "No Flair" row is left out too.
    EXPECT_TRUE(flair_rows({}).empty());
    std::vector<FlairTemplate> t = parse_link_flairs(
        R"([{"id": "a1", "text": "A", "text_editable": false}, {"id": "b2", "text": "B", "text_editable": true}])");
    EXPECT_EQ(flair_rows(t), (std::vector<std::string>{"No Flair", "A", "B"}));
    // Row 0 is "No Flair", so row n stands for template n - 1: row 2 gives the second template,
    // b2. A missing selection (-1) and a row past the end (3, with two templates) give no flair
    // instead of reading outside the list.
    EXPECT_FALSE(flair_for_row(t, 0));
    EXPECT_FALSE(flair_for_row(t, -1));
    EXPECT_FALSE(flair_for_row(t, 3));
    ASSERT_TRUE(flair_for_row(t, 2));
    EXPECT_EQ(flair_for_row(t, 2)->id, "b2");
    EXPECT_TRUE(flair_for_row(t, 2)->editable);
}

// ------------------------------------------------------- over the fake Reddit

// Throws on the success message, as a failing box would.
class ThrowingOnSuccess : public core::MessageBoxes {
public:
    core::DialogResult show(const std::string& message, const std::string& title, unsigned) override {
        // Recorded before the throw, so a test can see that the message was attempted and how
        // often.
        shown.push_back(title + ": " + message);
        if (message == kPostSubmitted) throw std::runtime_error("the box could not be shown");
        return core::DialogResult::Ok;
    }
    std::vector<std::string> shown;
};

// Fixture for the posting code without windows. Each test gets its own fake server, a session
// signed in to it, recorded message boxes and a temporary directory, so requests and files from
// one test can't be seen by the next.
class PostcomposeServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals are shared by the whole program, so they are copied here and put back in
        // TearDown.
        saved_ = core::g;
        core::g.msp = false;
        core::g.log_ok = false;
        auto b = std::make_unique<core::RecordingMessageBoxes>();
        boxes = b.get();
        core::install_message_boxes(std::move(b));
        // The server must exist before the settings are filled in, because its address and refresh
        // token are needed to create the session.
        server = std::make_unique<fake_reddit::Server>();
        reddit::Settings st;
        st.client_id = "cid";
        st.user_agent = "quelmo-test/1.0";
        // Both base addresses point at the fake server, so neither signing in nor API calls leave
        // the machine.
        st.www_base = st.oauth_base = server->base_url();
        session = reddit::Session::create(st, server->refresh_token());
        // A second reference to the session, for code that reads it from the globals.
        core::g.reddit = session;
        tmp = test_support::make_temp_dir("quelmo-postcompose-");
    }
    void TearDown() override {
        // Clients go before the server: the session is released, restoring the globals drops the
        // other reference to it, and open connections are closed before the server is destroyed.
        session.reset();
        core::g = saved_;
        platform::http::close_connections();
        server.reset();
        core::install_message_boxes(nullptr);
        std::filesystem::remove_all(tmp);
    }
    // Writes a file into the test's own directory and gives its path. The stream is a temporary,
    // so the contents are complete on disk when the path is returned.
    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = tmp / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::vector<fake_reddit::Request> submits() const { return server->fixture().requests("POST", "/api/submit"); }
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes->boxes()) out.push_back(b.title + ": " + b.message);
        return out;
    }

    // Not owned: the recorder belongs to core once installed, so this is valid only while that
    // recorder stays in place.
    core::RecordingMessageBoxes* boxes = nullptr;
    // The questions asked, [question, text to start from], and the answers given.
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<std::string> answers;
    // Stands in for the question dialog. Each call records the question and takes the next answer,
    // and when none are left it gives an empty string, so an unexpected question shows up in asked
    // instead of blocking the test.
    AskText ask = [this](const std::string& q, const std::string& start) {
        asked.emplace_back(q, start);
        if (answers.empty()) return std::string();
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    std::filesystem::path tmp;

private:
    core::wxg saved_;
};

TEST_F(PostcomposeServer, TextAndLinkPostsGoOutWithFlairAndReplies) {
    NewPost text;
    text.subreddit = "python";
    text.title = "A question about lists";
    // Braces without attached media are ordinary text, so they must arrive unchanged.
    text.text = "How do I {not media} sort them?";
    text.flair_id = "f1a7-question";
    text.send_replies = false;
    const std::string id = submit_post(*session, text);
    EXPECT_FALSE(id.empty());

    NewPost link;
    link.subreddit = "python";
    link.title = "A good read";
    link.text = "https://example.com/read";
    link.link = true;
    // Media attached before the post became a link are to be ignored, which the count of leases
    // below confirms.
    link.media["x"] = {file("x.png", "png"), MediaKind::Image};
    submit_post(*session, link);

    auto sent = submits();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].form_param("kind"), "self");
    EXPECT_EQ(sent[0].form_param("sr"), "python");
    EXPECT_EQ(sent[0].form_param("text"), "How do I {not media} sort them?");
    EXPECT_EQ(sent[0].form_param("flair_id"), "f1a7-question");
    // The identifier alone is sent when no flair text was set.
    EXPECT_FALSE(sent[0].has_param("flair_text"));
    // The flags go out as the words "False" and "True" with a capital, so the comparison is with
    // text and not with a JSON value.
    EXPECT_EQ(sent[0].form_param("sendreplies"), "False");
    EXPECT_EQ(sent[1].form_param("kind"), "link");
    EXPECT_EQ(sent[1].form_param("url"), "https://example.com/read");
    EXPECT_EQ(sent[1].form_param("sendreplies"), "True");
    EXPECT_FALSE(sent[1].has_param("flair_id"));
    // A link post uploads nothing.
    EXPECT_EQ(server->fixture().count("POST", "/api/media/asset.json"), 0u);

    // The API's refusal is a failure, not a success.
    NewPost bad = link;
    // A copy of a valid link post with one field changed, so the address is the sole reason for
    // the refusal.
    bad.text = "not a url";
    EXPECT_THROW(submit_post(*session, bad), reddit::ApiError);
}

TEST_F(PostcomposeServer, InlineMediaIsLeasedUploadedAndPlacedAtItsAnchorOnly) {
    NewPost p;
    p.subreddit = "accessibility";
    p.title = "Pictures";
    // Three kinds of braces: two belong to attached media, and {braces} belongs to none and has to
    // survive the replacement.
    p.text = "Look {photo} here, not at {braces} or {clip}";
    // The sizes differ, 300 and 500 bytes, so the uploads can be told apart below. The capital
    // extension checks that the type is found in any case while the file name is kept as it is.
    p.media["photo"] = {file("cat.PNG", std::string(300, 'p')), MediaKind::Image};
    p.media["clip"] = {file("clip.mp4", std::string(500, 'v')), MediaKind::Video};
    p.media["gone"] = {file("gone.gif", "g"), MediaKind::Gif};  // no {gone} in the text: not sent
    submit_post(*session, p);

    // In the order of their anchors.
    auto leases = server->fixture().requests("POST", "/api/media/asset.json");
    // Two leases for three attachments, since "gone" has no placeholder in the text. They follow
    // the sorted anchor names, so "clip" comes before "photo" although the text mentions the photo
    // first.
    ASSERT_EQ(leases.size(), 2u);
    EXPECT_EQ(leases[0].form_param("filepath"), "clip.mp4");
    EXPECT_EQ(leases[0].form_param("mimetype"), "video/mp4");
    EXPECT_EQ(leases[1].form_param("filepath"), "cat.PNG");
    EXPECT_EQ(leases[1].form_param("mimetype"), "image/png");
    auto uploads = server->world().postcompose_uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(std::get<1>(uploads[1]), "cat.PNG");
    EXPECT_EQ(std::get<2>(uploads[0]), 500u);
    EXPECT_EQ(std::get<2>(uploads[1]), 300u);

    auto converted = server->fixture().requests("POST", "/api/convert_rte_body_format");
    // All the media are placed in the markdown first, and the whole text is then converted in one
    // request.
    ASSERT_EQ(converted.size(), 1u);
    const std::string md = converted[0].form_param("markdown_text");
    // The upload's identifier takes the place of the anchor, and the prefix depends on the kind:
    // "video" here and "img" for the picture.
    EXPECT_NE(md.find("![video](" + std::get<0>(uploads[0]) + " \"\")"), std::string::npos) << md;
    EXPECT_NE(md.find("![img](" + std::get<0>(uploads[1]) + " \"\")"), std::string::npos) << md;
    EXPECT_NE(md.find("not at {braces} or"), std::string::npos) << md;
    EXPECT_EQ(md.find("{photo}"), std::string::npos);

    auto sent = submits();
    ASSERT_EQ(sent.size(), 1u);
    // With inline media the converted rich text is sent in place of the plain text, not along with
    // it.
    EXPECT_FALSE(sent[0].has_param("text"));
    EXPECT_NE(sent[0].form_param("richtext_json").find(std::get<0>(uploads[0])), std::string::npos);

    // A file that cannot be read sends nothing.
    p.media["photo"].path = (tmp / "missing.png").string();
    // Removes the successful submission from the record, so the check below concerns the second
    // attempt alone.
    server->fixture().clear_requests();
    // The exception's type is left open. What matters is that an unreadable file stops the post
    // before it is submitted.
    EXPECT_ANY_THROW(submit_post(*session, p));
    EXPECT_TRUE(submits().empty());
}

TEST_F(PostcomposeServer, EditorPostAsksForAnEditableFlairsTextAndReportsOnce) {
    // Set before the templates are fetched below. One flair has fixed text and the other is
    // editable, and only the editable one should lead to a question.
    server->world().postcompose_set_link_flairs("python", {{"fa", "Help", false}, {"fb", "Show off", true}});
    EditorPost p;
    p.destination_name = "python";
    p.subject = "My first package";
    p.body = "It sorts lists.";
    p.flairs = fetch_link_flairs(*session, "python");
    p.flair_row = 2;  // "Show off"
    // One empty answer is queued. Emptying the text falls back to the flair's own label, so "Show
    // off" is sent and not an empty string.
    answers = {""};  // an emptied answer keeps the label
    EXPECT_EQ(post_from_editor(session.get(), p, ask).step, PostStep::Posted);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, kEditableFlair);
    EXPECT_EQ(asked[0].second, "Show off");
    EXPECT_EQ(submits().back().form_param("flair_text"), "Show off");
    EXPECT_EQ(submits().back().form_param("flair_id"), "fb");
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Nice!: Your post was submitted!"});

    // As a link: no flair text is asked or sent.
    p.link = true;
    p.body = "https://example.com/pkg";
    EXPECT_EQ(post_from_editor(session.get(), p, ask).step, PostStep::Posted);
    // Still the one question from the first post, so the link post asked nothing although the same
    // editable flair is selected.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(submits().back().has_param("flair_text"));

    // Refused by the subreddit's rules: nothing is sent.
    boxes->clear();
    const std::size_t before = submits().size();
    p.destination_name = "AskReddit";
    // "Short?" contains the question mark AskReddit requires but has 6 characters, so the minimum
    // of 10 refuses it.
    p.subject = "Short?";
    PostResult refused = post_from_editor(session.get(), p, ask);
    EXPECT_EQ(refused.step, PostStep::Refused);
    EXPECT_EQ(refused.focus, Field::Subject);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Uh oh!: Subject is required to be at least 10 characters."});
    // Compared with the count taken before the attempt, because the two earlier posts are still in
    // the server's record.
    EXPECT_EQ(submits().size(), before);

    // The service refuses: one failure report, the editor stays.
    boxes->clear();
    // This route stays in force for the rest of the test, including the case after this one.
    server->fixture().route("POST", "/api/submit", fake_reddit::server_error());
    p.destination_name = "python";
    EXPECT_EQ(post_from_editor(session.get(), p, ask).step, PostStep::Failed);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message.rfind(kSubmitFailed, 0), 0u);

    // Requirements that cannot be read are told, not passed over in silence.
    boxes->clear();
    p.destination_name = "no_such_subreddit";
    // Submitting would still fail here, so RequirementsFailed and not Failed shows that the code
    // stopped at the rules and never reached the submission.
    EXPECT_EQ(post_from_editor(session.get(), p, ask).step, PostStep::RequirementsFailed);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].message.rfind(kRequirementsFailed, 0), 0u);
}

// The post is already on the server when its message is shown. Turning an error from the message
// box into a failure would keep the editor open and invite the user to post a second time.
TEST_F(PostcomposeServer, ASuccessStaysASuccessWhenItsMessageFails) {
    auto b = std::make_unique<ThrowingOnSuccess>();
    ThrowingOnSuccess* shown = b.get();
    // This recorder replaces the one that boxes points to, so the test reads its own pointer from
    // here on.
    core::install_message_boxes(std::move(b));
    EditorPost p;
    p.destination_name = "python";
    p.subject = "Posted once";
    p.body = "Only once.";
    EXPECT_EQ(post_from_editor(session.get(), p, ask).step, PostStep::Posted);
    EXPECT_EQ(submits().size(), 1u);
    // Exactly one message: the error from the box must not be followed by a report that posting
    // failed.
    EXPECT_EQ(shown->shown, std::vector<std::string>{"Nice!: Your post was submitted!"});
}

TEST_F(PostcomposeServer, CrosspostCarriesTheOriginalAndTheChosenFlair) {
    reddit::Listing hot = session->subreddit_listing("worldnews", {}, 5);
    auto original = reddit::as<reddit::Submission>(hot.next());
    ASSERT_TRUE(original);
    auto python = session->subreddit("python").fetch();
    auto world = session->subreddit("worldnews").fetch();
    // The order matters below, where the choice is given by index: 0 is python, and 1 is the
    // subreddit the original came from.
    Choices reddits = {{python, "python"}, {world, "worldnews"}};

    EXPECT_TRUE(crosspost_from_editor(session.get(), *original, reddits, 0, "", 2));
    auto sent = submits();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form_param("kind"), "crosspost");
    EXPECT_EQ(sent[0].form_param("sr"), "python");
    EXPECT_EQ(sent[0].form_param("title"), original->title);  // an empty title keeps the post's own
    EXPECT_EQ(sent[0].form_param("crosspost_fullname"), original->name);
    EXPECT_EQ(sent[0].form_param("flair_id"), "f1a7-discussion");  // row 2: the second template

    // Flair row 0 means "No Flair", so no identifier is sent, and a title that isn't empty
    // replaces the original's.
    EXPECT_TRUE(crosspost_from_editor(session.get(), *original, reddits, 0, "My title", 0));
    EXPECT_EQ(submits().back().form_param("title"), "My title");
    EXPECT_FALSE(submits().back().has_param("flair_id"));

    boxes->clear();
    // Index 1 is worldnews, the original's own subreddit. The refusal comes with a message and
    // before any request to submit.
    EXPECT_FALSE(crosspost_from_editor(session.get(), *original, reddits, 1, "", 0));
    EXPECT_EQ(box_texts(), std::vector<std::string>{std::string("Aw, Snap!: ") + kSameSubreddit});
    // With no choices, index 0 points at nothing, so the empty list has to be caught before it is
    // used.
    EXPECT_FALSE(crosspost_from_editor(session.get(), *original, {}, 0, "", 0));
    EXPECT_EQ(box_texts().back(), std::string("Aw, Snap!: ") + kNoSubscriptions);
    // Still the two successful crossposts, so neither refusal sent anything.
    EXPECT_EQ(submits().size(), 2u);
}

TEST_F(PostcomposeServer, DraftsAreListedCreatedAndDeleted) {
    std::vector<Draft> drafts = fetch_drafts(*session);
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_EQ(drafts[0].title, "Which library for parsing dates?");  // newest first
    // A draft need not have a subreddit, so its presence is checked before the name is read.
    ASSERT_TRUE(drafts[0].subreddit);
    EXPECT_EQ(drafts[0].subreddit->display_name, "python");
    EXPECT_EQ(drafts[1].selftext, "Start with the basics: where the headings are, and how to move by them.");

    // A subreddit known by its name alone is asked for its fullname.
    reddit::Subreddit blind;
    blind.display_name = "blind";
    create_draft(*session, "New draft", "Its body", blind);
    auto created = server->fixture().requests("POST", "/api/v1/draft");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].form_param("title"), "New draft");
    EXPECT_EQ(created[0].form_param("body"), "Its body");
    // A fullname begins with the type prefix "t5_" for a subreddit, which the bare name "blind"
    // doesn't have.
    EXPECT_EQ(created[0].form_param("subreddit").rfind("t5_", 0), 0u);
    drafts = fetch_drafts(*session);
    ASSERT_EQ(drafts.size(), 3u);
    // The new draft moves to the front, which pushes the earlier two to positions 1 and 2.
    EXPECT_EQ(drafts[0].subreddit->display_name, "blind");

    // The index refers to the list fetched again above, so this deletes the draft that was first
    // at the start and leaves two.
    delete_draft(*session, drafts[1].id);
    EXPECT_EQ(fetch_drafts(*session).size(), 2u);
    // Deleting an unknown draft throws, so a caller can't mistake it for success.
    EXPECT_THROW(delete_draft(*session, "no-such-draft"), reddit::NotFound);

    // Saving from the editor reports a failure and keeps quiet otherwise.
    EXPECT_TRUE(save_draft_from_editor(session.get(), "t", "b", &blind));
    EXPECT_EQ(box_texts().back(), "Great!: Draft Saved!");
    server->fixture().route("POST", "/api/v1/draft", fake_reddit::server_error());
    // The same call that just succeeded now gives false. Its message starts with the fixed text
    // and may go on with the cause.
    EXPECT_FALSE(save_draft_from_editor(session.get(), "t", "b", &blind));
    EXPECT_EQ(boxes->boxes().back().message.rfind(kDraftNotSaved, 0), 0u);
}

}  // namespace
