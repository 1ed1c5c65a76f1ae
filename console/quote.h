// What vdlc does to bytes on their way to a terminal: control characters of names and found texts
// would be carried out (a file can retitle the window, move the cursor or, in an 8-bit terminal,
// start a sequence with a single C1 byte; a tab moves what follows it to a column of its own; a
// bidirectional control reverses what follows it, so "abc<U+202E>txt.exe" reads "abcexe.txt"),
// so they are shown as "?". Bytes are kept otherwise.
#pragma once

#include <string>
#include <string_view>

// `text` with each control character shown as "?": C0 bytes (tab among them), DEL, the characters
// U+0080-U+009F and the bidirectional embedding, override and isolate controls U+202A-U+202E and
// U+2066-U+2069 of valid UTF-8 (one "?" for the sequence), and the bytes 0x80-0x9F that are not
// part of a valid UTF-8 sequence. Valid UTF-8 and other bytes (Latin-1 text) stay as they are.
std::string quoteForTerminal(std::string_view text);

// Whether `text` starts with one of the bidirectional embedding, override and isolate controls
// U+202A-U+202E and U+2066-U+2069 (three bytes each in UTF-8).
bool startsWithBidiControl(std::string_view text);
