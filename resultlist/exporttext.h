// The text that the clipboard and saved files receive: result lines as the list shows them
// (formatLine with visible names), each followed by a Linux line end (also the last), no header;
// the text around a match is its bytes unchanged. Nothing reads these files back, so they follow
// the desktop's convention. Building it is a function of the store; asking for a file, writing
// and reporting belong to the window.
#pragma once

#include <string>
#include <vector>

// Appends the line of record `record` and its line end to `out`.
void appendExportLine(int record, std::string& out);

// "All": one line for every record, 0 to App.RecordCount - 1, in the store's order; matches that
// share one list line (OnePerLine) each get a line of their own.
std::string exportAll();

// "Selected": the given list lines, in the order given (the caller passes the selection in list
// order); line k is the line of record IndexTable[k]. Lines at or beyond App.ListCount are skipped.
std::string exportLines(const std::vector<int>& listLines);
