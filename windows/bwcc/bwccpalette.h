// The library's colours: the grey of its dialogs and the light and dark edges of its bevels.
#pragma once

#include <QColor>

namespace bwcc {

inline QColor face() { return QColor(192, 192, 192); }
inline QColor light() { return QColor(255, 255, 255); }
inline QColor shadow() { return QColor(128, 128, 128); }
inline QColor dark() { return QColor(0, 0, 0); }
inline QColor accent() { return QColor(0, 128, 0); }

}  // namespace bwcc
