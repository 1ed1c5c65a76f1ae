#include "searchrun.h"

#include "exclude.h"

#include "dos.h"
#include "enginetexts.h"
#include "matcher.h"
#include "matchstore.h"
#include "os2sound.h"
#include "filescan.h"
#include "indexsession.h"
#include "pathspec.h"
#include "readahead.h"
#include "scanner.h"
#include "searchsink.h"
#include "sharedrecords.h"
#include "textdecode.h"
#include "walker.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr std::size_t kTypedMax = 127;

// Puts the values, in turn, in place of the "%d"s of a text from the tables. The counters are
// unsigned or 16-bit; printing them through a wider type never shows a wrapped number.
std::string formatCounts(const char* text, std::initializer_list<long long> values)
{
    std::string out;
    auto value = values.begin();
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd' && value != values.end()) {
            out += std::to_string(*value++);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Makes the index of the tree that Settings.LastPath names the walk's, as the walk will resolve it:
// its directory, or the directory its last component names when that has no wildcards.
void enterIndexedTree(vindex::IndexSession& indexes)
{
    std::string host, pattern;
    bool atRoot = false;
    const int fd = dos::openSearchDirectory(Settings.LastPath, &host, &atRoot, &pattern);
    if (fd < 0)
        return;
    dos::closeDirectory(fd);
    indexes.enterTree(host, dos::hasWildcards(pattern) ? std::string() : pattern);
}

void addHistory(SearchSink& sink, int combo, const char* text)
{
    if (*text && sink.findHistoryItem(combo, text) == SearchSink::LIT_NONE)
        sink.appendHistoryItem(combo, text);
}

}  // namespace

std::string formatIndexCounts(std::uint64_t answered, std::uint64_t full)
{
    return formatCounts(engineText(IDS_INDEXCOUNTS), {static_cast<long long>(answered), static_cast<long long>(full)});
}

std::string patternErrorText(const std::string& error)
{
    const std::string text = engineText(MSG_BADPATTERN);
    const auto at = text.find("%s");
    return text.substr(0, at) + error + text.substr(at + 2);
}

MatchRequest searchRequest(const std::string& text)
{
    MatchRequest request;
    request.texts.push_back(text);
    for (const std::string& more : MoreTexts)
        if (!more.empty())
            request.texts.push_back(more);
    request.regex = Settings.RegularExpression != 0;
    request.ignoreCase = Settings.IgnoreCase != 0;
    request.wholeWords = Settings.WholeWords != 0;
    return request;
}

void runSearch(SearchSink& sink)
{
    SearchEndCode = 0;
    SearchEndDrive = 0;
    SearchEnd = SearchEnding{};
    SearchEnd.ran = true;
    if (!normaliseSpec()) {
        RequestRun.Running = false;
        sink.setStatusText(engineText(MSG_SPECTOOLONG));
        return;
    }
    Settings.Recurse = sink.isChecked(SearchSink::kSubdirsCheck) ? 1 : 0;
    Settings.IgnoreCase = sink.isChecked(SearchSink::kIgnoreCaseCheck) ? 1 : 0;
    NamesOnly = sink.namesOnly() ? 1 : 0;
    FirstOnly = NamesOnly || sink.isChecked(SearchSink::kFirstOnlyCheck) ? 1 : 0;
    TallyOnly = sink.tallies() ? 1 : 0;
    Settings.RegularExpression = sink.isChecked(SearchSink::kRegexCheck) ? 1 : 0;
    Settings.WholeWords = sink.isChecked(SearchSink::kWholeWordsCheck) ? 1 : 0;
    EntireDrive = sink.isChecked(SearchSink::kEntireDriveCheck) ? 1 : 0;

    // The list is emptied before the store, so it never draws a line from a freed path.
    sink.clearStatusLine();
    sink.clearResultList();
    int code = resetStore();
    if (code != 0)
        RequestRun.Running = false;

    const std::string typed = sink.searchText(kTypedMax);
    if (typed.size() > kMaxSearchText) {
        // Never cut: a cut text would find what was not asked for. The window refuses such a
        // text before it asks for a search; this is the run's own guard.
        RequestRun.Running = false;
        sink.setStatusText(engineText(MSG_TEXTTOOLONG));
        return;
    }
    if (!typed.empty()) {
        copyBounded(Settings.LastSearch, typed.c_str(), sizeof Settings.LastSearch - 1);
        FilesOnly = 0;
    } else {
        FilesOnly = 1;
    }
    // A pattern is compiled before anything is searched: one that is refused ends the request with
    // its reason, and is never searched for as a literal.
    std::unique_ptr<Matcher> matcher;
    if (!FilesOnly) {
        std::string error;
        matcher = makeMatcher(searchRequest(typed), &error);
        if (!error.empty()) {
            RequestRun.Running = false;
            sink.setStatusText(patternErrorText(error));
            return;
        }
    }

    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadBufferSize]);
    if (!buffer) {
        RequestRun.Running = false;
        return;
    }
    ReadBuffer = buffer.get();
    ActiveMatcher = matcher.get();

    sink.postSearchState(1);
    sink.setTitle(kSearchingTitle);

    addHistory(sink, SearchSink::kFilesCombo, Settings.LastPath);
    addHistory(sink, SearchSink::kTextCombo, Settings.LastSearch);

    if (Settings.IgnoreCase && !FilesOnly)
        dos::upperAscii(Settings.LastSearch);

    // Searches read ahead on a pool of threads (files-only mode: listings only); one thread is the
    // sequential search.
    std::unique_ptr<ReadAhead> readAhead;
    if (searchThreadCount() > 1) {
        ScanPattern pattern;
        if (!FilesOnly)
            makeSearchPattern(std::strlen(Settings.LastSearch), &pattern);
        try {
            readAhead = std::make_unique<ReadAhead>(searchThreadCount(), pattern, !sink.keepsRecords());
        } catch (...) {
            // No memory or threads for it: the search scans sequentially.
        }
        // Fewer readers than asked for (an address-space limit, no more threads) make a slower
        // search, which the status says.
        const int readers = readAhead ? readAhead->readers() : 0;
        if (readers < searchThreadCount()) {
            SearchEnd.readers = readers;
            SearchEnd.readersWanted = searchThreadCount();
        }
        if (readAhead && !readAhead->ok())
            readAhead.reset();
    }
    ActiveReadAhead = readAhead.get();
    // A content search asks the index of each tree it walks, if the tree has one.
    std::unique_ptr<vindex::IndexSession> indexes;
    if (!FilesOnly && Settings.UseIndexes) {
        const MatchRequest request = searchRequest(typed);
        const bool codePage = FileEncoding != TextEncoding::Auto && FileEncoding != TextEncoding::None;
        indexes = std::make_unique<vindex::IndexSession>(
            vindex::IndexQuery{request.texts, request.regex, request.ignoreCase, codePage});
    }

    const std::uint32_t start = DosQueryMsCount();
    int recurse = Settings.Recurse;
    char failedDrive = 0;
    for (const char* d = DriveList; *d && RequestRun.Running.load(); ++d) {
        const int drive = static_cast<unsigned char>(*d) - 64;
        code = driveReady(sink, drive);
        if (code != 0) {
            failedDrive = *d;
            break;
        }
        dos::setDefaultDisk(drive);
        if (EntireDrive) {
            const char root[] = {*d, ':', '\\', '\0'};
            dos::setCurrentDir(root);
            recurse = 1;
        }
        // A directory that does not exist ends the search, named: searched as a name pattern from
        // its parent down, a typo walked the whole drive to find nothing.
        code = dos::checkSpecDirectory(Settings.LastPath, &SearchEnd.missingDirectory);
        if (code != 0) {
            failedDrive = *d;
            break;
        }
        if (indexes)
            enterIndexedTree(*indexes);
        code = walkDirectory(sink, Settings.LastPath, recurse);
        if (indexes)
            indexes->endTree();
        if (code != 0)
            break;
    }
    if (indexes) {
        SearchEnd.indexUsed = indexes->used();
        SearchEnd.indexAnswered = indexes->answered();
        SearchEnd.indexNote = static_cast<int>(indexes->note());
        SearchEnd.indexFile = indexes->refusedFile();
        SearchEnd.indexWhy = indexes->refusedWhy();
    }
    // Codes 704 and 705 clear the running flag too; a flag cleared with no code is Stop.
    SearchEnd.stopped = code == 0 && !RequestRun.Running.load();
    App.SearchTime = DosQueryMsCount() - start;
    ActiveReadAhead = nullptr;
    readAhead.reset();
    indexes.reset();

    if (StartDir[0] >= 'A' && StartDir[0] <= 'Z')
        dos::setDefaultDisk(StartDir[0] - 'A' + 1);
    if (StartDir[0] != '\0')
        dos::setCurrentDir(StartDir);
    if (Settings.LastPath[0] != '\0' && Settings.LastPath[1] == ':') {
        DriveList[0] = StartDir[0];
        DriveList[1] = '\0';
    }
    copyBounded(Settings.LastSearch, typed.c_str(), sizeof Settings.LastSearch - 1);

    sink.postSearchState(0);
    ReadBuffer = nullptr;
    ActiveMatcher = nullptr;
    buffer.reset();
    if (Settings.Sound)
        DosBeep(500, 50);
    sink.restoreIfMinimised();
    SearchEndCode = code;
    SearchEndDrive = failedDrive;
    showStatus(sink);
}

namespace {

// The status text of the last search, as it ended (SearchEndCode, SearchEndDrive, SearchEnd).
std::string statusText()
{
    const int code = SearchEndCode;
    std::string text;
    // A search cut short says so whatever the Sound setting; so does a drive or a directory that
    // ended the loop, or the drives after it would seem searched and empty.
    if (code >= kOutOfOutputSpace) {
        text = engineText(code);
    } else if (SearchEnd.stopped) {
        text = engineText(MSG_STOPPED);
    } else if (code == dos::kPathNotFound && !SearchEnd.missingDirectory.empty()) {
        text = engineText(MSG_NODIRECTORY);
        text.replace(text.find("%s"), 2, SearchEnd.missingDirectory);
        text += ". ";
    } else if (code != 0 && SearchEndDrive != 0) {
        text = std::string{SearchEndDrive, ':', ' '};
        text += code == dos::kNotReady ? std::string(engineText(MSG_NOTREADY))
                                       : formatCounts(engineText(IDS_DRIVEOPENERROR), {code});
        text += text.back() == '.' ? " " : ". ";   // a sentence of its own before the statistics
    }
    if (FilesOnly) {
        text += formatCounts(engineText(IDS_FILESFOUND), {App.RecordCount + StreamedRecords});
    } else {
        text += formatCounts(engineText(IDS_FILESSEARCHED), {App.FileCount});
        if (App.MatchCount != 0 && NamesOnly)
            text += formatCounts(engineText(IDS_FILESMATCHED), {NameCount + StreamedNames});
        else if (App.MatchCount != 0)
            text += formatCounts(engineText(IDS_MATCHESFOUND), {App.MatchCount, NameCount + StreamedNames});
        else
            text += engineText(IDS_NOMATCHES);
        // Last, so that the counts stay in sight in a narrow status line.
        if (Settings.RegularExpression)
            text += engineText(IDS_BYPATTERN);
    }
    if (const std::uint32_t excluded = ExcludedCount.load(std::memory_order_relaxed); excluded > 0) {
        if (text.back() != ' ')
            text += ' ';
        text += excluded == 1 ? std::string(engineText(MSG_EXCLUDED1))
                              : formatCounts(engineText(MSG_EXCLUDED), {static_cast<long long>(excluded)});
    }
    if (SearchEnd.readersWanted > 0) {
        // A sentence of its own behind the statistics, which end with a blank in files-only mode.
        if (text.back() != ' ')
            text += ' ';
        text += formatCounts(engineText(MSG_FEWERTHREADS), {SearchEnd.readers, SearchEnd.readersWanted});
    }
    // An index that could not serve says so; one that served changes nothing of the text.
    if (const auto note = static_cast<vindex::IndexSession::Note>(SearchEnd.indexNote);
        note != vindex::IndexSession::Note::None) {
        if (text.back() != ' ')
            text += ' ';
        if (note == vindex::IndexSession::Note::Refused) {
            const std::string refused = engineText(MSG_INDEXREFUSED);
            const std::size_t a = refused.find("%s"), b = refused.find("%s", a + 2);
            text += refused.substr(0, a) + SearchEnd.indexFile + refused.substr(a + 2, b - a - 2) + SearchEnd.indexWhy
                    + refused.substr(b + 2);
        } else {
            text += engineText(note == vindex::IndexSession::Note::TooShort  ? MSG_INDEXSHORT
                               : note == vindex::IndexSession::Note::NoAtoms ? MSG_INDEXNOATOMS
                                                                             : MSG_INDEXCODEPAGE);
        }
    }
    return text;
}

}  // namespace

void showStatus(SearchSink& sink)
{
    if (SearchEndCode >= kOutOfOutputSpace && Settings.Sound)
        DosBeep(200, 100);
    sink.setStatusText(statusText());
}

void showLastStatus(SearchSink& sink)
{
    sink.setStatusText(SearchEnd.ran ? statusText() : std::string());
}
