// The data folder and the marker file through which a second start of the
// program brings the first copy's window back.
//
// A second copy writes the empty file "quelmoforreddit.pid" in the data
// folder and ends. The first copy, once its window has been hidden, looks for
// the file every 500 ms; a file found is deleted and the window shown. The
// first hide deletes a stale marker written while the window was visible.
#pragma once

#include <string>

namespace core {

inline constexpr const char* kMarkerName = "quelmoforreddit.pid";
inline constexpr const char* kPortableFolder = "accounts";
inline constexpr const char* kDataFolderName = "Quelmo for Reddit";

// "accounts" below working_dir when that entry exists (portable use), else
// config_dir + "/Quelmo for Reddit".
std::string choose_data_folder(const std::string& working_dir, const std::string& config_dir);
// The same with the current directory and platform::config_folder().
std::string choose_data_folder();
// Creates the data folder as one folder when missing (its parent must
// exist). True when it exists afterwards.
bool create_data_folder(const std::string& folder);

std::string marker_path(const std::string& folder);

// Second copy: creates the marker empty (an existing one is emptied).
bool write_marker(const std::string& folder);

enum class MarkerCheck {
    Absent,        // nothing to do
    Taken,         // the marker was there and is deleted: show the window
    DeleteFailed,  // the marker is there but could not be deleted: stop here
};
// First copy, each timer tick.
MarkerCheck take_marker(const std::string& folder);
// First copy, Ctrl+H: deletes a stale marker. False only when one exists and
// could not be deleted (the hide then stops at that step).
bool clear_stale_marker(const std::string& folder);

}  // namespace core
