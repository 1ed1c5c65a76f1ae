// Stands in for how PM shows presentation parameters; relies on Qt palettes and fonts.
// Internal to the port.
#pragma once

#include "pmdef.h"

#include <QColor>
#include <QFont>

#include <string>

class QWidget;

namespace pm::detail {

// The desktop font for a name such as "8.Helv" or "10.Courier"; the desktop's sans font for
// names it does not know. The size follows the desktop's font size: the name's points are those
// of a desktop whose font has 9 points (what Qt gives when the desktop names none), so with a
// 16-point desktop font "8.Helv" has 14.2 points, and the dialog units measured on it grow alike.
QFont fontFromName(const std::string& name);
// The RGB value (0x00RRGGBB) of a colour given as RGB or as a system colour (SYSCLR_*).
QColor colourOf(LONG value);
// Black or white, whichever reads better on `background`: the text colour that a fixed
// background without one of its own gets.
QColor textColourFor(const QColor& background);
// The contrast ratio of two colours (1 to 21), by their relative luminance.
double contrastRatio(const QColor& a, const QColor& b);
// Shows the window's own parameters on its widget (palette roles, background fill, font).
void applyPresParamsTo(HWND hwnd, QWidget* w);

}  // namespace pm::detail
