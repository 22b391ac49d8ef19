// The fake chat service as a program of its own, to try the chat without
// network: fake-chat [name:password ...] serves those users (alice:alice
// and bob:bob when none are given) on 127.0.0.1 until it is interrupted.
#include "tools/fake-chat/server.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before the server's thread starts, so only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    fakechat::Server server;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto colon = arg.find(':');
        if (colon == std::string::npos || colon == 0) {
            std::fprintf(stderr, "usage: fake-chat [name:password ...]\n");
            return 2;
        }
        server.add_user(arg.substr(0, colon), arg.substr(colon + 1));
        names.push_back(arg.substr(0, colon));
    }
    if (names.empty()) {
        server.add_user("alice", "alice");
        server.add_user("bob", "bob");
        names = {"alice", "bob"};
    }
    std::string lobby = server.add_group("Lobby", names);
    server.add_message(lobby, "", "Welcome to the lobby.");
    std::printf("fake chat service at %s (QUELMO_CHAT_BASE)\n", server.base_url().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}
