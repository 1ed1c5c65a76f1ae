// Test fixture for vdlw: a temporary tree mapped as drive D: (current, at its root), fresh
// settings and state, the application, and a watchdog so that a dialog left open cannot hang.
#pragma once

#include "temptree.h"
#include "vdlw.h"
#include "vdlwres.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vdlwtest {

using namespace win16;

class Watchdog {
public:
    explicit Watchdog(int seconds);
    ~Watchdog();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

class VdlwTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main window (template base + 103); body runs once it is open, then it is closed.
    // Handlers for the dialogs it opens are given by template number.
    void runMain(const std::function<void(HWND)>& body, int base = 0);
    std::map<int, std::function<void(HWND)>> handlers;

    // Form helpers.
    static void setForm(HWND hwnd, const std::string& text, const std::string& files, bool subdirs = false,
                        bool ignoreCase = true, bool firstOnly = false, bool entireDrive = false);
    static std::string itemText(HWND hwnd, int id);
    static std::vector<std::string> lines();
    static LRESULT itemData(HWND hwnd, int line);

    testsupport::TempTree tree;
    std::vector<std::vector<std::string>> started;   // argument vectors of the program starts
    Watchdog* watchdog = nullptr;
};

}  // namespace vdlwtest
