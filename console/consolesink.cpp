#include "consolesink.h"

#include "comparators.h"
#include "consoletexts.h"
#include "dos.h"
#include "formatline.h"
#include "matchstore.h"
#include "quote.h"
#include "sharedrecords.h"
#include "utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(80);
// The list lines not meant for a terminal are made in parts on threads of their own, each part
// written whole once those before it are: made on one thread and copied through the output's
// block, they took a fifth of a search with tens of thousands of matches. A part of at least
// this many lines, at most this many parts, and bytes reserved per line (pages not written are
// never touched).
constexpr std::size_t kLinesPerPart = 4096;
constexpr std::size_t kMostParts = 8;
constexpr std::size_t kLineRoom = 256;
constexpr std::size_t kContextLineMax = 4096;

bool isTerminal(std::FILE* f)
{
    return isatty(fileno(f)) == 1;
}

// Columns of the terminal on stderr, or 80 when it does not say.
std::size_t terminalWidth(std::FILE* f)
{
    struct winsize size {};
    if (ioctl(fileno(f), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void appendNumber(std::string& out, unsigned long long n)
{
    out += std::to_string(n);
}

// A JSON string of bytes known to be valid UTF-8. C0 controls, DEL and the bidirectional
// controls are escaped, so that the line shows what it holds wherever it is read, with nothing lost.
void appendJsonText(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        if (startsWithBidiControl(text.substr(i))) {
            const unsigned cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                                (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", cp);
            out += u;
            i += 2;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", c);
                out += u;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void appendBase64(std::string& out, std::string_view bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// Bytes as JSON: {"text":"..."} when they are valid UTF-8, else {"bytes":"<base64>"}, so that
// nothing is lost or changed.
void appendJsonBytes(std::string& out, std::string_view bytes)
{
    if (utf8::isValid(bytes)) {
        out += "{\"text\":";
        appendJsonText(out, bytes);
        out += '}';
    } else {
        out += "{\"bytes\":\"";
        appendBase64(out, bytes);
        out += "\"}";
    }
}

// Why an entry could not be read, as strerror says it. The walk keeps the platform's code only,
// so the entry is opened again for the system's own reason; a read that failed past the open is
// an I/O error.
const char* unreadableReason(const std::string& host, bool directory, int code)
{
    int reason = EIO;
    if (code != dos::kReadFault) {
        const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
        if (fd < 0)
            reason = errno;
        else
            ::close(fd);
        if (fd >= 0 && code == dos::kAccessDenied)
            reason = EACCES;
    }
    return std::strerror(reason);
}

void appendField(std::string& out, const char* name)
{
    out += ",\"";
    out += name;
    out += "\":";
}

}  // namespace

ConsoleSink::ConsoleSink(Output& out, std::FILE* err, const ConsoleConfig& config)
    : out_(out),
      err_(err),
      config_(config),
      colour_(config.colour),
      progress_(isTerminal(err))
{
}

ConsoleSink::~ConsoleSink()
{
    if (columnFd_ >= 0)
        ::close(columnFd_);
    if (matchFd_ >= 0)
        ::close(matchFd_);
    if (contextFd_ >= 0)
        ::close(contextFd_);
}

std::string ConsoleSink::matchBytes(const MatchRecord& rec)
{
    const char* path = rec.path ? rec.path : "";
    if (matchPath_ != path) {
        if (matchFd_ >= 0)
            ::close(matchFd_);
        matchPath_ = path;
        matchFd_ = ::open(hostOf(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    std::string bytes(rec.length, '\0');
    if (matchFd_ < 0 || rec.value < 0 ||
        ::pread(matchFd_, bytes.data(), bytes.size(), static_cast<off_t>(rec.value)) != static_cast<ssize_t>(bytes.size()))
        return {};
    return bytes;
}

void ConsoleSink::highlight(std::string& text, std::string_view match, std::size_t from)
{
    if (match.empty() || from > text.size())
        return;
    const std::size_t at = text.find(match, from);
    if (at == std::string::npos)
        return;
    text.insert(at + match.size(), "\x1b[0m");
    text.insert(at, "\x1b[1;31m");
}

bool ConsoleSink::pastMaxCount(const MatchRecord& rec)
{
    if (config_.maxCount <= 0 || FilesOnly || rec.value < 0)
        return false;
    const char* path = rec.path ? rec.path : "";
    if (listPath_ != path) {
        listPath_ = path;
        listMatches_ = 0;
    }
    return ++listMatches_ > config_.maxCount;
}

bool ConsoleSink::isChecked(int id)
{
    switch (id) {
    case kEntireDriveCheck:
        return EntireDrive != 0;
    case kSubdirsCheck:
        return Settings.Recurse != 0;
    case kIgnoreCaseCheck:
        return Settings.IgnoreCase != 0;
    case kFirstOnlyCheck:
        return FirstOnly != 0;
    case kRegexCheck:
        return Settings.RegularExpression != 0;
    case kWholeWordsCheck:
        return Settings.WholeWords != 0;
    default:
        return false;
    }
}

std::string ConsoleSink::searchText(std::size_t limit)
{
    return std::string(Settings.LastSearch).substr(0, limit);
}

void ConsoleSink::clearStatusLine()
{
    status_.clear();
}

void ConsoleSink::clearResultList()
{
    // Lines already printed stay on the console; the refill lists anew only after a files-only
    // search with a sort key, which listed nothing before.
}

void ConsoleSink::setTitle(std::string_view) {}

int ConsoleSink::findHistoryItem(int, std::string_view)
{
    return LIT_NONE;
}

void ConsoleSink::appendHistoryItem(int, std::string_view) {}

std::string ConsoleSink::forTerminal(std::string_view text) const
{
    return out_.terminal() ? quoteForTerminal(text) : std::string(text);
}

std::string ConsoleSink::hostOf(const char* dosPath)
{
    std::string host;
    if (dos::hostPath(dosPath, &host) != 0)
        host = dosPath;
    return host;
}

int ConsoleSink::insertListItem()
{
    if (out_.failed())
        return LIT_MEMERROR;
    const int line = App.ListCount - 1;
    if (config_.quiet) {
        // Whether anything is found is all that is asked: the first result answers it.
        RequestRun.Running = false;
        return line;
    }
    const int record = IndexTable[static_cast<std::size_t>(line)];
    const MatchRecord& rec = MatchTable[static_cast<std::size_t>(record)];
    if (config_.all && FilesOnly && comparatorFor(Settings.SortOpts)) {
        // Sorted when the search is done: the store keeps nothing, so a copy is kept here.
        sortedPaths_.emplace_back(rec.path ? rec.path : "");
        sorted_.push_back(rec);
        sorted_.back().path = sortedPaths_.back().c_str();
        return line;
    }
    if (config_.form == OutputForm::List && !config_.all)
        return line;   // printed by finish(): the name column is as wide as the longest name
    if (progressShown_ && out_.terminal())
        clearProgress();   // the same terminal: the line must not land behind the progress
    print(rec, record);
    out_.endOfItem();
    return out_.failed() ? LIT_MEMERROR : line;
}

void ConsoleSink::printListLine(const MatchRecord& rec, int record)
{
    if (record < 0) {
        // A kept copy: formatLine reads the store, where the search left no record it needs.
        MatchTable[0] = rec;
        record = 0;
    }
    if (pastMaxCount(rec))
        return;
    std::string& text = line_;
    text.clear();
    formatLine(record, text, NameForm::Bytes);
    if (out_.terminal())
        text = quoteForTerminal(text);
    if (colour_ && rec.value >= 0 && !FilesOnly && rec.binary != 1) {
        const std::size_t kept = text.rfind(rec.text);
        if (kept != std::string::npos)
            highlight(text, matchBytes(rec), kept);
    }
    if (isStdinHeading(rec))
        return;
    if (colour_ && rec.value == kDirectoryRecord) {
        text.insert(0, "\x1b[31m");
        text += "\x1b[0m";
    }
    text += '\n';
    put(text);
}

bool ConsoleSink::isStdinHeading(const MatchRecord& rec) const
{
    return rec.value == kDirectoryRecord && !config_.stdinPath.empty() &&
           config_.stdinPath.compare(0, rec.text.size(), rec.text) == 0 &&
           config_.stdinPath.find('\\', rec.text.size()) == std::string::npos;
}

std::string ConsoleSink::shownName(std::string_view dosPath, const std::string& path) const
{
    if (!config_.stdinPath.empty() && dosPath == config_.stdinPath)
        return consoleText(IDS_STDINNAME);
    return path;
}

std::string ConsoleSink::shownPath()
{
    return shownName(fileDos_, config_.paths == PathForm::Dos ? fileDos_ : fileHost_);
}

void ConsoleSink::beginFile(const MatchRecord& rec)
{
    inFile_ = true;
    fileDos_ = rec.path ? rec.path : "";
    fileHost_ = hostOf(fileDos_.c_str());
    fileMatches_ = 0;
    fileLines_ = 0;
    lastLine_ = 0;
    if (columnFd_ >= 0)
        ::close(columnFd_);
    columnFd_ = -1;
    columnKnown_ = false;
    contextLine_ = 1;
    contextPos_ = 0;
    printedUpTo_ = 0;
    afterUpTo_ = 0;
    contextBuffer_.clear();
    contextAt_ = 0;
    // Every line of the file names it the same way: made once.
    filePath_ = forTerminal(shownPath());
    fileJson_ = "\"path\":";
    appendJsonBytes(fileJson_, shownName(fileDos_, fileHost_));
    appendField(fileJson_, "dos_path");
    appendJsonBytes(fileJson_, shownName(fileDos_, fileDos_));
    std::string out;
    if (config_.form == OutputForm::FilesWithMatches) {
        out = filePath_;
        out += config_.null ? '\0' : '\n';
    } else if (config_.form == OutputForm::Json) {
        out = "{\"type\":\"begin\",";
        out += fileJson_;
        out += "}\n";
    }
    put(out);
}

void ConsoleSink::moreMatches(std::uint64_t matches, std::uint64_t lines)
{
    fileMatches_ += static_cast<long>(matches);
    fileLines_ += static_cast<long>(lines);
}

void ConsoleSink::endFile()
{
    if (!inFile_)
        return;
    printContextAfter(~std::uint64_t(0));
    if (contextFd_ >= 0)
        ::close(contextFd_);
    contextFd_ = -1;
    inFile_ = false;
    std::string out;
    if (config_.form == OutputForm::Count) {
        out = filePath_;
        out += config_.null ? '\0' : ':';
        appendNumber(out, static_cast<unsigned long long>(fileLines_));
        out += '\n';
    } else if (config_.form == OutputForm::Json) {
        out = "{\"type\":\"end\",";
        out += fileJson_;
        appendField(out, "matches");
        appendNumber(out, static_cast<unsigned long long>(fileMatches_));
        appendField(out, "lines");
        appendNumber(out, static_cast<unsigned long long>(fileLines_));
        out += "}\n";
    }
    put(out);
}

// The column of a match, in bytes from 1 as editors count them: the distance from the line feed
// before it (in UTF-16 a unit), or from where the text begins after a byte-order mark. Where the
// scan did not see where the line begins (a line begun in a block without a match), that is read
// back from the file: from the match towards the last match of the same file at most, so a file is
// read once however many matches it has. 0 when the file cannot be read any more.
std::uint64_t ConsoleSink::columnOf(const MatchRecord& rec)
{
    const auto offset = static_cast<std::uint64_t>(rec.value);
    if (rec.lineStart != kUnknownLineStart && rec.lineStart <= offset)
        return offset - rec.lineStart + 1;
    if (columnKnown_ && rec.line == columnLine_ && offset >= columnStart_)
        return offset - columnStart_ + 1;
    if (columnFd_ < 0) {
        columnFd_ = ::open(fileHost_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (columnFd_ < 0)
            return 0;
        // The file's form as the scan chose it, from the same first bytes.
        unsigned char head[4];
        const ssize_t got = ::pread(columnFd_, head, sizeof head, 0);
        std::size_t mark = 0;
        columnForm_ = textFormOf(FileEncoding, head, got > 0 ? static_cast<std::size_t>(got) : 0, &mark);
        columnText_ = mark;
    }
    const std::uint64_t floor = columnKnown_ && columnAfter_ <= offset ? columnAfter_ : columnText_;
    std::uint64_t start = floor;
    char buffer[4096];
    for (std::uint64_t pos = offset; pos > floor;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, pos - floor));
        if (::pread(columnFd_, buffer, n, static_cast<off_t>(pos - n)) != static_cast<ssize_t>(n))
            return 0;
        const std::size_t after = afterLastLineFeed(columnForm_, reinterpret_cast<const unsigned char*>(buffer), n);
        if (after != std::string_view::npos) {
            start = pos - n + after;
            break;
        }
        pos -= n;
    }
    columnKnown_ = true;
    columnLine_ = rec.line;
    columnStart_ = start;
    columnAfter_ = offset;
    return offset - start + 1;
}

bool ConsoleSink::nextContextLine(std::string* text)
{
    if (contextFd_ < 0 && contextLine_ == 1 && contextPos_ == 0)
        contextFd_ = ::open(fileHost_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (contextFd_ < 0)
        return false;
    text->clear();
    bool any = false;
    for (;;) {
        if (contextAt_ == contextBuffer_.size()) {
            contextBuffer_.resize(1 << 16);
            const ssize_t got = ::pread(contextFd_, contextBuffer_.data(), contextBuffer_.size(),
                                        static_cast<off_t>(contextPos_));
            contextBuffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            contextAt_ = 0;
            if (got <= 0)
                break;
            contextPos_ += static_cast<std::uint64_t>(got);
        }
        any = true;
        const char* from = contextBuffer_.data() + contextAt_;
        const std::size_t left = contextBuffer_.size() - contextAt_;
        const auto* end = static_cast<const char*>(std::memchr(from, '\n', left));
        const std::size_t n = end ? static_cast<std::size_t>(end - from) : left;
        // A line of context is shown up to kContextLineMax bytes: a file of one huge line stays
        // readable, and its memory bounded.
        if (text->size() < kContextLineMax)
            text->append(from, std::min(n, kContextLineMax - text->size()));
        contextAt_ += n + (end ? 1 : 0);
        if (end)
            break;
    }
    if (!any)
        return false;
    ++contextLine_;
    return true;
}

void ConsoleSink::printContextLine(std::uint64_t line, std::string_view text)
{
    if (printedUpTo_ == 0 ? groupPrinted_ : line > printedUpTo_ + 1) {
        if (config_.form == OutputForm::Vimgrep)
            put("--\n");
    }
    std::string out;
    if (config_.form == OutputForm::Vimgrep) {
        out = filePath_;
        out += config_.null ? '\0' : '-';
        appendNumber(out, line);
        out += '-';
        out += forTerminal(text);
        out += '\n';
    } else {
        out = "{\"type\":\"context\",";
        out += fileJson_;
        appendField(out, "line");
        appendNumber(out, line);
        appendField(out, "text");
        appendJsonBytes(out, text);
        out += "}\n";
    }
    put(out);
    printedUpTo_ = line;
    groupPrinted_ = true;
}

void ConsoleSink::printContextAfter(std::uint64_t before)
{
    std::string text;
    while (printedUpTo_ < afterUpTo_ && printedUpTo_ + 1 < before) {
        while (contextLine_ <= printedUpTo_)
            if (!nextContextLine(&text))
                return;
        if (!nextContextLine(&text)) {
            afterUpTo_ = 0;
            return;
        }
        printContextLine(contextLine_ - 1, text);
    }
}

void ConsoleSink::printContextBefore(std::uint64_t line)
{
    if (config_.before == 0 && config_.after == 0)
        return;
    printContextAfter(line);
    const std::uint64_t first = std::max<std::uint64_t>(
        {printedUpTo_ + 1, line > config_.before ? line - config_.before : 1, contextLine_});
    std::string text;
    while (contextLine_ < first)
        if (!nextContextLine(&text))
            break;
    while (contextLine_ < line && nextContextLine(&text))
        printContextLine(contextLine_ - 1, text);
    // The match's line: separated from what was printed before when lines lie between them.
    if (line != printedUpTo_ && (printedUpTo_ == 0 ? groupPrinted_ : line > printedUpTo_ + 1) &&
        config_.form == OutputForm::Vimgrep)
        put("--\n");
    while (contextLine_ <= line)
        if (!nextContextLine(&text))
            break;
    printedUpTo_ = line;
    groupPrinted_ = true;
    afterUpTo_ = line + config_.after;
}

void ConsoleSink::print(const MatchRecord& rec, int record)
{
    const OutputForm form = config_.form;
    if (FilesOnly) {
        if (form == OutputForm::List) {
            printListLine(rec, record);
            return;
        }
        const char* dosPath = rec.path ? rec.path : "";
        const std::string host = hostOf(dosPath);
        std::string out;
        if (form == OutputForm::Json) {
            out = "{\"type\":\"entry\",\"path\":";
            appendJsonBytes(out, shownName(dosPath, host));
            appendField(out, "dos_path");
            appendJsonBytes(out, shownName(dosPath, dosPath));
            appendField(out, "directory");
            out += (rec.attr & dos::kAttrDirectory) ? "true" : "false";
            appendField(out, "size");
            appendNumber(out, rec.size);
            int y = 0, m = 0, d = 0;
            dos::unpackDate(rec.date, &y, &m, &d);
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
            appendField(out, "date");
            appendJsonText(out, date);
            std::string attr;
            for (auto [bit, letter] : {std::pair{dos::kAttrDirectory, 'D'}, {dos::kAttrArchived, 'A'},
                                       {dos::kAttrSystem, 'S'}, {dos::kAttrHidden, 'H'}, {dos::kAttrReadOnly, 'R'}})
                if (rec.attr & bit)
                    attr += letter;
            appendField(out, "attributes");
            appendJsonText(out, attr);
            out += "}\n";
        } else {
            out = forTerminal(shownName(dosPath, config_.paths == PathForm::Dos ? std::string(dosPath) : host));
            out += config_.null ? '\0' : '\n';
        }
        put(out);
        return;
    }
    if (form == OutputForm::List) {
        printListLine(rec, record);
        return;
    }
    if (rec.value == kDirectoryRecord)
        return;
    if (!inFile_ || fileDos_ != (rec.path ? rec.path : "")) {
        endFile();
        beginFile(rec);
    }
    if (config_.maxCount > 0 && fileMatches_ >= config_.maxCount)
        return;
    if (rec.binary != 1)
        printContextBefore(rec.line);
    if (fileMatches_ == 0 || rec.line != lastLine_)
        ++fileLines_;
    ++fileMatches_;
    lastLine_ = rec.line;
    std::string& out = line_;
    out.clear();
    if (form == OutputForm::Vimgrep) {
        out = filePath_;
        out += config_.null ? '\0' : ':';
        appendNumber(out, rec.line);
        out += ':';
        appendNumber(out, columnOf(rec));
        out += ':';
        if (rec.binary == 1) {
            out += "Offset: ";
            appendNumber(out, static_cast<unsigned long long>(rec.value));
            out += ' ';
        }
        const std::string match = config_.onlyMatching || colour_ ? matchBytes(rec) : std::string();
        std::string text = forTerminal(config_.onlyMatching ? match : rec.text);
        if (colour_ && rec.binary != 1)
            highlight(text, forTerminal(match), 0);
        out += text;
        out += '\n';
    } else if (form == OutputForm::Json) {
        out = "{\"type\":\"match\",";
        out += fileJson_;
        appendField(out, "line");
        appendNumber(out, rec.line);
        appendField(out, "column");
        appendNumber(out, columnOf(rec));
        appendField(out, "offset");
        appendNumber(out, static_cast<unsigned long long>(rec.value));
        appendField(out, "length");
        appendNumber(out, rec.length);
        appendField(out, "binary");
        out += rec.binary == 1 ? "true" : "false";
        appendField(out, "text");
        appendJsonBytes(out, rec.text);
        out += "}\n";
    }
    put(out);
}

void ConsoleSink::printListLines(std::size_t from, std::size_t to)
{
    for (std::size_t line = from; line < to; ++line) {
        const int record = IndexTable[line];
        print(MatchTable[static_cast<std::size_t>(record)], record);
        if (!out_.endOfItem())
            break;
    }
}

void ConsoleSink::printListLinesInParts()
{
    const auto lines = static_cast<std::size_t>(App.ListCount);
    const std::size_t count = std::clamp<std::size_t>((lines + kLinesPerPart - 1) / kLinesPerPart, 1, kMostParts);
    struct Part {
        std::size_t from, to;
        std::string text;
        bool made = false;
    };
    std::vector<Part> parts;
    try {
        parts.resize(count);
    } catch (const std::bad_alloc&) {
        printListLines(0, lines);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        parts[k].from = lines * k / count;
        parts[k].to = lines * (k + 1) / count;
    }
    // Reads the store and the list's settings only, as drawing the list does; nothing changes them
    // until the helpers are joined.
    const auto make = [this](Part& part) noexcept {
        try {
            part.text.reserve((part.to - part.from) * kLineRoom);
            for (std::size_t line = part.from; line < part.to; ++line) {
                if (isStdinHeading(MatchTable[static_cast<std::size_t>(IndexTable[line])]))
                    continue;
                formatLine(IndexTable[line], part.text, NameForm::Bytes);
                part.text += '\n';
            }
            part.made = true;
        } catch (const std::bad_alloc&) {
            std::string().swap(part.text);   // made where it is printed, line by line
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(count - 1);
        for (std::size_t k = 1; k < count; ++k)
            helpers.emplace_back(make, std::ref(parts[k]));
    } catch (const std::exception&) {
        // No more threads (or no memory for them): the parts without one are made here.
    }
    for (std::size_t k = 0; k < count; ++k) {
        Part& part = parts[k];
        if (k == 0 || k > helpers.size())
            make(part);
        else
            helpers[k - 1].join();
        if (out_.failed())
            continue;   // the helpers are still joined
        if (part.made)
            out_.putLarge(part.text);
        else
            printListLines(part.from, part.to);
        std::string().swap(part.text);
    }
}

void ConsoleSink::finish()
{
    if (config_.form == OutputForm::List && !config_.all) {
        // The list lines wait for the end of the search, which is when the longest name of the
        // result, and so the width of their name column, is known. The store keeps them all.
        if (progressShown_ && out_.terminal())
            clearProgress();
        // Counting matches a file takes the lines in their order, so they are made here then.
        if (out_.terminal() || config_.maxCount > 0)
            printListLines(0, static_cast<std::size_t>(App.ListCount));
        else
            printListLinesInParts();
    }
    if (!sorted_.empty()) {
        RecordComparator compare = comparatorFor(Settings.SortOpts);
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [compare](const MatchRecord& a, const MatchRecord& b) { return compare(a, b) < 0; });
        for (const MatchRecord& rec : sorted_) {
            print(rec, -1);
            if (!out_.endOfItem())
                break;
        }
        sorted_.clear();
        sortedPaths_.clear();
    }
    endFile();
}

void ConsoleSink::writeSummary(std::string_view status, bool complete)
{
    std::string out = "{\"type\":\"summary\",\"complete\":";
    out += complete ? "true" : "false";
    appendField(out, "status");
    appendJsonText(out, status);
    appendField(out, "files_searched");
    appendNumber(out, FilesOnly ? 0 : App.FileCount);
    appendField(out, "matches");
    appendNumber(out, App.MatchCount);
    appendField(out, "files_with_matches");
    appendNumber(out, static_cast<unsigned long long>(FilesOnly ? 0 : NameCount + StreamedNames));
    appendField(out, "entries_found");
    appendNumber(out, static_cast<unsigned long long>(FilesOnly ? App.RecordCount + StreamedRecords : 0));
    appendField(out, "unreadable");
    appendNumber(out, static_cast<unsigned long long>(unreadable_));
    out += "}\n";
    put(out);
}

void ConsoleSink::entryUnreadable(std::string_view path, bool directory, int code)
{
    ++unreadable_;
    if (!config_.verbose)
        return;
    const std::string dosPath(path);
    std::string shown = config_.paths == PathForm::Dos ? dosPath : hostOf(dosPath.c_str());
    if (isTerminal(err_))
        shown = quoteForTerminal(shown);
    const int id = directory ? IDS_CANNOTLIST : code == dos::kReadFault ? IDS_CANNOTREAD : IDS_CANNOTOPEN;
    clearProgress();
    std::fprintf(err_, "vdlc: %s\n", consoleFormat(id, shown.c_str(), unreadableReason(hostOf(dosPath.c_str()), directory, code)).c_str());
}

void ConsoleSink::entryUnnamed(std::string_view directory, std::string_view name, bool)
{
    ++unreadable_;
    if (!config_.verbose)
        return;
    // The host path from the directory's: the name's "\" would read as separators.
    std::string shown(directory);
    if (config_.paths != PathForm::Dos) {
        shown = hostOf(shown.c_str());
        if (shown != "/")
            shown += '/';
    }
    shown += name;
    if (isTerminal(err_))
        shown = quoteForTerminal(shown);
    clearProgress();
    std::fprintf(err_, "vdlc: %s\n", consoleFormat(IDS_CANNOTNAME, shown.c_str()).c_str());
}

void ConsoleSink::postSearchState(int) {}

void ConsoleSink::postProgress(std::uint32_t count, std::string text)
{
    if (!progress_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (progressShown_ && now - lastProgress_ < kProgressInterval)
        return;
    lastProgress_ = now;
    std::string line = quoteForTerminal(consoleFormat(IDS_PROGRESS, static_cast<unsigned long>(count), text.c_str()));
    line.resize(utf8::prefixOfCells(line, terminalWidth(err_) - 1));
    if (out_.terminal())
        out_.flush();
    std::fprintf(err_, "\r%s\x1b[K", line.c_str());
    std::fflush(err_);
    progressShown_ = true;
}

void ConsoleSink::restoreIfMinimised() {}

void ConsoleSink::setStatusText(std::string_view text)
{
    status_ = text;
}

void ConsoleSink::showWaitPointer(bool) {}

void ConsoleSink::clearProgress()
{
    if (!progressShown_)
        return;
    std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
    progressShown_ = false;
}
