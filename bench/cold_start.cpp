// Cold start: the time from exec to the first map of a top-level window, and
// the peak resident memory, of the program and of a bare wxWidgets program
// (bare_wx), measured the same way, round by round in turn. Run it on an X
// server with no window manager (xvfb-run) inside a session bus, as `make
// bench` does, so both sides meet the accessibility bus alike.
//
// usage: cold_start --program PATH --bare PATH [--rounds N] [--workdir DIR]
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Trial {
    double map_ms = -1;  // -1: no window came
    double rss_mib = 0;
};

// Starts `program` with an empty HOME of its own and waits for its first
// top-level window to be mapped; then ends it and reads its peak memory.
Trial run_once(Display* dpy, const std::string& program, const std::string& workdir) {
    const fs::path home = fs::temp_directory_path() / ("quelmo-cold-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    XSync(dpy, True);  // forget earlier events

    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(127);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Trial t;
    const auto deadline = t0 + std::chrono::seconds(20);
    while (Clock::now() < deadline && t.map_ms < 0) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect) {
                t.map_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                break;
            }
        }
        if (t.map_ms < 0) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended without a window
            usleep(200);
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    struct rusage ru {};
    for (int i = 0; i < 500; ++i) {
        if (wait4(pid, &status, WNOHANG, &ru) == pid) break;
        if (i == 499) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &ru);
        }
        usleep(10000);
    }
    t.rss_mib = static_cast<double>(ru.ru_maxrss) / 1024.0;
    fs::remove_all(home);
    return t;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program, bare, workdir;
    int rounds = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--program") program = argv[i + 1];
        else if (a == "--bare") bare = argv[i + 1];
        else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--workdir") workdir = argv[i + 1];
    }
    if (program.empty() || bare.empty()) {
        std::fprintf(stderr, "usage: cold_start --program PATH --bare PATH [--rounds N] [--workdir DIR]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "cold_start needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

    std::vector<double> ours_ms, ours_mib, bare_ms, bare_mib;
    int missing = 0;
    run_once(dpy, bare, workdir);  // warm the file cache for both
    run_once(dpy, program, workdir);
    for (int r = 0; r < rounds; ++r) {
        for (int side = 0; side < 2; ++side) {
            const Trial t = run_once(dpy, side ? program : bare, workdir);
            if (t.map_ms < 0) {
                ++missing;
                continue;
            }
            (side ? ours_ms : bare_ms).push_back(t.map_ms);
            (side ? ours_mib : bare_mib).push_back(t.rss_mib);
        }
    }
    XCloseDisplay(dpy);
    if (ours_ms.empty() || bare_ms.empty()) {
        std::fprintf(stderr, "cold_start: no window was mapped (%d trials without one)\n", missing);
        return 1;
    }
    const double om = median(ours_ms), bm = median(bare_ms), orss = median(ours_mib), brss = median(bare_mib);
    std::printf("Cold start, exec to the first mapped window, median of %d interleaved rounds:\n", rounds);
    std::printf("  bare wx program   %7.1f ms   peak RSS %6.1f MiB\n", bm, brss);
    std::printf("  the program       %7.1f ms   peak RSS %6.1f MiB\n", om, orss);
    std::printf("  ratio %.2fx (goal <= 1.2x: %s), memory %+.1f MiB (goal <= +10 MiB: %s)\n", om / bm,
                om / bm <= 1.2 ? "met" : "NOT met", orss - brss, orss - brss <= 10 ? "met" : "NOT met");
    if (missing) std::printf("  (%d trials mapped no window and were left out)\n", missing);
    return 0;
}
