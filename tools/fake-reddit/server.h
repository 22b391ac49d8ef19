// The fake Reddit as one HTTP server on 127.0.0.1: the OAuth pages and token
// endpoint of www.reddit.com and the API of oauth.reddit.com on one port, so a
// client points both of its base addresses at base_url(). Used by the
// fake-reddit program and, started on port 0, by tests.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "tools/fake-reddit/fixture.h"

namespace fake_reddit {

class World;
struct WorldOptions;

struct ServerOptions {
    int port = 0;                          // 0: any free port
    std::string username = "quelmo_tester";
    unsigned seed = 4242;
    int interval_seconds = 20;             // one new item in each stream this often
    int token_lifetime_seconds = 3600;     // access tokens expire after this long
    bool feed_multi = true;                // false: the user has no feed multireddit yet
    std::string client_id;                 // empty: any client id is accepted
    // The page the OAuth redirect lands on; it shows the code to paste.
    std::string redirect_path = "/products/software/quelmoreddit-r.php";
};

class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string base_url() const;
    int port() const;
    // The underlying fixture: recorded requests, extra routes, faults.
    Fixture& fixture();
    World& world();

    // A refresh token of the signed-in user, as the code exchange gives it.
    std::string refresh_token() const;
    // A fresh one-time authorization code, as the authorize page shows it.
    std::string issue_code(const std::string& redirect_uri = "");
    // A valid access token.
    std::string access_token();
    // Every access token given so far stops being accepted (the client must renew).
    void expire_access_tokens();
    // Moves the clock of the streams forward instead of waiting.
    void advance(std::chrono::seconds by);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace fake_reddit
