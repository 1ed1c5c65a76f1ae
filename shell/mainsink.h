// The main window as the engine sees it: what a search or a refill on the request worker tells
// "the main window" is carried to the user-interface thread. Sent calls go through the window
// layer's cross-thread sends (the worker waits), posted notices through its posts; both keep the
// order in which the worker gives them.
#pragma once

#include "pmdef.h"
#include "searchsink.h"

#include <cstdint>
#include <string>

class MainSink : public SearchSink {
public:
    // mainHwnd: the main window; its controls are found by id.
    explicit MainSink(HWND mainHwnd);

    bool isChecked(int id) override;
    std::string searchText(std::size_t limit) override;
    void clearStatusLine() override;
    void clearResultList() override;
    void setTitle(std::string_view title) override;
    int findHistoryItem(int combo, std::string_view text) override;
    void appendHistoryItem(int combo, std::string_view text) override;
    int insertListItem() override;
    void postSearchState(int state) override;
    // Progress arrives far faster than anyone can read it: the newest count and path wait in a
    // slot, and a UM_PROGRESS is posted only when the window has taken the previous one, so the
    // queue never holds more than one and the search never waits for the window.
    void postProgress(std::uint32_t count, std::string text) override;
    void restoreIfMinimised() override;
    void setStatusText(std::string_view text) override;
    void showWaitPointer(bool wait) override;

private:
    HWND main_;
    HWND list_;
};

// The main window's side of the progress slot (UM_PROGRESS): the newest count and path, and
// re-arms the posting. User-interface thread.
void takeProgress(std::uint32_t* count, std::string* text);
