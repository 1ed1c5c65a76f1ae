#include "formatline.h"

#include "matchstore.h"
#include "sharedrecords.h"

#include <algorithm>
#include <charconv>

namespace {

// The name column of the old 8.3 names: lines of short names look as they always did.
constexpr std::size_t kNameColumnMin = 12;

// Appends `value` in decimal, right-aligned in `width` characters (printf's "%*llu"); a list of
// many thousand lines is made here, where formatted printing cost more than the rest of a line.
void appendNumber(std::string& line, unsigned long long value, std::size_t width)
{
    char digits[24];
    const std::size_t length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (length < width)
        line.append(width - length, ' ');
    line.append(digits, length);
}

// Appends `value` with at least two digits ("%02u").
void appendTwoDigits(std::string& line, unsigned value)
{
    if (value < 10)
        line += '0';
    appendNumber(line, value, 0);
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
    if (DateOrder == 2) {
        appendNumber(line, year, 4);
        line += DateSeparator;
        appendTwoDigits(line, month);
        line += DateSeparator;
        appendTwoDigits(line, day);
    } else {
        appendTwoDigits(line, first);
        line += DateSeparator;
        appendTwoDigits(line, second);
        line += DateSeparator;
        appendNumber(line, year, 4);
    }
    line += ' ';
}

// Appends the name `name` + `ext` and blanks up to `width` characters (UTF-8 sequences count as
// one).
void appendPadded(std::string& line, const std::string& name, const std::string& ext, std::size_t width)
{
    line += name;
    line += ext;
    const std::size_t shown = characterCount(name) + characterCount(ext);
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
    if (flags & 1) {
        appendNumber(line, rec.size, 7);
        line += ' ';
    }
    if (flags & 2)
        appendDate(line, rec.date);
    if (flags & 4) {
        line += (rec.attr & 0x20) ? 'A' : ' ';
        line += (rec.attr & 0x04) ? 'S' : ' ';
        line += (rec.attr & 0x02) ? 'H' : ' ';
        line += (rec.attr & 0x01) ? 'R' : ' ';
        line += ' ';
    }
    if (FilesOnly) {
        if (Settings.FileFirst == 1) {
            appendPadded(line, rec.name, rec.ext, nameColumnWidth());
            line += "  ";
            line += rec.text;
        } else {
            line += rec.text;
            line += '\\';
            line += rec.name;
            line += rec.ext;
        }
        return;
    }
    appendPadded(line, rec.name, rec.ext, nameColumnWidth());
    if (flags & 8) {
        if (rec.binary == 1) {
            line += " Offset: ";
            appendNumber(line, static_cast<unsigned long long>(rec.value), 7);
        } else {
            line += " Line:   ";
            appendNumber(line, rec.line, 7);
        }
        line += ' ';
        line += rec.text;
    }
}
