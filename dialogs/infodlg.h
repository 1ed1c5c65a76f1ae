// The two read-only information dialogs: "Info about last search" (111) and the product
// information (101).
#pragma once

#include "pmdef.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Product information modes, the creation data of dialog 101 (a pointer to a USHORT).
constexpr USHORT PRODUCTINFO_NORMAL = 0;   // the one-line description
constexpr USHORT PRODUCTINFO_USAGE = 2;    // the six usage lines

// The procedure of dialog 111, run modally by runSearchInfoDialog (dialogs.h) without creation
// data: shows LastPath, LastSearch, the files searched (the stored results after a files-only
// search), the matches (empty after a files-only search), the list's lines and the search time,
// as they are when it opens. Ends with 1 on OK, Enter and Esc.
MRESULT wpSearchInfoDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The procedure of dialog 101, creation data a pointer to the mode (null: normal). Shows the
// title, the build line and either the description or the usage lines. Ends with 1.
MRESULT wpProductInfoDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A search time in milliseconds as "%u min %u.%02u sec", rounded to the nearest hundredth.
std::string formatSearchTime(std::uint32_t ms);

// The build line: "Compiled on: " with the build date (Mmm dd yyyy), the build time (hh:mm:ss)
// and the compiler's name and version, all fixed when this file was compiled.
std::string buildLine();
