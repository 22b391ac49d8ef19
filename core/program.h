// The program's start-up: everything between the start of the process and
// the GUI event loop.
#pragma once

#include <functional>
#include <string>

namespace core {

extern const char* const kNoDataFolderMessage;  // "I couldn't create the directory ..."
extern const char* const kNoDataFolderTitle;    // "Uh oh!"

// The window title: "Quelmo For Reddit Version " + version + ". By Brennor Tech.".
std::string window_title(const std::string& version);

// The update check starts here; it is called once at start-up with the
// product title and the running version and must return at once (the check
// runs on a thread of its own). Unset until the update check is built.
extern std::function<void(const std::string& title, const std::string& version)> start_update_check;

// Runs the program and returns the process's exit status: 1 when a failure
// escapes start-up or another copy is running, otherwise the status the
// closing of the main window chose.
int program_main(int argc, char** argv);

}  // namespace core
