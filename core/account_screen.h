// The account screen's parts that need no window: which entries of the data
// folder are accounts, and the screen's texts.
#pragma once

#include <string>
#include <vector>

namespace core {

extern const char* const kAccountScreenHelp;
extern const char* const kAddAccountNotYet;
extern const char* const kSignInNotYet;

// The account names of the data folder: each regular file ending in ".dat",
// without that ending, by name (letter case aside). Empty when the folder
// cannot be listed.
std::vector<std::string> account_names(const std::string& folder);

}  // namespace core
