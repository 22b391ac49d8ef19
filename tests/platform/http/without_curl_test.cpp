// Without a usable libcurl every request fails with the client's own
// failure, and keeps failing the same way; nothing crashes. The test runs
// with an empty file standing in for libcurl (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/http.h"

namespace http = platform::http;

namespace {

struct Call {
    const char* name;
    std::function<void()> send;
};

}  // namespace

TEST(HttpWithoutCurl, EveryRequestFailsAsInvalidAndSaysWhy) {
    // Nothing listens there; the failure must come before any connection.
    const std::string url = "http://127.0.0.1:9/";
    bool sink_called = false;
    const Call calls[] = {
        {"get", [&] { http::get(url); }},
        {"post_form", [&] { http::post_form(url, {{"a", "1"}}); }},
        {"perform PUT with a body",
         [&] {
             http::Request r;
             r.method = "PUT";
             r.url = url;
             r.body = "{}";
             r.content_type = "application/json";
             http::perform(r);
         }},
        {"stream_get",
         [&] {
             http::Request r;
             r.url = url;
             http::stream_get(r, [&](std::string_view) { return sink_called = true; });
         }},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(call.name) + ", round " + std::to_string(round));
            try {
                call.send();
                ADD_FAILURE() << "the request did not fail";
            } catch (const http::Failure& f) {
                EXPECT_EQ(f.kind(), http::Error::Invalid);
                EXPECT_NE(std::string(f.what()).find("HTTP library could not be loaded"), std::string::npos)
                    << f.what();
                EXPECT_NE(std::string(f.what()).find("libcurl.so.4"), std::string::npos) << f.what();
            }
        }
    }
    EXPECT_FALSE(sink_called);
    http::close_connections();  // nothing to close, and no library to call
}
