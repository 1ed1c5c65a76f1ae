// Stands in for the line syntax the platform's settings files share (profiles, vdlw's settings
// file, the drive map): blanks around fields, "[section]", "key=value", ";" comments, escapes and
// ":hex" binary values; relies on nothing but the bytes. Each reader keeps its own platform's rules
// above it: which further lines are comments, quotes, case, whether entries need a section.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// `text` without blanks, tabs and carriage returns at either end (a CR LF line end among them).
std::string_view trimSettingsBlanks(std::string_view text);

// One line of a settings file, its fields trimmed and still escaped (views into the line).
struct SettingsLine {
    enum Kind {
        Other,     // blank, a comment (";" first), or no "="
        Section,   // "[name]"
        Entry,     // "name=value", split at the first "="
    } kind = Other;
    std::string_view name;    // Section: between the brackets; Entry: before the "="
    std::string_view value;   // Entry: after the "="
};

// The fields of one line (with or without its CR).
SettingsLine readSettingsLine(std::string_view line);

// Takes the binary mark ":hex" off the end of an entry's name ("Colours:hex=FF00"), answering
// whether it was there; the value of such an entry is hex digits (decodeSettingsHex).
bool takeBinaryMark(std::string_view* name);

// The bytes of hex digit pairs, blanks between them allowed; false for anything else or an odd
// digit.
bool decodeSettingsHex(std::string_view text, std::string* bytes);

// Appends the two upper-case hex digits of each byte of `bytes`.
void appendSettingsHex(std::string& out, std::string_view bytes);

// Escapes what the line syntax would misread: controls as "\xHH", blanks at either end (they are
// trimmed away on reading) and, in names, ":", "=", "]" and a leading "[", ";" or "#". A backslash
// is doubled only where it would otherwise start an escape, so DOS paths stay readable.
std::string escapeSettingsText(std::string_view text, bool name);

// The text of an escaped field: "\\" is a backslash, "\xHH" a byte; an escape not known stands for
// itself.
std::string unescapeSettingsText(std::string_view text);

// The binary mark of an entry's name.
inline constexpr std::string_view kSettingsBinaryMark = ":hex";

}  // namespace dos
