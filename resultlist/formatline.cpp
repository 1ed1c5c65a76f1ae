#include "formatline.h"

#include "dos.h"
#include "matchstore.h"
#include "sharedrecords.h"
#include "utf8.h"
#include "visiblename.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The name column of the old 8.3 names: lines of short names look as they always did.
constexpr std::size_t kNameColumnMin = 12;
// The size column of the old lines: sizes below 10 MB.
constexpr std::size_t kSizeColumnMin = 7;

// A line is written in place, into room for the longest it can be, and then cut to what was
// written: the list measures every line it takes, and one append per piece cost more than the
// pieces. The room for what surrounds the name and the text: the size (20 digits), the date,
// the attributes, the offset (19 digits) or the line (20), their labels and blanks.
constexpr std::size_t kColumnsRoom = 80;

char* putText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// `value` in decimal, right-aligned in `width` characters (printf's "%*llu").
char* putNumber(char* out, unsigned long long value, std::size_t width)
{
    char digits[24];
    const auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (length < width) {
        std::memset(out, ' ', width - length);
        out += width - length;
    }
    return putText(out, std::string_view(digits, length));
}

// `value` with at least two digits ("%02u").
char* putTwoDigits(char* out, unsigned value)
{
    if (value < 10)
        *out++ = '0';
    return putNumber(out, value, 0);
}

char* putDate(char* out, std::uint16_t date)
{
    const unsigned year = (date >> 9) + 1980u;
    const unsigned month = (date >> 5) & 0x0F;
    const unsigned day = date & 0x1F;
    const std::string_view separator(DateSeparator);
    unsigned first = day, second = month;
    if (DateOrder == 0) {
        first = month;
        second = day;
    }
    if (DateOrder == 2) {
        out = putNumber(out, year, 4);
        out = putText(out, separator);
        out = putTwoDigits(out, month);
        out = putText(out, separator);
        out = putTwoDigits(out, day);
    } else {
        out = putTwoDigits(out, first);
        out = putText(out, separator);
        out = putTwoDigits(out, second);
        out = putText(out, separator);
        out = putNumber(out, year, 4);
    }
    *out++ = ' ';
    return out;
}

// The name `name` + `ext` and blanks up to `width` character cells.
char* putPadded(char* out, const std::string& name, const std::string& ext, std::size_t width)
{
    out = putText(out, name);
    out = putText(out, ext);
    const std::size_t shown = utf8::displayWidth(name) + utf8::displayWidth(ext);
    if (shown < width) {
        std::memset(out, ' ', width - shown);
        out += width - shown;
    }
    return out;
}

void formatRecord(const MatchRecord& rec, std::string& line, char separator = '\\');

}  // namespace

std::size_t sizeColumnWidth()
{
    const std::int32_t digits = SizeWidth.load(std::memory_order_relaxed);
    return std::max<std::size_t>(kSizeColumnMin, digits > 0 ? static_cast<std::size_t>(digits) : 0);
}

std::size_t nameColumnWidth()
{
    const std::int32_t longest = NameWidth.load(std::memory_order_relaxed);
    return std::max<std::size_t>(kNameColumnMin, longest > 0 ? static_cast<std::size_t>(longest) : 0);
}

namespace {

// The line of a record whose name or directory needs escapes, or whose directory is shown as a
// Linux path: made from a copy that holds them, so the one layout below serves every form.
bool formatVisibleCopy(const MatchRecord& rec, std::string& line)
{
    const bool directory = rec.value == kDirectoryRecord;
    const bool dirText = directory || FilesOnly;   // else the text is the file's own bytes
    const bool linux = Settings.PathStyle == 1 && dirText;
    if (!linux && isPlainName(rec.name) && isPlainName(rec.ext) && (!dirText || isPlainName(rec.text)))
        return false;
    static thread_local MatchRecord copy;
    copy = rec;
    copy.name = visibleName(rec.name);
    copy.ext = visibleName(rec.ext);
    if (dirText)
        copy.text = visibleName(linux ? shownPath(rec.text) : rec.text);
    formatRecord(copy, line, linux ? '/' : '\\');
    return true;
}

}  // namespace

void formatLine(int record, std::string& line, NameForm form)
{
    const MatchRecord& rec = MatchTable[static_cast<std::size_t>(record)];
    if (form == NameForm::Visible && formatVisibleCopy(rec, line))
        return;
    formatRecord(rec, line);
}

std::string shownPath(std::string_view dosPath)
{
    if (Settings.PathStyle != 1 || dosPath.size() < 2 || dosPath[1] != ':')
        return std::string(dosPath);
    const char letter = dosPath[0];
    const int drive = letter >= 'a' && letter <= 'z' ? letter - 'a' + 1 : letter - 'A' + 1;
    std::string host = drive >= 1 && drive <= 26 ? dos::driveRoot(drive) : std::string();
    if (host.empty())
        return std::string(dosPath);
    std::string rest(dosPath.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (host.back() == '/' && !rest.empty() && rest.front() == '/')
        host.pop_back();
    return host + rest;
}

namespace {

void formatRecord(const MatchRecord& rec, std::string& line, char separator)
{
    if (rec.value == kDirectoryRecord) {
        line += rec.text;
        return;
    }
    const std::size_t width = nameColumnWidth();
    const std::size_t start = line.size();
    line.resize(start + kColumnsRoom + rec.name.size() + rec.ext.size() + width + rec.text.size());
    char* const begin = line.data() + start;
    char* out = begin;
    const int flags = Settings.ListFlags;
    if (flags & 1) {
        out = putNumber(out, rec.size, sizeColumnWidth());
        *out++ = ' ';
    }
    if (flags & 2)
        out = putDate(out, rec.date);
    if (flags & 4) {
        *out++ = (rec.attr & 0x20) ? 'A' : ' ';
        *out++ = (rec.attr & 0x04) ? 'S' : ' ';
        *out++ = (rec.attr & 0x02) ? 'H' : ' ';
        *out++ = (rec.attr & 0x01) ? 'R' : ' ';
        *out++ = ' ';
    }
    if (FilesOnly && Settings.FileFirst != 1) {
        out = putText(out, rec.text);
        if (rec.text.empty() || rec.text.back() != separator)   // the Linux root is "/"
            *out++ = separator;
        out = putText(out, rec.name);
        out = putText(out, rec.ext);
    } else {
        out = putPadded(out, rec.name, rec.ext, width);
        if (FilesOnly) {
            out = putText(out, "  ");
            out = putText(out, rec.text);
        } else if (flags & 8) {
            if (rec.binary == 1) {
                out = putText(out, " Offset: ");
                out = putNumber(out, static_cast<unsigned long long>(rec.value), 7);
            } else {
                out = putText(out, " Line:   ");
                out = putNumber(out, rec.line, 7);
            }
            *out++ = ' ';
            out = putText(out, rec.text);
        }
    }
    line.resize(start + static_cast<std::size_t>(out - begin));
}

}  // namespace
