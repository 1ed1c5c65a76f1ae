// The templates and texts of the auxiliary dialogs, registered with the window layer.
#pragma once

#include <string>

// Registers the dialog templates 101, 106, 107, 111 and 114 and the texts of dialogtexts.cpp's
// tables. Idempotent; every entry point of dialogs.h calls it, so callers need not.
void registerDialogResources();

// The text of a string-table id of the dialogs (registered first when needed); "" when unknown.
std::string dialogString(unsigned long id);
// The text of a message-table id of the dialogs; "" when unknown.
std::string dialogMessage(unsigned long id);
