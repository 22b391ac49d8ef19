/*
 * Checks the parts of the platform services that need no display: which links may be opened, where
 * the user's folders are, and how programs are started. The folder tests work by changing
 * environment variables, which belong to the whole process, so each one sets the variables it
 * depends on and points them into its own temporary folder. The functions must look at the
 * environment and at user-dirs.dirs on every call, because the tests change both between calls.
 * The spawn test judges by the files that appear in its folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/services.h"
#include "temp_dir.h"

TEST(Links, OnlyWebAndMailLinksOpen) {
    struct Case {
        const char* url;
        bool open;
    };
    const Case cases[] = {
        {"https://www.reddit.com/r/quelmo4reddit/", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/Path", true},
        {"Http://example.org", true},
        {"mailto:someone@example.org", true},
        {"MAILTO:someone@example.org?subject=Hi there", true},
        {"https://example.org/a b", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"ftp://example.org/", false},
        {"/r/quelmo4reddit", false},
        {"r/quelmo4reddit", false},
        {"//evil.example/x", false},
        {"", false},
        {" https://example.org", false},
        {"\thttps://example.org", false},
        {"https://example.org/\nx", false},
        {"java\nscript:alert(1)", false},
        {"https:", false},
        {"https:example.org", false},
        {"https:///etc/passwd", false},
        {"http//example.org", false},
        {"mailto:", false},
        {"https-x://example.org", false},
        {"xhttps://example.org", false},
        {"-https://example.org", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::is_openable_link(c.url), c.open) << '"' << c.url << '"';
}

TEST(Folders, FollowTheXdgVariables) {
    TempDir dir;
    // HOME gets a trailing slash on purpose: the results below must not contain it, nor a double
    // slash where a subfolder is appended.
    setenv("HOME", (dir.path() + "/").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::home_folder(), dir.path());
    EXPECT_EQ(platform::config_folder(), dir.path() + "/.config");
    EXPECT_EQ(platform::data_folder(), dir.path() + "/.local/share");
    EXPECT_EQ(platform::downloads_folder(), dir.path() + "/Downloads");

    setenv("XDG_CONFIG_HOME", (dir.path() + "/conf").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() + "/data/").c_str(), 1);
    EXPECT_EQ(platform::config_folder(), dir.path() + "/conf");
    EXPECT_EQ(platform::data_folder(), dir.path() + "/data");

    // Empty or relative values do not count.
    setenv("XDG_CONFIG_HOME", "", 1);
    // A relative path is ignored like an empty one, so both folders fall back to their places
    // under HOME.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(platform::config_folder(), dir.path() + "/.config");
    EXPECT_EQ(platform::data_folder(), dir.path() + "/.local/share");

    // getenv_value keeps "set but empty" apart from "not set". The folder functions treat the two
    // alike.
    EXPECT_EQ(platform::getenv_value("XDG_CONFIG_HOME"), std::optional<std::string>(""));
    unsetenv("QUELMO_SURELY_UNSET");
    EXPECT_EQ(platform::getenv_value("QUELMO_SURELY_UNSET"), std::nullopt);
}

TEST(Folders, DownloadsComeFromUserDirs) {
    TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() + "/cfg").c_str(), 1);
    std::filesystem::create_directories(dir.path() + "/cfg");
    // The stream is a temporary, so the file is closed and fully written when the statement ends.
    // Each call replaces the previous content.
    auto write = [&](const std::string& text) { std::ofstream(dir.path() + "/cfg/user-dirs.dirs") << text; };

    struct Case {
        std::string file;
        std::string expected;
    };
    // $HOME is expanded, escaped quotes are unescaped, and a final slash is dropped. A relative
    // path, a missing closing quote or a longer variable name makes the line count for nothing,
    // which leaves HOME's Downloads folder.
    const std::vector<Case> cases = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
         dir.path() + "/Téléchargements"},
        {"# a comment\n  XDG_DOWNLOAD_DIR=\"/srv/downloads/\"\n", "/srv/downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"\n", dir.path() + "/My \"Files\""},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", dir.path()},
        {"XDG_DOWNLOAD_DIR=\"relative/path\"\n", dir.path() + "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/unterminated\n", dir.path() + "/Downloads"},
        {"XDG_DOWNLOAD_DIRX=\"/elsewhere\"\n", dir.path() + "/Downloads"},
        {"", dir.path() + "/Downloads"},
    };
    for (const auto& c : cases) {
        write(c.file);
        EXPECT_EQ(platform::downloads_folder(), c.expected) << c.file;
    }
}

TEST(Spawn, StartsWithAnArgumentVectorAndNoShell) {
    TempDir dir;
    // Characters a shell would act on reach the program as plain text.
    const std::string name = dir / "made by; touch $(echo x) `id` & it.txt";
    // Success means that the program was started, not that it has finished, so the file has to be
    // waited for.
    ASSERT_TRUE(platform::spawn_program({"touch", name}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(name) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(name));
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Exactly one entry: a shell would have split the name at the spaces and the semicolon and
    // made several files.
    EXPECT_EQ(entries, 1);

    EXPECT_TRUE(platform::spawn_program({"/bin/true"}));
    EXPECT_FALSE(platform::spawn_program({}));
    EXPECT_FALSE(platform::spawn_program({""}));
    // A program that cannot be found must be reported by the return value, whether it is looked up
    // by name or, as below, given by path.
    EXPECT_FALSE(platform::spawn_program({"quelmo-no-such-program-anywhere"}));
    EXPECT_FALSE(platform::spawn_program({dir / "missing"}));
}
