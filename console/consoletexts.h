// The texts of vdlc, by the ids of the string table they share with vdl2 (640-645, 653 and up are
// vdlc's own).
#pragma once

#include <string>

constexpr int IDS_PROGRESS = 653;     // "Found %lu, Searching %s" (the status line's progress; id ours)
constexpr int IDS_USAGE = 640;        // the first of the eight usage lines, 640-647
constexpr int kUsageLines = 8;
constexpr int IDS_NOSEARCH = 654;     // no text argument was given (ours)

// Messages on stderr; each follows "vdlc: ".
constexpr int IDS_UNKNOWNOPTION = 660;     // "unknown option '%s'"
constexpr int IDS_NEEDSVALUE = 661;        // "option '%s' needs a value"
constexpr int IDS_TAKESNOVALUE = 662;      // "option '%s' takes no value"
constexpr int IDS_BADVALUE = 663;          // "bad value '%s' for option '%s'"
constexpr int IDS_OPTIONHINT = 664;        // the line after each of them
constexpr int IDS_TEXTTOOLONG = 666;       // "the search text is longer than %d characters"
constexpr int IDS_SPECTOOLONG = 667;       // "the filespec is longer than %d characters"
constexpr int IDS_NOTDOSPATH = 668;        // "'%s' cannot be written as a DOS path"
constexpr int IDS_WRITEERROR = 669;        // "write error: %s"
constexpr int IDS_NOSUCHDRIVE = 671;       // "%c: no such drive (drives are mapped in %s)"
constexpr int IDS_UNREADABLE1 = 672;       // "1 entry could not be read"
constexpr int IDS_UNREADABLEN = 673;       // "%ld entries could not be read"
constexpr int IDS_CANNOTOPEN = 674;        // "%s: cannot be opened"
constexpr int IDS_CANNOTREAD = 675;        // "%s: read error"
constexpr int IDS_CANNOTLIST = 676;        // "%s: directory cannot be listed"
constexpr int IDS_BOUNDREACHED = 677;      // the list's bound, and how to lift it
constexpr int IDS_NEEDSTEXT = 678;         // "%s needs a search text"
constexpr int IDS_HELP = 680;              // vdlc --help
constexpr int IDS_VERSION = 681;           // vdlc --version
constexpr int IDS_CANNOTNAME = 682;        // "%s: name cannot be written as a DOS path"
constexpr int IDS_CANNOTREADTEXTS = 684;   // "cannot read the texts of %s: %s"
constexpr int IDS_NOTEXTSINFILE = 685;     // "%s holds no search text"
constexpr int IDS_BADSIZE = 695;           // a bad --larger or --smaller, with the bound
constexpr int IDS_PATHERROR = 700;         // "%s: %s": a filespec and strerror's reason
constexpr int IDS_SKIPPED = 701;           // "%s: skipped: not a regular file or directory"
constexpr int IDS_STDINNAME = 702;         // how standard input is named in the results
constexpr int IDS_VIMGREPONLY = 703;       // "%s works with --vimgrep only"
constexpr int IDS_CONTEXTFORMS = 704;      // "%s work with --vimgrep and --json only"
constexpr int IDS_INDEXNOTREE = 794;       // "%s: not a directory that can be indexed"
constexpr int IDS_INDEXFAILED = 795;       // "index %s: %s"
constexpr int IDS_INDEXNONE = 796;         // "%s has no index (--index-build makes one)"
constexpr int IDS_INDEXDROPPED = 797;      // stdout: the index of a tree is gone
constexpr int IDS_INDEXBUILT = 798;        // stdout: after --index-build
constexpr int IDS_INDEXUPDATED = 799;      // stdout: after --index-update
constexpr int IDS_INDEXSTATUS = 800;       // stdout: --index-status, the index
constexpr int IDS_INDEXSTALE = 801;        // stdout: --index-status, the tree now
constexpr int IDS_PROFILENOTUSED = 810;     // "the settings in %s are not used: %s"

// The text of an id; "" for an unknown one.
const char* consoleText(int id);
// The text of an id with printf-style arguments put in.
std::string consoleFormat(int id, ...);
