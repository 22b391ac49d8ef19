// The sender of error reports, against a loopback stand-in for the maker's host.
#include "tests/core/gui/core_gui_fixture.h"

#include <mutex>
#include <thread>

#include <httplib.h>

#include "core/feedback.h"
#include "platform/http.h"

TEST_F(CoreGuiTest, ErrorReportIsPostedToTheMakersHost) {
    httplib::Server server;
    std::vector<std::string> received;
    std::mutex lock;
    server.Post("/log_q4r.php", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> l(lock);
        received.push_back(req.has_param("error") ? req.get_param_value("error") : "<no field>");
        // The host takes the first report and refuses the next one.
        res.status = received.size() == 1 ? 200 : 500;
    });
    server.set_keep_alive_max_count(1);  // no connection left for stop() to wait on
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serve([&] { server.listen_after_bind(); });
    ASSERT_TRUE(guitest::pump_until([&] { return server.is_running(); }));
    ::setenv("QUELMO_MAKER_HOST", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);

    EXPECT_NO_THROW(core::post_error_report("BadRequest: 400 Bad Request\n  at vote"));
    {
        std::lock_guard<std::mutex> l(lock);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], "BadRequest: 400 Bad Request\n  at vote");
    }
    // A refused report was not sent, so the box can say so.
    EXPECT_THROW(core::post_error_report("y"), std::runtime_error);
    {
        std::lock_guard<std::mutex> l(lock);
        EXPECT_EQ(received.size(), 2u);
    }
    server.stop();
    serve.join();

    // No answer at all: the sender fails, so the box can say so.
    EXPECT_THROW(core::post_error_report("x"), platform::http::Failure);
    ::unsetenv("QUELMO_MAKER_HOST");
}
