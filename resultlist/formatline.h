// The text of one result-list line, made from a record of the match store. The list, the
// clipboard and saved files all show a record through this one function.
#pragma once

#include <string>
#include <string_view>

// How names and directories appear in a line: as their bytes (vdlc, which quotes for its terminal
// itself), or visible (visiblename.h: the list, the clipboard and saved files of vdl2).
enum class NameForm { Bytes, Visible };

// Appends the line of record `record` (below App.RecordCount) to `line`, which the caller passes
// empty: a directory record's text alone; otherwise the columns that Settings.ListFlags selects
// (size, date in DateOrder with DateSeparator, attributes), the file's whole name laid out for
// FilesOnly and Settings.FileFirst, and in a content search the line number or, for a binary
// file, the offset, with the text around the match. The text around a match is copied as found;
// names and directories in the form asked for. The line is not
// cut: neither a long name nor a directory deeper than the old 255-character lines. A name that
// is followed by more columns is padded with blanks to nameColumnWidth() characters, so the
// columns behind it line up. Reads the store only, so it may run on the main thread while the
// worker appends records.
// With NameForm::Visible, directories are shown in Settings.PathStyle's form (shownPath).
void formatLine(int record, std::string& line, NameForm form);

// A DOS path of the store ("C:\\usr\\include\\", "C:" for a root) as the windows show paths: as it
// is, or with Settings.PathStyle 1 the host path it stands for ("/usr/include/", "/"). Made from
// the text alone, so it costs no file system look-up: the store's paths are in their real case
// and a DOS name never holds a "\\". A path of a drive that is not mapped stays as it is.
std::string shownPath(std::string_view dosPath);

// Digits of the size column: 7, or those of the largest size of the current result (SizeWidth)
// when it has more. Grows while a search adds larger files.
std::size_t sizeColumnWidth();

// Character cells of the name column: 12, or the longest name of the current result (NameWidth) when
// that is longer. Grows while a search adds longer names.
std::size_t nameColumnWidth();
