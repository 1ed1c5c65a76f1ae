// Names and paths as vdl2 shows them on screen, on the clipboard and in saved files. A name may
// hold a line end (one record would look like two lines), a tab, a terminal or bidirectional
// control, or bytes that are not UTF-8 (shown one by one as Latin-1 they could look like another
// name): each of these is written as a visible escape, so one record is one line and two different
// names never look alike. Names never hold "\" (the DOS view leaves such names out), so an escape
// is never ambiguous. The programs that Edit and Execute start still get the exact bytes.
#pragma once

#include <string>
#include <string_view>

// Whether `text` needs no escape: the fast path for the common name.
bool isPlainName(std::string_view text);

// Appends `text` to `out` with "\t", "\n" and "\r" for those controls, "\xHH" for the other C0
// controls, DEL and each byte that is not part of a valid UTF-8 sequence, and "\uHHHH" for the
// characters U+0080-U+009F and the bidirectional embedding, override and isolate controls
// (U+202A-U+202E, U+2066-U+2069). Everything else is copied as it is.
void appendVisibleName(std::string& out, std::string_view text);

// appendVisibleName to an empty string.
std::string visibleName(std::string_view text);
