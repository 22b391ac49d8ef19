// Environment variables and the user's folders, after the XDG rules.
#include "platform/services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> xdg_path(const char* name) {
    auto v = getenv_value(name);
    if (v && !v->empty() && (*v)[0] == '/') return v;
    return std::nullopt;
}

std::string strip_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Reads one XDG_<NAME>_DIR entry of user-dirs.dirs: a line of the form
//   XDG_DOWNLOAD_DIR="$HOME/Downloads"
// where the value is either "$HOME/..." or an absolute path.
std::optional<std::string> user_dir(const std::string& key) {
    std::ifstream in(config_folder() + "/user-dirs.dirs");
    if (!in) return std::nullopt;
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        if (line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        if (i >= line.size() || line[i] != '"') continue;
        ++i;
        std::string value;
        bool closed = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed) continue;
        std::string path;
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
            path = home_folder() + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            path = value;
        else
            continue;
        found = strip_trailing_slashes(path);  // the last entry wins, as in a shell
    }
    return found;
}

}  // namespace

std::optional<std::string> getenv_value(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string home_folder() {
    if (auto h = getenv_value("HOME"); h && !h->empty()) return strip_trailing_slashes(*h);
    // No HOME: ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return strip_trailing_slashes(result->pw_dir);
    return "/";
}

std::string config_folder() {
    if (auto v = xdg_path("XDG_CONFIG_HOME")) return strip_trailing_slashes(*v);
    return home_folder() + "/.config";
}

std::string data_folder() {
    if (auto v = xdg_path("XDG_DATA_HOME")) return strip_trailing_slashes(*v);
    return home_folder() + "/.local/share";
}

std::string downloads_folder() {
    if (auto d = user_dir("XDG_DOWNLOAD_DIR")) return *d;
    return home_folder() + "/Downloads";
}

}  // namespace platform
