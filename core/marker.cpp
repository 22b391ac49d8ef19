#include "core/marker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/services.h"

namespace fs = std::filesystem;

namespace core {

std::string choose_data_folder(const std::string& working_dir, const std::string& config_dir) {
    std::error_code ec;
    const fs::path portable = fs::path(working_dir) / kPortableFolder;
    // Any entry of that name counts, as for a folder beside the program.
    if (fs::exists(fs::symlink_status(portable, ec))) return portable.string();
    return (fs::path(config_dir) / kDataFolderName).string();
}

std::string choose_data_folder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return choose_data_folder(ec ? std::string(".") : cwd.string(), platform::config_folder());
}

bool create_data_folder(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // One folder only: its parent must already exist.
    fs::create_directory(folder, ec);
    return !ec && fs::is_directory(folder, ec);
}

std::string marker_path(const std::string& folder) { return (fs::path(folder) / kMarkerName).string(); }

bool write_marker(const std::string& folder) {
    std::ofstream f(marker_path(folder), std::ios::binary | std::ios::trunc);
    if (!f) return false;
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

}  // namespace core
