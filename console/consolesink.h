// The result list, status line and check boxes of vdlc: what the engine and the refill tell "the
// main window" goes to the console. Each list item is printed to stdout as it is appended (its
// record is complete then), one formatLine line and a line feed, bytes as found; when stdout is
// a terminal, directory lines are red and control bytes are shown as "?". Progress refreshes one line on stderr when stderr is a
// terminal; the last status text is kept for the caller to print.
#pragma once

#include "searchsink.h"

#include <chrono>
#include <cstdio>
#include <string>

class ConsoleSink : public SearchSink {
public:
    // out receives the result lines, err the progress line.
    ConsoleSink(std::FILE* out, std::FILE* err);

    // The check boxes show Settings, EntireDrive and FirstOnly, as vdl2's main window does once
    // the command line is applied; the search text field shows Settings.LastSearch.
    bool isChecked(int id) override;
    std::string searchText(std::size_t limit) override;
    void clearStatusLine() override;
    void clearResultList() override;
    void setTitle(std::string_view title) override;
    int findHistoryItem(int combo, std::string_view text) override;
    void appendHistoryItem(int combo, std::string_view text) override;
    // Prints the new line; LIT_MEMERROR when stdout takes no more (a closed pipe, a full disk).
    int insertListItem() override;
    void postSearchState(int state) override;
    void postProgress(std::uint32_t count, std::string text) override;
    void restoreIfMinimised() override;
    void setStatusText(std::string_view text) override;
    void showWaitPointer(bool wait) override;

    // Removes the progress line, if one is shown; called before anything else goes to stderr.
    void clearProgress();
    // The text last written to the status line.
    const std::string& status() const { return status_; }
    // Lines printed so far.
    long printed() const { return printed_; }

private:
    std::FILE* out_;
    std::FILE* err_;
    bool outTerminal_;     // stdout is a terminal
    bool colour_;          // ... that takes colours
    bool progress_;        // stderr is a terminal
    bool progressShown_ = false;
    bool outFailed_ = false;
    long printed_ = 0;
    std::string status_;
    std::chrono::steady_clock::time_point lastProgress_{};
};
