#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/marker.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace core;

namespace {

class Marker : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test_support::make_temp_dir("quelmo-marker-");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(Marker, SecondCopyWritesFirstCopyTakesIt) {
    const std::string folder = dir.string();
    EXPECT_EQ(take_marker(folder), MarkerCheck::Absent);
    // An existing marker with content is emptied.
    std::ofstream(marker_path(folder)) << "old";
    ASSERT_TRUE(write_marker(folder));
    EXPECT_EQ(fs::file_size(marker_path(folder)), 0u);
    EXPECT_EQ(fs::path(marker_path(folder)).filename(), "quelmoforreddit.pid");
    EXPECT_EQ(take_marker(folder), MarkerCheck::Taken);
    EXPECT_FALSE(fs::exists(marker_path(folder)));
    EXPECT_EQ(take_marker(folder), MarkerCheck::Absent);
}

TEST_F(Marker, FirstHideDeletesAStaleMarker) {
    const std::string folder = dir.string();
    ASSERT_TRUE(write_marker(folder));
    EXPECT_TRUE(clear_stale_marker(folder));
    EXPECT_FALSE(fs::exists(marker_path(folder)));
    EXPECT_TRUE(clear_stale_marker(folder));  // nothing to delete is fine
}

TEST_F(Marker, FailuresAreReported) {
    EXPECT_FALSE(write_marker((dir / "no-such-folder").string()));
    // Something that cannot be deleted stands where the marker goes.
    fs::create_directories(fs::path(marker_path(dir.string())) / "inside");
    EXPECT_FALSE(write_marker(dir.string()));
    EXPECT_EQ(take_marker(dir.string()), MarkerCheck::DeleteFailed);
    EXPECT_FALSE(clear_stale_marker(dir.string()));
}

TEST_F(Marker, DataFolderChoiceAndCreation) {
    const fs::path work = dir / "work";
    const fs::path config = dir / "config";
    fs::create_directories(work);
    fs::create_directories(config);
    EXPECT_EQ(choose_data_folder(work.string(), config.string()), (config / "Quelmo for Reddit").string());
    fs::create_directories(work / "accounts");
    EXPECT_EQ(choose_data_folder(work.string(), config.string()), (work / "accounts").string());

    const fs::path data = config / "Quelmo for Reddit";
    EXPECT_TRUE(create_data_folder(data.string()));
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(create_data_folder(data.string()));  // an existing one is used
    // One folder only: a missing parent is not made.
    EXPECT_FALSE(create_data_folder((dir / "missing" / "Quelmo for Reddit").string()));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// At start-up a missing config folder (a new account has no ~/.config) is
// made for the user alone; the data folder goes in it. Nothing else gets
// parents, and a path that cannot be made is a failure.
TEST_F(Marker, StartUpMakesAMissingConfigFolderPrivately) {
    std::ofstream(dir / "a file").close();
    struct Case {
        const char* what;
        fs::path config, folder;
        bool made;
        fs::path first_new;  // the highest folder that must be new and 0700
    };
    const std::vector<Case> cases = {
        {"new account", dir / "home" / ".config", dir / "home" / ".config" / "Quelmo for Reddit", true,
         dir / "home"},
        {"config exists", dir, dir / "Quelmo for Reddit", true, {}},
        {"portable folder never gets parents", dir / "cfg", dir / "gone" / "accounts", false, {}},
        {"a file in the way", dir / "a file" / "config", dir / "a file" / "config" / "Quelmo for Reddit", false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(create_data_folder(c.folder.string(), c.config.string()), c.made);
        EXPECT_EQ(fs::is_directory(c.folder), c.made);
        if (!c.first_new.empty()) {
            for (fs::path p = c.config; p != c.first_new.parent_path(); p = p.parent_path()) {
                EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_FALSE(fs::exists(dir / "cfg"));
}

TEST(InstanceRelease, RunsOnceAndOnlyWhenRegistered) {
    int released = 0;
    release_instance();  // nothing registered: nothing happens
    set_instance_release([&] { ++released; });
    release_instance();
    release_instance();
    EXPECT_EQ(released, 1);
    set_instance_release([&] { ++released; });
    set_instance_release({});  // the window went first
    release_instance();
    EXPECT_EQ(released, 1);
}

}  // namespace
