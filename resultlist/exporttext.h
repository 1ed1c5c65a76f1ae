// The text that the clipboard and saved files receive: result lines as formatLine makes them,
// each followed by CR LF (also the last), no header, the records' bytes unchanged. Building it is
// a function of the store; asking for a file, writing and reporting belong to the window.
#pragma once

#include <string>
#include <vector>

// Appends the line of record `record` and its CR LF to `out`.
void appendExportLine(int record, std::string& out);

// "All": one line for every record, 0 to App.RecordCount - 1, in the store's order; matches that
// share one list line (OnePerLine) each get a line of their own.
std::string exportAll();

// "Selected": the given list lines, in the order given (the caller passes the selection in list
// order); line k is the line of record IndexTable[k]. Lines at or beyond App.ListCount are skipped.
std::string exportLines(const std::vector<int>& listLines);
