// fake-reddit: a made-up Reddit on 127.0.0.1 for trying the program without
// a network. It serves the OAuth pages, the token endpoint and the API on one
// port; point the program's www and oauth base addresses (and the maker's
// host, for the redirect page that shows the code) at the printed address.
//
//   fake-reddit [--port N] [--interval SECONDS] [--user NAME] [--client-id ID]
//               [--token-lifetime SECONDS] [--seed N] [--no-feed] [--cassette FILE]
//
// --no-feed starts the user without the program's feed multireddit, as a
// new account is, so that signing in must create it.
// --cassette (repeatable) serves recorded cassettes instead (each recorded
// answer for its recorded request), with a token endpoint that always answers.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/fake-reddit/data.h"
#include "tools/fake-reddit/fixture.h"
#include "tools/fake-reddit/server.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: fake-reddit [--port N] [--interval SECONDS] [--user NAME] [--client-id ID]\n"
                 "                   [--token-lifetime SECONDS] [--seed N] [--no-feed] [--cassette FILE]\n");
}

bool number(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fake_reddit::ServerOptions options;
    options.port = 8080;
    std::vector<std::string> cassettes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        }
        if (a == "--no-feed") {
            options.feed_multi = false;
            continue;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const char* v = argv[++i];
        long n = 0;
        if (a == "--port" && number(v, 0, 65535, n)) options.port = static_cast<int>(n);
        else if (a == "--interval" && number(v, 1, 86400, n)) options.interval_seconds = static_cast<int>(n);
        else if (a == "--token-lifetime" && number(v, 1, 86400 * 365, n)) options.token_lifetime_seconds = static_cast<int>(n);
        else if (a == "--seed" && number(v, 0, 0x7fffffff, n)) options.seed = static_cast<unsigned>(n);
        else if (a == "--user" && v[0]) options.username = v;
        else if (a == "--client-id") options.client_id = v;
        else if (a == "--cassette") cassettes.push_back(v);
        else {
            std::fprintf(stderr, "fake-reddit: bad option %s %s\n", a.c_str(), v);
            usage();
            return 2;
        }
    }

    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::unique_ptr<fake_reddit::Server> server;
    std::unique_ptr<fake_reddit::Fixture> fixture;
    try {
        if (!cassettes.empty()) {
            fixture = std::make_unique<fake_reddit::Fixture>(options.port);
            fake_reddit::Cassette all;
            for (const std::string& c : cassettes) all.add(fake_reddit::Cassette::load(c));
            all.serve(*fixture);
            fixture->route("POST", "/api/v1/access_token",
                           fake_reddit::json(R"({"access_token": "cassette-token", "token_type": "bearer", )"
                                             R"("expires_in": 3600, "refresh_token": "cassette-refresh", "scope": "*"})"));
            std::printf("fake-reddit serving %zu recorded answers on %s\n", all.interactions().size(),
                        fixture->base_url().c_str());
        } else {
            server = std::make_unique<fake_reddit::Server>(options);
            fake_reddit::World& w = server->world();
            std::printf("fake-reddit serving on %s\n", server->base_url().c_str());
            std::printf("  point the program at it: QUELMO_WWW_BASE=%s QUELMO_OAUTH_BASE=%s QUELMO_MAKER_HOST=%s\n",
                        server->base_url().c_str(), server->base_url().c_str(), server->base_url().c_str());
            std::printf("  signed-in user:   u/%s (refresh token %s)\n", options.username.c_str(),
                        server->refresh_token().c_str());
            std::printf("  authorize page:   %s/api/v1/authorize?client_id=ID&response_type=code&state=1"
                        "&redirect_uri=%s%s&duration=permanent&scope=*\n",
                        server->base_url().c_str(), server->base_url().c_str(), options.redirect_path.c_str());
            std::printf("  subreddits:      ");
            for (const std::string& s : w.subreddit_names()) std::printf(" r/%s", s.c_str());
            std::printf("\n  big thread:       %s/comments/%s (10,000 comments)\n", server->base_url().c_str(),
                        w.big_post_id().c_str());
            std::printf("  feed multireddit: %s; live threads:", w.feed_multi_name().c_str());
            for (const std::string& id : w.live_thread_ids()) std::printf(" %s", id.c_str());
            std::printf("\n  new feed posts, friends' posts, inbox items and live updates every %d s\n",
                        options.interval_seconds);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake-reddit: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::printf("fake-reddit: stopping\n");
    return 0;
}
