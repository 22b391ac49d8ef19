// The data folder and the marker file through which a second start of the
// program brings the first copy's window back.
//
// A second copy writes the empty file "quelmoforreddit.pid" in the data
// folder and ends. The first copy, once its window has been hidden, looks for
// the file every 500 ms; a file found is deleted and the window shown. The
// first hide deletes a stale marker written while the window was visible.
#pragma once

#include <functional>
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
// The same at start-up: when the data folder lies in the user's config
// folder and that is missing (a new account has no ~/.config yet), the config
// folder is made first, with its missing parents, each mode 0700. A
// portable folder is never given parents.
bool create_data_folder(const std::string& folder, const std::string& config_dir);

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

// ---- the single-instance guard at the end of the process
// The guard is a lock file that names this process. Whatever way the program
// ends, the guard goes first: a file left behind names a process id that a
// later process may take, and the next start would then believe another copy
// runs and end without a window.
// The window that holds the guard registers how to release it (empty: none).
void set_instance_release(std::function<void()> release);
// Releases the guard once; later calls do nothing until a new one registers.
void release_instance();
// Ends the process at once with `status`, after releasing the guard and
// flushing output. Threads still running (the scheduler, a request of a
// screen) end with the process instead of meeting program state that is
// being torn down.
[[noreturn]] void end_process_now(int status);

}  // namespace core
