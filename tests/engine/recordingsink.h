// A sink that records what the engine asks of the main window, with a result list that can be
// told to refuse lines, for driving searches in tests.
#pragma once

#include "searchsink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A test sets the first group of members before a search, and they are the answers the engine
// gets; the second group fills up as the engine calls. Only listed is atomic, so another thread
// may read that one during a search but must leave the strings and containers until the search is
// over.
class RecordingSink : public SearchSink {
public:
    struct Progress {
        std::uint32_t count;
        std::string text;
    };

    // Control states the search reads.
    std::map<int, bool> checks{{kEntireDriveCheck, false}, {kSubdirsCheck, true},
                               {kIgnoreCaseCheck, false}, {kFirstOnlyCheck, false}};
    std::string text;               // field 231
    // With 3, the indexes 0 to 2 are accepted and every later insertion is refused; 0 refuses the
    // first one, and a negative value refuses none.
    int refuseFrom = -1;            // list index from which insertListItem answers LIT_MEMERROR
    std::function<void(int)> onInsert;   // called with each accepted index
    bool tally = false;                  // answered by tallies()
    bool keeps = true;                   // answered by keepsRecords()
    std::function<void(std::uint64_t, std::uint64_t)> onMoreMatches;

    // What the engine did.
    std::vector<std::string> calls;      // method names in order, without the insertions
    std::map<int, std::vector<std::string>> history{{kTextCombo, {}}, {kFilesCombo, {}}};
    std::vector<int> searchStates;
    std::vector<Progress> progress;
    std::string title;
    std::string status;
    int restoreCalls = 0;
    int waitPointerShown = 0;
    int waitPointerCleared = 0;
    std::atomic<int> listed{0};          // list items accepted, published for reader threads

    bool isChecked(int id) override
    {
        calls.push_back("isChecked");
        // An id that is not in the map is added as unchecked.
        return checks[id];
    }
    std::string searchText(std::size_t limit) override
    {
        calls.push_back("searchText");
        return text.substr(0, limit);
    }
    void clearStatusLine() override
    {
        calls.push_back("clearStatusLine");
        status.clear();
    }
    void clearResultList() override
    {
        calls.push_back("clearResultList");
        listed.store(0, std::memory_order_release);
    }
    void setTitle(std::string_view t) override
    {
        calls.push_back("setTitle");
        title = t;
    }
    int findHistoryItem(int combo, std::string_view t) override
    {
        // Asking about an unknown combo creates an empty history for it, and the answer is then
        // LIT_NONE.
        const auto& items = history[combo];
        for (std::size_t i = 0; i < items.size(); ++i)
            if (equalNoCase(items[i], t))
                return static_cast<int>(i);
        return LIT_NONE;
    }
    void appendHistoryItem(int combo, std::string_view t) override { history[combo].emplace_back(t); }
    int insertListItem() override
    {
        // The count is loaded and stored in two steps, so only one thread may insert.
        const int index = listed.load(std::memory_order_relaxed);
        if (refuseFrom >= 0 && index >= refuseFrom)
            return LIT_MEMERROR;
        // Release order lets a reader that loads the count with acquire also see what this thread
        // wrote before the insertion. The store precedes onInsert, so the callback already finds
        // its own index counted.
        listed.store(index + 1, std::memory_order_release);
        if (onInsert)
            onInsert(index);
        return index;
    }
    void postSearchState(int state) override
    {
        calls.push_back("postSearchState");
        searchStates.push_back(state);
    }
    void postProgress(std::uint32_t count, std::string t) override { progress.push_back({count, std::move(t)}); }
    void restoreIfMinimised() override
    {
        calls.push_back("restoreIfMinimised");
        ++restoreCalls;
    }
    void setStatusText(std::string_view t) override
    {
        calls.push_back("setStatusText");
        status = t;
    }
    bool tallies() override { return tally; }
    bool keepsRecords() override { return keeps; }
    void moreMatches(std::uint64_t matches, std::uint64_t lines) override
    {
        calls.push_back("moreMatches " + std::to_string(matches) + " " + std::to_string(lines));
        if (onMoreMatches)
            onMoreMatches(matches, lines);
    }
    void showWaitPointer(bool wait) override { ++(wait ? waitPointerShown : waitPointerCleared); }

private:
    static bool equalNoCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Folds ASCII letters only; other bytes must be identical.
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i]))
                return false;
        }
        return true;
    }
};
