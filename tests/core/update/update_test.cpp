// The update check and the installer download against a loopback stand-in
// for the maker's host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/updator.h"
#include "tests/core/update/maker_host.h"

namespace up = core::updator;
using updatetest::Installer;

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with the installer's
// bytes fails instead of throwing.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Records what the end of a download shows, starts and exits with.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made here because it needs the address of the host, which is a member and already
        // listening.
        home = std::make_unique<updatetest::TempHome>(host.base_url());
        // The three hooks record instead of acting, so no box blocks the test, the random bytes of
        // the installer are not run, and the test process survives the exit.
        up::set_message_box([this](const std::string& m, const std::string& t) { boxes.push_back({m, t}); });
        up::set_starter([this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return start_result;
        });
        up::set_exit([this](int status) { exits.push_back(status); });
    }
    void TearDown() override {
        // The hooks above hold a pointer to this fixture, so they are replaced before it goes
        // away.
        up::set_message_box({});
        up::set_starter({});
        up::set_exit({});
        home.reset();
    }

    // Downloads the 1.4.8 installer on this thread and finishes it as the poll would.
    std::shared_ptr<up::Download> download(Installer mode) {
        // Chosen before the download runs, since the host reads the mode when each request comes
        // in.
        host.set_installer(mode);
        auto d = up::Download::open(up::installer_url(up::kProductTitle, "1.4.8"),
                                    up::installer_path(up::kProductTitle, "1.4.8"));
        EXPECT_TRUE(d);
        // EXPECT_TRUE reports a null download but does not return, and ASSERT_TRUE cannot be used
        // in a function that returns a value.
        if (!d) return d;
        // Called directly rather than through start(), so the status is final when finish() turns
        // it into boxes, a start and an exit.
        d->run();
        up::finish(*d);
        return d;
    }
    // Spelled out instead of asking installer_path, so a change in the name or folder shows up as
    // a failure.
    std::filesystem::path installer_file() const { return home->downloads / "Quelmo For Reddit v1.4.8 setup.exe"; }

    updatetest::MakerHost host;
    std::unique_ptr<updatetest::TempHome> home;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::vector<std::string>> started;
    std::vector<int> exits;
    // What the recording starter answers; false plays an installer that will not start.
    bool start_result = true;
};

using Box = std::pair<std::string, std::string>;

}  // namespace

TEST(UpdateVersionFile, ParsingTable) {
    struct Case {
        int status;
        std::string body;
        std::optional<up::VersionFile> parsed;
    };
    // The text is cut at the first slash only, so "1.4.8/Fixed a/b links." keeps the second slash
    // in its notes. Notes may be empty, a version may not. The rows with 301, 404 and 500 have
    // well-formed bodies, so the status alone refuses them. The byte order mark is a literal of
    // its own because a hex escape would swallow the "1" after it. The bytes c0 ae would decode to
    // a full stop, which UTF-8 allows only as the single byte 2e.
    const std::vector<Case> cases = {
        {200, "1.4.8/Faster loading.", up::VersionFile{"1.4.8", "Faster loading."}},
        {200, "1.4.8/Fixed a/b links.", up::VersionFile{"1.4.8", "Fixed a/b links."}},
        {200, "1.4.9/", up::VersionFile{"1.4.9", ""}},
        {200, "1.5.0/Line one.\r\nLine two.\n", up::VersionFile{"1.5.0", "Line one.\r\nLine two.\n"}},
        {200, "\n1.4.8/x", up::VersionFile{"\n1.4.8", "x"}},                    // nothing is trimmed
        {200, "\xef\xbb\xbf" "1.4.8/x", up::VersionFile{"\xef\xbb\xbf" "1.4.8", "x"}},
        {204, "2.0/Caf\xc3\xa9.", up::VersionFile{"2.0", "Caf\xc3\xa9."}},
        {200, "/Notes only.", std::nullopt},      // no version
        {200, "1.4.8 without a slash", std::nullopt},
        {200, "", std::nullopt},
        {404, "1.4.8/Not found page", std::nullopt},
        {500, "1.4.8/Server error", std::nullopt},
        {301, "1.4.8/moved", std::nullopt},
        {200, "1.4.8/\xff\xfe", std::nullopt},    // not UTF-8
        {200, "1.4.\xc0\xae/x", std::nullopt},    // overlong form
    };
    for (const auto& c : cases) EXPECT_EQ(up::parse_version_answer(c.status, c.body), c.parsed) << c.body;

    // Versions are compared as text, with no idea of older or newer: 1.4.6 is offered to 1.4.7,
    // and so is "1.4.7 " for its trailing space. The notes play no part.
    EXPECT_FALSE(up::should_offer({"1.4.7", "anything"}, "1.4.7"));
    EXPECT_TRUE(up::should_offer({"1.4.8", ""}, "1.4.7"));
    EXPECT_TRUE(up::should_offer({"1.4.6", "Older build."}, "1.4.7"));  // any other text
    EXPECT_TRUE(up::should_offer({"1.4.7 ", ""}, "1.4.7"));
}

TEST(UpdateVersionFile, AddressesAndFileNames) {
    ::setenv("QUELMO_MAKER_HOST", "https://maker.example/", 1);
    // The host above ends in a slash, yet the address has just one there; spaces become %20.
    EXPECT_EQ(up::version_file_url("Quelmo For Reddit"),
              "https://maker.example/files/update%20files/Quelmo%20For%20Reddit%20Version.txt");
    EXPECT_EQ(up::installer_url("Quelmo For Reddit", "1.4.8"),
              "https://maker.example/download.php?file=Quelmo%20For%20Reddit%20v1.4.8%20setup.exe");
    EXPECT_EQ(up::signature_url(up::installer_url("Quelmo For Reddit", "1.4.8")),
              "https://maker.example/download.php?file=Quelmo%20For%20Reddit%20v1.4.8%20setup.exe.sig");
    EXPECT_EQ(up::newsletter_url(), "https://maker.example/subscribe.php");
    ::unsetenv("QUELMO_MAKER_HOST");

    for (const std::string ok : {"1.4.8", "2.0 beta", "1.4.8-rc1", "v.1"})
        EXPECT_TRUE(up::usable_in_file_name(ok)) << ok;
    // Covers path separators, wildcards, other characters that Windows file names forbid, a line
    // break, names made of dots alone and the empty name. The 65 digits are refused for their
    // length. The last entry gives its size so that the zero byte stays inside; without it the
    // string would be just "a".
    for (const std::string& bad : std::vector<std::string>{"", "..", ".", "1\\4", "1/4", "../../x", "a:b", "a*b", "a?b", "a|b", "a\"b",
                                  "a<b", "a>b", "1.4\n", std::string(65, '1'), std::string("a\0b", 3)})
        EXPECT_FALSE(up::usable_in_file_name(bad)) << bad;
}

TEST(UpdateCheck, CheckThreadPublishesTheAnswerOrNothing) {
    updatetest::MakerHost host;
    updatetest::TempHome home(host.base_url());
    up::CheckStatus status;
    EXPECT_EQ(status.state(), up::CheckStatus::State::Pending);

    host.set_version_file(200, "1.4.8/Faster loading.");
    // Called as a plain function on this thread, so the status is settled when it returns.
    up::check_thread(up::kProductTitle, status);
    ASSERT_EQ(status.state(), up::CheckStatus::State::Answer);
    EXPECT_EQ(status.answer(), (up::VersionFile{"1.4.8", "Faster loading."}));
    ASSERT_EQ(host.requests().size(), 1u);
    // The host logs decoded paths, hence spaces and not %20.
    EXPECT_EQ(host.requests()[0], "/files/update files/Quelmo For Reddit Version.txt");

    // The body would parse as version 1.4.8, so only the 404 can keep it from being published.
    host.set_version_file(404, "1.4.8/<html>not found</html>");
    // Back to the start, so the second check cannot pass on the first one's answer.
    status.reset();
    up::check_thread(up::kProductTitle, status);
    EXPECT_EQ(status.state(), up::CheckStatus::State::None);
    EXPECT_EQ(status.answer(), std::nullopt);
}

TEST(UpdateCheck, NoHostPublishesNothingUsable) {
    // A port that nobody listens on.
    std::string url;
    {
        // Its port was really in use and is closed at the end of the block, so connecting to it
        // afterwards is refused.
        updatetest::MakerHost gone;
        url = gone.base_url();
    }
    updatetest::TempHome home(url);
    up::CheckStatus status;
    up::check_thread(up::kProductTitle, status);
    EXPECT_EQ(status.state(), up::CheckStatus::State::None);
}

TEST(UpdateDownload, GaugePercent) {
    EXPECT_EQ(up::Download::percent(5242880, 10485760), 50);
    // 41.94 percent is cut to 41, not rounded up.
    EXPECT_EQ(up::Download::percent(4194304, 10000000), 41);
    EXPECT_EQ(up::Download::percent(0, 100), 0);
    EXPECT_EQ(up::Download::percent(200, 100), 100);  // never above 100
    EXPECT_EQ(up::Download::percent(5, 0), std::nullopt);  // no content-length: the gauge stays
}

TEST_F(DownloadTest, AVerifiedInstallerIsAnnouncedStartedAndTheProgramEnds) {
    // An older file lies in the way. The block below closes it at once, so its text is on disk
    // before the download begins.
    std::filesystem::path stale = installer_file();
    { std::ofstream(stale) << "an older file of the same name"; }
    auto d = download(Installer::Good);
    EXPECT_EQ(d->status(), up::kComplete);
    // The size comes from the content-length that the host announced.
    EXPECT_EQ(d->file_size(), host.installer_bytes().size());
    EXPECT_EQ(read_file(installer_file()), host.installer_bytes());  // replaced
    EXPECT_EQ(boxes, (std::vector<Box>{{up::kMsgComplete, "Success!"}}));
    // The command is the installer's path alone, with no arguments.
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{installer_file().string()}}));
    EXPECT_EQ(exits, std::vector<int>{15});
    auto perms = std::filesystem::status(installer_file()).permissions();
    // A newly written file is not executable by default, so the download must have set this for
    // the installer to start.
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    auto reqs = host.requests();
    // One request each, the installer first and then its signature.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0], "/download.php?Quelmo For Reddit v1.4.8 setup.exe");
    EXPECT_EQ(reqs[1], "/download.php?Quelmo For Reddit v1.4.8 setup.exe.sig");
}

TEST_F(DownloadTest, WithoutContentLengthTheInstallerIsStillVerifiedAndStarted) {
    auto d = download(Installer::Chunked);
    EXPECT_EQ(d->status(), up::kComplete);
    // Zero stands for an unknown size. The file comparison below shows that all the bytes arrived
    // all the same.
    EXPECT_EQ(d->file_size(), 0u);
    EXPECT_EQ(read_file(installer_file()), host.installer_bytes());
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(exits, std::vector<int>{15});
}

TEST_F(DownloadTest, UnverifiedOrIncompleteDownloadsAreNeverStarted) {
    struct Case {
        Installer mode;
        std::int64_t status;
        Box box;
    };
    const std::vector<Case> cases = {
        {Installer::BadSignature, up::kNotVerified, {up::kMsgNotVerified, "Error!"}},
        {Installer::NoSignature, up::kNotVerified, {up::kMsgNotVerified, "Error!"}},
        {Installer::Truncated, up::kBrokenOff, {up::kMsgBrokeOff, "Error!"}},
        {Installer::NotFound, up::kCannotBegin, {"Unable to download update.", "Warning."}},
    };
    for (const auto& c : cases) {
        // Only the boxes are emptied for each case; started and exits keep adding up, so the two
        // checks after the loop speak for all four cases.
        boxes.clear();
        auto d = download(c.mode);
        EXPECT_EQ(d->status(), c.status) << static_cast<int>(c.mode);
        EXPECT_EQ(boxes, std::vector<Box>{c.box}) << static_cast<int>(c.mode);
        EXPECT_FALSE(std::filesystem::exists(installer_file())) << "an unverified file is removed";
    }
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(exits.empty());
}

TEST_F(DownloadTest, WithoutAPublisherKeyNothingIsTrusted) {
    ::unsetenv("QUELMO_PUBLISHER_KEY");  // the build setting is empty in tests
    // The host sends a good signature here, so the missing key is the only reason for refusal.
    auto d = download(Installer::Good);
    EXPECT_EQ(d->status(), up::kNotVerified);
    EXPECT_TRUE(started.empty());
}

TEST_F(DownloadTest, NoHostMeansTheDownloadCannotBegin) {
    std::string url;
    {
        updatetest::MakerHost gone;
        url = gone.base_url();
    }
    // The address is built by hand, since QUELMO_MAKER_HOST still names the fixture's live host.
    // Opening succeeds although nobody listens; the failure comes when the download runs.
    auto d = up::Download::open(url + "/download.php?file=x", (home->downloads / "x").string());
    ASSERT_TRUE(d);
    d->run();
    up::finish(*d);
    EXPECT_EQ(d->status(), up::kCannotBegin);
    EXPECT_EQ(boxes, (std::vector<Box>{{"Unable to download update.", "Warning."}}));
    EXPECT_TRUE(started.empty());
}

TEST_F(DownloadTest, AMissingDownloadsFolderOrAFullDiskIsReported) {
    std::filesystem::remove_all(home->downloads);
    // With the folder gone the target file cannot be created, so there is no download object to
    // run.
    EXPECT_EQ(up::Download::open(up::installer_url(up::kProductTitle, "1.4.8"),
                                 up::installer_path(up::kProductTitle, "1.4.8")),
              nullptr);

    // /dev/full can be opened, but each write to it fails for lack of space, so the error appears
    // in run() and not in open(). On a system without it, the folder check above has still been
    // made.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    host.set_installer(Installer::Good);
    auto d = up::Download::open(up::installer_url(up::kProductTitle, "1.4.8"), "/dev/full");
    ASSERT_TRUE(d);
    d->run();
    up::finish(*d);
    EXPECT_EQ(d->status(), up::kWriteFailed);
    EXPECT_EQ(boxes, (std::vector<Box>{{"Unable to write to file.", "Error!"}}));
    EXPECT_TRUE(started.empty());
}

TEST_F(DownloadTest, AnInstallerThatWillNotStartIsReportedAndTheProgramGoesOn) {
    // Set before the download, because the starter is called while it is being finished.
    start_result = false;
    auto d = download(Installer::Good);
    ASSERT_EQ(d->status(), up::kComplete);
    // The success box comes first, since the file did arrive and verify; the second box names the
    // file that did not start. The status stays kComplete and no exit follows.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], (Box{up::kMsgCannotStart + installer_file().string(), "Error!"}));
    EXPECT_TRUE(exits.empty());
}

TEST_F(DownloadTest, ACancelledDownloadEndsQuietly) {
    host.set_installer(Installer::Good);
    auto d = up::Download::open(up::installer_url(up::kProductTitle, "1.4.8"),
                                up::installer_path(up::kProductTitle, "1.4.8"));
    ASSERT_TRUE(d);
    // Cancelled before it runs, so run() has to notice a request made earlier. No box appears, and
    // no file is left behind.
    d->cancel();
    d->run();
    up::finish(*d);
    EXPECT_EQ(d->status(), up::kCancelled);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(std::filesystem::exists(installer_file()));
}

TEST_F(DownloadTest, ClosingTheWindowStopsADownloadThatTrickles) {
    // A byte every 100 ms: no chunk of the installer is ever full, so only
    // the transfer's own question about cancelling can stop it.
    host.set_installer(Installer::Trickle);
    auto d = up::Download::open(up::installer_url(up::kProductTitle, "1.4.8"),
                                up::installer_path(up::kProductTitle, "1.4.8"));
    ASSERT_TRUE(d);
    // Runs in the background, unlike run() in the other tests, so that this thread can cancel in
    // the middle of the transfer.
    d->start();
    // The host logs a request before it answers, so a logged request means that the transfer is
    // under way and cancel() does not merely come before it.
    auto asked = [&] { return !host.requests().empty(); };
    // At most 500 waits of 10 ms, about five seconds, so a download that never asks fails the test
    // instead of hanging it.
    for (int i = 0; i < 500 && !asked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(asked());
    d->cancel();
    // Cancelling takes effect within about a second; the trickle alone would
    // last for days.
    for (int i = 0; i < 500 && !d->finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The status is read and finish() called only once the background work has ended.
    ASSERT_TRUE(d->finished());
    EXPECT_EQ(d->status(), up::kCancelled);
    up::finish(*d);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(std::filesystem::exists(installer_file()));
}
