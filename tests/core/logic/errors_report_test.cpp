/*
 * Tests how a caught failure becomes one message for the user and, when allowed, one report, and
 * how secrets are taken out of both. The fixture swaps in a fixed title index and a reporter that
 * collects or throws, so a test can call send_error2 and compare the exact box text with the
 * collected reports. Whether a report goes out depends on the kind of failure and on g.log_ok and
 * g.log_asked, which SetUp turns on and single tests turn off. Boxes pile up within a test, so
 * they are cleared before a further call is checked with only_box. The Scrub tests call
 * scrub_secrets directly and need no fixture.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/errors_report.h"
#include "core/ui_services.h"
#include "core/wxg.h"
#include "test_support.h"

using namespace core;
using reddit::FailureKind;

namespace {

class SendError2 : public coretest::CoreTest {
protected:
    void SetUp() override {
        // Runs first, so that nothing the base sets up can replace the hooks installed below.
        CoreTest::SetUp();
        // The title is picked through this hook. The caller has to ask for one of 11 titles, and
        // returning title_index lets a test know which one it gets: 0 gives "Aw, Snap!", 10 the
        // last one.
        install_random_index([this](int n) {
            EXPECT_EQ(n, 11);
            return title_index;
        });
        // The throw comes before the push, so a failed send leaves the collected reports as they
        // were.
        install_error_reporter([this](const std::string& r) {
            if (reporter_fails) throw std::runtime_error("host unreachable");
            reports.push_back(r);
        });
        // Both flags must be true for a report to go out; a test that wants silence turns one of
        // them off.
        g.log_ok = true;
        g.log_asked = true;  // the account answered the consent question
        // With msp off messages go to the recorded boxes; with it on they are spoken and only_box
        // would fail.
        g.msp = false;
    }
    // The one box shown; fails the test when there is not exactly one.
    RecordingMessageBoxes::Box only_box() {
        auto b = boxes->boxes();
        // EXPECT does not end the function, so the empty case still needs a value to return:
        // back() on an empty list is undefined.
        EXPECT_EQ(b.size(), 1u);
        return b.empty() ? RecordingMessageBoxes::Box{} : b.back();
    }
    int title_index = 0;
    // Read by the reporter at each call, so a test can switch it on halfway through.
    bool reporter_fails = false;
    std::vector<std::string> reports;
};

// Every kind of the client: its message, and whether it is reported. Kinds
// outside the table (certificate, the API's error list) are "Unknown" and
// reportable.
TEST_F(SendError2, TextPerFailureKind) {
    struct Case {
        FailureKind kind;
        const char* text;
        bool reported;
    };
    // The texts carry their own final punctuation, because the bracketed message is joined on
    // without a blank.
    const Case cases[] = {
        {FailureKind::BadJson, "Bad JSON response", true},
        {FailureKind::BadRequest, "Bad request.", true},
        {FailureKind::Forbidden, "forbidden.", false},
        {FailureKind::InsufficientScope, "Insufficient Scopes.", true},
        {FailureKind::InvalidToken, "Invalid token. Try logging out then in again.", false},
        {FailureKind::NotFound, "Not found. Has this been deleted?", false},
        {FailureKind::OAuth, "OAuth Exception. try reauthorising.", false},
        {FailureKind::ClientError, "something went wrong in the underlying medium.", true},
        {FailureKind::RequestFailed,
         "Something went wrong with the request. Are you actually, you know, connected to the internet?", false},
        {FailureKind::UnexpectedResponse,
         "I did not expect that response. Did you copy and paste everything correctly?", false},
        {FailureKind::ServerError, "Server error. Probably not my fault. I hope.", false},
        {FailureKind::TooLarge, "Something is too large!", false},
        {FailureKind::TooManyRequests, "There are too many things going on. Try again later.", false},
        {FailureKind::UriTooLong, "The URL is too long. Somehow.", true},
        {FailureKind::UnavailableForLegalReasons, "Unavailable for legal reasons.", false},
        {FailureKind::ApiError, "Unknown", true},
    };
    for (const auto& c : cases) {
        // Both lists are emptied for each row, since the checks below count exactly one box and at
        // most one report.
        boxes->clear();
        reports.clear();
        // No answer: the kind's text, the failure's message and one sentence.
        send_error2(std::make_exception_ptr(reddit::Failure(c.kind, 0, "", "what happened")), "It failed.");
        const auto box = only_box();
        // Status 0 and an empty reason leave out the "reason(status)" part. Forbidden, for
        // example, gives "It failed. Extra information: forbidden.(what happened)" followed by the
        // not-reportable sentence.
        const std::string expected = std::string("It failed. Extra information: ") + c.text + "(what happened)" +
                                     (c.reported ? kSentSentence : kNotReportableSentence);
        EXPECT_EQ(box.message, expected) << c.text;
        EXPECT_EQ(box.style, INFO_BOX);
        EXPECT_EQ(box.title, "Aw, Snap!");
        EXPECT_EQ(reports.size(), c.reported ? 1u : 0u) << c.text;
    }
}

// When the server did answer, its reason and status follow the kind's text, here " Not
// Found(404)", and the exception's own message "received 404 HTTP response" is not shown.
TEST_F(SendError2, NotFoundWithAnAnswerIsNotSent) {
    title_index = 10;
    send_error2(std::make_exception_ptr(reddit::NotFound(404, "Not Found", "received 404 HTTP response")),
                "I couldn't load that post.");
    const auto box = only_box();
    EXPECT_EQ(box.message, std::string("I couldn't load that post. Extra information: Not found. Has this been "
                                       "deleted? Not Found(404)") + kNotReportableSentence);
    EXPECT_EQ(box.title, "Someone tell the developer to put down his tea.");
    EXPECT_TRUE(reports.empty());
}

// Sends the same failure three times, with reports on, with reports off and with a reporter that
// throws. Only the closing sentence of the box may differ.
TEST_F(SendError2, ReportsOnOffAndFailingToSend) {
    const auto bad = std::make_exception_ptr(reddit::BadRequest(400, "Bad Request", "received 400 HTTP response"));
    send_error2(bad, "Could not vote.");
    // ASSERT, not EXPECT, because the next lines read reports[0].
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("BadRequest"), std::string::npos);
    EXPECT_NE(reports[0].find("Could not vote."), std::string::npos);
    EXPECT_EQ(only_box().message,
              std::string("Could not vote. Extra information: Bad request. Bad Request(400)") + kSentSentence);

    boxes->clear();
    g.log_ok = false;
    send_error2(bad, "Could not vote.");
    // Still 1: the count is left from the first call, so nothing was added while reports are off.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(only_box().message,
              std::string("Could not vote. Extra information: Bad request. Bad Request(400)") + kReportsOffSentence);

    boxes->clear();
    g.log_ok = true;
    // The reporter's exception must not leave send_error2; the user gets the send-failed sentence
    // in its place.
    reporter_fails = true;
    send_error2(bad, "Could not vote.");
    EXPECT_EQ(only_box().message, std::string("Could not vote. Extra information: Bad request. Bad Request(400)") +
                                      kSendFailedSentence);
}

TEST_F(SendError2, OwnFailuresAreUnknownWithTheirMessage) {
    title_index = 4;
    // Here the exception object itself is passed, not an exception_ptr; its what() text ends up in
    // the brackets after "Unknown".
    send_error2(std::runtime_error("index out of range"), "");
    const auto box = only_box();
    // An empty caller's sentence leaves the blank of " Extra information: ".
    EXPECT_EQ(box.message, std::string(" Extra information: Unknown(index out of range)") + kSentSentence);
    EXPECT_EQ(box.title, "Curses, foiled again!");
    // A failure without an answer carries its message.
    boxes->clear();
    send_error2(std::make_exception_ptr(reddit::RequestFailed(0, "", "Connection refused")), "No.");
    EXPECT_EQ(only_box().message,
              std::string("No. Extra information: Something went wrong with the request. Are you actually, you "
                          "know, connected to the internet?(Connection refused)") +
                  kNotReportableSentence);
    // Something that is not even an exception object.
    boxes->clear();
    // An int has no message, so the brackets are left out altogether, yet the failure is still
    // reported.
    send_error2(std::make_exception_ptr(42), "Odd.");
    EXPECT_EQ(only_box().message, std::string("Odd. Extra information: Unknown") + kSentSentence);
}

TEST_F(SendError2, SpokenWhenMspIsOn) {
    // Title and message are joined with ": " into a single spoken text, and no box may appear
    // beside it.
    g.msp = true;
    title_index = 1;
    send_error2(std::make_exception_ptr(reddit::Forbidden(403, "Forbidden", "x")), "Not allowed.");
    EXPECT_TRUE(boxes->boxes().empty());
    const auto said = speech->all();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, std::string("Oops!: Not allowed. Extra information: forbidden. Forbidden(403)") +
                                kNotReportableSentence);
    EXPECT_TRUE(said[0].interrupt);
}

TEST_F(SendError2, TitlesAreDrawnFromAllEleven) {
    install_random_index({});  // the real random source
    std::set<std::string> seen;
    const auto& titles = error_titles();
    // Stops as soon as each title has been seen. With an even draw, the chance that a given title
    // is missing after 400 tries is (10/11)^400, about 3 in 10^17, so a failure here points to the
    // index range and not to bad luck.
    for (int i = 0; i < 400 && seen.size() < titles.size(); ++i) {
        // only_box accepts exactly one box, so the one from the previous round has to go.
        boxes->clear();
        send_error2(std::make_exception_ptr(reddit::NotFound(404, "Not Found", "")), "x");
        seen.insert(only_box().title);
    }
    EXPECT_EQ(seen.size(), titles.size());
}

// Secrets are planted in the nested exception, the outer exception's reason and message, and the
// caller's sentence. Some are values the program holds (g.secret, g.refresh, remember_secret);
// others can be known only by the field they stand in, such as code= or password=.
TEST_F(SendError2, ReportsAndBoxesCarryNoSecrets) {
    g.secret = "client-secret-of-the-app-0123";
    const std::string refresh = "refresh-token-9876543210";
    // The refresh token is held as bytes, so the scrubber has to match it against text.
    g.refresh = std::vector<std::uint8_t>(refresh.begin(), refresh.end());
    remember_secret("access-token-abcdef");
    // One text mixes the forms a secret can take: a URL query, JSON with and without a blank after
    // the colon, form fields, a header and a quoted password.
    const std::string what =
        "POST https://oauth.example/api/v1/access_token?code=oauthcode42&state=5 failed; body "
        "{\"access_token\": \"access-token-abcdef\", \"refresh_token\":\"other-refresh\", \"scope\": \"*\"} "
        "grant_type=refresh_token&refresh_token=refresh-token-9876543210 "
        "client_secret=client-secret-of-the-app-0123 password=hunter2 Authorization: bearer zzz999yyy\n"
        "chat login with \"password\": \"letmein\"";
    // Nested so the secret sits in a deeper level of the chain too.
    std::exception_ptr e;
    // throw_with_nested needs an exception being handled, hence the inner try: the ClientError
    // then carries the runtime_error as its cause, which the report prints after "caused by: ".
    try {
        try {
            throw std::runtime_error(what);
        } catch (...) {
            std::throw_with_nested(reddit::ClientError(418, "teapot token=inner-secret-1", what));
        }
    } catch (...) {
        // Keeps the exception alive after the handler ends, together with its nested cause.
        e = std::current_exception();
    }
    send_error2(e, "Sign-in failed with code=pasted-code-77.");
    ASSERT_EQ(reports.size(), 1u);
    const std::string shown = only_box().message;
    // The report and the box are both searched for each secret, since either could leak one that
    // the other hides.
    for (const std::string& text : {reports[0], shown}) {
        for (const char* secret : {"client-secret-of-the-app-0123", "refresh-token-9876543210", "access-token-abcdef",
                                   "oauthcode42", "other-refresh", "hunter2", "zzz999yyy", "letmein",
                                   "inner-secret-1", "pasted-code-77"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
    }
    // What is not secret stays, so the report is still useful.
    EXPECT_NE(reports[0].find("ClientError"), std::string::npos);
    EXPECT_NE(reports[0].find("caused by: std::runtime_error"), std::string::npos);
    // state follows the removed code in the same query, so this shows that removal stops at the
    // "&".
    EXPECT_NE(reports[0].find("state=5"), std::string::npos);
    EXPECT_NE(reports[0].find("\"scope\": \"*\""), std::string::npos);
}

// Before the consent question was answered (adding an account, or an
// account whose first sign-in has not asked it yet) nothing leaves the
// program, even though g.log_ok starts true.
TEST_F(SendError2, NothingIsSentBeforeTheConsentQuestion) {
    // Only this flag differs from what SetUp left, so it alone must hold the report back. The user
    // is told the same as when reports are off.
    g.log_asked = false;
    g.log_ok = true;
    send_error2(std::make_exception_ptr(reddit::BadRequest(400, "Bad Request", "x")), "Could not add.");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(only_box().message,
              std::string("Could not add. Extra information: Bad request. Bad Request(400)") + kReportsOffSentence);
    // send_error takes a finished trace and shows no box; it must obey the same two flags.
    send_error("trace");
    EXPECT_TRUE(reports.empty());

    // Answered with Allow: the next failure is sent.
    g.log_asked = true;
    send_error("trace");
    EXPECT_EQ(reports.size(), 1u);
}

// A refusal's own explanation is what tells the user what went wrong: it is
// shown in brackets after the reason and status, and the report keeps it.
TEST_F(SendError2, TheAnswersExplanationIsShown) {
    // The fourth argument is the explanation. The third, the request line, stays out of the box
    // because there is an answer to show.
    send_error2(std::make_exception_ptr(reddit::BadRequest(400, "Bad Request", "POST /api/submit answered 400",
                                                           "SUBREDDIT_NOTALLOWED: you aren't allowed to post there")),
                "Could not post.");
    EXPECT_EQ(only_box().message, std::string("Could not post. Extra information: Bad request. Bad Request(400)"
                                              "(SUBREDDIT_NOTALLOWED: you aren't allowed to post there)") +
                                      kSentSentence);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("SUBREDDIT_NOTALLOWED"), std::string::npos);

    // Not reportable kinds show it too; a secret in it is still removed.
    boxes->clear();
    // Remembering the value lets it be found in a plain sentence, where no "=" or ":" marks it as
    // a field.
    remember_secret("access-token-abcdef");
    send_error2(std::make_exception_ptr(reddit::Forbidden(403, "Forbidden", "GET /x answered 403",
                                                          "token access-token-abcdef is not allowed here")),
                "No.");
    EXPECT_EQ(only_box().message,
              std::string("No. Extra information: forbidden. Forbidden(403)(token [removed] is not allowed here)") +
                  kNotReportableSentence);
}

// The scrubber removes secret values and keeps the sentence around them.
TEST(Scrub, RemovesValuesKeepsTheSentence) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Outputs are compared whole, so lost quotes or blanks fail as well. An unquoted value ends at
    // a blank, "&" or line end, while a quoted one runs to its closing quote: "hunter two" goes as
    // one value. The words Bearer and basic stay, and refresh_token is left alone where it is
    // itself the value of grant_type.
    const Case cases[] = {
        // A path that ends in a sensitive word is an address, not a field.
        {"POST /api/v1/access_token: Couldn't connect to server",
         "POST /api/v1/access_token: Couldn't connect to server"},
        {"(POST https://www.reddit.com/api/v1/access_token: Timeout was reached)",
         "(POST https://www.reddit.com/api/v1/access_token: Timeout was reached)"},
        {"POST /api/v1/access_token?code=abc123 refused", "POST /api/v1/access_token?code=[removed] refused"},
        // A field's value goes, what follows it stays.
        {"token: abc123 was refused by the server", "token: [removed] was refused by the server"},
        {"password: \"hunter two\" was wrong", "password: \"[removed]\" was wrong"},
        {"Authorization: Bearer zzz999yyy\nHost: x", "Authorization: Bearer [removed]\nHost: x"},
        {"Authorization: basic dXNlcjpwYXNz sent", "Authorization: basic [removed] sent"},
        {"refresh_token=r-123&grant_type=refresh_token", "refresh_token=[removed]&grant_type=refresh_token"},
        {"{\"access_token\": \"a-1\", \"scope\": \"*\"}", "{\"access_token\": \"[removed]\", \"scope\": \"*\"}"},
        {"Unknown(list index out of range) at decode step 3; score=5 title: \"Hello\"",
         "Unknown(list index out of range) at decode step 3; score=5 title: \"Hello\""},
    };
    for (const auto& c : cases) EXPECT_EQ(scrub_secrets(c.in), c.out) << c.in;
}

TEST(Scrub, KeepsOrdinaryText) {
    // "decode step" and "score=5" contain or resemble sensitive names but are none, so the text
    // must come back unchanged.
    const std::string plain = "Unknown(list index out of range) at decode step 3; score=5 title: \"Hello\"";
    EXPECT_EQ(scrub_secrets(plain), plain);
    EXPECT_EQ(scrub_secrets("x?code=abc&state=1"), "x?code=[removed]&state=1");
    // The value is not judged: even null is replaced, and no quotes are added around the marker.
    EXPECT_EQ(scrub_secrets("{\"refresh_token\": null}"), "{\"refresh_token\": [removed]}");
}

// Off means a silent return, on means the trace is passed to the reporter unchanged. Unlike
// send_error2, send_error lets a failure to send reach its caller.
TEST_F(SendError2, SendErrorHonoursConsent) {
    g.log_ok = false;
    EXPECT_NO_THROW(send_error("trace"));
    EXPECT_TRUE(reports.empty());
    g.log_ok = true;
    send_error("trace");
    EXPECT_EQ(reports, (std::vector<std::string>{"trace"}));
    reporter_fails = true;
    EXPECT_THROW(send_error("trace"), std::runtime_error);
    // An empty function takes the reporter away; with reports allowed, having none counts as a
    // failure to send.
    install_error_reporter({});
    EXPECT_THROW(send_error("trace"), std::runtime_error);
}

}  // namespace
