#include "formatline.h"

#include "matchstore.h"
#include "sharedrecords.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kShortNameMax = 12;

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

void appendPadded(std::string& line, const std::string& text, std::size_t width)
{
    line += text;
    if (text.size() < width)
        line.append(width - text.size(), ' ');
}

}  // namespace

std::string shortName(const char* name, const char* ext)
{
    std::string out(name, strnlen(name, kShortNameMax));
    if (out.size() == kShortNameMax) {
        out.back() = '*';
        return out;
    }
    const std::size_t extLength = strnlen(ext, 4);
    std::size_t used = 0;
    while (used < extLength && out.size() < kShortNameMax)
        out += ext[used++];
    if (used < extLength)
        out.back() = '*';
    return out;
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
    const std::string name = shortName(rec.name, rec.ext);
    if (FilesOnly) {
        if (Settings.FileFirst == 1) {
            appendPadded(line, name, kShortNameMax);
            line += "  ";
            line += rec.text;
        } else {
            line += rec.text;
            line += '\\';
            line += name;
        }
        return;
    }
    appendPadded(line, name, kShortNameMax);
    if (flags & 8) {
        if (rec.binary == 1)
            appendf(line, " Offset: %7llu ", static_cast<unsigned long long>(rec.value));
        else
            appendf(line, " Line:   %7llu ", rec.line);
        line += rec.text;
    }
}
