// The home screen of a signed-in session on a real window, with the fake
// Reddit server on a loopback port behind the session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/scheduler.h"
#include "platform/widgets/accessible_list.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/server.h"

class HomeGuiTest : public CoreGuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window and the home screen as sign-in leaves them.
    Mywin* open_home(std::vector<std::string> layout = {});

    // The three stream jobs over this session's streams, as sign-in queues
    // them, on a table of the test's own.
    void queue_stream_jobs(core::JobTable& table, double now);

    std::vector<std::string> rows(platform::AccessibleList* list) const;
    // Stream entry made by hand (no stream session: always current).
    static core::StreamEntry entry(const std::string& line, double t, int first_batch = 0);

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    platform::RecordingNotifier* notes = nullptr;
};
