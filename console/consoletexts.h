// The texts of vdlc, by the ids of the string table they share with vdl2.
#pragma once

constexpr int IDS_PROGRESS = 653;     // "Found %lu, Searching %s" (the status line's progress; id ours)
constexpr int IDS_USAGE = 640;        // the first of the six usage lines, 640-645
constexpr int kUsageLines = 6;
constexpr int IDS_NOSEARCH = 654;     // no text argument was given (ours)

// The text of an id; "" for an unknown one.
const char* consoleText(int id);
