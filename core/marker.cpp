/*
 * Picks and creates the data folder, and uses an empty file in it as a signal between two copies
 * of the program: one writes it, the other polls for it and deletes it. The rest keeps one release
 * callback for the single-instance guard in a slot behind a mutex, and end_process_now runs that
 * callback before the process goes. The file functions report failure by their return values.
 */
#include "core/marker.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/services.h"

namespace fs = std::filesystem;

namespace core {

std::string choose_data_folder(const std::string& working_dir, const std::string& config_dir) {
    std::error_code ec;
    // symlink_status looks at the entry itself, so even a link that leads nowhere selects the
    // portable folder.
    const fs::path portable = fs::path(working_dir) / kPortableFolder;
    // Any entry of that name counts, as for a folder beside the program.
    if (fs::exists(fs::symlink_status(portable, ec))) return portable.string();
    return (fs::path(config_dir) / kDataFolderName).string();
}

std::string choose_data_folder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // Without a readable current directory the portable folder is looked for as "./accounts".
    return choose_data_folder(ec ? std::string(".") : cwd.string(), platform::config_folder());
}

bool create_data_folder(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // One folder only: its parent must already exist.
    fs::create_directory(folder, ec);
    // create_directory gives no error when another process has just made the folder, so the last
    // test decides.
    return !ec && fs::is_directory(folder, ec);
}

namespace {

// mkdir -p with mode 0700 for each folder made: the config folder holds the
// user's settings and is the user's alone.
bool make_private_folders(const fs::path& dir) {
    std::error_code ec;
    if (dir.empty()) return false;
    if (fs::is_directory(dir, ec)) return true;
    fs::path sofar;
    for (const fs::path& part : dir) {
        sofar /= part;
        if (fs::is_directory(sofar, ec)) continue;
        // EEXIST covers a folder made by another process since the test above; a plain file of
        // that name fails at a later part or at the last check.
        if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return fs::is_directory(dir, ec);
}

}  // namespace

bool create_data_folder(const std::string& folder, const std::string& config_dir) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    const fs::path parent = fs::path(folder).parent_path();
    if (!config_dir.empty() && parent.lexically_normal() == fs::path(config_dir).lexically_normal()) {
        if (!make_private_folders(parent)) return false;
    }
    return create_data_folder(folder);
}

std::string marker_path(const std::string& folder) { return (fs::path(folder) / kMarkerName).string(); }

bool write_marker(const std::string& folder) {
    std::ofstream f(marker_path(folder), std::ios::binary | std::ios::trunc);
    if (!f) return false;
    // Closed by hand so that a failure on closing still reaches the return value.
    f.close();
    return !f.fail();
}

MarkerCheck take_marker(const std::string& folder) {
    std::error_code ec;
    const fs::path p = marker_path(folder);
    if (!fs::exists(fs::symlink_status(p, ec))) return MarkerCheck::Absent;
    if (!fs::remove(p, ec) || ec) return MarkerCheck::DeleteFailed;
    return MarkerCheck::Taken;
}

bool clear_stale_marker(const std::string& folder) {
    return take_marker(folder) != MarkerCheck::DeleteFailed;
}

namespace {

std::mutex& release_lock() {
    static std::mutex m;
    return m;
}

std::function<void()>& release_slot() {
    static std::function<void()> f;
    return f;
}

}  // namespace

void set_instance_release(std::function<void()> release) {
    std::lock_guard<std::mutex> lock(release_lock());
    release_slot() = std::move(release);
}

void release_instance() {
    // The callback is taken out under the lock and run after it, so it may register a new one
    // without deadlock, and of two threads ending at once one gets it.
    std::function<void()> release;
    {
        std::lock_guard<std::mutex> lock(release_lock());
        release.swap(release_slot());
    }
    if (release) release();
}

void end_process_now(int status) {
    release_instance();
    // _Exit skips destructors and atexit handlers and need not flush C streams, so that is done
    // first.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace core
