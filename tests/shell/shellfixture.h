// A main window of vdl2 on a temporary tree, driven through messages and commands.
#pragma once

#include "pm.h"
#include "pmtest.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Aborts the test program when a test hangs.
class Watchdog {
public:
    explicit Watchdog(int seconds = 60);
    ~Watchdog();

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the main window (not modal) with the arguments and waits until both workers are ready.
    void open(std::vector<std::string> args = {});
    // Ends the program as the close command does: WM_CLOSE, the modal loop until the workers'
    // quit, the save-application step and the window's destruction (which waits for the threads).
    void close();

    // Sends a command as a menu item would; handled at once on this thread.
    void command(unsigned short id);
    // Pumps until no request runs or winds down; false after the timeout.
    bool waitIdle(int timeoutMs = 20000);

    void setText(unsigned short id, const std::string& text);
    std::string text(unsigned short id);
    std::string title();
    int listCount();
    void select(int line, bool on = true);

    // Files under the tree's "src": n files holding "needle" once each.
    void makeFiles(int n, const std::string& dir = "src");
    std::string spec(const std::string& relative) { return tree.dosPath(relative); }

    testsupport::TempTree tree;
    Watchdog watchdog;
    HWND dlg = 0;
    std::vector<std::string> argStore;
    std::vector<char*> argv;
};
