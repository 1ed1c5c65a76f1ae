// The text of one result-list line, made from a record of the match store. The list, the
// clipboard and saved files all show a record through this one function.
#pragma once

#include <string>

// Appends the line of record `record` (below App.RecordCount) to `line`, which the caller passes
// empty: a directory record's text alone; otherwise the columns that Settings.ListFlags selects
// (size, date in DateOrder with DateSeparator, attributes), the short name laid out for FilesOnly
// and Settings.FileFirst, and in a content search the line number or, for a binary file, the
// offset, with the text around the match. Bytes are copied as found. The line is not cut: a
// directory deeper than the old 255-character lines is shown whole. Reads the store only, so it
// may run on the main thread while the worker appends records.
void formatLine(int record, std::string& line);

// The short name of a record as the list shows it: at most 12 characters of name and extension,
// "*" in the 12th place when something was left out (ABCDEFGHIJ with .TXT gives ABCDEFGHIJ.*).
std::string shortName(const char* name, const char* ext);
