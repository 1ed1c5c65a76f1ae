#include "formatline.h"

#include "matchstore.h"
#include "sharedrecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The name column of the old 8.3 names: lines of short names look as they always did.
constexpr std::size_t kNameColumnMin = 12;

void appendf(std::string& line, const char* format, unsigned long long a)
{
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, format, a);
    if (n > 0)
        line.append(buffer, static_cast<std::size_t>(n));
}

void appendDate(std::string& line, std::uint16_t date)
{
    const unsigned year = (date >> 9) + 1980u;
    const unsigned month = (date >> 5) & 0x0F;
    const unsigned day = date & 0x1F;
    unsigned first = day, second = month;
    if (DateOrder == 0) {
        first = month;
        second = day;
    }
    char buffer[48];
    int n;
    if (DateOrder == 2)
        n = std::snprintf(buffer, sizeof buffer, "%4u%s%02u%s%02u ", year, DateSeparator, month, DateSeparator, day);
    else
        n = std::snprintf(buffer, sizeof buffer, "%02u%s%02u%s%4u ", first, DateSeparator, second, DateSeparator, year);
    if (n > 0)
        line.append(buffer, static_cast<std::size_t>(n));
}

// Appends `text` and blanks up to `width` characters (UTF-8 sequences count as one).
void appendPadded(std::string& line, const std::string& text, std::size_t width)
{
    line += text;
    const std::size_t shown = characterCount(text);
    if (shown < width)
        line.append(width - shown, ' ');
}

}  // namespace

std::size_t nameColumnWidth()
{
    const std::int32_t longest = NameWidth.load(std::memory_order_relaxed);
    return std::max<std::size_t>(kNameColumnMin, longest > 0 ? static_cast<std::size_t>(longest) : 0);
}

void formatLine(int record, std::string& line)
{
    const MatchRecord& rec = MatchTable[static_cast<std::size_t>(record)];
    if (rec.value == kDirectoryRecord) {
        line += rec.text;
        return;
    }
    const int flags = Settings.ListFlags;
    if (flags & 1)
        appendf(line, "%7llu ", rec.size);
    if (flags & 2)
        appendDate(line, rec.date);
    if (flags & 4) {
        line += (rec.attr & 0x20) ? 'A' : ' ';
        line += (rec.attr & 0x04) ? 'S' : ' ';
        line += (rec.attr & 0x02) ? 'H' : ' ';
        line += (rec.attr & 0x01) ? 'R' : ' ';
        line += ' ';
    }
    const std::string name = rec.name + rec.ext;
    if (FilesOnly) {
        if (Settings.FileFirst == 1) {
            appendPadded(line, name, nameColumnWidth());
            line += "  ";
            line += rec.text;
        } else {
            line += rec.text;
            line += '\\';
            line += name;
        }
        return;
    }
    appendPadded(line, name, nameColumnWidth());
    if (flags & 8) {
        if (rec.binary == 1)
            appendf(line, " Offset: %7llu ", static_cast<unsigned long long>(rec.value));
        else
            appendf(line, " Line:   %7llu ", rec.line);
        line += rec.text;
    }
}
