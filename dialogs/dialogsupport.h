// Small services the dialogs share: the wait pointer, the ready check of a drive.
#pragma once

#include "dialogs.h"
#include "pmdef.h"

#include <cstddef>

// File-private helpers of the dialogs library, in a namespace of their own so that they never
// meet another module's names at link time.
namespace dlg {

// The wait pointer (true) or the arrow again (false) over every window of the program.
void showWaitPointer(bool wait);

// The engine's ready check of drive (1 = A) with the wait pointer shown meanwhile: 0 for a ready
// drive (one locked by another process counts as ready), else the platform's code (21 not ready).
int checkDrive(int drive);

// Copies at most size - 1 bytes of text and a NUL into buffer (size > 0).
void copyText(char* buffer, std::size_t size, const char* text);

}  // namespace dlg
