// A signed-in session over the fake Reddit server and a stand-in home
// screen, so the post list opens over it and returns to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/accessible_list.h"
#include "reddit/session.h"
#include "tests/core/gui/core_gui_fixture.h"
#include "tools/fake-reddit/server.h"

class BrowseGuiTest : public CoreGuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window with a home screen of one list, shown and active.
    Mywin* open_window();
    // Opens a home entry's post list and waits until its first load ended.
    void open_entry(const std::string& entry);
    // Waits until the post list ends with "Load More." and "Back.".
    bool wait_loaded(int max_ms = 10000);
    // Runs the background jobs queued so far (votes), on this thread.
    void run_jobs();

    std::vector<std::string> rows() const;
    long focused() const;

    std::unique_ptr<fake_reddit::Server> server;
    std::shared_ptr<reddit::Session> session;
    ScreenPanel* home = nullptr;
    platform::AccessibleList* homelist = nullptr;
};
