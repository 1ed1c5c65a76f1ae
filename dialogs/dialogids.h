// Resource ids of the auxiliary dialogs: dialog templates, their controls and their texts.
#pragma once

// ---- dialogs ------------------------------------------------------------------------------------
constexpr unsigned long DLG_PRODUCTINFO = 101;
constexpr unsigned long DLG_DIRECTORY = 106;
constexpr unsigned long DLG_DRIVES = 107;
constexpr unsigned long DLG_SEARCHINFO = 111;
constexpr unsigned long DLG_EXECUTE = 114;

// ---- controls -------------------------------------------------------------------------------------
constexpr unsigned short IDD_OK = 1;
constexpr unsigned short IDD_CANCEL = 2;
constexpr unsigned short IDD_COMMAND = 231;      // execute: the command line
constexpr unsigned short IDD_SEARCHTEXT = 231;   // search information: the search text
constexpr unsigned short IDD_PATH = 232;         // directory: the path field; information: filespec
constexpr unsigned short IDD_FILESSEARCHED = 242;
constexpr unsigned short IDD_MATCHES = 243;
constexpr unsigned short IDD_LISTITEMS = 244;
constexpr unsigned short IDD_SEARCHTIME = 245;
constexpr unsigned short IDD_EXCLUDED = 246;     // search information: entries left out (ours)
constexpr unsigned short IDD_DRIVELIST = 281;
constexpr unsigned short IDD_DIRLIST = 282;
constexpr unsigned short IDD_STATUS = 283;       // red status text of the drive and directory dialogs
constexpr unsigned short IDD_UNDO = 302;
constexpr unsigned short IDD_HELP = 303;
constexpr unsigned short IDD_TITLE = 311;        // product information: the program's title
constexpr unsigned short IDD_BUILD = 312;        // product information: the build line
constexpr unsigned short IDD_LINE0 = 640;        // product information: lines 640 to 647

// The main window's current-directory field, which the drive and directory dialogs refresh.
constexpr unsigned short IDD_MAINCURDIR = 241;

// ---- string table -------------------------------------------------------------------------------
constexpr unsigned long IDS_COMPILED = 609;      // "Compiled on: %s %s with %s"
constexpr unsigned long IDS_USAGE0 = 640;        // the usage lines, 640 to 647 (646 and 647 ours)
constexpr unsigned long kUsageLineCount = 8;
constexpr unsigned long IDS_DESCRIPTION = 650;   // "Vandrel is a file find and text search utility."
// Texts with no number in the old tables; ours, 960 and up.
constexpr unsigned long IDS_DRIVEOPENERROR = 960;   // "Drive open error: %d"
constexpr unsigned long IDS_SESSIONMEMORY = 961;    // "startSession: Memory error."
constexpr unsigned long IDS_NOTEXECUTABLE = 962;    // "%s is not executeble"
constexpr unsigned long IDS_APPTYPEFAILED = 963;    // "DosQueryAppType for %s returns %ld"
constexpr unsigned long IDS_STARTFAILED = 964;      // "Cannot start program %s (rc = %ld)"
constexpr unsigned long IDS_EDITORTITLE = 965;      // "Editor"
constexpr unsigned long IDS_PROGRAMTITLE = 966;     // "Vandrel for OS/2 (beta <version>)"
constexpr unsigned long IDS_SEARCHTIME = 967;       // "%u min %u.%02u sec"
// The second line of a launch failure, in words a Linux user acts on.
constexpr unsigned long IDS_HINTNOEDITOR = 968;
constexpr unsigned long IDS_HINTNOTFOUND = 969;
constexpr unsigned long IDS_HINTNOPROGRAM = 970;
constexpr unsigned long IDS_HINTOTHERMACHINE = 971;
constexpr unsigned long IDS_HINTNODOS = 972;
constexpr unsigned long IDS_COPYRIGHT = 973;   // "Copyright (c) 2026 The Vandrel authors"
constexpr unsigned long IDS_LICENCE = 974;     // "Released under the MIT licence."
// After the search text in the information on the last search.
constexpr unsigned long IDS_BYPATTERNNOTE = 975;    // " (regular expression)"
constexpr unsigned long IDS_WHOLEWORDSNOTE = 976;   // " (whole words)"
// The launcher's later texts.
constexpr unsigned long IDS_HINTNOTERMINAL = 980;
constexpr unsigned long IDS_OPENWITHAPP = 981;      // "%s is not a program. Open it with ..."
constexpr unsigned long IDS_NOAPPFORFILE = 982;     // "The desktop has no application that opens %s."
// After the files searched, when an index answered some of them.
constexpr unsigned long IDS_INDEXNOTE = 990;        // " (%lu by the index, %lu in full)"

// ---- message table ------------------------------------------------------------------------------
constexpr unsigned long MSG_NOTREADY = 706;      // "Drive not ready."
