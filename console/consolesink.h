// The result list, status line and check boxes of vdlc: what the engine and the refill tell "the
// main window" goes to the console, in the output form asked for: vdl2's list lines (formatLine,
// bytes as found; on a terminal directory lines are red), --vimgrep, --json, -l or -c. The other
// forms print each item as it is appended (its record is complete then); the list lines are
// printed by finish(), when the longest name of the result, the width of their name column, is
// known (with --all, which keeps no records, as they come: the column widens with longer names);
// finish() makes them in parts on several threads unless they go to a terminal. On a terminal, control
// characters of names and texts are shown as "?" (quoteForTerminal). Progress refreshes one line
// on stderr when stderr is a terminal; the last status text is kept for the caller to print.
//
// With --all the sink keeps no records: the store drops each once it is printed, so the results
// have no bound. A files-only search with a sort key is then sorted here, from copies of its
// records, and printed by finish().
#pragma once

#include "textdecode.h"

#include "matchrecord.h"
#include "options.h"
#include "output.h"
#include "searchsink.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

struct ConsoleConfig {
    OutputForm form = OutputForm::List;
    PathForm paths = PathForm::Host;
    bool null = false;
    bool all = false;
    bool verbose = false;
    bool quiet = false;         // print nothing; the search stops at its first result
    bool colour = false;        // matches highlighted, directory lines red
    bool onlyMatching = false;  // --vimgrep: the match's bytes in place of the kept text
    long maxCount = 0;          // at most this many matches a file are printed (0: all)
    std::uint64_t before = 0, after = 0;   // --vimgrep, --json: lines of context around matches
    // The DOS path of the copy of standard input being searched, shown as "<stdin>"; or "".
    std::string stdinPath;
};

class ConsoleSink : public SearchSink {
public:
    // out receives the results, err the progress line and the names of unreadable entries.
    ConsoleSink(Output& out, std::FILE* err, const ConsoleConfig& config);
    ~ConsoleSink() override;

    // The check boxes show Settings, EntireDrive and FirstOnly, as vdl2's main window does once
    // the command line is applied; the search text field shows Settings.LastSearch.
    bool isChecked(int id) override;
    std::string searchText(std::size_t limit) override;
    void clearStatusLine() override;
    void clearResultList() override;
    void setTitle(std::string_view title) override;
    int findHistoryItem(int combo, std::string_view text) override;
    void appendHistoryItem(int combo, std::string_view text) override;
    // Prints the new item; LIT_MEMERROR when stdout takes no more (a closed pipe, a full disk).
    int insertListItem() override;
    void postSearchState(int state) override;
    void postProgress(std::uint32_t count, std::string text) override;
    void restoreIfMinimised() override;
    void setStatusText(std::string_view text) override;
    void showWaitPointer(bool wait) override;
    bool keepsRecords() override { return !config_.all; }
    // -c prints a file's count alone: once every match is printed (--all), it needs no record past
    // a file's first.
    bool tallies() override { return config_.all && config_.form == OutputForm::Count; }
    // -l: a file's name is printed at its first match, and nothing more of it is read.
    bool namesOnly() override { return config_.all && config_.form == OutputForm::FilesWithMatches; }
    void moreMatches(std::uint64_t matches, std::uint64_t lines) override;
    void entryUnreadable(std::string_view path, bool directory, int code) override;
    void entryUnnamed(std::string_view directory, std::string_view name, bool isDirectory) override;

    // After the search and any sort: prints the list lines, what waits for the end of the last
    // file (its count, its end object) and, with --all, the sorted files-only records.
    void finish();
    // --json: the summary object that ends the output.
    void writeSummary(std::string_view status, bool complete);

    // Removes the progress line, if one is shown; called before anything else goes to stderr.
    void clearProgress();
    // The text last written to the status line.
    const std::string& status() const { return status_; }
    // Entries that could not be read.
    long unreadable() const { return unreadable_; }

private:
    void print(const MatchRecord& rec, int record);
    void printListLine(const MatchRecord& rec, int record);
    // The list lines from `from` to `to`, one by one.
    void printListLines(std::size_t from, std::size_t to);
    // All list lines, for a reader that is not a terminal: made on several threads.
    void printListLinesInParts();
    void beginFile(const MatchRecord& rec);
    void endFile();
    std::string shownPath();
    // The directory line of the copy of standard input, which is not printed.
    bool isStdinHeading(const MatchRecord& rec) const;
    // `path`, the shown form of the entry `dosPath`: "<stdin>" for the copy of standard input.
    std::string shownName(std::string_view dosPath, const std::string& path) const;
    std::string hostOf(const char* dosPath);
    std::uint64_t columnOf(const MatchRecord& rec);
    void put(std::string_view bytes) { out_.put(bytes); }
    std::string forTerminal(std::string_view text) const;
    // The bytes of a match, read back from its file; "" when it cannot be read.
    std::string matchBytes(const MatchRecord& rec);
    // `text` with the first `match` in it from `from` on highlighted.
    static void highlight(std::string& text, std::string_view match, std::size_t from);
    // Context: the lines of the file before `line` that are due (after-context of earlier
    // matches, then the before-context of the match at `line`), printed; the match's own line is
    // passed over. printContextAfter prints the after-context due before line `before`.
    void printContextBefore(std::uint64_t line);
    void printContextAfter(std::uint64_t before);
    void printContextLine(std::uint64_t line, std::string_view text);
    // The next line of the file for context, without its line feed; false at its end.
    bool nextContextLine(std::string* text);
    // Whether a match of the list is past --max-count in its file (counted in list order).
    bool pastMaxCount(const MatchRecord& rec);

    Output& out_;
    std::FILE* err_;
    ConsoleConfig config_;
    bool colour_;          // matches and directory lines are coloured
    bool progress_;        // stderr is a terminal
    bool progressShown_ = false;
    long unreadable_ = 0;
    std::string status_;
    std::string line_;   // the line being printed, kept for its room
    std::chrono::steady_clock::time_point lastProgress_{};

    // The file whose matches are being printed.
    bool inFile_ = false;
    std::string fileDos_, fileHost_;
    std::string filePath_;   // the file as its lines name it (--vimgrep, -l, -c)
    std::string fileJson_;   // its "path" and "dos_path" fields (--json)
    long fileMatches_ = 0, fileLines_ = 0;
    std::uint64_t lastLine_ = 0;
    // Where the line of the last match begins, for the column of the next.
    int columnFd_ = -1;
    std::uint64_t columnLine_ = 0;
    std::uint64_t columnStart_ = 0, columnAfter_ = 0;
    bool columnKnown_ = false;
    TextForm columnForm_ = TextForm::Raw;   // how the file is read: where its lines begin
    std::uint64_t columnText_ = 0;          // where its text begins, after a byte-order mark

    // The file whose match bytes were read last, and the list's count of matches per file.
    int matchFd_ = -1;
    std::string matchPath_;
    std::string listPath_;
    long listMatches_ = 0;

    // The context reader: the next line's number, where reading goes on, what was read ahead.
    int contextFd_ = -1;
    std::uint64_t contextLine_ = 1, contextPos_ = 0;
    std::string contextBuffer_;
    std::size_t contextAt_ = 0;
    std::uint64_t printedUpTo_ = 0;   // the last line of this file printed, match or context
    std::uint64_t afterUpTo_ = 0;     // after-context is due up to this line
    bool groupPrinted_ = false;       // a group was printed, of any file: "--" before the next

    // --all with a sort: the records kept for it, with their own copies of the paths.
    std::vector<MatchRecord> sorted_;
    std::deque<std::string> sortedPaths_;
};
