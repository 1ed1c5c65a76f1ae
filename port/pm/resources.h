// Stands in for PM's resource store; relies on registered constant tables.
// Internal to the port.
#pragma once

#include "pmresource.h"

#include <QIcon>

namespace pm::detail {

const DlgTemplate* findDialog(ULONG id);
const MenuTemplate* findMenu(ULONG id);
// The icon of a pointer handle (null icon for 0 or an unknown handle).
QIcon iconOf(HPOINTER pointer);
// The pointer for "#n" texts: icon n loaded (0 when unknown).
HPOINTER pointerFromText(PCSZ text);
// The entries of a loaded accelerator table.
const AccelTemplate* accelOf(HACCEL accel);

}  // namespace pm::detail
