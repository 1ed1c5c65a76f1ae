// What the engine needs from "the main window": the narrow interface through which a search reads
// the switches and the search text, fills the result list, and reports its state and progress.
// The vdl2 main window, the console front end and the test fakes implement it. The engine calls
// it on the request worker's thread; an implementation on a window of another thread carries the
// calls over to that thread (sent: the worker waits; posted: it goes on), as each method says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class SearchSink {
public:
    // Answers of insertListItem and findHistoryItem.
    static constexpr int LIT_MEMERROR = -2;
    static constexpr int LIT_NONE = -1;

    // Controls of the main window the engine refers to.
    static constexpr int kTextCombo = 231;        // search text, with its history
    static constexpr int kFilesCombo = 232;       // filespec, with its history
    static constexpr int kEntireDriveCheck = 235;
    static constexpr int kSubdirsCheck = 236;
    static constexpr int kIgnoreCaseCheck = 237;
    static constexpr int kFirstOnlyCheck = 238;
    static constexpr int kRegexCheck = 247;       // the search text is a regular expression
    static constexpr int kWholeWordsCheck = 248;

    virtual ~SearchSink() = default;

    // Sent. Whether check box `id` (235-238, 247, 248) is checked.
    virtual bool isChecked(int id) = 0;
    // Sent. The text of the search text field 231, at most `limit` bytes (longer text is cut).
    virtual std::string searchText(std::size_t limit) = 0;
    // Sent. Empties the status line (239).
    virtual void clearStatusLine() = 0;
    // Sent. Removes every item of the result list and gives the list the focus.
    virtual void clearResultList() = 0;
    // Sent. Sets the main window's title.
    virtual void setTitle(std::string_view title) = 0;
    // Sent. The index of the first item of combo box `combo` (231 or 232) whose text equals `text`
    // with ASCII case ignored, or LIT_NONE.
    virtual int findHistoryItem(int combo, std::string_view text) = 0;
    // Sent. Appends `text` to the list of combo box `combo`.
    virtual void appendHistoryItem(int combo, std::string_view text) = 0;
    // Sent. Appends one item to the result list; the list draws it from the record it maps to,
    // which is complete when this is called. The new item's index, or LIT_MEMERROR when the list
    // takes no more items.
    virtual int insertListItem() = 0;
    // Posted. UM_SEARCHSTATE: 1 when a search starts, 0 when it ends.
    virtual void postSearchState(int state) = 0;
    // Posted. UM_PROGRESS: a count and the path being searched; the notice owns its copy of the
    // text, so the worker may change its own path at once.
    virtual void postProgress(std::uint32_t count, std::string text) = 0;
    // Sent. When the main window is minimised: restores it, shows it and brings it to the top.
    virtual void restoreIfMinimised() = 0;
    // Sent. Writes the status line (239).
    virtual void setStatusText(std::string_view text) = 0;
    // Sent. The wait pointer (true) or the arrow again (false).
    virtual void showWaitPointer(bool wait) = 0;

    // Sent, per record. Whether the list draws its lines from the store later (true, the default:
    // the store keeps every record, at most 32,767). A front end that is done with each line once
    // insertListItem returns (a console printing as it goes) answers false: the store then keeps
    // only the record being added and the one before it, counts the rest in StreamedRecords and
    // StreamedNames, and has no bound; files-only items are appended as found, also with a sort
    // key (the front end sorts what it kept, as nothing is left to refill from).
    virtual bool keepsRecords() { return true; }
    // Sent once, when a search starts. Whether the front end needs of each file with matches only
    // its first match's record and how many matches and lines with matches it has: a record per
    // match is then never made, only the first (without its text); moreMatches tells the rest.
    virtual bool tallies() { return false; }
    // Sent once, when a search starts. Whether the front end needs of each file with matches only
    // its name: the scan of each file then ends at its first match, as with 1st occurence only,
    // and the status counts the files with matches, not their matches.
    virtual bool namesOnly() { return false; }
    // Sent, when the sink tallies, after the last record of a file with more than one match:
    // `matches` more matches on `lines` lines other than the first match's.
    virtual void moreMatches(std::uint64_t matches, std::uint64_t lines)
    {
        (void)matches;
        (void)lines;
    }
    // Sent. An entry the walk met could not be read: a file that could not be opened (special
    // files are passed over without it) or read to its end, or a directory found by the walk that
    // could not be listed. `path` is its DOS path, `code` the platform's. Default: nothing.
    virtual void entryUnreadable(std::string_view path, bool directory, int code)
    {
        (void)path;
        (void)directory;
        (void)code;
    }
    // Sent. An entry the walk met whose name holds "\", which no DOS path can hold, so it can be
    // neither searched nor listed: the entry `name` of the directory whose DOS text (with its
    // final "\") is `directory`; `isDirectory`: it is a directory, not walked. Default: nothing.
    virtual void entryUnnamed(std::string_view directory, std::string_view name, bool isDirectory)
    {
        (void)directory;
        (void)name;
        (void)isDirectory;
    }
};
