#include "consolesink.h"

#include "consoletexts.h"
#include "formatline.h"
#include "matchstore.h"
#include "sharedrecords.h"

#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(80);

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

// Cuts a text to `columns` characters, counting a UTF-8 sequence as one.
void cutToColumns(std::string& text, std::size_t columns)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (++count > columns) {
            text.resize(i);
            return;
        }
    }
}

// On a terminal, control bytes of names and found texts would be carried out as escape
// sequences (a file name can retitle the window or move the cursor): they are shown as "?".
void quoteControls(std::string& text)
{
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7F)
            c = '?';
    }
}

}  // namespace

ConsoleSink::ConsoleSink(std::FILE* out, std::FILE* err)
    : out_(out),
      err_(err),
      outTerminal_(isTerminal(out)),
      colour_(outTerminal_ && !std::getenv("NO_COLOR")),
      progress_(isTerminal(err))
{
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
    // Lines already printed stay on the console; the refill prints the list anew only after a
    // files-only search with a sort key, which printed nothing before.
}

void ConsoleSink::setTitle(std::string_view) {}

int ConsoleSink::findHistoryItem(int, std::string_view)
{
    return LIT_NONE;
}

void ConsoleSink::appendHistoryItem(int, std::string_view) {}

int ConsoleSink::insertListItem()
{
    if (outFailed_)
        return LIT_MEMERROR;
    const int line = App.ListCount - 1;
    const int record = IndexTable[static_cast<std::size_t>(line)];
    std::string text;
    formatLine(record, text);
    if (outTerminal_)
        quoteControls(text);
    const bool red = colour_ && MatchTable[static_cast<std::size_t>(record)].value == kDirectoryRecord;
    if (red)
        text = "\x1b[31m" + text + "\x1b[0m";
    text += '\n';
    if (progressShown_ && outTerminal_)
        clearProgress();   // the same terminal: the line must not land behind the progress
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::ferror(out_)) {
        outFailed_ = true;
        return LIT_MEMERROR;
    }
    ++printed_;
    return line;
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
    const char* format = consoleText(IDS_PROGRESS);
    const unsigned long found = count;
    const int n = std::snprintf(nullptr, 0, format, found, text.c_str());
    if (n < 0)
        return;
    std::string line(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, found, text.c_str());
    line.pop_back();
    quoteControls(line);
    cutToColumns(line, terminalWidth(err_) - 1);
    std::fflush(out_);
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
